// What a method does to the entry of the form it runs for: where the focus goes, which text is
// selected, what the object being edited holds, and which objects draw their values again.
#include <algorithm>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "runtime/VQzLegacyGlobals.h"
#include "commands/FormObjectDesignation.h"
#include "forms/VFormContext.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormObjectRef.h"
#include "forms/objects/controls/VFormObject_TextEdit.h"
#include "forms/saisierec.h"
#include "language/values/VariableReference.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr sLONG kLegacyTextLimit = 32000;

// The object whose selection the method reads: the focused one when it matches, else the first
// that matches; hidden objects have none.
VFormObject* SelectionObject(const CommandCall& call, const VFormObjectRef& reference) {
  saisierec* controller = GetCommandFormController(call);
  VFormObject* focused = controller ? GetRecordFormObject(controller->GetCurrentObject()) : nullptr;
  VFormObject* object = focused && focused->MatchesReference(&reference) ? focused : nullptr;
  if (!object) {
    std::vector<VFormObject*> matching = FindMatchingFormObjects(GetCommandFormContext(call), reference);
    object = matching.empty() ? nullptr : matching.front();
  }
  return object && !object->IsHidden() ? object : nullptr;
}

}  // namespace

// 206: the focus goes to the object once the method's event has been handled; `*` and "" take it
// from every object.
void GotoObjectCommand(CommandCall& call, sLONG) {
  FormObjectDesignation designation(call);
  saisierec* controller = GetCommandFormController(call);
  if (!controller || !designation.GetReference()) return;
  if (designation.IsForm()) {
    controller->RequestFocus(nullptr, 0);
    return;
  }
  VFormContext* form = GetCommandFormContext(call);
  controller->RequestFocus(designation.GetReference(), form ? form->GetSerialNumber() : 0);
}

// 870: the same, with the element of an array object.
void GotoObjectElementCommand(CommandCall& call, sLONG) {
  FormObjectDesignation designation(call);
  const sLONG element = designation.Next() <= call.parameterCount ? GetLongParameter(call, designation.Next()) : -1;
  saisierec* controller = GetCommandFormController(call);
  if (!controller || !designation.GetReference() || GetPendingLanguageErrorCode() != 0) return;
  VFormContext* form = GetCommandFormContext(call);
  controller->RequestFocus(designation.GetReference(), form ? form->GetSerialNumber() : 0, element, true);
}

// 209: the selected text of the object, from its first character (1) to the one after its last.
void GetHighlightCommand(CommandCall& call, sLONG) {
  FormObjectDesignation designation(call);
  sLONG start = -1, end = -2;
  auto* edit = designation.GetReference()
                   ? dynamic_cast<VFormObject_TextEdit*>(SelectionObject(call, *designation.GetReference()))
                   : nullptr;
  if (edit) {
    sLONG first = 0, last = 0;
    edit->GetSelection(&first, &last);
    start = std::min(first, last) + 1;
    end = std::max(first, last) + 1;
  }
  SetLongParameter(call, designation.Next(), start);
  SetLongParameter(call, designation.Next() + 1, end);
}

// 210: the object takes the focus with the text from start to before end selected.
void HighlightTextCommand(CommandCall& call, sLONG) {
  FormObjectDesignation designation(call);
  const sLONG start = GetLongParameter(call, designation.Next());
  sLONG last = GetLongParameter(call, designation.Next() + 1) - 1;
  if (GetPendingLanguageErrorCode() != 0 || !designation.GetReference()) return;
  if (!IsUnicodeCall(call)) last = std::min(last, kLegacyTextLimit);
  saisierec* controller = GetCommandFormController(call);
  if (!controller) return;
  controller->RequestFocus(designation.GetReference(), 0);
  controller->RequestTextSelection(designation.GetReference(), std::max<sLONG>(start - 1, 0), last);
}

// 174: the objects that show the variable or field show its value again.
void RedrawCommand(CommandCall& call, sLONG) {
  FormObjectDesignation designation(call);
  if (!designation.GetReference() || designation.IsByName()) return;
  for (VFormObject* object : FindMatchingFormObjects(GetCommandFormContext(call), *designation.GetReference())) {
    object->ReloadBoundToken(true);
    object->MarkForRedraw(true);
  }
  if (saisierec* controller = GetCommandFormController(call)) controller->needsUpdate = true;
}

// 278: the variable of the object that had the focus when the event being handled came.
void GetFocusObjectPointerCommand(CommandCall& call, sLONG) {
  VariableReference reference;
  ClearVariableReference(&reference);
  saisierec* controller = GetCommandFormController(call);
  VFormObject* object = controller ? GetRecordFormObject(controller->previousFocus) : nullptr;
  if (object && !object->GetVariableReference(&reference)) ClearVariableReference(&reference);
  SetPointerResult(call, reference);
}

// 655: the text typed so far in the focused object, before it is stored.
void GetEditedTextCommand(CommandCall& call, sLONG) {
  VString text;
  saisierec* controller = GetCommandFormController(call);
  auto* edit = controller ? dynamic_cast<VFormObject_TextEdit*>(GetRecordFormObject(controller->GetCurrentObject()))
                          : nullptr;
  if (edit && edit->IsEditing()) edit->GetText(text, false);
  SetTextResult(call, text);
}
