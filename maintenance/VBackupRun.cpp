#include "maintenance/VBackupRun.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <cctype>

#include "database/VQzDatabase.h"
#include "maintenance/VBackupCompletion.h"
#include "maintenance/VBackupJournal.h"
#include "maintenance/VMaintenanceCenterLink.h"
#include "maintenance/VJournalFileSelection.h"
#include "maintenance/archive/VArchiveNames.h"
#include "maintenance/archive/VArchiveStreamWrapper.h"
#include "app/base/taskuser.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"
#include "platform/fundus/VProgressManager.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/DBQzErrors.h"
#include "platform/storex/DBQzJournal.h"
#include "platform/tagwork/VPreferences.h"
#include "runtime/QzProcessAPI.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

sWORD gStatus = 0;
bool gFailureLasting = false;
// The holds and the running flag change together: a hold is never taken while a backup runs, and
// no backup starts while one is held.
std::mutex gRunLock;
bool gRunning = false;
sLONG gHolds = 0;
void (*gBackupStepHook)(const char*) = nullptr;
sLONG gProgressActivity = 0;  // the backup's own progress indicator, while it shows

void EndProgressActivity() {
  if (gProgressActivity) VProgressManager::EndActivity(gProgressActivity);
  gProgressActivity = 0;
}

// The progress of both archives: on the maintenance center's backup page when it shows, else on
// the backup's own indicator, which a user (of a client too) may abort: the run then stops as
// from the page's stop button. Every call lets the other processes run.
void ShowBackupProgress(sLONG action, sLONG8 current, sLONG8 total, bool& stop) {
  if (gProgressActivity && VProgressManager::IsUserAborted(gProgressActivity)) stop = true;
  while (total > 0x7FFFFFFF) {
    current /= 2;
    total /= 2;
  }
  const VMaintenanceCenterLink& center = GetMaintenanceCenterLink();
  if (center.isBackupPageShown && center.isBackupPageShown()) {
    if (action == 0 && center.showBackupProgress) center.showBackupProgress(true);
    if (action == 1 && center.showBackupProgress) center.showBackupProgress(false);
    if (action == 2 && center.setBackupProgress) center.setBackupProgress(total > 0 ? sLONG(current * 100 / total) : 0);
    if (center.isBackupStopRequested) stop = center.isBackupStopRequested();
  } else if (action == 3) {
    EndProgressActivity();
  } else if (!gProgressActivity) {
    gProgressActivity = VProgressManager::BeginActivity(VString("Back up"));
    VProgressManager::SetOperation(gProgressActivity, 1, VString("Backing up the database"));
  }
  if (action == 2 && total > 0 && current * 2 >= total) NoteBackupStep("archive-middle");
  YieldToScheduler();
}

// The highest backup number whose archive lies in the folder: a number is never used twice,
// even when the settings file lost count.
// The highest number in the folder's names BASE[n]SUFFIX.
sLONG HighestNumber(const std::string& folder, const std::string& dataPath, const std::string& suffix) {
  auto lower = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
  };
  const std::string prefix = lower(GetArchiveBaseName(dataPath)) + "[";
  sLONG highest = -1;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = lower(it->path().filename().string());
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) continue;
    highest = std::max(highest, sLONG(std::stol(digits)));
  }
  return highest;
}

// The number of the last backup: archive and journal archive names are never used twice, even
// when the settings file lost count or a run was stopped after its journal archive.
sLONG LastBackupNumber(const std::string& folder, const std::string& dataPath, sLONG settings) {
  return std::max({settings, HighestNumber(folder, dataPath, "].qbk"), HighestNumber(folder, dataPath, "].qbl") + 1});
}

void SetupWriter(VArchiveStreamWrapper& writer, const VBackupSettings& s, const std::string& destination,
                 const std::string& dataPath) {
  // An archive holds the data: who may not read the data file may not read it either.
  struct stat data{};
  if (::stat(dataPath.c_str(), &data) == 0) writer.fFileMode = data.st_mode & 0777;
  writer.fCompression = s.compression;
  writer.fRedundancy = s.redundancy;
  writer.fInterlacing = s.interlacing;
  writer.fSegmentSize = sLONG8(s.segmentSizeMB) * 1048576;
  writer.SetDestinationFile(destination);
  writer.SetProgressCallBack(ShowBackupProgress);
}

