#pragma once
// The edit commands of a chart area and their one-level undo: clear, group, ungroup, the four
// stacking commands, attribute and geometry changes, creating and duplicating objects. The
// selection is the objects' selected flags; each command keeps what Undo needs, Undo exchanges
// it with the present state (so a second Undo redoes), and a new command commits the last.
#include <climits>
#include <functional>
#include <vector>

#include "plugins/chart/area/ObjectGeometry.h"

namespace qzchart {

// Undo kinds.
enum UndoKind : int16_t {
  kUndoNone = 0, kUndoCreate = 1, kUndoClear = 2, kUndoCut = 3, kUndoMove = 4, kUndoRotate = 5, kUndoResize = 6,
  kUndoReshape = 7, kUndoAttributes = 8, kUndoTextStyle = 9, kUndoTyping = 10, kUndoToFront = 11,
  kUndoForward = 12, kUndoGroup = 13, kUndoUngroup = 14, kUndoGraph = 15
};

// Actions the host reads after an event.
enum AreaAction : int32_t {
  kActionObjectsAdded = 5, kActionObjectsDeleted = 6, kActionMoved = 8, kActionResized = 9, kActionRotated = 10,
  kActionSelection = 11
};

constexpr int32_t kDefaultDuplicateOffset = 10240;
constexpr size_t kMaxAreaObjects = 32700;

struct EditState {
  int16_t undoKind = kUndoNone;
  bool undoIsUndo = true;
  // List kinds: the object list as it was (or as Undo left it); object kinds: the changed
  // objects as they were, found again by id.
  ObjectList savedList;
  ObjectList savedObjects;
  int32_t lastAction = 0;
  uint32_t changeFlags = 0;
  // Text-edit records (kinds 9 and 10) keep the edited text's copy in `savedObjects` and its
  // selection here; a click or a caret move in the text closes a typing run, so that the next
  // keystroke begins a record of its own.
  int16_t undoTextStart = 0, undoTextEnd = 0;
  bool typingRunClosed = false;
  // An edit inside a graph (kind 15): the graph object, whose own undo takes it back.
  int32_t undoGraphId = 0;
  bool duplicateOffsetValid = false;
  int32_t duplicateDH = kDefaultDuplicateOffset, duplicateDV = -kDefaultDuplicateOffset;
};

std::vector<ChartObject*> SelectedObjects(ChartDocument& d);
void SetSelected(ChartObject& o, bool on);  // with its members
void DeselectAll(ChartDocument& d);
void SelectAll(ChartDocument& d);

void EndUndo(EditState& e);
// Keeps the whole list (list kinds) or copies of the objects (object kinds) for Undo.
void BeginListUndo(EditState& e, ChartDocument& d, int16_t kind);
void BeginObjectsUndo(EditState& e, const std::vector<ChartObject*>& objects, int16_t kind);
// A text-edit record of the edited text before a change of kind 9 (style) or 10 (typing): a
// typing record goes on while its run is open; otherwise a new record keeps the text and its
// selection as they are.
void BeginTextUndo(EditState& e, const ChartObject& text, int16_t kind, int16_t selStart, int16_t selEnd);
// false when there is nothing to undo. A text-edit record also exchanges the edited text's
// selection with the kept one.
bool Undo(EditState& e, ChartDocument& d, int16_t* selStart = nullptr, int16_t* selEnd = nullptr);

// Each answers 0, or 15 with no selection (nothing changed, the last undo kept).
int16_t ClearSelection(EditState& e, ChartDocument& d);
int16_t GroupSelection(EditState& e, ChartDocument& d);
// Only the top level of each selected group is dissolved.
int16_t UngroupSelection(EditState& e, ChartDocument& d);
int16_t BringToFront(EditState& e, ChartDocument& d, bool toFront);
int16_t BringForward(EditState& e, ChartDocument& d, bool forward);
// An attribute or geometry change of the selection (groups entered by `apply`), undoable.
uint32_t ChangeSelection(EditState& e, ChartDocument& d, int16_t kind, const std::function<uint32_t(ObjectList&)>& apply);
// The selected top-level objects as a list of their own for `use`, given back to their places
// afterwards; use's answer.
uint32_t WithSelectionList(ChartDocument& d, const std::function<uint32_t(ObjectList&)>& use);

// New objects added on top with new ids, selected, undoable as one creation.
int16_t AddNewObjects(EditState& e, ChartDocument& d, ObjectList objects);
// The offset a duplicate takes: the last one's while it holds, else 10 points right and down,
// else none; a candidate that takes a member out of the extent is passed over with a beep.
std::pair<int32_t, int32_t> DuplicateOffset(EditState& e, const ChartDocument& d, const std::vector<ChartObject*>& members,
                                            void (*beep)());
int16_t DuplicateSelection(EditState& e, ChartDocument& d, void (*beep)());
// No point: a last click that was never made.
constexpr int32_t kNoPoint = INT32_MIN;
// Where pasted objects are centred: on the selection's box, else the last click ({v, h}) when it
// lies in the content (document units), else the content's centre.
DocPoint PastePoint(ChartDocument& d, DocPoint lastClick, const DocRect& content);
struct GridSnap {
  bool snap = false;
  int32_t step = 0, originH = 0, originV = 0;
};
// The offset (dh, dv) that centres `bounds` on `point`, its top-left snapped to the grid when
// asked; a grid step more to the right and down when the selection is as large as `bounds` (a
// paste over what it was copied from stays apart from it).
std::pair<int32_t, int32_t> PasteOffset(ChartDocument& d, const DocRect& bounds, DocPoint point, const GridSnap& grid);
// The selection moved (remembered as the next duplicate's offset when it was one).
int16_t MoveSelection(EditState& e, ChartDocument& d, int32_t dh, int32_t dv);

// Selects by a pixel rectangle: objects whose pixel rectangles with their pens lie in it (mode 0)
// or meet it (mode 1) are cleared (op 0), set (op 1) or toggled (op 2); the others are cleared
// when asked, else kept. Whether any selected state changed.
bool SelectInRect(const ChartView& view, ChartDocument& d, int mode, bool deselectOthers, int op,
                  const vuzorere::QDRect& r);

// Gives an object and its members new ids of the document.
void RenumberDeep(ChartDocument& d, ChartObject& o);

}  // namespace qzchart
