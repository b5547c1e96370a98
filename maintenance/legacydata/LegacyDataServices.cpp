// The import's entry points on the open database, and the service the database opening calls
// for the legacy files a conversion left to import.
#include "database/VDatabaseServices.h"
#include "database/VQzDatabase.h"
#include "maintenance/legacydata/LegacyDataErrors.h"
#include "maintenance/legacydata/LegacyDataImport.h"
#include "maintenance/legacydata/LegacyQzData.h"
#include "platform/fundus/VProgressIndicator.h"
#include "platform/storex/DBQzErrors.h"

using namespace nexa;

namespace {

VError ImportIntoDatabase(VQzDatabase* database, const std::vector<VFilePath>& files, bool setSequences,
                          const VFilePath& folder, LegacyImportResult* outResult = nullptr) {
  if (!database || !database->GetEngineDatabase()) return MakeDBError(kDBErr_NoDataFile);
  // The run is an activity of the program: seen in its activity list, where it can be stopped.
  VProgressIndicator progress;
  return ImportLegacyDataFilesInto(database->GetEngineDatabase(), VFilePath(database->GetStructureFile()), files,
                                   setSequences, folder, outResult, &progress);
}

}  // namespace

VError ImportLegacyDataFiles(const std::vector<VFilePath>& files, bool setSequences, const VFilePath& folder) {
  return ImportIntoDatabase(VQzDatabase::GetCurrentDatabase(), files, setSequences, folder);
}

VError ImportLegacyDataFile(const VFilePath& file, bool setSequences) {
  if (file.IsEmpty()) return VE_OK;
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  if (!database || !database->GetEngineDatabase()) return MakeDBError(kDBErr_NoDataFile);
  // A single file finds its segments through its own segment table.
  LegacyQzData data(file);
  VProgressIndicator progress;
  const VError err =
      OpenAndImportLegacyData(data, database->GetEngineDatabase(), VFilePath(database->GetStructureFile()), nullptr, &progress);
  if (err == VE_OK && setSequences) SetSequenceNumbersFromLegacyData(data, database->GetEngineDatabase());
  data.Release();
  return err;
}

void InstallLegacyDataServices() {
  GetDatabaseServices().importLegacyDataFiles = [](VQzDatabase& database, const std::vector<VString>& names) {
    std::vector<VFilePath> files;
    for (const VString& name : names) files.push_back(VFilePath(name));
    // Files it cannot open are the import's to report; of its run's own errors, only one that
    // stopped it short of the files' records fails the open.
    LegacyImportResult result;
    ImportIntoDatabase(&database, files, true, files.empty() ? VFilePath() : files.front().GetParent(), &result);
    if (result.error == LegacyDataError(kLegacyDiskFull)) return MakeDBError(kDBErr_DiskFull);
    return result.error == LegacyDataError(kLegacySaveFailed) || result.error == VE_MEMORY_FULL ? result.error : VE_OK;
  };
}
