#include "plugins/chart/render/ChartTips.h"

#include "plugins/chart/render/ChartLabels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "plugins/chart/document/ChartTexts.h"
#include "plugins/chart/render/Chart3D.h"
#include "plugins/chart/render/ChartGraphKit.h"
#include "plugins/chart/render/ChartGraphs.h"

namespace qzchart {

using namespace vuzorere;
using namespace graph;

namespace {

QDRect MarkerAround(const QDPoint& p) {
  return QDRect{QDClamp16(p.v - 3), QDClamp16(p.h - 3), QDClamp16(p.v + 4), QDClamp16(p.h + 4)};
}

// The top-most marker under the point: later series are drawn over earlier ones.
bool HitMarker(const std::vector<std::vector<PlacedPoint>>& placed, int32_t h, int32_t v, GraphPart& part) {
  for (size_t s = placed.size(); s-- > 0;)
    for (const PlacedPoint& p : placed[s]) {
      const QDRect r = MarkerAround(p.at);
      if (!r.Contains(h, v)) continue;
      part = GraphPart{p.index + 1, int32_t(s) + 1, r};
      return true;
    }
  return false;
}

bool HitPie(const GraphRecord& g, const QDRect& plot, int32_t h, int32_t v, GraphPart& part) {
  const PieShape pie = PieShapeOf(g, plot);
  if (pie.radius <= 0) return false;
  // Each slice around its own (exploded) centre, in degrees clockwise from 12 o'clock.
  for (size_t i = 0; i < pie.slices.size() && i < pie.centres.size(); ++i) {
    if (pie.slices[i].arc <= 0) continue;
    const double dh = h - pie.centres[i].h, dv = v - pie.centres[i].v;
    if (dh * dh + dv * dv > double(pie.radius) * pie.radius) continue;
    double angle = std::atan2(dh, -dv) * 180 / M_PI;
    if (angle < 0) angle += 360;
    double from = std::fmod(angle - pie.first - pie.slices[i].start, 360.0);
    if (from < 0) from += 360;
    if (from >= pie.slices[i].arc) continue;
    // A slice has no rectangle of its own: the tip stays while the mouse stays near the point.
    part = GraphPart{int32_t(i) + 1, 1, QDRect{QDClamp16(v - 5), QDClamp16(h - 5), QDClamp16(v + 5), QDClamp16(h + 5)}};
    return true;
  }
  return false;
}

// The values of a series as the tip reads them: an XY curve's y values are its second column.
const DataArray* TipValues(const GraphRecord& g, int32_t series) {
  const size_t at = IsXYType(g.Type()) && g.rec[kXYFromCategoriesAt] == 0 ? 2 * size_t(series - 1) + 1 : size_t(series - 1);
  return series > 0 && at < g.series.size() ? &g.series[at].values : nullptr;
}

double Magnitude(double v) { return std::isfinite(v) ? std::fabs(v) : 0; }

}  // namespace

namespace {

bool NearLine(const GridLineEnds& l, int32_t h, int32_t v) {
  const int32_t top = std::min(l.a.v, l.b.v), bottom = std::max(l.a.v, l.b.v);
  const int32_t left = std::min(l.a.h, l.b.h), right = std::max(l.a.h, l.b.h);
  if (l.a.h == l.b.h) return std::abs(h - l.a.h) <= 2 && v >= top && v <= bottom;
  if (l.a.v == l.b.v) return std::abs(v - l.a.v) <= 2 && h >= left && h <= right;
  return false;
}

bool HasAxes(const GraphRecord& g) { return g.IsFlat() && g.Type() != kPolarChart && g.Type() != kPieChart; }

void DrawHandle(QDPort& port, int32_t h, int32_t v) {
  port.PaintRect(QDRect{QDClamp16(v - 3), QDClamp16(h - 3), QDClamp16(v + 4), QDClamp16(h + 4)});
}

void DrawRectHandles(QDPort& port, const QDRect& r) {
  const int32_t midH = (r.left + r.right) >> 1, midV = (r.top + r.bottom) >> 1;
  for (const int32_t v : {int32_t(r.top), midV, int32_t(r.bottom)})
    for (const int32_t h : {int32_t(r.left), midH, int32_t(r.right)})
      if (h != midH || v != midV) DrawHandle(port, h, v);
}

}  // namespace

int32_t GridLineAtPoint(GraphRecord& g, int32_t h, int32_t v) {
  if (!HasAxes(g)) return 0;
  if (g.rec[kLayoutDirty]) LayoutGraph(g);
  const QDRect frame = FrameOf(g), plot = PlotRectOf(g);
  const int32_t H = h + frame.left, V = v + frame.top;
  const AxisScale y = GetAxisScale(g);
  for (const int level : {1, 0})
    for (const bool value : {true, false})
      for (const GridLineEnds& l : GridLinesOf(g, plot, y, value, level))
        if (NearLine(l, H, V)) return GraphElement(level ? kMajorGridPart : kMinorGridPart, value ? 1 : 0);
  return 0;
}

int32_t GraphElementAtPoint(GraphRecord& g, int32_t h, int32_t v) {
  if (Is3DType(g.Type())) return HitTest3D(g, h, v);
  if (!g.IsFlat() || g.Type() == kPolarChart) return 0;
  if (g.rec[kLayoutDirty]) LayoutGraph(g);
  const QDRect frame = FrameOf(g), plot = PlotRectOf(g);
  const int32_t H = h + frame.left, V = v + frame.top;
  if (LegendRectOf(g, plot).Contains(H, V)) return GraphElement(kLegendPart, 0);
  for (int which = 0; which < 2; ++which)
    if (AxisLabelRectOf(g, which, plot).Contains(H, V)) return GraphElement(kAxisLabelsPart, int16_t(which));
  for (int which = 0; which < 2; ++which)
    if (TitleRectOf(g, which, plot).Contains(H, V)) return GraphElement(kAxisTitlePart, int16_t(which));
  // An axis within 3 pixels of its line, the value axis before the category axis.
  const auto axes = AxisLinesOf(g, plot);
  for (auto it = axes.rbegin(); it != axes.rend(); ++it)
    if (std::min(it->a.h, it->b.h) - 3 <= H && H <= std::max(it->a.h, it->b.h) + 3 &&
        std::min(it->a.v, it->b.v) - 3 <= V && V <= std::max(it->a.v, it->b.v) + 3)
      return GraphElement(kAxisPart, it->axis);
  // The first data label under the point: an XY chart's and a pie's wherever they stand, the
  // others' within the plot.
  auto dataLabel = [&]() -> int32_t {
    for (const DataLabelBox& box : DataLabelRectsOf(g, plot))
      if (box.rect.Contains(H, V)) return GraphElement(kDataLabelsPart, int16_t(std::min<size_t>(box.series + 1, 32767)));
    return 0;
  };
  const bool labelsAnywhere = IsXYType(g.Type()) || g.Type() == kPieChart;
  if (labelsAnywhere)
    if (const int32_t label = dataLabel()) return label;
  if (!plot.Contains(H, V)) return 0;
  if (!labelsAnywhere)
    if (const int32_t label = dataLabel()) return label;
  // A pie's data point is {slice, 1}: its element is the slice.
  if (const GraphPart part = GraphPartAtPoint(g, h, v); part.category)
    return GraphElement(kSeriesPart, int16_t(std::min(g.Type() == kPieChart ? part.category : part.series, 32767)));
  // Past the markers, the lines that join the points.
  const AxisScale y = GetAxisScale(g);
  const int32_t line = IsXYType(g.Type()) ? XYCurveAtPoint(g, plot, y, H, V) : LineSeriesAtPoint(g, plot, y, H, V);
  if (line) return GraphElement(kSeriesPart, int16_t(std::min(line, 32767)));
  if (const int32_t grid = GridLineAtPoint(g, h, v)) return grid;
  return GraphElement(kPlotAreaPart, 0);
}

void DrawGraphSelection(QDPort& port, GraphRecord& g, int16_t h, int16_t v) {
  if (Is3DType(g.Type())) {
    if (g.rec[kLayoutDirty]) LayoutGraph(g);
    DrawSelection3D(port, g, h, v);
    return;
  }
  const int32_t selected = GetAt<int32_t>(g.rec.data(), kSelection);
  const int16_t part = int16_t(uint32_t(selected) >> 16), index = int16_t(selected & 0xFFFF);
  if (part == 0 || !g.IsFlat() || g.Type() == kPolarChart) return;
  if (g.rec[kLayoutDirty]) LayoutGraph(g);
  const QDRect frame = FrameOf(g), plot = PlotRectOf(g);
  const int32_t dh = h - frame.left, dv = v - frame.top;
  const AxisScale y = GetAxisScale(g);
  port.PenNormal();
  port.RGBForeColor(kColorBlack);
  port.PenMode(kPatXor);
  auto handle = [&](int32_t ph, int32_t pv) { DrawHandle(port, ph + dh, pv + dv); };
  auto rectHandles = [&](const QDRect& r) {
    if (!r.IsEmpty())
      DrawRectHandles(port, QDRect{QDClamp16(r.top + dv), QDClamp16(r.left + dh), QDClamp16(r.bottom + dv), QDClamp16(r.right + dh)});
  };
  switch (part) {
    case kPlotAreaPart: rectHandles(plot); break;
    case kLegendPart: rectHandles(LegendRectOf(g, plot)); break;
    case kAxisTitlePart: rectHandles(TitleRectOf(g, index, plot)); break;
    case kAxisLabelsPart: rectHandles(AxisLabelRectOf(g, index, plot)); break;
    case kDataLabelsPart:
      for (const DataLabelBox& box : DataLabelRectsOf(g, plot))
        if (box.series + 1 == size_t(std::max<int16_t>(index, 0))) rectHandles(box.rect);
      break;
    case kAxisPart:
      for (const AxisLine& l : AxisLinesOf(g, plot))
        if (l.axis == index) {
          handle(l.a.h, l.a.v);
          handle(l.b.h, l.b.v);
        }
      break;
    case kMajorGridPart:
    case kMinorGridPart:
      if (!HasAxes(g)) break;
      for (const GridLineEnds& l : GridLinesOf(g, plot, y, index != 0, part == kMajorGridPart ? 1 : 0)) {
        handle(l.a.h, l.a.v);
        handle(l.b.h, l.b.v);
      }
      break;
    case kSeriesPart: {
      if (index < 1) break;
      const int32_t S = std::max(g.SeriesCount(), 1);
      switch (g.Type()) {
        case kColumnChart:
        case kPictureChart: {
          const auto rects = ColumnRectsOf(g, plot, y);
          for (size_t i = size_t(index - 1); i < rects.size(); i += size_t(S)) rectHandles(rects[i]);
          break;
        }
        case kAreaChart:
        case kLineChart:
        case kLineChart2:
        case kXYChart:
        case kXYFromCategories: {
          const auto placed = IsXYType(g.Type()) ? XYPointsOf(g, plot, y) : LinePointsOf(g, plot, y);
          if (size_t(index) <= placed.size())
            for (const PlacedPoint& p : placed[size_t(index) - 1]) handle(p.at.h, p.at.v);
          break;
        }
        default: break;
      }
      break;
    }
    default: break;
  }
  port.PenNormal();
}

std::pair<int16_t, int32_t> SelectionInLanguage(const GraphRecord& g) {
  if (Is3DType(g.Type())) return EncodeSelection3D(g);
  const int32_t selected = GetAt<int32_t>(g.rec.data(), kSelection);
  const int16_t part = int16_t(uint32_t(selected) >> 16), index = int16_t(selected & 0xFFFF);
  if (part >= kAxisPart && part <= kMinorGridPart) return {part, index ? 2 : 0};
  if (part == kSeriesPart) return {part, int32_t(index) * 100};
  return {part, index};
}

uint8_t TipModeOf(const GraphRecord& g) { return g.rec.size() > kTips + 2 ? g.rec[kTips + 2] : uint8_t(kTipsNever); }

GraphPart GraphPartAtPoint(GraphRecord& g, int32_t h, int32_t v) {
  GraphPart part;
  if (Is3DType(g.Type())) {
    // Only the types with tips name an element under the mouse.
    const Type3D* t = Type3DOf(g.Type());
    if (!t || !t->tips) return part;
    const Hit3D hit = DataHit3D(g, h, v);
    if (hit.category > 0 && hit.series > 0) part = GraphPart{hit.category, hit.series, hit.box};
    return part;
  }
  if (!g.IsFlat() || g.Type() == kPolarChart) return part;
  if (g.rec[kLayoutDirty]) LayoutGraph(g);
  const QDRect frame = FrameOf(g), plot = PlotRectOf(g);
  const int32_t H = h + frame.left, V = v + frame.top;
  const AxisScale y = GetAxisScale(g);
  bool found = false;
  switch (g.Type()) {
    case kColumnChart:
    case kPictureChart: {
      const auto rects = ColumnRectsOf(g, plot, y);
      const int32_t S = std::max(g.SeriesCount(), 1);
      for (size_t i = rects.size(); i-- > 0 && !found;) {
        if (!rects[i].Contains(H, V)) continue;
        part = GraphPart{int32_t(i) / S + 1, int32_t(i) % S + 1, rects[i]};
        found = true;
      }
      break;
    }
    case kLineChart:
      // A line's points are data points only where they show markers: flat, with markers on.
      if (g.rec.size() <= g.BaseSize() + 6 || g.rec[g.BaseSize() + 6] == 0 || g.I16(kDepthH) != 0 || g.I16(kDepthV) != 0)
        break;
      [[fallthrough]];
    case kAreaChart:
    case kLineChart2: found = HitMarker(LinePointsOf(g, plot, y), H, V, part); break;
    case kPieChart: found = HitPie(g, plot, H, V, part); break;
    case kXYChart:
    case kXYFromCategories:
      if (g.rec[kXYPointStyleAt] != 0) found = HitMarker(XYPointsOf(g, plot, y), H, V, part);
      break;
    default: break;
  }
  if (!found) return GraphPart{};
  part.rect = QDRect{QDClamp16(part.rect.top - frame.top), QDClamp16(part.rect.left - frame.left),
                     QDClamp16(part.rect.bottom - frame.top), QDClamp16(part.rect.right - frame.left)};
  return part;
}

std::string BuildTipText(const GraphRecord& g, int32_t category, int32_t series, TipNumberFormatter formatter) {
  if (g.rec.size() < kTips + 42) return {};  // the options and the value format's slot
  const uint8_t content = g.rec[kTips], form = g.rec[kTips + 3];
  std::string text;
  if ((content & 1) && category > 0) text += g.categories.Text(category - 1);
  if ((content & 2) && series > 0) {
    // The legend's entry: the series' name (an XY curve's is its y column's).
    const int32_t at = IsXYType(g.Type()) && g.rec[kXYFromCategoriesAt] == 0 ? 2 * (series - 1) + 1 : series - 1;
    const std::string name = g.Type() == kPieChart ? g.categories.Text(series - 1) : g.seriesNames.Text(at);
    if (!text.empty()) text += " / ";
    text += CutText(name, 255);
  }
  if (!(content & 4)) return text;
  const DataArray* values = TipValues(g, series);
  std::string value;
  if (values && category > 0 && form != 1) {
    // The value format's text sits in its slot after the option bytes and the format record.
    const uint8_t* slot = g.rec.data() + kTips + 10;
    const std::string format(reinterpret_cast<const char*>(slot + 1), std::min<size_t>(slot[0], 31));
    const bool numeric = values->kind == kTypeReal || values->kind == kTypeInteger || values->kind == kTypeLongint;
    if (format.empty() || !numeric)
      value = values->Text(category - 1);
    else if (!formatter || !formatter(values->Number(category - 1), format, value))
      value.clear();
    else
      value = TextOfMacRoman(value);
  }
  if ((form == 1 || form == 2) && values && category > 0) {
    double part = 0, whole = 0;
    const int32_t c = category - 1;
    if (g.Type() == kPieChart) {
      for (const SeriesEntry& s : g.series) {
        part += Magnitude(s.values.Number(c));
        for (int32_t k = 0; k < s.values.count; ++k) whole += Magnitude(s.values.Number(k));
      }
    } else {
      part = values->Number(c);
      for (const SeriesEntry& s : g.series) whole += Magnitude(s.values.Number(c));
    }
    const std::string share = PercentText(part, whole);
    value = form == 2 ? value + " (" + share + ")" : share;
  }
  if (content & 3) text += " : ";
  return text + value;
}

}  // namespace qzchart
