#pragma once
// The controller of a form shown for entry in a process: it drives the form's window and knows
// the list that the form shows.
#include <array>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class calcblock;
class IListContext;
class VCurrentForm;
class VDBLanguageContext;
class VDBQzTableProxy;
class VDBTableContext;
class VFormContext;
class VObjectRecord;
class VQzDatabase;
class VQzEvent;
class VTreeMenuItem;
class DialQzRec;
class VFormObjectRef;
class VFormObject_Control;
class VFormObject_WebView;
class VFormObject;
struct VFormKeyEvent;
namespace nexa {
class VEvent;
class VKeyEvent;
class VMouseEvent;
class VPoint;
class VRect;
}  // namespace nexa

// The cut, paste and clear ('CUT ', 'PAST', 'CLER') a dialog's delegate may do itself.
constexpr nexa::uLONG kFormEditCut = 0x43555420, kFormEditPaste = 0x50415354, kFormEditClear = 0x434C4552;
// A choice of the application's bar ('qzmn'), posted to the process that shows the bar: value 1
// the menu choice (menu number << 16 | item), value 2 the item's reference.
constexpr nexa::uLONG kApplicationBarChoice = 0x717A6D6E;

// What a dialog that drives the form hears (the dialogs of ui/dialogs): each form event after its
// methods ran (whether or not a method took it), the pages shown and hidden, the idle turns.
class IFormDialogObserver {
 public:
  virtual void FormEventDelivered(nexa::sLONG code, VObjectRecord* object) = 0;
  // Page 0: the whole form; else the page left (shown) or the page gone to (hiding).
  virtual void FormPageShown(nexa::sLONG page) = 0;
  virtual void FormPageHiding(nexa::sLONG page) = 0;
  virtual void FormIdleTurn() = 0;
  // True while the dialog takes the close box itself: it hears event 22 and the form stays.
  virtual bool FormHoldsCloseBox() { return false; }
  // Kept whole (true, then false) around a step of its form that none of its own calls runs: what
  // the step delivers may close it.
  virtual void HoldForFormStep(bool) {}
  // A menu choice of the form's window (menu << 16 | item) for the dialog's own menu handling,
  // and a command of the application (four-character code and values) for its delegate; true
  // when taken.
  virtual bool FormMenuChoice(nexa::sLONG /*choice*/) { return false; }
  virtual bool FormCommand(nexa::uLONG /*code*/, nexa::sLONG /*value1*/, nexa::sLONG /*value2*/) { return false; }
  // A cut, paste or clear ('CUT ', 'PAST', 'CLER') that neither the focus object (given, or null)
  // nor the delegate's command handling took: the delegate's own cut, paste or clear.
  virtual bool FormEditCommand(nexa::uLONG /*code*/, VObjectRecord* /*focus*/) { return false; }

 protected:
  ~IFormDialogObserver() = default;
};

class saisierec : public nexa::VObject {
 public:
  saisierec(VQzDatabase* database, VDBLanguageContext* context, VDBQzTableProxy* table, nexa::sLONG kind);
  ~saisierec() override;
  saisierec(const saisierec&) = delete;
  saisierec& operator=(const saisierec&) = delete;

  VQzDatabase* GetDatabase() const { return fDatabase; }
  VDBLanguageContext* GetLanguageContext() const { return fLanguageContext; }
  VDBQzTableProxy* GetTable() const { return fTable; }
  nexa::sLONG GetKind() const { return fKind; }
  // Set while the controller runs its own steps; commands leave its list alone then.
  nexa::uBYTE GetStateByte() const { return fState; }
  void SetStateByte(nexa::uBYTE state) { fState = state; }
  // The list that the controller shows: the list of the subform being edited, else its own;
  // null when none.
  VFormContext* GetListContext() const;
  void SetOwnListContext(VFormContext* list) { fOwnList = list; }
  void SetSubformListContext(VFormContext* list) { fSubformList = list; }
  // The 1-based row a list is drawing while its methods hear of it (0 outside a row's display).
  nexa::sLONG GetDisplayedLine() const { return fDisplayedLine; }
  void SetDisplayedLine(nexa::sLONG row) { fDisplayedLine = row; }

