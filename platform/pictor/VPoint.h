#pragma once
#include "platform/pictor/PictorTypes.h"

namespace nexa {

class VPoint {
 public:
  VPoint() = default;
  VPoint(GReal x, GReal y) : fX(x), fY(y) {}

  GReal GetX() const { return fX; }
  GReal GetY() const { return fY; }
  void GetCoords(GReal& x, GReal& y) const { x = fX; y = fY; }
  void SetX(GReal x) { fX = x; }
  void SetY(GReal y) { fY = y; }
  void SetCoords(GReal x, GReal y) { fX = x; fY = y; }
  void Offset(GReal dx, GReal dy) { fX += dx; fY += dy; }

  bool operator==(const VPoint& other) const { return fX == other.fX && fY == other.fY; }
  bool operator!=(const VPoint& other) const { return !(*this == other); }

 private:
  GReal fX = 0;
  GReal fY = 0;
};

}  // namespace nexa
