#include "plugins/chart/area/ObjectGeometry.h"

#include <algorithm>
#include <cstdlib>

#include "plugins/chart/area/GraphObjects.h"
#include "plugins/chart/area/TextObjects.h"

namespace qzchart {

namespace {

Fixed DegreesToRadians(int32_t degrees) { return FixDiv(IntToFixed(degrees), kFixedDegreesPerRadian); }

DocRect BoxOf(const DocPoint* points, size_t count) {
  DocRect r{points[0][0], points[0][1], points[0][0], points[0][1]};
  for (size_t i = 1; i < count; ++i) r = ExtendDocRect(r, points[i]);
  return r;
}

DocRect TransformedBox(const ChartTransform& t, std::vector<DocPoint> points) {
  if (points.empty()) return {};
  for (auto& p : points) p = ApplyTransform(t, p);
  return BoxOf(points.data(), points.size());
}

std::vector<DocPoint> ArcOutlineOf(const ChartObject& o, bool closed) {
  return ArcOutlinePoints(I32(o, field::kCenterX), I32(o, field::kCenterY), I32(o, field::kRadiusX),
                          I32(o, field::kRadiusY), I16(o, field::kStartAngle), I16(o, field::kArcAngle), closed);
}

int32_t ScaleAbout(int32_t origin, int32_t v, Fixed scale) {
  return Saturate32(int64_t(origin) + FixMul(Saturate32(int64_t(v) - origin), scale));
}

DocPoint ScalePoint(int32_t originX, int32_t originY, Fixed scaleX, Fixed scaleY, DocPoint p) {
  return {ScaleAbout(originY, p[0], scaleY), ScaleAbout(originX, p[1], scaleX)};
}

DocRect LineRect(const ChartObject& o) {
  const DocPoint pts[2] = {PointAt(o, field::kStartPoint), PointAt(o, field::kEndPoint)};
  return BoxOf(pts, 2);
}

}  // namespace

std::vector<ChartObject*> Pointers(const ObjectList& list) {
  std::vector<ChartObject*> out;
  out.reserve(list.size());
  for (const auto& o : list) out.push_back(o.get());
  return out;
}

ChartTransform EnterObjectSpace(const ChartTransform& base, const ChartObject& o) {
  const int16_t rotation = RotationOf(o);
  if (rotation == 0) return base;
  const DocPoint c = CentreOf(o.Bounds());
  ChartTransform t = base;
  TranslateTransform(t, -c[1], -c[0]);
  RotateTransform(t, IntToFixed(rotation));
  TranslateTransform(t, c[1], c[0]);
  return t;
}

ChartTransform EnterMappedObjectSpace(const ChartTransform& base, const ChartObject& o) {
  const int16_t rotation = RotationOf(o);
  if (rotation == 0) return base;
  const DocPoint c = ApplyTransform(base, CentreOf(o.Bounds()));
  ChartTransform t = base;
  TranslateTransform(t, -c[1], -c[0]);
  RotateTransform(t, IntToFixed(rotation));
  TranslateTransform(t, c[1], c[0]);
  return t;
}

std::array<DocPoint, 4> RotatedCorners(const ChartObject& o) {
  const DocRect b = o.Bounds();
  const ChartTransform t = EnterObjectSpace(ChartTransform{}, o);
  return {ApplyTransform(t, {b[0], b[1]}), ApplyTransform(t, {b[0], b[3]}), ApplyTransform(t, {b[2], b[3]}),
          ApplyTransform(t, {b[2], b[1]})};
}

DocRect ObjectBoundingBox(const ChartObject& o) {
  if (o.Kind() == kGroup) return ListBoundingBox(o.members, o.Bounds());
  if (RotationOf(o) == 0 || o.Kind() == kGraph) return o.Bounds();
  const ChartTransform t = EnterObjectSpace(ChartTransform{}, o);
  switch (o.Kind()) {
    case kPolygon: {
      std::vector<DocPoint> pts(o.points.begin(), o.points.end());
      return pts.empty() ? o.Bounds() : TransformedBox(t, std::move(pts));
    }
    case kOval: {
      auto pts = ArcOutlineOf(o, false);
      if (!IsFullOval(o)) pts.push_back({I32(o, field::kCenterY), I32(o, field::kCenterX)});
      return TransformedBox(t, std::move(pts));
    }
    case kLine: return TransformedBox(t, {PointAt(o, field::kStartPoint), PointAt(o, field::kEndPoint)});
    default: {
      const auto c = RotatedCorners(o);
      return BoxOf(c.data(), 4);
    }
  }
}

DocRect ListBoundingBox(const ObjectList& list, const DocRect& start) {
  if (list.empty()) return start;
  DocRect r = ObjectBoundingBox(*list[0]);
  for (size_t i = 1; i < list.size(); ++i) {
    const DocRect b = ObjectBoundingBox(*list[i]);
    r = {std::max(r[0], b[0]), std::min(r[1], b[1]), std::min(r[2], b[2]), std::max(r[3], b[3])};
  }
  return r;
}

bool ObjectIntersectsRect(const DocRect& r, const ChartObject& o) { return DocRectsMeet(ObjectBoundingBox(o), r); }

std::vector<DocPoint> ArcOutlinePoints(int32_t centerX, int32_t centerY, int32_t radiusX, int32_t radiusY,
                                       int16_t startAngle, int16_t arcAngle, bool closed) {
  const Fixed end = DegreesToRadians(int32_t(startAngle) + arcAngle);
  const Fixed step = DegreesToRadians(arcAngle) / 48;
  std::vector<DocPoint> pts;
  pts.reserve(51);
  for (int i = 0; i <= 48; ++i) {
    const Fixed a = Saturate32(int64_t(end) - int64_t(step) * i);
    pts.push_back({Saturate32(int64_t(centerY) + FracMul(radiusY, FracSin(a))),
                   Saturate32(int64_t(centerX) + FracMul(radiusX, FracCos(a)))});
  }
  if (closed && std::abs(int(arcAngle)) < 360) {
    pts.push_back({centerY, centerX});
    pts.push_back(pts[0]);
  }
  return pts;
}

DocRect ArcBounds(const ChartObject& arc) {
  auto pts = ArcOutlineOf(arc, false);
  if (!IsFullOval(arc)) pts.push_back({I32(arc, field::kCenterY), I32(arc, field::kCenterX)});
  return BoxOf(pts.data(), pts.size());
}

void RecomputeBounds(ChartObject& o) {
  switch (o.Kind()) {
    case kPolygon:
      if (!o.points.empty()) o.SetBounds(BoxOf(o.points.data(), o.points.size()));
      break;
    case kOval: o.SetBounds(ArcBounds(o)); break;
    case kLine: o.SetBounds(LineRect(o)); break;
    case kGroup:
      if (!o.members.empty()) o.SetBounds(ListBoundingBox(o.members, o.Bounds()));
      break;
    default: break;
  }
}

void RecomputeBoundsDeep(ObjectList& list) {
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if ((*it)->Kind() == kGroup) RecomputeBoundsDeep((*it)->members);
    RecomputeBounds(**it);
  }
}

