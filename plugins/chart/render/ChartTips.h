#pragma once
// The data element of a graph under the mouse, and the tip that names it by the graph's tip
// options (content bits, when tips show, the value's form).
#include <string>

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
// Columns, line and area values, pie slices and XY points; the polar and three-dimensional
// types answer none. Lays the graph out first when it must.
GraphPart GraphPartAtPoint(GraphRecord& g, int32_t h, int32_t v);

// Formats a number with the tip's value format (Mac Roman); false when it cannot.
using TipNumberFormatter = bool (*)(double value, const std::string& format, std::string& out);

// Category name, " / ", series name, " : ", value (and its share), as the content bits choose;
// UTF-8 like the data. A numeric value goes through the formatter when the tip options hold
// a value format (a format it cannot apply leaves no value text).
std::string BuildTipText(const GraphRecord& g, int32_t category, int32_t series,
                         TipNumberFormatter formatter = nullptr);

enum TipMode : uint8_t { kTipsNever = 0, kTipsAlways = 1, kTipsWithCommandKey = 2 };
uint8_t TipModeOf(const GraphRecord& g);

}  // namespace qzchart
