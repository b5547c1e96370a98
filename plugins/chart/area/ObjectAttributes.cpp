#include "plugins/chart/area/ObjectAttributes.h"

#include <cstring>
#include <functional>
#include <optional>

#include "plugins/chart/area/TextObjects.h"

namespace qzchart {

using namespace vuzorere;

namespace {

bool HasFill(uint8_t kind) { return kind == kRectangle || kind == kPolygon || kind == kOval; }
bool HasPen(uint8_t kind) { return kind == kText || IsShape(kind); }

PaintStyle PaintAt(const ChartObject& o, size_t at) {
  PaintStyle p;
  std::memcpy(p.data(), o.rec.data() + at, p.size());
  return p;
}

// One attribute's common value over a list: each object that has it gives its value, a group
// its members' common value (mixed at once; none skipped).
template <class T>
int CommonOf(const ObjectList& list, const std::function<std::optional<T>(const ChartObject&)>& read,
             const std::function<bool(const T&, const T&)>& same, T& value, const T& mixed) {
  int answer = kCommonNone;
  for (const auto& o : list) {
    T v{};
    if (o->Kind() == kGroup) {
      const int inner = CommonOf(o->members, read, same, v, mixed);
      if (inner == kCommonMixed) {
        value = mixed;
        return kCommonMixed;
      }
      if (inner == kCommonNone) continue;
    } else {
      const std::optional<T> r = read(*o);
      if (!r) continue;
      v = *r;
    }
    if (answer == kCommonNone) {
      answer = kCommonSame;
      value = v;
    } else if (!same(value, v)) {
      value = mixed;
      return kCommonMixed;
    }
  }
  if (answer == kCommonNone) value = mixed;
  return answer;
}

template <class T>
bool Equal(const T& a, const T& b) {
  return a == b;
}

// Each object of the list (groups entered, from the last entry) given to `apply`, which answers
// the bits it changed; a group with a changed member is marked, and rebounded when asked.
uint32_t ApplyToList(ObjectList& list, bool rebound, const std::function<uint32_t(ChartObject&)>& apply) {
  uint32_t bits = 0;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    ChartObject& o = **it;
    uint32_t b = 0;
    if (o.Kind() == kGroup) {
      b = ApplyToList(o.members, rebound, apply);
      if (b) {
        MarkModified(o);
        if (rebound) RecomputeBounds(o);
      }
    } else {
      b = apply(o);
      if (b) MarkModified(o);
    }
    bits |= b;
  }
  return bits;
}

void SetPaint(ChartObject& o, size_t at, uint8_t kind, const QDPattern* pattern, const int16_t* shade) {
  o.rec[at] = kind;
  if (pattern) std::memcpy(o.rec.data() + at + 6, pattern->rows, 8);
  if (shade) SetAt<int16_t>(o.rec.data(), at + 6, *shade);
}

}  // namespace

bool SamePaint(const PaintStyle& a, const PaintStyle& b) {
  if (a[0] != b[0]) return false;
  if (a[0] == 1) return GetAt<int16_t>(a.data(), 6) == GetAt<int16_t>(b.data(), 6);
  if (a[0] == 2) return std::memcmp(a.data() + 6, b.data() + 6, 8) == 0;
  return true;
}

int16_t ObjectTypeCode(const ChartObject& o) {
  if (o.rec.size() > 1 && o.rec[1] != 0) return 2;
  switch (o.Kind()) {
    case kText: return 1;
    case kPicture: return 3;
    case kDataFrame: return 4;
    case kGraph: return 5;
    case kRectangle: return 6;
    case kPolygon: return 7;
    case kOval: return IsFullOval(o) ? 8 : 9;
    case kLine: return 10;
    case kGroup: return 11;
    default: return 0;
  }
}

int CommonObjectValue(const ObjectList& list, int32_t& value) {
  if (list.empty()) {
    value = 0;
    return kCommonNone;
  }
  value = I32(*list[0], field::kValue);
  for (const auto& o : list)
    if (I32(*o, field::kValue) != value) {
      value = 0;
      return kCommonMixed;
    }
  return kCommonSame;
}

int CommonTypeCode(const ObjectList& list, int16_t& value) {
  if (list.empty()) {
    value = 0;
    return kCommonNone;
  }
  value = ObjectTypeCode(*list[0]);
  for (const auto& o : list)
    if (ObjectTypeCode(*o) != value) {
      value = 0;
      return kCommonMixed;
    }
  return kCommonSame;
}

int CommonFill(const ObjectList& list, PaintStyle& value) {
  PaintStyle mixed{};
  mixed[0] = kMixedPaintKind;
  return CommonOf<PaintStyle>(
      list,
      [](const ChartObject& o) -> std::optional<PaintStyle> {
        if (HasFill(o.Kind())) return PaintAt(o, field::kFill);
        if (o.Kind() == kDataFrame) {
          PaintStyle p{};
          p[0] = o.rec[field::kBitmapFillKind];
          SetAt<int16_t>(p.data(), 6, I16(o, field::kBitmapFillShade));
          return p;
        }
        return std::nullopt;
      },
      SamePaint, value, mixed);
}

