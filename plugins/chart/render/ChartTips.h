#pragma once
// The data element of a graph under the mouse, and the tip that names it by the graph's tip
// options (content bits, when tips show, the value's form).
#include <string>
#include <utility>

#include "platform/vuzorere/quickdraw/QDPort.h"
#include "platform/vuzorere/quickdraw/QuickDraw.h"
#include "plugins/chart/document/ChartModel.h"

namespace qzchart {

// An element of a graph's data: its category and series (from 1; 0 when no element lies under
// the point) and its rectangle. Points and rectangles count from the top-left corner of the
// graph's frame.
struct GraphPart {
  int32_t category = 0, series = 0;
  vuzorere::QDRect rect;
};
// Columns, line and area values, pie slices and XY points, and the faces of the 3D column,
// triangle and spike types; the polar type and the other 3D types answer none. Lays the graph
// out first when it must.
GraphPart GraphPartAtPoint(GraphRecord& g, int32_t h, int32_t v);

// Formats a number with the tip's value format (Mac Roman); false when it cannot.
using TipNumberFormatter = bool (*)(double value, const std::string& format, std::string& out);

// Category name, " / ", series name, " : ", value (and its share), as the content bits choose;
// UTF-8 like the data. A numeric value goes through the formatter when the tip options hold
// a value format (a format it cannot apply leaves no value text).
std::string BuildTipText(const GraphRecord& g, int32_t category, int32_t series,
                         TipNumberFormatter formatter = nullptr);

// The elements of a graph as the selection and the language name them: the part in the high 16
// bits, the index in the low 16 (an axis, its labels or title, a grid: 0 the category axis's, 1
// the value axis's; a series or its data labels: the series from 1).
enum GraphElementPart : int16_t {
  kPlotAreaPart = 1, kLegendPart = 2, kAxisPart = 3, kAxisLabelsPart = 4, kAxisTitlePart = 5, kMajorGridPart = 6,
  kMinorGridPart = 7, kSeriesPart = 8, kDataLabelsPart = 9
};
constexpr int32_t GraphElement(int16_t part, int16_t index) {
  return int32_t(uint32_t(uint16_t(part)) << 16 | uint16_t(index));
}
// The grid line within two pixels of a point (from the frame's top-left) of a flat graph: a major
// line before a minor one, a value grid's before a category grid's; 0 for none.
int32_t GridLineAtPoint(GraphRecord& g, int32_t h, int32_t v);
// The element under a point of a flat graph: the legend, an axis's labels, an axis title, an
// axis, a data label (an XY chart's or a pie's anywhere, the others' within the plot), then
// inside the plot a series' value (a pie's slices are its one series), a grid line, else the
// plot area; 0 outside them all.
int32_t GraphElementAtPoint(GraphRecord& g, int32_t h, int32_t v);
// The handles of the graph's selected element (its record's selection) with the frame's
// top-left at (h, v), in the inverting mode: drawn twice, they are gone. A grid's handles stand
// at both ends of each of its lines; a series' around its columns or on its points.
void DrawGraphSelection(vuzorere::QDPort& port, GraphRecord& g, int16_t h, int16_t v);
// The selection as the language reads it: the part, and the index code (the index itself for the
// plot and the legend, 2 for an axis element's index 1, 100 times a series, a series' data labels
// by the series itself).
std::pair<int16_t, int32_t> SelectionInLanguage(const GraphRecord& g);

enum TipMode : uint8_t { kTipsNever = 0, kTipsAlways = 1, kTipsWithCommandKey = 2 };
uint8_t TipModeOf(const GraphRecord& g);

}  // namespace qzchart
