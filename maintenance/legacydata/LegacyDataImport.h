#pragma once
// The import of a legacy data file into the open database: every record of every table, slot by
// slot, through the engine, with the log "DataConversion_Log.log" in the folder "Logs" beside
// the structure file, and each table's sequence number carried over.
#include <string>
#include <vector>

#include "platform/fundus/VFilePath.h"
#include "platform/storex/CDBQzBase.h"

class LegacyQzData;
class LegacyQzDataMultiLangConverter;
class VImportLog;
namespace nexa {
class CDBQzManager;
class VProgressIndicator;
}

constexpr nexa::sLONG kLegacyFlushPeriod = 50000;

// The engine's cache for a bulk run on a machine of that much memory: about a quarter of what
// lies above 256 MB; nothing changes (0, 0) at 256 MB or less or when it would be 16 MB or less.
struct LegacyBulkCacheSettings {
  nexa::sLONG8 cacheSize = 0;
  nexa::sLONG8 flushThreshold = 0;
};
LegacyBulkCacheSettings ComputeBulkCacheSize(nexa::sLONG8 physicalMemory, nexa::sLONG8 (*obtained)(nexa::sLONG8) = nullptr);
// Sets the cache of the engine manager for the bulk run; answers what it was before (0: unchanged).
nexa::sLONG8 SetBulkCacheSize(nexa::CDBQzManager& manager);

// The run over the engine base of the open database; the structure file decides where the log
// goes. The counts of the run are kept for callers that show them.
struct LegacyImportResult {
  nexa::VError error = nexa::VE_OK;
  nexa::sLONG8 slots = 0;
  nexa::sLONG8 records = 0;
  nexa::sLONG8 subrecords = 0;
  nexa::sLONG flushes = 0;
  nexa::VFilePath log;
  bool logHasErrors = false;
};

// With a progress indicator, a session of the tables and in it one of each table's slots; the
// user's stop there ends the table at that record (1019 in the log) and the run goes on.
nexa::VError OpenAndImportLegacyData(LegacyQzData& data, nexa::CDBQzBase* base, const nexa::VFilePath& structureFile,
                                     LegacyImportResult* outResult = nullptr,
                                     nexa::VProgressIndicator* progress = nullptr);
nexa::VError ImportLegacyData(LegacyQzData& data, nexa::CDBQzBase* base, const nexa::VFilePath& structureFile,
                              LegacyImportResult* outResult = nullptr, nexa::VProgressIndicator* progress = nullptr);
void SetSequenceNumbersFromLegacyData(LegacyQzData& data, nexa::CDBQzBase* base);

// The entry points, on the current database. The first file of the list is the main file.
nexa::VError ImportLegacyDataFiles(const std::vector<nexa::VFilePath>& files, bool setSequences,
                                   const nexa::VFilePath& folder);
nexa::VError ImportLegacyDataFile(const nexa::VFilePath& file, bool setSequences);
// Whether every record of a legacy data file (its segments found as an import finds them) can
// be read, before a conversion moves or makes anything; otherwise outProblem names the file and
// what is wrong with it, a table by its name in `tableNames` (table 1 first), by its number
// where it has none.
nexa::VError CheckLegacyDataFile(const nexa::VFilePath& file, nexa::VString& outProblem,
                                 const std::vector<nexa::VString>& tableNames = {});
// The files beside a previous data file named as its segments are ("Data.dat_3.seg") that its
// segment list (`segments`, the main file first) does not hold, each as a sentence naming it:
// nothing reads them.
std::vector<std::string> DescribeOrphanSegments(const nexa::VFilePath& file, const std::vector<nexa::VFilePath>& segments);
// Makes the database opening import the legacy files that a conversion listed.
void InstallLegacyDataServices();
// The same on a given base (the database opening, tools and tests).
nexa::VError ImportLegacyDataFilesInto(nexa::CDBQzBase* base, const nexa::VFilePath& structureFile,
                                       const std::vector<nexa::VFilePath>& files, bool setSequences,
                                       const nexa::VFilePath& folder, LegacyImportResult* outResult = nullptr,
                                       nexa::VProgressIndicator* progress = nullptr);
