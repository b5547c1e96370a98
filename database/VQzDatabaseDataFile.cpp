// The data file of the host database: found, opened or created, its cache, its journal, and the
// checks made with the user before it is used.
#include <cstdio>
#include <filesystem>

#include "app/base/QzDataFileDialog.h"
#include "app/base/VQzDialogResponder.h"
#include "app/base/VQzLocalizationManager.h"
#include "database/OpenHostDatabase.h"
#include "database/QzEngineErrors.h"
#include "database/VDatabaseServices.h"
#include "database/VQzDatabase.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/DBQzErrors.h"
#include "platform/storex/DBQzJournal.h"
#include "platform/storex/DBQzJournalLog.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzJournalDialog.h"
#include "runtime/QzRuntimeErrorDialog.h"
#include "runtime/QzStringLists.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

constexpr VError kErrGeneric = MakeVError(kCOMPONENT_NEXA, 1);
constexpr sLONG8 kMegabyte = 1048576;

void ShowKeyedAlert(const char* key, const char* defaultText) {
  VString text;
  GetLocalizedStringOrDefault(text, VString(key), defaultText);
  ShowAlert(text, 0);
}

// " yyyy-mm-dd hhhmmmssS." between a file's name and its extension.
std::string RenamedWithTime(const std::string& path) {
  VTime now;
  VTime::Now(now);
  sWORD year, month, day, hour, minute, second, millisecond;
  now.GetLocalTime(year, month, day, hour, minute, second, millisecond);
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, " %d-%02d-%02d %02dh%02dm%02ds", year, month, day, hour, minute, second);
  fs::path p(path);
  return (p.parent_path() / (p.stem().string() + suffix + p.extension().string())).string();
}

}  // namespace

// --- the data file --------------------------------------------------------------------------------

