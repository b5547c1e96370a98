// The font and colour panels for the area being edited in the current form.
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "forms/input/InputForms.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/controls/VFormObject_TextEdit.h"
#include "forms/saisierec.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;

namespace {

// The entry area the current form is editing; null when there is none.
VFormObject_TextEdit* EditedTextArea(const CommandCall& call) {
  saisierec* controller = GetRunningFormController(call.block);
  if (!controller || !controller->GetCurrentObject()) return nullptr;
  auto* entry = dynamic_cast<VFormObject_TextEdit*>(GetRecordFormObject(controller->GetCurrentObject()));
  return entry && entry->IsEditing() ? entry : nullptr;
}

}  // namespace

// 1303: the font panel beside the windows for the area being edited; with True its choices go
// to the whole text.
void Command_1303(CommandCall& call, sLONG) {
  const bool whole = call.parameterCount >= 1 && GetBooleanParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  if (VFormObject_TextEdit* entry = EditedTextArea(call)) entry->ShowFontPanel(whole);
}

// 1304: the colour panel for the area being edited: its text colour, or with False its
// background; with a second True, of the whole text.
void Command_1304(CommandCall& call, sLONG) {
  const bool foreground = call.parameterCount < 1 || GetBooleanParameter(call, 1);
  const bool whole = call.parameterCount >= 2 && GetBooleanParameter(call, 2);
  if (GetPendingLanguageErrorCode() != 0) return;
  if (VFormObject_TextEdit* entry = EditedTextArea(call)) entry->RunColorPanel(foreground, whole);
}