int CommonFillColor(const ObjectList& list, int32_t& value) {
  return CommonOf<int32_t>(
      list,
      [](const ChartObject& o) -> std::optional<int32_t> {
        if (HasFill(o.Kind())) return I32(o, field::kFill + 2);
        if (o.Kind() == kDataFrame) return I32(o, field::kBitmapFillColor);
        return std::nullopt;
      },
      Equal<int32_t>, value, -3);
}

int CommonPen(const ObjectList& list, PaintStyle& value) {
  PaintStyle mixed{};
  mixed[0] = kMixedPaintKind;
  return CommonOf<PaintStyle>(
      list,
      [](const ChartObject& o) -> std::optional<PaintStyle> {
        if (HasPen(o.Kind())) return PaintAt(o, PenOffset(o));
        return std::nullopt;
      },
      SamePaint, value, mixed);
}

int CommonPenColor(const ObjectList& list, int32_t& value) {
  return CommonOf<int32_t>(
      list,
      [](const ChartObject& o) -> std::optional<int32_t> {
        if (HasPen(o.Kind())) return I32(o, PenOffset(o) + 2);
        return std::nullopt;
      },
      Equal<int32_t>, value, -3);
}

int CommonPenWidth(const ObjectList& list, int16_t& value) {
  return CommonOf<int16_t>(
      list,
      [](const ChartObject& o) -> std::optional<int16_t> {
        if (HasPen(o.Kind())) return PenWidthOf(o);
        return std::nullopt;
      },
      Equal<int16_t>, value, -1);
}

int CommonArrowStyle(const ObjectList& list, int16_t& value) {
  return CommonOf<int16_t>(
      list,
      [](const ChartObject& o) -> std::optional<int16_t> {
        if (o.Kind() == kLine) return o.rec[field::kArrowStyle];
        return std::nullopt;
      },
      Equal<int16_t>, value, -1);
}

int CommonArrowEnds(const ObjectList& list, int16_t& value) {
  return CommonOf<int16_t>(
      list,
      [](const ChartObject& o) -> std::optional<int16_t> {
        if (o.Kind() == kLine) return o.rec[field::kArrowEnds];
        return std::nullopt;
      },
      Equal<int16_t>, value, -1);
}

int CommonCornerRadius(const ObjectList& list, int32_t& value) {
  return CommonOf<int32_t>(
      list,
      [](const ChartObject& o) -> std::optional<int32_t> {
        if (o.Kind() == kRectangle) return I32(o, field::kCorner);
        return std::nullopt;
      },
      Equal<int32_t>, value, -1);
}

CommonStyle TextStyleOfObject(const ChartObject& text) {
  QDStyledText record = TextRecordOf(text);
  record.SetSelection(0, record.Length());
  int16_t mode = kStyleAll;
  QDTextStyle s;
  record.ContinuousStyle(mode, s);
  CommonStyle c;
  if (mode & kStyleFont) c.font = s.font;
  if (mode & kStyleSize) c.size = s.size;
  if (mode & kStyleFace) c.face = s.face;
  if (mode & kStyleColour)
    c.colour = int32_t(uint32_t(s.colour.red >> 8) << 24 | uint32_t(s.colour.green >> 8) << 16 | uint32_t(s.colour.blue >> 8) << 8);
  return c;
}

int CommonTextStyle(const ObjectList& list, CommonStyle& value) {
  bool any = false;
  for (const auto& o : list) {
    CommonStyle s;
    if (o->Kind() == kGroup) {
      const int inner = CommonTextStyle(o->members, s);
      if (inner == kCommonMixed) {
        value = CommonStyle{};
        return kCommonMixed;
      }
      if (inner == kCommonNone) continue;
    } else if (o->Kind() == kText) {
      s = TextStyleOfObject(*o);
    } else {
      continue;
    }
    if (!any) {
      value = s;
      any = true;
      continue;
    }
    if (s.font != value.font) value.font = -1;
    if (s.size != value.size) value.size = -1;
    if (s.colour != value.colour) value.colour = -3;
    if (s.face != value.face) {
      const int16_t both = int16_t(s.face & value.face);
      value.face = value.face == kMixedFace || s.face == kMixedFace || both == 0 ? kMixedFace : both;
    }
  }
  if (!any) value = CommonStyle{};
  return any ? kCommonSame : kCommonNone;
}

int CommonJustification(const ObjectList& list, int16_t& value) {
  return CommonOf<int16_t>(
      list,
      [](const ChartObject& o) -> std::optional<int16_t> {
        if (o.Kind() == kText) return o.text.alignment;
        return std::nullopt;
      },
      Equal<int16_t>, value, -128);
}

