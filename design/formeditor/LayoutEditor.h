#pragma once
// The editor of one form layout: it holds the layout document, keeps the view state (zoom,
// scroll, rulers, markers, paper, page 0, inherited form, limits, tool), converts between form
// and view coordinates and gathers invalidations. Without a window (search and replace in
// forms, structure tools) it edits its document alone and every window operation does nothing.
#include <array>
#include <memory>
#include <vector>

#include "design/ILayoutEditor.h"
#include "design/LayoutObject.h"
#include "design/VObjectCleared.h"
#include "design/specs/VLayoutObjectDrawingSpec.h"
#include "design/specs/VLayoutObjectFontSpec.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VPoint.h"

namespace nexa {
class VGraphicContext;
}
class VDBQzTableProxy;
class VLayoutGrid;
class VLayoutGridController;
class VarObject;

// What the editor's window does for it; an editor without window has none.
class ILayoutEditorHost {
 public:
  virtual ~ILayoutEditorHost() = default;
  virtual void InvalidateWindow(const nexa::VRect& rect, bool redrawNow) = 0;
  virtual void RefreshWindowItems() = 0;
};

class LayoutEditor;
class LayoutObject;

// The form's information as its dialog ("Layout_Info") shows it and takes it back.
struct FormInformation {
  nexa::VString name, windowTitle;
  nexa::sLONG useGroup = 0, designGroup = 0;  // the access groups of use and of ownership
  nexa::sLONG look = 0;                       // 0, -1, 5, 6 or 7
  nexa::sLONG menuBar = 0;                    // 0 none; negative: the bar is active
  nexa::sLONG formKind = 1;
  nexa::sLONG helpId = 0;
  bool endUserEditable = false, rightToLeft = false, published = false;
};

// Which editing commands the selection allows, for one value of the editor's menu stamp.
class LayoutEditorMenuStatus : public nexa::VObject {
 public:
  // The flags and the editor's selection summary for the page whose chain starts at first;
  // nothing when they were computed for this stamp already.
  void Update(nexa::uLONG withStamp, LayoutObject* first, LayoutEditor& editor);

  nexa::uLONG stamp = 0;
  bool canCut = false, canClearOrMove = false, canGroup = false, hasGroupSelected = false;
  bool pageHasObjects = false, documentModified = false, canUndo = false, canRedo = false;
  bool canBringToFront = false, canSendToBack = false, canBringForward = false, canSendBackward = false;
  bool canAlign = false, hasAnySelected = false, canFillMatrix = false, canDeleteSelection = false;
  bool canEditMethod = false, canDeleteMethod = false, canDistribute = false, canCopy = false;
  bool hasPropertyChoice = false, isListBoxSelection = false, hasDataSource = false;
};

// The places of the selection summary in LayoutEditor::selectionSummary: the style bits 1, 2,
// 4, 8 and 16 and the style as a whole (-1 nothing to show, 0 off, 1 on, 2 mixed; for the whole,
// 1 plain, 0 some style, 2 mixed), the common font size (0 mixed, 32000 none) and the common
// justification (31000 mixed, 32000 none).
enum SelectionSummaryIndex : nexa::sLONG {
  kSummaryBold = 0,
  kSummaryItalic,
  kSummaryUnderline,
  kSummaryStyle4,
  kSummaryStyle5,
  kSummaryAnyStyle,
  kSummaryFontSize,
  kSummaryJustification
};

// A legacy point: vertical, then horizontal.
struct LegacyPoint {
  nexa::sWORD v = 0;
  nexa::sWORD h = 0;
  bool operator==(const LegacyPoint&) const = default;
};

// The rounding of every conversion: 0.01 away from zero, then truncated toward it.
nexa::sLONG RoundLayoutCoordinate(double value);
// The same nudge without truncation.
double NudgeLayoutCoordinate(double value);

