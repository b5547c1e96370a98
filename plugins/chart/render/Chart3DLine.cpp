// The 3D line chart (type 101): each series a flat ribbon along its profile, a quadrilateral per
// pair of neighbouring categories, cut at the top and the bottom of the box.
#include <cmath>

#include "plugins/chart/render/Chart3DData.h"

namespace qzchart {

using namespace vuzorere;

bool ClipSegmentToBand(Fixed& x0, Fixed& y0, Fixed& x1, Fixed& y1, Fixed top, Fixed bottom) {
  if ((y0 > top && y1 > top) || (y0 < bottom && y1 < bottom)) return false;
  auto towards = [](Fixed xa, Fixed ya, Fixed xb, Fixed yb, Fixed level) {
    return Fixed(xa + FixMul(xb - xa, FixDiv(level - ya, yb - ya)));
  };
  if (y0 > top) {
    x0 = towards(x0, y0, x1, y1, top);
    y0 = top;
  } else if (y0 < bottom) {
    x0 = towards(x0, y0, x1, y1, bottom);
    y0 = bottom;
  }
  if (y1 > top) {
    x1 = towards(x0, y0, x1, y1, top);
    y1 = top;
  } else if (y1 < bottom) {
    x1 = towards(x0, y0, x1, y1, bottom);
    y1 = bottom;
  }
  return true;
}

void DrawLines3D(Port3D& port, GraphRecord& g, int mode, QDPoint point, int32_t index, Hit3D& hit) {
  const Box3D b = Box3DOf(g);
  if (!b.ok || b.c < 2 || g.rec.size() < graph3d::kOptions + 4) return;
  const uint8_t* o = g.rec.data() + graph3d::kOptions;
  const Fixed xSlot = (b.v.xMax - b.v.xMin) / b.c, zSlot = (b.v.zMax - b.v.zMin) / b.n;
  const Fixed t = Thickness3D(zSlot, o[1] != 0, GetAt<int16_t>(o, 2)), zOff = (zSlot - t) >> 1;
  auto x = [&](int32_t i) { return b.v.xMin + (xSlot >> 1) + (i - 1) * xSlot; };
  // The pair ending at category i (2 .. c); false when it draws nothing.
  auto pair = [&](int32_t s, int32_t i, std::vector<Point3D>& quad) {
    const double a = Value3D(g, b, s - 1, i - 2), c = Value3D(g, b, s - 1, i - 1);
    if (!std::isfinite(a) || !std::isfinite(c)) return false;
    Fixed x0 = x(i - 1), y0 = ValueY3D(b, a), x1 = x(i), y1 = ValueY3D(b, c);
    if (!ClipSegmentToBand(x0, y0, x1, y1, b.v.yMax, b.v.yMin)) return false;
    const Fixed z = b.v.zMin + (s - 1) * zSlot + zOff;
    quad = {{x0, y0, z}, {x0, y0, z + t}, {x1, y1, z + t}, {x1, y1, z}};
    return true;
  };
  std::vector<Point3D> quad;
  if (mode == kDraw3D) {
    for (int32_t s = b.n; s >= 1; --s)
      for (int32_t i = 2; i <= b.c; ++i)
        if (pair(s, i, quad)) Face3D(port, g, mode, point, quad, s, hit, 0, s);
  } else if (mode == kHit3D) {
    for (int32_t s = 1; s <= b.n; ++s)
      for (int32_t i = b.c; i >= 2; --i)
        if (pair(s, i, quad) && Face3D(port, g, mode, point, quad, s, hit, 0, s)) return;
  } else if (index >= 1 && index <= b.n) {
    for (int32_t i = 2; i <= b.c; ++i) {
      if (!pair(index, i, quad)) continue;
      if (i == b.c) Handles3D(port, b, quad);
      else Handles3D(port, b, {quad[0], quad[1]});
    }
  }
}

}  // namespace qzchart
