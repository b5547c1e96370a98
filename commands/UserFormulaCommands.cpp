// The names a user's formulas may call: set as a list of names and wildcard patterns, read back.
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "ui/dialogs/FormulaEditorDialog.h"
#include "language/interpreter/ACommandEnabler.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::VString;

// Set allowed methods(names): an array of another kind changes nothing.
void Command_805(CommandCall& call, sLONG) {
  std::vector<VString> names;
  if (GetTextArrayParameter(call, 1, names))
    GetCommandEnabler().SetAllowedMethods(names);
  else
    RaiseCallError(kCmdErrNotAnArray, call);
}

// Get allowed methods(names): the exact names, then the patterns.
void Command_908(CommandCall& call, sLONG) {
  std::vector<VString> names;
  GetCommandEnabler().GetAllowedMethods(names);
  SetTextArrayParameter(call, 1, names);
}

// Edit formula(table; formula): validated, the formula comes back as it will be kept.
void Command_806(CommandCall& call, sLONG) {
  sLONG table = 0;
  ReadTableReferenceParameter(call, 1, &table, false);
  VString text;
  GetTextParameter(call, 2, text);
  if (GetPendingLanguageErrorCode() != 0) return;
  const bool validated = EditFormulaText(nexa::sWORD(table), text);
  if (validated) SetTextParameter(call, 2, text);
  SetOKVariable(call, validated);
}
