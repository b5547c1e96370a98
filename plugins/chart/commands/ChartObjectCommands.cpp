// The object commands: making shapes, texts, polygons and pictures, addressing objects and
// groups by id, tags, text, line and fill attributes, selecting, moving, resizing and aligning,
// the edited text's selection, and hot links through the plug-in's own link service.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/vuzorere/quickdraw/QDCairo.h"
#include "platform/vuzorere/quickdraw/QDPicture.h"
#include "plugins/chart/commands/ChartAreaView.h"
#include "plugins/chart/commands/ChartCommandKit.h"
#include "plugins/chart/dialogs/ChartDialogs.h"
#include "plugins/chart/document/ChartFile.h"
#include "plugins/chart/document/ChartOffscreen.h"
#include "plugins/chart/document/ChartTextStyle.h"
#include "plugins/chart/render/ChartGraphs.h"
#include "plugins/chart/area/ChartPicture.h"
#include "plugins/chart/area/ObjectGeometry.h"

namespace qzchart {

namespace {

using Rect32 = std::array<int32_t, 4>;

constexpr int32_t kMaxSide = 0x798000;       // 7776 points
constexpr int32_t kDefaultSide = 0x36000;    // 216 points
constexpr uint32_t kLinkTypePicture = 0x50494354;  // 'PICT'

// Parameters 2 to 5 as a document rectangle of at least the minimum size that meets the
// document's extent; a zero width or height becomes 216 points.
int16_t FrameFromParameters(ChartArea& area, int32_t minimum, Params& p, Rect32& out) {
  const double l = p.R(2), t = p.R(3), r = p.R(4), b = p.R(5);
  if (!std::isfinite(l + t + r + b) || std::fabs(l) > 1e6 || std::fabs(t) > 1e6 || std::fabs(r) > 1e6 ||
      std::fabs(b) > 1e6)
    return kBadRect;
  Rect32 f = FrameFromReals(*area.document, l, t, r, b);
  if (f[1] > f[3]) std::swap(f[1], f[3]);
  if (f[2] > f[0]) std::swap(f[0], f[2]);
  const int64_t w = int64_t(f[3]) - f[1], h = int64_t(f[0]) - f[2];
  if (w < minimum || h < minimum || w > kMaxSide || h > kMaxSide) return kBadRect;
  if (!DocRectsIntersect(f, area.document->Extent())) return kBadRect;
  if (w == 0) f[3] = f[1] + kDefaultSide;
  if (h == 0) f[2] = f[0] - kDefaultSide;
  out = f;
  return kOk;
}

uint8_t* PenBlock(ChartObject& o) {
  if (o.Kind() == kText) return o.rec.data() + 60;
  if (o.Kind() >= kRectangle && o.Kind() <= kLine) return o.rec.data() + 30;
  return nullptr;
}

uint8_t* FillBlock(ChartObject& o) {
  if (o.Kind() == kRectangle || o.Kind() == kPolygon || o.Kind() == kOval) return o.rec.data() + 46;
  return nullptr;
}

uint16_t& FlagsOf(ChartObject& o) { return *reinterpret_cast<uint16_t*>(o.rec.data() + 2); }

void MarkChanged(ChartObject& o) { SetAt<uint16_t>(o.rec.data(), 2, uint16_t(GetAt<uint16_t>(o.rec.data(), 2) | 4)); }

// Every object of a set, the members of groups in place of the groups.
void Flatten(const std::vector<ChartObject*>& set, std::vector<ChartObject*>& out) {
  for (ChartObject* o : set) {
    if (o->Kind() == kGroup) {
      std::vector<ChartObject*> members;
      for (auto& m : o->members) members.push_back(m.get());
      Flatten(members, out);
    } else {
      out.push_back(o);
    }
  }
}

// --- making objects --------------------------------------------------------------------------

}  // namespace

void ApplyDefaults(const ChartDocument& d, ChartObject& o) {
  const uint8_t* r = d.rec.data();
  if (uint8_t* pen = PenBlock(o)) std::memcpy(pen, r + doc::kDefaultPen, kPenSize);
  if (uint8_t* fill = FillBlock(o)) std::memcpy(fill, r + doc::kDefaultFill, kFillSize);
  if (o.Kind() == kRectangle && GetAt<int32_t>(o.rec.data(), 60) != 0)
    SetAt<int32_t>(o.rec.data(), 60, GetAt<int32_t>(r, doc::kDefaultCorner));
}

namespace {

int16_t Created(ChartArea& area, std::unique_ptr<ChartObject> o, Params& p) {
  const int32_t id = AddCreatedObject(area, std::move(o));
  if (!id) return kListFull;
  p.ResultL(id);
  return kOk;
}

int16_t NewText(ChartArea& area, Params& p) {
  p.ResultL(kUnchanged);
  Rect32 f;
  if (int16_t e = FrameFromParameters(area, 0, p, f)) return e;
  const std::string text = p.S(6);
  if (text.empty()) return kEmptyText;
  auto o = NewChartObject(kText);
  o->SetBounds(f);
  o->text.chars = TextBlock(text);
  const TextStyle style = DefaultTextStyle(*area.document);
  SetTextStyle(o->text, style);
  o->text.alignment = style.justification;
  ApplyDefaults(*area.document, *o);
  o->rec[60] = 0;  // a new text has no frame
  return Created(area, std::move(o), p);
}

int16_t NewRectangle(ChartArea& area, Params& p) {
  p.ResultL(kUnchanged);
  Rect32 f;
  if (int16_t e = FrameFromParameters(area, 0, p, f)) return e;
  auto o = NewChartObject(kRectangle);
  o->SetBounds(f);
  ApplyDefaults(*area.document, *o);
  const int16_t style = p.I(6);
  if (style >= 0 && style <= 3) o->rec[47] = uint8_t(style);
  return Created(area, std::move(o), p);
}

int16_t NewRoundRect(ChartArea& area, Params& p) {
  p.ResultL(kUnchanged);
  Rect32 f;
  if (int16_t e = FrameFromParameters(area, 1024, p, f)) return e;
  const double corner = p.R(6);
  if (!(corner >= 0 && corner <= 100)) return kBadCorner;
  auto o = NewChartObject(kRectangle);
  o->SetBounds(f);
  ApplyDefaults(*area.document, *o);
  SetAt<int32_t>(o->rec.data(), 60, int32_t(std::trunc(corner * 1024)));
  return Created(area, std::move(o), p);
}

}  // namespace

void PlaceOval(ChartObject& o, const Rect32& f) {
  o.SetBounds(f);
  SetAt<int32_t>(o.rec.data(), 60, (f[0] - f[2]) / 2);  // radii
  SetAt<int32_t>(o.rec.data(), 64, (f[3] - f[1]) / 2);
  SetAt<int32_t>(o.rec.data(), 68, f[2] + (f[0] - f[2]) / 2);  // centre
  SetAt<int32_t>(o.rec.data(), 72, f[1] + (f[3] - f[1]) / 2);
}

namespace {

int16_t NewOval(ChartArea& area, Params& p) {
  p.ResultL(kUnchanged);
  Rect32 f;
  if (int16_t e = FrameFromParameters(area, 1024, p, f)) return e;
  auto o = NewChartObject(kOval);
  PlaceOval(*o, f);
  SetAt<int16_t>(o->rec.data(), 76, 0);
  SetAt<int16_t>(o->rec.data(), 78, 360);
  ApplyDefaults(*area.document, *o);
  return Created(area, std::move(o), p);
}

bool IsPointArray(const QzArray* a) {
  return a && (a->type == QZ_ARRAY_REAL || a->type == QZ_ARRAY_INTEGER || a->type == QZ_ARRAY_LONGINT);
}

int16_t NewPolygon(ChartArea& area, Params& p) {
  p.ResultL(kUnchanged);
  const QzArray* xs = p.Y(2);
  const QzArray* ys = p.Y(3);
  if (!IsPointArray(xs) || !IsPointArray(ys)) return kBadArray;
  if (xs->count < 3 || xs->count > 32760 || xs->count != ys->count || !xs->elements || !ys->elements)
    return kBadPoints;
  const auto [originLeft, originTop] = DocumentOrigin(*area.document);
  std::vector<std::array<int32_t, 2>> points;
  int64_t top = INT64_MIN, bottom = INT64_MAX, left = INT64_MAX, right = INT64_MIN;
  for (int32_t i = 0; i < xs->count; ++i) {
    // Reals are whole points first.
    const double x = std::trunc(ArrayNumber(*xs, i)), y = std::trunc(ArrayNumber(*ys, i));
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6 || std::fabs(y) > 1e6) return kBadRect;
    const int64_t h = int64_t(originLeft) + int64_t(x) * 1024, v = int64_t(originTop) - int64_t(y) * 1024;
    if (h < INT32_MIN || h > INT32_MAX || v < INT32_MIN || v > INT32_MAX) return kBadRect;
    points.push_back({int32_t(v), int32_t(h)});
  }
  if (points.front() == points.back()) points.pop_back();  // closed: the last point repeats the first
  for (const auto& pt : points) {
    top = std::max<int64_t>(top, pt[0]);
    bottom = std::min<int64_t>(bottom, pt[0]);
    left = std::min<int64_t>(left, pt[1]);
    right = std::max<int64_t>(right, pt[1]);
  }
  const int64_t w = right - left, h = top - bottom;
  auto valid = [](int64_t s) { return s >= 1024 && s <= kMaxSide; };
  if (!((valid(w) && (valid(h) || h == 0)) || (w == 0 && valid(h)))) return kBadRect;
  const Rect32 bounds{int32_t(top), int32_t(left), int32_t(bottom), int32_t(right)};
  if (!DocRectsIntersect(bounds, area.document->Extent())) return kBadRect;
  auto o = NewChartObject(kPolygon);
  o->SetBounds(bounds);
  o->points = std::move(points);
  ApplyDefaults(*area.document, *o);
  return Created(area, std::move(o), p);
}

// The picture's own frame in pixels: a recorded picture's, else a PNG's size.
bool PictureFrame(const Bytes& bytes, int32_t& width, int32_t& height) {
  vuzorere::QDPicture picture;
  if (picture.Parse(bytes.data(), bytes.size())) {
    width = picture.frame.Width();
    height = picture.frame.Height();
    return true;
  }
  uint32_t w = 0, h = 0;
  if (!PNGSize(bytes.data(), bytes.size(), w, h) || w == 0 || h == 0 || w > INT32_MAX || h > INT32_MAX) return false;
  width = int32_t(w);
  height = int32_t(h);
  return true;
}

int16_t NewPicture(ChartArea& area, Params& p) {
  p.ResultL(kUnchanged);
  const Bytes bytes = PictureParameterBytes(p.P(2));
  if (bytes.size() <= 16) return kBadPicture;
  int32_t width = 0, height = 0;
  if (!PictureFrame(bytes, width, height) || width > 7776 || height > 7776) return kBadPicture;
  const double left = p.R(3), top = p.R(4);
  if (!std::isfinite(left + top) || std::fabs(left) > 1e6 || std::fabs(top) > 1e6) return kBadRect;
  // Kept as a picture the drawing plays: an image becomes its painted regions.
  int16_t error = 0;
  Bytes kept = PlayablePictureBytes(bytes, error);
  if (error) return error;
  auto o = NewChartObject(kPicture);
  o->SetBounds(FrameFromReals(*area.document, left, top, left + width, top + height));
  o->picture = Block::Of(std::move(kept));
  return Created(area, std::move(o), p);
}

// --- addressing ----------------------------------------------------------------------------

int16_t GetGroupMember(ChartArea& area, Params& p) {
  p.ResultL(kUnchanged);
  const int32_t id = p.L(2);
  std::vector<ChartObject*> list;
  if (id > 0) {
    ChartObject* g = area.document->FindObject(id, true);
    if (!g) return kNoSuchId;
    if (g->Kind() != kGroup) return kWrongKind;
    for (auto& m : g->members) list.push_back(m.get());
  } else if (int16_t e = ResolveObjectSet(area, false, id, list)) {
    return e;
  }
  const int n = p.I(3);
  if (n < 1 || n > int(list.size())) return kBadMember;
  p.ResultL(list[size_t(n - 1)]->Id());
  return kOk;
}

int16_t GetObjectTag(ChartArea& area, Params& p) {
  p.ResultL(kUnchanged);
  if (p.L(2) == -2) {
    p.ResultL(GetAt<int32_t>(area.document->rec.data(), doc::kDefaultObjectTag));
    return kOk;
  }
  std::vector<ChartObject*> set;
  if (int16_t e = ResolveObjectSet(area, true, p.L(2), set)) return e;
  const int32_t tag = GetAt<int32_t>(set.front()->rec.data(), 8);
  for (ChartObject* o : set)
    if (GetAt<int32_t>(o->rec.data(), 8) != tag) return kDiffering;
  p.ResultL(tag);
  return kOk;
}

int16_t SetObjectTag(ChartArea& area, Params& p) {
  const int32_t tag = p.L(3);
  if (tag == kUnchanged) return kNothingToChange;
  if (p.L(2) == -2) {
    SetAt<int32_t>(area.document->rec.data(), doc::kDefaultObjectTag, tag);
    Modified(area);
    return kOk;
  }
  std::vector<ChartObject*> set;
  if (int16_t e = ResolveObjectSet(area, true, p.L(2), set)) return e;
  for (ChartObject* o : set) SetAt<int32_t>(o->rec.data(), 8, tag);
  Modified(area);
  return kOk;
}

// --- text attributes -----------------------------------------------------------------------

int16_t JustificationCode(int8_t stored) {
  return stored == -1 ? 2 : stored == 0 ? 0 : stored == 1 ? 1 : kUnchanged;
}

int16_t TextObjectsOf(ChartArea& area, int32_t id, std::vector<ChartObject*>& texts) {
  texts.clear();
  if (id == -3) {
    ChartObject* o = area.editingText ? area.document->FindObject(area.editingText, true) : nullptr;
    if (!o) return kNotEditing;
    texts.push_back(o);
    return kOk;
  }
  std::vector<ChartObject*> set, flat;
  if (int16_t e = ResolveObjectSet(area, true, id, set)) return e;
  Flatten(set, flat);
  for (ChartObject* o : flat)
    if (o->Kind() == kText) texts.push_back(o);
  return texts.empty() ? int16_t(kNoSuchAttributes) : int16_t(kOk);
}

int16_t GetTextAttributes(ChartArea& area, Params& p) {
  auto fail = [&](int16_t e) {
    for (int i : {3, 4, 5, 7}) p.SetI(i, kUnchanged);
    p.SetL(6, kUnchanged);
    return e;
  };
  TextStyle s;
  if (p.L(2) == -2) {
    s = DefaultTextStyle(*area.document);
  } else {
    std::vector<ChartObject*> texts;
    if (int16_t e = TextObjectsOf(area, p.L(2), texts)) return fail(e);
    s = TextStyleOf(texts.front()->text);
    for (ChartObject* o : texts) {
      const TextStyle t = TextStyleOf(o->text);
      if (t.font != s.font) s.font = kUnchanged;
      if (t.size != s.size) s.size = kUnchanged;
      if (t.face != s.face) s.face = kUnchanged;
      if (t.colour != s.colour) s.colour = uint32_t(kUnchanged);
      if (t.justification != s.justification) s.justification = 99;
    }
  }
  p.SetI(3, s.font);
  p.SetI(4, s.size);
  p.SetI(5, s.face);
  p.SetL(6, s.colour == uint32_t(kUnchanged) ? kUnchanged : int32_t(SwapColour(s.colour)));
  p.SetI(7, JustificationCode(s.justification));
  return kOk;
}

int16_t SetTextAttributes(ChartArea& area, Params& p) {
  const int16_t font = p.I(3), size = p.I(4), face = p.I(5), just = p.I(7);
  const int32_t colour = p.L(6);
  const bool takeFont = font > 0, takeSize = size > 3, takeFace = face >= 0 && face <= 31, takeColour = colour >= 0,
             takeJust = just >= 0 && just <= 2;
  if (!takeFont && !takeSize && !takeFace && !takeColour && !takeJust) return kNothingToChange;
  auto apply = [&](TextStyle& s) {
    if (takeFont) s.font = font;
    if (takeSize) s.size = size;
    if (takeFace) s.face = face;
    if (takeColour) s.colour = SwapColour(uint32_t(colour));
    if (takeJust) s.justification = int8_t(just == 2 ? -1 : just);
  };
  if (p.L(2) == -2) {
    TextStyle s = DefaultTextStyle(*area.document);
    apply(s);
    SetDefaultTextStyle(*area.document, s);
    Modified(area);
    return kOk;
  }
  std::vector<ChartObject*> texts;
  if (int16_t e = TextObjectsOf(area, p.L(2), texts)) return e;
  for (ChartObject* o : texts) {
    TextStyle s = TextStyleOf(o->text);
    apply(s);
    SetTextStyle(o->text, s);
    o->text.alignment = s.justification;
    MarkChanged(*o);
  }
  Modified(area);
  return kOk;
}

// --- line and fill attributes --------------------------------------------------------------

struct Attributes {
  int32_t pattern = kUnchanged, colour = kUnchanged;
  double width = kUnchanged;
};

int16_t GetAttributes(ChartArea& area, int32_t id, bool pen, Attributes& out) {
  const uint8_t* r = area.document->rec.data();
  const uint8_t* palette = r + (pen ? doc::kPenPatterns : doc::kFillPatterns);
  auto read = [&](const uint8_t* a, Attributes& v) {
    v.pattern = PatternNumberOf(a, palette);
    v.colour = int32_t(SwapColour(GetAt<uint32_t>(a, 2)));
    v.width = pen ? GetAt<int16_t>(a, 14) / 1024.0 : kUnchanged;
  };
  if (id == -2) {
    read(r + (pen ? doc::kDefaultPen : doc::kDefaultFill), out);
    return kOk;
  }
  std::vector<ChartObject*> set, flat;
  if (int16_t e = ResolveObjectSet(area, true, id, set)) return e;
  Flatten(set, flat);
  bool first = true;
  for (ChartObject* o : flat) {
    const uint8_t* a = pen ? PenBlock(*o) : FillBlock(*o);
    if (!a) continue;
    Attributes v;
    read(a, v);
    if (first) {
      out = v;
      first = false;
      continue;
    }
    if (v.pattern != out.pattern) out.pattern = kUnchanged;
    if (v.colour != out.colour) out.colour = kUnchanged;
    if (v.width != out.width) out.width = kUnchanged;
  }
  if (first) return kNoSuchAttributes;
  if (out.pattern == kUnchanged && out.colour == kUnchanged && (!pen || out.width == kUnchanged)) return kDiffering;
  return kOk;
}

int16_t GetLineAttributes(ChartArea& area, Params& p) {
  Attributes a;
  const int16_t e = GetAttributes(area, p.L(2), true, a);
  if (e && e != kDiffering) a = Attributes{};
  p.SetI(3, int16_t(a.pattern));
  p.SetL(4, a.colour);
  p.SetR(5, a.width);
  return e;
}

int16_t GetFillAttributes(ChartArea& area, Params& p) {
  Attributes a;
  const int16_t e = GetAttributes(area, p.L(2), false, a);
  if (e && e != kDiffering) a = Attributes{};
  p.SetI(3, int16_t(a.pattern));
  p.SetL(4, a.colour);
  return e;
}

// Pattern 1..36, colour >= 0 and (for pens) width 0..16 points are taken; the rest is left.
int16_t SetAttributes(ChartArea& area, int32_t id, bool pen, int32_t pattern, int32_t colour, double width) {
  const bool takePattern = pattern >= 1 && pattern <= 36, takeColour = colour >= 0,
             takeWidth = pen && width >= 0 && width <= 16;
  if (!takePattern && !takeColour && !takeWidth) return kNothingToChange;
  uint8_t* r = area.document->rec.data();
  const uint8_t* palette = r + (pen ? doc::kPenPatterns : doc::kFillPatterns);
  auto apply = [&](uint8_t* a) {
    if (takePattern) PatternFromNumber(pattern, palette, a);
    if (takeColour) SetAt<uint32_t>(a, 2, SwapColour(uint32_t(colour)));
    if (takeWidth) SetAt<int16_t>(a, 14, int16_t(std::trunc(width * 1024)));
  };
  if (id == -2) {
    apply(r + (pen ? doc::kDefaultPen : doc::kDefaultFill));
    Modified(area);
    return kOk;
  }
  std::vector<ChartObject*> set, flat;
  if (int16_t e = ResolveObjectSet(area, true, id, set)) return e;
  Flatten(set, flat);
  BeginObjectsUndo(area.edit, flat, kUndoAttributes);
  for (ChartObject* o : flat) {
    if (uint8_t* a = pen ? PenBlock(*o) : FillBlock(*o)) {
      apply(a);
      MarkChanged(*o);
    }
  }
  Modified(area);
  return kOk;
}

int16_t SetLineAttributes(ChartArea& area, Params& p) {
  return SetAttributes(area, p.L(2), true, p.I(3), p.L(4), p.R(5));
}

int16_t SetFillAttributes(ChartArea& area, Params& p) {
  return SetAttributes(area, p.L(2), false, p.I(3), p.L(4), kUnchanged);
}

int16_t SetAttributesArray(ChartArea& area, Params& p, bool pen) {
  const QzArray* ids = p.Y(2);
  const QzArray* patterns = p.Y(3);
  const QzArray* colours = p.Y(4);
  const QzArray* widths = pen ? p.Y(5) : nullptr;
  auto kind = [](const QzArray* a, bool integers) {
    return a && (a->type == QZ_ARRAY_REAL || a->type == QZ_ARRAY_LONGINT || (integers && a->type == QZ_ARRAY_INTEGER));
  };
  if (!kind(ids, false) || !kind(patterns, true) || !kind(colours, false) || (pen && !kind(widths, true)))
    return kBadArray;
  for (const QzArray* a : {ids, patterns, colours, widths})
    if (a && a->count > 0 && !a->elements) return kNoElements;
  const int32_t n = ids->count;
  if (patterns->count != n || colours->count != n || (pen && widths->count != n)) return kBadArray;
  auto whole = [](double v) { return int32_t(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0)); };
  int16_t code = kOk;
  for (int32_t i = 0; i < n; ++i) {
    const double pattern = std::clamp(ArrayNumber(*patterns, i), -32768.0, 32767.0);
    code = SetAttributes(area, whole(ArrayNumber(*ids, i)), pen, int16_t(pattern), whole(ArrayNumber(*colours, i)),
                         pen ? ArrayNumber(*widths, i) : kUnchanged);
  }
  return code;
}
int16_t SetLineAttributesArray(ChartArea& area, Params& p) { return SetAttributesArray(area, p, true); }
int16_t SetFillAttributesArray(ChartArea& area, Params& p) { return SetAttributesArray(area, p, false); }

