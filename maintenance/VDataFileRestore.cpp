#include "maintenance/VDataFileRestore.h"

#include <filesystem>

#include "runtime/QzStringLists.h"
#include "database/VDatabaseServices.h"
#include "database/VDatabaseStartupParameters.h"
#include "database/VQzDatabase.h"
#include "maintenance/VBackupCompletion.h"
#include "maintenance/VBackupJournal.h"
#include "maintenance/VBackupRun.h"
#include "maintenance/center/VRestoreInfo.h"
#include "maintenance/center/VRollback.h"
#include "platform/fundus/VProgressIndicator.h"
#include "platform/fundus/VTask.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/DBQzJournal.h"
#include "platform/storex/DBQzJournalReader.h"
#include "runtime/QzAlerts.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

VTime Now() {
  VTime now;
  VTime::Now(now);
  return now;
}

// The journal the data file names, read with the data file opened for reading alone; the one
// beside it with the journal's usual name when the data file cannot say.
void NamedJournal(CDBQzBase& engine, const std::string& data, std::string& outPath, DBQzUUID& outLink) {
  outPath.clear();
  if (engine.OpenDataFile(data, false) == VE_OK) {
    DBQzGetDataJournal(engine, fs::path(data).parent_path().string(), outPath, outLink);
    engine.CloseDataFile();
  }
  if (outPath.empty()) outPath = fs::path(data).replace_extension(".journal").string();
}

// Whether the last backup may take the place of the damaged data, and whether the damaged file
// is kept (an automatic restore asks nobody).
bool ConfirmRestore(VQzDatabase_application_impl& database, const std::string& keptName, bool* outKeep) {
  return database.ConfirmRestoreFromBackup(VString(fs::path(keptName).filename().string().c_str()), outKeep);
}

// The user stopped the restore from its progress: abandoned quietly.
constexpr sWORD kRestoreAbandoned = -128;

// Rebuilds the data file from its journal, built aside and put in place once whole: 0, -128
// (stopped), 5 (nothing to rebuild from, or refused), 6.
sWORD RebuildFromJournal(VQzDatabase_application_impl& database, const std::string& data, const std::string& suffix,
                         VProgressIndicator& progress) {
  CDBQzBase* engine = database.GetEngineDatabase();
  if (!engine) return 5;
  std::string journal;
  DBQzUUID link;
  NamedJournal(*engine, data, journal, link);
  std::error_code ec;
  if (!fs::exists(journal, ec)) return 5;
  DBQzJournalReader reader;
  sLONG8 count = 0;
  // Only a journal of this data file that holds operations from the first on rebuilds it.
  const VError opened = reader.Open(journal, &count, &progress);
  if (opened == VE_USER_ABORTED) return kRestoreAbandoned;
  if (opened != VE_OK || count == 0) return 5;
  if (!link.IsNull() && reader.GetHeader().dataLink != link) return 5;
  const DBQzJournalHeader header = reader.GetHeader();
  reader.Close();
  if (header.operationCount != 0) return 5;
  bool keep = true;
  if (!ConfirmRestore(database, MakeKeptName(data, suffix), &keep)) return 5;
  const VTime start = Now();
  NoteBackupStep("before-rebuild");
  std::string problem;
  const VError err = RebuildDataFromJournal(database.GetStructureFile().ToUTF8(), journal, data, keep, suffix, nullptr, &progress,
                                            &problem);
  GetBackupJournal().LogAutomaticLogIntegration(err, VString(data.c_str()), VString(journal.c_str()), start, Now());
  if (err == VE_USER_ABORTED) return kRestoreAbandoned;
  if (err != VE_OK) {
    VString text;
    GetLocalizedStringOrDefault(text, VString("ErrorDuringIntegration"), "The journal could not be integrated.");
    ShowAlert(text, 0);
    return 6;
  }
  VTask::GetCurrent()->FlushErrors();
  NoteJournalIntegratedAtOpen();
  sWORD result = database.OpenEngineDataFile(VString(data.c_str()), true, false);
  if (result == 0) result = database.AcceptPrimaryKeyCheck(database.CheckPrimaryKeysForJournal());
  if (result == 0) result = database.OpenJournal(VString(data.c_str()));
  return result;
}

}  // namespace

sWORD RestoreAndIntegrateJournal(VQzDatabase& host, const VString& dataPath, VDatabaseStartupParameters* parameters) {
  auto* database = dynamic_cast<VQzDatabase_application_impl*>(&host);
  if (!database) return 5;
  const std::string data = dataPath.ToUTF8();
  const std::string structure = host.GetStructureFile().ToUTF8();
  const VDatabaseServices& services = GetDatabaseServices();
  if (services.loadBackupSettings) services.loadBackupSettings(host, host.GetStructureFile(), dataPath, false);
  // The last backup the structure recorded ('LBKP'), else the settings' entry of the data file.
  // A stored path whose archive is gone is reported as such, not replaced by the settings' entry.
  std::string last;
  if (GetStoredLastBackupPath(host.GetPseudoResourceManager(), last) != VE_OK || last.empty())
    GetLastBackupPath(host.GetPseudoResourceManager(), data, last);
  const std::string suffix = MakeTimestampSuffix();
  const std::string keepName = MakeKeptName(data, suffix);
  VBackupJournal journal = GetBackupJournal();
  const VTime start = Now();
  // The user sees the restore as one activity and may stop it: nothing is changed then.
  VProgressIndicator progress;
  const StProgressSession session(&progress, 0, VString("Restoring the data file"));
  if (last.empty()) {
    journal.LogAutomaticRestore(VString(), start, Now(), std::string("backup not available"));
    return RebuildFromJournal(*database, data, suffix, progress);
  }
  std::error_code ec;
  if (!fs::exists(last, ec)) {
    journal.LogAutomaticRestore(VString(last.c_str()), start, Now(), VE_FILE_NOT_FOUND);
    return 5;
  }
  bool keep = true;
  if (!ConfirmRestore(*database, keepName, &keep)) {
    journal.LogAutomaticRestore(VString(last.c_str()), start, Now(), std::string("disabled by settings/user request"));
    return 5;
  }
  NoteBackupStep("before-restore");
  const VError err = RestoreDataFromBackup(structure, last, data, keep, suffix, nullptr, &progress);
  journal.LogAutomaticRestore(VString(last.c_str()), start, Now(), err);
  if (err == VE_USER_ABORTED) return kRestoreAbandoned;
  if (err != VE_OK) return 5;
  const bool newer = parameters && parameters->fAllowNewerData;
  sWORD result = database->OpenEngineDataFile(dataPath, true, newer);
  if (result == 0) result = database->AcceptPrimaryKeyCheck(database->CheckPrimaryKeysForJournal());
  if (result == 0) result = database->OpenJournal(dataPath);
  return result;
}