  // --- the entry that the form objects take part in ---
  // The form shown for entry (not owned).
  VFormContext* GetFormContext() const { return fFormContext; }
  void SetFormContext(VFormContext* context) { fFormContext = context; }
  // The record of the object that has the focus; null when none.
  VObjectRecord* GetCurrentObject() const { return fCurrentObject; }
  void SetCurrentObject(VObjectRecord* record) { fCurrentObject = record; }
  // The object that receives the mouse while a button is held (it holds the capture); answers
  // whether the object now receives it.
  nexa::VObject* GetTrackingObject() const { return fTrackingObject; }
  bool SetTrackingObject(nexa::VObject* object);
  // Values typed in query-by-example mode are criteria, not checked.
  bool IsQueryByExample() const { return fQueryByExample; }
  void SetQueryByExample(bool flag) { fQueryByExample = flag; }
  bool IsEntryEnabled() const { return fEntryEnabled; }
  void SetEntryEnabled(bool flag) { fEntryEnabled = flag; }
  // The record being edited (-3 a new record).
  nexa::sLONG GetEditedRecord() const { return fEditedRecord; }
  void SetEditedRecord(nexa::sLONG record) { fEditedRecord = record; }

  // Flags the objects set and test while events run.
  nexa::sLONG validationNesting = 0;  // validations running
  nexa::sLONG commitFlag = 0;         // the commit mode while event 20 runs
  nexa::sLONG eventNesting = 0;       // form events running
  bool leaving = false;               // while event 14 runs
  bool focusChanged = false;
  bool needsUpdate = false;
  bool lastClickDouble = false;
  bool noCheck = false;               // entries are stored without their checks

  // --- the entry's end ---
  // End types: 1 cancel, 2 accept, 3 next, 4 previous, 5 first, 6 last record, 7 delete.
  enum : nexa::uBYTE { kEndCancel = 1, kEndAccept = 2, kEndDelete = 7 };
  bool finished = false;
  bool cancelled = false;
  nexa::uBYTE endType = 0;
  // A method rejected (Reject) during the current delivery: an end asked by codes 3 and 4 is
  // withdrawn.
  bool rejected = false;
  bool quiet = false;            // no load event, no click event for the accept and cancel keys
  bool skipFieldChecks = false;  // accepting does not check the mandatory fields
  bool editable = false;         // the record may be modified
  bool modeless = false;
  // The accept and cancel shortcuts (toolbox key codes and modifiers).
  nexa::uLONG acceptKey = 43, acceptModifiers = 0;
  nexa::uLONG cancelKey = 27, cancelModifiers = 0;
  // The process that shows the form; its events are handled there.
  nexa::sLONG ownerProcess = -1;
  // Steps (an event, an idle call, opening, closing) and event deliveries running.
  nexa::sLONG stepDepth = 0;
  nexa::sLONG deliveryDepth = 0;
  VObjectRecord* previousFocus = nullptr;
  // The object the mouse went down in and the last click's time (ticks).
  nexa::uLONG mouseDownTime = 0;

  // --- event delivery ---
  // Runs, for one event, the project method of that name (when given), the object method, and
  // the form method (unless formFlag is clear), each when its mask takes the code; the timer
  // event also reaches the timers of the registered contexts. The status of the first method
  // that did not end normally (0 when all did or none ran); outResult gets the object method's
  // answer. With refresh, the window is refreshed after the outermost delivery.
  nexa::sWORD CallFormEventMethods(nexa::sLONG code, const nexa::VString* methodName, VObjectRecord* object,
                                   VFormContext* subform, bool refresh, nexa::sLONG* outResult, bool formFlag);
  // Brackets of a step: the end of the outermost step does the work left for it and shows the
  // errors the methods left; a dying process or a quitting application ends the entry.
  void BeginEventHandling(bool updateActions);
  void LeaveEventHandling(bool after);

