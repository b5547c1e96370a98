#include "maintenance/center/VRollback.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "maintenance/VBackupRestore.h"
#include "maintenance/VBackupRun.h"
#include "maintenance/center/VDataSwap.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/DBQzErrors.h"
#include "platform/storex/DBQzJournal.h"
#include "platform/storex/DBQzJournalLog.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

// The restored copy of the data file: the archive's file of the same name, anywhere under it.
std::string FindRestored(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && it->path().filename() == name) return it->path().string();
  return std::string();
}

// The integration and its check, on the copy in the work folder. The copy then begins a journal
// of its own (at `newJournal`, named as the current one is): the current journal holds the
// operations rolled back, which must never be integrated into it again.
VError BringForward(const VRollbackRequest& request, const std::string& copy, const std::string& newJournal,
                    std::string* outJournalPlace, std::string* outProblem) {
  VError err = VE_OK;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(request.structureFile, false, err);
  if (!base) return err != VE_OK ? err : VE_FILE_CANNOT_OPEN;
  err = base->OpenDataFile(copy, true);
  sLONG8 count = 0;
  if (err == VE_OK && request.transaction > 0)
    err = base->IntegrateJournal(request.journal, 0, request.transaction, &count, request.rowsThrough);
  if (err != VE_OK && outProblem) *outProblem = DBQzTakeJournalProblem();
  std::vector<std::string> problems;
  if (err == VE_OK) err = base->VerifyDataFile(problems);
  if (err == VE_OK && !problems.empty()) {
    err = MakeDBError(kDBErr_JournalDamaged);
    if (outProblem) *outProblem = problems.front();
  }
  std::string named;
  DBQzUUID link;
  if (err == VE_OK) err = DBQzGetDataJournal(*base, fs::path(request.dataFile).parent_path().string(), named, link);
  if (err == VE_OK && !named.empty() && request.newJournal) {
    err = DBQzCreateJournal(*base, newJournal);
    // Named where both files will be once in place: the journal as before (beside the data file,
    // relative to it), the data file that writes to it at the data file's own path.
    const fs::path place(named), finalData = fs::absolute(request.dataFile);
    const std::string stored = place.parent_path() == finalData.parent_path() ? "./" + place.filename().string() : named;
    VRefPtr<DBQzBag> info = err == VE_OK ? base->RetainDataInfo() : nullptr;
    DBQzBag* element = info ? info->FindElement("journal_file") : nullptr;
    if (err == VE_OK && !element) err = MakeDBError(kDBErr_NoDataFile);
    if (err == VE_OK) {
      element->SetString("filepath", VString(stored.c_str()));
      element->SetString("datafile", VString(finalData.string().c_str()));
      err = base->SetDataInfo(*info);
    }
    if (err == VE_OK && outJournalPlace) *outJournalPlace = named;
  }
  const VError closed = base->Close();
  return err != VE_OK ? err : closed;
}

// Folds the data file's write-ahead log into it (the engine's open and close) so that the file
// alone holds its data: a log left beside a file put in its place would be read into that file.
// A log that stays (another program has the file open) refuses the swap.
VError SettleDataFile(const std::string& structure, const std::string& data) {
  std::error_code ec;
  if (fs::exists(data + "-wal", ec) && fs::file_size(data + "-wal", ec) > 0) {
    VError err = VE_OK;
    VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(structure, false, err);
    if (base && base->OpenDataFile(data, true) == VE_OK) base->Close();
  }
  if (fs::exists(data + "-wal", ec) && fs::file_size(data + "-wal", ec) > 0) return MakeDBError(kDBErr_JournalInUse);
  for (const char* companion : {"-wal", "-shm"}) fs::remove(data + companion, ec);
  return VE_OK;
}

}  // namespace

VError RunDataRollback(const VRollbackRequest& request, std::string* outKept, std::string* outProblem) {
  if (outKept) outKept->clear();
  const fs::path data(request.dataFile);
  if (request.dataFile.empty() || !data.has_parent_path()) return VE_FILE_NOT_FOUND;
  const fs::path folder = data.parent_path();
  std::error_code ec;
  if (!RecoverDataSwap(folder.string())) return VE_FILE_CANNOT_RENAME;
  if (VError err = SettleDataFile(request.structureFile, request.dataFile); err != VE_OK) return err;
  if (!fs::exists(request.backupArchive, ec)) return VE_FILE_NOT_FOUND;
  const fs::path work = folder / kRollbackFolderName;
  fs::remove_all(work, ec);
  fs::create_directories(work, ec);
  if (ec) return VE_FOLDER_NOT_FOUND;
  VError err = RestoreArchiveInto(request.backupArchive, (work / "restored").string());
  std::string copy;
  if (err == VE_OK) {
    copy = FindRestored(work / "restored", data.filename().string());
    if (copy.empty()) err = VE_FILE_NOT_FOUND;  // an archive without this data file
  }
  const std::string newJournal = (work / "new.journal").string();
  std::string journalPlace;
  if (err == VE_OK) err = BringForward(request, copy, newJournal, &journalPlace, outProblem);
  if (err == VE_OK) err = SettleDataFile(request.structureFile, copy);
  std::vector<VDataSwapItem> items = {{copy, request.dataFile}};
  if (!journalPlace.empty()) items.push_back({newJournal, journalPlace});
  if (err == VE_OK) err = SwapInFiles(folder.string(), items);
  if (err == VE_OK) {
    // The data are the rolled-back ones from here on; the previous files are kept or go.
    const std::string suffix = request.suffix.empty() ? MakeTimestampSuffix() : request.suffix;
    auto keep = [&](const std::string& previous, const fs::path& place) {
      const fs::path kept = place.parent_path() / (place.stem().string() + suffix + place.extension().string().substr(place.has_extension() ? 1 : 0));
      return std::rename(previous.c_str(), kept.c_str()) == 0 ? kept.string() : std::string();
    };
    bool kept = true;
    if (request.keepOld) {
      const std::string keptData = keep(copy, data);
      if (outKept) *outKept = keptData;
      kept = !keptData.empty();
    }
    if (!journalPlace.empty()) kept = !keep(newJournal, journalPlace).empty() && kept;  // the journal of what was rolled back
    // A previous file that could not take its name stays in the work folder, which then stays.
    if (!kept) return VE_FILE_CANNOT_RENAME;
  }
  // An undo that failed leaves its plan, and the files it needs here.
  if (fs::exists(folder / kDataSwapPlanName, ec)) return err;
  fs::remove_all(work, ec);
  return err;
}

VError RestoreDataFromBackup(const std::string& structureFile, const std::string& archive, const std::string& dataFile,
                             bool keepOld, const std::string& suffix, std::string* outKept) {
  VRollbackRequest request;
  request.structureFile = structureFile;
  request.dataFile = dataFile;
  request.backupArchive = archive;
  request.keepOld = keepOld;
  request.newJournal = false;
  request.suffix = suffix;
  return RunDataRollback(request, outKept);
}

std::vector<std::string> JournalArchivesToList(const std::vector<std::string>& names, sLONG backupNumber) {
  std::vector<std::string> listed;
  for (sLONG n = backupNumber - 1; n >= 0; --n) {
    char number[16];
    std::snprintf(number, sizeof number, "[%04d]", int(n));
    auto it = std::find_if(names.begin(), names.end(), [&number](const std::string& name) { return name.find(number) != std::string::npos; });
    if (it == names.end()) break;
    listed.push_back(*it);
  }
  return listed;
}