class LayoutEditor : public VObjectCleared, public ILayoutEditor {
 public:
  // Retains the document and registers with it.
  explicit LayoutEditor(VLayoutDocument* document);
  // Makes the document of a form of the table (the project forms for null) of the host
  // database, as search and replace in forms does.
  LayoutEditor(VDBQzTableProxy* table, nexa::sLONG formKey);
  ~LayoutEditor() override;
  LayoutEditor(const LayoutEditor&) = delete;
  LayoutEditor& operator=(const LayoutEditor&) = delete;

  // The attributes new objects take, shared by every editor.
  virtual void GetDefaultDrawingSpec(VLayoutObjectDrawingSpec& out) const;
  virtual nexa::sWORD GetDefaultLineWidth() const;
  virtual bool IsDefaultLineHairline() const;
  virtual void GetDefaultFontSpec(VLayoutObjectFontSpec& out) const;

  // --- ILayoutEditor ---
  VLayoutDocument* GetDocument() const override { return document; }
  nexa::VView* GetFrame() const override { return frame; }
  VQzDatabase* GetHostDatabase() const override;
  double GetZoom() const override { return zoom; }
  bool IsPage0Shown() const override { return showPage0; }
  void UpdatePalettes(bool refreshPropertyList, bool refreshHost) override;
  void ShowPropertyList(bool bringToFront) override;
  void InvalidateWindow(const nexa::VRect* rect, bool redrawNow) override;
  void InvalidateArea(bool redrawNow) override { InvalidateWindow(&areaRect, redrawNow); }
  void InvalidateAll(bool redrawNow) override { InvalidateAreaRect(&contentRect, redrawNow); }
  void InvalidateAreaRect(const nexa::VRect* rect, bool redrawNow) override;
  void InvalidateObject(const LayoutObject* object, nexa::sWORD margin, bool redrawNow) override;
  void FormToViewRect(nexa::VRect& rect) const override;
  void FormToViewRect(LegacyRect& rect) const override;
  void SetHotObject(LayoutObject* object) override { hotObject = object; }
  const nexa::VRect& GetContentRect() const override { return contentRect; }
  bool GetSelectionFeedback() const override { return selectionFeedback; }
  void InvalidateObjectArea(const LayoutObject* object, nexa::sWORD margin) override;
  nexa::sLONG GetDisplayItems() const override { return displayItems; }
  void UpdateMenus() override;
  void RedrawNow() override {}
  void ClearSelection(LayoutObject* except) override;
  void SelectObject(LayoutObject* object) override;
  void UndoRedo(bool undo) override;
  void SetDefaultButton(VarObject* button, bool undoable) override;
  // A theme lock of the selection, as one undoable property change.
  bool SetThemeLock(nexa::sLONG lockPropertyId, nexa::sLONG state) override;
  nexa::uBYTE GetFormPropertyApplicability(nexa::sLONG propertyId) const override;
  void GetFormProperty(nexa::sLONG propertyId, PropertyDisplayer& cell) override;
  nexa::sLONG GetFormPropertyState(nexa::sLONG propertyId) const override;
  void FillFormPropertyChoices(nexa::sLONG propertyId, PropertyDisplayer& cell) override;
  void FillPropertyChoices(LayoutObject* object, nexa::sLONG propertyId, PropertyDisplayer& cell) override;
  bool SetFormProperty(nexa::sLONG propertyId, PropertyDisplayer& cell, bool& refresh) override;
  // The same as one undo action named after the property's label; with allEvents (the Control key
  // down) an event property sets or clears every event the form can have.
  bool SetFormProperty(nexa::sLONG propertyId, PropertyDisplayer& cell, bool& refresh, const nexa::VString& label,
                       bool allEvents);

