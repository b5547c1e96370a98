#pragma once
// What the form editor's mouse and keys do to the layout, apart from any window: moving the
// selection by a drag, resizing an object by its knobs, nudging with the arrow keys, the
// double-click rule, and the per-form editor settings record kept beside the form.
#include <memory>
#include <vector>

#include "design/formeditor/CMagneticAnchors.h"
#include "design/VUndoCommands.h"
#include "design/formeditor/LayoutEditor.h"

class CPseudoResContainer;

// The normalised extent of the objects' bounds.
LegacyRect UnionOf(const std::vector<LayoutObject*>& objects);
// One change of the form counted for the editor's close and the document's modified state.
void CountChange(VLayoutDocument& document);

// Two clicks make a double click when the second comes within the system's double-click interval
// (milliseconds) of the first and no farther than 2 pixels from it on either axis.
bool IsEditorDoubleClick(nexa::uLONG lastTime, const nexa::VPoint& lastPosition, nexa::uLONG time,
                         const nexa::VPoint& position);

// The tool a palette button holds at an index; 0 outside the palette. The object type a tool
// creates; -1 for tools that create nothing.
nexa::sWORD PaletteTool(nexa::sLONG button, nexa::sLONG index);
nexa::sLONG ToolObjectType(nexa::sWORD tool);
// The palette button and index of a tool; false when no button holds it.
bool FindPaletteTool(nexa::sWORD tool, nexa::sLONG& button, nexa::sLONG& index);

// One drag of the selection, from the press to the release. Positions are the editor's view
// coordinates. Nothing moves (and no undo action is begun) until the mouse leaves a 2-pixel
// square around the press.
class SelectionMoveTracker {
 public:
  SelectionMoveTracker(LayoutEditor& editor, const nexa::VPoint& press);
  ~SelectionMoveTracker();
  // Whether the selection moved at this step.
  bool Step(const nexa::VPoint& mouse, bool shift, bool control);
  // Whether anything moved during the drag.
  bool Finish();
  bool HasStarted() const { return fStarted; }
  LayoutGuides* GetGuides() const { return fGuides.get(); }

 private:
  void Start();

  LayoutEditor& fEditor;
  nexa::VPoint fPress;
  bool fStarted = false;
  bool fMoved = false;
  LegacyRect fStartBounds;
  nexa::sWORD fAppliedH = 0, fAppliedV = 0;
  std::vector<LayoutObject*> fObjects;
  std::vector<VUndoChangeBounds::Entry> fStartEntries;
  std::unique_ptr<CMagneticAnchors> fMagnets;
  std::unique_ptr<LayoutGuides> fGuides;
};

// How the other selected objects follow a change of the tracked object's right and bottom edges:
// an object wholly beyond the old edge moves with it, one spanning the old left or top edge (or
// reaching past the old right or bottom) stretches, one strictly inside keeps its size.
class CSelectionResizer {
 public:
  explicit CSelectionResizer(LayoutObject* tracked) : trackedObject(tracked) {}
  // Every selected top-level object of the chain but the tracked one; changedArea gathers what
  // moved.
  void FollowResize(LayoutObject* first, const LegacyRect& oldBounds, const LegacyRect& newBounds);

  LayoutObject* trackedObject;
  LegacyRect changedArea{0, 0, -1, -1};
  LegacyRect previousArea{0, 0, -1, -1};
};

// Where Shift puts a knob's moving point: a line becomes horizontal, vertical or diagonal at 45
// degrees (the nearest, by the three-quarter rule), any other object square on the smaller side.
LegacyPoint ConstrainMovingPoint(const LegacyPoint& fixed, const LegacyPoint& moving, bool line);

// One drag of a resize knob (1 top left, 2 top right, 3 bottom left, 4 bottom right, 5 left,
// 6 right, 7 top, 8 bottom) of an object, the other selected objects following it; recorded as one
// action unless withUndo is false (a new object sized as it is drawn). Every step applies the
// whole change from the start of the drag. An object never turns inside out.
class KnobResizeTracker {
 public:
  KnobResizeTracker(LayoutEditor& editor, LayoutObject* object, nexa::sLONG knob, const nexa::VPoint& press,
                    bool withUndo);
  bool Step(const nexa::VPoint& mouse, bool control, bool shift = false);
  bool Finish();
  LayoutObject* GetObject() const { return fObject; }
  LayoutGuides* GetGuides() const { return fGuides.get(); }

 private:
  LayoutEditor& fEditor;
  LayoutObject* fObject;
  nexa::sLONG fKnob;
  nexa::VPoint fPress;
  bool fWithUndo;
  bool fStarted = false;
  LegacyRect fStart;
  std::vector<std::pair<LayoutObject*, LegacyRect>> fFollowers;  // the other selected objects, as they were
  std::unique_ptr<LayoutGuides> fGuides;
};