  // --- timers ---
  // Other contexts (subforms) whose timers the controller runs; each once, never its own.
  void AddTimerContext(VFormContext* context);
  void RemoveTimerContext(VFormContext* context);
  bool HasDueTimer() const;
  // The longest sleep before the controller wants an idle call (ticks): 5, or the divisor that
  // the running timers share with it; 0 when a timer is due at every check.
  nexa::sLONG GetIdlePeriod() const;
  nexa::sLONG CombineTimerPeriods(nexa::sLONG base) const;
  // A timer of the form or of one of its subforms is set: its method will run.
  bool HasTimerSet() const;

  // --- actions ---
  // The accept and cancel keys: code 4 for the form alone; a rejection keeps the entry open.
  void RaiseKeyAction();
  // True when a mandatory field of the record or of the form's fields is empty (its alert shown).
  bool CheckMandatoryFields();
  // The objects bound to a field and marked mandatory on the form: true when one is empty.
  bool CheckMandatoryObjectFields();
  // The record holds changes typed or set since it was loaded (or since the marks were cleared),
  // or the entry goes on in a subform.
  bool HasRecordChanges() const;
  // The changed-field marks of the form's record, of the table's record and of the records of
  // the tables the form's fields show go (what the record will save stays).
  void ClearChangedFieldMarks(VDBQzTableProxy* table);
  // The one web area of the form (the focus object when it is one); null with none or several.
  VFormObject_WebView* FindSingleWebArea() const;
  // Objects that grew while the form was laid out: each grows in the form once the step is over,
  // the last noted first, moving those below it. An object noted again keeps its last amount only;
  // nothing is noted while growth is suspended (or for an amount of 0).
  void QueueGrowth(VFormObject* object, nexa::sLONG amount);
  void ApplyPendingGrowth();
  bool HasPendingGrowth() const { return !fPendingGrowth.empty(); }
  nexa::sLONG growthSuspended = 0;
  // --- the window stack (forms/input) ---
  // Whether the controller's window may take user events now: only the form in the top form
  // window of its process's stack does. A form under it, when asked, brings that one forward.
  bool AcceptsEvents(bool bringForward);
  // Its window is not on the process's window stack: the window's owner (the user mode) routes
  // its events, and it takes them while no form of the stack is in front of it.
  bool outsideStack = false;
  // The answer of the last check.
  bool GetAcceptsEvents() const { return fAcceptsEvents; }
  void SetAcceptsEvents(bool accepts) { fAcceptsEvents = accepts; }
  // The front-most window of the stack is not its top one.
  bool IsStackOutOfOrder() const;
  // Shown as a modal dialog (a window of its own outside the stack still takes events).
  bool modal = false;
  // A nested entry runs over the form, or it waits: it takes no events.
  bool suspended = false;
  // Close window asked for the form's window: it closes when the entry has ended.
  bool closeWindowOnEnd = false;
  // The number of windows in the process's stack when the form opened; the windows its methods
  // open above it close after each outermost delivery.
  nexa::sLONG windowLevel = 0;

  // The standard actions of buttons and menu items (1 cancel, 2 accept, 3 to 6 record moves,
  // 7 delete...); false when the action did not run (a refused check, an unknown action).
  bool DoFormAction(nexa::sLONG action);
  // The actions on the rows of the form's list (its own, or the list subform last used): 12 and
  // 30 open the chosen row (to modify it, to see it), 13 deletes the chosen records, 14 and 28
  // add one through the detail form (14 in the list when it is entered in place), 29 enters the
  // chosen row in place, 33 adds one in the list.
  bool DoListAction(nexa::sLONG action);
  // The standard actions on a list's records (open, add, delete, enter a row).
  static bool IsListAction(nexa::sLONG action) {
    return (action >= 12 && action <= 14) || action == 28 || action == 29 || action == 30 || action == 33;
  }
  // A control's click that may end the entry: delivered for the object; an accepted end is
  // withdrawn when a method rejected it or a mandatory field is empty. The object's answer.
  nexa::sLONG RaiseControlEvent(VObjectRecord* object, nexa::sLONG code);

