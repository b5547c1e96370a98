// The 3D spike chart (type 105): each value a marker (an oval or a square) at its height on a
// thin stem down to the floor, in the plane of its series.
#include <cmath>

#include "plugins/chart/render/Chart3DData.h"

namespace qzchart {

using namespace vuzorere;

namespace {

// The oval through the middles of the marker's projected sides.
QDRect OvalRect3D(const std::vector<QDPoint>& p) {
  return QDRect{QDClamp16((p[0].v + p[3].v) >> 1), QDClamp16((p[0].h + p[1].h) >> 1),
                QDClamp16(((p[1].v + p[2].v) >> 1) + 1), QDClamp16(((p[2].h + p[3].h) >> 1) + 1)};
}

}  // namespace

void DrawSpikes3D(Port3D& port, GraphRecord& g, int mode, QDPoint point, int32_t index, Hit3D& hit) {
  const Box3D b = Box3DOf(g);
  if (!b.ok || g.rec.size() < graph3d::kOptions + 2) return;
  const bool square = GetAt<int16_t>(g.rec.data(), graph3d::kOptions) == 1;
  const Fixed xSlot = (b.v.xMax - b.v.xMin) / b.c, m = xSlot >> 2, zSlot = (b.v.zMax - b.v.zMin) / b.n;
  // The stem's line: the default style, one pixel wide.
  uint8_t stem[kPenSize] = {1};
  SetAt<int16_t>(stem, 6, 10000);
  SetAt<int16_t>(stem, 14, 256);
  auto spike = [&](int32_t s, int32_t c) -> bool {
    const double value = Value3D(g, b, s - 1, c - 1);
    if (!std::isfinite(value)) return false;
    Fixed top = ValueY3D(b, value), bottom = top - m;
    if (!(bottom < b.v.yMax && top > b.v.yMin)) return false;
    top = std::min(top, b.v.yMax);
    bottom = std::max(bottom, b.v.yMin);
    const Fixed x = b.v.xMin + (c - 1) * xSlot + ((xSlot - m) >> 1), z = b.v.zMin + (s - 1) * zSlot + (zSlot >> 1);
    const Fixed cx = Fixed((2 * int64_t(x) + m) >> 1);
    const std::vector<Point3D> marker{{x, top, z}, {x, bottom, z}, {x + m, bottom, z}, {x + m, top, z}};
    if (mode == kHandles3D) {
      if (index == s) Handles3D(port, b, marker);
      return false;
    }
    const std::vector<QDPoint> p = ProjectPoints3D(marker, b.v);
    if (mode == kHit3D) {
      if (square) return Face3D(port, g, mode, point, marker, s, hit, c, s);
      const QDRect r = OvalRect3D(p);
      const double rh = r.Width() / 2.0, rv = r.Height() / 2.0, dh = point.h + 0.5 - (r.left + rh),
                   dv = point.v + 0.5 - (r.top + rv);
      if (rh <= 0 || rv <= 0 || (dh * dh) / ((rh + 1.5) * (rh + 1.5)) + (dv * dv) / ((rv + 1.5) * (rv + 1.5)) > 1)
        return false;
      hit = Hit3D{s, c, s, r};
      return true;
    }
    if (port.ApplyLine(stem)) {
      port.MoveTo(ProjectPoint3D({cx, (top + bottom) >> 1, z}, b.v));
      port.LineTo(ProjectPoint3D({cx, b.v.yMin, z}, b.v));
    }
    port.port.PenNormal();
    if (square) {
      Face3D(port, g, mode, point, marker, s, hit, c, s);
      return false;
    }
    const QDRect r = port.At(OvalRect3D(p));
    QDPattern pattern;
    if (port.ApplyFill(Fill3D(g, s), pattern)) port.port.FillOval(r, pattern);
    if (port.ApplyLine(Line3D(g, s))) port.port.FrameOval(r);
    port.port.PenNormal();
    return false;
  };
  if (mode == kDraw3D) {
    for (int32_t s = b.n; s >= 1; --s)
      for (int32_t c = 1; c <= b.c; ++c) spike(s, c);
  } else if (mode == kHit3D) {
    for (int32_t s = 1; s <= b.n; ++s)
      for (int32_t c = b.c; c >= 1; --c)
        if (spike(s, c)) return;
  } else if (index >= 1 && index <= b.n) {
    for (int32_t c = 1; c <= b.c; ++c) spike(index, c);
  }
}

}  // namespace qzchart