sWORD VQzDatabase_application_impl::OpenDataFile(VDatabaseStartupParameters* parameters) {
  const VDatabaseServices& services = GetDatabaseServices();
  if (services.stampLastJournalOperation) services.stampLastJournalOperation(VTime());
  VString dataFile, lastUsed;
  bool askCreate = false;
  if (parameters) {
    dataFile = parameters->fDataFile;
    askCreate = parameters->fCreateDataFile || parameters->fCreateStructureFile;
  }
  RetainStructureInfoBag()->GetString("data_file_path", lastUsed);
  VString path;
  bool create = false;
  if (!LocateDataFile(fStructureFile, dataFile, askCreate, lastUsed, false, path, create)) return -128;
  std::vector<VString> legacyFiles;
  if (parameters) parameters->CopyLegacyDataFiles(legacyFiles);

  sWORD result = 0;
  bool created = false;
  std::error_code ec;
  if (!create && fs::exists(path.ToUTF8(), ec)) {
    // A rollback killed while exchanging the files leaves half of them swapped: put them back first.
    const bool whole = !services.recoverDataSwap ||
                       services.recoverDataSwap(VString(fs::path(path.ToUTF8()).parent_path().string().c_str()));
    if (!whole) {
      result = 5;
    } else if (parameters && parameters->fDataOpeningMode == 4) {
      result = services.restoreAndIntegrateJournal ? services.restoreAndIntegrateJournal(*this, path, parameters) : 5;
      if (result != 0 && result != -128) result = 5;
    } else {
      bool newer = parameters && parameters->fAllowNewerData;
      result = OpenEngineDataFile(path, true, newer);
      if (result == 0) {
        result = AcceptPrimaryKeyCheck(CheckPrimaryKeysForJournal());
        if (result == 0) result = OpenJournal(path);
      }
      if (result != 0 && result != 3 && result != -128) result = 6;
    }
    ShowRuntimeErrorDialog(nullptr);
    if (result == 3 || result == -128) return result;
    if (result != 0) {
      // The next run tries again: in the maintenance center, after a restore, or with another file.
      VRefPtr<VDatabaseStartupParameters> copy = parameters ? parameters->CopyForRestart() : nullptr;
      if (copy) {
        if (result == 5) {
          ShowKeyedAlert("LaunchingInMSCMode", "The data file cannot be opened: the maintenance center opens instead.");
          copy->fOpenTools = true;
        } else if (result == 6) {
          copy->fDataOpeningMode = 4;
        } else {
          copy->fDataFile.Clear();
        }
        if (services.restartWithParameters) services.restartWithParameters(copy.Get());
      }
      return result;
    }
  } else {
    VString failed;
    for (;;) {
      std::string journal;
      bool automaticJournal = fPreferences && fPreferences->GetBooleanPref("general/new_databases", "automatic_backup_strategy", false) &&
                              parameters && parameters->fCreateStructureFile;
      if (legacyFiles.empty() && (automaticJournal || IsJournalEnabled())) {
        journal = fs::path(path.ToUTF8()).replace_extension(".journal").string();
        SetJournalEnabled(true);
      }
      VError err = fEngine->CreateDataFile(path.ToUTF8());
      fDataWritable = err == VE_OK;
      if (err == VE_OK) {
        fCreatedDataFiles = {path.ToUTF8(), path.ToUTF8() + "-wal", path.ToUTF8() + "-shm"};
        if (!journal.empty() && !fs::exists(journal, ec)) fCreatedDataFiles.push_back(journal);
        if (!journal.empty() && DBQzCreateJournal(*fEngine, journal) != VE_OK) PushEngineError(MakeDBError(kDBErr_CannotCreateFile), VString(journal.c_str()));
        if (legacyFiles.empty()) result = AcceptPrimaryKeyCheck(CheckPrimaryKeysForJournal());
        created = true;
        break;
      }
      // The previous data have nowhere to go: no other file is asked for, the conversion fails.
      if (!legacyFiles.empty() && IsDBError(err, kDBErr_DiskFull)) {
        PushPreviousDataVolumeFull(path.ToUTF8(), "the new data file " + path.ToUTF8() + " cannot be made");
        return 3;
      }
      PushEngineError(err, path);
      ShowRuntimeErrorDialog(nullptr);
      // The user names another file; the same one again would only fail again.
      failed = path;
      if (!LocateDataFile(fStructureFile, VString(), false, VString(), true, path, create) || path.EqualToStringRaw(failed))
        return -128;
    }
  }
  fDataFile = path;
  RememberDataFilePath();
  // A converted structure's new data file takes the records of its legacy files; records that
  // cannot be imported are reported by the import and leave the new data file as it is. A run
  // that could not write them all leaves a data file holding part of them: it is not opened.
  if (created && !legacyFiles.empty() && services.importLegacyDataFiles) {
    const VError imported = services.importLegacyDataFiles(*this, legacyFiles);
    if (imported != VE_OK) {
      if (IsDBError(imported, kDBErr_DiskFull))
        PushPreviousDataVolumeFull(path.ToUTF8(), "the new data file " + path.ToUTF8() + " cannot take its records");
      else
        PushEngineError(imported, path,
                        VString(("The previous data cannot be converted: its records could not all be written into the new data file " +
                                 path.ToUTF8() + ".").c_str()));
      return 3;
    }
  }
  return result;
}

void VQzDatabase_application_impl::DiscardCreatedDataFiles() {
  if (fCreatedDataFiles.empty()) return;
  if (fEngine) fEngine->CloseDataFile();
  fDataWritable = false;
  std::error_code ec;
  for (const std::string& file : fCreatedDataFiles) fs::remove(file, ec);
  fCreatedDataFiles.clear();
}

sWORD VQzDatabase_application_impl::OpenEngineDataFile(const VString& dataPath, bool, bool) {
  const std::string path = dataPath.ToUTF8();
  sWORD taken = -1;
  VError err = fEngine->OpenDataFile(path, true);
  bool opened = err == VE_OK;
  fDataWritable = opened;
  if (IsDBError(err, kDBErr_WrongStructure)) {
    ShowIndexedAlert(0, 169, 1);
    taken = 3;
  } else if (IsDBError(err, kDBErr_FieldsDoNotMatch)) {
    // Nothing to repair: the file is sound, and another structure's numbers would read its values
    // into the wrong fields.
    const std::string problem = fEngine->GetDataOpenProblem();
    PushEngineError(err, dataPath,
                    VString(("The structure's " + problem + ": the data file was written with other tables and fields under "
                             "these numbers, and is not opened with this structure.").c_str()));
    taken = 3;
  } else if (IsDBError(err, kDBErr_DamagedDataFile)) {
    PushEngineError(err, dataPath);
    taken = 1;
  } else if (err != VE_OK && !IsDBError(err, kDBErr_DataNotWritable) && !IsDBError(err, kDBErr_FileInUse)) {
    PushEngineError(err, dataPath);
  }
  if (!opened && taken < 0) {
    // Only read-only is possible: accepted when the settings allow it.
    VError readErr = fEngine->OpenDataFile(path, false);
    opened = readErr == VE_OK;
    if (opened && !(fPreferences && fPreferences->GetBooleanPref("database/data_storage", "allow_data_read_only", false))) {
      fEngine->CloseDataFile();
      ShowIndexedAlert(0, 400, 18);
      taken = 3;
    } else if (!opened) {
      PushEngineError(readErr, dataPath);
      // Another program has it: nothing here to repair or restore.
      if (IsDBError(readErr, kDBErr_FileInUse)) {
        taken = 3;
        NoteDataFileInUse(path);
      }
    }
  }
  if (taken >= 0) return taken;
  return opened ? 0 : 1;
}

