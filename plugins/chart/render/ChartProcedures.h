#pragma once
// The chart procedure of each type: one entry that answers the numbered messages of
// ChartProtocol.h by the type's own routines, reached through DispatchChartMessage by the
// record's type code, and the small graph operations that each send one message. Callers outside
// the renderer reach a graph's type-dependent work only through these.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/vuzorere/quickdraw/QDPort.h"
#include "plugins/chart/document/ChartModel.h"
#include "plugins/chart/render/ChartProtocol.h"

namespace qzchart {

// Parameter blocks, by message. A message without a block takes none (null).
struct DrawBlock {  // 5, 7: the port and where the frame's top-left goes
  vuzorere::QDPort* port = nullptr;
  int16_t h = 0, v = 0;
  uint8_t recording = 0;
};
struct DataBlock {  // 13: the graph owns them once installed
  DataArray categories, seriesNames;
  std::vector<DataArray> series;
};
struct OptionsBlock {  // 8 (filled), 9; refused counts the values of 0 or more the type cannot take
  std::vector<int16_t> values;
  int refused = 0;
};
struct SavedOptionsBlock {  // 27 (filled); given to 1 when a document is read
  Bytes bytes;
};
struct DepthBlock {  // 30 (filled), 31
  int16_t depthH = 0, depthV = 0;
};
struct DataLabelFormatBlock {  // 32 (filled), 33: stored codes; the format only when hasFormat
  int16_t position = 0, content = 0, orientation = 0;
  bool hasFormat = false;
  std::string format;  // UTF-8
};
struct TipBlock {  // 35: a point from the frame's top-left; the category and series found (from 1)
  vuzorere::QDPoint point;
  int32_t category = 0, series = 0;
  vuzorere::QDRect rect;
  std::string text;
};
constexpr size_t kTipOptionsSize = 96;
struct TipOptionsBlock {  // 36 (filled), 37
  uint8_t bytes[kTipOptionsSize] = {};
};
struct SelectionBlock {  // 26 (filled): the language's part and index codes
  int16_t part = 0;
  int32_t index = 0;
};
// 17 to 22: an element named by the language's codes, or the selection; a set takes the fields
// its flags choose (line and fill: 1 the pattern, 2 the colour, 4 a line's width; text: 1 the
// font, 2 the size, 4 the face, 8 the colour).
enum StyleField : uint16_t { kStylePattern = 1, kStyleColour = 2, kStyleWidth = 4 };
enum TextField : uint16_t { kTextFont = 1, kTextSize = 2, kTextFace = 4, kTextColour = 8 };
struct StyleBlock {
  uint16_t flags = 0;
  std::vector<uint8_t> style;  // 16 bytes (line), 14 (fill) or 10 (text)
  bool useSelection = false;
  int16_t part = 0;
  int32_t index = 0;
};

struct OptionsDialogBlock {  // 10: the type's options form, as the dialogs run it; true when confirmed
  std::function<bool(GraphRecord&)> run;
};
struct DragBlock {  // 25: how far the mouse moved the selected element while its button was down
  int16_t dh = 0, dv = 0;
};

using ChartProcedure = int16_t (*)(ChartDocument* doc, int16_t message, void* param, int32_t* out, GraphRecord& g);

int16_t AreaChartProc(ChartDocument* doc, int16_t message, void* param, int32_t* out, GraphRecord& g);
int16_t ColumnChartProc(ChartDocument* doc, int16_t message, void* param, int32_t* out, GraphRecord& g);
int16_t PictureChartProc(ChartDocument* doc, int16_t message, void* param, int32_t* out, GraphRecord& g);
int16_t LineChartProc(ChartDocument* doc, int16_t message, void* param, int32_t* out, GraphRecord& g);
int16_t PieChartProc(ChartDocument* doc, int16_t message, void* param, int32_t* out, GraphRecord& g);
int16_t PolarChartProc(ChartDocument* doc, int16_t message, void* param, int32_t* out, GraphRecord& g);
int16_t XYChartProc(ChartDocument* doc, int16_t message, void* param, int32_t* out, GraphRecord& g);
// The three-dimensional types share one frame over their own routines.
int16_t Chart3DProc(ChartDocument* doc, int16_t message, void* param, int32_t* out, GraphRecord& g);

// The procedure of a type code; null for a code of no type.
ChartProcedure ProcedureOfType(uint8_t type);
// Stores 0 in out (when given) and hands the message to the procedure of the record's type; a
// code of no type answers 0 and does nothing.
int16_t DispatchChartMessage(ChartDocument* doc, int16_t message, void* param, int32_t* out, GraphRecord& g);

// Where the style of an element lies, by the language's part and index codes (kind 0 line,
// 1 fill, 2 text): every style a set reaches (a 3D series' face code 0 reaches each face set; its
// old style is kept for the undo), the first being what a get reads. None when the element has
// no such style.
std::vector<uint8_t*> ElementStyles(GraphRecord& g, int16_t part, int32_t indexCode, int kind, bool forSet);

// Graph operations.
// The graph drawn, or its selection's handles, with its frame's top-left at (h, v); recording
// tells whether a picture is being recorded.
int16_t DrawGraph(ChartDocument* doc, vuzorere::QDPort& port, uint8_t recording, int16_t h, int16_t v, GraphRecord& g);
int16_t DrawGraphSelection(ChartDocument* doc, vuzorere::QDPort& port, int16_t h, int16_t v, GraphRecord& g);
int16_t GetGraphTypeOptions(ChartDocument* doc, std::vector<int16_t>& out, GraphRecord& g);
// Applies the values; refused (when given) counts those the type cannot take.
int16_t SetGraphTypeOptions(ChartDocument* doc, const std::vector<int16_t>& values, GraphRecord& g, int* refused = nullptr);
int16_t SaveGraphTypeOptions(ChartDocument* doc, Bytes& out, GraphRecord& g);
// The saved block back in place (message 1), then a relayout when it was taken.
int16_t LoadGraphTypeOptions(ChartDocument* doc, const Bytes& saved, GraphRecord& g);
bool IsGraphHorizontal(ChartDocument* doc, GraphRecord& g);
// The type's options form run through its procedure; true when the user changed something (the
// graph is then laid out again). A type without a form (the polar chart) runs none.
bool RunGraphOptionsDialog(ChartDocument* doc, const std::function<bool(GraphRecord&)>& run, GraphRecord& g);
int16_t SetGraphData(ChartDocument* doc, DataBlock data, GraphRecord& g);
int16_t RelayoutGraph(ChartDocument* doc, GraphRecord& g);
// The element under a point from the frame's top-left: part << 16 | index, 0 for none.
int16_t HitTestGraph(ChartDocument* doc, int32_t& out, vuzorere::QDPoint point, GraphRecord& g);
int16_t GetGraphSelection(ChartDocument* doc, int16_t& part, int32_t& index, GraphRecord& g);
int16_t GetGraphDepth(ChartDocument* doc, int16_t& depthH, int16_t& depthV, GraphRecord& g);
int16_t SetGraphDepth(ChartDocument* doc, int16_t depthH, int16_t depthV, GraphRecord& g);
int16_t GetGraphDataLabelFormat(ChartDocument* doc, DataLabelFormatBlock& out, GraphRecord& g);
int16_t SetGraphDataLabelFormat(ChartDocument* doc, const DataLabelFormatBlock& format, GraphRecord& g);
// The last style change or legend move undone (a second undo redoes it); false for none.
bool UndoGraph(ChartDocument* doc, GraphRecord& g);
// The selected legend moved by the mouse's movement, or a pie's selected slice pulled out or
// pushed in along its middle; true when it moved.
bool DragGraphSelection(ChartDocument* doc, int16_t dh, int16_t dv, GraphRecord& g);
// The graph-menu commands that apply to the selected element, a bit each; 0 for a record of no type.
uint32_t GetGraphMenuMask(ChartDocument* doc, GraphRecord& g);
// 1 and the style when the element exists (kind 0 line, 1 fill, 2 text).
int16_t GetElementStyle(ChartDocument* doc, int kind, int16_t part, int32_t index, std::vector<uint8_t>& out,
                        GraphRecord& g);
// The applied flags, 0 when nothing was set.
int16_t SetElementStyle(ChartDocument* doc, int kind, int16_t part, int32_t index, uint16_t flags,
                        const std::vector<uint8_t>& style, GraphRecord& g);
// A pie's slice pulled out by a share of its radius (0 to 1); 55 for any other type.
int16_t SetPieSliceOffset(ChartDocument* doc, int32_t slice, double share, GraphRecord& g);

}  // namespace qzchart