  // --- the window side, built with the form windows (forms/input) ---
  // Key and mouse events of the form's window, handled in the process that shows the form.
  bool DispatchEvent(nexa::VEvent* event);
  bool HandleKeyDown(nexa::VKeyEvent* event);
  bool HandleShortcutKey(nexa::VKeyEvent* event);
  // An edit command ('CUT ', 'COPY', 'PAST', 'CLER', 'UNDO', 'REDO', 'SLAL') on the focus object;
  // false when it did not take it.
  bool HandleEditCommand(nexa::uLONG code);
  void HandleMouseDown(nexa::VMouseEvent* event);
  void HandleMouseUp(nexa::VMouseEvent* event);
  // The wheel scrolls a form larger than its window.
  void HandleMouseWheel(nexa::VMouseEvent* event);
  // The mouse moving over the form: the object under it is told when the mouse enters and leaves
  // it (35, 36) and while it moves over it (37); over no object the form hears 37.
  void HandleMouseMoved(nexa::VMouseEvent* event);
  VObjectRecord* GetHoveredObject() const { return fHovered; }
  // Dragging the form's window by the mouse: begun while a press on the form is held, the window
  // follows each move by whole pixels until the release. False when refused (no press held, a
  // null event, an object tracking the mouse, no window).
  bool BeginWindowDrag(const nexa::VMouseEvent* event);
  // The same from the last mouse event the form received (the drag-window command).
  bool BeginWindowDragFromLastMouse();
  // Moves the window by the move since the last point; whether a drag is going on.
  bool ContinueWindowDrag(const nexa::VPoint& global);
  bool IsDraggingWindow() const { return fWindowDrag; }
  // The close box: code 22 when the form takes it, else the entry ends cancelled. Whether the
  // entry ended.
  bool HandleCloseBox();
  // The window became active or inactive: with an activation event the form hears of it (11,
  // 12); a window that goes to the back stops the mouse tracking.
  void Activate(bool active, bool activationEvent);
  bool IsActive() const { return fActive; }
  // The window's content changed size: the objects follow their resizing rules (grow or move
  // with the window's right and bottom edges) and, with raise, the form hears 29. Unless forced,
  // nothing while the window is hidden.
  void CheckWindowSize(bool raise, bool force);
  // The size the form was laid out for (the window's content when it showed).
  void SetFrameSize(nexa::sLONG width, nexa::sLONG height) {
    fFrameWidth = width;
    fFrameHeight = height;
  }
  // --- saved geometry ---
  // The window's geometry (and, with includeObjects, the form's page) goes to the form's
  // geometry file; nothing without a window or a loaded form.
  void SaveFormGeometry(bool includeObjects);
  // The window was opened to keep its geometry: it is saved when the form closes.
  bool saveGeometry = false;
  // --- size limits ---
  // Whether the user may change the width, and its limits: a resizable form's own (false when
  // its width is fixed); 0 to 32000 for a form that is not resizable. Heights the same.
  bool GetWidthLimits(nexa::sLONG* outMinimum, nexa::sLONG* outMaximum) const;
  bool GetHeightLimits(nexa::sLONG* outMinimum, nexa::sLONG* outMaximum) const;
  void SetWidthFixed(bool fixed);
  void SetHeightFixed(bool fixed);
  void SetWidthLimits(nexa::sWORD minimum, nexa::sWORD maximum);
  void SetHeightLimits(nexa::sWORD minimum, nexa::sWORD maximum);
  // The sizes the window's content may take: a fixed direction keeps the laid-out size; a free
  // one is bounded by the form's limits and, when the form follows the window, never smaller
  // than its objects.
  void ComputeWindowLimits(nexa::sLONG* outMinWidth, nexa::sLONG* outMaxWidth, nexa::sLONG* outMinHeight,
                           nexa::sLONG* outMaxHeight) const;
  // The limits the window keeps from now on, taken from the form as it is laid out now.
  void UpdateWindowLimits();
  // --- standard action states ---
  // One byte per standard action: 1 enabled, 0 disabled, 255 left as the control has it.
  static constexpr nexa::sLONG kActionStateCount = 41;
  void ComputeActionStates(nexa::uBYTE states[kActionStateCount]) const;
  // The controls with a standard action are enabled or disabled by it; whether one changed.
  bool UpdateControlActionStates();
  // The same states go to the items of the process's menu bars that run those actions.
  void UpdateMenuActionStates();
  // --- lists, focus and deferred work ---
  // The line the record's list object stands on (the focus's, when a standard action runs)
  // becomes the controller's current line when it is above 0; -1 until one did.
  void SetCurrentLineFromList(VObjectRecord* record);
  nexa::sLONG GetCurrentLine() const { return fCurrentLine; }
  // The focus object is a hierarchical list editing one of its items in place.
  bool IsFocusEditingListItem() const;
  // The focus lets its entry go (checked when validate is set) before an object of the context
  // takes it; false when the entry was refused and the focus stays.
  bool LeaveFocusUpTo(bool validate, const VFormContext* context);
  // A list form's highlighted records become the process's "UserSet" the methods read.
  void SaveHighlightedRecords();
  // An object asks for its modal editing window, opened once the step is over unless its form
  // went away meanwhile (by its form context's serial number).
  void SetPendingObjectRequest(VFormObject* object);
  void RunPendingObjectRequest();
  bool HasPendingObjectRequest() const { return fPendingObject != nullptr; }
  // The print job the methods of a step opened ends with the step (or with the nested entry that
  // ran for one of the form's controls); one open when the outermost step began stays.
  void EndEventPrintJob();
  // Notes whether a print job is open as the outermost step begins.
  void NotePrintJobAtStepStart();
  // --- nested entries ---
  // The entry of one of this form's records run over it (a list's row in its detail form, a
  // related record created at entry), from its opening to its closing; not owned.
  saisierec* nestedEntry = nullptr;
  // The table context of the nested entry's record (null: that of the nested form's table).
  VDBTableContext* nestedTable = nullptr;
  // The nested entry shows a record added for it (its edited record is then -3).
  bool nestedNewRecord = false;
  // The nested entry finished, its form still open: its plug-in areas are released (with this
  // controller busy), then its record settled as it ended: a new subrecord cancelled goes
  // again, a new record it saved joins its table's selection, a cancelled record is unloaded.
  // Nothing without a nested entry. Always true.
  bool EndNestedEntry();
  // --- a list's rows in the record form over it ---
  // The focus object lets its entry go (checked).
  bool ValidateCurrentEntry();
  // The record the nested entry shows is kept (saved, when it is a record of its own that the
  // entry may modify): false, with nothing changed, when it cannot be.
  bool AcceptOpenRecord();
  // The nested entry shows the record now current (a new one when added).
  bool ReloadOpenRecord(bool add);
  // The list's current record in its record form, run over this form until it closes: whether
  // its entry was accepted.
  bool OpenRecordForm(VDBTableContext* table, IListContext& list, VCurrentForm* recordForm, bool add, bool modeFlag,
                      nexa::sLONG optionA, nexa::sLONG optionB);
  // The mode the form's plug-in areas are released with as its entry ends (1: only the areas of
  // a list's rows; the others otherwise).
  nexa::sLONG pluginAreaState = 0;
  // The form's plug-in areas hear that its entry ends; nothing for a list form.
  void NotifyPluginAreas();
  // F1 or the help key outside a dialog asks the application for the form's help.
  bool HandleHelpKey(const nexa::VKeyEvent* event);
  // A form context about to go: what the controller keeps of its objects is forgotten.
  void ForgetObjectsOf(const VFormContext* context);