uint32_t ApplyPenWidth(int16_t width, ObjectList& list) {
  return ApplyToList(list, false, [&](ChartObject& o) -> uint32_t {
    if (!HasPen(o.Kind())) return 0;
    SetI16(o, o.Kind() == kText ? field::kTextPenWidth : field::kPenWidth, width);
    return kChangedPenWidth;
  });
}

uint32_t ApplyPenPattern(uint8_t paintKind, const QDPattern& pattern, ObjectList& list) {
  return ApplyToList(list, false, [&](ChartObject& o) -> uint32_t {
    if (!HasPen(o.Kind())) return 0;
    SetPaint(o, PenOffset(o), paintKind, &pattern, nullptr);
    return kChangedPenShade | kChangedPenPattern;
  });
}

uint32_t ApplyPenShade(int16_t shade, ObjectList& list) {
  return ApplyToList(list, false, [&](ChartObject& o) -> uint32_t {
    if (!HasPen(o.Kind())) return 0;
    SetPaint(o, PenOffset(o), 1, nullptr, &shade);
    return kChangedPenShade | kChangedPenPattern;
  });
}

uint32_t ApplyPenColor(uint32_t colour, ObjectList& list) {
  return ApplyToList(list, false, [&](ChartObject& o) -> uint32_t {
    if (!HasPen(o.Kind())) return 0;
    SetAt<uint32_t>(o.rec.data(), PenOffset(o) + 2, colour);
    return kChangedPenColour;
  });
}

uint32_t ApplyFillPattern(uint8_t paintKind, const QDPattern& pattern, ObjectList& list) {
  return ApplyToList(list, false, [&](ChartObject& o) -> uint32_t {
    if (!HasFill(o.Kind())) return 0;
    SetPaint(o, field::kFill, paintKind, &pattern, nullptr);
    return kChangedFillShade | kChangedFillPattern;
  });
}

uint32_t ApplyFillShade(int16_t shade, ObjectList& list) {
  return ApplyToList(list, false, [&](ChartObject& o) -> uint32_t {
    if (HasFill(o.Kind())) {
      SetPaint(o, field::kFill, 1, nullptr, &shade);
      return kChangedFillShade | kChangedFillPattern;
    }
    if (o.Kind() != kDataFrame) return 0;
    o.rec[field::kBitmapFillKind] = 1;
    SetI16(o, field::kBitmapFillShade, shade);
    return kChangedFillShade | kChangedFillPattern;
  });
}

uint32_t ApplyFillColor(uint32_t colour, ObjectList& list) {
  return ApplyToList(list, false, [&](ChartObject& o) -> uint32_t {
    if (HasFill(o.Kind())) SetAt<uint32_t>(o.rec.data(), field::kFill + 2, colour);
    else if (o.Kind() == kDataFrame) SetAt<uint32_t>(o.rec.data(), field::kBitmapFillColor, colour);
    else return 0;
    return kChangedFillColour;
  });
}

uint32_t ApplyArrowStyle(uint8_t value, ObjectList& list) {
  return ApplyToList(list, false, [&](ChartObject& o) -> uint32_t {
    if (o.Kind() != kLine) return 0;
    o.rec[field::kArrowStyle] = value;
    return kChangedArrowStyle;
  });
}

uint32_t ApplyArrowEnds(uint8_t value, ObjectList& list) {
  return ApplyToList(list, false, [&](ChartObject& o) -> uint32_t {
    if (o.Kind() != kLine) return 0;
    o.rec[field::kArrowEnds] = value;
    return kChangedArrowEnds;
  });
}

uint32_t ApplyCornerRadius(int32_t radius, ObjectList& list) {
  return ApplyToList(list, false, [&](ChartObject& o) -> uint32_t {
    if (o.Kind() != kRectangle) return 0;
    SetI32(o, field::kCorner, radius);
    return kChangedCorner;
  });
}

uint32_t ApplyTextStyleToList(int16_t mode, const QDTextStyle& style, ObjectList& list) {
  if (mode == 0) return 0;
  return ApplyToList(list, true, [&](ChartObject& o) -> uint32_t {
    if (o.Kind() != kText) return 0;
    EditedText t(o);
    t.record.SetSelection(0, t.record.Length());
    t.record.SetStyle(mode, style);
    t.Store();
    FitTextObject(o);
    uint32_t bits = 0;
    if (mode & kStyleFont) bits |= kChangedTextFont;
    if (mode & kStyleFace) bits |= kChangedTextFace;
    if (mode & kStyleSize) bits |= kChangedTextSize;
    if (mode & kStyleColour) bits |= kChangedFillColour;
    return bits;
  });
}

uint32_t ApplyJustification(int16_t justification, ObjectList& list) {
  return ApplyToList(list, true, [&](ChartObject& o) -> uint32_t {
    if (o.Kind() != kText) return 0;
    o.text.alignment = int8_t(justification);
    o.imageCache.reset();
    FitTextObject(o);
    return kChangedJustification;
  });
}

}  // namespace qzchart
