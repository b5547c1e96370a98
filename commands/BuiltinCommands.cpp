#include "commands/BuiltinCommands.h"

#include "commands/CommandParameters.h"
#include "runtime/QzAlerts.h"

namespace {

// Alert(message {; OK button title}): headless, the message goes to standard output.
void AlertCommand(CommandCall& call) {
  nexa::VString message;
  GetTextParameter(call, 1, message);
  ShowAlert(message, 0);
}

void TrueCommand(CommandCall& call) { SetBooleanResult(call, true); }
void FalseCommand(CommandCall& call) { SetBooleanResult(call, false); }

}  // namespace

void RegisterBuiltinCommands(VQzCommandDispatcher& dispatcher) {
  dispatcher.Register(kCommandAlert, AlertCommand);
  dispatcher.Register(kCommandTrue, TrueCommand);
  dispatcher.Register(kCommandFalse, FalseCommand);
}
