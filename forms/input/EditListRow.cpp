// A list's rows in its record form: one routine for the list forms and the other lists of
// records, which reuses a record form already open over the list (once its record is kept) or
// runs a new one.
#include "forms/input/EditListRow.h"

#include <functional>
#include <utility>

#include "database/VDBTableContext.h"
#include "design/VCurrentForm.h"
#include "forms/IListContext.h"
#include "forms/RecordEntryForms.h"
#include "forms/VFormContext.h"
#include "forms/VFormListContext.h"
#include "forms/input/InputForms.h"
#include "forms/objects/VFormObject.h"
#include "forms/saisierec.h"

using nexa::sLONG;

namespace {

// Subrecords are written with their parent's record; others are saved on accept, while the form
// still shows, so that a refused save keeps it open.
std::function<bool()> RecordSaver(VDBTableContext* table, bool modeFlag) {
  if (table->IsSubTable() || !modeFlag) return {};
  return [table] { return !table->HasCurrentRecord() || table->SaveCurrentRecord(0); };
}

// A record another process holds is shown read-only, after the notice that says so (none in the
// table's read-only state, where every record loads so). Whether the record may be modified.
bool MayModifyLoadedRecord(VDBTableContext* table, bool modeFlag) {
  if (!modeFlag || !table || !table->HasCurrentRecord() || !table->IsCurrentRecordReadOnly()) return modeFlag;
  if (!table->IsReadOnly()) AlertRecordInUse(table, 0);
  return false;
}

}  // namespace

bool EditListRow(IListContext& list, bool add, sLONG row, bool modeFlag, sLONG optionA, sLONG optionB) {
  saisierec* controller = list.GetListInputController();
  VDBTableContext* table = list.GetListTableContext();
  saisierec* open = controller ? controller->nestedEntry : nullptr;
  if (open && table && controller->nestedTable == table) {
    // The record form over the list goes on with the requested record, once it let go of its own.
    if (!open->ValidateCurrentEntry() || !controller->AcceptOpenRecord()) return false;
    ++controller->deliveryDepth;
    open->editable = modeFlag;
    bool current;
    if (add) {
      current = list.NewRow(false);
    } else {
      if (row == -1) row = table->GetSelectedRecordIndex();
      current = list.GotoRow(row, modeFlag, false);
    }
    --controller->deliveryDepth;
    return current && controller->ReloadOpenRecord(add);
  }
  if (!(add ? list.NewRow(true) : list.GotoRow(row, modeFlag, true))) return false;
  if (!add) modeFlag = MayModifyLoadedRecord(table, modeFlag);
  if (!controller) {
    // No form around the list to nest in: the record form runs on its own.
    VFormListContext* own = dynamic_cast<VFormListContext*>(&list);
    VCurrentForm* form = list.GetRecordForm();
    if (!own) return false;
    if (!form || !form->HasForm() || !table) {
      list.RecordFormClosed(add);
      return false;
    }
    const bool isNew = add || (table->HasCurrentRecord() && table->IsCurrentRecordNew());
    const bool accepted = RunFormModal(own->GetDatabase(), own->GetLanguageContext(), *form, EFormRunKind::kRecord,
                                       RecordSaver(table, modeFlag));
    SettleEnteredRecord(table, !accepted, isNew);
    list.RecordFormClosed(add);
    return accepted;
  }
  return controller->OpenRecordForm(table, list, list.GetRecordForm(), add, modeFlag, optionA, optionB);
}

bool saisierec::ValidateCurrentEntry() { return ValidateFocusChain(true); }

bool saisierec::AcceptOpenRecord() {
  saisierec* open = nestedEntry;
  VDBTableContext* table = nestedTable;
  if (!open || !table) return false;
  // Subrecords are written with their parent's record; a record the entry could not modify has
  // nothing to keep.
  if (table->IsSubTable() || !open->editable || !table->HasCurrentRecord()) return true;
  const bool wasNew = table->IsCurrentRecordNew();
  if (!table->SaveCurrentRecord(0)) return false;
  SettleEnteredRecord(table, false, wasNew);
  return true;
}

bool saisierec::ReloadOpenRecord(bool add) {
  saisierec* open = nestedEntry;
  VDBTableContext* table = nestedTable;
  VFormContext* form = open ? open->GetFormContext() : nullptr;
  if (!form || !table || !table->HasCurrentRecord()) return false;
  nestedNewRecord = add;
  open->SetEditedRecord(add ? -3 : table->GetLoadedRecordNumber());
  for (VFormObjectIterator it(form); VObjectRecord* record = it.GetCurrent(); it.Next())
    if (VFormObject* object = GetRecordFormObject(record)) object->Update(true);
  return true;
}

bool saisierec::OpenRecordForm(VDBTableContext* table, IListContext& list, VCurrentForm* recordForm, bool add,
                               bool modeFlag, sLONG, sLONG) {
  // No form of the list's own: the table's input form.
  nexa::VRefPtr<VCurrentForm> tableForm;
  if (!recordForm && table) {
    tableForm = TableFormOfSlot(table, 0);
    recordForm = tableForm.Get();
  }
  if (!recordForm || !recordForm->HasForm() || !table) {
    list.RecordFormClosed(add);
    return false;
  }
  // The record form is this form's nested entry, which settles its record as it ends.
  suspended = true;
  VDBTableContext* previousTable = std::exchange(nestedTable, table);
  const bool previousNew = std::exchange(nestedNewRecord, add || (table->HasCurrentRecord() && table->IsCurrentRecordNew()));
  const bool modify = modeFlag;
  bool accepted = false;
  for (;;) {
    nexa::uBYTE endType = 0;
    accepted = RunFormModal(GetDatabase(), GetLanguageContext(), *recordForm, EFormRunKind::kRecord,
                            RecordSaver(table, modeFlag), this, &endType);
    // A record move, once the record is kept, shows the record it leads to in the same form.
    const sLONG target =
        accepted && !add ? RecordMoveTarget(endType, table->GetSelectedRecordIndex(), table->GetSelectionCount()) : -1;
    if (target < 0) break;
    list.RecordFormClosed(false);
    if (!list.GotoRow(target, modify, false)) break;
    modeFlag = MayModifyLoadedRecord(table, modify);
  }
  nestedTable = previousTable;
  nestedNewRecord = previousNew;
  suspended = false;
  list.RecordFormClosed(add);
  return accepted;
}
