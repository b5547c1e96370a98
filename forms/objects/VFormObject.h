#pragma once
// A form object at run time: what a displayed or printed form holds for each object record of
// its definition. The form's factory makes one per record (the record owns it); the object
// draws itself into a graphic context, takes the mouse and the keyboard as calls from the form,
// reads and writes its value through its data source and raises form events towards its object
// method and the form method.
//
// Coordinates: the record's rectangle is in form coordinates; the form context converts it to
// window coordinates (GetWindowBounds), in which points and drawing are given.
#include <cstdint>
#include <set>

#include "forms/objects/FormObjectEvents.h"
#include "forms/objects/VFormObjectOptions.h"
#include "legacy/compat/LegacyRect.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VUUID.h"
#include "platform/pictor/VRect.h"

namespace nexa {
class IDropable;
class VGraphicContext;
class VJSONObject;
class VJSONValue;
class VScrap;
}  // namespace nexa
class saisierec;
class VDataSource;
class VDataSource_array;
class VDBLanguageContext;
class VDuplicateFromObjectParam;
class VEntryFilterMask;
class VFormContext;
class VFormObjectRef;
class VFormObject_ContextMenu;
class VLayoutObjectFontSpec;
class VObjectRecord;
class VQzColor;
class VQzDatabase;
class VScriptRef;
struct ValueCell;
struct VariableReference;
struct VDragDropSettings;

// The kind of the private drag of form objects.
extern const char* const kFormObjectDragKind;

// The edit commands of an object that edits something of its own, and their states; declared at
// once in its class.
#define QZ_FORM_EDIT_COMMAND_OVERRIDES                                      \
  bool Undo() override;                                                     \
  bool Redo() override;                                                     \
  bool Cut() override;                                                      \
  bool Copy() override;                                                     \
  bool Paste() override;                                                    \
  bool Clear() override;                                                    \
  bool SelectAll() override;                                                \
  void GetEditCommandStates(uint8_t* states, bool* outUseDefaults) override

class VFormObject : public nexa::VObject {
 public:
  VFormObject(VFormContext* context, VObjectRecord* record, nexa::sLONG page);
  ~VFormObject() override;
  VFormObject(const VFormObject&) = delete;
  VFormObject& operator=(const VFormObject&) = delete;