  // --- pages ---
  // Shows the page (1 to the last page): the entry is validated first, the objects of the page
  // and those of every page show, the form hears 56 and the first enterable object takes the
  // focus. False when the entry was refused or there is no such page.
  bool GotoPage(nexa::sLONG page);
  // 8 next, 9 previous, 10 first, 11 last page, shown once the step is over; false when there
  // is no such page.
  bool PageAction(nexa::sLONG action);
  // A page a method asked for (Go to page) shows once the step is over.
  void RequestPage(nexa::sLONG page) { fRequestedPage = page; }
  void ApplyRequestedPage();
  nexa::sLONG GetPageCount() const;
  // An idle call as a step: the outside call waiting (event 10, after the focus's entry is
  // validated), the data shown again when the application's data changed, the due timers' event.
  void IdleStep();
  // The objects that asked for idle calls get them (after every step too: what a web page did
  // reaches the methods at once).
  void IdleFormObjects();
  // Outside calls waiting: set to 1 by Send outside call, cleared once delivered.
  nexa::sLONG outsideCalls = 0;
  // The application's change count when the form last showed its data.
  nexa::uLONG changeSnapshot = 0;
  // Focus: the object (null: none) gets it with the mode (0 restored, 1 shortcut, 2 navigation
  // key, 3 pending request); the object that had it must let its entry go first.
  bool SetFocusTo(VObjectRecord* object, nexa::sLONG mode);
  bool MoveFocus(bool forward, nexa::sLONG mode);
  // The first object of the page that takes the focus gets it.
  void RestoreFocus();
  // The focus object's entry is checked and stored (validate) or stored as typed; false when it
  // was refused and the focus stays.
  bool ValidateFocusChain(bool validate);
  // What a method asks of the entry, done once the step it runs in is over (ApplyRequestedPage):
  // the focus goes to the first object of the form context (by its serial number; 0 any) that
  // the reference matches and takes it, with the element of an array object when one is used; an
  // empty reference takes the focus from every object. Then the text selection (0-based, the end
  // excluded) of the first matching object being edited.
  void RequestFocus(VFormObjectRef* reference, nexa::uLONG formSerial, nexa::sLONG element = -1,
                    bool useElement = false);
  void RequestTextSelection(VFormObjectRef* reference, nexa::sLONG start, nexa::sLONG end);
  void ApplyPendingFocus();
  bool HasPendingFocus() const { return fHasPendingFocus; }
  // The text of the key being typed while its before-keystroke event runs: special keys as one
  // control character (8 backspace, 9 tab, 13 enter, 28 to 31 the arrows). What the methods leave
  // there is what the object takes.
  nexa::VString keystrokeText;
  void SetKeystrokeFromEvent(const VFormKeyEvent& event);
  // The key the keystroke stands for after the before-keystroke event: the event itself when
  // the methods left it, a special key for a control character, else the printable characters
  // as text (outText). False: the key is dropped.
  bool MakeEventFromKeystroke(const VFormKeyEvent& event, VFormKeyEvent& outKey, nexa::VString& outText) const;