  // --- coordinates ---
  nexa::sWORD ViewToFormAxis(nexa::sWORD value, bool horizontal) const;
  nexa::sWORD FormToViewAxis(nexa::sWORD value, bool horizontal) const;
  LegacyPoint ViewToFormPoint(const LegacyPoint& in) const;
  LegacyPoint FormToViewPoint(const LegacyPoint& in) const;
  void ViewToFormLegacyRect(LegacyRect& rect) const;
  double ViewToFormFloat(double value, bool horizontal) const;
  double FormToViewFloat(double value, bool horizontal) const;
  void ViewToFormRect(nexa::VRect& rect) const;
  nexa::VPoint ViewToFormFloatPoint(const nexa::VPoint& in) const;
  nexa::VPoint FormToViewFloatPoint(const nexa::VPoint& in) const;
  // The zoom one step out (true) or in from the present one; 1.0 from a zoom between steps.
  double NextZoomStep(bool out) const;
  // The nearest view coordinate in that direction that a form coordinate maps onto exactly.
  nexa::sWORD SnapViewCoordinate(nexa::sWORD value, bool upwards, bool horizontal) const;
  void MoveArea(nexa::sWORD dx, nexa::sWORD dy);
  // The objects' extent (into groups), the selected ones unless all; (32767, 32767, 0, 0) for
  // none.
  static void GetObjectsBounds(const LayoutObject* first, bool all, LegacyRect& out);
  void DrawLayoutAtActualSize(nexa::VGraphicContext& context, const nexa::VRect& rect, nexa::sLONG extra);

  // --- the form ---
  // Loads the layout and repairs a descriptor whose marker data was lost; false when the layout
  // cannot be had (nothing else is touched then).
  bool LoadForm(nexa::sLONG target);
  void SetModified(bool modified);
  // Ignored from 1024 on; the previous value.
  nexa::sLONG SetDisplayItems(nexa::sLONG items);
  // The display items' marks beside the objects of a chain (into groups; groups themselves have
  // none) on visible layers whose bounds meet the update rectangle (form units) widened by 12;
  // those of selected objects left out with unselectedOnly. Drawn in view coordinates, at any zoom
  // the same size.
  void DrawObjectDecorations(nexa::VGraphicContext& context, const LegacyRect& update, LayoutObject* first,
                             bool unselectedOnly);
  // Takes the form's design lock (read again from its store when asked); whether the form can
  // be edited now. A form another user edits stays read-only.
  bool RequestEditing(bool reload);
  bool CheckModifiable() const;
  bool IsEndUserEditor() const;
  void RefreshMenus(bool force);
  void SetMenusDirty() { menusDirty = true; }
  void SetIdleEnabled(bool enabled);
  void Idle(nexa::uLONG ticks);
  nexa::sLONG GetPageCount() const;
  LayoutObject* GetPageObjects(nexa::sLONG page) const;
  LayoutObject* GetCurrentObjects() const;
  void SetHost(ILayoutEditorHost* h) { host = h; }
  ILayoutEditorHost* GetHost() const { return host; }

