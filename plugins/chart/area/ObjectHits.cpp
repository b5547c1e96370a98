#include "plugins/chart/area/ObjectHits.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "platform/vuzorere/quickdraw/QDCairo.h"

namespace qzchart {

using namespace vuzorere;

namespace {

constexpr int32_t kBoxMargin = 8192;
constexpr int32_t kTextMargin = 6144;
constexpr int kHandleTolerance = 2;
constexpr uint32_t kWhitePixel = 0xFFFFFF;

DocRect HitBox(const ChartObject& o) {
  DocRect box = o.Bounds();
  if (RotationOf(o) != 0 && o.Kind() != kGroup) {
    const auto c = RotatedCorners(o);
    box = {c[0][0], c[0][1], c[0][0], c[0][1]};
    for (const DocPoint& p : c) box = ExtendDocRect(box, p);
  }
  return InsetDocRect(box, -kBoxMargin, -kBoxMargin);
}

bool Inside(const DocRect& r, DocPoint p) { return p[1] >= r[1] && p[1] <= r[3] && p[0] <= r[0] && p[0] >= r[2]; }

// Whether drawing paints the pixel: the drawing recorded, then played into a 16 x 1 bitmap
// whose first pixel is the clicked one.
bool PaintsPixel(DrawState& s, QDPoint pt, const std::function<void(DrawState&)>& draw) {
  QDPort hitPort;
  hitPort.OpenPicture(QDRect{pt.v, pt.h, QDClamp16(pt.v + 1), QDClamp16(pt.h + 16)});
  DrawState h = s;
  h.port = &hitPort;
  h.hitDrawing = true;
  h.hitTesting = true;
  draw(h);
  std::unique_ptr<QDPicture> picture = hitPort.ClosePicture();
  uint32_t row[16];
  std::fill(std::begin(row), std::end(row), kWhitePixel);
  if (!picture || QDCairoDrawInto(*picture, row, 16, 16, 1) != 0) return false;
  return (row[0] & 0xFFFFFF) != kWhitePixel;
}

ChartObject* HitList(DrawState& s, QDPoint pixel, DocPoint world, ObjectList& list) {
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    ChartObject& o = **it;
    if (IsHidden(o) || !Inside(HitBox(o), world)) continue;
    switch (o.Kind()) {
      case kText:
      case kPicture:
      case kGraph:
      case kDataFrame:
        if (RotationOf(o) != 0 && o.Kind() != kGraph) {
          const auto c = RotatedCorners(o);
          std::vector<QDPoint> poly;
          for (const DocPoint& p : c) poly.push_back(s.view.DocPointToPixel(p));
          poly.push_back(poly.front());
          if (PaintsPixel(s, pixel, [&](DrawState& h) { h.port->PaintPoly(poly); })) return &o;
        } else if (Inside(o.Bounds(), world)) {
          return &o;
        }
        break;
      case kGroup:
        if (HitList(s, pixel, world, o.members)) return &o;
        break;
      case kRectangle:
      case kPolygon:
      case kOval:
      case kLine:
        if (PaintsPixel(s, pixel, [&](DrawState& h) { DrawObject(h, o); })) return &o;
        break;
      default: break;
    }
  }
  return nullptr;
}

bool Near(QDPoint a, QDPoint b) { return std::abs(a.h - b.h) <= kHandleTolerance && std::abs(a.v - b.v) <= kHandleTolerance; }

QDPoint PixelOf(const DrawState& s, const ChartObject& o, DocPoint p) {
  const DocPoint t = ApplyTransform(EnterObjectSpace(s.view.transform, o), p);
  return QDPoint{QDClamp16(s.view.DocVToPixel(t[0])), QDClamp16(s.view.DocHToPixel(t[1]))};
}

DocPoint ArcPoint(const ChartObject& o, int32_t degrees) {
  const double a = degrees * std::numbers::pi / 180;
  return {Saturate32(std::llround(I32(o, field::kCenterY) + I32(o, field::kRadiusY) * std::sin(a))),
          Saturate32(std::llround(I32(o, field::kCenterX) + I32(o, field::kRadiusX) * std::cos(a)))};
}

std::vector<QDPoint> PointHandles(const DrawState& s, const ChartObject& o) {
  std::vector<QDPoint> out;
  switch (o.Kind()) {
    case kLine:
      out.push_back(PixelOf(s, o, PointAt(o, field::kStartPoint)));
      out.push_back(PixelOf(s, o, PointAt(o, field::kEndPoint)));
      break;
    case kPolygon:
      for (const auto& p : o.points) out.push_back(PixelOf(s, o, p));
      break;
    case kOval: {
      const int16_t start = I16(o, field::kStartAngle);
      out.push_back(PixelOf(s, o, ArcPoint(o, start)));
      out.push_back(PixelOf(s, o, ArcPoint(o, start + I16(o, field::kArcAngle))));
      break;
    }
    default: break;
  }
  return out;
}

}  // namespace

