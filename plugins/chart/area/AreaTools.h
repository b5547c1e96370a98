#pragma once
// The drawing tools of a chart area and the small geometry their tracking shares: the tool table,
// click classification, the tool strip's buttons, grid snapping, the 45-degree constraint, the
// size limits, boxes dragged out, moved and resized, the rubber band's patterns and the rulers'
// steps. Pixels are {v, h} with v down; world units are 1/1024 point with v up.
#include <array>
#include <cstdint>

#include "plugins/chart/model/ChartView.h"

namespace qzchart {

struct ToolRecord {
  uint8_t creationMode;   // 0 no object, 1 a box shape from the template, 2 a line or a polygon
  int16_t cursorId;       // 14500 + the tool's number
  uint8_t clickAction;    // creation mode 0: 0 select, 1 text
  uint8_t lineOrPolygon;  // creation mode 2: 0 line, 1 polygon
  uint8_t templateKind;   // creation mode 1: the kind of the template's object
  int32_t templateCorner; // its corner radius (rectangles)
};
constexpr int kToolCount = 7;
enum Tool : int8_t { kToolArrow = 0, kToolText = 1, kToolLine = 2, kToolRect = 3, kToolRoundRect = 4, kToolOval = 5,
                     kToolPolygon = 6 };
const ToolRecord& ToolOf(int tool);

// Clicks of every area: a close click (at most 4 pixels away each way, within the interval)
// after a single one is a double, after a double a triple, after a triple a single again.
struct ClickState {
  bool doubleClick = false, tripleClick = false;
  uint32_t lastClickTime = 0;
  int16_t lastV = -32768, lastH = -32768;
};
void NoteClick(ClickState& s, uint32_t when, int16_t v, int16_t h, uint32_t interval);

// The strip along the area's top: 27 pixels high; the chart-type box, 33 wide, at its left when
// shown; 21 x 21 tool buttons 3 below its top, with 8 pixels more before buttons 0 and 1. Eight
// rectangles: the seven tools, then the chart-type button.
constexpr int16_t kToolStripHeight = 27;
std::array<vuzorere::QDRect, 8> ToolButtonRects(const vuzorere::QDRect& frame, bool typeButtonShown);
// The enabled tool button under a point; -1 for none.
int ToolButtonAt(const std::array<vuzorere::QDRect, 8>& rects, const std::array<uint8_t, 7>& enabled,
                 vuzorere::QDPoint pt);
bool PointInQDRect(const vuzorere::QDRect& r, vuzorere::QDPoint pt);

// The grid's rounding: 0 within half a step, otherwise whole steps, a tie going toward zero.
int32_t RoundToGrid(int32_t x, int32_t step);
// A world point rounded to the grid anchored at (originH, originV) when snapping is on.
void SnapToGrid(bool snap, int32_t step, int32_t originH, int32_t originV, int32_t& h, int32_t& v);
// Onto the diagonal when the two distances are close (their difference under 0.6 of either),
// else onto the horizontal or the vertical through the anchor.
void ConstrainTo45(int32_t anchorH, int32_t anchorV, int32_t& h, int32_t& v);

// A new or changed object is at most 7776 points each way; a drag stops scrolling past 7848.
constexpr int32_t kSizeLimit = 7962624, kScrollLimit = 8036353;
bool WithinSizeLimit(const DocRect& limits, DocPoint pt);    // pt is {v, h}
bool WithinScrollLimit(const DocRect& limits, DocPoint pt);

// The box from the anchor to the mouse (both world {v, h}): each distance at most the size
// limit, a square on the larger one; a locked side keeps the box's as it was.
DocRect BoxFromDrag(DocPoint anchor, DocPoint mouse, bool square, bool widthLocked, bool heightLocked, DocRect box);

// Where a dragged block of objects goes: the start corner moved by the mouse's way, snapped,
// held within the limits, snapped again.
struct MoveDrag {
  int32_t clickH, clickV, startLeft, startTop, width, height;
  DocRect limits;
  bool snap;
  int32_t step, originH, originV;
};
DocRect MovedRect(const MoveDrag& m, DocPoint mouse, bool shiftDown);

// Resizing by a handle: horizontal side 2 left, 8 right; vertical 1 top, 4 bottom; 0 none.
// The moved sides follow (dh, dv); sides that cross are swapped; a side is held within the size
// limit (and `capped` tells so).
DocRect ResizedRect(const DocRect& start, int hSide, int vSide, int32_t dh, int32_t dv, bool& capped);

// The rubber band's eight patterns, each the last with its rows moved up by one; the band steps
// to the next every 5 ticks.
const std::array<vuzorere::QDPattern, 8>& MarchingAntsPatterns();
constexpr uint32_t kAntsStepTicks = 5;

// The rulers' tick and label steps (world units and label value) at a scale: 50 points and 50,
// doubled while a tick is under 24 pixels.
struct RulerSteps {
  int32_t tick, label;
};
RulerSteps RulerStepsAt(const ChartView& view);

}  // namespace qzchart
