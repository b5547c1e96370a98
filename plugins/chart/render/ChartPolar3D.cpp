// The polar chart and the three-dimensional chart types: their layout in the graph's frame and
// their drawing through a port.
#include <algorithm>
#include <cmath>

#include "plugins/chart/render/ChartGeometry.h"
#include "plugins/chart/render/ChartGraphKit.h"
#include "plugins/chart/render/ChartGraphs.h"

namespace qzchart {

using namespace vuzorere;
using namespace graph;

namespace {

constexpr size_t kValueMajorGrid = 514, kValueMinorGrid = 496, kCategoryLabels = 532, kValueLabels = 558;
constexpr int kMaxCircles = 200;

int32_t Truncate(double v) { return std::isfinite(v) ? int32_t(std::clamp(std::trunc(v), -30000.0, 30000.0)) : 0; }

// The polar curves: (distances, angles) from each pair of series.
std::vector<std::pair<std::vector<double>, std::vector<double>>> PolarCurves(const GraphRecord& g) {
  std::vector<std::pair<std::vector<double>, std::vector<double>>> curves;
  const auto values = SeriesValues(g, false);
  for (size_t i = 0; i + 1 < values.size(); i += 2) curves.emplace_back(values[i], values[i + 1]);
  return curves;
}

void FrameCircle(QDPort& port, int32_t ch, int32_t cv, int32_t r) {
  port.FrameOval(QDRect{QDClamp16(cv - r), QDClamp16(ch - r), QDClamp16(cv + r), QDClamp16(ch + r)});
}

int16_t TextHeight(QDPort& port) {
  const QDFontInfo info = port.GetFontInfo();
  return int16_t(info.ascent + info.descent);
}

void DrawCentred(QDPort& port, const std::string& text, int32_t h, int32_t v) {
  const QDFontInfo info = port.GetFontInfo();
  port.MoveTo(QDClamp16(h - port.TextWidth(text) / 2), QDClamp16(v + (info.ascent - info.descent) / 2));
  port.DrawString(text);
}

}  // namespace

void LayoutPolar(GraphRecord& g, QDRect plot) {
  QDPort measure;
  SetLabelFont(measure);
  // Room for the angle labels around the rim.
  const int32_t margin = TextHeight(measure) + measure.TextWidth("330") / 2 + 4;
  const int32_t side = std::max<int32_t>(20, std::min(plot.Width(), plot.Height()) - 2 * margin);
  const int32_t top = plot.top + (plot.Height() - side) / 2, left = plot.left + (plot.Width() - side) / 2;
  const QDRect square{QDClamp16(top), QDClamp16(left), QDClamp16(top + side), QDClamp16(left + side)};
  AxisScale s = GetAxisScale(g);
  std::vector<std::vector<double>> distances;
  for (const auto& [d, a] : PolarCurves(g)) distances.push_back(d);
  ComputeDataRange(distances, kClustered, s);
  ComputeScale(std::max(10, side / 2), 16, s);
  PutAxisScale(s, g);
  SetPlotRect(g, square);
  g.rec[kLayoutDirty] = 0;
}

void DrawPolar(QDPort& port, const GraphRecord& g, const QDRect& plot) {
  const AxisScale s = GetAxisScale(g);
  const int32_t ch = (plot.left + plot.right - 1) >> 1, cv = (plot.top + plot.bottom - 1) >> 1;
  const int32_t rim = ((plot.right - 1) - plot.left) >> 1;
  port.PenNormal();
  port.RGBForeColor(kColorBlack);
  // Grid circles: the minor level, then the major; the two outermost major radii start the spokes.
  int32_t previous = 0, last = 0;
  for (size_t level : {kValueMinorGrid, kValueMajorGrid}) {
    if (!g.rec[level] || g.rec[level + 2] == 0) continue;
    const double step = level == kValueMajorGrid ? s.majorStep : s.minorStep;
    port.FrameOval(QDRect{plot.top, plot.left, QDClamp16(plot.bottom - 1), QDClamp16(plot.right - 1)});
    if (!(step > 0) || !std::isfinite(step)) continue;
    int circles = 0;
    for (double value = s.axisMinimum; s.axisMaximum > value && circles < kMaxCircles; value += step, ++circles) {
      const int32_t r = Truncate((value - s.axisMinimum) * s.pixelsPerUnit);
      if (r > 0 && r < rim) {
        FrameCircle(port, ch, cv, r);
        if (level == kValueMajorGrid) {
          previous = last;
          last = r;
        }
      }
    }
  }
  // Spokes every 30 degrees from the second outermost major circle, shorter ones every 10 near
  // the rim.
  for (int t = 0; t < 360; t += 30) {
    for (int k = 0; k < 3; ++k) {
      const QDPoint from = PolarPoint(ch, cv, k == 0 ? previous : last, t + 10 * k);
      const QDPoint to = PolarPoint(ch, cv, rim, t + 10 * k);
      port.MoveTo(from.h, from.v);
      port.LineTo(to.h, to.v);
    }
  }
  SetLabelFont(port);
  // Radius labels along the 3 o'clock radius; angle labels around the rim.
  if (g.rec[kValueLabels] != 0 && s.majorStep > 0 && std::isfinite(s.majorStep)) {
    int labels = 0;
    for (double value = s.axisMinimum; value <= s.axisMaximum && labels < kMaxCircles; value += s.majorStep, ++labels) {
      const int32_t h = ((plot.left + plot.right) >> 1) + Truncate((value - s.axisMinimum) * s.pixelsPerUnit);
      if (h > plot.right) break;
      DrawCentred(port, FormatTick(value, s.majorStep), h, (plot.top + plot.bottom) >> 1);
    }
  }
  if (g.rec[kCategoryLabels] != 0) {
    const int16_t lineHeight = TextHeight(port);
    for (int t = 0; t < 360; t += 30) {
      const QDPoint p = PolarPoint(ch, cv, rim + lineHeight, t);
      DrawCentred(port, std::to_string(t), p.h, p.v);
    }
  }
  // The points of each curve as small circles, not joined.
  const auto curves = PolarCurves(g);
  for (size_t r = 0; r < curves.size(); ++r) {
    const auto& [distances, angles] = curves[r];
    for (size_t k = std::min(distances.size(), angles.size()); k-- > 0;) {
      const double d = distances[k] - s.axisMinimum;
      const double pixels = d > 0 && std::isfinite(d) ? d * s.pixelsPerUnit : 0;
      const QDPoint p = PolarPoint(ch, cv, pixels, std::isfinite(angles[k]) ? angles[k] : 0);
      const QDRect dot{QDClamp16(p.v - 5), QDClamp16(p.h - 5), QDClamp16(p.v + 5), QDClamp16(p.h + 5)};
      port.PenNormal();
      port.RGBForeColor(SeriesColor(g, r));
      port.PaintOval(dot);
      port.RGBForeColor(kColorBlack);
      port.FrameOval(dot);
    }
  }
}

// --- three dimensions ------------------------------------------------------------------------

namespace {

struct Box3D {
  View3D view;
  AxisScale scale;
  int32_t categories = 0, series = 0;
  // The box y of a value (the floor for values at or below the axis minimum).
  double Y(double v) const {
    if (!std::isfinite(v) || !(scale.axisMaximum > scale.axisMinimum)) return view.yMin;
    if (v <= scale.axisMinimum) return view.yMin;
    const double f = std::min((v - scale.axisMinimum) / (scale.axisMaximum - scale.axisMinimum), 1.0);
    return view.yMin + std::trunc(f * (view.yMax - view.yMin));
  }
  double SlotX(double c) const { return view.xMin + (view.xMax - view.xMin) * c / std::max(categories, 1); }
  double SlotZ(double s) const { return view.zMin + (view.zMax - view.zMin) * s / std::max(series, 1); }
};

QDColor Shade(const QDColor& c, double f) {
  return QDColor{uint16_t(c.red * f), uint16_t(c.green * f), uint16_t(c.blue * f)};
}

void Face(QDPort& port, const Box3D& b, const std::vector<std::array<double, 3>>& points, const QDColor& colour) {
  std::vector<QDPoint> poly;
  for (const auto& p : points) poly.push_back(Project3D(b.view, p[0], p[1], p[2]));
  poly.push_back(poly.front());
  port.RGBForeColor(colour);
  port.PaintPoly(poly);
  port.RGBForeColor(kColorBlack);
  port.FramePoly(poly);
}

void DrawWalls(QDPort& port, const Box3D& b) {
  const View3D& v = b.view;
  const QDColor wall{0xEEEE, 0xEEEE, 0xEEEE};
  port.PenNormal();
  Face(port, b, {{v.xMin, v.yMin, v.zMax}, {v.xMax, v.yMin, v.zMax}, {v.xMax, v.yMax, v.zMax}, {v.xMin, v.yMax, v.zMax}},
       wall);
  Face(port, b, {{v.xMin, v.yMin, v.zMin}, {v.xMin, v.yMin, v.zMax}, {v.xMin, v.yMax, v.zMax}, {v.xMin, v.yMax, v.zMin}},
       wall);
  Face(port, b, {{v.xMin, v.yMin, v.zMin}, {v.xMax, v.yMin, v.zMin}, {v.xMax, v.yMin, v.zMax}, {v.xMin, v.yMin, v.zMax}},
       wall);
  // Value grid lines across the back and the left wall, labels beside the front left edge.
  SetLabelFont(port);
  const QDFontInfo info = port.GetFontInfo();
  for (double t : MajorTicks(b.scale, 200)) {
    const double y = b.Y(t);
    const QDPoint a = Project3D(v, v.xMin, y, v.zMin), c = Project3D(v, v.xMin, y, v.zMax),
                  d = Project3D(v, v.xMax, y, v.zMax);
    port.RGBForeColor(kColorBlack);
    port.MoveTo(a.h, a.v);
    port.LineTo(c.h, c.v);
    port.LineTo(d.h, d.v);
    const std::string text = FormatTick(t, b.scale.majorStep);
    port.MoveTo(QDClamp16(a.h - 6 - port.TextWidth(text)), QDClamp16(a.v + info.ascent / 2 - 1));
    port.DrawString(text);
  }
}

void DrawCategoryLabels3D(QDPort& port, const GraphRecord& g, const Box3D& b) {
  SetLabelFont(port);
  const QDFontInfo info = port.GetFontInfo();
  const int32_t C = std::min(b.categories, 2000);
  for (int32_t c = 0; c < C; ++c) {
    const QDPoint p = Project3D(b.view, b.SlotX(c + 0.5), b.view.yMin, b.view.zMin);
    const std::string text = g.categories.Text(c);
    port.MoveTo(QDClamp16(p.h - port.TextWidth(text) / 2), QDClamp16(p.v + 4 + info.ascent));
    port.DrawString(text);
  }
  // The series along the floor's right edge, front to back.
  const int32_t S = std::min(b.series, 200);
  for (int32_t s = 0; s < S; ++s) {
    const QDPoint p = Project3D(b.view, b.view.xMax, b.view.yMin, b.SlotZ(s + 0.5));
    port.MoveTo(QDClamp16(p.h + 4), QDClamp16(p.v + info.ascent / 2));
    port.DrawString(g.seriesNames.Text(s));
  }
}

void DrawColumns3D(QDPort& port, const GraphRecord& g, const Box3D& b, const std::vector<std::vector<double>>& values,
                   bool triangles) {
  for (int32_t s = b.series - 1; s >= 0; --s) {
    const QDColor colour = SeriesColor(g, size_t(s));
    const double z0 = b.SlotZ(s + 0.2), z1 = b.SlotZ(s + 0.8);
    for (int32_t c = 0; c < b.categories; ++c) {
      const double v = size_t(c) < values[size_t(s)].size() ? values[size_t(s)][size_t(c)] : NAN;
      if (!std::isfinite(v)) continue;
      const double x0 = b.SlotX(c + 0.2), x1 = b.SlotX(c + 0.8), y0 = b.view.yMin, y1 = b.Y(v);
      if (triangles) {
        const double xm = (x0 + x1) / 2, zm = (z0 + z1) / 2;
        Face(port, b, {{x1, y0, z0}, {x1, y0, z1}, {xm, y1, zm}}, Shade(colour, 0.7));
        Face(port, b, {{x0, y0, z0}, {x1, y0, z0}, {xm, y1, zm}}, colour);
        continue;
      }
      Face(port, b, {{x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}}, Shade(colour, 0.7));
      Face(port, b, {{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}, Shade(colour, 0.85));
      Face(port, b, {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}, colour);
    }
  }
}

// Lines and areas as ribbons, one per series, from the back.
void DrawRibbons3D(QDPort& port, const GraphRecord& g, const Box3D& b, const std::vector<std::vector<double>>& values,
                   bool area) {
  for (int32_t s = b.series - 1; s >= 0; --s) {
    const QDColor colour = SeriesColor(g, size_t(s));
    const double z0 = b.SlotZ(s + 0.2), z1 = b.SlotZ(s + 0.8);
    const auto& row = values[size_t(s)];
    for (int32_t c = 0; c + 1 < b.categories && size_t(c + 1) < row.size(); ++c) {
      if (!std::isfinite(row[size_t(c)]) || !std::isfinite(row[size_t(c + 1)])) continue;
      const double xa = b.SlotX(c + 0.5), xb = b.SlotX(c + 1.5), ya = b.Y(row[size_t(c)]), yb = b.Y(row[size_t(c + 1)]);
      if (area) Face(port, b, {{xa, b.view.yMin, z0}, {xb, b.view.yMin, z0}, {xb, yb, z0}, {xa, ya, z0}}, colour);
      Face(port, b, {{xa, ya, z0}, {xb, yb, z0}, {xb, yb, z1}, {xa, ya, z1}}, Shade(colour, 0.85));
    }
  }
}

// The surface joins neighbouring values of neighbouring series.
void DrawSurface3D(QDPort& port, const GraphRecord& g, const Box3D& b, const std::vector<std::vector<double>>& values) {
  for (int32_t s = b.series - 2; s >= 0; --s) {
    const auto &front = values[size_t(s)], &back = values[size_t(s + 1)];
    for (int32_t c = 0; c + 1 < b.categories; ++c) {
      const size_t i = size_t(c), j = size_t(c + 1);
      if (j >= front.size() || j >= back.size()) break;
      if (!std::isfinite(front[i] + front[j] + back[i] + back[j])) continue;
      const double xa = b.SlotX(c + 0.5), xb = b.SlotX(c + 1.5), za = b.SlotZ(s + 0.5), zb = b.SlotZ(s + 1.5);
      Face(port, b, {{xa, b.Y(front[i]), za}, {xb, b.Y(front[j]), za}, {xb, b.Y(back[j]), zb}, {xa, b.Y(back[i]), zb}},
           SeriesColor(g, size_t(s)));
    }
  }
}

void DrawSpikes3D(QDPort& port, const GraphRecord& g, const Box3D& b, const std::vector<std::vector<double>>& values) {
  port.PenSize(2, 2);
  for (int32_t s = b.series - 1; s >= 0; --s) {
    port.RGBForeColor(SeriesColor(g, size_t(s)));
    for (int32_t c = 0; c < b.categories && size_t(c) < values[size_t(s)].size(); ++c) {
      const double v = values[size_t(s)][size_t(c)];
      if (!std::isfinite(v)) continue;
      const QDPoint a = Project3D(b.view, b.SlotX(c + 0.5), b.view.yMin, b.SlotZ(s + 0.5));
      const QDPoint t = Project3D(b.view, b.SlotX(c + 0.5), b.Y(v), b.SlotZ(s + 0.5));
      port.MoveTo(a.h, a.v);
      port.LineTo(t.h, t.v);
    }
  }
  port.PenNormal();
}

double Angle(const GraphRecord& g, size_t at) { return GetAt<int32_t>(g.rec.data(), at) / 65536.0; }

}  // namespace

void Layout3D(GraphRecord& g, QDRect plot) {
  QDPort measure;
  SetLabelFont(measure);
  AxisScale s = GetAxisScale(g);
  ComputeDataRange(SeriesValues(g, s.scaleMode == kScaleLog), kClustered, s);
  // Room for the value labels at the left and the category labels below.
  const int16_t height = TextHeight(measure);
  plot.bottom = QDClamp16(plot.bottom - height - 6);
  ComputeScale(std::max(10, plot.Height()), 16, s);
  int16_t widest = 0;
  for (double t : MajorTicks(s, 200)) widest = std::max(widest, measure.TextWidth(FormatTick(t, s.majorStep)));
  plot.left = QDClamp16(plot.left + widest + 8);
  if (plot.Width() < 10) plot.right = QDClamp16(plot.left + 10);
  if (plot.Height() < 10) plot.bottom = QDClamp16(plot.top + 10);
  // The scale again along the projected front edge.
  const View3D view = ComputeView3D(plot, Angle(g, 334), Angle(g, 338));
  ComputeScale(std::max(10, view.corners[1].v - view.corners[0].v), 16, s);
  PutAxisScale(s, g);
  SetPlotRect(g, plot);
  g.rec[kLayoutDirty] = 0;
}

void Draw3D(QDPort& port, const GraphRecord& g, const QDRect& plot) {
  Box3D b;
  b.view = ComputeView3D(plot, Angle(g, 334), Angle(g, 338));
  b.scale = GetAxisScale(g);
  b.categories = std::min(g.CategoryCount(), 2000);
  b.series = std::min(g.SeriesCount(), 200);
  const auto values = SeriesValues(g, b.scale.scaleMode == kScaleLog);
  port.PenNormal();
  DrawWalls(port, b);
  if (b.categories > 0 && b.series > 0 && values.size() >= size_t(b.series)) {
    switch (g.Type()) {
      case 100: DrawColumns3D(port, g, b, values, false); break;
      case 101: DrawRibbons3D(port, g, b, values, false); break;
      case 102: DrawRibbons3D(port, g, b, values, true); break;
      case 103: DrawSurface3D(port, g, b, values); break;
      case 104: DrawColumns3D(port, g, b, values, true); break;
      case 105: DrawSpikes3D(port, g, b, values); break;
      default: break;
    }
  }
  DrawCategoryLabels3D(port, g, b);
  port.PenNormal();
  port.RGBForeColor(kColorBlack);
}

}  // namespace qzchart
