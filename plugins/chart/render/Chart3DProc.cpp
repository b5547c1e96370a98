// What the six three-dimensional types share beyond their data: their table (option bytes,
// minimum data, styles per series, face codes), their options, the per-series style arrays, the
// parts as the language addresses them, styles with a one-step undo, and hit testing on a
// one-pixel bitmap in the order the parts lie over each other.
#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstring>

#include "platform/vuzorere/quickdraw/QDCairo.h"
#include "plugins/chart/render/Chart3D.h"
#include "plugins/chart/render/ChartGraphKit.h"
#include "plugins/chart/render/ChartGraphs.h"
#include "plugins/chart/render/ChartTips.h"

namespace qzchart {

using namespace vuzorere;
using namespace graph;
using namespace graph3d;

namespace {

constexpr Type3D kTypes3D[] = {
    {100, 8, 1, 1, 3, {1, 4, 3}, true},  {101, 4, 2, 1, 1, {4, 0, 0}, false}, {102, 4, 2, 1, 3, {1, 4, 3}, false},
    {103, 2, 2, 2, 3, {4, 3, 1}, false}, {104, 6, 1, 1, 3, {1, 3, 5}, true},  {105, 2, 1, 1, 1, {1, 0, 0}, true}};

uint8_t* Options(GraphRecord& g) { return g.rec.data() + kOptions; }
const uint8_t* Options(const GraphRecord& g) { return g.rec.data() + kOptions; }

bool HasOptions(const GraphRecord& g) {
  const Type3D* t = Type3DOf(g.Type());
  return t && g.rec.size() >= kOptions + t->optionBytes;
}

std::array<uint8_t, kFillSize> DefaultFill3D(size_t i) {
  std::array<uint8_t, kFillSize> f{};
  f[0] = 1;
  SetAt<uint32_t>(f.data(), 2, DefaultSeriesColor(i));
  SetAt<int16_t>(f.data(), 6, 10000);
  return f;
}

std::array<uint8_t, kPenSize> DefaultLine3D() {
  std::array<uint8_t, kPenSize> p{};
  p[0] = 1;
  SetAt<int16_t>(p.data(), 6, 10000);
  SetAt<int16_t>(p.data(), 14, 256);
  return p;
}

// Copies the old styles block by block: m blocks, or the old number of blocks when that lies
// between 1 and m; an old array of one block gives every new block its styles.
template <class T>
void CopyStyleBlocks(const std::vector<T>& old, int32_t oldSeries, std::vector<T>& out, int32_t n, int m) {
  if (oldSeries <= 0 || old.empty()) return;
  const int32_t d = int32_t(old.size()) / oldSeries;
  if (d <= 0) return;
  const int blocks = d > 1 && d < m ? d : m;
  const int32_t each = std::min(oldSeries, n);
  for (int j = 0; j < blocks; ++j) {
    const int from = d == 1 ? 0 : j;
    for (int32_t i = 0; i < each; ++i) {
      const size_t src = size_t(from) * size_t(oldSeries) + size_t(i), dst = size_t(j) * size_t(n) + size_t(i);
      if (src < old.size() && dst < out.size()) out[dst] = old[src];
    }
  }
}

}  // namespace

DataRoutine3D DataRoutineOf(uint8_t type) {
  switch (type) {
    case 100: return DrawColumns3D;
    case 101: return DrawLines3D;
    case 102: return DrawAreas3D;
    case 103: return DrawSurface3D;
    case 104: return DrawTriangles3D;
    case 105: return DrawSpikes3D;
    default: return nullptr;
  }
}

const Type3D* Type3DOf(uint8_t type) {
  for (const Type3D& t : kTypes3D)
    if (t.type == type) return &t;
  return nullptr;
}

void ResizeSeriesStyles3D(GraphRecord& g, int m) {
  const int32_t n = std::min<int32_t>(std::max(g.SeriesCount(), 0), 32767 / std::max(m, 1));
  const int32_t oldSeries = g.I16(708);
  const size_t total = size_t(n) * size_t(m);
  // Styles that already number n*m are the user's: a stale series count is only corrected.
  if (total == g.fills.size() && total == g.pens.size()) {
    if (oldSeries != n) g.SetI16(708, int16_t(n));
  } else {
    std::vector<std::array<uint8_t, kFillSize>> fills(total);
    std::vector<std::array<uint8_t, kPenSize>> lines(total, DefaultLine3D());
    for (size_t i = 0; i < total; ++i) fills[i] = DefaultFill3D(n ? i % size_t(n) : 0);
    CopyStyleBlocks(g.fills, oldSeries, fills, n, m);
    CopyStyleBlocks(g.pens, oldSeries, lines, n, m);
    g.fills = std::move(fills);
    g.pens = std::move(lines);
    g.SetI16(708, int16_t(n));
  }
  // The legend follows the series: an entry each, its key the series' first fill.
  g.legendItems.resize(size_t(n));
  for (int32_t i = 0; i < n; ++i) g.legendItems[size_t(i)].fill = g.fills[size_t(i)];
}

void CreateTypeData3D(GraphRecord& g) {
  const Type3D* t = Type3DOf(g.Type());
  if (!t) return;
  if (g.rec.size() < kOptions + t->optionBytes) g.rec.resize(kOptions + t->optionBytes, 0);
  ResizeSeriesStyles3D(g, t->stylesPerSeries);
  SetAt<int32_t>(g.rec.data(), kOptionsVersion, 2);
  uint8_t* o = Options(g);
  std::memset(o, 0, t->optionBytes);
  g.rec[kCategoriesOnTicks] = g.rec[kSeriesOnTicks] = 0;
  switch (g.Type()) {
    case 100:
      o[0] = o[1] = 1;
      SetAt<int16_t>(o, 2, 75);
      SetAt<int16_t>(o, 4, 75);
      break;
    case 101:
    case 102:
      o[1] = 1;
      SetAt<int16_t>(o, 2, 75);
      g.rec[kCategoriesOnTicks] = g.Type() == 102;
      break;
    case 103:
      o[1] = 1;
      g.rec[kCategoriesOnTicks] = g.rec[kSeriesOnTicks] = 1;
      break;
    case 104:
      o[3] = 1;
      SetAt<int16_t>(o, 4, 75);
      break;
    default: break;
  }
}

void ReadTypeOptions3D(GraphRecord& g, const uint8_t* bytes, size_t size, bool swapOnRead) {
  const Type3D* t = Type3DOf(g.Type());
  if (!t) return;
  if (g.rec.size() < kOptions + t->optionBytes) g.rec.resize(kOptions + t->optionBytes, 0);
  SetAt<int32_t>(g.rec.data(), kOptionsVersion, 2);
  uint8_t* o = Options(g);
  // A block longer than the type's options gives only those bytes.
  if (bytes && size) std::memcpy(o, bytes, std::min(size, t->optionBytes));
  if (swapOnRead) SwapTypeOptions3D(g.Type(), o);
}

int16_t CheckTypeCounts(uint8_t type, int64_t categories, int64_t series) {
  const Type3D* t = Type3DOf(type);
  if (!t) return 0;
  if (categories < t->minCategories) return kTooFewCategories;
  if (series < t->minSeries) return kTooFewSeries;
  return 0;
}

int16_t CheckTypeData3D(const GraphRecord& g) { return CheckTypeCounts(g.Type(), g.categories.count, g.seriesNames.count); }

std::vector<int16_t> GetTypeOptions3D(const GraphRecord& g) {
  if (!HasOptions(g)) return {};
  const uint8_t* o = Options(g);
  switch (g.Type()) {
    case 100: return {5, o[0], o[1], GetAt<int16_t>(o, 2), GetAt<int16_t>(o, 4), o[6]};
    case 101:
    case 102: return {2, o[1], GetAt<int16_t>(o, 2)};
    case 103: return {1, o[1]};
    case 104: return {4, o[0], o[1], o[3], GetAt<int16_t>(o, 4)};
    case 105: return {1, GetAt<int16_t>(o, 0)};
    default: return {};
  }
}

bool SetTypeOptions3D(GraphRecord& g, const std::vector<int16_t>& values) {
  if (!HasOptions(g)) return false;
  uint8_t* o = Options(g);
  // values[0] is the count of the layout; negative values leave an option as it is.
  auto at = [&](size_t i) -> int16_t { return i < values.size() ? values[i] : int16_t(-1); };
  auto flag = [&](size_t i, uint8_t& byte) {
    if (at(i) >= 0) byte = at(i) != 0;
  };
  auto percent = [&](size_t i, size_t offset) {
    if (at(i) >= 0 && at(i) <= 100) SetAt<int16_t>(o, offset, at(i));
  };
  switch (g.Type()) {
    case 100:
      flag(1, o[0]);
      flag(2, o[1]);
      percent(3, 2);
      percent(4, 4);
      flag(5, o[6]);
      break;
    case 101:
    case 102:
      flag(1, o[1]);
      percent(2, 2);
      break;
    case 103: flag(1, o[1]); break;
    case 104:
      flag(1, o[0]);
      flag(2, o[1]);
      flag(3, o[3]);
      percent(4, 4);
      break;
    case 105:
      if (at(1) == 0 || at(1) == 1) SetAt<int16_t>(o, 0, at(1));
      break;
    default: return false;
  }
  RelayoutAtPlotSize(g);
  return true;
}

// --- parts -----------------------------------------------------------------------------------

Part3D DecodePartAddress3D(int16_t part, int32_t value) {
  Part3D p{part, 0, 0};
  switch (part) {
    case 1:
      if (value >= 1 && value <= 3) p.index = value;
      else p.part = 0;
      break;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
      if (value == 0) p.index = 0;
      else if (value == 1) p.index = 2;
      else if (value == 2) p.index = 1;
      else p.part = 0;
      break;
    case 8:
    case 9:
      if (value / 100 >= 1 && value / 100 <= 32767) {
        p.index = value / 100;
        p.faceCode = value % 100;
      } else {
        p.part = 0;
      }
      break;
    default: break;
  }
  return p;
}

std::pair<int16_t, int32_t> EncodeSelection3D(const GraphRecord& g) {
  const int32_t selected = GetAt<int32_t>(g.rec.data(), kSelection);
  const int16_t part = int16_t(uint32_t(selected) >> 16);
  const int32_t index = int32_t(selected & 0xFFFF);
  if (part >= 3 && part <= 7) return {part, index == 1 ? 2 : index == 2 ? 1 : index};
  if (part == 8) {
    const Type3D* t = Type3DOf(g.Type());
    const int32_t n = std::max(g.SeriesCount(), 1);
    if (!t || index < 1) return {part, 0};
    const size_t set = std::min<size_t>(size_t((index - 1) / n), 2);
    return {part, ((index - 1) % n) * 100 + t->faceCodes[set] + 100};
  }
  return {part, index};
}

namespace {

// The style entries (from 1) a face code of a series reaches: the first is what a get reads.
std::vector<int32_t> FaceStyles(const GraphRecord& g, int32_t s, int code) {
  const int32_t n = g.SeriesCount();
  switch (g.Type()) {
    case 100:
      switch (code) {
        case 0: return {s, s + n, s + 2 * n};
        case 1: return {s};
        case 4: return {s + n};
        case 2:
        case 3: return {s + 2 * n};
        default: return {};
      }
    case 102:
      switch (code) {
        case 0: return {s, s + n, s + 2 * n};
        case 1: return {s};
        case 4: return {s + n};
        case 3: return {s + 2 * n};
        default: return {};
      }
    case 101: return code == 0 || code == 4 ? std::vector<int32_t>{s} : std::vector<int32_t>{};
    case 103:
      // Strips are styles 1 .. n - 1, their end faces h + n and the front face 2n + 1, as drawn.
      switch (code) {
        case 0:
        case 4: return {s};
        case 3: return {s + n};
        case 1: return {2 * n + 1};
        default: return {};
      }
    case 104:
      switch (code) {
        case 0: return {s, s + n, s + 2 * n};
        case 1: return {s};
        case 3: return {s + n};
        case 4:
        case 5: return {s + 2 * n};
        default: return {};
      }
    case 105: return code == 0 || code == 1 ? std::vector<int32_t>{s} : std::vector<int32_t>{};
    default: return {};
  }
}

size_t GridLineRecord(int part, int32_t axis) {
  if (part == 7) return axis == 1 ? kGrid + 36 + 2 : 0;
  return axis == 0 ? kGrid + 18 + 2 : axis == 1 ? kGrid + 54 + 2 : kGrid + 90 + 2;
}

}  // namespace

std::vector<uint8_t*> StylesOf3D(GraphRecord& g, const Part3D& p, Style3D kind) {
  uint8_t* r = g.rec.data();
  switch (p.part) {
    case 1:
      if (p.index < 1 || p.index > 3 || kind == Style3D::kText) return {};
      return {r + WallRecord(p.index - 1) + (kind == Style3D::kFill ? 16 : 0)};
    case 2:
      return {r + (kind == Style3D::kLine ? 240 : kind == Style3D::kFill ? 256 : 270)};
    case 4:
      if (kind != Style3D::kText || p.index < 0 || p.index > 2) return {};
      return {r + LabelRecord(p.index) + 2};
    case 5:
      if (kind != Style3D::kText || p.index < 0 || p.index > 2) return {};
      return {r + TitleRecord(p.index) + 2};
    case 6:
    case 7: {
      if (kind != Style3D::kLine || p.index < 0 || p.index > 2) return {};
      const size_t at = GridLineRecord(p.part, p.index);
      return at ? std::vector<uint8_t*>{r + at} : std::vector<uint8_t*>{};
    }
    case 8: {
      if (kind == Style3D::kText) return {};
      std::vector<uint8_t*> out;
      for (int32_t style : FaceStyles(g, p.index, p.faceCode)) {
        if (style < 1) continue;
        if (kind == Style3D::kLine && size_t(style) <= g.pens.size()) out.push_back(g.pens[size_t(style - 1)].data());
        if (kind == Style3D::kFill && size_t(style) <= g.fills.size()) out.push_back(g.fills[size_t(style - 1)].data());
      }
      return out;
    }
    default: return {};
  }
}

namespace {
size_t StyleSize(Style3D kind) { return kind == Style3D::kFill ? kFillSize : kind == Style3D::kLine ? kPenSize : 10; }
}  // namespace

void SaveStyleUndo3D(GraphRecord& g, const Part3D& p, Style3D kind, int16_t flags) {
  const auto styles = StylesOf3D(g, p, kind);
  if (styles.empty()) return;
  g.SetI16(kUndoKind, kind == Style3D::kFill ? 2 : kind == Style3D::kLine ? 3 : 4);
  // The face code rides in the high byte of the flags, so that the undo reaches the same faces.
  g.SetI16(kUndoFlags, int16_t((flags & 0xFF) | (p.faceCode & 0x7F) << 8));
  g.SetI16(kUndoPart, p.part);
  g.SetI16(kUndoIndex, int16_t(std::min<int32_t>(p.index, 32767)));
  std::memset(g.rec.data() + kUndoValue, 0, 16);
  std::memcpy(g.rec.data() + kUndoValue, styles[0], StyleSize(kind));
  // Face code 0 writes every face set: each keeps its own old style, the record only the first.
  g.undoFaceStyles.clear();
  for (size_t i = 1; i < styles.size(); ++i) g.undoFaceStyles.emplace_back(styles[i], styles[i] + StyleSize(kind));
}

bool Undo3D(GraphRecord& g) {
  const int16_t kind = g.I16(kUndoKind);
  uint8_t* saved = g.rec.data() + kUndoValue;
  if (kind == 5) {
    // The legend's placement codes and rectangle and those saved change places.
    std::swap_ranges(g.rec.data() + 230, g.rec.data() + 240, saved);
    return true;
  }
  if (kind < 2 || kind > 4) return false;
  const Style3D style = kind == 2 ? Style3D::kFill : kind == 3 ? Style3D::kLine : Style3D::kText;
  const Part3D p{g.I16(kUndoPart), g.I16(kUndoIndex), (g.I16(kUndoFlags) >> 8) & 0x7F};
  const auto styles = StylesOf3D(g, p, style);
  if (styles.empty()) return false;
  const size_t size = StyleSize(style);
  // The saved face sets beyond the first, when they are those of these styles; else (a graph read
  // back) every set takes the first.
  std::vector<Bytes>& others = g.undoFaceStyles;
  const bool eachSet = others.size() + 1 == styles.size() &&
                       std::all_of(others.begin(), others.end(), [&](const Bytes& b) { return b.size() == size; });
  if (!eachSet) others.clear();
  // The current styles become the undo, so that a second undo redoes.
  uint8_t current[16] = {};
  std::memcpy(current, styles[0], size);
  std::memcpy(styles[0], saved, size);
  std::memcpy(saved, current, size);
  for (size_t i = 1; i < styles.size(); ++i) {
    if (!eachSet) {
      std::memcpy(styles[i], styles[0], size);
      continue;
    }
    std::swap_ranges(styles[i], styles[i] + size, others[i - 1].data());
  }
  if (style == Style3D::kFill && p.part == 8)
    for (size_t i = 0; i < g.legendItems.size() && i < g.fills.size(); ++i) g.legendItems[i].fill = g.fills[i];
  return true;
}

void MoveLegend3D(GraphRecord& g, int16_t dh, int16_t dv) {
  if (dh == 0 && dv == 0) return;
  g.SetI16(kUndoKind, 5);
  g.undoFaceStyles.clear();
  std::memcpy(g.rec.data() + kUndoValue, g.rec.data() + 230, 10);
  g.rec[230] = g.rec[231] = 0;
  for (size_t i = 0; i < 4; ++i) {
    const size_t at = 232 + 2 * i;
    g.SetI16(at, QDClamp16(g.I16(at) + (i % 2 ? dh : dv)));
  }
}

std::vector<uint8_t*> ElementStyles3D(GraphRecord& g, int16_t part, int32_t value, int kind, bool forSet) {
  const Style3D style = kind == 0 ? Style3D::kLine : kind == 1 ? Style3D::kFill : Style3D::kText;
  const Part3D p = DecodePartAddress3D(part, value);
  if (p.part == 0) return {};
  if (forSet) SaveStyleUndo3D(g, p, style, 0);
  return StylesOf3D(g, p, style);
}

bool UndoGraphChange(GraphRecord& g) {
  const bool undone = Undo3D(g);
  if (undone) g.rec[kLayoutDirty] = 1;
  return undone;
}

// --- hit testing -----------------------------------------------------------------------------

namespace {

// A one-bit bitmap 16 pixels wide and one high whose first pixel is the point: what the routine
// draws there covers it or not.
class HitBitmap {
 public:
  explicit HitBitmap(QDPoint at) : fAt(at) {
    fSurface = cairo_image_surface_create(CAIRO_FORMAT_A1, 16, 1);
    fCairo = cairo_create(fSurface);
    fPort.SetTarget(fCairo);
  }
  ~HitBitmap() {
    cairo_destroy(fCairo);
    cairo_surface_destroy(fSurface);
  }
  HitBitmap(const HitBitmap&) = delete;
  HitBitmap& operator=(const HitBitmap&) = delete;
  Port3D PortFor(const Port3D& like) { return Port3D{fPort, like.dh - fAt.h, like.dv - fAt.v, true}; }
  bool Covered() {
    cairo_surface_flush(fSurface);
    const uint32_t word = *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(fSurface));
    // The first pixel is the least significant bit on a little-endian machine, the most
    // significant on a big-endian one.
    const uint32_t first = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 1u : 0x80000000u;
    return (word & first) != 0;
  }
  void Clear() {
    cairo_surface_flush(fSurface);
    std::memset(cairo_image_surface_get_data(fSurface), 0, size_t(cairo_image_surface_get_stride(fSurface)));
    cairo_surface_mark_dirty(fSurface);
  }

