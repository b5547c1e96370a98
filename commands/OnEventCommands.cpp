// The on-event method: installed, uninstalled and named.
#include "app/process/VOnEventCallBackController.h"
#include "app/base/taskuser.h"
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "database/VQzDatabase.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/QzStringLists.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr sLONG kDefaultNameList = 170;
constexpr sLONG kDefaultNameIndex = 4;
constexpr sLONG kRefusedIndex = 93;
constexpr nexa::sWORD kRefusedCode = -9958;

// Refused in a component that keeps its own resources; otherwise the host database.
VQzDatabase* AllowedHost(const CommandCall& call) {
  VQzDatabase* database = GetCallDatabase(call);
  if (!database) return nullptr;
  if (database->IsComponent() && !database->UsesHostResources()) return nullptr;
  return database->GetHostDatabase();
}

}  // namespace

// On event call: method name, optional process name; an empty name uninstalls.
void Command_190(CommandCall& call, sLONG) {
  VQzDatabase* host = AllowedHost(call);
  VString method, name;
  GetTextParameter(call, 1, method);
  if (call.parameterCount >= 2) GetTextParameter(call, 2, name);
  if (GetPendingLanguageErrorCode() != 0 || !host) return;
  VOnEventCallBackController& controller = VOnEventCallBackController::ForDatabase(host);
  if (method.IsEmpty()) return controller.Uninstall();
  if (call.parameterCount < 2 && !LookupIndexedString(name, kDefaultNameList, kDefaultNameIndex))
    name = VString("On event call");
  VQzDatabase* database = GetCallDatabase(call);
  auto runner = [database](taskuser* record, const VString& methodName) {
    if (!record->GetLanguageContext() && !database->InitProcessLanguage(record)) return;
    ValueCell result;
    result.type = VT_UNDEFINED;
    database->RunProjectMethodByName(record->GetLanguageContext(), methodName, 0, &result);
    ClearValueCell(&result);
  };
  if (!controller.InstallMethod(name, method, runner))
    ReportIndexedLanguageError(call.block, kRefusedIndex, kRefusedCode);
}

// On event method: the installed method's name while its process runs, else empty.
void Command_705(CommandCall& call, sLONG) {
  VQzDatabase* host = AllowedHost(call);
  VString name;
  if (host) {
    const VOnEventCallBackController& controller = VOnEventCallBackController::ForDatabase(host);
    if (controller.IsRunning()) name = controller.GetMethodName();
  }
  SetTextResult(call, name);
}
