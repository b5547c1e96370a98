// The 3D column chart (type 100): a box per category and series, categories side by side, series
// one behind the other, from the base level (0, or the axis minimum above it) to the value.
#include <algorithm>
#include <cmath>

#include "plugins/chart/render/Chart3DData.h"

namespace qzchart {

using namespace vuzorere;

void DrawColumns3D(Port3D& port, GraphRecord& g, int mode, QDPoint point, int32_t index, Hit3D& hit) {
  const Box3D b = Box3DOf(g);
  if (!b.ok || g.rec.size() < graph3d::kOptions + 8) return;
  const uint8_t* o = g.rec.data() + graph3d::kOptions;
  const bool topsOnly = o[6] != 0;
  const Fixed xSlot = (b.v.xMax - b.v.xMin) / b.c, zSlot = (b.v.zMax - b.v.zMin) / b.n;
  const Fixed w = Thickness3D(xSlot, o[0] != 0, GetAt<int16_t>(o, 2)), d = Thickness3D(zSlot, o[1] != 0, GetAt<int16_t>(o, 4));
  const Fixed xOff = (xSlot - w) >> 1, zOff = (zSlot - d) >> 1;
  const double base = b.s.scaleMode == kScaleDate ? b.s.axisMinimum : 0;
  const Fixed baseY = b.s.axisMinimum < base ? ValueY3D(b, base) : b.v.yMin;
  const int32_t n = b.n;
  // Recorded, a chart of many boxes first counts what it will record (on a port that keeps
  // nothing), so that the picture's list is made once at about its size: grown by doubling, it
  // held the old list and the new one at once (400 MB for 100,000 columns).
  const bool dense = int64_t(b.c) * n > 1000;
  struct KeepSkip {
    Port3D& port;
    bool was;
    ~KeepSkip() { port.skipEmptyFills = was; }
  } keep{port, port.skipEmptyFills};
  port.skipEmptyFills = dense;
  if (mode == kDraw3D && port.port.IsRecording() && dense) {
    QDPort counter;
    Port3D counting{counter, port.dh, port.dv, port.hit, true};
    Hit3D none;
    DrawColumns3D(counting, g, mode, point, index, none);
    // With room for what follows the data (the legend's entries, the labels).
    port.port.ReserveOperations(counter.OperationCount() + counter.OperationCount() / 8 + 1024);
  }
  // One box: its faces in the order of the mode, or the handles of one face set.
  auto box = [&](int32_t s, int32_t c, Fixed x, Fixed z) -> bool {
    const double value = Value3D(g, b, s - 1, c - 1);
    if (!std::isfinite(value)) return false;
    const Fixed valueY = ValueY3D(b, value);
    Fixed top = valueY, bottom = baseY;
    if (valueY < baseY && !topsOnly) std::swap(top, bottom);
    const Point3D P0{x, top, z}, P1{x, bottom, z}, P2{x + w, bottom, z}, P3{x + w, top, z}, P4{x, top, z + d},
        P5{x + w, bottom, z + d}, P6{x + w, top, z + d};
    const std::vector<Point3D> front{P0, P3, P2, P1}, topFace{P0, P4, P6, P3}, side{P3, P6, P5, P2};
    const bool flat = topsOnly || top == bottom;
    if (mode == kHandles3D) {
      if (index == s + n) Handles3D(port, b, topFace);
      if (!flat && index == s) Handles3D(port, b, front);
      if (!flat && index == s + 2 * n) Handles3D(port, b, side);
      return false;
    }
    if (mode == kDraw3D) {
      Face3D(port, g, mode, point, topFace, s + n, hit, c, s);
      if (flat) return false;
      Face3D(port, g, mode, point, side, s + 2 * n, hit, c, s);
      Face3D(port, g, mode, point, front, s, hit, c, s);
      return false;
    }
    if (!flat && (Face3D(port, g, mode, point, front, s, hit, c, s) || Face3D(port, g, mode, point, side, s + 2 * n, hit, c, s)))
      return true;
    return Face3D(port, g, mode, point, topFace, s + n, hit, c, s);
  };
  if (mode == kDraw3D) {
    for (int32_t s = n; s >= 1; --s)
      for (int32_t c = 1; c <= b.c; ++c)
        box(s, c, b.v.xMin + xOff + (c - 1) * xSlot, b.v.zMin + (s - 1) * zSlot + zOff);
  } else if (mode == kHit3D) {
    for (int32_t s = 1; s <= n; ++s)
      for (int32_t c = b.c; c >= 1; --c)
        if (box(s, c, b.v.xMin + xOff + (c - 1) * xSlot, b.v.zMin + (s - 1) * zSlot + zOff)) return;
  } else if (index >= 1) {
    const int32_t s = (index - 1) % n + 1;
    for (int32_t c = 1; c <= b.c; ++c) box(s, c, b.v.xMin + xOff + (c - 1) * xSlot, b.v.zMin + (s - 1) * zSlot + zOff);
  }
}

}  // namespace qzchart