  // --- related records at entry (forms/input) ---
  // After a field control stored a changed value: the related one record of an automatic
  // many-to-one relation is looked up (a starts-with search when the relation asks for it); then,
  // when the relation allows creating and no related record holds the value, the user is asked
  // and may enter a new related record carrying the value in its table's input form. False
  // refuses the value (a creation refused, cancelled or not saved).
  bool LookUpRelatedOnEntry(VFormObject_Control* control);
  bool OfferToCreateRelatedRecord(VFormObject_Control* control, const nexa::VString& enteredText);

  // --- dialog records (forms/input) ---
  // The dialog record that shows the form; null for a form of the language.
  DialQzRec* dialogRecord = nullptr;
  // Not owned: the dialog outlives its form.
  IFormDialogObserver* dialogObserver = nullptr;
  // The variable of the object last hit (clicked, changed, dropped on...): what a dialog's
  // caller hears of.
  nexa::VString currentObjectName;
  VObjectRecord* currentHitObject = nullptr;

  // --- menus, activation and the window (forms/input) ---
  // The form's menu bar number, taken from its definition when it opens: 0 none; negative, a
  // bar whose items run as the process's own.
  nexa::sLONG formMenuBar = 0;
  // While the window is the front one, the form's bar becomes its process's second bar (forced:
  // installed again even when it is already there).
  void WindowActivated(bool forceMenuBar);
  // The form's bar leaves its process when it is the one installed.
  void WindowDeactivated();
  // A menu item chosen while the form takes the events (choice: menu number << 16 | item); the
  // item itself when the caller has it (items of sub-menus). False when it was not handled.
  bool HandleFormMenuChoice(nexa::sLONG choice, bool mapped, VTreeMenuItem* item = nullptr);
  // A command of the application (four-character code, two values): the focus object's edit
  // command, else the dialog's delegate, else the controller's own (close, a choice of the
  // application's bar); whether it was taken.
  bool HandleCommandEvent(nexa::uLONG code, nexa::sLONG value1, nexa::sLONG value2);
  // Code 18 for the choice (with the item's method name, when given) while the choice is the
  // process's current one.
  nexa::sWORD DeliverMenuEvent(nexa::sLONG choice, const nexa::VString* methodName, VObjectRecord* object,
                               VFormContext* subform, nexa::sLONG* outResult);
  // Activates the form's window unless a window in front of it is the active one (dialogs never).
  void ActivateIfNoneActive();
  // The window may take the keyboard; modes 0 and 1 activate it. The mode.
  nexa::sLONG SelectWindow(nexa::sLONG mode);
  bool HasCloseBox() const;
  // The objects of the current page (only those marked, when partial) take their places in the
  // window; the field objects are counted again on a full attachment.
  void AttachObjects(bool partial);
  void DetachObjects(bool partial);
  bool IsObjectAttached(const VObjectRecord* record) const;
  // The objects that show a field, counted at the last full attachment.
  const std::vector<VObjectRecord*>& GetFieldObjects() const { return fFieldObjects; }
  // Every window of a form shown by a method can be asked to close (the window's close box, an
  // event script); a controller made for a window without one clears it.
  bool closeBox = true;
  // The objects hear 24 and then the form (unload), after the focus let its entry go unchecked.
  void UnloadObjects();
  // Standard action 25: back to the design environment, when the application runs from there.
  void ReturnToDesign();
  // A copy of the rectangle moved by the form's origin (smaller by the margin when drawn in one).
  void OffsetByFormOrigin(nexa::VRect& outRect, const nexa::VRect& rect) const;