void MoveObjectBy(ChartObject& o, int32_t dx, int32_t dy) {
  if (dx == 0 && dy == 0) return;
  const DocRect b = o.Bounds();
  o.SetBounds({Saturate32(int64_t(b[0]) + dy), Saturate32(int64_t(b[1]) + dx), Saturate32(int64_t(b[2]) + dy),
               Saturate32(int64_t(b[3]) + dx)});
  auto moved = [&](DocPoint p) { return DocPoint{Saturate32(int64_t(p[0]) + dy), Saturate32(int64_t(p[1]) + dx)}; };
  switch (o.Kind()) {
    case kPolygon:
      for (auto& p : o.points) p = moved(p);
      break;
    case kOval: {
      const DocPoint c = moved({I32(o, field::kCenterY), I32(o, field::kCenterX)});
      SetI32(o, field::kCenterY, c[0]);
      SetI32(o, field::kCenterX, c[1]);
      break;
    }
    case kLine:
      SetPointAt(o, field::kStartPoint, moved(PointAt(o, field::kStartPoint)));
      SetPointAt(o, field::kEndPoint, moved(PointAt(o, field::kEndPoint)));
      break;
    case kGroup:
      for (auto it = o.members.rbegin(); it != o.members.rend(); ++it) MoveObjectBy(**it, dx, dy);
      break;
    default: break;
  }
  MarkModified(o);
}