  // --- property changes ---
  // Before the property list changes a property of the selection: an undo action named after
  // the property's label holds, per selected object (into groups and list boxes) the property
  // concerns, the command that restores it; with nothing selected, the form's properties. No
  // label (a property the list does not describe) records nothing. Whether an action was begun.
  bool SavePropertyUndo(nexa::sLONG propertyId, const nexa::VString& label);
  // The property list's change: one undoable action (none without a label) that gives the
  // property's targets the value. Whether an object took it; nothing on a read-only form.
  bool SetSelectionProperty(nexa::sLONG propertyId, PropertyDisplayer& value, const nexa::VString& label);
  // The name property of the selection: its first top-level object is renamed (made unique in the
  // form) as one undo action named after the label; an empty name keeps the old one (false), and
  // a form sized on the object stays sized on it.
  bool RenameSelectedObject(const nexa::VString& name, const nexa::VString& label);
  // The object type property (200): each selected top-level object of another type becomes an
  // object of that type, in its place, as one undo action; an object whose family does not hold
  // the type (or a group) beeps and stops the run. The drawn shapes change among themselves.
  bool ChangeSelectionType(nexa::sLONG type, const nexa::VString& label);
  // The shortcut of the one selected variable, edited in the shortcut dialog; a beep when several
  // are selected. Whether it changed.
  bool EditShortcutOfSelection();
  // A list box column command of its context menu on column n (counted from 1): a column added
  // at n, after n, at the start or after the last, or column n deleted (the last column stays).
  // One undoable action; whether the columns changed. The new column is the selected one.
  // Adding and deleting work on the stored columns; the others open the list box for building
  // (its column n current unless parts of it are selected) and work on the selected columns as its
  // grid view shows them. Each change is one undo action; showing invisible columns records none.
  enum class ListBoxColumnCommand {
    kAddAt, kAddAfter, kAddAtStart, kAddAtEnd, kDelete,
    kDuplicate, kSetHierarchy, kCancelHierarchy, kShowInvisible
  };
  bool EditListBoxColumns(VLayoutGrid& listBox, ListBoxColumnCommand command, nexa::sLONG column);
  // The entered list box's column from moved to to, one undo action.
  bool MoveListBoxColumn(VLayoutGrid& listBox, nexa::sLONG from, nexa::sLONG to);
  // After a change of its columns: the form modified, the list box redrawn, palettes and menus
  // told; true.
  bool ListBoxColumnsChanged(VLayoutGrid& listBox);
  // The names the field property (251) offers: the fields of the object's table (a field), or,
  // without one, of the table every selected field shares; in field order without subtables and
  // BLOBs, then sorted. Empty without such a table.
  std::vector<nexa::VString> FillFieldList(LayoutObject* object) const;
  // The selected objects, members of groups and parts of list boxes with them.
  std::vector<LayoutObject*> GetSelectedObjects(bool intoGroups) const;
  // The objects a property change of the selection goes to: the top-level ones for the bounds
  // and the look, else with the members of groups and the parts of list boxes.
  std::vector<LayoutObject*> GetPropertyTargets(nexa::sLONG propertyId) const;

  // The variable whose text the text dialog edits: the first selected (into groups and list
  // boxes) that is no plug-in area; null for none.
  VarObject* TextDialogTarget() const;
  // "Dflt Strings" on that variable's default values (one a line); accepted, they become its
  // own and the form is modified. Whether they were taken.
  bool EditTextByDialog();

  // The form's information, from the document and its form list entry.
  FormInformation GetFormInformation() const;
  // The information dialog's validation, while the design lock is held: the name and access
  // groups into the form list (a name or a user's id the list refuses is kept as it was), the
  // rest into the form; end-user editing turned on gives a form without an id a new one; then
  // the form is stored. Whether it was stored.
  bool SetFormInformation(const FormInformation& info);
  // The dialog "Layout_Info" on the form; an editor that has not read its form yet reads it and
  // takes the design lock first. Whether it was accepted and stored.
  bool ShowFormInfo();

  // The event properties (370-429) of the form, with nothing selected; whether the mask changed.
  bool SetFormEventProperty(nexa::sLONG propertyId, PropertyDisplayer& cell, bool allEvents, bool& refresh);
  // A form property below 170 into the document; whether it changed.
  bool ApplyFormProperty(nexa::sLONG propertyId, PropertyDisplayer& cell, bool& refresh);

  // The program-wide count of live editors.
  static nexa::sLONG CountLiveEditors();

