#include "maintenance/center/VRollback.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "database/VQzDatabase.h"
#include "maintenance/VBackupCompletion.h"
#include "maintenance/VBackupRestore.h"
#include "maintenance/VBackupSettings.h"
#include "maintenance/VBackupRun.h"
#include "maintenance/center/VDataSwap.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/DBQzErrors.h"
#include "platform/storex/DBQzJournal.h"
#include "platform/storex/DBQzJournalLog.h"
#include "platform/fundus/VProgressIndicator.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

// The restored file or folder of that name, anywhere under the folder.
bool HasLiveLog(const std::string& data) {
  std::error_code ec;
  return fs::exists(data + "-wal", ec) && fs::file_size(data + "-wal", ec) > 0;
}

std::string FindRestored(const fs::path& folder, const std::string& name, bool wantFolder) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if ((wantFolder ? it->is_directory(ec) : it->is_regular_file(ec)) && it->path().filename() == name) return it->path().string();
  return std::string();
}

// The data file's journal named where both files will be once in place: the journal beside the
// data file, relative to it, and the data file that writes to it at the data file's own path.
VError NameFinalPlaces(CDBQzBase& base, const std::string& journalPlace, const std::string& dataFile) {
  const fs::path place(journalPlace), finalData = fs::absolute(dataFile);
  const std::string stored = place.parent_path() == finalData.parent_path() ? "./" + place.filename().string() : journalPlace;
  VRefPtr<DBQzBag> info = base.RetainDataInfo();
  DBQzBag* element = info ? info->FindElement("journal_file") : nullptr;
  if (!element) return MakeDBError(kDBErr_NoDataFile);
  element->SetString("filepath", VString(stored.c_str()));
  element->SetString("datafile", VString(finalData.string().c_str()));
  return base.SetDataInfo(*info);
}

// Where a rolled-back copy's new journal is made: beside the journal it replaces, so that taking
// its place is a rename within one volume, wherever the journal lies.
std::string NewJournalBeside(const std::string& journalPlace) { return journalPlace + ".rollback-new"; }

// The integration and its check, on the copy in the work folder (a new data file when there is no
// archive: the whole journal rebuilds it). A rolled-back copy then begins a journal of its own
// (beside the current one, named as it is once in place): the current journal holds the
// operations rolled back, which must never be integrated into it again.
VError BringForward(const VRollbackRequest& request, const std::string& copy, std::string* outJournalPlace,
                    std::string* outProblem) {
  const bool rebuild = request.backupArchive.empty();
  VError err = VE_OK;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(request.structureFile, false, err);
  if (!base) return err != VE_OK ? err : VE_FILE_CANNOT_OPEN;
  err = rebuild ? base->CreateDataFile(copy) : base->OpenDataFile(copy, true);
  sLONG8 count = 0;
  std::string problem;
  DBQzJournalHeader header;
  if (err == VE_OK && rebuild) {
    // A new data file names no journal yet: it takes this one once it holds all of it.
    err = DBQzReadJournalHeader(request.journal, header);
    if (err == VE_OK) err = base->IntegrateJournal(request.journal, 0, 0, &count, -1, request.progress);
    if (err != VE_OK) problem = DBQzTakeJournalProblem();
  } else if (err == VE_OK && request.transaction > 0) {
    err = IntegrateJournalOfData(request.journal, *base, 0, request.transaction, &count, request.rowsThrough, request.progress,
                                 &problem);
  }
  std::vector<std::string> problems;
  if (err == VE_OK) err = base->VerifyDataFile(problems);
  if (err == VE_OK && !problems.empty()) {
    err = MakeDBError(kDBErr_JournalDamaged);
    problem = problems.front();
  }
  if (err != VE_OK && outProblem) *outProblem = problem;
  const std::string dataFolder = fs::path(request.dataFile).parent_path().string();
  if (err == VE_OK && rebuild) {
    err = DBQzSetDataJournal(*base, fs::absolute(request.journal).string(), header.dataLink);
    if (err == VE_OK) err = NameFinalPlaces(*base, fs::absolute(request.journal).string(), request.dataFile);
  } else if (err == VE_OK && request.newJournal) {
    std::string named;
    DBQzUUID link;
    err = DBQzGetDataJournal(*base, dataFolder, named, link);
    if (err == VE_OK && !named.empty()) {
      const std::string newJournal = NewJournalBeside(named);
      std::error_code ec;
      fs::remove(newJournal, ec);  // one a stopped rollback left
      err = DBQzCreateJournal(*base, newJournal);
      if (outJournalPlace) *outJournalPlace = named;  // so that a failure below still removes it
      if (err == VE_OK) err = NameFinalPlaces(*base, named, request.dataFile);
    }
  }
  const VError closed = base->Close();
  return err != VE_OK ? err : closed;
}

