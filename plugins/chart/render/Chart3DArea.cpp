// The 3D area chart (type 102): each series a ribbon standing in the box, its front the area
// under its profile, its top a band along the profile and its right end closed by a cap.
#include <cmath>

#include "plugins/chart/render/Chart3DData.h"

namespace qzchart {

using namespace vuzorere;

void DrawAreas3D(Port3D& port, GraphRecord& g, int mode, QDPoint point, int32_t index, Hit3D& hit) {
  const Box3D b = Box3DOf(g);
  if (!b.ok || b.c < 2 || g.rec.size() < graph3d::kOptions + 4) return;
  const uint8_t* o = g.rec.data() + graph3d::kOptions;
  const Fixed xStep = (b.v.xMax - b.v.xMin) / (b.c - 1), zSlot = (b.v.zMax - b.v.zMin) / b.n;
  const Fixed t = Thickness3D(zSlot, o[1] != 0, GetAt<int16_t>(o, 2)), zOff = (zSlot - t) >> 1;
  const int32_t n = b.n;
  auto x = [&](int32_t i) { return i == b.c ? b.v.xMax : b.v.xMin + (i - 1) * xStep; };
  // A value that is not finite lies on the floor, as one at or below the axis minimum does.
  auto y = [&](int32_t s, int32_t i) {
    const double v = Value3D(g, b, s - 1, i - 1);
    return std::isfinite(v) ? ValueY3D(b, v) : b.v.yMin;
  };
  auto series = [&](int32_t s) -> bool {
    const Fixed z = b.v.zMin + (s - 1) * zSlot + zOff;
    std::vector<Point3D> front{{b.v.xMin, b.v.yMin, z}};
    for (int32_t i = 1; i <= b.c; ++i) front.push_back({x(i), y(s, i), z});
    front.push_back({b.v.xMax, b.v.yMin, z});
    const std::vector<Point3D> cap{{b.v.xMax, y(s, b.c), z}, {b.v.xMax, y(s, b.c), z + t}, {b.v.xMax, b.v.yMin, z + t},
                                   {b.v.xMax, b.v.yMin, z}};
    auto band = [&](int32_t i) {
      return std::vector<Point3D>{{x(i), y(s, i), z}, {x(i), y(s, i), z + t}, {x(i + 1), y(s, i + 1), z + t},
                                  {x(i + 1), y(s, i + 1), z}};
    };
    if (mode == kHandles3D) {
      const int set = (index - 1) / n;
      if (set == 0) Handles3D(port, b, front);
      if (set == 1)
        for (int32_t i = 1; i <= b.c; ++i) Handles3D(port, b, {{x(i), y(s, i), z}, {x(i), y(s, i), z + t}});
      if (set == 2) Handles3D(port, b, cap);
      return false;
    }
    if (mode == kDraw3D) {
      for (int32_t i = 1; i < b.c; ++i) Face3D(port, g, mode, point, band(i), s + n, hit, 0, s);
      Face3D(port, g, mode, point, cap, s + 2 * n, hit, 0, s);
      Face3D(port, g, mode, point, front, s, hit, 0, s);
      return false;
    }
    if (Face3D(port, g, mode, point, front, s, hit, 0, s) || Face3D(port, g, mode, point, cap, s + 2 * n, hit, 0, s))
      return true;
    for (int32_t i = b.c - 1; i >= 1; --i)
      if (Face3D(port, g, mode, point, band(i), s + n, hit, 0, s)) return true;
    return false;
  };
  if (mode == kDraw3D) {
    for (int32_t s = n; s >= 1; --s) series(s);
  } else if (mode == kHit3D) {
    for (int32_t s = 1; s <= n; ++s)
      if (series(s)) return;
  } else if (index >= 1 && (index - 1) / n <= 2) {
    series((index - 1) % n + 1);
  }
}

}  // namespace qzchart