 private:
  QDPoint fAt;
  cairo_surface_t* fSurface = nullptr;
  cairo_t* fCairo = nullptr;
  QDPort fPort;
};

// The 3D code's own coordinates: the plot's top-left at (0, 0).
Port3D PlotPort(QDPort& port) { return Port3D{port, 0, 0, false}; }

void LayoutIfDirty3D(GraphRecord& g) {
  if (g.rec[kLayoutDirty]) LayoutGraph(g);
}

// A point from the frame's top-left in plot coordinates.
QDPoint PlotPoint(const GraphRecord& g, int32_t h, int32_t v) {
  const QDRect bounds{g.I16(kBounds), g.I16(kBounds + 2), g.I16(kBounds + 4), g.I16(kBounds + 6)};
  return QDPoint{QDClamp16(v + bounds.top), QDClamp16(h + bounds.left)};
}

}  // namespace

Hit3D DataHit3D(GraphRecord& g, int32_t h, int32_t v) {
  Hit3D hit;
  if (!Is3DType(g.Type())) return hit;
  LayoutIfDirty3D(g);
  DataRoutine3D data = DataRoutineOf(g.Type());
  if (!data) return hit;
  QDPort port;
  Port3D p = PlotPort(port);
  p.hit = true;
  data(p, g, kHit3D, PlotPoint(g, h, v), 0, hit);
  if (hit.style) {
    const QDRect bounds{g.I16(kBounds), g.I16(kBounds + 2), g.I16(kBounds + 4), g.I16(kBounds + 6)};
    hit.box = QDRect{QDClamp16(hit.box.top - bounds.top), QDClamp16(hit.box.left - bounds.left),
                     QDClamp16(hit.box.bottom - bounds.top), QDClamp16(hit.box.right - bounds.left)};
  }
  return hit;
}

