#include "server/monitor/window/VQzMonitorDialogTask.h"

#include <optional>

#include "app/base/QzMonitorWindowService.h"
#include "app/base/VQzCoreApplication.h"
#include "app/base/VQzLocalizationManager.h"
#include "app/base/taskuser.h"
#include "app/process/QzLanguageProcess.h"
#include "database/VQzDatabase.h"
#include "database/VQzSettingsWriter.h"
#include "forms/input/InputForms.h"
#include "forms/input/VQzEventDispatcher.h"
#include "network/server/VQzServer.h"
#include "platform/fundus/VSystem.h"
#include "platform/tagwork/VPreferences.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "app/base/VQzCommand.h"
#include "app/base/VQzEvent.h"
#include "server/monitor/VQzMonitor.h"
#include "server/monitor/window/VQzMonitorDialog.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

namespace {

VQzMonitorDialogTask* gMonitorWindowTask = nullptr;  // one reference while its process runs

constexpr uLONG kCommandOpen = MakeOsType('O', 'p', 'M', 'o');
constexpr uLONG kCommandClose = MakeOsType('C', 'L', 'O', 'S');
constexpr uLONG kCommandCloseMonitor = MakeOsType('C', 'l', 'M', 'o');
constexpr size_t kMonitorWindowStack = 512 * 1024;
constexpr sLONG kMonitorWindowOptions = 64;

const char kOpenAtStartupPath[] = "server/misc";
const char kOpenAtStartupKey[] = "open_admin_window_at_startup";

// The database the window watches: the client's remote one, or the one the server serves.
VQzDatabase* WatchedDatabase() {
  if (VQzServer* server = VQzServer::Get()) return server->GetServedDatabase();
  VQzDatabase* current = VQzDatabase::GetCurrentDatabase();
  // A client's database holds its structure here and its data on the server: the client's host
  // knows it for remote.
  return current && (current->IsRemote() || VQzMonitor::GetHost().IsRemoteDatabase(current)) ? current : nullptr;
}

void RunMonitorWindowProcess(taskuser* record) {
  auto* task = static_cast<VQzMonitorDialogTask*>(record ? record->GetEntryData() : nullptr);
  if (!task) return;
  // The pages' variables live in the process's own language.
  if (VQzDatabase* database = VQzDatabase::GetCurrentDatabase(); database && !record->GetLanguageContext())
    database->InitProcessLanguage(record);
  task->Run(record);
  if (gMonitorWindowTask == task) gMonitorWindowTask = nullptr;
  task->Release();
}

bool IsApplicationQuitting() {
  VQzCoreApplication* app = VQzCoreApplication::Get();
  return app && app->IsQuitRequested();
}

}  // namespace

VQzMonitorDialogTask::~VQzMonitorDialogTask() {
  if (fDialog) fDialog->Release();
}

bool VQzMonitorDialogTask::IsOwnProcess() const { return fProcess > 0 && CurrentProcessNumber() == fProcess; }

void VQzMonitorDialogTask::BeginClosing() {
  if (fClosing) return;
  fClosing = true;
  // The server's own monitor goes on for its clients; a client's stops with its window.
  if (!VQzServer::Get()) ShutdownMonitor();
}

void VQzMonitorDialogTask::Run(taskuser* record) {
  fProcess = record ? record->GetProcessNumber() : CurrentProcessNumber();
  if (fDialog) return;
  Show();
  while (!fClosing && !IsApplicationQuitting()) {
    VRefPtr<VQzEvent> event = WaitNextProcessEvent(6, 0xFFFF);
    if (event) {
      if (VQzCommand* command = event->GetCommand()) {
        HandleCommand(command->code, command->value1, command->value2);
        continue;
      }
      if (!HandleFormWindowEvent(nullptr, event.Get())) event->HandleOnce();
      if (fDialog) fDialog->RunPendingActions();
    }
    IdleProcessFormWindows();
    // Waiting for the monitor to be ready: the dialog comes once it started.
    if (!fDialog && VQzMonitor::Peek() && VQzMonitor::Peek()->IsStarted()) Show();
    if (fDialog) {
      fDialog->Idle();
      // The administrator closed the window.
      if (fDialog->GetCurrentPage() > 0 && !fDialog->GetFormDialog()) BeginClosing();
    }
    // The monitor went away (its database closed): the window goes with it.
    if (fDialog && !VQzMonitor::Peek()) fClosing = true;
  }
  if (fDialog) fDialog->CloseForm();
  if (!IsApplicationQuitting()) BeginClosing();
  fClosing = true;
  if (fDialog) {
    fDialog->Release();
    fDialog = nullptr;
  }
}

void VQzMonitorDialogTask::Show() {
  fClosing = false;
  if (!VQzServer::Get()) AttachMonitorToDatabase(WatchedDatabase());
  if (!IsOwnProcess()) {
    if (fProcess > 0 && ProcessExists(fProcess)) PostCommandToProcess(fProcess, kCommandOpen, 0, 0);
    return;
  }
  if (fDialog) {
    fDialog->Activate(true);
    return;
  }
  VQzMonitor* monitor = VQzMonitor::Peek();
  if (monitor && monitor->IsStarted()) {
    fDialog = new VQzMonitorDialog(monitor);
    fDialog->SetCommandHandler([this](uLONG code, sLONG a, sLONG b) { return HandleCommand(code, a, b); });
    fDialog->Activate(true);
  }
  // Otherwise the loop shows it once the monitor has started.
}

