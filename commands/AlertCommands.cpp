// Alerts and confirmations. Headless they print on standard output and take their answer from
// the dialog responder (the default button without one).
#include "commands/CommandHandlers.h"
#include "commands/CommandParameters.h"
#include "runtime/QzAlerts.h"

using nexa::sLONG;
using nexa::VString;

void RunAlertCommand(CommandCall& call, sLONG) {
  VString message;
  GetTextParameter(call, 1, message);
  ShowAlert(message, 0);
}

void RunConfirmCommand(CommandCall& call, sLONG) {
  VString message, okTitle, cancelTitle;
  GetTextParameter(call, 1, message);
  if (call.parameterCount >= 2) GetTextParameter(call, 2, okTitle);
  if (call.parameterCount >= 3) GetTextParameter(call, 3, cancelTitle);
  SetOKVariable(call, AskConfirmationWithTitles(message, okTitle, cancelTitle, 0));
}
