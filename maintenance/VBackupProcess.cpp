#include "maintenance/VBackupProcess.h"

#include <algorithm>
#include <filesystem>

#include "app/base/VQzCoreApplication.h"
#include "app/base/taskuser.h"
#include "app/process/QzLanguageProcess.h"
#include "database/VQzDatabase.h"
#include "maintenance/VBackupJournal.h"
#include "maintenance/VBackupPref.h"
#include "maintenance/VBackupRun.h"
#include "maintenance/VBackupScheduler.h"
#include "maintenance/VBackupSettings.h"
#include "platform/fundus/VSystem.h"
#include "runtime/QzProcessAPI.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

constexpr sLONG kBackupProcessKind = -19;
constexpr sLONG kBackupProcessOptions = 14;
constexpr size_t kBackupProcessStack = 512 * 1024;
constexpr uLONG kCheckPeriod = 120;
constexpr sLONG kRetrySliceTicks = 30;

sLONG gBackupProcess = 0;

struct CheckState {
  bool started = false;
  uLONG lastTick = 0;
  fs::file_time_type settingsStamp{};
  fs::file_time_type dataStamp{};
  bool dataStampKept = false;
  bool ended = false;  // a backup ended since the data file's stamp was kept
} gCheck;

fs::file_time_type StampOf(const std::string& path) {
  std::error_code ec;
  fs::file_time_type stamp = fs::last_write_time(path, ec);
  return ec ? fs::file_time_type{} : stamp;
}

void BackupProcessEntry(taskuser* record) {
  (void)record;
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  if (database) RunBackupProcess(*database);
  gBackupProcess = 0;
}

}  // namespace

sLONG GetBackupProcessNumber() {
  // A process that ended without clearing its number (killed) names none.
  if (gBackupProcess > 0 && !ProcessExists(gBackupProcess)) gBackupProcess = 0;
  return gBackupProcess;
}

sLONG StartBackupProcess() {
  if (GetBackupProcessNumber() > 0) return gBackupProcess;
  sLONG number = CreateLanguageProcess(BackupProcessEntry, VString("BackupProcess"), kBackupProcessKind,
                                       kBackupProcessOptions, kBackupProcessStack, nullptr, true);
  if (number > 0) gBackupProcess = number;
  return number;
}

void RunBackupProcess(VQzDatabase& database) {
  VBackupScheduler& scheduler = GetBackupScheduler();
  VBackupScheduler::Process process;
  process.runBackup = [&database] { return RunFullBackup(database); };
  process.lasting = IsBackupFailureLasting;
  // The quit's stop of the processes still running counts as the application's quit: the server's
  // stop on a signal asks nothing of the application, and a backup retried until then would keep
  // the program from ending.
  process.quitting = [] {
    VQzCoreApplication* application = VQzCoreApplication::Get();
    taskuser* self = GetCurrentTaskUser();
    return (application && application->IsQuitRequested()) || (self && self->IsAbortRequested());
  };
  // The wait before a retry goes by in short delays, so that a quit is seen within one; a wake
  // (the delay set to 0 by another process) ends it.
  process.delay = [quitting = process.quitting](sLONG8 milliseconds) {
    const sLONG number = CurrentProcessNumber();
    sLONG left = sLONG(milliseconds * 60 / 1000);
    if (number <= 0 || left <= 0) return YieldToScheduler();
    while (left > 0 && !quitting()) {
      const sLONG slice = std::min<sLONG>(left, kRetrySliceTicks);
      const uLONG start = VSystem::GetCurrentTicks();
      DelayProcess(number, slice);
      YieldToScheduler();
      if (sLONG(VSystem::GetCurrentTicks() - start) < slice) break;
      left -= slice;
    }
  };
  VBackupJournal journal = GetBackupJournal();
  process.journal = &journal;
  scheduler.BackupProcessMain(process);
  // The data file's stamp is taken again at the next check.
  gCheck.ended = true;
}

void ResetScheduledBackupCheck() { gCheck = CheckState(); }
bool IsScheduledBackupCheckRunning() { return gCheck.started; }

void CheckScheduledBackup(VQzDatabase* database, bool quitting) {
  if (!database || quitting || database->IsRemote() || !database->GetEngineDatabase()) return;
  const uLONG now = VSystem::GetCurrentTicks();
  if (gCheck.started && now - gCheck.lastTick < kCheckPeriod) return;
  gCheck.lastTick = now;
  const std::string structure = database->GetStructureFile().ToUTF8();
  const std::string data = database->GetDataFile().ToUTF8();
  const std::string settingsPath = GetBackupSettingsPath(structure);
  VBackupScheduler& scheduler = GetBackupScheduler();
  VBackupSettings& settings = GetScheduledBackupSettings();
  const fs::file_time_type settingsStamp = StampOf(settingsPath);
  if (!gCheck.started || settingsStamp != gCheck.settingsStamp) {
    VBackupSettings read = settings;
    read.SetDefaults(fs::path(structure).parent_path().string());
    // A settings file that does not parse leaves the schedule as it was.
    if (LoadBackupSettingsFile(settingsPath, structure, data, read) != VE_XML_PARSE) settings = read;
    gCheck.settingsStamp = settingsStamp;
    scheduler.ResetFailures();
    if (!gCheck.started) {
      if (WallClockOf(settings.lastBackupTime) > scheduler.GetReferenceTime())
        scheduler.SetReferenceTime(WallClockOf(settings.lastBackupTime));
      scheduler.Start();
    }
  }
  gCheck.started = true;
  if (!gCheck.dataStampKept || gCheck.ended) {
    gCheck.dataStamp = StampOf(data);
    gCheck.dataStampKept = true;
    gCheck.ended = false;
  }
  if (GetBackupProcessNumber() > 0 || AreBackupsHeld()) return;
  const sLONG8 wall = WallClockNow();
  if (!scheduler.IsBackupDue(wall)) return;
  if (!settings.backupIfDataChange || StampOf(data) != gCheck.dataStamp || scheduler.IsBackupRequested()) {
    scheduler.RequestBackup(false);
    StartBackupProcess();
  } else {
    VBackupJournal journal = GetBackupJournal();
    scheduler.PostponeUnchanged(wall, &journal);
  }
}
