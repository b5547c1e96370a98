// The names a user's formulas may call: set as a list of names and wildcard patterns, read back.
#include "commands/CommandHandlers.h"
#include "commands/CommandParameters.h"
#include "language/interpreter/ACommandEnabler.h"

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
