#include "platform/pictor/VPolygon.h"

#include <algorithm>

namespace nexa {

VPolygon::VPolygon(const VRect& r) {
  AddPoint(r.GetLeft(), r.GetTop());
  AddPoint(r.GetRight(), r.GetTop());
  AddPoint(r.GetRight(), r.GetBottom());
  AddPoint(r.GetLeft(), r.GetBottom());
}

void VPolygon::AddPoint(const VPoint& point) { fPoints.push_back(point); }

void VPolygon::AddPointRelative(GReal dx, GReal dy) {
  VPoint p = fPoints.empty() ? VPoint() : fPoints.back();
  p.Offset(dx, dy);
  AddPoint(p);
}

void VPolygon::Close() {
  if (fPoints.size() > 2 && fPoints.front() != fPoints.back()) fPoints.push_back(fPoints.front());
}

VRect VPolygon::GetBounds() const {
  if (fPoints.empty()) return {};
  GReal left = fPoints[0].GetX(), right = left, top = fPoints[0].GetY(), bottom = top;
  for (const VPoint& p : fPoints) {
    left = std::min(left, p.GetX());
    right = std::max(right, p.GetX());
    top = std::min(top, p.GetY());
    bottom = std::max(bottom, p.GetY());
  }
  return VRect::FromEdges(left, top, right, bottom);
}

void VPolygon::Translate(GReal dx, GReal dy) {
  for (VPoint& p : fPoints) p.Offset(dx, dy);
}

}  // namespace nexa
