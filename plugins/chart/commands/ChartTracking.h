#pragma once
// The chart area's tools at work: a mouse-down in a form's area followed by the plug-in itself
// through the host's tracking passes (shapes dragged out, lines, polygons, the rubber band, moving
// and resizing the selection), the tool choice and the arrow keys' nudges.
#include "platform/vuzorere/quickdraw/QuickDraw.h"
#include "plugins/chart/commands/ChartGlobals.h"

namespace qzchart {

struct EditedText;

// The press at a window point: false when the host offers no tracking passes (the form then
// follows the press and sends its release).
bool TrackAreaMouseDown(ChartArea& area, const QzAreaEvent& e);

// The grid the area's tracking snaps to, and its content as the document's units.
GridSnap AreaGridSnap(const ChartArea& area);
DocRect AreaContentInDocument(const ChartArea& area);

// The tool bar's press: the enabled button under the mouse at the release (or the last one
// crossed) becomes the tool, locked when chosen by a double click; a double click on the arrow
// deselects everything. The tool chosen.
int TrackToolBar(ChartArea& area, const std::array<vuzorere::QDRect, 8>& rects, bool doubleClick);

// A key typed into the text being edited (backspace deletes, the arrows move the insertion
// point); false when no text is being edited.
bool TypeIntoText(ChartArea& area, int32_t ch);
// The edited text's record kept in its object, the frame fitted, the selection remembered.
void StoreEditedText(ChartArea& area, EditedText& t);
// The text being edited is left (an empty one goes).
void EndTextEditing(ChartArea& area);

// A press on a scroll bar (area pixels): its arrows and track step the view, its thumb drags it.
// false when the point is on no scroll bar.
bool TrackScrollBar(ChartArea& area, vuzorere::QDPoint pt);

// Tools 0..6 only; choosing one gives up its lock.
void SetCurrentTool(ChartArea& area, int tool);

// The selection moved a point (a grid step with control) by an arrow key (28 left, 29 right,
// 30 up, 31 down); 23 when it would take an object off the page (nothing moves), 15 with
// nothing selected.
int16_t NudgeSelection(ChartArea& area, bool controlDown, int key);

// Command with an arrow key: the right edge (28, 29) or the bottom edge (30, 31) of the one
// selected object moves a point (a grid step with control); a step that would leave no width or
// height is refused, 23 when the object would leave the page.
int16_t ResizeByKey(ChartArea& area, bool controlDown, int key);

}  // namespace qzchart
