#pragma once
// Restoring a backup archive into a folder and bringing the restored data forward with journals.
//
// An archive is extracted into a folder beside its destination and moved into place only when
// everything came out whole; nothing already in the destination is ever replaced.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/fundus/VObject.h"

namespace nexa {
class CDBQzBase;
class VArchiveEntry;
class VProgressIndicator;
}  // namespace nexa

// What the restore page hands the restore run.
class VBackupRestoreTaskParam : public nexa::VRefCountable {
 public:
  bool integrateJournal = false;
  std::string archive;
  std::string destination;
  std::string structureFile;   // of the database the run was started from
  std::set<std::string> unchecked;  // keys of the entries not to restore
  // Hears the extraction's percent done; true stops it. Empty: nobody watches.
  std::function<bool(nexa::sLONG percent)> progress;
};

// The rows the restore page offers for an archive's catalog, in its order: the stored path of
// each entry, the external data entries ("ED") together as one row, the key ChooseRestoreEntries
// knows them by.
std::vector<std::string> ListRestoreEntries(const std::vector<nexa::VArchiveEntry>& catalog);

// Clears the extract flag of the entries the user unchecked. With integration asked for, the
// structure, data and external data entries are restored whatever the set says; their files
// (as the catalog names them) are the outputs. The key of every external data entry is the
// stored path of the first one, cut after ".ExternalData/".
void ChooseRestoreEntries(std::vector<nexa::VArchiveEntry>& catalog, bool integrateJournal,
                          const std::set<std::string>& unchecked, std::string* outData, std::string* outStructure);

// The restore run: extraction, then (when asked and confirmed) the integration of the journal
// files the user chooses one after the other. The outcome is told by alerts and questions.
void RunRestore(const VBackupRestoreTaskParam& param);

// Extracts the whole archive into `destination` (made when missing). `progress` hears the percent
// done and answers true to stop.
nexa::VError RestoreArchiveInto(const std::string& archive, const std::string& destination,
                                const std::function<bool(nexa::sLONG percent)>& progress = {});

// The bytes the archive's files take once extracted, as its catalog gives them; -1 when the
// archive cannot be read.
nexa::sLONG8 GetArchiveContentsSize(const std::string& archive);

// Replays a journal file, or the journal inside a journal archive (".QBL", extracted into the
// folder NAME.integrate beside it), into the data file open in `engine`; a dated copy of the
// journal is made first. 'dbmg' 1179 when the journal belongs to other data; a damaged journal
// adds nothing and *outProblem says where it is damaged.
nexa::VError IntegrateJournalFile(const std::string& journal, nexa::CDBQzBase& engine, nexa::sLONG8 first,
                                  nexa::sLONG8 last, nexa::sLONG8* outCount, std::string* outProblem = nullptr);

// The same for a journal file as it is, no copy made: refused ('dbmg' 1179) unless the data file
// names the journal's data link. lastChanges and progress as CDBQzBase::IntegrateJournal's.
nexa::VError IntegrateJournalOfData(const std::string& journal, nexa::CDBQzBase& engine, nexa::sLONG8 first,
                                    nexa::sLONG8 last, nexa::sLONG8* outCount, nexa::sLONG8 lastChanges,
                                    nexa::VProgressIndicator* progress, std::string* outProblem);

// The number of the running restore process, 0 when none.
nexa::sLONG GetRestoreProcessNumber();
void SetRestoreProcessNumber(nexa::sLONG number);
