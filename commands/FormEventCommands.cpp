// The form event a method runs for.
#include "commands/CommandHandlers.h"
#include "commands/CommandParameters.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"

using nexa::sLONG;

void GetFormEventCommand(CommandCall& call, sLONG) {
  VDBLanguageContext* context = call.block ? call.block->GetLanguageContext() : nullptr;
  SetLongResult(call, context ? context->GetEventCode() : 0);
}