  // --- the object's virtual operations ---
  virtual nexa::sLONG GetObjectType() const { return 0; }
  virtual nexa::sLONG GetVScrollBarWidth() const { return 0; }
  virtual nexa::sLONG GetHScrollBarHeight() const { return 0; }
  // The window bounds grown by the border's outset.
  virtual void GetDisplayBounds(nexa::VRect& outRect, nexa::sLONG mode) const;
  virtual void SetModified(bool) {}
  virtual bool IsHidden(nexa::sLONG mode = 0) const;
  virtual void SetHidden(bool hidden, bool notify);
  virtual bool GetText(nexa::VString& outText, bool styled) const;
  virtual void SetText(const nexa::VString&, bool, bool) {}
  virtual bool IsEnabled() const { return !fDisabled; }
  // Answers the new disabled state.
  virtual bool SetEnabled(bool enabled);
  virtual nexa::sLONG GetBorderStyle() const;
  virtual void SetBorderStyle(nexa::sLONG style);
  virtual void SetTextAlignment(nexa::sLONG) {}
  virtual nexa::sLONG GetTextAlignment() const { return 0; }
  virtual void GetFormat(nexa::VString& outText, nexa::sLONG mode) const;
  virtual void SetFormat(const nexa::VString& text, nexa::sLONG mode);
  virtual void GetTitle(nexa::VString& outText) const { outText = fTitle; }
  virtual void SetTitle(const nexa::VString& text, nexa::sLONG mode);
  virtual bool IsEntryAllowed(nexa::sLONG = 0) const { return false; }
  virtual void SetEntryAllowed(bool, nexa::sLONG = 0) {}
  virtual void GetEntryFilter(nexa::VString& outText, nexa::sLONG = 0) const { outText.Clear(); }
  virtual void SetEntryFilter(const nexa::VString&, nexa::sLONG = 0) {}
  virtual void SetChoiceListRef(nexa::sLONG, nexa::sLONG = 0) {}
  virtual nexa::sLONG GetChoiceListId(nexa::sLONG = 0) const { return -1; }
  virtual void SetSecondListName(nexa::sLONG, nexa::sLONG = 0) {}
  virtual nexa::sLONG GetSecondList(nexa::sLONG = 0) const { return 0; }
  virtual void SetThirdListName(nexa::sLONG, nexa::sLONG = 0) {}
  virtual nexa::sLONG GetThirdList(nexa::sLONG = 0) const { return 0; }
  virtual void SetChoiceListName(nexa::sLONG, nexa::sLONG = 0) {}
  virtual nexa::sLONG GetChoiceList(nexa::sLONG = 0) const { return 0; }
  virtual bool MatchesReference(const VFormObjectRef* reference) const;
  // Retained for the caller; null when none is installed.
  virtual VEntryFilterMask* GetEntryFilterMask() const;
  virtual void GetColors(VQzColor& outFore, VQzColor& outBack) const;
  // The keys after which the input controller moves the focus on.
  virtual void GetFocusMoveKeys(std::set<nexa::sLONG>& outKeys) const;
  // The object method for the event: its answer (0 when it did not run); the 32-bit result it
  // set goes to outResult when given.
  virtual nexa::sWORD CallObjectMethod(nexa::sLONG event, nexa::sLONG* outResult);
  virtual bool IsEventEnabled(nexa::sLONG event, nexa::sLONG* outDelivered) const;
  virtual bool GetVariableReference(VariableReference* outReference) const;
  virtual void GetHelpTip(nexa::VString& outText, nexa::sLONG mode) const;
  virtual void SetHelpTip(const nexa::VString& text, nexa::sLONG mode);
  virtual VScriptRef* GetScriptRef() { return nullptr; }
  virtual bool GetEventMask(uint64_t* outMask, nexa::sLONG mode) const;
  virtual bool SetEventMask(uint64_t mask, nexa::sLONG mode);
  virtual bool IsSameRadioGroup(const VFormObject*) const { return false; }
  virtual bool Undo() { return false; }
  virtual bool Redo() { return false; }
  virtual bool Cut();
  virtual bool Copy() { return false; }
  virtual bool Paste() { return false; }
  virtual bool Clear() { return false; }
  virtual bool SelectAll() { return false; }
  // A standard action (a button's, a menu item's) the form gives the focus object when it has no
  // list of its own to act on; false when the object has none.
  virtual bool DoStandardAction(nexa::sLONG) { return false; }
  virtual void SetSelection(nexa::sLONG, nexa::sLONG) {}
  virtual void Draw(nexa::VGraphicContext*, nexa::sLONG) {}
  virtual bool DrawForPrint(nexa::VGraphicContext* context);
  virtual VDataSource* GetDataSource() const { return fDataSource; }
  virtual VDragDropSettings* GetDragDropSettings() const { return nullptr; }
  virtual bool IsDroppable() const;
  virtual bool IsAutomaticDrop() const;
  virtual void FillDragScrap(const VFormMouseEvent&, nexa::VScrap*, nexa::sLONG*) {}
  // Raises the drag over event: the method's result (non-zero refuses the drop).
  virtual nexa::sLONG DragOverEvent(nexa::VScrap* drag, nexa::sLONG* ioAnswer);
  virtual void GetDropPosition(nexa::sLONG* outFirst, nexa::sLONG* outSecond) const;
  virtual bool ExportJSON(nexa::VJSONObject* parent);
  virtual bool GetBestSize(nexa::VGraphicContext* context, nexa::GReal* outWidth, nexa::GReal* outHeight,
                           nexa::sLONG mode);
  virtual bool CanShowContextMenu() const { return false; }
  virtual VLayoutObjectFontSpec* GetFontSpec() const { return nullptr; }
  virtual nexa::sLONG GetButtonStyle() const { return 0; }
  // The angle the object's text turns by: 0, 90, 180 or 270 (the record's; objects that may not
  // turn answer 0). Another angle is ignored.
  virtual nexa::sLONG GetRotation() const;
  virtual void SetRotation(nexa::sLONG angle);
  virtual void SetButtonStyle(nexa::sLONG) {}
  // Retains the new source, releases the old one.
  virtual void SetDataSource(VDataSource* source, nexa::sLONG mode);
  virtual VFormObject* Duplicate(VDuplicateFromObjectParam& parameters);
  // Hands a keyboard layout to the object's text view, when it has one.
  virtual void ApplyKeyboardDialect(nexa::sLONG) {}
  virtual bool KeyDownPreview(const VFormKeyEvent&) { return false; }
  // The key goes to the object before the form's own keys (accept, cancel, the default button,
  // moving the focus): an entry of the object's own is open that the key ends or moves.
  virtual bool KeepsKey(nexa::sLONG) const { return false; }
  // A key it keeps that it did not take is the form's after all (Escape that ends no entry of the
  // object's own cancels the form's).
  virtual bool GivesBackKey(nexa::sLONG) const { return false; }
  virtual void DoWindowActivated(bool, bool) {}
  virtual bool CanLoseFocus(bool) { return true; }
  // An entry of the object's own still open (a list box cell) is written back before the form
  // validates; false refuses the validation.
  virtual bool ValidatePendingEntry() { return true; }
  virtual void Idle() {}
  virtual void MouseDown(const VFormMouseEvent&) {}
  virtual void MouseUp(const VFormMouseEvent&) {}
  virtual void TrackingDone(const VFormPoint&) {}
  virtual void MouseEnter(const VFormPoint& point);
  virtual void MouseLeave(const VFormPoint& point);
  virtual void MouseMove(const VFormPoint& point);
  // A move over the object that no method asked to hear of: views that follow the mouse
  // themselves (hover, tips) still see it.
  virtual void MouseMoveUnheard(const VFormPoint&) {}
  virtual void TrackMouse(const VFormPoint&) {}
  // While the object tracks a press, the form's idle step: a mouse held still repeats.
  virtual void PollTracking() {}
  // A turn of the wheel over the object; true when the object scrolled by it.
  virtual bool MouseWheel(const VFormWheelEvent&) { return false; }
  virtual bool KeyDown(const VFormKeyEvent&) { return false; }
  virtual nexa::sLONG GotFocus(nexa::sLONG cause);
  virtual bool LostFocus(bool raiseEvent);
  virtual void Loaded(nexa::sLONG) {}
  virtual void Attach(nexa::sLONG) {}
  virtual void Detach(nexa::sLONG) {}
  virtual void HiddenChanged(bool, bool) {}
  virtual void EntryStateChanged(bool, bool) {}
  virtual void BoundsChanged(const nexa::VRect&, const nexa::VRect&) {}
  virtual bool HitTest(const VFormPoint& point, nexa::sLONG mode) const;
  virtual bool StopTracking();
  virtual void ExportGeometry(nexa::VJSONObject* object);
  virtual void ExportValue(nexa::VJSONObject* object);
  virtual void ApplyJSONBounds(nexa::sLONG mode, const nexa::VJSONObject* object);
  virtual bool IsValueSaved() const;
  virtual void FontChanged(const nexa::VString*, const nexa::sLONG*, const nexa::sLONG*) {}
  virtual VFormObject_ContextMenu* NewContextMenu();
  // States of the edit commands by position (1 to 40, 255 undecided); useDefaults tells that
  // the menu's own states stand.
  virtual void GetEditCommandStates(uint8_t* states, bool* outUseDefaults);
  virtual bool IsActiveKind() const;
  virtual bool CanFocusInRow(nexa::sLONG) const { return false; }
  virtual bool CanTakeFocus(nexa::sLONG) const { return true; }
  virtual void DrawFocus(nexa::VGraphicContext*) {}
  // The object draws itself again when it must; false when it leaves that to the form.
  virtual bool Update(bool) { return false; }
  virtual bool ShowContextMenu(const VFormPoint& point, nexa::sLONG mode);
  virtual VDragDropSettings* GetDragDropSettingsForEdit(bool) { return nullptr; }
  // After a drop its methods accepted: an object that takes dropped values takes the drag's.
  virtual void ReceiveDroppedValue(nexa::VScrap*) {}
  // The value as the text a drag of the object carries; false when it has none.
  virtual bool GetDragText(nexa::VString& outText) const { return GetText(outText, false); }
  // The form a subform object shows; null for every other object.
  virtual VFormContext* GetSubformContext() { return nullptr; }
  // The line a list object stands on (a list box's current row, a hierarchical list's selected
  // item, a control's number or its array's selected element); 0 when none.
  virtual nexa::sLONG GetListLine() const { return 0; }
  // A hierarchical list whose item is being edited in place.
  virtual bool IsEditingListItem() const { return false; }
  // An object that paints itself with its own window or engine: the form draws it after the
  // others and leaves its rectangle out of their pass.
  bool IsSelfPainting() const { return fOwnWindow; }
  void SetSelfPainting(bool self) { fOwnWindow = self; }