// --- the cache ------------------------------------------------------------------------------------

namespace {

sLONG8 CacheSetting(const VPreferences* preferences, const char* key, sLONG defaultValue) {
  return sLONG8(preferences ? preferences->GetLongPref("database/cache", key, defaultValue) : defaultValue);
}

sLONG8 ComputeCacheSize(const VPreferences* preferences) {
  bool adaptive = !preferences || preferences->GetBooleanPref("database/cache", "adaptative", true);
  if (!adaptive) return CacheSetting(preferences, "size_fixed", 200) * kMegabyte;
  return ComputeAdaptiveCacheSize(CacheSetting(preferences, "size_maximum", 400) * kMegabyte,
                                  CacheSetting(preferences, "size_minimum", 100) * kMegabyte,
                                  CacheSetting(preferences, "size_reserved", 512) * kMegabyte,
                                  sLONG(CacheSetting(preferences, "percentage", 50)));
}

CacheAlertWindowRunner& CacheAlertRunner() {
  static CacheAlertWindowRunner runner;
  return runner;
}

// Whether the user accepted a cache smaller than wanted.
bool ShowCacheAlert(sLONG8 minimumMB, sLONG8 obtainedMB) {
  if (CacheAlertRunner())
    if (const int shown = CacheAlertRunner()(minimumMB, obtainedMB); shown >= 0) return shown == 1;
  QzDialogRequest request;
  request.form = "CacheAlert";
  VString best, real;
  best.AppendLong8(minimumMB);
  real.AppendLong8(obtainedMB);
  request.texts = {{"bestcachesize", best}, {"realcache", real}};
  request.choices = {"bOK", "bCancel"};
  request.defaultChoice = "bOK";
  QzDialogAnswer answer = RunHeadlessDialog(request);
  return !answer.cancelled && answer.hit != "bCancel";
}

}  // namespace

void SetCacheAlertWindowRunner(CacheAlertWindowRunner runner) { CacheAlertRunner() = std::move(runner); }

bool VQzDatabase_application_impl::SizeDatabaseCache() {
  if (IsRemote()) return false;
  const VPreferences* preferences = fPreferences.Get();
  bool adaptive = !preferences || preferences->GetBooleanPref("database/cache", "adaptative", true);
  sLONG8 minimum = CacheSetting(preferences, adaptive ? "size_minimum" : "size_fixed", adaptive ? 100 : 200) * kMegabyte;
  sLONG8 obtained = CDBQzManager::RetainManager()->SetCacheSize(ComputeCacheSize(preferences));
  if (obtained < minimum && double(minimum - obtained) / double(minimum) > 0.01)
    return ShowCacheAlert(minimum >> 20, obtained >> 20);
  return true;
}

// --- the checks at open ---------------------------------------------------------------------------

bool VQzDatabase_application_impl::ConfirmRestoreFromBackup(const VString& keepName, bool* outKeep) {
  const VDatabaseServices& services = GetDatabaseServices();
  if (outKeep) *outKeep = true;
  if (services.isAutomaticRestore && services.isAutomaticRestore()) {
    VTask::GetCurrent()->FlushErrors();
    return true;
  }
  ShowRuntimeErrorDialog(nullptr);
  if (services.askRestoreFromBackup)
    if (const int shown = services.askRestoreFromBackup(keepName, outKeep); shown >= 0) return shown == 1;
  QzDialogRequest request;
  request.form = "BackupRestoreManual";
  request.texts = {{"rd_Rename", keepName}};
  request.choices = {"b_next", "bCancel"};
  // Nobody to answer: the data stay as they are, the backup replaces them only when asked to.
  request.defaultChoice = "bCancel";
  QzDialogAnswer answer = RunHeadlessDialog(request);
  VString choice;
  if (answer.Value("choice", choice) && choice.ToUTF8() == "rd_Delete" && outKeep) *outKeep = false;
  return !answer.cancelled && answer.hit == "b_next";
}

