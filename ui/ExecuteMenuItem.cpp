#include "ui/ExecuteMenuItem.h"

#include <string>

#include "app/base/VQzCoreApplication.h"
#include "app/base/taskuser.h"
#include "database/VQzDatabase.h"
#include "design/VMethodInfo.h"
#include "forms/input/LanguageProcessStart.h"
#include "runtime/QzProcessEvents.h"
#include "ui/DesignCommands.h"
#include "ui/VTreeMenu.h"

using nexa::sLONG;
using nexa::VString;

namespace {

sLONG gMenuProcesses = 0;

bool RunsWithoutWindow(sLONG action) {
  return (action >= 23 && action <= 27) || action == 32 || (action >= 35 && action <= 40);
}

}  // namespace

void ResetMenuProcessCounter() { gMenuProcesses = 0; }
sLONG NextMenuProcessNumber() { return ++gMenuProcesses; }

bool RunStandardActionCode(sLONG code) {
  const sLONG action = code & 0xFF;
  if (!RunsWithoutWindow(action)) return false;
  if (action == 27 || action == 35) {
    if (VQzCoreApplication* app = VQzCoreApplication::Get()) app->RequestQuit(0, 0, nullptr);
  }
  // Show clipboard: the front process takes the command as the application's own.
  if (action == 23) PostCommandToProcess(-1, GetActionCodeForNumber(action), 0, 0);
  return true;
}

void ExecuteMenuItem(void*, VTreeMenuItem* item, bool fromBar) {
  if (!item) return;
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  if (!database) return;
  const VString method = item->GetMethodName();
  if (method.IsEmpty()) {
    RunStandardActionCode(item->GetStandardAction());
    return;
  }
  if (item->GetStartNewProcess()) {
    VMethodInfo* info = database->FindMethodInfo(method);
    if (!info) return;
    info->Release();
    const std::string name = (fromBar ? "M_" : "ML_") + std::to_string(NextMenuProcessNumber());
    StartLanguageProcess(VString(name.c_str()), kMenuProcessKind, kMenuProcessOptions, kLanguageProcessStack,
                         RunsProjectMethod(method, 0));
    return;
  }
  taskuser* record = GetCurrentTaskUser();
  if (!record || !record->GetLanguageContext()) return;
  database->RunProjectMethodByName(record->GetLanguageContext(), method, 0, nullptr);
}