  // --- identity and geometry ---
  VObjectRecord* GetRecord() const { return fRecord; }
  VFormContext* GetFormContext() const { return fContext; }
  nexa::sLONG GetPage() const { return fPage; }
  void GetName(nexa::VString& outText) const;
  bool IsNameLike(const nexa::VString& pattern) const;
  LegacyRect GetDefinitionRect() const;
  void GetWindowBounds(nexa::VRect& outRect, nexa::sLONG mode = -1) const;
  saisierec* GetInputController() const;
  VQzDatabase* GetContextDatabase() const;
  bool IsControllerCurrentObject() const;
  // The object is drawn in a row of a list while another row is entered in place: it shows that
  // row's kept value, neither the entry nor the focus.
  bool IsDrawnInAnotherRow() const;
  bool IsOnCurrentPage() const;
  const nexa::VUUID& GetUniqueId() const { return fUniqueId; }
  bool HasUniqueId(const nexa::VUUID& id) const { return id == fUniqueId; }
  bool IsLoaded() const { return fLoaded; }
  nexa::sLONG GetHorizontalSizing() const { return fHorizontalSizing; }
  nexa::sLONG GetVerticalSizing() const { return fVerticalSizing; }
  nexa::sLONG GetKeyboardDialect() const { return fKeyboardDialect; }
  void SetKeyboardDialect(nexa::sLONG dialect) {
    fKeyboardDialect = dialect;
    ApplyKeyboardDialect(dialect);
  }
  VFormObjectOptions& GetOptions() { return fOptions; }
  const VFormObjectOptions& GetOptions() const { return fOptions; }