// Folds the data file's write-ahead log into it (the engine's open and close) so that the file
// alone holds its data: a log left beside a file put in its place would be read into that file.
// Only a file the engine finds damaged (*outUnreadable, when asked) keeps its log, which then goes
// with it; any other refusal of the open (the file in use, of another structure...) is the
// answer, since its log may hold another program's committed data.
VError FoldDataLog(const std::string& structure, const std::string& data, bool* outUnreadable = nullptr) {
  if (outUnreadable) *outUnreadable = false;
  if (!HasLiveLog(data)) return VE_OK;
  VError err = VE_OK;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(structure, false, err);
  if (!base) return err != VE_OK ? err : VE_FILE_CANNOT_OPEN;
  err = base->OpenDataFile(data, true);
  base->Close();
  // A log whose data file is gone is no one's either.
  std::error_code ec;
  const bool damaged = err == MakeDBError(kDBErr_DamagedDataFile) || !fs::exists(fs::symlink_status(data, ec));
  if (damaged && outUnreadable) {
    *outUnreadable = true;
    return VE_OK;
  }
  return err;
}

// A log that stays once folded is a writer's that has not let go of the file.
VError DropFoldedLog(const std::string& data) {
  if (HasLiveLog(data)) return MakeDBError(kDBErr_JournalInUse);
  std::error_code ec;
  for (const char* companion : {"-wal", "-shm"}) fs::remove(data + companion, ec);
  return VE_OK;
}

// The data file held so that no program opens it while it is replaced: the engine takes the same
// lock on every open.
class StDataFileLock {
 public:
  explicit StDataFileLock(const std::string& path) : fFD(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    fHeld = fFD < 0 ? errno == ENOENT : ::flock(fFD, LOCK_EX | LOCK_NB) == 0;
  }
  ~StDataFileLock() {
    if (fFD >= 0) ::close(fFD);
  }
  StDataFileLock(const StDataFileLock&) = delete;
  StDataFileLock& operator=(const StDataFileLock&) = delete;
  // False: another program has the file open.
  bool Held() const { return fHeld; }

 private:
  int fFD;
  bool fHeld = false;
};

VError RestoreInto(const VRollbackRequest& request, const fs::path& into) {
  VProgressIndicator* progress = request.progress;
  if (progress) progress->BeginSession(100, VString("Restoring backup"));
  VError err = RestoreArchiveInto(request.backupArchive, into.string(),
                                  [progress](sLONG percent) { return progress && !progress->Progress(percent); });
  if (progress) {
    if (err != VE_OK && progress->IsInterrupted()) err = VE_USER_ABORTED;
    progress->EndSession();
  }
  return err;
}

}  // namespace

