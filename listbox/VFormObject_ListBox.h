#pragma once
// A list box on a form: the form object the factory makes for a list box record. It carries
// the list box of the record's kind (VFormGrid_Array over arrays, VFormGrid_Field over a table's
// selection) and its grid view, draws the view where the object lies, hands it the mouse, the
// wheel and the keys, and raises the list box's events towards the object's method and the
// form method. At each update the list box is brought in line with its arrays or selection.
#include <memory>

#include "forms/objects/controls/VFormFrame_Base.h"
#include "language/values/VariableReference.h"

class IQzDatabase;
class VFormGrid;
class VGridView;
class VFormObjectRef;
class VListBoxRecord;
class VScriptRef;

class VFormObject_ListBox : public VFormFrame_Base {
 public:
  VFormObject_ListBox(VFormContext* context, VObjectRecord* record, nexa::sLONG page);
  ~VFormObject_ListBox() override;

  VFormGrid* GetGrid() const { return fGrid.get(); }
  VGridView* GetGridView() const;
  VListBoxRecord* GetListBoxRecord() const;
  // The event the list box raised last and its column and row (for the language's queries).
  nexa::sLONG GetEventColumn() const { return fEventColumn; }
  nexa::sLONG GetEventRow() const { return fEventRow; }
  // The first column the reference designates by its name or its variable, 0 none.
  nexa::sLONG FindColumn(const VFormObjectRef* reference) const;
  // A focus given by a reference to the column: its method hears of it before the list box's.
  void RaiseColumnFocusEvent(nexa::sLONG col) { RaiseColumnEvent(15, col); }

  // --- VFormObject ---
  nexa::sLONG GetObjectType() const override { return 7; }
  bool Update(bool force) override;
  void Attach(nexa::sLONG mode) override;
  void BoundsChanged(const nexa::VRect& before, const nexa::VRect& after) override;
  bool KeepsKey(nexa::sLONG key) const override;
  void GetFocusMoveKeys(std::set<nexa::sLONG>& outKeys) const override;
  bool LostFocus(bool raiseEvent) override;
  // An open cell edit is written back and stays open; never refuses.
  bool ValidatePendingEntry() override;
  VScriptRef* GetScriptRef() override;
  bool GetEventMask(uint64_t* outMask, nexa::sLONG mode) const override;
  bool SelectAll() override;
  bool DoStandardAction(nexa::sLONG action) override;
  bool Clear() override;
  bool IsEntryAllowed(nexa::sLONG = 0) const override { return true; }
  // Dragged from and dropped on as its record says, whether a list box record or an array list
  // of a form's variables.
  VDragDropSettings* GetDragDropSettings() const override;
  VDragDropSettings* GetDragDropSettingsForEdit(bool create) override;
  bool CanTakeFocus(nexa::sLONG cause) const override;
  // The current row (1-based); 0 when none.
  nexa::sLONG GetListLine() const override;
  // While a column's method runs, the column's variable (the method's Self).
  bool GetVariableReference(VariableReference* outReference) const override;
  // By its own variable even then: a command naming the list box still finds it.
  bool MatchesReference(const VFormObjectRef* reference) const override;
  void Idle() override;
  // One page: the rows after those printed before that fit; true once every row is printed.
  bool DrawForPrint(nexa::VGraphicContext* context) override;
  // The saved state: the sort ("lb_headerName", "lb_sortOrder") as the value, and after the
  // object's rectangle the column layout.
  bool IsValueSaved() const override;
  void ExportValue(nexa::VJSONObject* object) override;
  void ExportGeometry(nexa::VJSONObject* object) override;
  void ApplyJSONBounds(nexa::sLONG mode, const nexa::VJSONObject* object) override;

 private:
  // The method of the column (its header's and footer's events too) before the list box's own
  // and the form's; its answer.
  nexa::sLONG RaiseColumnEvent(nexa::sLONG event, nexa::sLONG col);

  std::unique_ptr<IQzDatabase> fStructure;
  std::unique_ptr<VFormGrid> fGrid;
  VScriptRef* fScriptRef = nullptr;  // owned
  nexa::sLONG fEventColumn = 0, fEventRow = 0;
  struct RunningColumn {
    bool running = false, hasVariable = false;
    VariableReference variable{};
  };
  RunningColumn fRunningColumn;
};

// Makes the form runtime build list box objects for list box records (the factory before it
// makes the others).
void InstallListBoxServices();