  // --- redraw ---
  bool IsDrawable(bool force) const;
  void Invalidate(bool force, bool direct);
  bool MarkForRedraw(bool force);
  void AddDirtyRect(const LegacyRect& rect, bool force);
  bool IsUpdatePending() const { return fUpdatePending; }
  const LegacyRect& GetDirtyBox() const { return fDirtyBox; }
  void FlushPendingUpdate();
  void SetBounds(const LegacyRect& rect, bool redraw);
  void UpdateBounds();
  void Load(nexa::sLONG page);
  bool Unload(nexa::sLONG mode);
  void SetEntryState(bool allowed, bool notify);
  bool GetEntryState() const { return fEntryAllowed; }
  // Outset of the border style around the window bounds.
  static nexa::sLONG GetBorderOutset(nexa::sLONG borderStyle);
  void ApplyBorderOutset(nexa::VRect& ioRect) const;
  bool SetDropHighlight(bool flag);
  bool IsDropHighlighted() const { return fDropHighlight; }
  bool HasDrawnArea() const;

  // --- the areas of a list form (header, detail, break, footer), between its markers ---
  bool IsInHeaderArea(bool partial) const;
  bool IsInDetailArea(bool partial) const;
  bool IsInBreakArea(bool partial) const;
  bool IsInFooterArea(bool partial, bool lenient) const;
  // Flags -1 match every object; bits 0 to 3 header, detail, footer, break (all four: every
  // object), bit 4 inverts, bit 5 asks for partial overlaps, bit 7 adds objects with a drawn
  // area.
  bool MatchesAreaFilter(nexa::sLONG flags) const;