VError RunDataRollback(const VRollbackRequest& request, std::string* outKept, std::string* outProblem) {
  if (outKept) outKept->clear();
  const fs::path data(request.dataFile);
  if (request.dataFile.empty() || !data.has_parent_path()) return VE_FILE_NOT_FOUND;
  if (request.progress && request.progress->IsInterrupted()) return VE_USER_ABORTED;
  // One activity for the whole run, its stages its operations: a stop asked between two of them is
  // still seen.
  const StProgressSession session(request.progress, 0, VString(request.activity.c_str()));
  const fs::path folder = data.parent_path();
  std::error_code ec;
  if (!RecoverDataSwap(folder.string())) return VE_FILE_CANNOT_RENAME;
  // A new journal a stopped rollback made and never put in place.
  if (!request.journal.empty()) fs::remove(NewJournalBeside(fs::absolute(request.journal).string()), ec);
  bool unreadable = false;
  if (VError err = FoldDataLog(request.structureFile, request.dataFile, &unreadable); err != VE_OK) return err;
  // Held until the swap is over.
  const StDataFileLock held(request.dataFile);
  if (!held.Held()) return MakeDBError(kDBErr_FileInUse);
  if (!unreadable)
    if (VError err = DropFoldedLog(request.dataFile); err != VE_OK) return err;
  const bool rebuild = request.backupArchive.empty();
  if (!fs::exists(rebuild ? request.journal : request.backupArchive, ec)) return VE_FILE_NOT_FOUND;
  // Nothing in the work folder is anyone's once no swap is left to undo: kept files take their
  // names inside the swap.
  const fs::path work = folder / kRollbackFolderName;
  fs::remove_all(work, ec);
  fs::create_directories(work, ec);
  if (ec) return VE_FOLDER_NOT_FOUND;
  VError err = VE_OK;
  std::string copy, external;
  if (rebuild) {
    copy = (work / data.filename()).string();
  } else {
    err = RestoreInto(request, work / "restored");
    if (err == VE_OK) {
      copy = FindRestored(work / "restored", data.filename().string(), false);
      if (copy.empty()) err = VE_FILE_NOT_FOUND;  // an archive without this data file
      external = FindRestored(work / "restored", data.stem().string() + ".ExternalData", true);
    }
  }
  std::string journalPlace;
  if (err == VE_OK) NoteBackupStep("before-rollback-integration");
  if (err == VE_OK) err = BringForward(request, copy, &journalPlace, outProblem);
  if (err == VE_OK) NoteBackupStep("after-rollback-integration");
  if (err == VE_OK) err = FoldDataLog(request.structureFile, copy);
  if (err == VE_OK) err = DropFoldedLog(copy);
  const std::string suffix = request.suffix.empty() ? MakeTimestampSuffix() : request.suffix;
  const std::string keptData = MakeKeptName(request.dataFile, suffix);
  const bool hadData = fs::exists(fs::symlink_status(data, ec));
  // A damaged file's log goes first: beside the new file, even for a moment, it would be read
  // into it.
  std::vector<VDataSwapItem> items;
  if (unreadable)
    for (const char* companion : {"-wal", "-shm"})
      items.push_back({std::string(), request.dataFile + companion,
                       request.keepOld ? keptData + companion : (work / (std::string("previous") + companion)).string()});
  items.push_back({copy, request.dataFile, request.keepOld ? keptData : std::string()});
  // An index file beside the data describes the data it was made for, never the new file's.
  const std::string index = fs::path(data).replace_extension(".QzIndx").string();
  if (fs::exists(fs::symlink_status(index, ec)))
    items.push_back({std::string(), index,
                     request.keepOld ? MakeKeptName(index, suffix) : (work / "previous.QzIndx").string()});
  // The external data folder belongs to the data it goes with: one the backup did not have is
  // moved aside all the same.
  const std::string place = fs::path(data).replace_extension(".ExternalData").string();
  if (!external.empty())
    items.push_back({external, place, request.keepOld ? MakeKeptName(place, suffix) : std::string()});
  else if (!rebuild)
    items.push_back({std::string(), place,
                     request.keepOld ? MakeKeptName(place, suffix) : (work / "previous.ExternalData").string()});
  // The journal of what was rolled back is always kept.
  if (!journalPlace.empty())
    items.push_back({NewJournalBeside(journalPlace), journalPlace, MakeKeptName(journalPlace, suffix)});
  if (err == VE_OK && request.progress && request.progress->IsInterrupted()) err = VE_USER_ABORTED;
  if (err == VE_OK) err = SwapInFiles(folder.string(), items);
  if (err == VE_OK && outKept && request.keepOld && hadData) *outKept = keptData;
  // An undo that failed leaves its plan, and the files it needs here.
  if (fs::exists(folder / kDataSwapPlanName, ec)) return err;
  fs::remove_all(work, ec);
  if (!journalPlace.empty()) fs::remove(NewJournalBeside(journalPlace), ec);  // a journal never put in place
  return err;
}

