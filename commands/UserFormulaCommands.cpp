// The names a user's formulas may call: set as a list of names and wildcard patterns, read back.
#include "commands/CommandHandlers.h"
#include "commands/CommandParameters.h"
#include "language/interpreter/ACommandEnabler.h"
#include "language/values/ArrayCells.h"
#include "language/values/ArrayElementText.h"

using nexa::sLONG;
using nexa::VString;

// Set allowed methods(names): an array of another kind changes nothing.
void Command_805(CommandCall& call, sLONG) {
  ValueCell cell {};
  CopyParameterValue(call, 1, &cell);
  if (cell.type == VT_ARRAY_UNITEXT || cell.type == VT_ARRAY_TEXT || cell.type == VT_ARRAY_STRING) {
    std::vector<VString> names;
    sLONG count = GetArrayValueCount(&cell);
    for (sLONG i = 1; i <= count; ++i) {
      VString name;
      FormatArrayElement(&cell, i, name, 0, VString(), nullptr);
      names.push_back(name);
    }
    GetCommandEnabler().SetAllowedMethods(names);
  } else {
    RaiseCallError(kCmdErrNotAnArray, call);
  }
  ClearValueCell(&cell);
}

// Get allowed methods(names): the exact names, then the patterns.
void Command_908(CommandCall& call, sLONG) {
  std::vector<VString> names;
  GetCommandEnabler().GetAllowedMethods(names);
  SetTextArrayParameter(call, 1, names);
}