// Where a journal set aside by a crashed run goes, so that the next switch never replaces it.
void KeepStrayAside(const std::string& aside) {
  struct stat st{};
  if (::lstat(aside.c_str(), &st) != 0) return;
  std::rename(aside.c_str(), (aside + MakeTimestampSuffix() + "journal").c_str());
}

// The mount point of the volume a path is on: the last folder up from it on the same device.
std::string VolumeOf(const std::string& path) {
  std::error_code ec;
  fs::path place = fs::absolute(path, ec);
  struct stat here{};
  if (ec || ::stat(place.c_str(), &here) != 0) return path;
  while (place.has_parent_path() && place.parent_path() != place) {
    struct stat up{};
    if (::stat(place.parent_path().c_str(), &up) != 0 || up.st_dev != here.st_dev) break;
    place = place.parent_path();
  }
  return place.string();
}

sLONG8 FreeBytes(const std::string& folder) {
  struct statvfs volume{};
  if (::statvfs(folder.c_str(), &volume) != 0) return -1;
  return sLONG8(volume.f_bavail) * sLONG8(volume.f_frsize);
}

// Why `folder` took no more, once a write there failed: it cannot be written, or its volume has
// fewer bytes free than `needed` (its name and the figures told). Empty when neither holds.
// `what` names the folder in the text.
// `freeBefore`, when 0 or more, is the room the volume had before the run wrote there: what a
// copy cut short took is no fault of the volume. `forWhat` says what the bytes were needed for.
std::string VolumeProblem(const std::string& folder, const char* what, sLONG8 needed, sLONG8 freeBefore = -1,
                          const char* forWhat = "") {
  if (::access(folder.c_str(), W_OK) != 0) return std::string("The ") + what + " cannot be written : " + folder;
  const sLONG8 free = freeBefore >= 0 ? freeBefore : FreeBytes(folder);
  if (free < 0 || needed <= free) return std::string();
  return std::string("The volume of the ") + what + " is full : " + folder + " (" + std::to_string(needed) +
         " bytes needed" + forWhat + ", " + std::to_string(free) + " bytes free on " + VolumeOf(folder) + ")";
}

// What a failed archive needed: its size when written out in full.
std::string ArchiveProblem(VArchiveStreamWrapper& writer, const std::string& destination) {
  sLONG8 needed = 0;
  if (::access(destination.c_str(), W_OK) == 0 && writer.MeasureSize(needed) != VE_OK) return std::string();
  return VolumeProblem(destination, "destination folder", needed);
}

// Where the consistent copy of the data is made before it goes into the archive: on the data
// file's own volume, so that the destination needs room for the archive alone. The destination
// only when the data file's folder cannot be written.
std::string StagingFolder(const std::string& dataPath, const std::string& destination) {
  const fs::path folder = fs::path(dataPath).parent_path();
  const std::string name = ".backup-" + GetArchiveBaseName(dataPath) + ".work";
  if (!folder.empty() && ::access(folder.c_str(), W_OK) == 0) return (folder / name).string();
  return (fs::path(destination) / name).string();
}

// The copy of the data takes the file and its write-ahead log at most.
sLONG8 DataBytes(const std::string& dataPath) {
  sLONG8 data = 0;
  for (const char* suffix : {"", "-wal"}) {
    struct stat st{};
    if (::stat((dataPath + suffix).c_str(), &st) == 0) data += sLONG8(st.st_size);
  }
  return data;
}

// `missingJournal`: the journal whose file was not found, when that failed the run.
std::string Status(sWORD status, const std::string& destination, const std::string& missingJournal) {
  switch (status) {
    case kBackupCannotLock: return "The backup can not lock the database.";
    case kBackupCanceled: return "Backup canceled by user.";
    case kBackupNoDestination: return "Destination folder can not be created : " + destination;
    case kBackupJournalFailed:
      if (!missingJournal.empty()) return "Error during the backup of the log file. The log file was not found : " + missingJournal;
      return "Error during the backup of the log file.";
    default: return "Error during Backup.";
  }
}

}  // namespace

