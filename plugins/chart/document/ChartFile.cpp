#include "plugins/chart/document/ChartFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <cstdio>
#include <fstream>
#include <random>

#include "plugins/chart/document/ChartExtended.h"
#include "plugins/chart/document/ChartTexts.h"

namespace qzchart {

namespace {

constexpr int kMaxGroupDepth = 32;

// The three-dimensional part's fixed runs (offset, size), in stream order.
constexpr std::pair<size_t, size_t> kDeepRuns[] = {{334, 8}, {708, 4}, {712, 90}, {802, 136}, {342, 90}, {432, 108}};

// --- writing -------------------------------------------------------------------------------

class Writer {
 public:
  explicit Writer(Bytes& out) : fOut(out) {}
  void Write(const void* p, int64_t n) {
    if (fError) return;
    if (n <= 0) {
      fError = kErrZeroWrite;
      return;
    }
    const auto* b = static_cast<const uint8_t*>(p);
    fOut.insert(fOut.end(), b, b + n);
  }
  void U8(uint8_t v) { Write(&v, 1); }
  void I16(int16_t v) { Write(&v, 2); }
  void I32(int32_t v) { Write(&v, 4); }
  void U32(uint32_t v) { Write(&v, 4); }
  void BlockOf(const Block& b) {
    if (!b.present) {
      I32(-1);
      return;
    }
    I32(int32_t(b.bytes.size()));
    if (!b.bytes.empty()) Write(b.bytes.data(), int64_t(b.bytes.size()));
  }
  void Count(size_t n) { I16(int16_t(std::min<size_t>(n, 32767))); }
  int16_t error() const { return fError; }

