// The 3D triangle chart (type 104): each value a triangular prism as wide as its category's slot,
// its apex at the value's height (or, flipped, its flat side there and the apex on the floor).
#include <cmath>

#include "plugins/chart/render/Chart3DData.h"

namespace qzchart {

using namespace vuzorere;

void DrawTriangles3D(Port3D& port, GraphRecord& g, int mode, QDPoint point, int32_t index, Hit3D& hit) {
  const Box3D b = Box3DOf(g);
  if (!b.ok || g.rec.size() < graph3d::kOptions + 6) return;
  const uint8_t* o = g.rec.data() + graph3d::kOptions;
  const bool flip = o[0] != 0, plotZero = o[1] != 0;
  const int32_t n = b.n;
  const Fixed xSlot = (b.v.xMax - b.v.xMin) / b.c, zSlot = (b.v.zMax - b.v.zMin) / n;
  const Fixed t = Thickness3D(zSlot, o[3] != 0, GetAt<int16_t>(o, 4)), zOff = (zSlot - t) >> 1;
  auto prism = [&](int32_t s, int32_t c) -> bool {
    const double value = Value3D(g, b, s - 1, c - 1);
    if (!std::isfinite(value)) return false;
    const Fixed K = ValueY3D(b, value) - b.v.yMin;
    if (K <= 0 && !plotZero) return false;
    const Fixed x = b.v.xMin + (c - 1) * xSlot, xm = Fixed((2 * int64_t(x) + xSlot) >> 1), top = b.v.yMin + K;
    const Fixed z = b.v.zMin + (s - 1) * zSlot + zOff;
    const Fixed yA = flip ? top : b.v.yMin, yB = flip ? b.v.yMin : top;
    const Point3D P0{x, yA, z}, P1{x, yA, z + t}, P2{x + xSlot, yA, z}, P3{x + xSlot, yA, z + t}, P4{xm, yB, z},
        P5{xm, yB, z + t};
    const std::vector<Point3D> triangle{P0, P4, P2}, right{P2, P3, P5, P4},
        third = flip ? std::vector<Point3D>{P0, P1, P3, P2} : std::vector<Point3D>{P0, P1, P5, P4};
    if (mode == kHandles3D) {
      if (index == s) Handles3D(port, b, triangle);
      if (t > 0 && index == s + n) Handles3D(port, b, right);
      if (t > 0 && index == s + 2 * n) Handles3D(port, b, third);
      return false;
    }
    if (mode == kDraw3D) {
      if (t > 0) {
        Face3D(port, g, mode, point, third, s + 2 * n, hit, c, s);
        Face3D(port, g, mode, point, right, s + n, hit, c, s);
      }
      Face3D(port, g, mode, point, triangle, s, hit, c, s);
      return false;
    }
    if (Face3D(port, g, mode, point, triangle, s, hit, c, s)) return true;
    return t > 0 && (Face3D(port, g, mode, point, right, s + n, hit, c, s) ||
                     Face3D(port, g, mode, point, third, s + 2 * n, hit, c, s));
  };
  if (mode == kDraw3D) {
    for (int32_t s = n; s >= 1; --s)
      for (int32_t c = 1; c <= b.c; ++c) prism(s, c);
  } else if (mode == kHit3D) {
    for (int32_t s = 1; s <= n; ++s)
      for (int32_t c = b.c; c >= 1; --c)
        if (prism(s, c)) return;
  } else if (index >= 1) {
    const int32_t s = (index - 1) % n + 1;
    for (int32_t c = 1; c <= b.c; ++c) prism(s, c);
  }
}

}  // namespace qzchart
