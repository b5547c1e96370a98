// What the language asks of the running application: its mode, whether calls go to a remote
// database, the host database and the status of the last command. Only the command dispatcher's
// one-line summaries define these commands; they do no more than those say.
#include "app/base/VQzCoreApplication.h"
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VErrorContext.h"

using nexa::sLONG;
using nexa::VString;

// Application mode: the application's mode number.
void Command_495(CommandCall& call, sLONG) {
  VQzCoreApplication* application = VQzCoreApplication::Get();
  SetLongResult(call, application ? application->GetApplicationMode() : 0);
}

// Get status details(code{; text}): the code of the last error the process's commands left (0
// when the last ones succeeded) and its description.
void Command_696(CommandCall& call, sLONG) {
  VDBLanguageContext* context = call.block ? call.block->GetLanguageContext() : nullptr;
  nexa::VErrorContext* errors = context ? context->GetLastErrors() : nullptr;
  const nexa::VErrorBase* last = errors ? errors->GetLast() : nullptr;
  VString text;
  if (last) last->GetErrorDescription(text);
  if (call.parameterCount >= 1) SetLongParameter(call, 1, last ? sLONG(last->GetError() & 0xFFFFFFFF) : 0);
  if (call.parameterCount >= 2) SetTextParameter(call, 2, text);
}

// Is remote call: whether the calling database is reached through a server.
void Command_714(CommandCall& call, sLONG) {
  VQzDatabase* database = GetCallDatabase(call);
  SetBooleanResult(call, database && database->IsRemote());
}

// Check host database: OK tells whether the calling database has its host.
void Command_799(CommandCall& call, sLONG) {
  VQzDatabase* database = GetCallDatabase(call);
  SetOKVariable(call, database && database->GetHostDatabase() != nullptr);
}
