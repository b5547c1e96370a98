// The 3D surface chart (type 103): the values of all series as one surface over the floor,
// series on the depth grid lines and categories on the width ones, drawn strip by strip from
// the back; unless tops only is set, strips are closed at the right and the first series at the
// front by faces down to the floor.
#include <cmath>

#include "plugins/chart/render/Chart3DData.h"

namespace qzchart {

using namespace vuzorere;

void DrawSurface3D(Port3D& port, GraphRecord& g, int mode, QDPoint point, int32_t index, Hit3D& hit) {
  const Box3D b = Box3DOf(g);
  if (!b.ok || b.c < 2 || b.n < 2 || g.rec.size() < graph3d::kOptions + 2) return;
  const bool topsOnly = g.rec[graph3d::kOptions + 1] != 0;
  const int32_t n = b.n;
  const Fixed xStep = (b.v.xMax - b.v.xMin) / (b.c - 1), zStep = (b.v.zMax - b.v.zMin) / (n - 1);
  auto x = [&](int32_t i) { return i == b.c ? b.v.xMax : b.v.xMin + (i - 1) * xStep; };
  auto y = [&](int32_t m, int32_t i) {  // series m from 0
    const double v = Value3D(g, b, m, i - 1);
    return std::isfinite(v) ? ValueY3D(b, v) : b.v.yMin;
  };
  auto zOf = [&](int32_t h) { return h == 1 ? b.v.zMin : b.v.zMin + (h - 1) * zStep; };
  auto cell = [&](int32_t h, int32_t i) {
    const Fixed z = zOf(h);
    return std::vector<Point3D>{{x(i - 1), y(h - 1, i - 1), z}, {x(i - 1), y(h, i - 1), z + zStep},
                                {x(i), y(h, i), z + zStep}, {x(i), y(h - 1, i), z}};
  };
  auto end = [&](int32_t h) {
    const Fixed z = zOf(h);
    return std::vector<Point3D>{{b.v.xMax, y(h - 1, b.c), z}, {b.v.xMax, y(h, b.c), z + zStep},
                                {b.v.xMax, b.v.yMin, z + zStep}, {b.v.xMax, b.v.yMin, z}};
  };
  auto front = [&](int32_t i) {
    return std::vector<Point3D>{{x(i - 1), b.v.yMin, b.v.zMin}, {x(i - 1), y(0, i - 1), b.v.zMin},
                                {x(i), y(0, i), b.v.zMin}, {x(i), b.v.yMin, b.v.zMin}};
  };
  const int32_t frontStyle = 2 * n + 1;
  if (mode == kDraw3D) {
    for (int32_t h = n - 1; h >= 1; --h) {
      for (int32_t i = 2; i <= b.c; ++i) Face3D(port, g, mode, point, cell(h, i), h, hit, 0, h);
      if (!topsOnly) Face3D(port, g, mode, point, end(h), h + n, hit, 0, h);
    }
    if (!topsOnly)
      for (int32_t i = 2; i <= b.c; ++i) Face3D(port, g, mode, point, front(i), frontStyle, hit, 0, 1);
  } else if (mode == kHit3D) {
    if (!topsOnly)
      for (int32_t i = 2; i <= b.c; ++i)
        if (Face3D(port, g, mode, point, front(i), frontStyle, hit, 0, 1)) return;
    for (int32_t h = 1; h <= n - 1; ++h) {
      if (!topsOnly && Face3D(port, g, mode, point, end(h), h + n, hit, 0, h)) return;
      for (int32_t i = b.c; i >= 2; --i)
        if (Face3D(port, g, mode, point, cell(h, i), h, hit, 0, h)) return;
    }
  } else if (index == frontStyle) {
    for (int32_t i = 2; i <= b.c; ++i) Handles3D(port, b, i == b.c ? front(i) : std::vector<Point3D>{front(i)[0], front(i)[1]});
  } else if (index >= 1) {
    const int32_t h = (index - 1) % n + 1, set = (index - 1) / n;
    if (h > n - 1) return;
    if (set == 0)
      for (int32_t i = 2; i <= b.c; ++i) {
        const auto f = cell(h, i);
        Handles3D(port, b, i == b.c ? f : std::vector<Point3D>{f[0], f[1]});
      }
    if (set == 1) Handles3D(port, b, end(h));
  }
}

}  // namespace qzchart