bool VQzMonitorDialogTask::HandleCommand(uLONG code, sLONG, sLONG) {
  if (code == kCommandClose || code == kCommandCloseMonitor) {
    BeginClosing();
    return true;
  }
  if (code == kCommandOpen) {
    Show();
    return true;
  }
  return false;
}

bool OpenMonitorWindow() {
  if (!WatchedDatabase()) return false;
  if (gMonitorWindowTask) {
    gMonitorWindowTask->Show();
    return gMonitorWindowTask != nullptr;
  }
  auto* task = new VQzMonitorDialogTask();
  VString name;
  GetLocalizedStringByKeyString(VString("WinTitle_QzServerAdministration"), name);
  gMonitorWindowTask = task;
  // The process holds the task's reference until it ends.
  const sLONG number = CreateLanguageProcess(RunMonitorWindowProcess, name, kMonitorWindowProcessKind,
                                             kMonitorWindowOptions, kMonitorWindowStack, task, false);
  if (number <= 0) {
    gMonitorWindowTask = nullptr;
    task->Release();
    return false;
  }
  return true;
}

void CloseMonitorWindowAndWait(bool wait) {
  VQzMonitorDialogTask* task = gMonitorWindowTask;
  if (!task) return;
  const sLONG process = task->GetProcessNumber();
  const bool own = process > 0 && CurrentProcessNumber() == process;
  task->BeginClosing();
  if (!wait || own) return;
  const uLONG deadline = VSystem::GetTickCount() + 5000;
  while (gMonitorWindowTask && ProcessExists(process) && sLONG(deadline - VSystem::GetTickCount()) > 0) {
    // The window's process runs in the scheduling rounds of the wait.
    if (CurrentProcessNumber() > 0)
      YieldToScheduler();
    else
      WaitNextProcessEvent(15, 0);
  }
}

void CloseMonitorWindowIfUnavailable() {
  VQzMonitor* monitor = VQzMonitor::Peek();
  if (gMonitorWindowTask && (!monitor || !monitor->IsAvailable())) gMonitorWindowTask->BeginClosing();
}

sLONG GetMonitorWindowProcess() { return gMonitorWindowTask ? gMonitorWindowTask->GetProcessNumber() : 0; }

void KillMonitorWindowProcess() {
  if (gMonitorWindowTask && gMonitorWindowTask->GetProcessNumber() > 0)
    PostCommandToProcess(gMonitorWindowTask->GetProcessNumber(), kCommandClose, 0, 0);
}

namespace {

// The value the structure's own settings hold (those a settings writer changes), when any.
std::optional<bool> StoredOpenAtStartup(VQzDatabase* database) {
  VPreferences* settings = database->GetPreferences();
  if (settings && settings->GetParent() && settings->GetBooleanPref("general", "allow_user_settings", false))
    settings = settings->GetParent();
  if (!settings) return std::nullopt;
  StCriticalSectionLocker lock(settings->GetLock());
  if (!settings->HasPref(kOpenAtStartupPath, kOpenAtStartupKey)) return std::nullopt;
  return settings->GetBooleanPref(kOpenAtStartupPath, kOpenAtStartupKey, true);
}

}  // namespace

bool ShouldOpenMonitorWindowAtStartup() {
  VQzServer* server = VQzServer::Get();
  VQzDatabase* database = server ? server->GetServedDatabase() : nullptr;
  if (!database) return false;
  VPreferences* preferences = database->GetPreferences();
  return !preferences || preferences->GetBooleanPref(kOpenAtStartupPath, kOpenAtStartupKey, true);
}

void SetOpenMonitorWindowAtStartup(bool open) {
  VQzMonitor* monitor = VQzMonitor::Peek();
  VQzDatabase* database = monitor ? monitor->GetDatabase() : nullptr;
  if (!database || monitor->IsRemote() || !database->GetPreferences()) return;
  // Stored with the structure's own settings, so that the next start finds it. Only a change is
  // written: the writer saves the structure whenever it goes, so none is made for the same value.
  std::lock_guard<std::recursive_mutex> held(VQzSettingsWriter::GetSettingsLock());
  if (StoredOpenAtStartup(database) == std::optional<bool>(open)) return;
  VQzSettingsWriter writer(database);
  VPreferences* settings = writer.GetSettings();
  if (!settings) return;
  {
    StCriticalSectionLocker lock(settings->GetLock());
    settings->SetBooleanPref(kOpenAtStartupPath, kOpenAtStartupKey, open);
    settings->SetChanged(true);
  }
  writer.Save();
}

void InstallMonitorWindowService() {
  QzMonitorWindowService service;
  service.openWindow = OpenMonitorWindow;
  service.closeWindow = [] { CloseMonitorWindowAndWait(false); };
  service.step = StepMonitor;
  service.release = [] {
    CloseMonitorWindowAndWait(false);
    ReleaseMonitor();
  };
  SetMonitorWindowService(service);
}