// --- selection and geometry ----------------------------------------------------------------

int16_t SelectObjects(ChartArea& area, Params& p) {
  area.editingText = 0;  // text being edited ends: the arrow tool
  area.currentTool = 0;
  std::vector<ChartObject*> set;
  if (int16_t e = ResolveObjectSet(area, false, p.L(2), set)) return e;
  const int16_t mode = p.I(3);
  for (ChartObject* o : set) {
    uint16_t& flags = FlagsOf(*o);
    const bool selected = flags & 2;
    const bool want = mode == 2 ? !selected : mode != 0;
    if (want != selected) flags = uint16_t(want ? flags | 2 : flags & ~2);
  }
  area.edit.duplicateOffsetValid = false;  // a new selection: the next duplicate takes the default offset
  RebuildSelection(area);
  return kOk;
}

}  // namespace

namespace {

int16_t MoveObjects(ChartArea& area, Params& p) {
  std::vector<ChartObject*> set;
  if (int16_t e = ResolveObjectSet(area, false, p.L(2), set)) return e;
  const double left = p.R(3), top = p.R(4);
  if (!std::isfinite(left + top) || std::fabs(left) > 1e6 || std::fabs(top) > 1e6) return kOutside;
  const auto [originLeft, originTop] = DocumentOrigin(*area.document);
  const Rect32 b = ObjectsBounds(set);
  const int64_t dh = int64_t(originLeft) + int64_t(std::trunc(left * 1024)) - b[1];
  const int64_t dv = int64_t(originTop) - int64_t(std::trunc(top * 1024)) - b[0];
  const Rect32 moved{int32_t(std::clamp<int64_t>(b[0] + dv, INT32_MIN, INT32_MAX)),
                     int32_t(std::clamp<int64_t>(b[1] + dh, INT32_MIN, INT32_MAX)),
                     int32_t(std::clamp<int64_t>(b[2] + dv, INT32_MIN, INT32_MAX)),
                     int32_t(std::clamp<int64_t>(b[3] + dh, INT32_MIN, INT32_MAX))};
  if (!DocRectsIntersect(moved, area.document->Extent())) return kOutside;
  BeginObjectsUndo(area.edit, set, kUndoMove);
  for (ChartObject* o : set) MoveObjectBy(*o, int32_t(dh), int32_t(dv));
  area.changeFlags |= 0x3C0;
  Modified(area);
  return kOk;
}

int16_t ResizeObjects(ChartArea& area, Params& p) {
  std::vector<ChartObject*> set;
  if (int16_t e = ResolveObjectSet(area, false, p.L(2), set)) return e;
  const double w = p.R(3), h = p.R(4);
  if (!(w > 0 && w <= 7776 && h > 0 && h <= 7776)) return kBadRect;
  BeginObjectsUndo(area.edit, set, kUndoResize);
  for (ChartObject* o : set) {
    const Rect32 b = o->Bounds();
    SetObjectBounds({b[0], b[1], b[0] - int32_t(std::trunc(h * 1024)), b[1] + int32_t(std::trunc(w * 1024))}, *o);
  }
  area.changeFlags |= 0x3C0;
  Modified(area);
  return kOk;
}

int16_t AlignObjects(ChartArea& area, Params& p) {
  std::vector<ChartObject*> set;
  if (int16_t e = ResolveObjectSet(area, false, p.L(2), set)) return e;
  const int16_t horizontal = p.I(3), vertical = p.I(4);
  const Rect32 all = ObjectsBounds(set);
  std::vector<std::pair<int32_t, int32_t>> offsets;
  for (ChartObject* o : set) {
    const Rect32 b = o->Bounds();
    int64_t dh = 0, dv = 0;
    if (horizontal == 1) dh = int64_t(all[1]) - b[1];
    if (horizontal == 2) dh = (int64_t(all[1]) + all[3]) / 2 - (int64_t(b[1]) + b[3]) / 2;
    if (horizontal == 3) dh = int64_t(all[3]) - b[3];
    if (vertical == 1) dv = int64_t(all[0]) - b[0];
    if (vertical == 2) dv = (int64_t(all[0]) + all[2]) / 2 - (int64_t(b[0]) + b[2]) / 2;
    if (vertical == 3) dv = int64_t(all[2]) - b[2];
    const Rect32 moved{int32_t(b[0] + dv), int32_t(b[1] + dh), int32_t(b[2] + dv), int32_t(b[3] + dh)};
    if (!DocRectsIntersect(moved, area.document->Extent())) return kOutside;
    offsets.emplace_back(int32_t(dh), int32_t(dv));
  }
  BeginObjectsUndo(area.edit, set, kUndoAttributes);
  for (size_t i = 0; i < set.size(); ++i)
    if (offsets[i].first || offsets[i].second) MoveObjectBy(*set[i], offsets[i].first, offsets[i].second);
  area.changeFlags |= 0x3C0;
  Modified(area);
  return kOk;
}

// --- the edited text -------------------------------------------------------------------------

int16_t GetTextSelection(ChartArea& area, Params& p) {
  if (!area.editingText || !area.document->FindObject(area.editingText, true)) {
    p.SetI(2, kUnchanged);
    p.SetI(3, kUnchanged);
    return kNotEditing;
  }
  p.SetI(2, area.textStart);
  p.SetI(3, area.textEnd);
  return kOk;
}

int16_t SetTextSelection(ChartArea& area, Params& p) {
  ChartObject* o = nullptr;
  if (p.L(2) == -3) {
    o = area.editingText ? area.document->FindObject(area.editingText, true) : nullptr;
    if (!o) return kNotEditing;
  } else if (int16_t e = ResolveObject(area, kText, p.L(2), o)) {
    return e;
  }
  const int16_t start = p.I(3), end = p.I(4);
  if (start < 0 || end < 0 || end < start) return kBadTextRange;
  if (area.editingText != o->Id()) {
    // Editing moves to this object: it becomes the only selected one, with the text tool, at
    // 100 % (texts are edited at actual size only).
    ZoomArea(area, kFixedOne);
    for (auto& other : area.document->objects) FlagsOf(*other) = uint16_t(FlagsOf(*other) & ~2);
    FlagsOf(*o) = uint16_t(FlagsOf(*o) | 2);
    RebuildSelection(area);
    area.editingText = o->Id();
    area.currentTool = 1;
  }
  const int16_t length = int16_t(std::min<size_t>(o->text.chars.bytes.size(), 32767));
  area.textStart = std::min(start, length);
  area.textEnd = std::min(end, length);
  if (!area.offscreen) ShowInArea(area, o->Bounds());
  return kOk;
}

// --- references in texts ----------------------------------------------------------------------

// The text object a reference goes into: the edited text (-3) or a text object by id.
int16_t ReferenceTarget(ChartArea& area, Params& p, ChartObject*& o) {
  o = nullptr;
  if (p.L(2) == -3) {
    o = area.editingText ? area.document->FindObject(area.editingText, true) : nullptr;
    return o ? int16_t(kOk) : int16_t(kNotEditing);
  }
  return ResolveObject(area, kText, p.L(2), o);
}

// A reference's record in the text's list: table, field, its place in the text (start, length),
// format kind and flag (six 16-bit values), then the format and the source as counted strings.
Bytes ReferenceRecord(int16_t table, int16_t field, int16_t start, int16_t length, const std::string& format,
                      const std::string& source) {
  Bytes r(12, 0);
  const int16_t values[6] = {table, field, start, length, 0, 0};
  std::memcpy(r.data(), values, sizeof values);
  for (const std::string* s : {&format, &source}) {
    const size_t n = std::min<size_t>(s->size(), 255);
    r.push_back(uint8_t(n));
    r.insert(r.end(), s->begin(), s->begin() + long(n));
  }
  return r;
}

// Puts the reference's text over start..end of the object's text and records the reference.
int16_t InsertReferenceText(ChartArea& area, ChartObject& o, int16_t start, int16_t end, const std::string& shown,
                            int16_t table, int16_t field, const std::string& format, const std::string& source) {
  const Bytes& chars = o.text.chars.bytes;
  const size_t from = std::min<size_t>(size_t(start), chars.size()), to = std::min<size_t>(size_t(end), chars.size());
  if (chars.size() - (to - from) + shown.size() > 32000) return kTextCut;
  ReplaceBlockText(o.text.chars, from, to, shown);
  // The references after the replaced range move with the text.
  const int64_t shift = int64_t(shown.size()) - int64_t(to - from);
  for (Bytes& ref : o.text.fieldRefs)
    if (ref.size() >= 12 && GetAt<int16_t>(ref.data(), 4) >= int64_t(to))
      SetAt<int16_t>(ref.data(), 4, int16_t(std::clamp<int64_t>(GetAt<int16_t>(ref.data(), 4) + shift, 0, 32767)));
  o.text.chars.present = true;
  o.text.fieldRefs.push_back(
      ReferenceRecord(table, field, int16_t(from), int16_t(std::min<size_t>(shown.size(), 32767)), format, source));
  MarkChanged(o);
  Modified(area);
  return kOk;
}

// The host's name of a table's field, as "[Table]field".
std::string FieldName(int16_t table, int16_t field) {
  QzHostCallBlock t{};
  t.param1 = table;
  QzHostCallBlock f{};
  f.param1 = table;
  f.param2 = field;
  if (CallHost(11, t) || CallHost(12, f)) return {};
  return "[" + std::string(reinterpret_cast<const char*>(t.name + 1), t.name[0]) + "]" +
         std::string(reinterpret_cast<const char*>(f.name + 1), f.name[0]);
}

// References show between guillemets (Mac Roman 0xC7 and 0xC8).
std::string Delimited(const std::string& text) { return "\xC7" + text + "\xC8"; }

// The current value of a field of the host's current record, as text ("" when it has none).
// A value the host answered (a field's, an expression's) as text; a number with the reference's
// format goes through the host's formatting (nothing shown when it cannot).
std::string AnsweredValueText(const QzHostCallBlock& block, const std::string& format) {
  char buffer[64] = {};
  if (!format.empty() && (block.long1 == 1 || block.long1 == 35 || block.long1 == 8 || block.long1 == 9)) {
    double number = block.long1 == 8 ? block.shortValue : block.long1 == 9 ? block.longValue : 0;
    if (block.long1 == 1 || block.long1 == 35) std::memcpy(&number, block.real, sizeof number);
    std::string text;
    return HostFormatNumber(number, format, text) ? text : std::string();
  }
  switch (block.long1) {
    case 0: return std::string(reinterpret_cast<const char*>(block.string + 1), block.string[0]);
    case 2:
    case 33:
      if (const auto* b = static_cast<const QzBlock*>(block.textHandle); b && b->data && b->size > 0)
        return std::string(static_cast<const char*>(b->data), size_t(std::min<int64_t>(b->size, 255)));
      return {};
    case 1:
    case 35: {
      double v = 0;
      std::memcpy(&v, block.real, sizeof v);
      std::snprintf(buffer, sizeof buffer, "%g", v);
      return buffer;
    }
    case 4: {
      QzDate d{};
      std::memcpy(&d, block.date, sizeof d);
      std::snprintf(buffer, sizeof buffer, "%d/%d/%d", d.month, d.day, d.year);
      return buffer;
    }
    case 6:
    case 8: std::snprintf(buffer, sizeof buffer, "%d", block.shortValue); return buffer;
    case 3:
    case 30: return {};
    default: std::snprintf(buffer, sizeof buffer, "%d", block.longValue); return buffer;
  }
}

std::string FieldValueText(int16_t table, int16_t field, const std::string& format) {
  QzHostCallBlock block{};
  block.param1 = table;
  block.param2 = field;
  if (CallHost(17, block)) return {};
  return AnsweredValueText(block, format);
}

// A variable's or an expression's value, computed by the host; an error or an empty result shows
// as a single space.
std::string ExpressionValueText(const std::string& source, const std::string& format) {
  QzHostCallBlock block{};
  const size_t n = std::min<size_t>(source.size(), QZ_HOST_NAME_SIZE - 1);
  block.name[0] = uint8_t(n);
  std::memcpy(block.name + 1, source.data(), n);
  const std::string text = CallHost(31, block) == 0 ? AnsweredValueText(block, format) : std::string();
  return text.empty() ? " " : text;
}

int16_t InsertField(ChartArea& area, Params& p) {
  ChartObject* o = nullptr;
  if (int16_t e = ReferenceTarget(area, p, o)) return e;
  const int16_t start = p.I(3), end = p.I(4), table = p.I(5), field = p.I(6);
  if (start < 0 || end < start) return kBadTextRange;
  if (table <= 0) return kBadTable;
  if (field <= 0) return kBadField;
  QzHostCallBlock info{};
  info.param1 = table;
  info.param2 = field;
  if (int16_t e = CallHost(12, info)) return e;
  if (info.long1 == 3 || info.long1 == 30) return kBadFieldType;
  const std::string name = FieldName(table, field);
  return InsertReferenceText(area, *o, start, end, Delimited(name), table, field, p.MacS(7), name);
}

int16_t InsertReference(ChartArea& area, Params& p) {
  ChartObject* o = nullptr;
  if (int16_t e = ReferenceTarget(area, p, o)) return e;
  const int16_t start = p.I(3), end = p.I(4);
  if (start < 0 || end < start) return kBadTextRange;
  const std::string name = p.MacS(5);
  if (name.empty()) return kEmptyText;
  // A field the host knows by that name, else a variable or an expression.
  QzHostCallBlock byName{};
  const size_t n = std::min<size_t>(name.size(), 247);
  byName.name[0] = uint8_t(n);
  std::memcpy(byName.name + 1, name.data(), n);
  const bool field = CallHost(50, byName) == 0 && byName.param1 > 0 && byName.param2 > 0;
  return InsertReferenceText(area, *o, start, end, Delimited(name), field ? byName.param1 : -3,
                             field ? byName.param2 : 0, p.MacS(6), name);
}

// --- hot links -------------------------------------------------------------------------------

std::array<uint8_t, 36> LinkKey(const std::string& name) {
  std::array<uint8_t, 36> key{};
  SetAt<uint32_t>(key.data(), 0, kLinkTypePicture);
  const size_t n = std::min<size_t>(name.size(), 31);
  key[4] = uint8_t(n);
  std::memcpy(key.data() + 5, name.data(), n);
  return key;
}

ChartLink* FindLink(ChartArea& area, const std::string& name) {
  const auto key = LinkKey(name);
  for (ChartLink& l : area.document->links)
    if (l.description == key) return &l;
  return nullptr;
}

// The published content: the objects' chart block (objects only).
int16_t LinkContent(const std::vector<ChartObject*>& set, Bytes& out) {
  out.clear();
  std::vector<const ChartObject*> list(set.begin(), set.end());
  return AppendChartBlock(out, nullptr, &list, false);
}

// A new stamp for content published under a name.
void Publish(const std::string& name, Bytes content) {
  ChartGlobals* g = Globals();
  g->publishedLinks[name] = ChartGlobals::Publication{std::move(content), g->nextPublicationStamp++};
}

// The object that shows a publication: its one object, or a group of its objects; null when the
// content holds none.
std::unique_ptr<ChartObject> Subscriber(const Bytes& content, int16_t& error) {
  std::vector<std::unique_ptr<ChartObject>> objects;
  error = ReadChartBlock(content.data(), content.size(), nullptr, &objects);
  if (error || objects.empty()) return nullptr;
  std::unique_ptr<ChartObject> o;
  if (objects.size() == 1) {
    o = std::move(objects.front());
  } else {
    o = NewChartObject(kGroup);
    std::vector<ChartObject*> raw;
    for (auto& m : objects) raw.push_back(m.get());
    o->SetBounds(ObjectsBounds(raw));
    o->members = std::move(objects);
  }
  SetAt<uint16_t>(o->rec.data(), 2, 0);
  return o;
}

// The slot that holds an object of the list, groups entered.
std::unique_ptr<ChartObject>* ObjectSlot(std::vector<std::unique_ptr<ChartObject>>& list, int32_t id) {
  for (auto& o : list) {
    if (o->Id() == id) return &o;
    if (auto* inside = ObjectSlot(o->members, id)) return inside;
  }
  return nullptr;
}

// A picture object takes a new picture; one that scales with its picture keeps its top-left and
// grows by the ratio of the new frame to the old (without an old frame, to the new one's size).
void SetPicture(ChartObject& o, const Block& picture) {
  int32_t oldWidth = 0, oldHeight = 0, width = 0, height = 0;
  const bool hadFrame = o.picture.present && PictureFrame(o.picture.bytes, oldWidth, oldHeight);
  o.picture = picture;
  if (!o.rec[52] || !picture.present || !PictureFrame(picture.bytes, width, height)) return;
  auto b = o.Bounds();
  const double w = hadFrame && oldWidth > 0 ? double(b[3] - b[1]) * width / oldWidth : width * 1024.0;
  const double h = hadFrame && oldHeight > 0 ? double(b[0] - b[2]) * height / oldHeight : height * 1024.0;
  b[2] = int32_t(std::clamp<double>(b[0] - std::round(h), INT32_MIN, INT32_MAX));
  b[3] = int32_t(std::clamp<double>(b[1] + std::round(w), INT32_MIN, INT32_MAX));
  o.SetBounds(b);
}

// The subscriber takes the fresh content: a graph its data only (type, styles and size are its
// own), a picture its picture; any other content takes the object's place (its id, tag,
// selection and top-left corner kept). Answers the code when the graph cannot show the data.
int16_t FollowPublication(ChartDocument& d, std::unique_ptr<ChartObject>& slot, std::unique_ptr<ChartObject> fresh) {
  ChartObject& old = *slot;
  if (old.graph && fresh->graph) {
    GraphRecord& from = *fresh->graph;
    std::vector<DataArray> series;
    for (SeriesEntry& s : from.series) series.push_back(std::move(s.values));
    if (int16_t e = CheckGraphData(DataCheckType(*old.graph), from.categories.count, int64_t(series.size()),
                                   !series.empty() && series[0].kind == kTypeDate))
      return e;
    ReplaceGraphData(*old.graph, std::move(from.categories), std::move(from.seriesNames), std::move(series));
    LayoutGraph(*old.graph);
  } else if (old.Kind() == kPicture && fresh->Kind() == kPicture) {
    SetPicture(old, fresh->picture);
  } else {
    const auto was = old.Bounds(), now = fresh->Bounds();
    MoveObjectBy(*fresh, was[1] - now[1], was[0] - now[0]);
    fresh->SetId(old.Id());
    SetAt<uint16_t>(fresh->rec.data(), 2, GetAt<uint16_t>(old.rec.data(), 2));
    SetAt<int32_t>(fresh->rec.data(), 8, GetAt<int32_t>(old.rec.data(), 8));
    NumberMembers(d, *fresh);
    slot = std::move(fresh);
  }
  SetAt<uint16_t>(slot->rec.data(), 2, uint16_t(GetAt<uint16_t>(slot->rec.data(), 2) | 4));
  return kOk;
}

// The groups that hold the object are bounded again around their members, innermost first, and
// marked changed; answers whether the object is in the list.
bool ReboundGroupsOf(std::vector<std::unique_ptr<ChartObject>>& list, int32_t id) {
  for (auto& o : list) {
    if (o->Id() == id) return true;
    if (!ReboundGroupsOf(o->members, id)) continue;
    std::vector<ChartObject*> members;
    for (auto& m : o->members) members.push_back(m.get());
    o->SetBounds(ObjectsBounds(members));
    SetAt<uint16_t>(o->rec.data(), 2, uint16_t(GetAt<uint16_t>(o->rec.data(), 2) | 4));
    return true;
  }
  return false;
}

// Subscribed objects follow their publication. A publication deleted, or an object gone, ends
// the subscription; subscriptions are not stored, so that leaves the document unchanged. Content
// that cannot be shown keeps the object's stamp, so it is tried again, and its code is answered.
int16_t CheckSubscriptions(ChartArea& area) {
  const ChartGlobals* g = Globals();
  int16_t failed = kOk;
  for (auto it = area.subscriptions.begin(); it != area.subscriptions.end();) {
    const auto publication = g->publishedLinks.find(it->second.name);
    std::unique_ptr<ChartObject>* slot = ObjectSlot(area.document->objects, it->first);
    if (publication == g->publishedLinks.end() || !slot) {
      it = area.subscriptions.erase(it);
      continue;
    }
    if (publication->second.stamp != it->second.stamp) {
      int16_t error = 0;
      std::unique_ptr<ChartObject> fresh = Subscriber(publication->second.content, error);
      if (fresh) error = FollowPublication(*area.document, *slot, std::move(fresh));
      else if (!error) error = kNoLink;
      if (error) {
        if (!failed) failed = error;
      } else {
        ReboundGroupsOf(area.document->objects, it->first);
        it->second.stamp = publication->second.stamp;
        Modified(area);
      }
    }
    ++it;
  }
  return failed;
}

// After a publication changed, every area's subscribers; the first code of one that could not
// follow.
int16_t CheckAllSubscriptions() {
  int16_t failed = kOk;
  for (auto& [reference, area] : Globals()->areas)
    if (area && area->document)
      if (int16_t e = CheckSubscriptions(*area); e && !failed) failed = e;
  return failed;
}

int16_t PublishLink(ChartArea& area, Params& p) {
  std::string name = p.MacS(3).substr(0, 31);
  // No name: the user gives one in the publish dialog.
  if (name.empty() && !RunPublishDialog(name)) return kCancelled;
  std::vector<ChartObject*> set;
  if (int16_t e = ResolveObjectSet(area, true, p.L(2), set)) return e;
  ChartGlobals* g = Globals();
  if (g->publishedLinks.count(name)) return kLinkExists;
  Bytes content;
  if (int16_t e = LinkContent(set, content)) return e;
  Publish(name, std::move(content));
  ChartLink link;
  link.description = LinkKey(name);
  for (ChartObject* o : set) link.ids.push_back(o->Id());
  area.document->links.push_back(std::move(link));
  Modified(area);
  return kOk;
}

int16_t DeleteLink(ChartArea& area, Params& p) {
  const std::string name = p.MacS(2).substr(0, 31);
  if (name.empty()) return kCancelled;
  ChartLink* link = FindLink(area, name);
  if (!link) return kNoLink;
  area.document->links.erase(area.document->links.begin() + (link - area.document->links.data()));
  Globals()->publishedLinks.erase(name);
  Modified(area);
  // Ends the subscriptions to it; a subscriber of another publication that cannot follow is
  // answered when that one is published again.
  CheckAllSubscriptions();
  return kOk;
}

int16_t SubscribeLink(ChartArea& area, Params& p) {
  p.ResultL(kUnchanged);
  std::string name = p.MacS(2).substr(0, 31);
  ChartGlobals* g = Globals();
  if (name.empty()) {
    // No name: the user picks one of the links published.
    std::vector<std::pair<std::string, std::string>> links;
    for (const auto& [published, publication] : g->publishedLinks) links.emplace_back(published, "PICT");
    std::string format;
    if (!RunLinkChooser(links, 2, name, format)) return kCancelled;
  }
  auto it = g->publishedLinks.find(name);
  if (it == g->publishedLinks.end()) return kNoLink;
  int16_t error = 0;
  std::unique_ptr<ChartObject> o = Subscriber(it->second.content, error);
  if (error) return error;
  if (!o) return kNoLink;
  const int32_t id = AddObject(area, std::move(o));
  if (!id) return kListFull;
  area.subscriptions[id] = ChartArea::Subscription{name, it->second.stamp};
  p.ResultL(id);
  return kOk;
}

int16_t UnsubscribeLink(ChartArea& area, Params& p) {
  const std::string name = p.MacS(2).substr(0, 31);
  if (name.empty()) return kCancelled;
  for (auto it = area.subscriptions.begin(); it != area.subscriptions.end();) {
    if (it->second.name == name) {
      it = area.subscriptions.erase(it);
    } else {
      ++it;
    }
  }
  // Subscriptions are not stored: the document is unchanged.
  return kOk;
}

int16_t RepublishLink(ChartArea& area, Params& p) {
  const std::string name = p.MacS(3).substr(0, 31);
  if (name.empty()) return kCancelled;
  ChartLink* link = FindLink(area, name);
  if (!link) return kNoLink;
  std::vector<ChartObject*> set;
  if (int16_t e = ResolveObjectSet(area, true, p.L(2), set)) return e;
  // An object that shows the publication itself cannot become its content (groups entered).
  std::vector<const ChartObject*> walk(set.begin(), set.end());
  while (!walk.empty()) {
    const ChartObject* o = walk.back();
    walk.pop_back();
    if (auto it = area.subscriptions.find(o->Id()); it != area.subscriptions.end() && it->second.name == name)
      return kCannotRepublish;
    for (const auto& member : o->members) walk.push_back(member.get());
  }
  Bytes content;
  if (LinkContent(set, content)) return kCannotRepublish;
  Publish(name, std::move(content));
  link->ids.clear();
  for (ChartObject* o : set) link->ids.push_back(o->Id());
  Modified(area);
  return CheckAllSubscriptions();
}

// The references' format (the counted string after the fixed part).
std::string ReferenceFormat(const Bytes& ref) {
  if (ref.size() < 13) return {};
  const size_t n = std::min<size_t>(ref[12], ref.size() - 13);
  return std::string(reinterpret_cast<const char*>(ref.data() + 13), n);
}

// The references' source names (the counted string after the format).
std::string ReferenceSource(const Bytes& ref) {
  if (ref.size() < 13) return {};
  const size_t formatLength = ref[12];
  const size_t at = 13 + formatLength;
  if (at >= ref.size()) return {};
  const size_t n = std::min<size_t>(ref[at], ref.size() - at - 1);
  return std::string(reinterpret_cast<const char*>(ref.data() + at + 1), n);
}

void RefreshText(ChartObject& o, bool values) {
  const Bytes& chars = o.text.chars.bytes;
  // From the last reference back, so that the earlier places stay right.
  std::vector<size_t> order(o.text.fieldRefs.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto startOf = [&](size_t i) { return o.text.fieldRefs[i].size() >= 12 ? GetAt<int16_t>(o.text.fieldRefs[i].data(), 4) : 0; };
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return startOf(a) > startOf(b); });
  for (size_t i : order) {
    Bytes& ref = o.text.fieldRefs[i];
    if (ref.size() < 12) continue;
    const int16_t table = GetAt<int16_t>(ref.data(), 0), field = GetAt<int16_t>(ref.data(), 2);
    const size_t start = std::min<size_t>(size_t(std::max<int16_t>(GetAt<int16_t>(ref.data(), 4), 0)), chars.size());
    const size_t length = std::min<size_t>(size_t(std::max<int16_t>(GetAt<int16_t>(ref.data(), 6), 0)), chars.size() - start);
    const std::string shown = !values                  ? Delimited(ReferenceSource(ref))
                              : table > 0 && field > 0 ? FieldValueText(table, field, ReferenceFormat(ref))
                              : table <= 0             ? ExpressionValueText(ReferenceSource(ref), ReferenceFormat(ref))
                                                       : Delimited(ReferenceSource(ref));
    if (chars.size() - length + shown.size() > 32000) continue;
    ReplaceBlockText(o.text.chars, start, start + length, shown);
    const int64_t shift = int64_t(shown.size()) - int64_t(length);
    SetAt<int16_t>(ref.data(), 6, int16_t(std::min<size_t>(shown.size(), 32767)));
    for (Bytes& other : o.text.fieldRefs)
      if (&other != &ref && other.size() >= 12 && GetAt<int16_t>(other.data(), 4) > int64_t(start))
        SetAt<int16_t>(other.data(), 4, int16_t(std::clamp<int64_t>(GetAt<int16_t>(other.data(), 4) + shift, 0, 32767)));
  }
}