  // The view state (members are the window's and the interaction's to set).
  nexa::VView* frame = nullptr;
  bool inDraw = false;
  nexa::sLONG trackPoint[2] = {};
  bool trackingActive = false;
  bool selectionFeedback = true;
  nexa::VRect trackRect;
  bool trackFlag = false;
  VLayoutDocument* document = nullptr;  // retained
  LayoutObject* dropTarget = nullptr;
  bool dropTargetNone = true;
  nexa::sWORD selectionSummary[8] = {};
  nexa::sWORD lastOtherLineWidth = 0;
  nexa::VString fontNameSummary;
  // What the colour and line choices show of the selection (of new objects without one): the
  // foreground and background as 1000 (automatic foreground), 1001 (transparent background), the
  // colour's entry in the palette, or -1 (mixed, or not in the palette); the line as 1 (dotted),
  // 2 to 5 (widths 1 to 4) or 6 (another width, or mixed).
  nexa::sWORD foreColorChoice = 1000, backColorChoice = 1001, lineChoice = 2;
  LegacyRect contentRectLegacy;
  LegacyRect rulerLegacyRects[2];
  LegacyRect dragHighlightRect;
  nexa::sWORD scrollOffsetX = 0, scrollOffsetY = 0, limitsMargin = 0;
  double zoom = 1.0;
  nexa::VRect contentRect;
  nexa::VRect viewRect;
  nexa::sLONG scrollX = 0, scrollY = 0;
  nexa::VRect horizontalRulerRect, verticalRulerRect;
  nexa::VRect scrollBarRects[2];
  nexa::uLONG lastClickTime = 0;
  nexa::VPoint lastClickPosition;
  bool dragging = false;
  bool hasSelection = false;
  bool spareToggle = true;
  bool showRulers = false;
  nexa::uBYTE rulerUnit = 0;  // 0 points, 1 centimetres, 2 inches
  bool showMarkers = false;
  bool showMarkerLabels = false;
  bool showLimits = true;
  bool showPaper = false;
  bool showPage0 = true;
  bool idleEnabled = false;
  bool menusDirty = false;
  bool showInheritedForm = true;
  LayoutObject* editInPlaceObject = nullptr;
  LayoutObject* enteredObject = nullptr;
  std::unique_ptr<VLayoutGridController> enteredGrid;  // the entered list box shown on its grid view
  LegacyRect markerLabelRects[23];
  bool widthMarkerTracking = false;
  nexa::VPoint entryOrderDragStart, entryOrderDragEnd;
  bool entryOrderDragActive = false;
  ILayoutEditorHost* host = nullptr;
  nexa::VRect areaRect;
  LegacyRect areaRectLegacy;
  bool isDesignEditor = false;
  nexa::sWORD currentTool = 10;
  nexa::sWORD paletteTool = 0;
  nexa::sLONG displayItems = 1;
  LayoutObject* droppedObject = nullptr;
  LayoutObject* lastDropTarget = nullptr;
  LayoutEditorMenuStatus menuStatus;
  nexa::uLONG menuStamp = 2;
  nexa::uLONG lastIdleTicks = 0;
  nexa::VString untitledName;
  LayoutObject* hotObject = nullptr;
  bool guidesEnabled = true;
  nexa::VRect* pendingInvalid = nullptr;
  bool invalidateNow = false;

 private:
  void Init();
  void Register();
  // The view position of the form's origin on one axis.
  double Origin(bool horizontal) const;
  nexa::sLONG Scroll(bool horizontal) const { return horizontal ? scrollX : scrollY; }
};

// Which form properties the property list describes (its table of the form's properties); none
// installed: the form shows none.
using FormPropertyListing = bool (*)(nexa::sLONG propertyId);
void SetFormPropertyListing(FormPropertyListing listing);
// The form's page set-up (property 114) on its 120-byte print record; true when confirmed, the
// record then holding the choice. None installed: the print manager's dialog.
constexpr nexa::sLONG kFormPropertyPageSetup = 114;
using FormPrintRecord = std::array<nexa::uBYTE, 120>;
using FormPageSetupRunner = bool (*)(FormPrintRecord& record);
void SetFormPageSetupRunner(FormPageSetupRunner runner);
// The entry a stored value selects in the pop-ups that wrap their values (172, 173, 176); other
// ids keep the value.
nexa::sLONG MapPropertyChoice(nexa::sLONG propertyId, nexa::sLONG value);

// The layout document the form editor module keeps for the host database (null before start-up
// and after shutdown).
VLayoutDocument* GetSharedLayoutDocument();
void SetSharedLayoutDocument(VLayoutDocument* document);
// The designer's display items (the "fe_visu_item" choices); outside 0..1023 it is 1.
nexa::sLONG GetDesignerDisplayItems();
void SetDesignerDisplayItems(nexa::sLONG items);
