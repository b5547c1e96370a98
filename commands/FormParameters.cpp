#include "commands/FormParameters.h"

#include "commands/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBTableContext.h"
#include "design/VCurrentForm.h"
#include "forms/VFormList.h"

using nexa::sLONG;
using nexa::VString;

sLONG ReadFormParameter(const CommandCall& call, sLONG index, bool required, VCurrentForm* out) {
  out->ClearForm();
  VDBQzTableProxy* table = nullptr;
  sLONG next = ReadTableProxyParameter(call, index, &table, required);
  if (!table) return next;
  out->SetTable(table);
  VString name;
  if (next > call.parameterCount || !GetTextParameter(call, next, name)) return next + 1;
  const VFormList* forms = table->GetFormList();
  sLONG found = forms ? forms->FindFormByName(name) : 0;
  sLONG key = 0;
  VString formName;
  if (found > 0 && forms->GetFormAt(found, &key, &formName)) out->SetForm(key, formName);
  return next + 1;
}

// The table context's form of a slot (0 input, 1 output): the one chosen for it, else the
// table's default form of that kind, else its first form.
nexa::VRefPtr<VCurrentForm> FormOfSlot(VDBTableContext* context, int slot) {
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

nexa::VRefPtr<VCurrentForm> InputFormOf(VDBTableContext* context) { return FormOfSlot(context, 0); }
nexa::VRefPtr<VCurrentForm> OutputFormOf(VDBTableContext* context) { return FormOfSlot(context, 1); }
