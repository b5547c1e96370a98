#pragma once
// The base of every form object that shows and edits a value (entry areas, buttons, check
// boxes, radio buttons, lists, grids, sliders...): the value through its data source, the
// format (the title of buttons), font and colours from the record, the attached choice list,
// the object method, and the drawing, mouse and keys of the control kinds that need no class of
// their own.
#include "forms/objects/VFormObject.h"
#include "forms/render/IVIControl.h"

class VActiveObjectRecord;
class VCVCache;
class VDBLanguageContext;
class VDBQzTableProxy;
class VIObj;
class VI_Tracker;
class VTree;

// The value type a typed text becomes: an array type stands for its element type.
uint8_t EntryValueType(uint8_t type);

// The list reference an active object's value holds (a hierarchical pop-up keeps its list's
// there); 0 for null and for other records.
nexa::sLONG GetObjectListReference(const VObjectRecord* record);
// That list, retained for the caller; null when the reference names none.
VTree* RetainObjectList(const VObjectRecord* record);

// Writes an entry's default value text into its data source, placeholders replaced. The
// placeholders belong to the dynamic texts of the design layer, which installs the applier at
// start-up; without one a default value is left unapplied.
using DefaultValueApplier = void (*)(const nexa::VString& text, VDataSource* source, VDBQzTableProxy* table,
                                     VDBLanguageContext* context);
void SetDefaultValueApplier(DefaultValueApplier applier);

class VFormObject_Control : public VFormObject, public IVIControl {
 public:
  // The data source is retained; null binds the record's default source.
  VFormObject_Control(VFormContext* context, VObjectRecord* record, nexa::sLONG page, VDataSource* source);
  ~VFormObject_Control() override;

  VActiveObjectRecord* GetActiveRecord() const;
  nexa::sLONG GetControlKind() const;

  // --- values ---
  // The cell is the caller's to dispose. False when the read failed (the cell is undefined). In
  // a list, the value of each row drawn is kept: while another row is entered in place, the rows
  // show what they showed, read from there (undefined for a row never drawn).
  bool GetValueCell(ValueCell* outCell) const;
  // Writes the value (converted to the target's kind); the read-back's error.
  nexa::sWORD SetValueCell(ValueCell* cell);
  nexa::sLONG GetValueAsLong() const;
  // The number the value stands for: a real cut to an integer, a longint, an array's selected
  // element; 0 for other values.
  nexa::sLONG GetListLine() const override;
  double GetValueAsReal() const;
  bool GetValueAsText(nexa::VString& outText) const;
  nexa::sWORD SetLongValue(nexa::sLONG value);
  nexa::sWORD SetRealValue(double value);
  nexa::sWORD SetBooleanValue(bool value);
  nexa::sWORD SetTextValue(const nexa::VString& text);

  // --- the control's own virtual operations ---
  // The editing text of the value.
  virtual bool FormatValue(nexa::VString& outText) const;
  virtual bool IsModified(bool, nexa::sLONG) const;
  virtual void LoadValueIntoView(bool) {}
  virtual bool RefreshFromVariable(bool force);
  virtual bool RefreshFromField(bool force);
  virtual void LoadAttachedList();

  // --- clicks ---
  // Runs a click through the button's standard action.
  void RaiseClick(nexa::sLONG event);
  // Sets every other control of the radio group that is on to 0.
  void ClearRadioGroup();
  // A pop-up menu or drop-down list bound to an array: the elements in a menu under the control;
  // the one chosen becomes the selected element and the click (code) follows.
  void PopUpArrayMenu(nexa::sLONG code);

  // --- entry and choice lists ---
  // The text typed in the object checked and stored when it changed; true when the focus may
  // leave. Event 20 follows a stored value.
  bool CommitEntry(nexa::sLONG mode, bool validate);
  // How a stored entry of a field linked to another table finds its related record, or offers to
  // create it (the input controller's, in the entry layer above; installed with the input forms).
  // False keeps the focus in the object. Without one an entry needs no related record.
  using RelatedEntryCheck = bool (*)(saisierec& controller, VFormObject_Control* control,
                                     const nexa::VString& enteredText);
  static void SetRelatedEntryCheck(RelatedEntryCheck check);
  bool ValidateAndStore(const nexa::VString& text);
  // False (after an alert) when another record than the one edited holds the value in the
  // object's unique field.
  bool CheckUnique(const ValueCell* cell, nexa::sLONG recordNumber);
  bool CanEnterValue() const;
  // The record's maximum and minimum as value cells, undefined when none: numbers and times
  // (seconds) as reals typed by the bound's kind, dates as dates.
  void GetEntryBounds(ValueCell* outMaximum, ValueCell* outMinimum) const;
  // The most characters a typed text may hold: an alpha field's declared length, 255 for a
  // string; 0 for no limit.
  nexa::sLONG GetEntryLengthLimit() const;
  void FillArrayFromList(bool clearWithoutList, nexa::sLONG index);
  void FillArrayFromItems(nexa::sLONG index);
  void GetListValueText(nexa::VString& outText) const;
  // Why the last entry was refused (empty when it was not).
  const nexa::VString& GetRefusal() const { return fRefusal; }

