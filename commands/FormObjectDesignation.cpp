#include "commands/FormObjectDesignation.h"

#include "commands/CommandParameters.h"
#include "forms/VFormContext.h"
#include "forms/input/InputForms.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormObjectRef.h"
#include "forms/saisierec.h"
#include "language/values/VDataSource.h"

using nexa::sLONG;
using nexa::VString;

bool FormObjectDesignation::IsForm() const { return reference && byName && reference->GetName().IsEmpty(); }

bool ReadFormObjectDesignation(const CommandCall& call, sLONG n, FormObjectDesignation* out) {
  out->reference = nullptr;
  out->byName = false;
  out->next = n;
  if (n > call.parameterCount) return false;
  if (IsStarParameter(call, n)) {
    VString name;
    if (n + 1 <= call.parameterCount) GetTextParameter(call, n + 1, name);
    out->reference = nexa::VRefPtr<VFormObjectRef>::Adopt(new VFormObjectRef(name));
    out->byName = true;
    out->next = n + 2;
    return true;
  }
  out->next = n + 1;
  DataSourceRef source(GetParameterDataSource(call, n, false));
  VariableReference reference{};
  if (!source || !source->GetReference(&reference)) return false;
  out->reference = nexa::VRefPtr<VFormObjectRef>::Adopt(new VFormObjectRef(reference));
  return true;
}

VFormContext* GetCommandFormContext(const CommandCall& call) {
  if (VFormContext* form = GetBlockFormContext(call.block)) return form;
  saisierec* controller = GetRunningFormController(call.block);
  return controller ? controller->GetFormContext() : nullptr;
}

saisierec* GetCommandFormController(const CommandCall& call) {
  VFormContext* form = GetBlockFormContext(call.block);
  if (saisierec* controller = form ? form->GetInputController() : nullptr) return controller;
  return GetRunningFormController(call.block);
}

std::vector<VFormObject*> FindMatchingFormObjects(const VFormContext* form, const VFormObjectRef& reference) {
  std::vector<VFormObject*> found;
  if (!form) return found;
  for (VFormObjectIterator it(form); it.GetCurrent(); it.Next())
    if (VFormObject* object = GetRecordFormObject(it.GetCurrent()); object && object->MatchesReference(&reference))
      found.push_back(object);
  return found;
}
