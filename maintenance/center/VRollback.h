#pragma once
// Rolling a data file back to just after one operation of its journal: the data file of the last
// backup is restored into "rollback.tmp" beside the data file, the journal is integrated there up
// to the operation and the result verified; only then does it take the current data file's place
// (VDataSwap.h: all or nothing), the current file kept under its name with a date suffix.
#include <string>
#include <vector>

#include "platform/fundus/Kernel.h"

constexpr const char* kRollbackFolderName = "rollback.tmp";

struct VRollbackRequest {
  std::string structureFile;
  std::string dataFile;       // closed: no program may have it open
  std::string backupArchive;  // of the data file
  std::string journal;        // the current journal
  // The picked operation (DBQzJournalOperation): its transaction and the rows of it to keep.
  nexa::sLONG8 transaction = 0;
  nexa::sLONG8 rowsThrough = -1;
  bool keepOld = true;
  // A rollback gives the data a journal of their own; a plain restore keeps the current one
  // (opening the data then integrates what they lack of it).
  bool newJournal = true;
  std::string suffix;  // " 2025-03-01 09h05m07." (MakeTimestampSuffix when empty)
};

// 0 when the data file holds the rolled-back data; otherwise nothing of it changed. Where the
// current data file was kept goes to *outKept.
nexa::VError RunDataRollback(const VRollbackRequest& request, std::string* outKept = nullptr, std::string* outProblem = nullptr);

// The data file of the archive put in place of the current one, nothing integrated, its journal
// kept: a rollback to the backup itself.
nexa::VError RestoreDataFromBackup(const std::string& structureFile, const std::string& archive, const std::string& dataFile,
                                   bool keepOld, const std::string& suffix, std::string* outKept = nullptr);

// The journal archives a rollback page offers after the current journal: from the backup
// before `backupNumber` down, the first of `names` holding "[%04d]" of each number, until a
// number no name holds.
std::vector<std::string> JournalArchivesToList(const std::vector<std::string>& names, nexa::sLONG backupNumber);