DocRect ScaleRect(int32_t originX, int32_t originY, Fixed scaleX, Fixed scaleY, const DocRect& r) {
  DocRect s{ScaleAbout(originY, r[0], scaleY), ScaleAbout(originX, r[1], scaleX), ScaleAbout(originY, r[2], scaleY),
            ScaleAbout(originX, r[3], scaleX)};
  if (s[0] < s[2]) std::swap(s[0], s[2]);
  if (s[1] > s[3]) std::swap(s[1], s[3]);
  return s;
}

void ScaleArc(int32_t originX, int32_t originY, Fixed scaleX, Fixed scaleY, ChartObject& arc) {
  const DocPoint c = ScalePoint(originX, originY, scaleX, scaleY, {I32(arc, field::kCenterY), I32(arc, field::kCenterX)});
  SetI32(arc, field::kCenterY, c[0]);
  SetI32(arc, field::kCenterX, c[1]);
  const Fixed ry = FixMul(I32(arc, field::kRadiusY), scaleY), rx = FixMul(I32(arc, field::kRadiusX), scaleX);
  SetI32(arc, field::kRadiusY, ry == INT32_MIN ? INT32_MAX : std::abs(ry));
  SetI32(arc, field::kRadiusX, rx == INT32_MIN ? INT32_MAX : std::abs(rx));
  const int16_t arcAngle = I16(arc, field::kArcAngle);
  if (rx < 0) SetI16(arc, field::kStartAngle, int16_t((540 - I16(arc, field::kStartAngle) - arcAngle) % 360));
  if (ry < 0) {
    const int r = (I16(arc, field::kStartAngle) + arcAngle) % 360;
    SetI16(arc, field::kStartAngle, int16_t(r >= 1 ? 360 - r : -r));
  }
  arc.SetBounds(ArcBounds(arc));
}

void ScaleObject(int32_t originX, int32_t originY, Fixed scaleX, Fixed scaleY, bool& reBounded, ChartObject& o) {
  reBounded = false;
  switch (o.Kind()) {
    case kText:
      SetTextBounds(ScaleRect(originX, originY, scaleX, scaleY, o.Bounds()), o);
      reBounded = true;
      break;
    case kGraph:
      SetGraphObjectRect(false, ScaleRect(originX, originY, scaleX, scaleY, o.Bounds()), o);
      reBounded = true;
      break;
    case kPolygon:
      for (auto& p : o.points) p = ScalePoint(originX, originY, scaleX, scaleY, p);
      RecomputeBounds(o);
      break;
    case kOval: ScaleArc(originX, originY, scaleX, scaleY, o); break;
    case kLine:
      SetPointAt(o, field::kStartPoint, ScalePoint(originX, originY, scaleX, scaleY, PointAt(o, field::kStartPoint)));
      SetPointAt(o, field::kEndPoint, ScalePoint(originX, originY, scaleX, scaleY, PointAt(o, field::kEndPoint)));
      RecomputeBounds(o);
      break;
    case kGroup: {
      bool any = false;
      for (auto it = o.members.rbegin(); it != o.members.rend(); ++it) {
        bool member = false;
        ScaleObject(originX, originY, scaleX, scaleY, member, **it);
        any = any || member;
      }
      if (any) {
        RecomputeBounds(o);
        reBounded = true;
      } else {
        o.SetBounds(ScaleRect(originX, originY, scaleX, scaleY, o.Bounds()));
      }
      break;
    }
    case kPicture:
    case kDataFrame:
      o.SetBounds(ScaleRect(originX, originY, scaleX, scaleY, o.Bounds()));
      o.imageCache.reset();
      break;
    default: o.SetBounds(ScaleRect(originX, originY, scaleX, scaleY, o.Bounds())); break;
  }
  MarkModified(o);
}

