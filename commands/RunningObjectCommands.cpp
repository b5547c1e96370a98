// The objects of the form a method runs in: the object whose method runs, the one with the
// entry focus, one named; their names and pointers to their variables, and project methods run
// in a subform's context.
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "database/VQzDatabase.h"
#include "forms/VFormContext.h"
#include "forms/input/VFormObject_Subform.h"
#include "forms/objects/VFormObject.h"
#include "forms/saisierec.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/values/VariableReference.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::VString;

namespace {

// The result goes into its variable as the value the method returned, of whatever kind.
constexpr uint8_t kAnyValueType = 12;

enum : sLONG {
  kRunningObject = 0,
  kFocusObject = 1,
  kSubformContainer = 2,
  kNamedObject = 3,
};

VFormObject* RunningObject(const CommandCall& call) {
  VDBLanguageContext* context = call.block ? call.block->GetLanguageContext() : nullptr;
  return context ? static_cast<VFormObject*>(context->GetEventFormObject()) : nullptr;
}

VFormObject* FocusObject(const CommandCall& call) {
  VFormContext* form = GetBlockFormContext(call.block);
  saisierec* controller = form ? form->GetInputController() : nullptr;
  return controller ? GetRecordFormObject(controller->GetCurrentObject()) : nullptr;
}

// The first object of any page whose name is the text, compared as the language compares names.
VFormObject* FindFormObjectByName(const VFormContext* form, const VString& name) {
  for (VFormObjectIterator it(form); it.GetCurrent(); it.Next()) {
    VFormObject* object = GetRecordFormObject(it.GetCurrent());
    VString objectName;
    if (object) object->GetName(objectName);
    if (object && objectName.EqualToString(name, false)) return object;
  }
  return nullptr;
}

sLONG SelectorParameter(const CommandCall& call) {
  return call.parameterCount >= 1 ? GetLongParameter(call, 1) : kRunningObject;
}

}  // namespace

void DoObjectName(CommandCall& call, sLONG) {
  sLONG selector = SelectorParameter(call);
  if (GetPendingLanguageErrorCode() != 0) return;
  VFormObject* object = selector == kRunningObject ? RunningObject(call)
                        : selector == kFocusObject ? FocusObject(call)
                                                   : nullptr;
  VString name;
  if (object) object->GetName(name);
  SetTextResult(call, name);
}

void DoObjectPointer(CommandCall& call, sLONG) {
  sLONG selector = SelectorParameter(call);
  if (GetPendingLanguageErrorCode() != 0) return;
  VFormObject* object = nullptr;
  switch (selector) {
    case kRunningObject: object = RunningObject(call); break;
    case kFocusObject: object = FocusObject(call); break;
    case kNamedObject: {
      VString name, subform;
      GetTextParameter(call, 2, name);
      if (call.parameterCount >= 3) GetTextParameter(call, 3, subform);
      if (GetPendingLanguageErrorCode() != 0) return;
      VFormContext* form = GetBlockFormContext(call.block);
      if (!subform.IsEmpty()) {
        // An object of the form a subform object of that name shows.
        auto* container = dynamic_cast<VFormObject_Subform*>(FindFormObjectByName(form, subform));
        form = container ? container->GetSubformContext() : nullptr;
      }
      object = form ? FindFormObjectByName(form, name) : nullptr;
      break;
    }
    case kSubformContainer: object = VFormObject_Subform::OfContext(GetBlockFormContext(call.block)); break;
    default: break;  // selectors past these have no object
  }
  VariableReference reference;
  ClearVariableReference(&reference);
  if (object && !object->GetVariableReference(&reference)) ClearVariableReference(&reference);
  SetPointerResult(call, reference);
}

void DoExecuteMethodInSubform(CommandCall& call, sLONG) {
  VString objectName, method;
  GetTextParameter(call, 1, objectName);
  GetTextParameter(call, 2, method);
  if (GetPendingLanguageErrorCode() != 0) return;
  // The method runs in the form the subform object shows, as that form's own methods do.
  auto* subform = dynamic_cast<VFormObject_Subform*>(FindFormObjectByName(GetBlockFormContext(call.block), objectName));
  VFormContext* inner = subform ? subform->GetSubformContext() : nullptr;
  VDBLanguageContext* language = inner ? inner->GetLanguageContext() : nullptr;
  if (!inner || !language || !inner->GetDatabase()) {
    SetOKVariable(call, false);
    return;
  }
  // The method's parameters follow the result (or `*`, for none); cell 0 takes the result.
  const bool hasResult = call.parameterCount >= 3 && !IsStarParameter(call, 3);
  const sLONG count = call.parameterCount > 3 ? call.parameterCount - 3 : 0;
  std::vector<ValueCell> cells(size_t(count + 1));
  for (ValueCell& cell : cells) cell.type = VT_UNDEFINED;
  for (sLONG i = 1; i <= count; ++i) CopyParameterValue(call, i + 3, &cells[size_t(i)]);
  language->PushFormEvent(inner, nullptr, 0);
  const nexa::sWORD status = inner->GetDatabase()->RunProjectMethodByName(language, method, count, cells.data());
  language->PopFormEvent();
  if (status == 0 && hasResult && cells[0].type != VT_UNDEFINED) SetParameterValue(call, 3, &cells[0], kAnyValueType);
  for (ValueCell& cell : cells) ClearValueCell(&cell);
  SetOKVariable(call, status == 0);
}
