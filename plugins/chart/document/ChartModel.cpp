#include "plugins/chart/document/ChartModel.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "plugins/chart/document/ChartTexts.h"

namespace qzchart {

void SwapPenAttributes(uint8_t* pen) {
  if (pen[0] == 1) Swap16At(pen + 6);
  Swap16At(pen + 14);
}

void SwapFillAttributes(uint8_t* fill) {
  if (fill[0] == 1) Swap16At(fill + 6);
}

DataArray DataArray::Reals(std::vector<double> values) {
  DataArray a;
  a.kind = kTypeReal;
  a.elemSize = 8;
  a.count = int32_t(values.size());
  a.reals = std::move(values);
  return a;
}

DataArray DataArray::Strings(const std::vector<std::string>& values) {
  DataArray a;
  a.kind = kTypeString;
  std::vector<std::string> stored;
  for (const std::string& s : values) {
    const std::string text = CutText(s, 255);
    bool exact = true;
    stored.push_back(MacRomanOfText(text, &exact));
    if (!exact) {
      a.unicode.resize(values.size());
      a.unicode[stored.size() - 1] = text;
    }
  }
  size_t longest = 0;
  for (const std::string& s : stored) longest = std::max(longest, s.size());
  a.elemSize = int16_t(std::max<size_t>(longest + 1, 33));
  a.count = int32_t(values.size());
  a.raw.assign(size_t(a.elemSize) * values.size(), 0);
  for (size_t i = 0; i < stored.size(); ++i) {
    a.raw[i * size_t(a.elemSize)] = uint8_t(stored[i].size());
    std::memcpy(a.raw.data() + i * size_t(a.elemSize) + 1, stored[i].data(), stored[i].size());
  }
  return a;
}

double DataArray::Number(int32_t i) const {
  if (i < 0 || i >= count) return 0;
  const size_t at = size_t(i) * size_t(elemSize);
  auto has = [&](size_t n) { return elemSize >= int16_t(n) && at + n <= raw.size(); };
  switch (kind) {
    case kTypeReal: return size_t(i) < reals.size() ? reals[size_t(i)] : 0;
    case kTypeInteger: return has(2) ? GetAt<int16_t>(raw.data(), at) : 0;
    case kTypeLongint:
    case kTypeTime: return has(4) ? GetAt<int32_t>(raw.data(), at) : 0;
    case kTypeBoolean: return has(1) ? raw[at] : 0;
    case kTypeDate: {
      if (!has(6)) return 0;
      // Day, month, year: a day count good enough for ordering and scales.
      const int d = GetAt<int16_t>(raw.data(), at), m = GetAt<int16_t>(raw.data(), at + 2),
                y = GetAt<int16_t>(raw.data(), at + 4);
      return double(y) * 372 + (m - 1) * 31 + (d - 1);
    }
    default: return 0;
  }
}

namespace {
std::string FormatNumber(double v) {
  if (!std::isfinite(v)) return "?";
  char buf[64];
  if (v == std::floor(v) && std::fabs(v) < 1e15) std::snprintf(buf, sizeof buf, "%.0f", v);
  else std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}
}  // namespace

std::string DataArray::Text(int32_t i) const {
  if (i < 0 || i >= count) return {};
  if ((kind == kTypeString || kind == kTypeText) && size_t(i) < unicode.size() && !unicode[size_t(i)].empty())
    return unicode[size_t(i)];
  switch (kind) {
    case kTypeString: {
      const size_t at = size_t(i) * size_t(elemSize);
      if (elemSize < 1 || at + size_t(elemSize) > raw.size()) return {};
      const size_t n = std::min<size_t>(raw[at], size_t(elemSize) - 1);
      return TextOfMacRoman(raw.data() + at + 1, n);
    }
    case kTypeText:
      if (size_t(i) < texts.size()) return BlockText(texts[size_t(i)]);
      return {};
    case kTypeDate: {
      const size_t at = size_t(i) * size_t(elemSize);
      if (elemSize < 6 || at + 6 > raw.size()) return {};
      char buf[32];
      std::snprintf(buf, sizeof buf, "%d/%d/%d", GetAt<int16_t>(raw.data(), at + 2), GetAt<int16_t>(raw.data(), at),
                    GetAt<int16_t>(raw.data(), at + 4));
      return buf;
    }
    default: return FormatNumber(Number(i));
  }
}

size_t TypeOptionsSize(uint8_t type) {
  switch (type) {
    case 2: return 10;  // rect list reference, horizontal, stacking, overlap, gap
    case 3: return 18;  // the same, the pictures' alignment and fit, the picture list reference
    case 6: return 20;  // slice table reference, then the pie's own fields to 663
    case 7: return 2;  // the polar option
    case 8:
    case 80: return 110;  // the x scale, regression reference, styles (644..753)
    case 1:
    case 4:
    case 5: return 8;
    // The three-dimensional types: column, line, area, surface, triangle, spike.
    case 100: return 8;
    case 101:
    case 102: return 4;
    case 103: return 2;
    case 104: return 6;
    case 105: return 2;
    default: return 0;
  }
}

void SwapTypeOptions3D(uint8_t type, uint8_t* o) {
  switch (type) {
    case 100:
      Swap16At(o + 2);
      Swap16At(o + 4);
      break;
    case 101:
    case 102: Swap16At(o + 2); break;
    case 104: Swap16At(o + 4); break;
    case 105: Swap16At(o); break;
    default: break;  // the surface's block holds bytes only
  }
}

bool IsXYType(uint8_t type) { return type == 8 || type == 80; }

size_t ObjectRecordSize(uint8_t kind) {
  switch (kind) {
    case kText: return 76;
    case kPicture: return 62;
    case kGraph: return 34;
    case kDataFrame: return 98;
    case kRectangle: return 64;
    case kPolygon: return 64;
    case kOval: return 80;
    case kLine: return 64;
    case kGroup: return 34;
    default: return 0;
  }
}

std::unique_ptr<ChartObject> NewChartObject(uint8_t kind) {
  const size_t size = ObjectRecordSize(kind);
  if (!size) return nullptr;
  auto o = std::make_unique<ChartObject>();
  o->rec.assign(size, 0);
  o->rec[0] = kind;
  return o;
}

std::array<int32_t, 4> ChartObject::Bounds() const {
  return {GetAt<int32_t>(rec.data(), 12), GetAt<int32_t>(rec.data(), 16), GetAt<int32_t>(rec.data(), 20),
          GetAt<int32_t>(rec.data(), 24)};
}

void ChartObject::SetBounds(const std::array<int32_t, 4>& b) {
  for (size_t i = 0; i < 4; ++i) SetAt<int32_t>(rec.data(), 12 + 4 * i, b[i]);
}

std::unique_ptr<ChartObject> ChartObject::Clone() const {
  auto o = std::make_unique<ChartObject>();
  o->rec = rec;
  o->text = text;
  o->picture = picture;
  if (graph) o->graph = std::make_unique<GraphRecord>(*graph);
  o->bits = bits;
  o->points = points;
  for (const auto& m : members) o->members.push_back(m->Clone());
  return o;
}

bool ChartObject::operator==(const ChartObject& o) const {
  if (rec != o.rec || !(text == o.text) || !(picture == o.picture) || !(bits == o.bits) || points != o.points ||
      members.size() != o.members.size() || bool(graph) != bool(o.graph))
    return false;
  if (graph && !(*graph == *o.graph)) return false;
  for (size_t i = 0; i < members.size(); ++i)
    if (!(*members[i] == *o.members[i])) return false;
  return true;
}

std::array<uint8_t, doc::kPrintSize> DefaultPrintRecord() {
  std::array<uint8_t, doc::kPrintSize> p{};
  SetAt<int16_t>(p.data(), 0, 3);  // version
  // The page rectangle (Rect at 8) and the paper rectangle (Rect at 16) of a letter page.
  const int16_t page[4] = {0, 0, 756, 576}, paper[4] = {-18, -18, 774, 594};
  for (int i = 0; i < 4; ++i) {
    SetAt<int16_t>(p.data(), 8 + 2 * size_t(i), page[i]);
    SetAt<int16_t>(p.data(), 16 + 2 * size_t(i), paper[i]);
  }
  SetAt<int16_t>(p.data(), 2, 72);  // vertical resolution
  SetAt<int16_t>(p.data(), 4, 72);  // horizontal resolution
  return p;
}

std::unique_ptr<ChartDocument> ChartDocument::New() {
  auto d = std::make_unique<ChartDocument>();
  uint8_t* r = d->rec.data();
  SetAt<int16_t>(r, 1, 1024);  // pen size unit
  SetAt<int32_t>(r, 15, 0x10000);  // scale 1.0
  SetAt<int32_t>(r, 19, 0x10000);
  SetAt<int32_t>(r, 23, 0x10000);
  r[27] = 1;  // identity transform
  SetAt<int32_t>(r, 29, 0x10000);
  SetAt<int32_t>(r, 29 + 12, 0x10000);
  SetAt<int32_t>(r, 61, 612 * 1024);
  SetAt<int32_t>(r, 65, 792 * 1024);
  // The extent: the page centred on the origin, the vertical axis pointing up.
  SetAt<int32_t>(r, doc::kExtent, 396 * 1024);
  SetAt<int32_t>(r, doc::kExtent + 4, -306 * 1024);
  SetAt<int32_t>(r, doc::kExtent + 8, -396 * 1024);
  SetAt<int32_t>(r, doc::kExtent + 12, 306 * 1024);
  SetAt<int32_t>(r, 107, 9 * 1024);  // grid step
  SetAt<int32_t>(r, 111, int32_t(0x80000000));
  SetAt<int32_t>(r, 115, int32_t(0x80000000));
  SetAt<int16_t>(r, doc::kDefaultGraphType, 2);
  SetAt<int16_t>(r, 123, 1);   // default text font
  SetAt<int16_t>(r, 125, 12);  // size
  uint8_t* pen = r + doc::kDefaultPen;
  pen[0] = 1;
  SetAt<int16_t>(pen, 6, 10000);
  SetAt<int16_t>(pen, 14, 1024);
  uint8_t* fill = r + doc::kDefaultFill;
  fill[0] = 1;
  SetAt<int16_t>(fill, 6, 0);
  SetAt<int16_t>(r, 173, 8);
  SetAt<int32_t>(r, 175, 72 * 1024);
  SetAt<int32_t>(r, 179, 9 * 1024);
  // Pattern palettes: black, the greys, stripes and checks of the old palette's first rows.
  static const uint8_t kPatterns[8][8] = {
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77},
      {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22},
      {0x80, 0x10, 0x02, 0x20, 0x01, 0x08, 0x40, 0x04}, {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00},
      {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88}, {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}};
  for (size_t i = 0; i < 33; ++i) {
    std::memcpy(r + doc::kFillPatterns + 8 * i, kPatterns[i % 8], 8);
    std::memcpy(r + doc::kPenPatterns + 8 * i, kPatterns[i % 8], 8);
  }
  SetAt<int32_t>(r, doc::kFixedOne, 0x10000);
  d->print = DefaultPrintRecord();
  return d;
}