 private:
  Bytes& fOut;
  int16_t fError = 0;
};

void WriteArray(Writer& w, const DataArray& a) {
  w.I16(a.kind);
  w.I16(a.kind == kTypeReal ? 10 : a.elemSize);
  w.I32(a.count);
  switch (a.kind) {
    case kTypeReal:
      for (int32_t i = 0; i < a.count; ++i) {
        uint8_t e[10];
        DoubleToExtended(size_t(i) < a.reals.size() ? a.reals[size_t(i)] : 0, e);
        w.Write(e, 10);
      }
      break;
    case kTypeText:
      for (int32_t i = 0; i < a.count; ++i) w.BlockOf(size_t(i) < a.texts.size() ? a.texts[size_t(i)] : Block{});
      break;
    default:
      if (!a.raw.empty()) w.Write(a.raw.data(), int64_t(a.raw.size()));
      break;
  }
}

// The type's options as stored: the bytes after the base part, their reference slot cleared;
// a pie adds its slice table.
// A picture chart's series pictures after its options; every length is checked against the
// bytes left.
bool ReadSeriesPictures(const Bytes& bytes, size_t at, bool swap, std::vector<Block>& out) {
  out.clear();
  if (bytes.size() < at + 2) return bytes.size() == at;
  int16_t n = GetAt<int16_t>(bytes.data(), at);
  if (swap) n = int16_t(__builtin_bswap16(uint16_t(n)));
  at += 2;
  if (n < 0) return false;
  for (int16_t i = 0; i < n; ++i) {
    if (bytes.size() < at + 4) return false;
    int32_t length = GetAt<int32_t>(bytes.data(), at);
    if (swap) length = int32_t(Swap32(uint32_t(length)));
    at += 4;
    if (length < -1 || (length > 0 && size_t(length) > bytes.size() - at)) return false;
    if (length == -1) {
      out.push_back(Block{});
      continue;
    }
    out.push_back(Block::Of(Bytes(bytes.begin() + long(at), bytes.begin() + long(at + size_t(length)))));
    at += size_t(length);
  }
  return true;
}

// Whether a type's options open with the reference of a list it builds (not stored).
// The three-dimensional types keep flags and percentages only.
bool HasOptionsReference(uint8_t type) { return !IsXYType(type) && type != 1 && type != 7 && type < 100; }

bool LayoutMismatchesType(uint8_t type, bool flat) {
  if (type >= 1 && type <= 8) return !flat;
  if (type >= 100 && type <= 105) return flat;
  return false;
}

Block TypeOptionsBlock(const GraphRecord& g) {
  const size_t size = TypeOptionsSize(g.Type()), base = g.BaseSize();
  if (!size || g.rec.size() < base + size) return Block{};
  Block b = Block::Of(Bytes(g.rec.begin() + long(base), g.rec.begin() + long(base + size)));
  // The reference slot that opens the options of most types (the area's and the polar option
  // have none).
  if (HasOptionsReference(g.Type()) && size >= 4) std::fill(b.bytes.begin(), b.bytes.begin() + 4, 0);
  // The XY chart's fields lie at their offsets in the flat record only.
  if (IsXYType(g.Type()) && base == graph::kFlatSize) {
    std::fill(b.bytes.begin() + (736 - long(base)), b.bytes.begin() + (740 - long(base)), 0);
    for (size_t off : kXYReals) DoubleToExtended(g.Real(off), b.bytes.data() + (off - base));
  }
  if (g.Type() == 3) {
    // The series pictures after the options: a count, then each picture as a length (-1 for
    // none) and its bytes.
    std::fill(b.bytes.begin() + 14, b.bytes.begin() + 18, 0);
    const int16_t n = int16_t(std::min<size_t>(g.seriesPictures.size(), 32767));
    const auto* p = reinterpret_cast<const uint8_t*>(&n);
    b.bytes.insert(b.bytes.end(), p, p + 2);
    for (int16_t i = 0; i < n; ++i) {
      const Block& picture = g.seriesPictures[size_t(i)];
      const int32_t length = picture.present ? int32_t(picture.bytes.size()) : -1;
      const auto* l = reinterpret_cast<const uint8_t*>(&length);
      b.bytes.insert(b.bytes.end(), l, l + 4);
      if (picture.present) b.bytes.insert(b.bytes.end(), picture.bytes.begin(), picture.bytes.end());
    }
  }
  if (g.Type() == 6) {
    const int32_t m = int32_t(g.slices.size());
    const auto* p = reinterpret_cast<const uint8_t*>(&m);
    b.bytes.insert(b.bytes.end(), p, p + 4);
    b.bytes.insert(b.bytes.end(), g.slices.begin(), g.slices.end());
  }
  return b;
}

void WriteGraph(Writer& w, const GraphRecord& g, uint32_t) {
  using namespace graph;
  w.U8(g.rec[kFlat]);
  Bytes header(g.rec.begin(), g.rec.begin() + kHeaderSize);
  for (size_t off : kReals) {
    uint8_t e[10];
    DoubleToExtended(g.Real(off), e);
    std::memcpy(header.data() + off, e, 10);
  }
  w.I16(int16_t(kHeaderSize));
  w.Write(header.data(), kHeaderSize);
  w.I16(int16_t(kLegendSize));
  w.Write(g.rec.data() + kLegend, kLegendSize);
  w.Count(g.legendItems.size());
  for (const LegendItem& item : g.legendItems) {
    w.Write(item.fill.data(), kFillSize);
    w.U8(item.customName);
    w.BlockOf(item.name);
  }
  w.Count(g.fills.size());
  for (const auto& f : g.fills) w.Write(f.data(), kFillSize);
  w.Count(g.pens.size());
  for (const auto& p : g.pens) w.Write(p.data(), kPenSize);
  w.Count(g.series.size());
  for (const SeriesEntry& s : g.series) {
    w.I16(s.source);
    w.BlockOf(s.formula);
    WriteArray(w, s.values);
  }
  WriteArray(w, g.categories);
  WriteArray(w, g.seriesNames);
  const uint8_t* r = g.rec.data();
  auto part = [&](size_t index) { return index < g.partBlocks.size() ? g.partBlocks[index] : Block{}; };
  if (g.IsFlat()) {
    w.Write(r + 335, 1);
    w.Write(r + 336, 4);
    w.Write(r + 340, kPenSize);
    w.Write(r + 356, kFillSize);
    uint8_t e[10];
    DoubleToExtended(g.Real(kCategoryCrossing), e);
    w.Write(e, 10);
    w.Write(r + 398, 2);
    w.Count(g.labelFills.size());
    for (const auto& f : g.labelFills) w.Write(f.data(), kFillSize);
    w.Count(g.labelTexts.size());
    for (const auto& t : g.labelTexts) w.Write(t.data(), 10);
    w.Write(r + 378, 10);
    w.BlockOf(part(0));
    w.Write(r + 400, 60);
    w.Write(r + 460, 72);
    for (size_t i = 0; i < 2; ++i) {
      w.Write(r + 532 + 26 * i, 26);
      w.BlockOf(part(1 + i));
    }
    for (size_t i = 0; i < 2; ++i) {
      w.Write(r + 584 + 30 * i, 26);
      w.BlockOf(part(3 + 2 * i));
      w.BlockOf(part(4 + 2 * i));
    }
  } else {
    for (const auto& [offset, size] : kDeepRuns) w.Write(r + offset, int64_t(size));
    for (size_t i = 0; i < 3; ++i) {
      w.Write(r + 540 + 26 * i, 26);
      w.BlockOf(part(i));
    }
    for (size_t i = 0; i < 3; ++i) {
      w.Write(r + 618 + 30 * i, 26);
      w.BlockOf(part(3 + 2 * i));
      w.BlockOf(part(4 + 2 * i));
    }
  }
  w.BlockOf(TypeOptionsBlock(g));
}

void WriteObject(Writer& w, const ChartObject& o) {
  w.BlockOf(Block::Of(o.rec));
  switch (o.Kind()) {
    case kText: {
      w.Write(&o.text.alignment, 1);
      w.Write(&o.text.lineBreak, 1);
      w.Write(o.text.dest.data(), 8);
      w.Write(o.text.view.data(), 8);
      w.BlockOf(o.text.chars);
      w.BlockOf(o.text.styles);
      w.Count(o.text.fieldRefs.size());
      for (const Bytes& ref : o.text.fieldRefs) {
        w.I16(int16_t(ref.size()));
        if (!ref.empty()) w.Write(ref.data(), int64_t(ref.size()));
      }
      break;
    }
    case kPicture: w.BlockOf(o.picture); break;
    case kGraph:
      if (o.graph) WriteGraph(w, *o.graph, kChartVersion);
      break;
    case kDataFrame: w.BlockOf(o.bits); break;
    case kPolygon:
      w.Count(o.points.size());
      for (const auto& p : o.points) {
        w.I32(p[0]);
        w.I32(p[1]);
      }
      break;
    case kGroup:
      w.Count(o.members.size());
      for (const auto& m : o.members) WriteObject(w, *m);
      break;
    default: break;
  }
}

void WriteDocumentSection(Writer& w, const ChartDocument& d) {
  w.I32(int32_t(doc::kSize));
  w.Write(d.rec.data(), doc::kSize);
  if (d.hasPrintRecord) {
    w.I16(int16_t(doc::kPrintSize));
    w.Write(d.print.data(), doc::kPrintSize);
  } else {
    w.I16(0);
  }
}

void WriteLinkSection(Writer& w, const ChartDocument& d) {
  w.Count(d.links.size());
  for (const ChartLink& link : d.links) {
    w.Write(link.description.data(), 36);
    w.Count(link.ids.size());
    for (int32_t id : link.ids) w.I32(id);
  }
}

// --- reading -------------------------------------------------------------------------------

class Reader {
 public:
  Reader(const uint8_t* data, size_t size, bool swap) : fData(data), fSize(size), fSwap(swap) {}
  bool Read(void* out, int64_t n) {
    if (fError) return false;
    if (n <= 0) return Fail(kErrZeroRead);
    if (uint64_t(n) > fSize - fPos) return Fail(kErrPastEnd);
    std::memcpy(out, fData + fPos, size_t(n));
    fPos += size_t(n);
    return true;
  }
  bool Skip(int64_t n) {
    if (fError || n <= 0) return !fError;
    if (uint64_t(n) > fSize - fPos) return Fail(kErrPastEnd);
    fPos += size_t(n);
    return true;
  }
  uint8_t U8() {
    uint8_t v = 0;
    Read(&v, 1);
    return v;
  }
  int16_t I16() {
    int16_t v = 0;
    Read(&v, 2);
    return fSwap ? int16_t(__builtin_bswap16(uint16_t(v))) : v;
  }
  int32_t I32() {
    int32_t v = 0;
    Read(&v, 4);
    return fSwap ? int32_t(__builtin_bswap32(uint32_t(v))) : v;
  }
  // A count that the bytes left must hold at itemSize bytes per item (64-bit arithmetic).
  int32_t Count(int32_t n, int64_t itemSize) {
    if (fError) return 0;
    if (n < 0) return Fail(kErrZeroRead), 0;
    if (int64_t(n) * itemSize > int64_t(fSize - fPos)) return Fail(kErrPastEnd), 0;
    return n;
  }
  Block ReadBlock() {
    Block b;
    const int32_t n = I32();
    if (fError || n == -1) return b;
    if (n < -1) return Fail(kErrZeroRead), b;
    b.present = true;
    if (n == 0) return b;
    if (uint64_t(n) > fSize - fPos) return Fail(kErrPastEnd), Block{};
    b.bytes.resize(size_t(n));
    Read(b.bytes.data(), n);
    return b;
  }
  bool Fail(int16_t e) {
    if (!fError) fError = e;
    return false;
  }
  int16_t error() const { return fError; }
  bool swap() const { return fSwap; }
  size_t position() const { return fPos; }
  uint32_t version = kChartVersion;