bool VQzDatabase_application_impl::CheckPrimaryKeysForJournal() {
  const VDatabaseServices& services = GetDatabaseServices();
  if (IsRemote() || !services.validatePrimaryKeys) return true;
  sLONG issues = 0, journaled = 0;
  if (services.validatePrimaryKeys(*this, &issues, &journaled) != VE_OK || issues == 0) return true;
  if (journaled > 0 && IsJournalEnabled()) {
    ShowKeyedAlert("PrimaryKeyErrorsFoundAndQuitMsg",
                   "Some tables have no sound primary key, which the journal needs: the database cannot be opened.");
    return false;
  }
  VString message, accept, refuse;
  GetLocalizedStringOrDefault(message, VString("PotentialPrimaryKeyIssuesFound"), "Some tables may have primary key issues.");
  GetLocalizedStringOrDefault(accept, VString("ContinueButtonTitle"), "Continue");
  GetLocalizedStringOrDefault(refuse, VString("CloseButtonTitle"), "Close");
  return AskConfirmationWithTitles(message, accept, refuse, 0);
}

// --- the journal ----------------------------------------------------------------------------------

sWORD VQzDatabase_application_impl::OpenJournal(const VString& dataPath) {
  const VDatabaseServices& services = GetDatabaseServices();
  fs::path data(dataPath.ToUTF8());
  if (data.parent_path().empty()) return 0;
  std::string journal;
  DBQzUUID uuid;
  DBQzGetDataJournal(*fEngine, data.parent_path().string(), journal, uuid);
  if (journal.empty()) return 0;
  DBQzJournalPlace place;
  if (DBQzLocateDataJournal(*fEngine, place) == VE_OK && !place.owned) {
    // A copy that names its original's journal: it takes what it lacks from it, then goes on
    // with a journal of its own beside it.
    std::error_code same;
    const std::string writer = fs::equivalent(place.owner, data, same) ? "another data file, which took it over"
                                                                        : "the data file " + place.owner;
    std::string text = "The journal " + place.path + " belongs to " + writer + ": " + dataPath.ToUTF8() +
                       " does not write to it.";
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    if (IsDBError(DBQzOpenJournal(*fEngine, place.path, uuid, false), kDBErr_JournalAhead) &&
        IntegrateJournal(dataPath, VString(place.path.c_str())) != VE_OK)
      return 6;
    // Never over a file already there: NAME.journal, else NAME-2.journal...
    std::string own;
    bool created = false;
    for (int n = 1; fDataWritable && !created && n <= 99; ++n) {
      own = (data.parent_path() / (data.stem().string() + (n == 1 ? "" : "-" + std::to_string(n)) + ".journal")).string();
      created = DBQzCreateJournal(*fEngine, own, false) == VE_OK;
    }
    if (!created) {
      // Its data is whole: it opens, unjournaled, rather than failing the open.
      DBQzSetDataJournal(*fEngine, std::string(), DBQzUUID());
      ShowKeyedAlert("WorkingWihtoutLogFile", "The data file works without its journal.");
      return 0;
    }
    std::printf("It goes on with its own journal, %s\n", own.c_str());
    std::fflush(stdout);
    return 0;
  }
  // Moved away from its journal, its original gone: it takes the journal it names over.
  if (!place.path.empty() && !fs::exists(journal) && fs::exists(place.path)) journal = place.path;
  sWORD result = 0;
  bool integrated = false;
  for (;;) {
    VError err = DBQzOpenJournal(*fEngine, journal, uuid, true);
    // A damaged journal is neither integrated nor written to: where it is damaged is shown.
    if (IsDBError(err, kDBErr_JournalDamaged)) PushEngineError(err, VString(journal.c_str()), VString(DBQzTakeJournalProblem().c_str()));
    // The journal's own states are answered here, with the user; other errors are shown.
    ShowRuntimeErrorDialog(nullptr);
    if (IsDBError(err, kDBErr_JournalBehind)) {
      if (services.setNextJournalPath) services.setNextJournalPath(*this, VString(journal.c_str()));
      if (services.loadBackupSettings) services.loadBackupSettings(*this, fStructureFile, dataPath, false);
      if (services.requestBackup) services.requestBackup();
      return 0;
    }
    if (err == VE_OK) return result;
    if (IsDBError(err, kDBErr_JournalAhead)) {
      // Once its operations are in, the journal fits and is opened again to go on with it; one
      // still ahead after that holds operations it cannot give (a header that claims more).
      if (integrated || IntegrateJournal(dataPath, VString(journal.c_str())) != VE_OK) return 6;
      integrated = true;
      // A declined integration set a new journal in its place: that one is opened.
      DBQzGetDataJournal(*fEngine, data.parent_path().string(), journal, uuid);
      if (journal.empty()) return 0;
      continue;
    }
    if (IsDBError(err, kDBErr_JournalOfOtherData)) ShowIndexedAlert(0, 171, 11);
    result = 4;
    VString chosen;
    QzJournalChoice choice = kJournalChoiceNone;
    bool accepted = RunJournalOpenCreateDialog(dataPath, chosen, choice);
    if (!accepted && choice == kJournalChoiceNoJournal) {
      if (services.disableJournal) services.disableJournal(*this);
      return 0;
    }
    if (accepted && choice == kJournalChoiceOpen) {
      // The chosen file becomes the data file's journal, then it is opened again.
      journal = chosen.ToUTF8();
      DBQzSetDataJournal(*fEngine, journal, uuid);
      result = 0;
      continue;
    }
    if (accepted && choice == kJournalChoiceCreate) {
      DBQzSetDataJournal(*fEngine, std::string(), DBQzUUID());
      if (services.setNextJournalPath) services.setNextJournalPath(*this, chosen);
      VString question;
      GetIndexedStringOrRef(3100, 131, question);
      if (AskConfirmation(0, question)) {
        if (services.loadBackupSettings) services.loadBackupSettings(*this, fStructureFile, dataPath, false);
        if (services.requestBackup) services.requestBackup();
      }
      return 0;
    }
    ShowKeyedAlert("WorkingWihtoutLogFile", "The data file works without its journal.");
    return 4;
  }
}