  // --- values ---
  // The data source's bound object changed since the token was taken (the shown value must be
  // reloaded); with update the token is taken again.
  bool DataSourceChanged(bool update);
  void ReloadBoundToken(bool force);
  VDataSource_array* AcquireArrayView();
  void ReleaseArrayView();
  uint8_t GetValueType() const;
  bool IsReadOnly() const;
  // The variable an object without a variable name shows: a process variable named after the
  // form and a counter, declared with the type (an array of it when asked).
  static VDataSource* NewDynamicVariableSource(VFormContext* context, uint8_t valueType, bool isArray);
  // Text to show a value with a format (justification 0 default, 9 right); false for kinds that
  // have no text.
  // A format "|name" is the entry of that name of the context's database's list.
  static bool FormatValueForDisplay(const ValueCell* value, const nexa::VString& format, nexa::VString& outText,
                                    nexa::sLONG* outJustification, VDBLanguageContext* context = nullptr);
  // Text to edit a value in.
  static bool FormatValueForEdit(const ValueCell* value, const VEntryFilterMask* mask, const nexa::VString& format,
                                 nexa::VString& outText);

  // --- events ---
  // Runs the form's event methods for this object: the object method, then the form method.
  nexa::sLONG RaiseEvent(nexa::sLONG event, nexa::sLONG commitMode, bool flagA, bool flagB);
  nexa::sLONG RaiseAfterEdit();
  bool DoEditCommand(nexa::uLONG code);
  void GetEditCommandStatesWithOverrides(uint8_t* states);
  void SetEditCommandOverrides(const uint8_t block[41]);
  void HandleMouseEnter(const VFormPoint& point, nexa::sLONG mode);
  void HandleMouseLeave(const VFormPoint& point);
  void HandleMouseMove(const VFormPoint& point) { MouseMove(point); }
  void HandleTrackMouse(const VFormPoint& point) { TrackMouse(point); }
  bool HandleKeyDown(const VFormKeyEvent& event) { return KeyDown(event); }
  bool HandleKeyPreview(const VFormKeyEvent& event) { return KeyDownPreview(event); }
  void MouseUpForward(const VFormMouseEvent& event) { MouseUp(event); }
  // A click: a drag when an Alt-click on a draggable object starts one, else the activation of
  // the object and its MouseDown. Answers true. From a window (the event's native press), the
  // drag is detected there and runs through the toolkit to the object under the release;
  // otherwise dragDetected says the mouse moved, and the started drag is left in the drag
  // layer's scrap (VDragAndDrop) for the caller to carry.
  bool MouseDownWithDrag(const VFormMouseEvent& event, bool dragDetected);
  bool GiveFocus(nexa::sLONG cause);
  // The input controller's activation of the object for a click: the focused object must let
  // the focus go (its entry is committed) before this one takes it. True when the click may go
  // on; always without a controller.
  bool ActivateForClick();
  bool TakeFocusAway(bool validate, bool restoreKeyboard);
  bool CanFocusAt(nexa::sLONG row) const;
  bool CanTakeFocusAt(nexa::sLONG cause, nexa::sLONG row) const;
  bool IsFocusedAndActive() const;
  void WindowActivated(bool active, bool focused);
  nexa::sLONG GetCursor() const { return fCursor; }
  // The toolbox cursor kind shown over the object, until the mouse leaves or enters it again.
  void SetCursor(nexa::sLONG kind) { fCursor = kind; }
  // The object asked for idle calls (the form's idle step calls its Idle).
  bool WantsIdle() const { return fWantsIdle; }
  bool IsHot() const { return fHot; }

  // --- drag and drop (the toolkit's drop target hooks; objects that take some drops themselves
  // override them) ---
  virtual bool DoCanAcceptDrag(nexa::VScrap* drag, bool fromSameProcess);
  virtual void DoDragEnter(nexa::VScrap* drag, nexa::sLONG* ioAnswer);
  virtual void DoDragOver(nexa::VScrap* drag, nexa::sLONG* ioAnswer);
  virtual void DoDragLeave(nexa::VScrap* drag);
  virtual void DoReceiveDrag(nexa::VScrap* drag, nexa::sLONG* ioAnswer);
  // Where the drop was let go (global coordinates), told before DoDragOver and DoReceiveDrag;
  // objects with drop positions of their own (rows, items) take theirs from it.
  virtual void TrackDragPosition(const nexa::VPoint& /*global*/) {}
  // The element (row, item) of this object that a drag from it carries; -1 for none.
  virtual nexa::sLONG GetDraggedElement(const nexa::VScrap* /*drag*/) const { return -1; }
  nexa::sLONG DropEvent(nexa::VScrap* drag, nexa::sLONG* ioAnswer);
  nexa::sLONG BeginDragEvent(nexa::VScrap* drag, nexa::sLONG* ioAnswer);
  bool IsDragAccepted() const { return fDragAccepted; }
  nexa::sLONG GetDropAnswer() const { return fDropAnswer; }
  void SetDraggable(bool flag);
  void SetDroppable(bool flag);
  bool IsObjectDragKindAccepted() const;
  // The toolkit's drop target for this object (owned by it).
  virtual nexa::IDropable* GetDropTarget();