 private:
  const uint8_t* fData;
  size_t fSize, fPos = 0;
  bool fSwap;
  int16_t fError = 0;
};

void SwapRect(uint8_t* p) {
  for (int i = 0; i < 4; ++i) Swap16At(p + 2 * i);
}

bool ReadArray(Reader& r, DataArray& a) {
  a = DataArray();
  a.kind = r.I16();
  a.elemSize = r.I16();
  const int32_t count = r.I32();
  if (r.error()) return false;
  auto rawOf = [&](int64_t size, bool swap16, bool swap32) {
    if (r.Count(count, size) != count) return false;
    a.count = count;
    a.elemSize = int16_t(size);
    a.raw.resize(size_t(int64_t(count) * size));
    if (count > 0) r.Read(a.raw.data(), int64_t(a.raw.size()));
    if (r.swap() && size > 0)
      for (size_t at = 0; at + size_t(size) <= a.raw.size(); at += size_t(size)) {
        if (swap16)
          for (int64_t k = 0; k < size; k += 2) Swap16At(a.raw.data() + at + size_t(k));
        if (swap32) Swap32At(a.raw.data() + at);
      }
    return !r.error();
  };
  switch (a.kind) {
    case kTypeReal: {
      if (r.Count(count, 10) != count) return false;
      a.count = count;
      a.elemSize = 8;
      a.reals.resize(size_t(count));
      for (double& v : a.reals) {
        uint8_t e[10];
        r.Read(e, 10);
        v = ExtendedToDouble(e);
      }
      return !r.error();
    }
    case kTypeText:
      if (r.Count(count, 4) != count) return false;
      a.count = count;
      a.texts.resize(size_t(count));
      for (Block& t : a.texts) t = r.ReadBlock();
      return !r.error();
    case kTypeDate: return rawOf(6, true, false);
    case kTypeInteger: return rawOf(2, true, false);
    case kTypeLongint:
    case kTypeTime: return rawOf(4, false, true);
    default:
      // Elements of no size hold nothing to count: such an array is damaged, not empty.
      if (a.elemSize < 0 || (a.elemSize == 0 && count > 0)) return r.Fail(kErrZeroRead);
      return rawOf(a.elemSize, false, false);
  }
}

// Reads n fixed-size items of a list.
template <size_t N>
bool ReadItems(Reader& r, std::vector<std::array<uint8_t, N>>& items, void (*swap)(uint8_t*)) {
  const int32_t n = r.Count(r.I16(), N);
  items.assign(size_t(n), {});
  for (auto& item : items) {
    r.Read(item.data(), N);
    if (r.swap() && swap) swap(item.data());
  }
  return !r.error();
}

void SwapLabelText(uint8_t* p) {
  for (int i = 0; i < 3; ++i) Swap16At(p + 2 * i);
}
void SwapAxisPart(uint8_t* p) {
  SwapPenAttributes(p + 2);
  Swap16At(p + 18);
  SwapRect(p + 20);
}
void SwapTitlePart(uint8_t* p) {
  for (int i = 0; i < 3; ++i) Swap16At(p + 2 + 2 * i);
  SwapRect(p + 18);
}

bool ReadGraph(Reader& r, std::unique_ptr<GraphRecord>& out) {
  using namespace graph;
  auto g = std::make_unique<GraphRecord>();
  const uint8_t flat = r.U8();
  g->rec.assign(flat ? kFlatSize : kDeepSize, 0);
  uint8_t* rec = g->rec.data();
  int32_t headerLength = r.I16();
  if (r.error()) return false;
  if (headerLength <= 0) return r.Fail(kErrZeroRead);
  const int32_t kept = std::min<int32_t>(headerLength, int32_t(g->rec.size()));
  r.Read(rec, kept);
  r.Skip(headerLength - kept);
  if (r.error()) return false;
  rec[kFlat] = flat;
  // The 2D types keep their options in the flat record's tail, the 3D types theirs after the deep
  // part: a record of the other layout has no room for them where they are read and written.
  if (LayoutMismatchesType(rec[kType], flat != 0)) return r.Fail(kErrGraphLayout);
  if (r.swap()) {
    Swap32At(rec + 4);
    SwapRect(rec + 8);
    SwapRect(rec + 16);
    SwapRect(rec + 24);
    for (size_t off : {36, 38, 40, 42, 88, 100}) Swap16At(rec + off);
    Swap32At(rec + 122);
  }
  for (size_t off : kReals) {
    if (off + 10 > size_t(kept)) break;
    const double v = ExtendedToDouble(rec + off);
    std::memset(rec + off, 0, 10);
    SetAt<double>(rec, off, v);
  }
  if (headerLength == 126) rec[126] = rec[127] = 1;
  const int32_t legendLength = r.I16();
  if (legendLength <= 0) return r.Fail(kErrZeroRead);
  const int32_t legendKept = std::min<int32_t>(legendLength, int32_t(kLegendSize));
  r.Read(rec + kLegend, legendKept);
  r.Skip(legendLength - legendKept);
  if (r.swap()) {
    SwapRect(rec + kLegend + 6);
    SwapPenAttributes(rec + kLegend + 14);
    SwapFillAttributes(rec + kLegend + 30);
    for (size_t off : {44, 46, 48, 54, 56, 58}) Swap16At(rec + kLegend + off);
  }
  SetAt<uint32_t>(rec, kLegend + 60, 0);
  const bool old = r.version == 7;
  const int32_t items = r.Count(r.I16(), kFillSize + 1 + 4 + (old ? kPenSize : 0));
  g->legendItems.resize(size_t(items));
  for (LegendItem& item : g->legendItems) {
    r.Read(item.fill.data(), kFillSize);
    if (r.swap()) SwapFillAttributes(item.fill.data());
    if (old) r.Skip(kPenSize);
    item.customName = r.U8();
    item.name = r.ReadBlock();
  }
  ReadItems(r, g->fills, SwapFillAttributes);
  ReadItems(r, g->pens, SwapPenAttributes);
  const int32_t series = r.Count(r.I16(), 2 + 4 + 8);
  g->series.resize(size_t(series));
  for (SeriesEntry& s : g->series) {
    s.source = r.I16();
    s.formula = r.ReadBlock();
    if (!ReadArray(r, s.values)) return false;
  }
  if (!ReadArray(r, g->categories) || !ReadArray(r, g->seriesNames)) return false;
  auto part26 = [&](size_t off, void (*swap)(uint8_t*)) {
    r.Read(rec + off, 26);
    if (r.swap()) swap(rec + off);
    g->partBlocks.push_back(r.ReadBlock());
  };
  if (flat) {
    r.Read(rec + 335, 1);
    r.Read(rec + 336, 4);
    r.Read(rec + 340, kPenSize);
    r.Read(rec + 356, kFillSize);
    uint8_t e[10];
    r.Read(e, 10);
    SetAt<double>(rec, kCategoryCrossing, ExtendedToDouble(e));
    r.Read(rec + 398, 2);
    if (r.swap()) {
      Swap16At(rec + 336);
      Swap16At(rec + 338);
      SwapPenAttributes(rec + 340);
      SwapFillAttributes(rec + 356);
      Swap16At(rec + 398);
    }
    ReadItems(r, g->labelFills, SwapFillAttributes);
    ReadItems(r, g->labelTexts, SwapLabelText);
    r.Read(rec + 378, 10);
    SetAt<uint32_t>(rec, 384, 0);
    g->partBlocks.push_back(r.ReadBlock());
    r.Read(rec + 400, 60);
    r.Read(rec + 460, 72);
    if (r.swap()) {
      SwapAxisPart(rec + 400);
      SwapAxisPart(rec + 430);
      for (size_t i = 0; i < 4; ++i) SwapPenAttributes(rec + 460 + 18 * i + 2);
    }
    for (size_t i = 0; i < 2; ++i) part26(532 + 26 * i, SwapTitlePart);
    for (size_t i = 0; i < 2; ++i) {
      part26(584 + 30 * i, SwapTitlePart);
      g->partBlocks.push_back(r.ReadBlock());
    }
  } else {
    for (const auto& [offset, size] : kDeepRuns) r.Read(rec + offset, int64_t(size));
    if (r.swap()) {
      Swap32At(rec + 334);
      Swap32At(rec + 338);
      Swap16At(rec + 708);
      for (size_t i = 0; i < 3; ++i) {
        SwapPenAttributes(rec + 712 + 30 * i);
        SwapFillAttributes(rec + 712 + 30 * i + 16);
        SwapAxisPart(rec + 342 + 30 * i);
      }
      for (size_t i = 0; i < 34; ++i) Swap32At(rec + 802 + 4 * i);
      for (size_t i = 0; i < 6; ++i) SwapPenAttributes(rec + 432 + 18 * i + 2);
    }
    for (size_t i = 0; i < 3; ++i) part26(540 + 26 * i, SwapTitlePart);
    for (size_t i = 0; i < 3; ++i) {
      part26(618 + 30 * i, SwapTitlePart);
      g->partBlocks.push_back(r.ReadBlock());
    }
  }
  const Block options = r.ReadBlock();
  if (r.error()) return false;
  // A flat record is shorter than the deep part read below, whatever type it claims.
  if (g->Type() == 103 && !g->IsFlat() && g->rec.size() > 709 && GetAt<int32_t>(g->rec.data(), kOptionsVersion) == 0) {
    // A surface saved before it kept three styles per series: its front faces (the third set)
    // take the styles of the strips. The sets number the series the styles were made for, which
    // the deep part gives; their entries may be fewer or more.
    const int16_t n = g->I16(708);
    const size_t each = size_t(std::max<int16_t>(n, 0));
    if (n > 0 && 3 * each <= 32767 && g->fills.size() >= each && g->pens.size() >= each) {
      if (g->fills.size() < 3 * each) g->fills.resize(3 * each);
      if (g->pens.size() < 3 * each) g->pens.resize(3 * each);
      for (size_t i = 0; i < each; ++i) {
        g->fills[2 * each + i] = g->fills[i];
        g->pens[2 * each + i] = g->pens[i];
      }
    }
    SetAt<int32_t>(g->rec.data(), kOptionsVersion, 2);
  }
  const size_t optionSize = TypeOptionsSize(g->Type());
  g->rec.resize(g->BaseSize() + optionSize, 0);
  if (options.present && optionSize) {
    uint8_t* o = g->rec.data() + g->BaseSize();
    if (!options.bytes.empty()) std::memcpy(o, options.bytes.data(), std::min(optionSize, options.bytes.size()));
    if (HasOptionsReference(g->Type()) && optionSize >= 4) std::memset(o, 0, 4);
    if (r.swap() && g->Type() == 7) Swap16At(o);
    if (r.swap() && g->Type() >= 100 && g->Type() <= 105) SwapTypeOptions3D(g->Type(), o);
    if (IsXYType(g->Type()) && optionSize == 110) {
      for (size_t off : kXYReals) {
        const double v = ExtendedToDouble(g->rec.data() + off);
        std::memset(g->rec.data() + off, 0, 10);
        g->SetReal(off, v);
      }
      if (r.swap())
        for (size_t off : {646, 692, 704}) Swap16At(g->rec.data() + off);
      std::memset(g->rec.data() + 736, 0, 4);
      std::memset(g->rec.data() + 742, 0, 8);
    }
    if (r.swap() && (g->Type() == 2 || g->Type() == 3)) {
      Swap16At(o + 6);
      Swap16At(o + 8);
    }
    if (g->Type() == 3 && options.bytes.size() >= optionSize) {
      std::memset(o + 14, 0, 4);
      if (!ReadSeriesPictures(options.bytes, optionSize, r.swap(), g->seriesPictures)) return r.Fail(kErrPastEnd);
    }
    if (g->Type() == 6 && options.bytes.size() >= optionSize + 4) {
      if (r.swap()) Swap16At(o + 12);
      int32_t m = GetAt<int32_t>(options.bytes.data(), optionSize);
      if (r.swap()) m = int32_t(Swap32(uint32_t(m)));
      const int64_t left = int64_t(options.bytes.size() - optionSize - 4);
      if (m < 0 || m > left) return r.Fail(kErrPastEnd);
      g->slices.assign(options.bytes.begin() + long(optionSize + 4), options.bytes.begin() + long(optionSize + 4 + size_t(m)));
      if (r.swap() && g->slices.size() >= 2) {
        Swap16At(g->slices.data());
        for (size_t at = 2; at + 8 <= g->slices.size(); at += 8) {
          Swap32At(g->slices.data() + at);
          Swap16At(g->slices.data() + at + 4);
          Swap16At(g->slices.data() + at + 6);
        }
      }
    }
  }
  out = std::move(g);
  return true;
}

bool ReadObject(Reader& r, std::unique_ptr<ChartObject>& out, int depth) {
  if (depth > kMaxGroupDepth) return r.Fail(kErrNoTag);
  const Block record = r.ReadBlock();
  if (r.error()) return false;
  if (!record.present || record.bytes.empty()) return r.Fail(kErrZeroRead);
  auto o = NewChartObject(record.bytes[0]);
  if (!o) return r.Fail(kErrNoTag);
  // A record may carry its hot link after the kind's fixed part (its length in byte 1).
  if (record.bytes.size() > o->rec.size()) o->rec.resize(record.bytes.size());
  std::memcpy(o->rec.data(), record.bytes.data(), record.bytes.size());
  uint8_t* p = o->rec.data();
  if (r.swap()) {
    Swap32At(p + 4);
    Swap32At(p + 8);
    for (int i = 0; i < 4; ++i) Swap32At(p + 12 + 4 * i);
    Swap16At(p + 28);
  }
  SetAt<uint16_t>(p, 2, uint16_t(GetAt<uint16_t>(p, 2) & ~uint16_t(0x2 | 0x10 | 0x2000 | 0x4000 | 0x8000)));
  const uint8_t kind = o->Kind();
  if (r.swap()) {
    switch (kind) {
      case kText: SwapPenAttributes(p + 60); break;
      case kRectangle:
        SwapPenAttributes(p + 30);
        SwapFillAttributes(p + 46);
        Swap32At(p + 60);
        break;
      case kPolygon:
        SwapPenAttributes(p + 30);
        SwapFillAttributes(p + 46);
        break;
      case kOval:
        SwapPenAttributes(p + 30);
        SwapFillAttributes(p + 46);
        for (int i = 0; i < 4; ++i) Swap32At(p + 60 + 4 * i);
        Swap16At(p + 76);
        Swap16At(p + 78);
        break;
      case kLine:
        SwapPenAttributes(p + 30);
        for (int i = 0; i < 4; ++i) Swap32At(p + 48 + 4 * i);
        break;
      case kDataFrame:
        Swap16At(p + 64);
        SwapRect(p + 66);
        break;
      default: break;
    }
  }
  // References the record held as addresses are rebuilt from the trailing data.
  switch (kind) {
    case kText: {
      std::memset(p + 30, 0, 4);
      std::memset(p + 52, 0, 8);
      TextData& t = o->text;
      t.alignment = int8_t(r.U8());
      t.lineBreak = int8_t(r.U8());
      r.Read(t.dest.data(), 8);
      r.Read(t.view.data(), 8);
      if (r.swap())
        for (int i = 0; i < 4; ++i) {
          t.dest[size_t(i)] = int16_t(__builtin_bswap16(uint16_t(t.dest[size_t(i)])));
          t.view[size_t(i)] = int16_t(__builtin_bswap16(uint16_t(t.view[size_t(i)])));
        }
      t.chars = r.ReadBlock();
      t.styles = r.ReadBlock();
      if (r.error()) return false;
      if (t.styles.present && !t.styles.bytes.empty()) {
        Bytes& s = t.styles.bytes;
        if (s.size() < 2) return r.Fail(kErrPastEnd);
        int16_t runs = GetAt<int16_t>(s.data(), 0);
        if (r.swap()) runs = int16_t(__builtin_bswap16(uint16_t(runs)));
        if (runs < 0 || size_t(runs) * 20 > s.size() - 2) return r.Fail(kErrPastEnd);
        if (r.swap()) {
          Swap16At(s.data());
          for (size_t i = 0; i < size_t(runs); ++i)
            for (size_t off : {4, 6, 8, 12}) Swap16At(s.data() + 2 + 20 * i + off);
        }
      }
      const int32_t refs = r.Count(r.I16(), 2);
      t.fieldRefs.resize(size_t(refs));
      for (Bytes& ref : t.fieldRefs) {
        const int16_t n = r.I16();
        if (r.error()) return false;
        if (n < 0) return r.Fail(kErrZeroRead);
        ref.resize(size_t(n));
        if (n > 0) r.Read(ref.data(), n);
        if (r.swap())
          for (size_t k = 0; k < 6 && 2 * k + 2 <= ref.size(); ++k) Swap16At(ref.data() + 2 * k);
      }
      break;
    }
    case kPicture:
      std::memset(p + 30, 0, 4);
      std::memset(p + 54, 0, 4);
      o->picture = r.ReadBlock();
      if (r.swap() && o->picture.bytes.size() >= 10)
        for (int i = 0; i < 5; ++i) Swap16At(o->picture.bytes.data() + 2 * i);
      break;
    case kGraph:
      std::memset(p + 30, 0, 4);
      if (!ReadGraph(r, o->graph)) return false;
      break;
    case kDataFrame:
      std::memset(p + 30, 0, 4);
      std::memset(p + 52, 0, 4);
      o->bits = r.ReadBlock();
      SetAt<int32_t>(p, 56, int32_t(o->bits.bytes.size()));
      p[60] = 0;
      SetAt<int16_t>(p, 62, 1);
      break;
    case kPolygon: {
      std::memset(p + 60, 0, 4);
      const int32_t n = r.Count(r.I16(), 8);
      o->points.resize(size_t(n));
      for (auto& pt : o->points) {
        pt[0] = r.I32();
        pt[1] = r.I32();
      }
      break;
    }
    case kGroup: {
      std::memset(p + 30, 0, 4);
      const int32_t n = r.Count(r.I16(), 4);
      for (int32_t i = 0; i < n && !r.error(); ++i) {
        std::unique_ptr<ChartObject> member;
        if (!ReadObject(r, member, depth + 1)) return false;
        o->members.push_back(std::move(member));
      }
      break;
    }
    default: break;
  }
  if (r.error()) return false;
  out = std::move(o);
  return true;
}

bool ReadDocumentSection(Reader& r, ChartDocument& d) {
  d.rec.fill(0);
  const int32_t length = r.I32();
  if (r.error()) return false;
  if (length <= 0) return r.Fail(kErrZeroRead);
  const int32_t kept = std::min<int32_t>(length, int32_t(doc::kSize));
  r.Read(d.rec.data(), kept);
  r.Skip(length - kept);
  if (r.error()) return false;
  if (r.swap()) {
    uint8_t* p = d.rec.data();
    for (size_t off : {1, 3, 5, 119, 173, 183, 185}) Swap16At(p + off);
    for (size_t off : {7, 11, 15, 19, 23, 61, 65, 107, 163, 169, 175, 179, 739, 743, 747, 751}) Swap32At(p + off);
    for (int i = 0; i < 6; ++i) Swap32At(p + 29 + 4 * i);
    SwapRect(p + 53);
    for (int i = 0; i < 4; ++i) Swap32At(p + 69 + 4 * i);
    Swap32At(p + 111);
    Swap32At(p + 115);
    for (int i = 0; i < 3; ++i) Swap16At(p + 123 + 2 * i);
    SwapPenAttributes(p + 133);
    SwapFillAttributes(p + 149);
    SwapRect(p + 187);
    SwapRect(p + 195);
    SwapRect(p + 203);
  }
  SetAt<uint32_t>(d.rec.data(), 755, 0);
  // A click stored by another session (or junk of older writers) is no click in this one:
  // pastes go to the content's centre until the user clicks the area.
  SetAt<int32_t>(d.rec.data(), doc::kLastClick, int32_t(0x80000000));
  SetAt<int32_t>(d.rec.data(), doc::kLastClick + 4, int32_t(0x80000000));
  const int16_t printLength = r.I16();
  if (r.error()) return false;
  if (printLength > 0) {
    d.hasPrintRecord = true;
    d.print.fill(0);
    const int32_t keptPrint = std::min<int32_t>(printLength, int32_t(doc::kPrintSize));
    r.Read(d.print.data(), keptPrint);
    r.Skip(printLength - keptPrint);
    if (r.swap()) {
      uint8_t* p = d.print.data();
      for (size_t off : {0, 2, 4, 6, 32, 34, 36, 46, 48, 50, 52}) Swap16At(p + off);
      SwapRect(p + 8);
      SwapRect(p + 16);
      SwapRect(p + 38);
    }
  } else if (printLength == 0) {
    d.hasPrintRecord = false;
    d.print = DefaultPrintRecord();
  } else {
    return r.Fail(kErrZeroRead);
  }
  return !r.error();
}

bool ReadObjectSection(Reader& r, std::vector<std::unique_ptr<ChartObject>>& objects) {
  objects.clear();
  const int32_t n = r.Count(r.I16(), 4);
  for (int32_t i = 0; i < n && !r.error(); ++i) {
    std::unique_ptr<ChartObject> o;
    if (!ReadObject(r, o, 0)) break;
    objects.push_back(std::move(o));
  }
  if (r.error()) objects.clear();
  return !r.error();
}

bool ReadLinkSection(Reader& r, ChartDocument& d) {
  const int32_t n = r.Count(r.I16(), 38);
  for (int32_t i = 0; i < n && !r.error(); ++i) {
    ChartLink link;
    r.Read(link.description.data(), 36);
    const int32_t ids = r.Count(r.I16(), 4);
    for (int32_t k = 0; k < ids && !r.error(); ++k) {
      const int32_t id = r.I32();
      if (!r.error() && !d.FindObject(id, true)) return r.Fail(kErrMissingObject);
      link.ids.push_back(id);
    }
    d.links.push_back(std::move(link));
  }
  return !r.error();
}

}  // namespace

namespace {

// --- the Unicode block ---------------------------------------------------------------------
// The UTF-8 forms of the texts that Mac Roman does not hold: per text the index of its object
// (the objects in stream order, a group before its members), which text of that graph, the
// element, and the UTF-8 bytes as a block.
enum UnicodeField : int16_t { kUniCategory = 1, kUniSeriesName = 2, kUniPart = 3, kUniLegendName = 4, kUniText = 5 };

void ObjectsInStreamOrder(const ChartObject& o, std::vector<const ChartObject*>& out) {
  out.push_back(&o);
  if (o.Kind() == kGroup)
    for (const auto& m : o.members) ObjectsInStreamOrder(*m, out);
}

struct UnicodeEntry {
  int32_t object;
  int16_t field;
  int32_t element;
  const std::string* text;
};

std::vector<UnicodeEntry> UnicodeEntriesOf(const std::vector<const ChartObject*>& objects) {
  std::vector<UnicodeEntry> entries;
  for (size_t k = 0; k < objects.size(); ++k) {
    auto add = [&](int16_t field, size_t element, const std::string& text) {
      if (!text.empty()) entries.push_back({int32_t(k), field, int32_t(element), &text});
    };
    if (objects[k]->Kind() == kText && objects[k]->text.chars.present) add(kUniText, 0, objects[k]->text.chars.unicode);
    const GraphRecord* g = objects[k]->Kind() == kGraph ? objects[k]->graph.get() : nullptr;
    if (!g) continue;
    for (size_t i = 0; i < g->categories.unicode.size() && i < size_t(g->categories.count); ++i)
      add(kUniCategory, i, g->categories.unicode[i]);
    for (size_t i = 0; i < g->seriesNames.unicode.size() && i < size_t(g->seriesNames.count); ++i)
      add(kUniSeriesName, i, g->seriesNames.unicode[i]);
    for (size_t i = 0; i < g->partBlocks.size(); ++i)
      if (g->partBlocks[i].present) add(kUniPart, i, g->partBlocks[i].unicode);
    for (size_t i = 0; i < g->legendItems.size(); ++i)
      if (g->legendItems[i].name.present) add(kUniLegendName, i, g->legendItems[i].name.unicode);
  }
  return entries;
}

// The block after the links of a stream (tag, count, entries) or a directory's section
// (count, entries); nothing when no text needs it.
void WriteUnicodeBlock(Writer& w, const std::vector<const ChartObject*>& objects, bool tagged) {
  const std::vector<UnicodeEntry> entries = UnicodeEntriesOf(objects);
  if (entries.empty()) return;
  if (tagged) w.U32(kUnicodeTag);
  w.I32(int32_t(entries.size()));
  for (const UnicodeEntry& e : entries) {
    w.I32(e.object);
    w.I16(e.field);
    w.I32(e.element);
    w.BlockOf(Block::Of(Bytes(e.text->begin(), e.text->end())));
  }
}

// Every entry must name a text the objects hold, in valid UTF-8: anything else is a damaged
// stream.
bool ReadUnicodeBlock(Reader& r, const std::vector<const ChartObject*>& objects) {
  const int32_t n = r.Count(r.I32(), 14);
  for (int32_t i = 0; i < n && !r.error(); ++i) {
    const int32_t object = r.I32();
    const int16_t field = r.I16();
    const int32_t element = r.I32();
    const Block text = r.ReadBlock();
    if (r.error()) return false;
    const std::string utf8(text.bytes.begin(), text.bytes.end());
    if (object < 0 || size_t(object) >= objects.size() || element < 0 || utf8.empty() || !IsValidText(utf8))
      return r.Fail(kErrNoBlock);
    if (field == kUniText) {
      auto* text = const_cast<ChartObject*>(objects[size_t(object)]);
      if (text->Kind() != kText || !text->text.chars.present || element != 0) return r.Fail(kErrNoBlock);
      text->text.chars.unicode = utf8;
      continue;
    }
    auto* g = const_cast<GraphRecord*>(objects[size_t(object)]->graph.get());
    if (objects[size_t(object)]->Kind() != kGraph || !g) return r.Fail(kErrNoBlock);
    const size_t at = size_t(element);
    switch (field) {
      case kUniCategory:
      case kUniSeriesName: {
        DataArray& a = field == kUniCategory ? g->categories : g->seriesNames;
        if (element >= a.count || (a.kind != kTypeString && a.kind != kTypeText)) return r.Fail(kErrNoBlock);
        a.unicode.resize(size_t(a.count));
        a.unicode[at] = utf8;
        break;
      }
      case kUniPart:
        if (at >= g->partBlocks.size() || !g->partBlocks[at].present) return r.Fail(kErrNoBlock);
        g->partBlocks[at].unicode = utf8;
        break;
      case kUniLegendName:
        if (at >= g->legendItems.size() || !g->legendItems[at].name.present) return r.Fail(kErrNoBlock);
        g->legendItems[at].name.unicode = utf8;
        break;
      default: return r.Fail(kErrNoBlock);
    }
  }
  return !r.error();
}

std::vector<const ChartObject*> StreamOrderOf(const std::vector<std::unique_ptr<ChartObject>>& objects) {
  std::vector<const ChartObject*> all;
  for (const auto& o : objects) ObjectsInStreamOrder(*o, all);
  return all;
}

uint32_t StreamCheckSum(const uint8_t* data, size_t size) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// After the links a stream of this writer carries its check block: the tag, then the CRC-32 of
// every byte before the block. A stream that ends at the links (older writers) has none.
void AppendCheckBlock(Bytes& out) {
  const uint32_t crc = StreamCheckSum(out.data(), out.size());
  Writer w(out);
  w.U32(kCheckTag);
  w.U32(crc);
}

}  // namespace

Bytes WriteChartStream(const ChartDocument& d) {
  Bytes out;
  Writer w(out);
  w.U32(kChartTag);
  w.U32(kChartVersion);
  w.I16(1);
  w.I16(0);
  w.I16(0);
  WriteDocumentSection(w, d);
  w.Count(d.objects.size());
  for (const auto& o : d.objects) WriteObject(w, *o);
  WriteLinkSection(w, d);
  WriteUnicodeBlock(w, StreamOrderOf(d.objects), true);
  if (!w.error()) AppendCheckBlock(out);
  return out;
}

int16_t ReadChartStream(const uint8_t* data, size_t size, ChartDocument& d) {
  if (!data || size < 4) return kErrNoTag;
  uint32_t tag;
  std::memcpy(&tag, data, 4);
  const bool swap = tag != kChartTag;
  if (swap && Swap32(tag) != kChartTag) return kErrNoTag;
  Reader r(data, size, swap);
  r.I32();
  const uint32_t version = uint32_t(r.I32());
  if (r.error()) return r.error();
  if (version < 7) return kErrTooOld;
  if (version > 9) return kErrTooNew;
  r.version = version;
  r.I16();
  r.I16();
  r.I16();
  d.objects.clear();
  d.links.clear();
  if (ReadDocumentSection(r, d) && ReadObjectSection(r, d.objects)) ReadLinkSection(r, d);
  // The Unicode block may follow the links; then only the check block, matching every byte
  // before it.
  if (!r.error() && size - r.position() >= 8) {
    uint32_t next;
    std::memcpy(&next, data + r.position(), 4);
    if ((swap ? Swap32(next) : next) == kUnicodeTag) {
      r.I32();
      ReadUnicodeBlock(r, StreamOrderOf(d.objects));
    }
  }
  if (!r.error() && r.position() < size) {
    const size_t at = r.position();
    const bool whole = size - at == 8;
    const uint32_t blockTag = whole ? uint32_t(r.I32()) : 0, crc = whole ? uint32_t(r.I32()) : 0;
    if (!whole || blockTag != kCheckTag || crc != StreamCheckSum(data, at)) r.Fail(kErrCheckSum);
  }
  if (r.error()) {
    d.objects.clear();
    d.links.clear();
    d.hasPrintRecord = false;
    d.print.fill(0);
  }
  return r.error();
}

namespace {

// The directory's tag with a version that fits; `whole` also asks that its length lies within
// the bytes, otherwise a directory whose sections were cut off counts as well.
int64_t FindDirectory(const uint8_t* data, size_t size, bool* swapped, bool whole) {
  if (!data || size < kDirectorySize) return -1;
  for (int pass = 0; pass < 2; ++pass) {
    const uint32_t want = pass == 0 ? kChartTag : Swap32(kChartTag);
    for (size_t at = 0; at + kDirectorySize <= size; ++at) {
      uint32_t tag;
      std::memcpy(&tag, data + at, 4);
      if (tag != want) continue;
      // A tag that happens to lie in the data before the directory is passed over: the
      // directory's version and total length must fit.
      uint32_t version, total;
      std::memcpy(&version, data + at + 4, 4);
      std::memcpy(&total, data + at + 8, 4);
      if (pass == 1) {
        version = Swap32(version);
        total = Swap32(total);
      }
      if (version < 1 || version > 100 || total < kDirectorySize || (whole && total > size - at)) continue;
      if (swapped) *swapped = pass == 1;
      return int64_t(at);
    }
  }
  return -1;
}

}  // namespace

int64_t FindChartBlock(const uint8_t* data, size_t size, bool* swapped) {
  return FindDirectory(data, size, swapped, true);
}

bool HoldsCutChartBlock(const uint8_t* data, size_t size) {
  return FindChartBlock(data, size) < 0 && FindDirectory(data, size, nullptr, false) >= 0;
}

int16_t AppendChartBlock(Bytes& block, const ChartDocument* settings, const std::vector<const ChartObject*>* objects,
                         bool withLinks) {
  const size_t start = block.size();
  uint32_t dir[16] = {};
  dir[0] = kChartTag;
  dir[1] = kChartVersion;
  block.resize(start + kDirectorySize, 0);
  Writer w(block);
  auto section = [&](size_t index, auto&& write) {
    const size_t at = block.size();
    write();
    dir[index] = uint32_t(at - start);
    dir[index + 1] = uint32_t(block.size() - at);
  };
  if (settings) section(3, [&] { WriteDocumentSection(w, *settings); });
  if (objects)
    section(5, [&] {
      w.Count(objects->size());
      for (const ChartObject* o : *objects) WriteObject(w, *o);
    });
  if (settings && withLinks && !settings->links.empty()) section(7, [&] { WriteLinkSection(w, *settings); });
  if (objects) {
    std::vector<const ChartObject*> all;
    for (const ChartObject* o : *objects) ObjectsInStreamOrder(*o, all);
    if (!UnicodeEntriesOf(all).empty()) section(9, [&] { WriteUnicodeBlock(w, all, false); });
  }
  if (w.error()) {
    block.resize(start);
    return w.error();
  }
  if ((block.size() - start) % 2) block.push_back(0);
  dir[2] = uint32_t(block.size() - start);
  std::memcpy(block.data() + start, dir, kDirectorySize);
  return 0;
}

int16_t ReadChartBlock(const uint8_t* data, size_t size, std::unique_ptr<ChartDocument>* document,
                       std::vector<std::unique_ptr<ChartObject>>* objects) {
  if (document) document->reset();
  if (objects) objects->clear();
  bool swap = false;
  const int64_t at = FindChartBlock(data, size, &swap);
  if (at < 0) return 0;
  uint32_t dir[16];
  std::memcpy(dir, data + at, kDirectorySize);
  if (swap)
    for (int i = 0; i < 11; ++i) dir[i] = Swap32(dir[i]);
  if (dir[1] <= 6) return kErrTooOld;
  if (dir[1] >= 10) return kErrTooNew;
  const uint8_t* base = data + at;
  const size_t left = size - size_t(at);
  auto sectionReader = [&](uint32_t offset, uint32_t length) -> std::unique_ptr<Reader> {
    if (offset > left || length > left - offset) return nullptr;
    auto r = std::make_unique<Reader>(base + offset, left - offset, swap);
    r->version = dir[1];
    return r;
  };
  std::unique_ptr<ChartDocument> d;
  if (document && int32_t(dir[4]) >= 1) {
    auto r = sectionReader(dir[3], dir[4]);
    if (!r) return kErrPastEnd;
    d = std::make_unique<ChartDocument>();
    if (!ReadDocumentSection(*r, *d)) return r->error();
  }
  std::vector<std::unique_ptr<ChartObject>> list;
  if (int32_t(dir[6]) >= 1) {
    auto r = sectionReader(dir[5], dir[6]);
    if (!r) return kErrPastEnd;
    if (!ReadObjectSection(*r, list)) return r->error();
    if (int32_t(dir[10]) >= 1) {
      auto u = sectionReader(dir[9], dir[10]);
      if (!u) return kErrPastEnd;
      if (!ReadUnicodeBlock(*u, StreamOrderOf(list))) return u->error();
    }
  }
  if (d) {
    d->objects = std::move(list);
    if (int32_t(dir[8]) >= 1) {
      auto r = sectionReader(dir[7], dir[8]);
      if (!r) return kErrPastEnd;
      if (!ReadLinkSection(*r, *d)) return r->error();
    }
    if (objects)
      for (const auto& o : d->objects) objects->push_back(o->Clone());
    *document = std::move(d);
  } else if (objects) {
    *objects = std::move(list);
  }
  return 0;
}

bool RemoveChartBlock(Bytes& block) {
  bool swap = false;
  const int64_t at = FindChartBlock(block.data(), block.size(), &swap);
  if (at < 0) return false;
  uint32_t total;
  std::memcpy(&total, block.data() + at + 8, 4);
  if (swap) total = Swap32(total);
  block.erase(block.begin() + at, block.begin() + at + int64_t(total));
  return true;
}

int16_t WriteFileAtomically(const std::string& path, const Bytes& bytes) {
  if (path.empty()) return -43;
  std::random_device random;
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".tmp-%08x", unsigned(random()));
  const std::string temp = path + suffix;
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return -43;
  // The bytes reach the disk before the name points at them: a crash leaves the old file or the
  // new one.
  bool ok = true;
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += size_t(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(temp.c_str());
    return -36;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return -48;
  }
  return 0;
}

