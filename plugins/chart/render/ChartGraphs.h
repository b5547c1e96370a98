#pragma once
// Graphs: a new graph record from data columns with the defaults of its type, its options as
// the language reads and sets them, its scale, and its drawing through a port.
#include <memory>
#include <string>
#include <vector>

#include "platform/vuzorere/quickdraw/QDPort.h"
#include "plugins/chart/document/ChartModel.h"
#include "plugins/chart/render/ChartScale.h"

namespace qzchart {

enum GraphType : uint8_t { kAreaChart = 1, kColumnChart = 2, kPictureChart = 3, kLineChart = 4, kLineChart2 = 5,
                           kPieChart = 6, kPolarChart = 7, kXYChart = 8, kXYFromCategories = 80 };

bool IsValidGraphType(int type);
// 27 when a graph of the type needs more categories, 29 when it needs more series, else 0 (the
// 3D line and area need two categories, the surface also two series).
int16_t CheckTypeCounts(uint8_t type, int64_t categories, int64_t series);
// A new graph of the type over the columns (categories, series names, one value column per
// series) in a frame of that many pixels. Null when the data does not suit the type.
std::unique_ptr<GraphRecord> NewGraph(uint8_t type, DataArray categories, DataArray seriesNames,
                                      std::vector<DataArray> series, int16_t width, int16_t height);

// New data for a graph made before (its source read again): the styles of the series, or of a
// pie's slices, it had are kept, new ones take their defaults; the graph is laid out when next
// drawn or changed.
void ReplaceGraphData(GraphRecord& g, DataArray categories, DataArray seriesNames, std::vector<DataArray> series);

// The type's options as the language exchanges them (16-bit values in the type's order).
std::vector<int16_t> GetTypeOptions(const GraphRecord& g);
// Applies each value within its range; false when the type has no options. A value of 0 or more
// that the type cannot take (a stacking on a date scale, markers other than 0 and 1...) leaves
// its option and counts in refused; a negative value leaves its option.
bool SetTypeOptions(GraphRecord& g, const std::vector<int16_t>& values, int* refused = nullptr);

// Whether a column, picture, area or line graph lies on its side (values left to right).
bool IsHorizontalGraph(const GraphRecord& g);

// The value scale of the record and back.
AxisScale GetAxisScale(const GraphRecord& g);
void PutAxisScale(const AxisScale& s, GraphRecord& g);
// The x scale of an XY chart.
AxisScale GetXScale(const GraphRecord& g);
void PutXScale(const AxisScale& s, GraphRecord& g);

// The series values as numbers ([series][category]; decimal exponents on a log scale).
std::vector<std::vector<double>> SeriesValues(const GraphRecord& g, bool logarithmic);

// The styles of a 3D graph's element by the language's part and value (a series' value is 100
// times the series plus its face code; code 0 reaches each face set): kind 0 line, 1 fill, 2
// text. A get reads the first. Before a set the old style is kept for the graph's undo.
std::vector<uint8_t*> ElementStyles3D(GraphRecord& g, int16_t part, int32_t value, int kind, bool forSet);
// The graph's last style change or legend move undone (a second undo redoes it); false when
// there is nothing to undo.
bool UndoGraphChange(GraphRecord& g);

// Lays the graph out in its frame (scales, plot rectangle) and draws it with its frame's
// top-left at (h, v).
void LayoutGraph(GraphRecord& g);
void DrawGraph(vuzorere::QDPort& port, GraphRecord& g, int16_t h, int16_t v);

// Labels that carry a number format (axis labels, data labels) format their numbers through
// this (Mac Roman in and out; false when it cannot); without one they keep their own form.
using LabelNumberFormatter = bool (*)(double value, const std::string& format, std::string& out);
void SetLabelNumberFormatter(LabelNumberFormatter formatter);

// Colour of series i (0-based) as 16-bit components, and the record's packed colour.
vuzorere::QDColor ColorFromPacked(uint32_t packed);
uint32_t DefaultSeriesColor(size_t index);
// The picture a new picture chart gives series `index` (the stored picture form): a 16 x 24
// token in the series' default colour, one of six shapes in turn with a lighter stripe.
Bytes DefaultSeriesPicture(size_t index);

}  // namespace qzchart