  // --- JSON description ---
  void ApplyJSONProperties(nexa::sLONG mode);
  void ApplyJSONGeometry(nexa::sLONG mode);
  nexa::VJSONObject* GetJSONProperties() const { return fJSONProperties; }
  void GetJSONValue(nexa::VJSONValue& outValue) const;

  // --- references and duplication ---
  // A copy with a free name ("Button1" gives "Button2"); null when the copy cannot be made.
  VFormObject* DuplicateObject(VDuplicateFromObjectParam& parameters);
  // A deep copy of the record under the parameters' name; null when it cannot be made.
  VObjectRecord* DuplicateRecord(VDuplicateFromObjectParam& parameters) const;

  VFormObject_ContextMenu* GetContextMenu() const { return fContextMenu; }

 protected:
  // The state a copy takes from its source (title, flags, help tip, sizing...).
  void CopyStateFrom(const VFormObject& other);
  // The frame of the object's border style around its window bounds; nothing for style 0.
  void DrawBorderFrame(nexa::VGraphicContext* context) const;
  // A gray line of one pixel just inside the bounds: the plain frame of the objects that draw
  // their own content.
  static void DrawPlainFrame(nexa::VGraphicContext* context, const nexa::VRect& bounds);
  VDataSource* fDataSource = nullptr;  // retained; never null after construction
  nexa::VString fTitle;
  bool fDisabled = false;
  bool fHot = false;
  nexa::sLONG fHotPart = -1;
  nexa::sLONG fCursor = 26;
  bool fWantsIdle = false;
  VEntryFilterMask* fEntryFilterMask = nullptr;  // retained; installed while focused

 private:
  VObjectRecord* fRecord;  // not owned: the record owns the object
  VFormContext* fContext;  // not owned
  nexa::sLONG fPage;
  LegacyRect fDirtyBox;
  nexa::sLONG fKeyboardDialect = -2;
  VFormObject_ContextMenu* fContextMenu = nullptr;  // owned
  nexa::VJSONObject* fJSONProperties = nullptr;    // retained
  bool fUpdatePending = false;
  bool fOwnWindow = false;
  bool fLoaded = false;
  nexa::VRect fLastWindowBounds;
  int64_t fBoundToken = -1;
  VDataSource_array* fArrayView = nullptr;  // owned
  nexa::sLONG fArrayViewUses = 0;
  bool fEntryAllowed = true;
  bool fDragAccepted = false;
  nexa::sLONG fDropAnswer = 0;
  bool fDropHighlight = false;
  nexa::VUUID fUniqueId;
  bool fFocusLossGuard = false;
  nexa::sLONG fHorizontalSizing = 0;
  nexa::sLONG fVerticalSizing = 0;
  bool fHasHelpTip = false;
  nexa::VString fHelpTip;
  uint8_t* fEditCommandOverrides = nullptr;  // owned block of 41 bytes
  nexa::IDropable* fDropTarget = nullptr;     // owned; made on first use
  VFormObjectOptions fOptions;
};

// The default content of a form object's drag: the private kind naming the object (its unique
// id) and its value as text.
void PutObjectDragData(nexa::VScrap* scrap, const VFormObject& object);
// The content bits a drag carries (a plug-in area's drag names them), and those of a scrap: 0
// when it names none. A target whose settings accept some content bits refuses a drag whose
// bits share none of them.
void PutDragContent(nexa::VScrap* scrap, nexa::sLONG content);
nexa::sLONG GetDragContent(const nexa::VScrap* scrap);
// The record of the form's object whose drag the scrap carries (by its unique id), looked for in
// the subforms the form shows too; null for a drag of something else or of another form's object.
VObjectRecord* FindDraggedObjectRecord(const nexa::VScrap* scrap, const VFormContext* form);

// The form object built for a record; null when the record has none.
VFormObject* GetRecordFormObject(const VObjectRecord* record);