namespace {

// A request that replaces the data file, its journal kept.
VRollbackRequest Replacing(const std::string& structureFile, const std::string& dataFile, bool keepOld, const std::string& suffix,
                           VProgressIndicator* progress) {
  VRollbackRequest request;
  request.structureFile = structureFile;
  request.dataFile = dataFile;
  request.keepOld = keepOld;
  request.newJournal = false;
  request.suffix = suffix;
  request.progress = progress;
  request.activity = "Replacing the data file";
  return request;
}

}  // namespace

VError RestoreDataFromBackup(const std::string& structureFile, const std::string& archive, const std::string& dataFile,
                             bool keepOld, const std::string& suffix, std::string* outKept, VProgressIndicator* progress) {
  if (archive.empty()) return VE_FILE_NOT_FOUND;
  VRollbackRequest request = Replacing(structureFile, dataFile, keepOld, suffix, progress);
  request.backupArchive = archive;
  return RunDataRollback(request, outKept);
}

VError RebuildDataFromJournal(const std::string& structureFile, const std::string& journal, const std::string& dataFile,
                              bool keepOld, const std::string& suffix, std::string* outKept, VProgressIndicator* progress,
                              std::string* outProblem) {
  if (journal.empty()) return VE_FILE_NOT_FOUND;
  VRollbackRequest request = Replacing(structureFile, dataFile, keepOld, suffix, progress);
  request.journal = journal;
  return RunDataRollback(request, outKept, outProblem);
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

std::vector<std::string> VRollbackSources::ListJournalArchives() const {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(destinationFolder, ec), end; !destinationFolder.empty() && !ec && it != end; it.increment(ec)) {
    std::string extension = it->path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    if (extension == ".QBL" && it->is_regular_file(ec)) names.push_back(it->path().filename().string());
  }
  // The folder's order is the file system's: the first of several names of one number is the
  // first in name order.
  std::sort(names.begin(), names.end());
  std::vector<std::string> listed = JournalArchivesToList(names, backupNumber);
  for (std::string& name : listed) name = (fs::path(destinationFolder) / name).string();
  return listed;
}

bool VRollbackSources::HasBackup() const {
  std::error_code ec;
  return !lastBackup.empty() && fs::is_regular_file(lastBackup, ec);
}

VRollbackSources RollbackSourcesOfDatabase(VQzDatabase* database) {
  VRollbackSources sources;
  CDBQzBase* engine = database && !database->IsRemote() ? database->GetEngineDatabase() : nullptr;
  if (!engine) return sources;
  sources.journal = engine->GetJournalPath();
  GetLastBackupPath(*database, sources.lastBackup);
  const VBackupSettings settings = GetDatabaseBackupSettings(*database);
  sources.destinationFolder = settings.destinationFolder;
  sources.backupNumber = settings.backupNumber;
  return sources;
}

VRollbackSources RollbackSourcesOfFiles(CDBQzBase* engine, const std::string& structureFile, const std::string& dataFile) {
  VRollbackSources sources;
  DBQzUUID link;
  if (engine && engine->HasDataFile() &&
      DBQzGetDataJournal(*engine, fs::path(dataFile).parent_path().string(), sources.journal, link) != VE_OK)
    sources.journal.clear();
  VBackupSettings settings;
  settings.SetDefaults(fs::path(structureFile).parent_path().string());
  if (LoadBackupSettingsFile(GetBackupSettingsPath(structureFile), structureFile, dataFile, settings) == VE_OK)
    sources.lastBackup = settings.lastBackupPath;
  sources.destinationFolder = settings.destinationFolder;
  sources.backupNumber = settings.backupNumber;
  return sources;
}
