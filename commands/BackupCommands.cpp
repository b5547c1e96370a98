#include <filesystem>

#include "commands/ClientOfServerCommands.h"
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DocumentParameters.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/calcblock.h"
#include "maintenance/VBackupDialogs.h"
#include "maintenance/VBackupPref.h"
#include "maintenance/VBackupProcess.h"
#include "maintenance/VBackupRun.h"
#include "maintenance/VBackupScheduler.h"
#include "maintenance/center/VRestoreInfo.h"
#include "runtime/QzProcessAPI.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/DBQzJournal.h"
#include "runtime/DateRecord.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

void SetDateAndTime(CommandCall& call, const VTime& time, bool known) {
  DateRecord date{0, 0, 0};
  sLONG seconds = 0;
  if (known) {
    sWORD year, month, day, hour, minute, second, millisecond;
    time.GetLocalTime(year, month, day, hour, minute, second, millisecond);
    date = DateRecord{day, month, year};
    seconds = hour * 3600 + minute * 60 + second;
  }
  if (SetDateParameter(call, 2, date)) SetLongParameter(call, 3, seconds);
}

// A language path made whole against the database's folder; empty when none was given.
bool PathParameter(CommandCall& call, sLONG n, std::string& out) {
  out.clear();
  VString text;
  if (call.parameterCount < n || !GetTextParameter(call, n, text) || text.IsEmpty()) return true;
  VFilePath path;
  if (!ResolvePath(call, text, path)) return false;
  out = path.GetPosixPathUTF8();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return true;
}

void RefuseJournalRequest(CommandCall& call) {
  SetOKVariable(call, false);
  if (call.block) RaiseLanguageError(call.block, 1412);
}

}  // namespace

// Backup: asks the scheduler for a backup and waits for the backup process to end. Without the
// application's schedule check (tools, tests) the backup runs in the calling process.
void Command_887(CommandCall& call, sLONG) {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  if (!database) return SetOKVariable(call, false);
  if (sLONG running = GetBackupProcessNumber(); running > 0) {
    DelayProcess(running, 0);
    YieldToScheduler();
    SetBackupStatus(kBackupRunning);
    return SetOKVariable(call, false);
  }
  if (IsBackupRunning()) {
    SetBackupStatus(kBackupRunning);
    return SetOKVariable(call, false);
  }
  if (!IsScheduledBackupCheckRunning()) return SetOKVariable(call, RunFullBackup(*database) == kBackupOK);
  VBackupScheduler& scheduler = GetBackupScheduler();
  scheduler.RequestBackup(true);
  SetBackupStatus(kBackupRunning);
  while (scheduler.IsBackupRequested() && GetBackupProcessNumber() <= 0) YieldToScheduler();
  while (GetBackupProcessNumber() > 0) {
    DelayProcess(CurrentProcessNumber(), 30);
    YieldToScheduler();
  }
  SetOKVariable(call, GetBackupStatus() == kBackupOK);
}

// Backup information: 0 the last backup's date and time, 2 the status and its text, 4 the next
// scheduled backup.
void Command_888(CommandCall& call, sLONG) {
  if (call.parameterCount != 3) return;
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  sLONG selector = GetLongParameter(call, 1);
  if (selector == 0 && database) {
    VBackupSettings settings = GetDatabaseBackupSettings(*database);
    SetDateAndTime(call, settings.lastBackupTime, settings.backupNumber > 0);
  } else if (selector == 2) {
    if (SetLongParameter(call, 2, GetBackupStatus()))
      SetTextParameter(call, 3, VString(GetBackupStatusText(GetBackupStatus()).c_str()));
  } else if (selector == 4) {
    // The next scheduled backup: its date and its time of day in seconds (none: a zero date).
    const sLONG8 next = GetBackupScheduler().ComputeNextBackupTime(WallClockNow());
    DateRecord date{0, 0, 0};
    sLONG seconds = 0;
    if (next > 0) {
      sLONG year, month, day;
      WallClockParts(next, year, month, day);
      date = DateRecord{sWORD(day), sWORD(month), sWORD(year)};
      seconds = sLONG((next / 1000) % 86400);
    }
    if (SetDateParameter(call, 2, date)) SetLongParameter(call, 3, seconds);
  }
}

// Restore information: 0 the date and time of the last journal integration done while a data file
// was opened (a zero date and 0 when none was), 2 nothing to tell.
void Command_889(CommandCall& call, sLONG) {
  if (call.parameterCount != 3) return;
  sLONG selector = GetLongParameter(call, 1);
  if (selector == 0) {
    // A client tells its server's: the integration happened where the data file is. Not read,
    // nothing is known.
    IQzRemoteEngine* server = GetCallServer(call);
    if (server && FetchRestoreInfo(*server) != VE_OK) GetRestoreInfo().Clear();
    const VRestoreInfo& info = GetRestoreInfo();
    SetDateAndTime(call, info.GetTime(), info.IsKnown());
  } else if (selector == 2) {
    if (SetLongParameter(call, 2, 0)) SetTextParameter(call, 3, VString());
  }
}

// Restore: the archive (parameter 1, else asked for) into the destination folder (parameter 2,
// else asked for, proposing the archive's folder and name); nothing there is replaced.
void Command_918(CommandCall& call, sLONG) {
  std::string archive, destination;
  if (!PathParameter(call, 1, archive) || !PathParameter(call, 2, destination)) {
    SetDocumentVariable(call, VString());
    return SetOKVariable(call, false);
  }
  std::string used;
  bool ok = RestoreArchive(archive.empty() ? nullptr : &archive, destination.empty() ? nullptr : &destination, false,
                           &used);
  SetDocumentVariable(call, ok ? VString(used.c_str()) : VString());
  SetOKVariable(call, ok);
}

// Select journal file: "*" or nothing names the data file's own ("NAME.journal" beside it), a
// path any other; a new journal begins there from what the data file holds, and the data file
// journals every change into it from now on.
void Command_345(CommandCall& call, sLONG) {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  CDBQzBase* engine = database ? database->GetEngineDatabase() : nullptr;
  std::string path;
  if (!engine || !engine->HasDataFile() || (!IsStarParameter(call, 1) && !PathParameter(call, 1, path)))
    return SetOKVariable(call, false);
  if (path.empty()) path = fs::path(engine->GetDataPath()).replace_extension(".journal").string();
  std::error_code ec;
  if (fs::exists(path, ec)) return SetOKVariable(call, false);  // never another file's content
  bool ok = DBQzCreateJournal(*engine, path) == VE_OK;
  if (ok) database->SetJournalEnabled(true);
  SetOKVariable(call, ok);
}

// The journal requests of a client to its server: this program answers none of them.
void Command_926(CommandCall& call, sLONG) { RefuseJournalRequest(call); }
void Command_927(CommandCall& call, sLONG) { RefuseJournalRequest(call); }
void Command_1312(CommandCall& call, sLONG) { RefuseJournalRequest(call); }
