#pragma once
// Geometry of the chart types as pure functions: column rectangles in 16.16 fixed point, pie
// slices in whole degrees and their wedge outlines, the least-squares line of an XY curve and
// the points of a polar chart.
#include <cstdint>
#include <vector>

#include "platform/vuzorere/quickdraw/QuickDraw.h"
#include "plugins/chart/render/ChartScale.h"

namespace qzchart {

using Fixed = int32_t;
Fixed FixFromDouble(double v);  // truncated toward zero, saturated
int32_t FixRound(Fixed v);      // to the nearest integer, halves away from zero

struct ColumnLayout {
  vuzorere::QDRect plot;
  int32_t categories = 0, series = 0;
  int gapPercent = 25, overlapPercent = 0;
  int stacking = kClustered;
  bool reversedCategories = false, reversedValues = false;
};

// values[s][c]; one rectangle per category and series, category by category, at least a pixel
// wide. No category or no series gives none.
std::vector<vuzorere::QDRect> ComputeColumnRects(const ColumnLayout& layout, const AxisScale& scale,
                                                 double crossingValue,
                                                 const std::vector<std::vector<double>>& values);

// The values of series piled as a stacked chart draws them (values[s][c]): each value on the
// category's running sum of its own sign, so positive and negative values pile away from 0
// apart; proportional piles are percentages of the category's magnitudes. Clustered values come
// back as they are.
std::vector<std::vector<double>> StackSeries(const std::vector<std::vector<double>>& values, int stacking);

// Where a picture chart's column shows its series' picture of natural size pw x ph: one
// rectangle per copy, by the fits (0 natural, 1 stretched to the column, 2 tiled at the natural
// size) and alignments (0 left or top, 1 centred, 2 right or bottom) of each axis. The copies
// are to be clipped to the column. At most `limit` copies along each axis.
struct PictureFit {
  int alignH = 1, alignV = 2, fitH = 0, fitV = 1;
};
std::vector<vuzorere::QDRect> PictureTiles(const vuzorere::QDRect& column, int32_t pw, int32_t ph,
                                           const PictureFit& fit, int32_t limit = 200);

struct PieSlice {
  Fixed explosion = 0;
  int16_t start = 0, arc = 0;
};
// One slice per category: its share of the sum of all magnitudes. An all-zero (or non-finite)
// pie gives slices of arc 0.
std::vector<PieSlice> ComputePieSlices(const std::vector<std::vector<double>>& values);
// A point at the port angle (degrees clockwise from 12 o'clock) on a radius around a centre.
vuzorere::QDPoint PiePoint(int32_t centreH, int32_t centreV, double radius, double portAngle);
// The outline of a slice as a polygon of chords (at least 20).
std::vector<vuzorere::QDPoint> TraceWedge(int32_t centreH, int32_t centreV, int32_t radius, int start, int arc);

// A polar chart's point: distance pixels from the centre in the direction of the port angle
// (degrees clockwise from 12 o'clock, taken whole and modulo 360), the radians counted with the
// divisor 57.275 the chart has always used.
vuzorere::QDPoint PolarPoint(int32_t centreH, int32_t centreV, double distance, double portAngle);

// The arrow head an XY curve's joining line ends in at its current point: wings 22.5 degrees
// either side of the line, 10 pixels long, the tip at the current point. None (false) when the
// two points coincide.
struct XYArrowHead {
  vuzorere::QDPoint tip, base, wing1, wing2;
};
bool ArrowHeadAt(vuzorere::QDPoint previous, vuzorere::QDPoint current, XYArrowHead& out);

struct Regression {
  double slope = 0, intercept = 0, meanX = 0;
  bool vertical = false;  // every x is the same: the line is x = meanX
  bool valid = false;     // at least one finite point
};
Regression LinearRegression(const std::vector<double>& xs, const std::vector<double>& ys);

}  // namespace qzchart
