#include "commands/FormParameters.h"

#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBTableContext.h"
#include "design/VCurrentForm.h"
#include "forms/RecordEntryForms.h"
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

nexa::VRefPtr<VCurrentForm> FormOfSlot(VDBTableContext* context, int slot) { return TableFormOfSlot(context, slot); }

nexa::VRefPtr<VCurrentForm> InputFormOf(VDBTableContext* context) { return FormOfSlot(context, 0); }
nexa::VRefPtr<VCurrentForm> OutputFormOf(VDBTableContext* context) { return FormOfSlot(context, 1); }