// The arrow keys on the selection: a move by (dh, dv) as action 8, or with grow each selected
// object's width and height changed by them as action 7; nothing moves past 0. Whether anything
// changed.
bool NudgeSelection(LayoutEditor& editor, nexa::sWORD dh, nexa::sWORD dv, bool grow);

// A picture from the clipboard made a picture object of its own size, as one action (4): its
// corner at the view's scroll position (form units), then moved toward the middle of the view by
// half the room left on each side. Null when the bytes hold no picture or the form is read-only.
LayoutObject* PastePicture(LayoutEditor& editor, const std::vector<nexa::uBYTE>& picture);

// Numbers the variables of the selected objects (top level, in the page's order) that have a
// variable name: each name gets first, first + step, ... appended, as one undoable action.
// Whether any object took a number.
bool IncrementVariableNames(LayoutEditor& editor, nexa::sLONG first, nexa::sLONG step);

// --- the entry order ------------------------------------------------------------------------------

// The object that follows in the entry order on the current page; null at its end.
LayoutObject* NextInEntryOrder(const LayoutObject* object);
// Puts target right after object in the entry order, as one action (11); false when it is
// there already or either does not take part.
bool MoveInEntryOrder(LayoutEditor& editor, LayoutObject* object, LayoutObject* target);
// The arrow from an object to the next in the entry order, in view coordinates: its line from
// centre to centre, its head at the middle and a dot at its start.
void DrawEntryOrderArrow(nexa::VGraphicContext& context, const LayoutEditor& editor, const LayoutObject* object);
void DrawEntryOrderRubberArrow(nexa::VGraphicContext& context, const nexa::VPoint& from, const nexa::VPoint& to);

// --- zoom and scrolling ----------------------------------------------------------------------------

// The zoom a zoom-tool marquee (view coordinates) asks for: a step from the present zoom (out with
// shift) when either side is 10 pixels or less, else the largest of the five levels at which the
// marquee's form rectangle fits the view.
double ZoomForMarquee(const LayoutEditor& editor, const nexa::VRect& marquee, bool shift);
// Sets the zoom and scrolls so that the form point under the view point stays under it, or, with
// centre, comes to the middle of the view; the scroll never goes before the form's origin.
void ZoomAroundPoint(LayoutEditor& editor, double zoom, const nexa::VPoint& viewPoint, bool centre);
// Scrolls by view pixels (8 a wheel notch), within the form's extent; whether the view moved.
bool ScrollByPixels(LayoutEditor& editor, nexa::GReal dx, nexa::GReal dy);
// The scroll bars count in units of 8 view pixels: the farthest value on an axis (the form's
// extent less what the view shows), the value the scroll has now, the units the view shows (at
// least 1), and the view scrolled to a value (within the extent; whether it moved).
nexa::sLONG ScrollBarMaximum(const LayoutEditor& editor, bool horizontal);
nexa::sLONG ScrollBarValue(const LayoutEditor& editor, bool horizontal);
nexa::sLONG ScrollBarPage(const LayoutEditor& editor, bool horizontal);
bool ScrollToBarValue(LayoutEditor& editor, bool horizontal, nexa::sLONG value);

// --- the editor settings record ------------------------------------------------------------------

// The window's place and the view toggles of one form, 24 bytes: the window content rectangle
// (top, left, bottom, right, big-endian), the ruler unit, then rulers, page 0, the spare toggle,
// markers, marker labels, limits, paper and the inherited form, then zeros.
struct EditorSettingsRecord {
  LegacyRect window;
  nexa::uBYTE rulerUnit = 0;
  nexa::uBYTE display[8] = {};
  std::vector<nexa::uBYTE> Encode() const;
  // False for a record of another size.
  bool Decode(const std::vector<nexa::uBYTE>& bytes);
};
constexpr size_t kEditorSettingsSize = 24;

// The record's resource type for a designer's session number (1 for 0).
nexa::OsType EditorSettingsType(nexa::sLONG session);
// The record of the form; a stored one of the wrong size is removed and reads as none.
bool ReadEditorSettings(CPseudoResContainer* store, nexa::sLONG session, nexa::sLONG formId, EditorSettingsRecord& out);
bool SaveEditorSettings(CPseudoResContainer* store, nexa::sLONG session, nexa::sLONG formId,
                        const EditorSettingsRecord& record);
// The editor's toggles into the record and back.
void StoreEditorToggles(const LayoutEditor& editor, EditorSettingsRecord& record);
void LoadEditorToggles(const EditorSettingsRecord& record, LayoutEditor& editor);
