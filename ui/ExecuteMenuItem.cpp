#include "ui/ExecuteMenuItem.h"

#include <memory>
#include <string>

#include "app/base/VQzCoreApplication.h"
#include "app/base/taskuser.h"
#include "app/process/QzLanguageProcess.h"
#include "database/VQzDatabase.h"
#include "design/VMethodInfo.h"
#include "forms/input/InputForms.h"
#include "runtime/QzProcessEvents.h"
#include "ui/DesignCommands.h"
#include "ui/VTreeMenu.h"

using nexa::sLONG;
using nexa::VString;

namespace {

sLONG gMenuProcesses = 0;

constexpr sLONG kMenuProcessKind = 2;
constexpr sLONG kMenuProcessOptions = 15;
constexpr size_t kMenuProcessStack = 64 * 1024 * 1024;

bool RunsWithoutWindow(sLONG action) {
  return (action >= 23 && action <= 27) || action == 32 || (action >= 35 && action <= 40);
}

}  // namespace

void RunMethodProcessEntry(taskuser* record) {
  std::unique_ptr<VString> method(static_cast<VString*>(record->GetEntryData()));
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  if (!method || !database) return;
  if (!record->GetLanguageContext() && !database->InitProcessLanguage(record)) return;
  database->RunProjectMethodByName(record->GetLanguageContext(), *method, 0, nullptr);
  // Forms the method left open keep the process alive until they close.
  RunFormWindowsLoop();
}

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
    auto data = std::make_unique<VString>(method);
    if (CreateLanguageProcess(RunMethodProcessEntry, VString(name.c_str()), kMenuProcessKind, kMenuProcessOptions,
                              kMenuProcessStack, data.get()) > 0)
      data.release();  // the process owns it now
    return;
  }
  taskuser* record = GetCurrentTaskUser();
  if (!record || !record->GetLanguageContext()) return;
  database->RunProjectMethodByName(record->GetLanguageContext(), method, 0, nullptr);
}
