#include "plugins/chart/render/Chart3DData.h"

#include <algorithm>
#include <cmath>

#include "plugins/chart/render/ChartGraphs.h"

namespace qzchart {

using namespace vuzorere;

Box3D Box3DOf(const GraphRecord& g) {
  Box3D b;
  b.v = GetView3D(g);
  b.s = GetAxisScale(g);
  b.c = std::max(g.CategoryCount(), 0);
  b.n = std::max(g.SeriesCount(), 0);
  const double span = b.s.axisMaximum - b.s.axisMinimum;
  b.yScale = std::isfinite(span) && span > 0 ? (double(b.v.yMax) - b.v.yMin) / span : 0;
  b.ok = b.c > 0 && b.n > 0 && b.yScale > 0 && std::isfinite(b.yScale) && b.v.xMax > b.v.xMin;
  return b;
}

double Value3D(const GraphRecord& g, const Box3D& b, int32_t s, int32_t c) {
  if (s < 0 || size_t(s) >= g.series.size()) return NAN;
  const DataArray& a = g.series[size_t(s)].values;
  if (c < 0 || c >= a.count) return NAN;
  double v = a.Number(c);
  if (b.s.scaleMode == kScaleLog) v = v > 0 ? std::log10(v) : NAN;
  return v;
}

Fixed ValueY3D(const Box3D& b, double value) {
  if (!(value > b.s.axisMinimum)) return b.v.yMin;
  const double y = std::trunc((value - b.s.axisMinimum) * b.yScale);
  return Fixed(std::clamp(double(b.v.yMin) + y, -2e9, 2e9));
}

Fixed Thickness3D(Fixed slot, bool gapMode, int16_t percent) {
  const double p = std::clamp<int16_t>(percent, 0, 100) / 100.0;
  return Fixed(std::trunc(gapMode ? slot / (1 + p) : slot * p));
}

const uint8_t* Fill3D(const GraphRecord& g, int32_t style) {
  return style >= 1 && size_t(style) <= g.fills.size() ? g.fills[size_t(style - 1)].data() : nullptr;
}
const uint8_t* Line3D(const GraphRecord& g, int32_t style) {
  return style >= 1 && size_t(style) <= g.pens.size() ? g.pens[size_t(style - 1)].data() : nullptr;
}

QDRect BoundsOf3D(const std::vector<QDPoint>& poly) {
  if (poly.empty()) return QDRect{};
  QDRect r{poly[0].v, poly[0].h, poly[0].v, poly[0].h};
  for (const QDPoint& p : poly) {
    r.top = std::min(r.top, p.v);
    r.left = std::min(r.left, p.h);
    r.bottom = std::max(r.bottom, p.v);
    r.right = std::max(r.right, p.h);
  }
  r.bottom = QDClamp16(r.bottom + 1);
  r.right = QDClamp16(r.right + 1);
  return r;
}

bool PointInPolygon3D(const std::vector<QDPoint>& poly, QDPoint p) {
  if (poly.size() < 2) return false;
  bool inside = false;
  const double x = p.h + 0.5, y = p.v + 0.5;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const double xi = poly[i].h, yi = poly[i].v, xj = poly[j].h, yj = poly[j].v;
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    // On the outline, which a hit test draws three pixels wide.
    const double dx = xj - xi, dy = yj - yi, len = dx * dx + dy * dy;
    const double t = len > 0 ? std::clamp(((x - xi) * dx + (y - yi) * dy) / len, 0.0, 1.0) : 0;
    const double ex = xi + t * dx - x, ey = yi + t * dy - y;
    if (ex * ex + ey * ey <= 2.25) return true;
  }
  return inside;
}

bool Face3D(Port3D& port, const GraphRecord& g, int mode, QDPoint point, const std::vector<Point3D>& face, int32_t style,
            Hit3D& hit, int32_t category, int32_t series) {
  const std::vector<QDPoint> poly = ProjectPoints3D(face, GetView3D(g));
  if (mode == kDraw3D) {
    port.FillFramePolygon(poly, Fill3D(g, style), Line3D(g, style));
    return false;
  }
  if (mode != kHit3D || !PointInPolygon3D(poly, point)) return false;
  hit.style = style;
  hit.category = category;
  hit.series = series;
  hit.box = BoundsOf3D(poly);
  return true;
}

void Handles3D(Port3D& port, const Box3D& b, const std::vector<Point3D>& points) {
  for (const QDPoint& p : ProjectPoints3D(points, b.v)) port.Handle(p);
}

}  // namespace qzchart
