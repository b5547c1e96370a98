// The polar chart: its layout in the graph's frame and its drawing through a port.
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
  // Radius labels along the 3 o'clock radius in the value labels' text style; angle labels
  // around the rim in the category labels'.
  ApplyTextStyle(port, g.rec.data() + kValueLabels + 2);
  if (g.rec[kValueLabels] != 0 && s.majorStep > 0 && std::isfinite(s.majorStep)) {
    int labels = 0;
    for (double value = s.axisMinimum; value <= s.axisMaximum && labels < kMaxCircles; value += s.majorStep, ++labels) {
      const int32_t h = ((plot.left + plot.right) >> 1) + Truncate((value - s.axisMinimum) * s.pixelsPerUnit);
      if (h > plot.right) break;
      DrawCentred(port, FormatTick(value, s.majorStep), h, (plot.top + plot.bottom) >> 1);
    }
  }
  ApplyTextStyle(port, g.rec.data() + kCategoryLabels + 2);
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
      // Framed in the curve's line (kind 0: none).
      const uint8_t* line = r < g.pens.size() ? g.pens[r].data() : nullptr;
      if (!line || line[0] != 0) {
        port.RGBForeColor(line ? ColorFromPacked(GetAt<uint32_t>(line, 2)) : kColorBlack);
        port.FrameOval(dot);
      }
    }
  }
  SetLabelFont(port);
}

}  // namespace qzchart