void MapObjectToRect(const DocRect& r, ChartObject& o) {
  const DocRect old = o.Bounds();
  MoveObjectBy(o, Saturate32(int64_t(r[1]) - old[1]), Saturate32(int64_t(r[0]) - old[0]));
  const int64_t oldW = int64_t(old[3]) - old[1], oldH = int64_t(old[0]) - old[2];
  const int32_t w = r[3] == r[1] ? kFlatExtent : Saturate32(int64_t(r[3]) - r[1]);
  const int32_t h = r[0] == r[2] ? kFlatExtent : Saturate32(int64_t(r[0]) - r[2]);
  const Fixed scaleX = oldW == 0 ? 0 : Saturate32((int64_t(w) << 16) / oldW);
  const Fixed scaleY = oldH == 0 ? 0 : Saturate32((int64_t(h) << 16) / oldH);
  DocRect to = r;
  if (r[3] == r[1]) to[3] = Saturate32(int64_t(r[1]) + kFlatExtent);
  if (r[0] == r[2]) to[2] = Saturate32(int64_t(r[0]) - kFlatExtent);
  bool reBounded = false;
  ScaleObject(r[1], r[0], scaleX, scaleY, reBounded, o);
  if (reBounded) RecomputeBounds(o);
  else o.SetBounds(to);
}

void SetObjectBounds(const DocRect& r, ChartObject& o) {
  switch (o.Kind()) {
    case kText: SetTextBounds(r, o); break;
    case kPicture:
    case kDataFrame:
      o.SetBounds(r);
      o.imageCache.reset();
      break;
    case kGraph: SetGraphObjectRect(false, r, o); break;
    case kRectangle: o.SetBounds(r); break;
    default: MapObjectToRect(r, o); break;
  }
  MarkModified(o);
}

DocRect SetWidth(int32_t width, int anchor, DocRect r) {
  const int32_t w = std::clamp(width, kMinimumSide, kMaximumSide);
  switch (anchor) {
    case 1: r[3] = Saturate32(int64_t(r[1]) + w); break;
    case 2:
      r[1] = Saturate32((int64_t(r[1]) + r[3]) / 2 - w / 2);
      r[3] = Saturate32(int64_t(r[1]) + w);
      break;
    case 3: r[1] = Saturate32(int64_t(r[3]) - w); break;
    default: break;
  }
  return r;
}

DocRect SetHeight(int32_t height, int anchor, DocRect r) {
  const int32_t h = std::clamp(height, kMinimumSide, kMaximumSide);
  switch (anchor) {
    case 1: r[2] = Saturate32(int64_t(r[0]) - h); break;
    case 2:
      r[0] = Saturate32((int64_t(r[0]) + r[2]) / 2 + h / 2);
      r[2] = Saturate32(int64_t(r[0]) - h);
      break;
    case 3: r[0] = Saturate32(int64_t(r[2]) + h); break;
    default: break;
  }
  return r;
}

uint32_t ResizeObject(bool absolute, int anchorH, int anchorV, int32_t width, int32_t height, ChartObject& o) {
  const DocRect b = o.Bounds();
  const int32_t w = Saturate32(int64_t(b[3]) - b[1]), h = Saturate32(int64_t(b[0]) - b[2]);
  if (absolute && width < 0) anchorH = 0;
  if (absolute && height < 0) anchorV = 0;
  int32_t newW = w, newH = h;
  if (anchorH != 0 && w > 0) newW = absolute ? width : Saturate32(std::max<int64_t>(0, int64_t(w) + width));
  if (anchorV != 0 && h > 0) newH = absolute ? height : Saturate32(std::max<int64_t>(0, int64_t(h) + height));
  if (newW != w || newH != h) {
    bool independent = true;
    if (o.Kind() == kGroup) {
      int16_t rotation = 0;
      independent = GroupRotation(o.members, rotation) == 0 && rotation == RotationOf(o);
    }
    DocRect copy = b;
    if (independent) {
      copy = SetHeight(newH, anchorV, SetWidth(newW, anchorH, copy));
    } else if (anchorH != 0 && w > 0) {
      const Fixed f = FixDiv(newW, w);
      copy = SetHeight(FixMul(h, f), anchorV ? anchorV : 1, SetWidth(newW, anchorH, copy));
    } else if (h > 0) {
      const Fixed f = FixDiv(newH, h);
      copy = SetWidth(FixMul(w, f), anchorH ? anchorH : 1, SetHeight(newH, anchorV, copy));
    }
    SetObjectBounds(copy, o);
  }
  MarkModified(o);
  return kChangedResized;
}

