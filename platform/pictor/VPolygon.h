#pragma once
#include <vector>

#include "platform/pictor/VRect.h"

namespace nexa {

// An ordered list of points, open or closed.
class VPolygon {
 public:
  VPolygon() = default;
  explicit VPolygon(const VRect& rect);  // the four corners, clockwise from the top left

  void AddPoint(const VPoint& point);
  void AddPoint(GReal x, GReal y) { AddPoint(VPoint(x, y)); }
  // From the last point added (from the origin when empty).
  void AddPointRelative(GReal dx, GReal dy);
  // Repeats the first point when there are more than two and the outline is not closed yet.
  void Close();
  void Clear() { fPoints.clear(); }

  sLONG GetPointCount() const { return sLONG(fPoints.size()); }
  const std::vector<VPoint>& GetPoints() const { return fPoints; }
  const VPoint& GetPoint(sLONG index) const { return fPoints[size_t(index)]; }  // 0-based
  bool IsEmpty() const { return fPoints.empty(); }
  VRect GetBounds() const;
  void Translate(GReal dx, GReal dy);

 private:
  std::vector<VPoint> fPoints;
};

}  // namespace nexa