  // --- VFormObject ---
  nexa::sLONG GetObjectType() const override;
  void SetModified(bool modified) override;
  void SetTextAlignment(nexa::sLONG code) override;
  nexa::sLONG GetTextAlignment() const override;
  void GetFormat(nexa::VString& outText, nexa::sLONG mode) const override;
  void SetFormat(const nexa::VString& text, nexa::sLONG mode) override;
  bool IsEntryAllowed(nexa::sLONG mode = 0) const override;
  void SetEntryAllowed(bool allowed, nexa::sLONG mode = 0) override;
  void GetEntryFilter(nexa::VString& outText, nexa::sLONG mode = 0) const override;
  void SetEntryFilter(const nexa::VString& text, nexa::sLONG mode = 0) override;
  void SetChoiceListRef(nexa::sLONG number, nexa::sLONG mode = 0) override;
  nexa::sLONG GetChoiceListId(nexa::sLONG mode = 0) const override;
  void SetChoiceListName(nexa::sLONG reference, nexa::sLONG mode = 0) override;
  nexa::sLONG GetChoiceList(nexa::sLONG = 0) const override { return fAttachedList; }
  void GetColors(VQzColor& outFore, VQzColor& outBack) const override;
  bool IsTransparent() const;
  VScriptRef* GetScriptRef() override;
  bool GetEventMask(uint64_t* outMask, nexa::sLONG mode) const override;
  bool SetEventMask(uint64_t mask, nexa::sLONG mode) override;
  bool IsSameRadioGroup(const VFormObject* other) const override;
  bool Undo() override;
  bool Paste() override;
  bool Clear() override;
  void Draw(nexa::VGraphicContext* context, nexa::sLONG mode) override;
  void DrawFocus(nexa::VGraphicContext* context) override;
  VDragDropSettings* GetDragDropSettings() const override;
  VDragDropSettings* GetDragDropSettingsForEdit(bool create) override;
  void ReceiveDroppedValue(nexa::VScrap* drag) override;
  bool GetDragText(nexa::VString& outText) const override { return GetValueAsText(outText); }
  VLayoutObjectFontSpec* GetFontSpec() const override;
  nexa::sLONG GetButtonStyle() const override;
  void SetButtonStyle(nexa::sLONG style) override;
  VFormObject* Duplicate(VDuplicateFromObjectParam& parameters) override;
  bool KeyDownPreview(const VFormKeyEvent& event) override;
  bool KeyDown(const VFormKeyEvent& event) override;
  void MouseDown(const VFormMouseEvent& event) override;
  void MouseUp(const VFormMouseEvent& event) override;
  nexa::sLONG GotFocus(nexa::sLONG cause) override;
  bool LostFocus(bool raiseEvent) override;
  void Loaded(nexa::sLONG mode) override;
  void Attach(nexa::sLONG mode) override;
  bool IsActiveKind() const override { return !IsReadOnly(); }
  bool CanTakeFocus(nexa::sLONG cause) const override;
  bool Update(bool force) override;
  void GetHelpTip(nexa::VString& outText, nexa::sLONG mode) const override;
  void TrackMouse(const VFormPoint& where) override;
  // While a press is tracked, a poll of the still mouse.
  void PollTracking() override;
  bool StopTracking() override;

  // --- IVIControl: what the painters' trackers read and write ---
  nexa::VRect GetControlRect() const override;
  nexa::VString GetControlParameters() const override;
  nexa::uLONG GetControlOptions() const override;
  double GetControlValue() const override { return GetValueAsReal(); }
  uint8_t GetControlValueType() const override { return GetValueType(); }
  bool SetControlValue(double value) override;
  void InvalidateControl() override;
  // The focus ring stands around the control's frame: coming or going, all of it is redrawn.
  void InvalidateFocusRing();
  void RaiseControlEvent(nexa::sLONG event) override;
  bool CaptureMouse(bool capture) override;
  nexa::sLONG GetArraySize() const override;
  nexa::VString GetArrayElementText(nexa::sLONG element) const override;
  nexa::sLONG GetArraySelection() const override;

 protected:
  // The painter's tracker for a press (null for the kinds without one): made from the drawing
  // state, it follows the mouse until it is released. False when the press ended at once
  // without outcome; outCommit tells a press that ended at once with one.
  bool BeginTracker(const VFormMouseEvent& event, bool& outCommit);
  // BeginTracker, a press that ended at once with an outcome completed by MouseUp; false when it
  // ended at once without one (the tracking is stopped).
  bool StartTracker(const VFormMouseEvent& event);
  // Ends the tracker with the release; true when it was released inside the control.
  bool EndTracker(const VFormMouseEvent& event);
  VI_Tracker* GetTracker() const { return fTracker; }
  // The parameter block the trackers of the kind work on, null for none.
  virtual void* GetInfoBlock() { return nullptr; }
  // A drawing state made from the object: its kind, bounds, colours, title, value and states.
  virtual void FillDrawingState(VIObj& obj) const;
  // The record's default data source (dynamic variable, variable, field).
  VDataSource* NewDefaultDataSource() const;
  // The attached list, retained; null when none.
  VTree* RetainAttachedList() const;
  // Shows the picker of the entry's choice list and takes the item chosen; false when the entry
  // offers none.
  bool PickFromChoiceList();
  void AttachList(nexa::sLONG reference);
  void ReleaseAttachedList();
  nexa::VString fRefusal;

 private:
  nexa::sLONG EditedRecordNumber() const;
  void InitializeValue();
  void ApplyDefaultValue();
  void NormalizeValue();
  // One tracking step (a move to the point, or a poll where the mouse was); a press held ends
  // the tracking with the long press.
  void StepTracker(const VFormPoint& where, bool poll);
  VScriptRef* fScriptRef = nullptr;  // owned
  nexa::sLONG fAttachedList = 0;     // retained once
  bool fTracking = false;            // a click is being tracked
  bool fTrackingInside = false;
  VI_Tracker* fTracker = nullptr;    // the press's tracker, one reference
  mutable VCVCache* fValueCache = nullptr;  // owned; made when drawn in a list
};
