#pragma once
// What the data routines of the three-dimensional types share: the box and the value scale as
// they place values, faces drawn, marked with handles or hit-tested in one call by mode, and the
// per-series styles.
#include <vector>

#include "plugins/chart/render/Chart3D.h"
#include "plugins/chart/render/ChartScale.h"

namespace qzchart {

struct Box3D {
  View3D v;
  AxisScale s;
  int32_t c = 0, n = 0;  // categories and series
  double yScale = 0;     // box units per value unit
  bool ok = false;       // a box and data to draw
};
// The box of a graph; `ok` is false without categories or series, or with an empty value range.
Box3D Box3DOf(const GraphRecord& g);
// Series s (from 0) at category c (from 0); NaN past the data. Decimal exponents on a log scale.
double Value3D(const GraphRecord& g, const Box3D& b, int32_t s, int32_t c);
// The box height of a value: yMin + its truncated distance above the axis minimum, yMin for a
// value not above it.
Fixed ValueY3D(const Box3D& b, double value);
// The depth of a series (or width of a column) in its slot: the percentage is the gap between
// neighbours in gap mode, else the part of the slot it takes.
Fixed Thickness3D(Fixed slot, bool gapMode, int16_t percent);
// Style entry (from 1) of the series arrays, null beyond them.
const uint8_t* Fill3D(const GraphRecord& g, int32_t style);
const uint8_t* Line3D(const GraphRecord& g, int32_t style);
// One face: drawn (mode 0) with its style, or tested against the point (mode 2, true on a hit,
// which it records); handles are the caller's.
bool Face3D(Port3D& port, const GraphRecord& g, int mode, vuzorere::QDPoint point, const std::vector<Point3D>& face,
            int32_t style, Hit3D& hit, int32_t category, int32_t series);
void Handles3D(Port3D& port, const Box3D& b, const std::vector<Point3D>& points);
// Whether a point lies in a polygon or on its (3-pixel) outline.
bool PointInPolygon3D(const std::vector<vuzorere::QDPoint>& poly, vuzorere::QDPoint p);
vuzorere::QDRect BoundsOf3D(const std::vector<vuzorere::QDPoint>& poly);

}  // namespace qzchart