VError VQzDatabase_application_impl::IntegrateJournal(const VString& dataPath, const VString& journalPath) {
  const VDatabaseServices& services = GetDatabaseServices();
  if (services.loadBackupSettings) services.loadBackupSettings(*this, fStructureFile, dataPath, false);
  bool automatic = services.isAutomaticLogIntegration && services.isAutomaticLogIntegration();
  sLONG answer = 1;
  VError err = kErrGeneric;
  bool decided = automatic || (services.askBackupIntegration && services.askBackupIntegration(&answer));
  // Another data file's journal is read, never renamed or replaced.
  const bool ownJournal = !DBQzIsOtherDataJournal(*fEngine, journalPath.ToUTF8());
  if (decided && answer == 1) {
    VTime start, end;
    VTime::Now(start);
    sLONG8 count = 0, last = 0;
    err = fEngine->IntegrateJournal(journalPath.ToUTF8(), 0, 0, &count);
    std::string problem = DBQzTakeJournalProblem();
    if (!problem.empty()) PushEngineError(err, journalPath, VString(problem.c_str()));
    // A journal whose header counts operations it does not hold cannot bring the data up to it.
    if (err == VE_OK && DBQzReadJournalRecords(journalPath.ToUTF8(), nullptr, nullptr, &last) == VE_OK &&
        last > fEngine->GetOperationCount())
      err = MakeDBError(kDBErr_JournalAhead);
    VTime::Now(end);
    if (services.logJournalIntegration) services.logJournalIntegration(automatic, dataPath, journalPath, start, end, err);
  } else if (decided && !ownJournal) {
    err = VE_OK;  // another data file's journal is left as it is
  } else if (decided) {
    VTime now;
    VTime::Now(now);
    if (services.logNewJournal) services.logNewJournal(now);
    std::string old = journalPath.ToUTF8();
    if (std::rename(old.c_str(), RenamedWithTime(old).c_str()) == 0) {
      err = DBQzCreateJournal(*fEngine, old);
      SetJournalEnabled(false);
    }
  }
  if (IsDBError(err, kDBErr_JournalOfOtherData))
    ShowIndexedAlert(0, 171, 11);
  else if (err != VE_OK) {
    ShowRuntimeErrorDialog(nullptr);
    ShowKeyedAlert("ErrorDuringIntegration", "The journal could not be integrated into the data file.");
  }
  if (services.stampLastJournalOperation) {
    VTime now;
    VTime::Now(now);
    services.stampLastJournalOperation(now);
  }
  return err;
}
