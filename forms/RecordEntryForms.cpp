#include "forms/RecordEntryForms.h"

#include "app/base/taskuser.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBTableContext.h"
#include "design/VCurrentForm.h"
#include "forms/VFormList.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzStringLists.h"

using nexa::sLONG;
using nexa::VString;

namespace {

VDBBaseContext* CurrentBaseContext() {
  taskuser* record = GetCurrentTaskUser();
  return record ? record->GetBaseContext() : nullptr;
}

// An entry that could not be shown ends as a cancelled one: a new record is dropped unsaved.
void CancelEntry(VDBQzTableProxy* table, sLONG recordNumber) {
  if (recordNumber != kNewRecordNumber) return;
  VDBBaseContext* base = CurrentBaseContext();
  VDBTableContext* context = base && table ? base->GetTableContext(table, false) : nullptr;
  if (context && context->IsCurrentRecordNew()) context->UnloadRecord(true);
}

}  // namespace

bool ShowRecordInputForm(VDBQzTableProxy* table, sLONG recordNumber, sLONG, sLONG, sLONG, bool) {
  // No window can be opened for the form.
  CancelEntry(table, recordNumber);
  return false;
}

bool ShowSelectionListForm(sLONG, sLONG, bool, bool, sLONG, bool) { return false; }

nexa::VRefPtr<VCurrentForm> TableFormOfSlot(VDBTableContext* context, int slot) {
  VDBQzTableProxy* table = context->GetTableProxy();
  auto form = nexa::VRefPtr<VCurrentForm>::Adopt(new VCurrentForm(table));
  if (VCurrentForm* chosen = VCurrentForm::FromSlot(context->GetFormSlot(slot)); chosen && chosen->HasForm()) {
    form->SetForm(chosen->GetFormKey(), chosen->GetFormName());
    return form;
  }
  VFormList* forms = table ? table->GetFormList() : nullptr;
  if (!forms || forms->CountForms() == 0) return form;
  sLONG index = forms->FindFormByKey(slot == 0 ? forms->GetFirstSelectedValue() : forms->GetSecondSelectedValue());
  sLONG key = 0;
  nexa::VString name;
  if (forms->GetFormAt(index > 0 ? index : 1, &key, &name)) form->SetForm(key, name);
  return form;
}

void AlertRecordInUse(VDBTableContext* context, QzWindowRef window) {
  VString user, host, process;
  VString message("The record is in use by another process");
  if (context && context->GetLockInfo(nullptr, nullptr, &user, &host, &process) == 1 && !process.IsEmpty()) {
    message += VString(" (\"");
    message += process;
    message += VString("\"");
    if (!user.IsEmpty()) {
      message += VString(", user ");
      message += user;
    }
    if (!host.IsEmpty()) {
      message += VString(", on ");
      message += host;
    }
    message += VString(")");
  }
  message += VString(".");
  ShowAlert(message, window);
}

bool RefuseValueHeldElsewhere(VDBTableContext* context, sLONG field, const ValueCell* value, sLONG recordNumber,
                              VString* outMessage) {
  if (!context || field <= 0 || !IsFieldUnique(context->GetTableProxy(), field)) return false;
  sLONG found = -1;
  if (!context->FindInField(field, value, false, nullptr, &found) || found < 0 || found == recordNumber) return false;
  VString message, name;
  if (!LookupIndexedString(message, 24, 4)) message = VString("The value entered in ^ is already used by another record.");
  GetFieldName(context->GetTableProxy(), field, name);
  const VString caret("^");
  for (sLONG at = message.FindRawString(caret); at > 0; at = message.FindRawString(caret, at + name.GetLength()))
    message.Replace(name, at, 1);
  if (outMessage) *outMessage = message;
  ShowAlert(message, 0);
  return true;
}