std::array<QDPoint, 8> BoundsHandlePoints(const DrawState& s, const ChartObject& o) {
  const DocRect b = o.Bounds();
  const QDPoint c[4] = {PixelOf(s, o, {b[0], b[1]}), PixelOf(s, o, {b[0], b[3]}), PixelOf(s, o, {b[2], b[3]}),
                        PixelOf(s, o, {b[2], b[1]})};
  std::array<QDPoint, 8> out;
  for (int i = 0; i < 4; ++i) {
    const QDPoint a = c[i], n = c[(i + 1) % 4];
    out[size_t(2 * i)] = a;
    out[size_t(2 * i + 1)] = QDPoint{int16_t((a.v + n.v) / 2), int16_t((a.h + n.h) / 2)};
  }
  return out;
}

void PaintHandle(DrawState& s, QDPoint at) {
  s.port->PaintRect(QDRect{QDClamp16(at.v - 2), QDClamp16(at.h - 2), QDClamp16(at.v + 3), QDClamp16(at.h + 3)});
}

void DrawHandlesByKind(DrawState& s, int mode, ChartObject& o) {
  if (IsHidden(o)) return;
  if (o.Kind() == kText && HasFlag(o, kFlagEditing)) return;
  const bool points = o.Kind() == kLine || (mode == kHandlesReshape && (o.Kind() == kPolygon || (o.Kind() == kOval && !IsFullOval(o))));
  if (points) {
    for (const QDPoint& p : PointHandles(s, o)) PaintHandle(s, p);
    return;
  }
  for (const QDPoint& p : BoundsHandlePoints(s, o)) PaintHandle(s, p);
}

void DrawHandlesInRect(DrawState& s, const DocRect& r, int mode, ObjectList& list) {
  s.port->PenPat(kPatternBlack);
  s.port->PenMode(kPatXor);
  for (auto& o : list)
    if (ObjectIntersectsRect(r, *o)) DrawHandlesByKind(s, mode, *o);
  s.port->PenMode(kPatCopy);
}

ChartObject* ObjectAtPoint(DrawState& s, QDPoint pt, ObjectList& list) {
  return HitList(s, pt, s.view.PixelToDocPoint(pt), list);
}

bool HitObjectHandle(DrawState& s, QDPoint pt, ChartObject& o, int mode, HandleHit& hit) {
  hit = HandleHit{};
  hit.hitObject = &o;
  const bool pointKind = o.Kind() == kLine || (mode == kHandlesReshape && (o.Kind() == kPolygon || (o.Kind() == kOval && !IsFullOval(o))));
  if (pointKind) {
    const std::vector<QDPoint> handles = PointHandles(s, o);
    // An arc's end is tried before its start; elsewhere the lowest index wins.
    const bool arc = o.Kind() == kOval;
    for (size_t k = 0; k < handles.size(); ++k) {
      const size_t i = arc ? handles.size() - 1 - k : k;
      if (!Near(pt, handles[i])) continue;
      hit.hitCode = o.Kind() == kLine && mode != kHandlesBounds ? uint8_t(mode) : 3;
      hit.pointIndex = int16_t(i + 1);
      hit.handlePoint = handles[i];
      return true;
    }
    if (o.Kind() == kLine) return false;
    return false;
  }
  static constexpr uint8_t kEdgesH[8] = {2, 0, 8, 8, 8, 0, 2, 2};
  static constexpr uint8_t kEdgesV[8] = {1, 1, 1, 0, 4, 4, 4, 0};
  const std::array<QDPoint, 8> handles = BoundsHandlePoints(s, o);
  const DocRect b = o.Bounds();
  const DocPoint c = CentreOf(b);
  const int32_t ys[8] = {b[0], b[0], b[0], c[0], b[2], b[2], b[2], c[0]};
  const int32_t xs[8] = {b[1], c[1], b[3], b[3], b[3], c[1], b[1], b[1]};
  for (int i = 7; i >= 0; --i) {
    if (!Near(pt, handles[size_t(i)])) continue;
    hit.hitCode = uint8_t(o.Kind() == kOval && mode == kHandlesReshape ? kHandlesBounds : mode);
    hit.edgesH = kEdgesH[i];
    hit.edgesV = kEdgesV[i];
    hit.handleY = ys[i];
    hit.handleX = xs[i];
    hit.handlePoint = handles[size_t(i)];
    return true;
  }
  return false;
}

bool HitHandleAt(DrawState& s, QDPoint pt, ObjectList& list, int mode, HandleHit& hit) {
  hit = HandleHit{};
  const DocPoint world = s.view.PixelToDocPoint(pt);
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    ChartObject& o = **it;
    if (IsHidden(o) || !Inside(HitBox(o), world)) continue;
    if (HitObjectHandle(s, pt, o, mode, hit)) return true;
  }
  hit = HandleHit{};
  return false;
}

ChartObject* TextObjectAt(DocPoint world, ChartObject* current, ObjectList& list) {
  if (current && Inside(InsetDocRect(current->Bounds(), -kTextMargin, -kTextMargin), world)) return current;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    ChartObject& o = **it;
    if (o.Kind() != kText || RotationOf(o) != 0 || IsHidden(o)) continue;
    if (Inside(InsetDocRect(o.Bounds(), -kTextMargin, -kTextMargin), world)) return &o;
  }
  return nullptr;
}

}  // namespace qzchart