int32_t HitTest3D(GraphRecord& g, int32_t h, int32_t v) {
  if (!Is3DType(g.Type())) return 0;
  LayoutIfDirty3D(g);
  const QDPoint point = PlotPoint(g, h, v);
  const QDRect plotOrigin{0, 0, 0, 0};
  if (g.rec[kLegend] && LegendRectOf(g, plotOrigin).Contains(point.h, point.v)) return GraphElement(2, 0);
  for (int16_t i = 0; i < 3; ++i)
    if (TitleRect3D(g, i).Contains(point.h, point.v)) return GraphElement(5, i);
  QDPort measure;
  Port3D p = PlotPort(measure);
  for (int16_t i = 0; i < 3; ++i) {
    if (!LabelRect3D(g, i).Contains(point.h, point.v)) continue;
    bool hit = i == 1;
    if (i == 0) DrawCategoryLabels3D(p, g, kHit3D, &hit, point, nullptr);
    if (i == 2) DrawSeriesLabels3D(p, g, kHit3D, &hit, point, nullptr);
    if (hit) return GraphElement(4, i);
  }
  if (DataRoutine3D data = DataRoutineOf(g.Type())) {
    Hit3D found;
    Port3D d = p;
    d.hit = true;
    data(d, g, kHit3D, point, 0, found);
    if (found.style) return int32_t(uint32_t(8) << 16 | uint16_t(std::min(found.style, 32767)));
  }
  HitBitmap bitmap(point);
  Port3D b = bitmap.PortFor(p);
  const auto covered = [&] { return bitmap.Covered(); };
  if (DrawCategoryGridLines3D(b, g, kHit3D, covered)) return GraphElement(6, 0);
  bitmap.Clear();
  if (DrawSeriesGridLines3D(b, g, kHit3D, covered)) return GraphElement(6, 2);
  bitmap.Clear();
  if (DrawValueGridLines3D(b, g, kHit3D, 1, covered)) return GraphElement(6, 1);
  bitmap.Clear();
  if (DrawValueGridLines3D(b, g, kHit3D, 0, covered)) return GraphElement(7, 1);
  for (int16_t wall = 0; wall < 3; ++wall) {
    bitmap.Clear();
    DrawWall3D(b, g, wall);
    if (bitmap.Covered()) return GraphElement(1, int16_t(wall + 1));
  }
  return 0;
}

}  // namespace qzchart