  nexa::sLONG GetNativeWindow() const { return fNativeWindow; }
  void SetNativeWindow(nexa::sLONG window) { fNativeWindow = window; }

 private:
  VQzDatabase* fDatabase;  // not retained
  VDBLanguageContext* fLanguageContext;
  VDBQzTableProxy* fTable;
  nexa::sLONG fKind;
  nexa::uBYTE fState = 0;
  VFormContext* fOwnList = nullptr;      // not owned
  VFormContext* fSubformList = nullptr;  // not owned
  nexa::sLONG fDisplayedLine = 0;
  VFormContext* fFormContext = nullptr;
  VObjectRecord* fCurrentObject = nullptr;
  void NoteLastMouse(const nexa::VMouseEvent* event);
  nexa::VObject* fTrackingObject = nullptr;  // not retained: an object of the shown form
  bool fQueryByExample = false;
  bool fEntryEnabled = true;
  nexa::sLONG fEditedRecord = -3;
  std::vector<VFormContext*> fTimerContexts;  // not owned
  // The action states last given to the process's menus.
  std::array<nexa::uBYTE, 41> fMenuStates{};
  bool fMenuStatesKnown = false;
  bool fAcceptsEvents = true;
  bool fActive = false;
  nexa::sLONG fFrameWidth = 0, fFrameHeight = 0;
  // The window's content limits (minimum and maximum width, minimum and maximum height); none
  // until the form has been laid out.
  bool fHasWindowLimits = false;
  nexa::sLONG fWindowLimits[4] = {0, 32000, 0, 32000};
  VObjectRecord* fHovered = nullptr;
  std::vector<std::pair<VFormObject*, nexa::sLONG>> fPendingGrowth;  // not owned: objects of the form
  nexa::sLONG fRequestedPage = 0;  // not owned: an object of the shown page
  nexa::sLONG fMouseH = -1, fMouseV = -1;
  double fLastMouseX = 0, fLastMouseY = 0;  // global, of the last mouse event
  bool fMouseHeld = false;
  bool fWindowDrag = false;
  // A press being handled (its object's focus change may run a dialog, whose loop handles the
  // press's release) and the release that came meanwhile, for the click to end with it.
  int fPressDepth = 0;
  nexa::VRefPtr<nexa::VMouseEvent> fReleaseDuringPress;
  nexa::sLONG fDragX = 0, fDragY = 0;
  bool fStartedWhileQuitting = false;
  nexa::sLONG fNativeWindow = 0;
  std::vector<VObjectRecord*> fAttached;      // not owned: objects of the shown form
  std::vector<VObjectRecord*> fFieldObjects;  // not owned
  nexa::sLONG fCurrentLine = -1;
  VFormObject* fPendingObject = nullptr;  // not owned: checked against its context's serial
  nexa::uLONG fPendingObjectSerial = 0;
  bool fPrintJobOpenAtStep = false;
  bool fHasPendingFocus = false;
  nexa::VRefCountable* fPendingFocus = nullptr;  // a VFormObjectRef, retained; null: no object
  nexa::uLONG fPendingFocusSerial = 0;
  nexa::sLONG fPendingElement = -1;
  bool fPendingUsesElement = false;
  nexa::VRefCountable* fPendingSelection = nullptr;  // a VFormObjectRef, retained
  nexa::sLONG fPendingSelectionStart = 0, fPendingSelectionEnd = 0;
};

