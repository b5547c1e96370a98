#pragma once
// The full backup of an open data file, restoring an archive and integrating journals.
//
// A backup takes, under the engine's commit lock, a consistent copy of the data file and switches
// the journal (the old one set aside beside it), then archives the journal set aside and the
// copy with the structure, external data, attachments and the "Preferences" folder. Archives
// appear under their names only when whole; the settings are written to a temporary file and
// renamed. A restore extracts into a folder beside its destination and renames it into place.
#include <functional>
#include <string>
#include <vector>

#include "maintenance/VBackupRestore.h"
#include "maintenance/VBackupSettings.h"

namespace nexa {
class CDBQzBase;
}
class VBackupJournal;

// Status codes of a run.
enum : nexa::sWORD {
  kBackupRunning = -1,
  kBackupOK = 0,
  kBackupCannotLock = 1405,
  kBackupCanceled = 1406,
  kBackupNoDestination = 1407,
  kBackupJournalFailed = 1408,
  kBackupFailed = 1409,
};

nexa::sWORD GetBackupStatus();
void SetBackupStatus(nexa::sWORD status);
bool IsBackupRunning();
// Whether the last run failed in a way no retry mends (the journal's file is gone): the
// scheduler does not try it again before the next scheduled backup.
bool IsBackupFailureLasting();
// While held (held and released in pairs, from any thread), no backup runs: one started is
// refused with kBackupCannotLock (its status too), and the schedule check starts
// none (one requested waits). A hold is refused (false) while a backup runs: waiting for it could
// never end when the backup runs on the holder's own thread.
bool HoldBackups(bool held);
bool AreBackupsHeld();

struct VBackupRunResult {
  std::string archive;         // the archive written
  std::string journalArchive;  // the journal archive written, empty when none
  std::vector<std::string> deletedArchives, deletedJournals;
  std::vector<std::string> attachments;  // "path,result"
};

// What a run asks of the application around it.
struct VBackupRunHooks {
  // Before anything is locked or written: a non-zero answer refuses the backup (canceled).
  std::function<nexa::sLONG()> onStartup;
  // At the very end: the startup's answer when it refused, else the status.
  std::function<void(nexa::sLONG)> onShutdown;
  // After a success, before the settings are saved: the archive written.
  std::function<void(const std::string& archive)> onCompleted;
};

// Backs up the data file open in `engine`. `settings` is read for the run and updated on success
// (number, last backup, time) and written to `settingsPath`. The status is also the result.
nexa::sWORD RunBackup(nexa::CDBQzBase& engine, const std::string& structurePath, const std::string& settingsPath,
                      VBackupSettings& settings, VBackupJournal* journal, VBackupRunResult* outResult = nullptr,
                      const VBackupRunHooks* hooks = nullptr);

// " 2026-03-05 09h07m02." for now, local time: put between a name and its extension.
std::string MakeTimestampSuffix();
// The name a file is kept under beside itself: "Invoices.data" with that suffix gives
// "Invoices 2026-03-05 09h07m02.data".
std::string MakeKeptName(const std::string& path, const std::string& suffix);

// Test builds stop a run at named steps (a crash there must leave the database and the archives
// sound): the hook is called with the step's name.
void SetBackupStepHook(void (*hook)(const char* step));
void NoteBackupStep(const char* step);

class VQzDatabase;
// The backup of the open application database with its settings file (created with the initial
// settings when missing) and its backup journal in "Logs" beside the structure. Its database
// methods "onBackupStartup" (whose answer can refuse it) and "onBackupShutdown" run around it in
// the calling process; the archive becomes the stored last backup and a completion of the user
// preferences.
nexa::sWORD RunFullBackup(VQzDatabase& database, VBackupRunResult* outResult = nullptr);
// The settings of the database as its settings file gives them.
VBackupSettings GetDatabaseBackupSettings(VQzDatabase& database);
// The same for a structure and data file no application runs on.
VBackupSettings GetFilesBackupSettings(const std::string& structure, const std::string& data);
// The backup of the data file open in `engine` with no application running (maintenance mode):
// the settings file and backup journal are the database's, no database method runs.
nexa::sWORD RunFilesBackup(nexa::CDBQzBase& engine, const std::string& structure, VBackupRunResult* outResult = nullptr);
// The text of a status ("" for those without one).
std::string GetBackupStatusText(nexa::sWORD status);