std::array<int32_t, 4> ChartDocument::Extent() const {
  return {GetAt<int32_t>(rec.data(), doc::kExtent), GetAt<int32_t>(rec.data(), doc::kExtent + 4),
          GetAt<int32_t>(rec.data(), doc::kExtent + 8), GetAt<int32_t>(rec.data(), doc::kExtent + 12)};
}

int32_t ChartDocument::NextObjectId() {
  int32_t id = GetAt<int32_t>(rec.data(), doc::kLastObjectId);
  id = id < 0 || id == INT32_MAX ? 1 : id + 1;
  SetAt<int32_t>(rec.data(), doc::kLastObjectId, id);
  return id;
}

namespace {
ChartObject* Find(const std::vector<std::unique_ptr<ChartObject>>& list, int32_t id, bool deep) {
  for (const auto& o : list)
    if (o->Id() == id) return o.get();
  if (deep)
    for (const auto& o : list)
      if (o->Kind() == kGroup)
        if (ChartObject* hit = Find(o->members, id, deep)) return hit;
  return nullptr;
}
}  // namespace

ChartObject* ChartDocument::FindObject(int32_t id, bool deep) { return Find(objects, id, deep); }

bool ChartDocument::operator==(const ChartDocument& o) const {
  if (rec != o.rec || hasPrintRecord != o.hasPrintRecord || (hasPrintRecord && print != o.print) ||
      objects.size() != o.objects.size() || links != o.links)
    return false;
  for (size_t i = 0; i < objects.size(); ++i)
    if (!(*objects[i] == *o.objects[i])) return false;
  return true;
}

}  // namespace qzchart
