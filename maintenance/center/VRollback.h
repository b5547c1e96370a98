#pragma once
// Rolling a data file back to just after one operation of its journal: the data file of the last
// backup (with its external data folder) is restored into "rollback.tmp" beside the data file,
// the journal is integrated there up to the operation and the result verified; only then does it
// take the current data file's place (VDataSwap.h: all or nothing), the current files kept under
// their names with a date suffix. A data file rebuilt from its journal alone is made the same way.
#include <string>
#include <vector>

#include "platform/fundus/Kernel.h"

class VQzDatabase;
namespace nexa {
class CDBQzBase;
class VProgressIndicator;
}

constexpr const char* kRollbackFolderName = "rollback.tmp";

struct VRollbackRequest {
  std::string structureFile;
  std::string dataFile;       // closed: no program may have it open
  std::string backupArchive;  // of the data file; empty: a new data file rebuilt from the whole journal
  std::string journal;        // the current journal
  // The picked operation (DBQzJournalOperation): its transaction and the rows of it to keep.
  nexa::sLONG8 transaction = 0;
  nexa::sLONG8 rowsThrough = -1;
  bool keepOld = true;
  // A rollback gives the data a journal of their own; a plain restore keeps the current one
  // (opening the data then integrates what they lack of it).
  bool newJournal = true;
  std::string suffix;  // " 2025-03-01 09h05m07." (MakeTimestampSuffix when empty)
  // The archive's restore, then the integration, each a session of its own inside the run's
  // activity; a stop asked there gives VE_USER_ABORTED and changes nothing.
  nexa::VProgressIndicator* progress = nullptr;
  std::string activity = "Rolling back";  // the run's own session, when it is not a rollback
};

// 0 when the data file holds the rolled-back data; otherwise nothing of it changed. Where the
// current data file was kept goes to *outKept. A current data file that cannot be opened (it is
// damaged) goes with its write-ahead log, which cannot be folded into it; one that opens has it
// folded in first, and one another program has open (or whose log stays) is refused with nothing
// changed; the file is then held so that none opens it until the swap is over.
nexa::VError RunDataRollback(const VRollbackRequest& request, std::string* outKept = nullptr, std::string* outProblem = nullptr);

// The data file of the archive put in place of the current one, nothing integrated, its journal
// kept: a rollback to the backup itself.
nexa::VError RestoreDataFromBackup(const std::string& structureFile, const std::string& archive, const std::string& dataFile,
                                   bool keepOld, const std::string& suffix, std::string* outKept = nullptr,
                                   nexa::VProgressIndicator* progress = nullptr);

// A new data file built from the whole journal (which must begin at the data's first operation)
// put in place of the current one; the journal stays the data's, named by the new file.
nexa::VError RebuildDataFromJournal(const std::string& structureFile, const std::string& journal, const std::string& dataFile,
                                    bool keepOld, const std::string& suffix, std::string* outKept = nullptr,
                                    nexa::VProgressIndicator* progress = nullptr, std::string* outProblem = nullptr);

// The journal archives a rollback page offers after the current journal: from the backup
// before `backupNumber` down, the first of `names` holding "[%04d]" of each number, until a
// number no name holds.
std::vector<std::string> JournalArchivesToList(const std::vector<std::string>& names, nexa::sLONG backupNumber);

// What a rollback of a data file starts from: the journal its data name and its last backup.
struct VRollbackSources {
  std::string journal;     // empty: the data have none
  std::string lastBackup;  // empty: no backup was taken
  // Where the backups go, and the number the next one takes: the journal archives listed.
  std::string destinationFolder;
  nexa::sLONG backupNumber = 0;
  // The journal archives of the destination folder a rollback page offers, full paths.
  std::vector<std::string> ListJournalArchives() const;
  // The last backup is there to be restored.
  bool HasBackup() const;
};
// Of the running application's database (nothing for a remote one or none).
VRollbackSources RollbackSourcesOfDatabase(VQzDatabase* database);
// Of files opened without the application: `engine` holds the data file (null, or without it: no
// journal); the backup settings beside the structure name the last backup.
VRollbackSources RollbackSourcesOfFiles(nexa::CDBQzBase* engine, const std::string& structureFile, const std::string& dataFile);