void RefreshObjects(std::vector<std::unique_ptr<ChartObject>>& objects, bool values) {
  for (auto& o : objects) {
    if (o->Kind() == kText && !o->text.fieldRefs.empty()) RefreshText(*o, values);
    if (o->Kind() == kGroup) RefreshObjects(o->members, values);
  }
}

}  // namespace

void RefreshReferences(ChartArea& area) {
  RefreshObjects(area.document->objects, area.document->rec[doc::kShowFieldValues] != 0);
}

const std::vector<Command>& ObjectCommands() {
  static const std::vector<Command> commands = {
      {51, "ChartPublishLink(&L;&L;&S)", PublishLink},
      {52, "ChartDeleteLink(&L;&S)", DeleteLink},
      {53, "ChartSubscribeLink(&L;&S):L", SubscribeLink},
      {54, "ChartUnsubscribeLink(&L;&S)", UnsubscribeLink},
      {55, "ChartRepublishLink(&L;&L;&S)", RepublishLink},
      {58, "ChartNewText(&L;&R;&R;&R;&R;&T):L", NewText},
      {59, "ChartNewRectangle(&L;&R;&R;&R;&R;&I):L", NewRectangle},
      {60, "ChartNewRoundRect(&L;&R;&R;&R;&R;&R):L", NewRoundRect},
      {61, "ChartNewOval(&L;&R;&R;&R;&R):L", NewOval},
      {62, "ChartNewPolygon(&L;&Y;&Y):L", NewPolygon},
      {63, "ChartNewPicture(&L;&P;&R;&R):L", NewPicture},
      {64, "ChartGetGroupMember(&L;&L;&I):L", GetGroupMember},
      {66, "ChartGetObjectTag(&L;&L):L", GetObjectTag},
      {67, "ChartSetObjectTag(&L;&L;&L)", SetObjectTag},
      {69, "ChartGetTextAttributes(&L;&L;&I;&I;&I;&L;&I)", GetTextAttributes},
      {70, "ChartSetTextAttributes(&L;&L;&I;&I;&I;&L;&I)", SetTextAttributes},
      {71, "ChartGetLineAttributes(&L;&L;&I;&L;&R)", GetLineAttributes},
      {72, "ChartSetLineAttributes(&L;&L;&I;&L;&R)", SetLineAttributes},
      {73, "ChartGetFillAttributes(&L;&L;&I;&L)", GetFillAttributes},
      {74, "ChartSetFillAttributes(&L;&L;&I;&L)", SetFillAttributes},
      {75, "ChartSelectObjects(&L;&L;&I)", SelectObjects},
      {76, "ChartMoveObjects(&L;&L;&R;&R)", MoveObjects},
      {77, "ChartResizeObjects(&L;&L;&R;&R)", ResizeObjects},
      {99, "ChartAlignObjects(&L;&L;&I;&I)", AlignObjects},
      {100, "ChartGetTextSelection(&L;&I;&I)", GetTextSelection},
      {101, "ChartSetTextSelection(&L;&L;&I;&I)", SetTextSelection},
      {102, "ChartInsertField(&L;&L;&I;&I;&I;&I;&S)", InsertField},
      {103, "ChartInsertReference(&L;&L;&I;&I;&S;&S)", InsertReference},
      {118, "ChartSetLineAttributesArray(&L;&Y;&Y;&Y;&Y)", SetLineAttributesArray},
      {119, "ChartSetFillAttributesArray(&L;&Y;&Y;&Y)", SetFillAttributesArray},
  };
  return commands;
}

}  // namespace qzchart
