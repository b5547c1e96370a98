#pragma once
// What the drawing of every chart type shares: label fonts and texts, series colours, the
// legend, the frame and plot rectangles of the record; and the layout and drawing of the polar
// type. Internal to the chart renderer.
#include <array>
#include <string>
#include <vector>

#include "platform/vuzorere/quickdraw/QDPort.h"
#include "plugins/chart/document/ChartModel.h"
#include "plugins/chart/render/ChartGeometry.h"
#include "plugins/chart/render/ChartScale.h"

namespace qzchart {

std::string FormatTick(double v, double step);
// The defaults of a flat type's options in a record that holds them (zeroed); a 3D type's come
// with its type data. An XY chart may take its x values from the categories.
void InitTypeOptions(GraphRecord& g, bool xFromCategories);
std::vector<std::string> LegendNames(const GraphRecord& g);
vuzorere::QDColor SeriesColor(const GraphRecord& g, size_t i);
// The pattern of pen or fill attributes (kind 1: solid, its shade choosing black or white; kind 2:
// the 8 x 8 pattern stored in them).
vuzorere::QDPattern StylePattern(const uint8_t* attributes);
// The pixels a line style draws, flat or in 3D: (|width| + 256) >> 10, at least 1; a negative
// width draws 1.
int LinePixels(const uint8_t* line);
void SetLabelFont(vuzorere::QDPort& port);
// A record's text style (font, size, face, colour; null for none) over the label font: a font or
// size of 0 keeps the label font's.
void ApplyTextStyle(vuzorere::QDPort& port, const uint8_t* style);
struct LegendSize {
  int16_t width = 0, height = 0, key = 0;
};
// The legend's measured size (0 when it is hidden) and its key boxes' size.
LegendSize MeasureLegend(vuzorere::QDPort& port, const GraphRecord& g);
// The same, no wider than half the frame and no higher than the frame less 8 (a frame not yet
// set limits nothing).
LegendSize MeasureLegendIn(vuzorere::QDPort& port, const GraphRecord& g, const vuzorere::QDRect& frame);
// Half the legend frame's line width, 1 without a frame: what the legend takes beyond its box.
int32_t LegendHalfLine(const GraphRecord& g);
// The legend stands 8 pixels beside what it is placed around, 6 above or below it.
constexpr int16_t kLegendGapH = 8, kLegendGapV = 6;
// What a legend of that size takes from the plot's room on each side (top, left, bottom, right)
// where its placement codes put it: its size and the gap.
std::array<int32_t, 4> LegendOutsets(const GraphRecord& g, const LegendSize& size);
// Where a legend of that size stands beside `around` by its placement codes (side 1 left,
// 2 centred, 3 right; with side 2, vertical 5 below and otherwise above; with sides 1 and 3,
// vertical 2 at the top, 4 at the bottom, otherwise in the middle), the gaps widened by
// `extraGap`; a legend placed by hand (side 0) keeps its place relative to the plot's top-left
// at `plotOrigin`.
vuzorere::QDRect PlaceLegend(const GraphRecord& g, const LegendSize& size, const vuzorere::QDRect& around, int16_t extraGap,
                             vuzorere::QDPoint plotOrigin);
// The legend at its rectangle, kept relative to the plot's top-left.
// The legend, cut to `within` (the graph's own rectangle in the port) when given: a legend of
// more entries than its room holds never draws beyond the graph.
void DrawLegend(vuzorere::QDPort& port, const GraphRecord& g, const vuzorere::QDRect& plot,
                const vuzorere::QDRect* within = nullptr);
// The value grid lines of a level (0 minor, 1 major) as values, exponents on a logarithmic scale.
std::vector<double> ValueGridPositions(const AxisScale& y, int level);
// A grid line of a flat graph as the drawing puts it: its two ends.
struct GridLineEnds {
  vuzorere::QDPoint a, b;
};
// The lines of the value grid (value) or of the category grid of a level (0 minor, 1 major) in
// the plot; none when the grid is not shown.
std::vector<GridLineEnds> GridLinesOf(const GraphRecord& g, const vuzorere::QDRect& plot, const AxisScale& y, bool value,
                                      int level);
// The rectangle of an axis title (0 the category axis's, 1 the value axis's) and the legend's;
// empty when it is not shown.
vuzorere::QDRect TitleRectOf(const GraphRecord& g, int which, const vuzorere::QDRect& plot);
vuzorere::QDRect LegendRectOf(const GraphRecord& g, const vuzorere::QDRect& plot);
// The value axis's distance from the plot's first category edge along the categories.
int32_t ValueAxisOffset(const GraphRecord& g, const vuzorere::QDRect& virtualPlot);
// The axis lines of a flat graph with axes as drawn in the plot (0 the category axis, 1 the
// value axis); an axis whose line is hidden has none.
struct AxisLine {
  int16_t axis = 0;
  vuzorere::QDPoint a, b;
};
std::vector<AxisLine> AxisLinesOf(const GraphRecord& g, const vuzorere::QDRect& plot);
vuzorere::QDRect FrameOf(const GraphRecord& g);
vuzorere::QDRect PlotRectOf(const GraphRecord& g);
void SetPlotRect(GraphRecord& g, const vuzorere::QDRect& r);

// Pixels of values on an axis of the plot.
int32_t ValueToV(const AxisScale& s, const vuzorere::QDRect& plot, double v);
int32_t ValueToH(const AxisScale& s, const vuzorere::QDRect& plot, double v);

// Where the drawing puts the values of a flat graph in the plot it is given: the columns
// (category by category, one per series), the markers of the line types and of the XY curves
// (the finite values only, with their positions from 0), and the pie's square and slices.
struct PlacedPoint {
  int32_t index = 0;
  vuzorere::QDPoint at;
};
std::vector<vuzorere::QDRect> ColumnRectsOf(const GraphRecord& g, const vuzorere::QDRect& plot, const AxisScale& y);
std::vector<std::vector<PlacedPoint>> LinePointsOf(const GraphRecord& g, const vuzorere::QDRect& plot, const AxisScale& y);
std::vector<std::vector<PlacedPoint>> XYPointsOf(const GraphRecord& g, const vuzorere::QDRect& plot, const AxisScale& y);
// Whether (h, v) lies within the margin of the segment a-b, judged along the axis the segment
// runs less steeply on as well as across it.
bool PointNearSegment(int32_t h, int32_t v, vuzorere::QDPoint a, vuzorere::QDPoint b, int32_t margin = 3);
// The series (from 1) whose line, or ribbon in depth, passes under the point in a line chart
// (type 4); the curve whose joining lines or regression line does in an XY chart; 0 none.
int32_t LineSeriesAtPoint(const GraphRecord& g, const vuzorere::QDRect& plot, const AxisScale& y, int32_t h, int32_t v);
int32_t XYCurveAtPoint(const GraphRecord& g, const vuzorere::QDRect& plot, const AxisScale& y, int32_t h, int32_t v);
struct PieShape {
  vuzorere::QDRect square;
  int32_t centreH = 0, centreV = 0, radius = 0;
  int16_t first = 0;  // the first slice's angle, degrees clockwise from 12 o'clock
  std::vector<PieSlice> slices;
  std::vector<vuzorere::QDPoint> centres;  // each slice's centre, moved out by its explosion
};
PieShape PieShapeOf(const GraphRecord& g, const vuzorere::QDRect& plot);

// The data labels as the drawing places them in the plot: each one's series (from 0; a pie's
// slice) and rectangle, in drawing order. None while they are hidden.
struct DataLabelBox {
  size_t series = 0;
  vuzorere::QDRect rect;
};
std::vector<DataLabelBox> DataLabelRectsOf(const GraphRecord& g, const vuzorere::QDRect& plot);
// The rectangle the labels of an axis (0 the category axis's, an XY chart's x labels; 1 the
// value axis's) took at the last layout, in the plot given; empty when they are hidden.
vuzorere::QDRect AxisLabelRectOf(const GraphRecord& g, int which, const vuzorere::QDRect& plot);

// The polar chart: distances and angles (degrees clockwise from 12 o'clock) in pairs of series.
void LayoutPolar(GraphRecord& g, vuzorere::QDRect plot);
void DrawPolar(vuzorere::QDPort& port, const GraphRecord& g, const vuzorere::QDRect& plot);

}  // namespace qzchart