// Set before the methods of a click on a control run; a method that clears it (Filter event)
// withdraws the click's default action (the standard action of the control).
void SetFormDefaultAction(bool on);
bool IsFormDefaultAction();
// Raised when the application's data changed for every form (Send outside call with -1): each
// input form shows its data again at its next idle call.
void RaiseApplicationChangeCount();
nexa::uLONG GetApplicationChangeCount();

// What the subforms add to an event call inside one (installed with the input forms): before the
// methods, each subform object around the context notes its variable; after them, those whose
// variable changed, or whose form posted them an event, hear it, outwards.
using SubformCallHook = void (*)(VFormContext* context, bool after);
void SetSubformCallHook(SubformCallHook hook);

// The text a key is known by while its before-keystroke event runs: a special key as one control
// character (1 home, 4 end, 5 insert and help, 8 backspace, 9 tab, 11 and 12 page up and down,
// 13 return, 27 escape, 28 to 31 the arrows, 127 delete), else the character typed.
nexa::VString KeystrokeTextOfEvent(const VFormKeyEvent& event);

// The current process's print job as printing keeps it (printing installs these when its session
// is made; none: no job is ever open): whether one is open, and ending it.
using ProcessPrintJobQuery = bool (*)();
using ProcessPrintJobEnd = void (*)();
void SetProcessPrintJobHooks(ProcessPrintJobQuery isOpen, ProcessPrintJobEnd end);
// An object's modal editing window, asked for by a plug-in through its host (none installed:
// the request is dropped).
using ObjectEditingWindowOpener = void (*)(VFormObject* object);
void SetObjectEditingWindowOpener(ObjectEditingWindowOpener opener);

// Euclid's algorithm on signed integers.
nexa::sLONG GreatestCommonDivisor(nexa::sLONG a, nexa::sLONG b);
// The open controllers of a process (a form shown in a window), in the order they opened.
void RegisterProcessController(saisierec* controller);
void UnregisterProcessController(saisierec* controller);
std::vector<saisierec*> GetProcessControllers(nexa::sLONG process);
// Those of every process.
std::vector<saisierec*> GetAllOpenControllers();
// How long the current process may sleep waiting for its next event (ticks): 6 without a form;
// else the divisor the idle periods of its controllers share (0 when one wants every check).
nexa::sLONG ComputeFormIdlePeriod();

// A window of the current process shows a modal form whose window has no close box.
bool AnyModalWindowWithoutCloseBox();
// The application runs from its design environment: the standard action back to design quits it.
void SetTestApplicationMode(bool on);
bool IsTestApplicationMode();

// The question of a creation at entry: whether to create a record of the table ("Create" true,
// "Cancel" or an aborted process false), in the program's dialog "CreateLinkedRecord".
bool AskCreateLinkedRecord(VDBQzTableProxy* table, nexa::sLONG parentWindow);

// The controller of the block's form; null outside a form shown for entry.
saisierec* GetBlockFormController(const calcblock* block);