int16_t ReadWholeFile(const std::string& path, Bytes& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return -43;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || size > (int64_t(1) << 31)) return -36;
  in.seekg(0);
  out.resize(size_t(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), size)) return -36;
  return 0;
}

int16_t SaveChartFile(const ChartDocument& document, const std::string& path) {
  return WriteFileAtomically(path, WriteChartStream(document));
}

int16_t OpenChartFile(const std::string& path, ChartDocument& document) {
  Bytes bytes;
  if (int16_t e = ReadWholeFile(path, bytes)) return e;
  return ReadChartStream(bytes.data(), bytes.size(), document);
}

int16_t WritePictFile(const Bytes& picture, const std::string& path) {
  // Sized once and copied into, not inserted after a sized head: GCC 12 optimising takes that
  // insert for a copy past the head's end (-Warray-bounds), and the copy for one of nearly the
  // whole address space, as if 512 more bytes could wrap the size (-Wstringop-overflow).
  Bytes out(512 + picture.size(), 0);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
  std::copy(picture.begin(), picture.end(), out.begin() + 512);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  if (picture.size() >= 10)
    for (size_t i = 0; i < 5; ++i) Swap16At(out.data() + 512 + 2 * i);
  return WriteFileAtomically(path, out);
}

int16_t ReadPictFile(const std::string& path, Bytes& picture) {
  picture.clear();
  Bytes bytes;
  if (int16_t e = ReadWholeFile(path, bytes)) return e;
  if (bytes.size() <= 512) return 0;
  picture.assign(bytes.begin() + 512, bytes.end());
  if (picture.size() >= 10)
    for (size_t i = 0; i < 5; ++i) Swap16At(picture.data() + 2 * i);
  return 0;
}

}  // namespace qzchart