uint32_t ResizeObjects(bool absolute, int anchorH, int anchorV, int32_t width, int32_t height, ObjectList& list) {
  uint32_t bits = 0;
  for (auto& o : list) bits |= ResizeObject(absolute, anchorH, anchorV, width, height, *o);
  return bits;
}

void ScaleObjectSize(int anchorH, int anchorV, Fixed scaleX, Fixed scaleY, ChartObject& o) {
  const DocRect b = o.Bounds();
  const int32_t w = Saturate32(int64_t(b[3]) - b[1]), h = Saturate32(int64_t(b[0]) - b[2]);
  const int32_t nw = FixMul(w, scaleX), nh = FixMul(h, scaleY);
  if (nw != w || nh != h) ResizeObject(true, anchorH, anchorV, nw, nh, o);
}

int GroupRotation(const ObjectList& list, int16_t& value) {
  int answer = 2;
  value = 0;
  for (const auto& o : list) {
    int16_t r = 0;
    if (o->Kind() == kGroup) {
      const int inner = GroupRotation(o->members, r);
      if (inner == 1) {
        value = 0;
        return 1;
      }
      if (inner == 2) continue;
    } else {
      r = RotationOf(*o);
      if (r < 0) r = int16_t(r + 360);
    }
    if (answer == 2) {
      answer = 0;
      value = r;
    } else if (r != value) {
      value = 0;
      return 1;
    }
  }
  return answer;
}

void RotateObject(ChartObject& o, int32_t angle, bool absolute, bool aroundPoint, int32_t pointX, int32_t pointY) {
  const int32_t old = RotationOf(o);
  int32_t now = absolute ? angle : old + angle;
  now %= 360;
  if (now < 0) now += 360;
  const int32_t delta = absolute ? angle - old : angle;
  const DocPoint c = CentreOf(o.Bounds());
  const DocPoint pivot = aroundPoint ? DocPoint{pointY, pointX} : c;
  DocPoint moved = c;
  if (aroundPoint && c != pivot) moved = RotatePointAbout(c, pivot, delta);
  if (o.Kind() == kGroup) {
    for (auto it = o.members.rbegin(); it != o.members.rend(); ++it)
      RotateObject(**it, delta, false, true, pivot[1], pivot[0]);
    RecomputeBounds(o);
  } else if (moved != c) {
    MoveObjectBy(o, Saturate32(int64_t(moved[1]) - c[1]), Saturate32(int64_t(moved[0]) - c[0]));
  }
  if (o.Kind() == kText || o.Kind() == kPicture || o.Kind() == kDataFrame) o.imageCache.reset();
  SetRotation(o, int16_t(now));
  MarkModified(o);
}

uint32_t RotateObjects(bool absolute, int32_t angle, const std::vector<ChartObject*>& list) {
  for (auto it = list.rbegin(); it != list.rend(); ++it) RotateObject(**it, angle, absolute, false, 0, 0);
  return list.empty() ? 0 : kChangedRotated;
}

DocPoint AlignmentReference(int modeH, int modeV, const DocRect& r) {
  const DocPoint c = CentreOf(r);
  const int32_t x = modeH == 1 ? r[1] : modeH == 2 ? c[1] : modeH == 3 ? r[3] : 0;
  const int32_t y = modeV == 1 ? r[0] : modeV == 2 ? c[0] : modeV == 3 ? r[2] : 0;
  return {y, x};
}

uint32_t AlignObjects(int modeH, int modeV, int32_t targetX, int32_t targetY, const std::vector<ChartObject*>& list) {
  uint32_t bits = 0;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    const DocPoint ref = AlignmentReference(modeH, modeV, ObjectBoundingBox(**it));
    if (ref[1] == targetX && ref[0] == targetY) continue;
    MarkModified(**it);
    MoveObjectBy(**it, Saturate32(int64_t(targetX) - ref[1]), Saturate32(int64_t(targetY) - ref[0]));
    bits = kChangedAligned;
  }
  return bits;
}

}  // namespace qzchart