sWORD GetBackupStatus() { return gStatus; }
void SetBackupStatus(sWORD status) { gStatus = status; }

bool HoldBackups(bool held) {
  std::lock_guard lock(gRunLock);
  if (!held) {
    if (gHolds > 0) --gHolds;
    return true;
  }
  if (gRunning) return false;
  ++gHolds;
  return true;
}
bool AreBackupsHeld() {
  std::lock_guard lock(gRunLock);
  return gHolds > 0;
}
bool IsBackupFailureLasting() { return gFailureLasting; }
bool IsBackupRunning() {
  std::lock_guard lock(gRunLock);
  return gRunning;
}
void SetBackupStepHook(void (*hook)(const char*)) { gBackupStepHook = hook; }
void NoteBackupStep(const char* step) {
  if (gBackupStepHook) gBackupStepHook(step);
}

std::string MakeKeptName(const std::string& path, const std::string& suffix) {
  const fs::path place(path);
  const std::string extension = place.extension().string();
  return (place.parent_path() / (place.stem().string() + suffix + extension.substr(extension.empty() ? 0 : 1))).string();
}

std::string MakeTimestampSuffix() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[48];
  std::snprintf(text, sizeof text, " %d-%02d-%02d %02dh%02dm%02d.", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

sWORD RunBackup(CDBQzBase& engine, const std::string& structurePath, const std::string& settingsPath,
                VBackupSettings& settings, VBackupJournal* journal, VBackupRunResult* outResult,
                const VBackupRunHooks* hooks) {
  {
    std::lock_guard lock(gRunLock);
    // The journal is being read (the browser): switching it now would take it away from the
    // reader. Whoever reads the status learns the backup did not run.
    if (gHolds > 0) {
      gFailureLasting = false;
      return gStatus = kBackupCannotLock;
    }
    if (gRunning) return kBackupRunning;
    gRunning = true;
  }
  gStatus = kBackupRunning;
  gFailureLasting = false;
  SetMaintenanceCenterBusy(4);
  VBackupRunResult result;
  VTime start, end;
  VTime::Now(start);
  const std::string dataPath = engine.GetDataPath();
  const std::string destination = settings.destinationFolder.empty() ? fs::path(structurePath).parent_path().string()
                                                                     : settings.destinationFolder;
  const std::string work = StagingFolder(dataPath, destination);
  std::string journalPath = engine.GetJournalPath();
  // The journal chosen for the next open begins at the switch.
  std::string nextJournal;
  GetNextJournalPath(engine, nextJournal);
  if (nextJournal == journalPath) nextJournal.clear();
  sLONG sequence = 0;
  GetJournalSequenceNumber(engine, sequence);
  std::string aside = journalPath.empty() ? std::string() : journalPath + ".backup.tmp";
  sWORD status = kBackupOK;
  // The journal was moved aside and a new one begun: undone unless the archive is whole.
  bool switched = false;
  std::string missingJournal;
  // What the destination could not take, told after the status's own line.
  std::string problem;
  std::error_code ec;

  sLONG refused = 0;
  if (hooks && hooks->onStartup) {
    bool aborted = false;
    ShowBackupProgress(1, 0, 0, aborted);
    refused = hooks->onStartup();
    ShowBackupProgress(3, 0, 0, aborted);
    if (refused != 0 || aborted) status = kBackupCanceled;
  }
  if (status == kBackupOK) {
    fs::create_directories(destination, ec);
    if (ec || !fs::is_directory(destination, ec)) status = kBackupNoDestination;
  }
  sLONG number = LastBackupNumber(destination, dataPath, settings.backupNumber);
  if (status == kBackupOK && settings.eraseOldBackupBefore && settings.keepSetsEnabled && settings.keepSetsCount > 0)
    DeleteOldestBackup(destination, dataPath, number, settings.keepSetsCount, &result.deletedArchives,
                       &result.deletedJournals);
  const std::string snapshot = (fs::path(work) / fs::path(dataPath).filename()).string();
  // Nothing changes for a destination that cannot be written: the journal is not switched.
  if (status == kBackupOK && ::access(destination.c_str(), W_OK) != 0) {
    status = kBackupFailed;
    problem = VolumeProblem(destination, "destination folder", 0);
  }
  if (status == kBackupOK) {
    fs::remove_all(work, ec);  // what a crashed run left
    fs::create_directories(work, ec);
    if (!aside.empty()) KeepStrayAside(aside);
    const std::string staging = fs::path(work).parent_path().string();
    const sLONG8 stagingFree = FreeBytes(staging);
    const VError begun = engine.BeginBackup(snapshot, aside, nullptr, nextJournal);
    if (IsDBError(begun, kDBErr_JournalNotFound)) {
      // The journal file went away under the running data file: the operations since the last
      // backup are not there to archive, and a journal begun afresh would leave them out of the
      // chain a restore follows. No retry brings the file back.
      status = kBackupJournalFailed;
      missingJournal = journalPath;
      gFailureLasting = true;
    } else if (begun != VE_OK) {
      // A copy that found no room fails the writing of the backup, not the lock of the database;
      // the bytes it needed are the data's, wherever the archive was to go.
      const bool besideData = fs::path(staging) == fs::path(dataPath).parent_path();
      problem = VolumeProblem(staging, besideData ? "data file's folder" : "destination folder", DataBytes(dataPath),
                              stagingFree, " for the copy of the data");
      status = problem.empty() ? kBackupCannotLock : kBackupFailed;
    } else {
      switched = !aside.empty();
      if (!nextJournal.empty() && journalPath.empty()) {
        // A data file without journal until now begins one at the chosen path (never over a file).
        if (!fs::exists(fs::symlink_status(nextJournal, ec))) DBQzCreateJournal(engine, nextJournal);
        ClearNextJournalPath(engine);
      }
    }
  }
  NoteBackupStep("after-switch");

  // The journal set aside holds every operation since the previous backup.
  if (status == kBackupOK && settings.includeData && !aside.empty() && fs::exists(aside, ec)) {
    result.journalArchive = MakeLogArchiveName(destination, dataPath, number, sequence);
    VArchiveStreamWrapper writer;
    SetupWriter(writer, settings, result.journalArchive, dataPath);
    writer.SetRelativeFolderSource(fs::path(aside).parent_path().string());
    // Stored under the journal's own name, as a restore expects to find it.
    VError err = writer.AddFileAs(aside, fs::path(journalPath).filename().string());
    if (err == VE_OK) err = writer.Proceed();
    if (err != VE_OK) {
      status = err == VE_ARCHIVE_STOPPED ? kBackupCanceled : kBackupJournalFailed;
      if (status == kBackupJournalFailed) problem = ArchiveProblem(writer, destination);
    }
  }
  NoteBackupStep("after-journal-archive");

  if (status == kBackupOK) {
    result.archive = MakeArchiveName(destination, dataPath, number);
    VArchiveStreamWrapper writer;
    SetupWriter(writer, settings, result.archive, dataPath);
    const std::string structureFolder = fs::path(structurePath).parent_path().string();
    writer.SetRelativeFolderSource(structureFolder);
    VError err = VE_OK;
    if (settings.includeStructure) err = writer.AddFile(structurePath, "StructFile");
    if (err == VE_OK && settings.includeData) {
      writer.SetRelativeFolderSource(work);
      err = writer.AddFile(snapshot, "DataFile");
      fs::path external = fs::path(dataPath).replace_extension(".ExternalData");
      if (err == VE_OK && fs::is_directory(external, ec)) {
        writer.SetRelativeFolderSource(external.parent_path().string());
        err = writer.AddFolder(external.string(), "ED");
      }
    }
    fs::path alternate = fs::path(structurePath).replace_extension(".QZA");
    if (err == VE_OK && settings.includeAltStructure && fs::exists(alternate, ec)) {
      writer.SetRelativeFolderSource(structureFolder);
      err = writer.AddFile(alternate.string(), structureFolder);
    }
    for (auto it = settings.attachments.rbegin(); err == VE_OK && it != settings.attachments.rend(); ++it) {
      std::string text = *it;
      if (text.rfind("./", 0) == 0 || text.rfind(".\\", 0) == 0) text = (fs::path(structureFolder) / text.substr(2)).string();
      fs::path path(text);
      writer.SetRelativeFolderSource(path.parent_path().string());
      VError added = fs::is_directory(path, ec) ? writer.AddFolder(text) : writer.AddFile(text, path.parent_path().string());
      result.attachments.push_back(text + "," + std::to_string(added));  // a missing one does not fail the run
    }
    fs::path preferences = fs::path(structureFolder) / "Preferences";
    if (err == VE_OK && fs::is_directory(preferences, ec)) {
      writer.SetRelativeFolderSource(structureFolder);
      err = writer.AddFolder(preferences.string());
    }
    if (err == VE_OK) err = writer.Proceed();
    if (err != VE_OK) {
      status = err == VE_ARCHIVE_STOPPED ? kBackupCanceled : kBackupFailed;
      if (status == kBackupFailed) problem = ArchiveProblem(writer, destination);
      result.archive.clear();
    }
  }
  NoteBackupStep("after-archive");

  if (status != kBackupOK && switched) {
    // The live journal goes on from the last backup that is whole, as if this one never ran: its
    // journal archive would only repeat operations the journal holds again.
    if (!result.journalArchive.empty()) std::remove(result.journalArchive.c_str());
    result.journalArchive.clear();
    if (engine.RevertBackupSwitch(aside, journalPath) != VE_OK)
      // Kept beside the journal under a dated name: its operations are in no archive.
      std::rename(aside.c_str(), (journalPath + MakeTimestampSuffix() + "journal").c_str());
  } else if (status == kBackupOK && !nextJournal.empty() && !journalPath.empty()) {
    ClearNextJournalPath(engine);
  }

  if (status == kBackupOK) {
    // The one that falls out of the last ones kept, the new one among them: the same number as
    // when the old ones go before the backup.
    if (!settings.eraseOldBackupBefore && settings.keepSetsEnabled && settings.keepSetsCount > 0)
      DeleteOldestBackup(destination, dataPath, number, settings.keepSetsCount, &result.deletedArchives,
                         &result.deletedJournals);
    settings.backupNumber = number + 1;
    settings.lastBackupPath = result.archive;
    settings.lastBackupSize = sLONG8(fs::file_size(result.archive, ec));
    settings.lastLogBackupPath = result.journalArchive;
    settings.lastBackupTime = start;
    if (hooks && hooks->onCompleted) hooks->onCompleted(result.archive);
    if (!settingsPath.empty()) SaveBackupSettingsFile(settingsPath, dataPath, settings);
  }
  if (status == kBackupOK && !aside.empty()) std::remove(aside.c_str());
  fs::remove_all(work, ec);
  VTime::Now(end);
  if (journal) {
    if (status == kBackupOK)
      journal->LogFullBackup(result.archive, result.deletedArchives, result.journalArchive, result.deletedJournals,
                             result.attachments, start, start, end);
    else
      journal->LogFullBackupAborted(Status(status, destination, missingJournal) + (problem.empty() ? "" : " " + problem),
                                    start, start, end);
  }
  if (outResult) *outResult = result;
  gStatus = status;
  if (hooks && hooks->onShutdown) hooks->onShutdown(refused != 0 ? refused : status);
  EndProgressActivity();
  {
    std::lock_guard lock(gRunLock);
    gRunning = false;
  }
  SetMaintenanceCenterBusy(0);
  return status;
}

namespace {

constexpr sLONG kOnBackupStartup = 9, kOnBackupShutdown = 10;

// A database method of the backup in the calling process: the startup's answer ($0), the
// shutdown's parameter ($1). 0 when the database has none or the process is no language process.
sLONG RunBackupDatabaseMethod(VQzDatabase& database, sLONG kind, const sLONG* parameter) {
  taskuser* record = GetCurrentTaskUser();
  if (!record || !database.HasDatabaseMethod(kind)) return 0;
  // The backup process has no language until its first method.
  if (!record->GetLanguageContext() && !database.InitProcessLanguage(record)) return 0;
  VDBLanguageContext* context = record->GetLanguageContext();
  ValueCell cells[2]{};
  cells[0].type = VT_UNDEFINED;
  cells[1].type = VT_LONGINT;
  cells[1].u.longint = parameter ? *parameter : 0;
  database.RunDatabaseMethod(context, kind, parameter ? 1 : 0, cells);
  const sLONG answer = cells[0].type == VT_UNDEFINED ? 0 : ValueCellToLongOrZero(&cells[0]);
  for (ValueCell& cell : cells) ClearValueCell(&cell);
  return answer;
}

}  // namespace

VBackupSettings GetFilesBackupSettings(const std::string& structure, const std::string& data) {
  VBackupSettings settings;
  settings.SetDefaults(fs::path(structure).parent_path().string());
  LoadBackupSettingsFile(GetBackupSettingsPath(structure), structure, data, settings);
  return settings;
}

VBackupSettings GetDatabaseBackupSettings(VQzDatabase& database) {
  return GetFilesBackupSettings(database.GetStructureFile().ToUTF8(), database.GetDataFile().ToUTF8());
}

sWORD RunFilesBackup(CDBQzBase& engine, const std::string& structure, VBackupRunResult* outResult) {
  if (!engine.HasDataFile()) {
    gFailureLasting = false;
    return gStatus = kBackupCannotLock;
  }
  const std::string settingsPath = GetBackupSettingsPath(structure);
  VBackupSettings settings;
  settings.SetDefaults(fs::path(structure).parent_path().string());
  const VError loaded = LoadBackupSettingsFile(settingsPath, structure, engine.GetDataPath(), settings);
  VBackupJournal journal(GetBackupJournalPath(structure));
  return RunBackup(engine, structure, loaded == VE_XML_PARSE ? std::string() : settingsPath, settings, &journal,
                   outResult);
}

sWORD RunFullBackup(VQzDatabase& database, VBackupRunResult* outResult) {
  CDBQzBase* engine = database.GetEngineDatabase();
  const std::string structure = database.GetStructureFile().ToUTF8();
  if (!engine || !engine->HasDataFile()) {
    gFailureLasting = false;
    return gStatus = kBackupCannotLock;
  }
  const std::string settingsPath = GetBackupSettingsPath(structure);
  VBackupSettings settings;
  settings.SetDefaults(fs::path(structure).parent_path().string());
  VError loaded = LoadBackupSettingsFile(settingsPath, structure, engine->GetDataPath(), settings);
  // A settings file that does not parse is left for its owner to mend: the run does not write it.
  VBackupJournal journal(GetBackupJournalPath(structure));
  if (loaded == VE_OK) SetStoredSettingsPath(database, settingsPath);
  VBackupRunHooks hooks;
  hooks.onStartup = [&database] { return RunBackupDatabaseMethod(database, kOnBackupStartup, nullptr); };
  hooks.onShutdown = [&database](sLONG result) { RunBackupDatabaseMethod(database, kOnBackupShutdown, &result); };
  hooks.onCompleted = [&database, &settings, &structure](const std::string& archive) {
    SetStoredLastBackupPath(database, archive);
    if (VPreferences* preferences = database.GetUserPreferences()) {
      RecordBackupCompletion(*preferences, archive, structure, database.GetDataFile().ToUTF8(),
                             settings.keepSetsEnabled ? settings.keepSetsCount : 0);
      database.SaveUserPreferences();
    }
  };
  return RunBackup(*engine, structure, loaded == VE_XML_PARSE ? std::string() : settingsPath, settings, &journal,
                   outResult, &hooks);
}

std::string GetBackupStatusText(sWORD status) {
  switch (status) {
    case kBackupOK: return "The last backup succeeded.";
    case 1401: return "The backup scheduler stopped after too many failed backups.";
    case kBackupCannotLock: return "The backup could not lock the database.";
    case kBackupCanceled: return "The backup was cancelled.";
    case kBackupNoDestination: return "The destination folder of the backup could not be created.";
    case kBackupJournalFailed: return "The journal could not be backed up.";
    case kBackupFailed: return "The backup failed.";
    default: return std::string();
  }
}
