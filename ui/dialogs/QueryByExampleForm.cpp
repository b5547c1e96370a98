#include "ui/dialogs/QueryByExampleForm.h"

#include <map>
#include <vector>

#include "data/QueryByExample.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "design/VCurrentForm.h"
#include "forms/RecordEntryForms.h"
#include "forms/VFormContext.h"
#include "forms/input/FormRun.h"
#include "forms/input/InputForms.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/controls/VFormObject_BooleanField.h"
#include "forms/objects/controls/VFormObject_Control.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "platform/winsys/WindowServer.h"

using nexa::sLONG;
using nexa::VString;

namespace {

// A field control of the controller's own table: the form's fields of other tables are no
// criteria of this query.
VFormObject_Control* CriterionControl(VObjectRecord* record, VDBQzTableProxy* table) {
  if (!record || record->kind != kRecordActive || !table) return nullptr;
  auto* active = static_cast<VActiveObjectRecord*>(record);
  if (!active->IsField() || (active->tableNumber != 0 && active->tableNumber != table->GetTableNumber())) return nullptr;
  return dynamic_cast<VFormObject_Control*>(GetRecordFormObject(record));
}

// What the user typed into each field, kept while the entry runs: a field shows its typed
// criterion only until the focus leaves it, when it shows the field's value again.
class TypedCriteria {
 public:
  // The boolean fields' states as the form opened: one still in it was not set by the user.
  explicit TypedCriteria(saisierec& controller) : fController(controller) {
    if (VFormContext* form = controller.GetFormContext())
      for (VFormObjectIterator i(form); i.GetCurrent(); i.Next()) {
        VFormObject_Control* control = CriterionControl(i.GetCurrent(), controller.GetTable());
        if (control && dynamic_cast<VFormObject_BooleanField*>(control))
          fStates[i.GetCurrent()] = control->GetValueAsLong();
      }
  }
  bool StateUnchanged(VObjectRecord* record, sLONG state) const {
    auto opened = fStates.find(record);
    return opened != fStates.end() && opened->second == state;
  }
  // After each step of the entry: the text of the field with the focus, when it differs from
  // what the field showed as the focus came to it.
  void Note() {
    VObjectRecord* focus = fController.GetCurrentObject();
    VFormObject_Control* control = CriterionControl(focus, fController.GetTable());
    if (!control || dynamic_cast<VFormObject_BooleanField*>(control)) return;
    VString text;
    control->GetText(text, false);
    auto shown = fShown.find(focus);
    if (shown == fShown.end()) {
      fShown.emplace(focus, text);
      return;
    }
    if (text == shown->second)
      fTyped.erase(focus);
    else
      fTyped[focus] = text;
  }
  const VString* Typed(VObjectRecord* record) const {
    auto typed = fTyped.find(record);
    return typed == fTyped.end() ? nullptr : &typed->second;
  }

 private:
  saisierec& fController;
  std::map<VObjectRecord*, VString> fShown, fTyped;
  std::map<VObjectRecord*, sLONG> fStates;
};

// The criteria of the form's fields, in form order: the text typed (none for a field left as
// it was), the state of a boolean field (2 when not set).
std::vector<QueryByExampleEntry> FormEntries(saisierec& controller, const TypedCriteria* typed) {
  std::vector<QueryByExampleEntry> entries;
  VFormContext* form = controller.GetFormContext();
  VDBQzTableProxy* table = controller.GetTable();
  if (!form || !table) return entries;
  for (VFormObjectIterator i(form); i.GetCurrent(); i.Next()) {
    VObjectRecord* record = i.GetCurrent();
    VFormObject_Control* control = CriterionControl(record, table);
    if (!control) continue;
    QueryByExampleEntry entry;
    entry.table = table;
    entry.field = static_cast<VActiveObjectRecord*>(record)->fieldNumber;
    if (dynamic_cast<VFormObject_BooleanField*>(control)) {
      entry.boolean = true;
      entry.state = control->GetValueAsLong();
      if (typed && typed->StateUnchanged(record, entry.state)) entry.state = 2;
    } else if (!typed) {
      control->GetText(entry.text, false);
    } else if (const VString* text = typed->Typed(record)) {
      entry.text = *text;
    }
    entries.push_back(entry);
  }
  return entries;
}

}  // namespace

bool CollectQueryByExampleLines(saisierec& controller, VQueryLines& lines) {
  return CollectQueryByExampleLines(FormEntries(controller, nullptr), lines);
}

bool RunQueryByExample(VDBLanguageContext* language, sLONG table, VQueryLines& lines) {
  VDBBaseContext* base = language ? language->GetBaseContext() : nullptr;
  VDBTableContext* context = base ? base->GetTableContextByNumber(table, true) : nullptr;
  if (!context || !nexa::GetWindowServer()) return false;
  nexa::VRefPtr<VCurrentForm> form = TableFormOfSlot(context, 0);
  if (!form || !form->HasForm()) return false;
  // The form's fields are the table's: the record the user was on is unloaded for the time of
  // the query, so that no criterion lands in it, and loaded again after it. A record being
  // edited is not given up for it.
  if (context->HasCurrentRecord() && context->IsCurrentRecordModified(true)) return false;
  const sLONG previous = context->HasCurrentRecord() ? context->GetLoadedRecordNumber() : -1;
  if (previous >= 0) context->UnloadRecord(false);
  bool collected = false;
  {
    FormRun run(base->GetDatabase(), language, *form, EFormRunKind::kDialog, false);
    // In query mode the fields take criteria as typed, and boolean fields have a third state.
    run.GetController()->SetQueryByExample(true);
    if (run.Open()) {
      TypedCriteria typed(*run.GetController());
      typed.Note();
      while (run.Step()) typed.Note();
      if (!run.GetController()->cancelled)
        collected = CollectQueryByExampleLines(FormEntries(*run.GetController(), &typed), lines);
      run.Close();
    }
  }
  if (previous >= 0) context->GotoRecordNumber(previous, 0);
  return collected;
}
