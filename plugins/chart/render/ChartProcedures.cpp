#include "plugins/chart/render/ChartProcedures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <tuple>

#include "plugins/chart/document/ChartFile.h"
#include "plugins/chart/document/ChartTexts.h"
#include "plugins/chart/render/Chart3D.h"
#include "plugins/chart/render/ChartGraphKit.h"
#include "plugins/chart/render/ChartGraphs.h"
#include "plugins/chart/render/ChartTips.h"

namespace qzchart {

using namespace vuzorere;
using namespace graph;

namespace procedure {

constexpr int16_t kDatesRefused = 66;  // also data an XY chart cannot scale
constexpr size_t kDataLabels = 378, kLegendLine = 240, kLegendFill = 256, kLegendText = 270;
constexpr size_t kFlatAxis = 400, kFlatGrid = 460, kFlatLabel = 532, kFlatTitle = 584;
constexpr size_t kStyleSize[] = {kPenSize, kFillSize, 10};

// What sets one type's procedure apart from the others': the data it needs, to be shown (the
// check) and to be installed.
struct TypeRules {
  int32_t minimumCategories = 1;  // new data with fewer is refused (27); an area's check too
  int32_t minimumSeries = 0;      // the check's 29
  bool refusesDates = false;      // a pie or a polar chart cannot show a date scale (66)
};

TypeRules RulesOf(uint8_t type) {
  TypeRules r;
  if (type == kAreaChart) r.minimumCategories = 2;
  if (type == kPieChart || type == kPolarChart) r.refusesDates = true;
  if (type == kPolarChart) r.minimumSeries = 2;  // distances and angles in pairs
  if (const Type3D* t = Type3DOf(type)) r.minimumCategories = t->minCategories;
  return r;
}

void SetDataLabelFormat(GraphRecord& g, const DataLabelFormatBlock& b);

uint8_t* TypeOptions(GraphRecord& g) { return g.rec.data() + g.BaseSize(); }
size_t OptionsSize(const GraphRecord& g) { return TypeOptionsSize(g.Type()); }

// An XY chart plots numbers, times and dates on both axes: at least one curve (a pair of series,
// or one series over the categories), each axis' first array of a kind it can scale.
int16_t CheckXYData(const GraphRecord& g) {
  const bool fromCategories = g.rec.size() > kXYFromCategoriesAt && g.rec[kXYFromCategoriesAt] != 0;
  auto plottable = [](int16_t kind, bool time) {
    return kind == kTypeReal || kind == kTypeInteger || kind == kTypeLongint || kind == kTypeDate ||
           (time && kind == kTypeTime);
  };
  if (fromCategories && !plottable(g.categories.kind, false)) return kDatesRefused;
  const size_t curves = fromCategories ? g.series.size() : g.series.size() / 2;
  if (curves < 1) return kTooFewSeries;
  const DataArray& x = fromCategories ? g.categories : g.series[0].values;
  const DataArray& y = fromCategories ? g.series[0].values : g.series[1].values;
  return plottable(x.kind, true) && plottable(y.kind, true) ? 0 : kDatesRefused;
}

// Whether the type can show the data; when it can, the data labels and the tips' contents are
// brought to what the type shows.
int16_t CheckTypeData(GraphRecord& g, const TypeRules& rules) {
  if (Is3DType(g.Type())) return CheckTypeCounts(g.Type(), g.CategoryCount(), g.SeriesCount());
  if (IsXYType(g.Type()))
    if (const int16_t e = CheckXYData(g)) return e;
  if (rules.refusesDates && g.rec[kScaleMode] == kScaleDate) return kDatesRefused;
  if (g.SeriesCount() < rules.minimumSeries) return kTooFewSeries;
  if (g.Type() == kAreaChart && g.CategoryCount() < rules.minimumCategories) return kTooFewCategories;
  SetDataLabelFormat(g, DataLabelFormatBlock{-1, -1, -1, false, {}});
  if (g.rec[kTips] == 0 || g.rec[kTips] > 7) g.rec[kTips] = 4;  // the value alone
  return 0;
}

// The saved block: the option bytes, and a pie's slice table after them (its byte count first).
Bytes SaveOptions(GraphRecord& g) {
  const uint8_t* o = TypeOptions(g);
  Bytes saved(o, o + OptionsSize(g));
  if (g.Type() == kPieChart) {
    uint8_t count[4];
    SetAt<int32_t>(count, 0, int32_t(g.slices.size()));
    saved.insert(saved.end(), count, count + 4);
    saved.insert(saved.end(), g.slices.begin(), g.slices.end());
  }
  return saved;
}

// A saved block that does not hold what its type writes is refused and changes nothing.
int16_t LoadOptions(GraphRecord& g, const Bytes& saved) {
  const size_t n = OptionsSize(g);
  Bytes slices;
  if (g.Type() == kPieChart) {
    if (saved.size() < n + 4) return kErrPastEnd;
    // The table's byte count, then the table: none, or a count and its entries exactly.
    const int32_t m = GetAt<int32_t>(saved.data(), n);
    if (m < 0 || size_t(m) != saved.size() - n - 4) return kErrPastEnd;
    if (m != 0 && (m < 2 || size_t(m) != 2 + 8 * size_t(std::max<int16_t>(GetAt<int16_t>(saved.data(), n + 4), 0))))
      return kErrPastEnd;
    slices.assign(saved.begin() + long(n) + 4, saved.end());
  } else if (saved.size() != n) {
    return kErrPastEnd;
  }
  std::copy(saved.begin(), saved.begin() + long(n), TypeOptions(g));
  if (g.Type() == kPieChart) g.slices = std::move(slices);
  return 0;
}

// The record grown to the type's size with the type's defaults, or with a saved block over
// them; a saved block that does not read leaves the graph as it was.
int16_t CreateTypeData(GraphRecord& g, const TypeRules& rules, const SavedOptionsBlock* saved) {
  if (saved) {
    GraphRecord made = g;
    if (int16_t e = CreateTypeData(made, rules, nullptr); e && e != kTooFewCategories && e != kTooFewSeries) return e;
    if (int16_t e = LoadOptions(made, saved->bytes)) return e;
    g = std::move(made);
    return CheckTypeData(g, rules);
  }
  g.rec.resize(g.BaseSize() + OptionsSize(g), 0);
  std::fill(g.rec.begin() + long(g.BaseSize()), g.rec.end(), 0);
  if (Is3DType(g.Type())) CreateTypeData3D(g);
  else InitTypeOptions(g, false);
  return CheckTypeData(g, rules);
}

void CopyTypeData(GraphRecord& g, const GraphRecord& from) {
  if (from.Type() != g.Type() || from.rec.size() != g.rec.size()) return;
  std::copy(from.rec.begin() + long(from.BaseSize()), from.rec.end(), g.rec.begin() + long(g.BaseSize()));
  if (g.Type() == kPieChart) g.slices = from.slices;
  if (g.Type() == kPictureChart) g.seriesPictures = from.seriesPictures;
}

void DisposeTypeData(GraphRecord& g) {
  if (g.Type() == kPieChart) g.slices.clear();
  if (g.Type() == kPictureChart) g.seriesPictures.clear();
}

// The element of a style message: the given pair, or the selection in the language's codes
// (which name a series' data labels by the series, where the style codes take 100 times it).
std::pair<int16_t, int32_t> StyleElement(const GraphRecord& g, const StyleBlock& b) {
  if (!b.useSelection) return {b.part, b.index};
  auto [part, index] = SelectionInLanguage(g);
  return {part, part == kDataLabelsPart ? index * 100 : index};
}

int16_t GetStyle(GraphRecord& g, int kind, StyleBlock& b, int32_t* out) {
  const auto [part, index] = StyleElement(g, b);
  const auto styles = ElementStyles(g, part, index, kind, false);
  if (styles.empty()) return 0;
  b.style.assign(styles[0], styles[0] + kStyleSize[kind]);
  if (out) *out = 1;
  return 0;
}

// The fields of a style its flags choose: (first byte, count) pairs.
std::vector<std::pair<size_t, size_t>> ChosenFields(int kind, uint16_t flags) {
  std::vector<std::pair<size_t, size_t>> f;
  if (kind == 2) {
    if (flags & kTextFont) f.push_back({0, 2});
    if (flags & kTextSize) f.push_back({2, 2});
    if (flags & kTextFace) f.push_back({4, 1});
    if (flags & kTextColour) f.push_back({6, 4});
    return f;
  }
  if (flags & kStylePattern) {
    f.push_back({0, 1});
    f.push_back({6, 8});
  }
  if (flags & kStyleColour) f.push_back({2, 4});
  if (kind == 0 && (flags & kStyleWidth)) f.push_back({14, 2});
  return f;
}

// Undo kinds of the record's undo slot: a fill, a line, a text style, the legend's place.
constexpr int16_t kUndoFill = 2, kUndoLine = 3, kUndoText = 4, kUndoLegend = 5;
constexpr size_t kUndoKindAt = 290, kUndoFlagsAt = 292, kUndoPartAt = 294, kUndoIndexAt = 296, kUndoValueAt = 298;

// A flat graph's style change keeps the element and its old style for the undo (a 3D graph's
// styles keep theirs as they are found).
void SaveFlatStyleUndo(GraphRecord& g, int kind, uint16_t flags, int16_t part, int32_t index, const uint8_t* old) {
  g.SetI16(kUndoKindAt, kind == 0 ? kUndoLine : kind == 1 ? kUndoFill : kUndoText);
  g.SetI16(kUndoFlagsAt, int16_t(flags));
  g.SetI16(kUndoPartAt, part);
  // A series' index code is 100 times the series: kept as the series.
  g.SetI16(kUndoIndexAt, int16_t(part == kSeriesPart || part == kDataLabelsPart ? index / 100 : index));
  std::memset(g.rec.data() + kUndoValueAt, 0, 16);
  std::memcpy(g.rec.data() + kUndoValueAt, old, kStyleSize[kind]);
}

// The last style change or legend move of a flat graph undone; the undone state is kept in
// its place, so that a second undo redoes it.
bool UndoFlat(GraphRecord& g) {
  const int16_t kind = g.I16(kUndoKindAt);
  uint8_t* saved = g.rec.data() + kUndoValueAt;
  if (kind == kUndoLegend) {
    std::swap_ranges(g.rec.data() + 230, g.rec.data() + 240, saved);
    return true;
  }
  if (kind < kUndoFill || kind > kUndoText) return false;
  const int style = kind == kUndoLine ? 0 : kind == kUndoFill ? 1 : 2;
  const int16_t part = g.I16(kUndoPartAt), index = g.I16(kUndoIndexAt);
  const int32_t code = part == kSeriesPart || part == kDataLabelsPart ? int32_t(index) * 100 : index;
  const auto styles = ElementStyles(g, part, code, style, false);
  if (styles.empty()) return false;
  std::swap_ranges(styles[0], styles[0] + kStyleSize[style], saved);
  if (style == 1 && part == kSeriesPart && index >= 1 && size_t(index) <= g.legendItems.size())
    g.legendItems[size_t(index - 1)].fill = g.fills[size_t(index - 1)];
  return true;
}

int16_t SetStyle(GraphRecord& g, int kind, const StyleBlock& b, int32_t* out) {
  const auto fields = ChosenFields(kind, b.flags);
  if (fields.empty() || b.style.size() < kStyleSize[kind]) return 0;
  const auto [part, index] = StyleElement(g, b);
  const auto styles = ElementStyles(g, part, index, kind, true);
  if (styles.empty()) return 0;
  if (g.IsFlat()) SaveFlatStyleUndo(g, kind, b.flags, part, index, styles[0]);
  for (uint8_t* s : styles)
    for (const auto& [at, n] : fields) std::memcpy(s + at, b.style.data() + at, n);
  // A series' fill is its legend key too (a 3D series' key: its first face set).
  if (kind == 1 && part == kSeriesPart) {
    const int32_t series = index / 100;
    if (series >= 1 && size_t(series) <= g.legendItems.size() && size_t(series) <= g.fills.size())
      g.legendItems[size_t(series - 1)].fill = g.fills[size_t(series - 1)];
  }
  g.rec[kLayoutDirty] = 1;
  if (out) *out = b.flags;
  return 0;
}

void GetDataLabelFormat(GraphRecord& g, DataLabelFormatBlock& b) {
  const uint8_t* l = g.rec.data() + kDataLabels;
  b.position = l[0];
  b.content = l[1];
  b.orientation = l[2];
  b.hasFormat = true;
  b.format = g.partBlocks.empty() ? std::string() : BlockText(g.partBlocks[0]);
}

// A position or content the type cannot place becomes the centred one; an XY point's label
// shows its x or its y.
void SetDataLabelFormat(GraphRecord& g, const DataLabelFormatBlock& b) {
  uint8_t* l = g.rec.data() + kDataLabels;
  const uint8_t type = g.Type();
  const bool pie = type == kPieChart, xy = IsXYType(type);
  if (b.position >= 0 && b.position <= 10) l[0] = uint8_t(b.position);
  if (b.content >= 0 && b.content <= 4) l[1] = uint8_t(b.content);
  if (b.orientation >= 0 && b.orientation <= 3) l[2] = uint8_t(b.orientation);
  if ((pie || xy) && (l[0] == 2 || l[0] == 3 || l[0] == 5 || l[0] == 6)) l[0] = 4;
  if (l[0] == 7 && !pie) l[0] = 4;
  if (l[0] >= 8 && l[0] <= 10 && !xy) l[0] = 4;
  if (xy && l[1] >= 1 && l[1] <= 4) l[1] = 2;
  if (b.hasFormat) {
    if (g.partBlocks.empty()) g.partBlocks.resize(1);
    g.partBlocks[0] = TextBlock(b.format);
  }
}

// The graph-menu commands that apply to the selected element: the common table of the layout,
// less what each type does not do.
uint32_t MenuMask(const GraphRecord& g) {
  const int16_t part = int16_t(GetAt<uint32_t>(g.rec.data(), kSelection) >> 16);
  const uint8_t type = g.Type();
  if (type == kPictureChart) {
    switch (part) {
      case kPlotAreaPart: return 0x02D6DBE0;
      case kLegendPart: return 0x02D6DBEF;
      case kAxisLabelsPart:
      case kAxisTitlePart: return 0x02D6D80F;
      case kDataLabelsPart: return 0x02D6D86F;
      case kAxisPart:
      case kMajorGridPart:
      case kMinorGridPart:
      case kSeriesPart: return 0x02D6DB80;
      default: return 0x02D6D800;
    }
  }
  const bool flat = g.IsFlat();
  uint32_t mask = flat ? 0x02F6D800 : 0x02BFF800;
  switch (part) {
    case kPlotAreaPart:
    case kSeriesPart: mask = flat ? 0x02F6DBE0 : 0x02BFFBE0; break;
    case kLegendPart: mask = flat ? 0x02F6DBEF : 0x02BFFBEF; break;
    case kAxisLabelsPart:
    case kAxisTitlePart: mask = flat ? 0x02F6D80F : 0x02BFF80F; break;
    case kDataLabelsPart:
      if (flat) mask = 0x02F6D86F;
      break;
    case kAxisPart:
    case kMajorGridPart:
    case kMinorGridPart: mask = flat ? 0x02F6DB80 : 0x02BFFB80; break;
    default: break;
  }
  switch (type) {
    case kAreaChart: return mask & ~0x02400000u;
    case kLineChart2: return mask & 0xFDDFFFFF;
    case kPieChart: return mask & 0xFFD927FF;
    case kPolarChart: return mask & 0xFF19FFFF;
    case kXYChart: return mask & 0xFFDFFFFF;
    case 101:
    case 102:
    case 103: return mask & ~0x02000000u;  // the 3D line, area and surface
    default: return mask;
  }
}

void GetTip(GraphRecord& g, TipBlock& b) {
  const GraphPart part = GraphPartAtPoint(g, b.point.h, b.point.v);
  b.category = part.category;
  b.series = part.series;
  b.rect = part.rect;
  b.text = part.category && part.series ? BuildTipText(g, part.category, part.series) : std::string();
}

// A pie's selected slice pulled along its middle direction by the mouse's movement (dh, dv): the
// movement along the axis nearer to that direction, outwards positive, adds to the distance of
// the slice's centre, which stays 0 or more. True when the explosion changed.
bool DragPieSlice(GraphRecord& g, int16_t dh, int16_t dv) {
  const int32_t slice = int32_t(GetAt<uint32_t>(g.rec.data(), kSelection) & 0xFFFF);
  const PieShape pie = PieShapeOf(g, PlotRectOf(g));
  if (slice < 1 || size_t(slice) > pie.slices.size() || pie.radius <= 0) return false;
  const PieSlice& s = pie.slices[size_t(slice - 1)];
  const double portAngle = pie.first + s.start + s.arc / 2.0;
  const double t = std::fmod(450.0 - portAngle, 360.0) * std::numbers::pi / 180.0;
  const long h = std::lround(100 * std::cos(t)), v = -std::lround(100 * std::sin(t));
  const bool horizontal = std::labs(v) < std::labs(h);
  const int32_t delta = horizontal ? (h < 0 ? -dh : dh) : (v < 0 ? -dv : dv);
  const int32_t count = g.slices.size() >= 2 ? GetAt<int16_t>(g.slices.data(), 0) : 0;
  const Fixed explosion = count == g.CategoryCount() && g.slices.size() >= 2 + 8 * size_t(slice)
                              ? GetAt<int32_t>(g.slices.data(), 2 + 8 * size_t(slice - 1))
                              : 0;
  const double d0 = explosion / 65536.0 * pie.radius, d = std::max(0.0, d0 + delta);
  if (delta == 0 || d == d0) return false;
  SetPieSliceOffset(nullptr, slice, d / pie.radius, g);
  return true;
}

// The frame of every procedure: message 1 before anything else; then the answer, and the
// layout when the answer changed the graph.
int16_t AnswerMessage(ChartDocument*, int16_t message, void* param, int32_t* out, GraphRecord& g) {
  const TypeRules rules = RulesOf(g.Type());
  if (!ChartTypeAnswers(g.Type(), message)) return kMessageNotAnswered;
  if (message == kCreateTypeData) return CreateTypeData(g, rules, static_cast<const SavedOptionsBlock*>(param));
  int16_t result = 0;
  bool changed = false;
  switch (message) {
    case kDisposeTypeData: DisposeTypeData(g); break;
    case kCheckTypeData: result = CheckTypeData(g, rules); break;
    case kCopyTypeData: CopyTypeData(g, *static_cast<const GraphRecord*>(param)); break;
    case kDrawMessage: {
      const auto* b = static_cast<const DrawBlock*>(param);
      if (b && b->port) DrawGraph(*b->port, g, b->h, b->v);
      break;
    }
    case kOffsetTypeData: break;  // the rectangles of every type are laid out from the frame
    case kDrawSelection: {
      const auto* b = static_cast<const DrawBlock*>(param);
      if (b && b->port) DrawGraphSelection(*b->port, g, b->h, b->v);
      break;
    }
    case kGetTypeOptions: static_cast<OptionsBlock*>(param)->values = GetTypeOptions(g); break;
    case kSetTypeOptions: {
      auto* b = static_cast<OptionsBlock*>(param);
      SetTypeOptions(g, b->values, &b->refused);
      changed = true;
      break;
    }
    case kRunOptionsDialog: {
      const auto* b = static_cast<const OptionsDialogBlock*>(param);
      const bool confirmed = b && b->run && b->run(g);
      if (out) *out = confirmed;
      changed = confirmed;
      break;
    }
    case kMarkChanged:
    case kRelayout: changed = true; break;
    case kSetData: {
      auto* b = static_cast<DataBlock*>(param);
      const int32_t minimum = Is3DType(g.Type()) ? 0 : rules.minimumCategories;
      if (b->categories.count < minimum) return kTooFewCategories;
      ReplaceGraphData(g, std::move(b->categories), std::move(b->seriesNames), std::move(b->series));
      changed = true;
      break;
    }
    case kRecomputeBounds:
      g.rec[kLayoutDirty] = 1;
      changed = true;
      break;
    case kIsHorizontal:
      if (out) *out = IsHorizontalGraph(g);
      break;
    case kHitTest: {
      const QDPoint p = *static_cast<const QDPoint*>(param);
      if (out) *out = GraphElementAtPoint(g, p.h, p.v);
      break;
    }
    case kGetLineStyle:
    case kGetFillStyle:
    case kGetTextStyle: result = GetStyle(g, (message - kGetLineStyle) / 2, *static_cast<StyleBlock*>(param), out); break;
    case kSetLineStyle:
    case kSetFillStyle:
    case kSetTextStyle: {
      int32_t applied = 0;
      result = SetStyle(g, (message - kSetLineStyle) / 2, *static_cast<const StyleBlock*>(param), &applied);
      if (out) *out = applied;
      changed = message == kSetTextStyle && applied != 0;
      break;
    }
    case kDragSelection: {
      // The area follows the mouse; a selected legend, or a pie's selected slice, takes its movement.
      const auto* b = static_cast<const DragBlock*>(param);
      const uint32_t part = GetAt<uint32_t>(g.rec.data(), kSelection) >> 16;
      if (!b || (b->dh == 0 && b->dv == 0)) break;
      if (part == uint32_t(kLegendPart)) MoveLegend3D(g, b->dh, b->dv);
      else if (part != uint32_t(kSeriesPart) || g.Type() != kPieChart || !DragPieSlice(g, b->dh, b->dv)) break;
      if (out) *out = 1;
      changed = true;
      break;
    }
    case kGetSelection: {
      auto* b = static_cast<SelectionBlock*>(param);
      std::tie(b->part, b->index) = SelectionInLanguage(g);
      break;
    }
    case kSaveTypeOptions: static_cast<SavedOptionsBlock*>(param)->bytes = SaveOptions(g); break;
    case kGetMenuMask:
      if (out) *out = int32_t(MenuMask(g));
      break;
    case kUndo: {
      const int16_t kind = g.I16(kUndoKindAt);
      const bool undone = g.IsFlat() ? UndoFlat(g) : UndoGraphChange(g);
      if (out) *out = undone;
      g.rec[kLayoutDirty] = 1;
      changed = undone && (kind == kUndoText || kind == kUndoLegend);
      break;
    }
    case kGetDepth: {
      auto* b = static_cast<DepthBlock*>(param);
      b->depthH = g.I16(kDepthH);
      b->depthV = g.I16(kDepthV);
      break;
    }
    case kSetDepth: {
      const auto* b = static_cast<const DepthBlock*>(param);
      if (b->depthH >= -100 && b->depthH <= 100) g.SetI16(kDepthH, b->depthH);
      if (b->depthV >= -100 && b->depthV <= 100) g.SetI16(kDepthV, b->depthV);
      changed = true;
      break;
    }
    case kGetDataLabelFormat: GetDataLabelFormat(g, *static_cast<DataLabelFormatBlock*>(param)); break;
    case kSetDataLabelFormat:
      SetDataLabelFormat(g, *static_cast<const DataLabelFormatBlock*>(param));
      changed = true;
      break;
    case kGetTip: GetTip(g, *static_cast<TipBlock*>(param)); break;
    case kGetTipOptions: std::memcpy(static_cast<TipOptionsBlock*>(param)->bytes, g.rec.data() + kTips, kTipOptionsSize); break;
    case kSetTipOptions: std::memcpy(g.rec.data() + kTips, static_cast<const TipOptionsBlock*>(param)->bytes, kTipOptionsSize); break;
    default: return kMessageNotAnswered;
  }
  if (changed) {
    g.rec[kLayoutDirty] = 1;
    LayoutGraph(g);
  }
  return result;
}

}  // namespace procedure

using procedure::AnswerMessage;

int16_t AreaChartProc(ChartDocument* d, int16_t m, void* p, int32_t* o, GraphRecord& g) { return AnswerMessage(d, m, p, o, g); }
int16_t ColumnChartProc(ChartDocument* d, int16_t m, void* p, int32_t* o, GraphRecord& g) { return AnswerMessage(d, m, p, o, g); }
int16_t PictureChartProc(ChartDocument* d, int16_t m, void* p, int32_t* o, GraphRecord& g) { return AnswerMessage(d, m, p, o, g); }
int16_t LineChartProc(ChartDocument* d, int16_t m, void* p, int32_t* o, GraphRecord& g) { return AnswerMessage(d, m, p, o, g); }
int16_t PieChartProc(ChartDocument* d, int16_t m, void* p, int32_t* o, GraphRecord& g) { return AnswerMessage(d, m, p, o, g); }
int16_t PolarChartProc(ChartDocument* d, int16_t m, void* p, int32_t* o, GraphRecord& g) { return AnswerMessage(d, m, p, o, g); }
int16_t XYChartProc(ChartDocument* d, int16_t m, void* p, int32_t* o, GraphRecord& g) { return AnswerMessage(d, m, p, o, g); }
int16_t Chart3DProc(ChartDocument* d, int16_t m, void* p, int32_t* o, GraphRecord& g) { return AnswerMessage(d, m, p, o, g); }

ChartProcedure ProcedureOfType(uint8_t type) {
  switch (type) {
    case 1: return AreaChartProc;
    case 2: return ColumnChartProc;
    case 3: return PictureChartProc;
    case 4:
    case 5: return LineChartProc;
    case 6: return PieChartProc;
    case 7: return PolarChartProc;
    case 8:
    case 80: return XYChartProc;
    default: return Is3DType(type) ? Chart3DProc : nullptr;
  }
}

int16_t DispatchChartMessage(ChartDocument* doc, int16_t message, void* param, int32_t* out, GraphRecord& g) {
  if (out) *out = 0;
  if (g.rec.empty()) return 0;
  const ChartProcedure proc = ProcedureOfType(g.Type());
  return proc ? proc(doc, message, param, out, g) : int16_t(0);
}

// --- element styles --------------------------------------------------------------------------

std::vector<uint8_t*> ElementStyles(GraphRecord& g, int16_t part, int32_t indexCode, int kind, bool forSet) {
  if (!g.IsFlat()) return ElementStyles3D(g, part, indexCode, kind, forSet);
  int index = 0;
  if (part >= 3 && part <= 7) {
    if (indexCode != 0 && indexCode != 2) return {};
    index = indexCode == 2 ? 1 : 0;
  } else if (part == 8 || part == 9) {
    if (indexCode < 0) return {};
    index = indexCode / 100;
  }
  uint8_t* r = g.rec.data();
  auto one = [](uint8_t* s) { return s ? std::vector<uint8_t*>{s} : std::vector<uint8_t*>{}; };
  const size_t at = size_t(index);
  switch (part) {
    case 1: return one(kind == 0 ? r + kPlotFrameLine : kind == 1 ? r + kPlotFill : nullptr);
    case 2: return one(kind == 0 ? r + procedure::kLegendLine : kind == 1 ? r + procedure::kLegendFill : r + procedure::kLegendText);
    case 3: return one(kind == 0 ? r + procedure::kFlatAxis + 30 * at + 2 : nullptr);
    case 4: return one(kind == 2 ? r + procedure::kFlatLabel + 26 * at + 2 : nullptr);
    case 5: return one(kind == 2 ? r + procedure::kFlatTitle + 30 * at + 2 : nullptr);
    case 6: return one(kind == 0 ? r + procedure::kFlatGrid + 36 * at + 20 : nullptr);
    case 7: return one(kind == 0 ? r + procedure::kFlatGrid + 36 * at + 2 : nullptr);
    case 8:
      if (index < 1) return {};
      if (kind == 0 && at <= g.pens.size()) return one(g.pens[at - 1].data());
      if (kind == 1 && at <= g.fills.size()) return one(g.fills[at - 1].data());
      return {};
    case 9:
      if (index < 1) return {};
      if (kind == 1 && at <= g.labelFills.size()) return one(g.labelFills[at - 1].data());
      if (kind == 2 && at <= g.labelTexts.size()) return one(g.labelTexts[at - 1].data());
      return {};
    default: return {};
  }
}

// --- graph operations ------------------------------------------------------------------------

int16_t DrawGraph(ChartDocument* doc, QDPort& port, uint8_t recording, int16_t h, int16_t v, GraphRecord& g) {
  DrawBlock b{&port, h, v, recording};
  return DispatchChartMessage(doc, kDrawMessage, &b, nullptr, g);
}

int16_t DrawGraphSelection(ChartDocument* doc, QDPort& port, int16_t h, int16_t v, GraphRecord& g) {
  DrawBlock b{&port, h, v, 0};
  return DispatchChartMessage(doc, kDrawSelection, &b, nullptr, g);
}

int16_t GetGraphTypeOptions(ChartDocument* doc, std::vector<int16_t>& out, GraphRecord& g) {
  OptionsBlock b;
  const int16_t e = DispatchChartMessage(doc, kGetTypeOptions, &b, nullptr, g);
  out = std::move(b.values);
  return e;
}

int16_t SetGraphTypeOptions(ChartDocument* doc, const std::vector<int16_t>& values, GraphRecord& g, int* refused) {
  OptionsBlock b{values, 0};
  const int16_t e = DispatchChartMessage(doc, kSetTypeOptions, &b, nullptr, g);
  if (refused) *refused = b.refused;
  return e;
}

int16_t SaveGraphTypeOptions(ChartDocument* doc, Bytes& out, GraphRecord& g) {
  SavedOptionsBlock b;
  const int16_t e = DispatchChartMessage(doc, kSaveTypeOptions, &b, nullptr, g);
  out = std::move(b.bytes);
  return e;
}

int16_t LoadGraphTypeOptions(ChartDocument* doc, const Bytes& saved, GraphRecord& g) {
  SavedOptionsBlock b{saved};
  const int16_t e = DispatchChartMessage(doc, kCreateTypeData, &b, nullptr, g);
  if (e == 0) DispatchChartMessage(doc, kRelayout, nullptr, nullptr, g);
  return e;
}

bool IsGraphHorizontal(ChartDocument* doc, GraphRecord& g) {
  int32_t out = 0;
  DispatchChartMessage(doc, kIsHorizontal, nullptr, &out, g);
  return out != 0;
}

bool RunGraphOptionsDialog(ChartDocument* doc, const std::function<bool(GraphRecord&)>& run, GraphRecord& g) {
  OptionsDialogBlock b{run};
  int32_t out = 0;
  DispatchChartMessage(doc, kRunOptionsDialog, &b, &out, g);
  return out != 0;
}

int16_t SetGraphData(ChartDocument* doc, DataBlock data, GraphRecord& g) {
  return DispatchChartMessage(doc, kSetData, &data, nullptr, g);
}

int16_t RelayoutGraph(ChartDocument* doc, GraphRecord& g) { return DispatchChartMessage(doc, kRelayout, nullptr, nullptr, g); }

int16_t HitTestGraph(ChartDocument* doc, int32_t& out, QDPoint point, GraphRecord& g) {
  return DispatchChartMessage(doc, kHitTest, &point, &out, g);
}

int16_t GetGraphSelection(ChartDocument* doc, int16_t& part, int32_t& index, GraphRecord& g) {
  SelectionBlock b;
  const int16_t e = DispatchChartMessage(doc, kGetSelection, &b, nullptr, g);
  part = b.part;
  index = b.index;
  return e;
}

int16_t GetGraphDepth(ChartDocument* doc, int16_t& depthH, int16_t& depthV, GraphRecord& g) {
  DepthBlock b;
  const int16_t e = DispatchChartMessage(doc, kGetDepth, &b, nullptr, g);
  if (e == 0) {
    depthH = b.depthH;
    depthV = b.depthV;
  }
  return e;
}

int16_t SetGraphDepth(ChartDocument* doc, int16_t depthH, int16_t depthV, GraphRecord& g) {
  DepthBlock b{depthH, depthV};
  return DispatchChartMessage(doc, kSetDepth, &b, nullptr, g);
}

int16_t GetGraphDataLabelFormat(ChartDocument* doc, DataLabelFormatBlock& out, GraphRecord& g) {
  DataLabelFormatBlock b;
  const int16_t e = DispatchChartMessage(doc, kGetDataLabelFormat, &b, nullptr, g);
  if (e == 0) out = std::move(b);
  return e;
}

int16_t SetGraphDataLabelFormat(ChartDocument* doc, const DataLabelFormatBlock& format, GraphRecord& g) {
  DataLabelFormatBlock b = format;
  return DispatchChartMessage(doc, kSetDataLabelFormat, &b, nullptr, g);
}

bool DragGraphSelection(ChartDocument* doc, int16_t dh, int16_t dv, GraphRecord& g) {
  DragBlock b{dh, dv};
  int32_t out = 0;
  DispatchChartMessage(doc, kDragSelection, &b, &out, g);
  return out != 0;
}

uint32_t GetGraphMenuMask(ChartDocument* doc, GraphRecord& g) {
  int32_t out = 0;
  DispatchChartMessage(doc, kGetMenuMask, nullptr, &out, g);
  return uint32_t(out);
}

bool UndoGraph(ChartDocument* doc, GraphRecord& g) {
  int32_t out = 0;
  DispatchChartMessage(doc, kUndo, nullptr, &out, g);
  return out != 0;
}

int16_t GetElementStyle(ChartDocument* doc, int kind, int16_t part, int32_t index, std::vector<uint8_t>& out,
                        GraphRecord& g) {
  StyleBlock b;
  b.part = part;
  b.index = index;
  int32_t found = 0;
  DispatchChartMessage(doc, int16_t(kGetLineStyle + 2 * kind), &b, &found, g);
  if (found) out = std::move(b.style);
  return int16_t(found);
}

int16_t SetElementStyle(ChartDocument* doc, int kind, int16_t part, int32_t index, uint16_t flags,
                        const std::vector<uint8_t>& style, GraphRecord& g) {
  StyleBlock b{flags, style, false, part, index};
  int32_t applied = 0;
  DispatchChartMessage(doc, int16_t(kSetLineStyle + 2 * kind), &b, &applied, g);
  return int16_t(applied);
}

int16_t SetPieSliceOffset(ChartDocument*, int32_t slice, double share, GraphRecord& g) {
  if (g.rec.empty() || g.Type() != kPieChart) return kMessageNotAnswered;
  if (slice < 0 || slice > g.CategoryCount() || !(share >= 0)) return 0;
  // The slice table: a count, then per slice its explosion (16.16) and two angles.
  const int16_t wanted = int16_t(std::min<int32_t>(g.CategoryCount(), 32767));
  const int16_t count = g.slices.size() >= 2 ? GetAt<int16_t>(g.slices.data(), 0) : 0;
  if (count != wanted || g.slices.size() != 2 + 8 * size_t(wanted)) {
    g.slices.assign(2 + 8 * size_t(wanted), 0);
    SetAt<int16_t>(g.slices.data(), 0, wanted);
  }
  const int32_t fixed = int32_t(std::lround(std::min(share, 32767.0) * 65536));
  for (int16_t i = 1; i <= wanted; ++i)
    if (slice == 0 || slice == i) SetAt<int32_t>(g.slices.data(), 2 + 8 * size_t(i - 1), fixed);
  g.rec[kLayoutDirty] = 1;
  LayoutGraph(g);
  return 0;
}

}  // namespace qzchart
