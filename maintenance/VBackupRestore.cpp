#include "maintenance/VBackupRestore.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "app/base/VQzLocalizationManager.h"
#include "database/QzEngineErrors.h"
#include "maintenance/VBackupRun.h"
#include "maintenance/archive/VArchiveStreamWrapper.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/DBQzErrors.h"
#include "platform/storex/DBQzJournal.h"
#include "platform/storex/DBQzJournalLog.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzFileDialog.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzRuntimeErrorDialog.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

constexpr sLONG kBackupRestoreStrings = 3100;
constexpr sLONG kBackupRestoredText = 80, kBackupRestoreFailedText = 83;
constexpr sLONG kIntegrateQuestion = 134, kAnotherJournalQuestion = 135, kChooseJournalPrompt = 136;

sLONG gRestoreProcess = 0;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

VString BackupString(sLONG index) {
  VString text;
  GetIndexedStringOrRef(kBackupRestoreStrings, index, text);
  return text;
}

void ReaderProgress(sLONG action, sLONG8 current, sLONG8 total, bool&) {
  if (action == 2 && total > 0 && current * 2 >= total) NoteBackupStep("restore-middle");
  YieldToSchedulerIfDue();
}

// The extraction's percent done goes to `progress` (when given), which answers true to stop it.
void WatchExtraction(VArchiveUnStreamWrapper& reader, const std::function<bool(sLONG percent)>& progress) {
  reader.SetProgressCallBack([progress](sLONG action, sLONG8 current, sLONG8 total, bool& stop) {
    ReaderProgress(action, current, total, stop);
    if (progress && action == 2 && progress(total > 0 ? sLONG(current * 100 / total) : 0)) stop = true;
  });
}

// The extraction's files move into `destination` only once all of them came out whole, and none
// of them takes the place of something there.
VError MoveIntoPlace(const fs::path& temporary, const fs::path& destination) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(destination, ec))) {
    fs::create_directories(destination.parent_path(), ec);
    return std::rename(temporary.c_str(), destination.c_str()) == 0 ? VE_OK : VE_FILE_CANNOT_RENAME;
  }
  if (!fs::is_directory(fs::symlink_status(destination, ec))) return VE_FILE_ALREADY_EXISTS;
  std::vector<fs::path> names;
  for (fs::directory_iterator it(temporary, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename());
    if (fs::exists(fs::symlink_status(destination / names.back(), ec))) return VE_FILE_ALREADY_EXISTS;
  }
  for (const fs::path& name : names)
    if (std::rename((temporary / name).c_str(), (destination / name).c_str()) != 0) return VE_FILE_CANNOT_RENAME;
  fs::remove_all(temporary, ec);
  return VE_OK;
}

// Reads the catalog, lets `choose` clear extract flags, extracts the flagged entries beside the
// destination and moves them into place; the entries' files are named where they end up.
VError ExtractIntoPlace(VArchiveUnStreamWrapper& reader, const std::string& destination,
                        const std::function<void(std::vector<VArchiveEntry>&)>& choose, std::string* data,
                        std::string* structure) {
  std::error_code ec;
  fs::path into = fs::path(destination).lexically_normal();
  if (into.filename().empty()) into = into.parent_path();
  const fs::path temporary = into.string() + ".restoring";
  fs::remove_all(temporary, ec);  // what a crashed restore left
  reader.SetDestinationFolder(temporary.string());
  VError err = reader.ProceedCatalog();
  if (err == VE_OK) {
    if (choose) choose(reader.GetCatalog());
    err = reader.ProceedFile();
  }
  if (err == VE_OK) {
    // The files come back with the archive's permissions, which are the data file's (their owner
    // may still write them: the data file is opened for writing).
    struct stat archive{};
    if (::stat(reader.GetSourceFile().c_str(), &archive) == 0)
      for (fs::recursive_directory_iterator it(temporary, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec))
          fs::permissions(it->path(), fs::perms((archive.st_mode & 0777) | S_IRUSR | S_IWUSR), fs::perm_options::replace, ec);
    ec.clear();
    err = MoveIntoPlace(temporary, into);
  }
  if (err != VE_OK) {
    fs::remove_all(temporary, ec);
    return err;
  }
  for (std::string* file : {data, structure})
    if (file && !file->empty()) *file = (into / fs::path(*file).lexically_relative(temporary)).string();
  return VE_OK;
}

// Asks for journal files one after the other and integrates each into the restored data.
void IntegrateChosenJournals(const std::string& structure, const std::string& data) {
  VError err = VE_OK;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(structure, true, err);
  if (base && !data.empty() && fs::exists(data)) err = base->OpenDataFile(data, true);
  for (;;) {
    std::vector<VFilePath> chosen;
    if (!ShowFileDialog(VFilePath(VString(fs::path(data).parent_path().string().c_str())), VString(),
                        VString("qbl;journal"), BackupString(kChooseJournalPrompt), 0, chosen, 0))
      break;
    const std::string journal = chosen.front().GetPosixPathUTF8();
    sLONG8 count = 0;
    std::string problem;
    VError integrated = base && base->HasDataFile() ? IntegrateJournalFile(journal, *base, 0, 0, &count, &problem)
                                                    : (err != VE_OK ? err : MakeDBError(kDBErr_NoDataFile));
    if (integrated != VE_OK) {
      PushEngineError(integrated, VString(journal.c_str()), VString(problem.c_str()));
      ShowRuntimeErrorDialog(nullptr);
      break;
    }
    std::string question = BackupString(kAnotherJournalQuestion).ToUTF8();
    if (size_t at = question.find("{count}"); at != std::string::npos) question.replace(at, 7, std::to_string(count));
    if (!AskConfirmation(0, VString(question.c_str()))) break;
  }
  if (base) base->Close();
}

}  // namespace

sLONG GetRestoreProcessNumber() { return gRestoreProcess; }
void SetRestoreProcessNumber(sLONG number) { gRestoreProcess = number; }

namespace {

// Every external data entry goes by the first one's stored path, cut after ".ExternalData/".
std::string ExternalDataKey(const VArchiveEntry& first) {
  std::string key = first.IsFolder() ? first.GetStoredPath() + "/" : first.GetStoredPath();
  if (size_t at = key.find(".ExternalData/"); at != std::string::npos) key.resize(at + 14);
  return key;
}

}  // namespace

std::vector<std::string> ListRestoreEntries(const std::vector<VArchiveEntry>& catalog) {
  std::vector<std::string> rows;
  bool external = false;
  for (const VArchiveEntry& entry : catalog) {
    if (entry.GetExtra() != "ED") {
      rows.push_back(entry.GetStoredPath());
    } else if (!external) {
      external = true;
      rows.push_back(ExternalDataKey(entry));
    }
  }
  return rows;
}

void ChooseRestoreEntries(std::vector<VArchiveEntry>& catalog, bool integrateJournal, const std::set<std::string>& unchecked,
                          std::string* outData, std::string* outStructure) {
  std::string externalKey;
  for (VArchiveEntry& entry : catalog) {
    const std::string& extra = entry.GetExtra();
    if (integrateJournal && (extra == "DataFile" || extra == "StructFile" || extra == "ED")) {
      if (extra == "DataFile" && outData) *outData = entry.GetFile();
      if (extra == "StructFile" && outStructure) *outStructure = entry.GetFile();
      continue;
    }
    std::string key = entry.GetStoredPath();
    if (extra == "ED") {
      if (externalKey.empty()) externalKey = ExternalDataKey(entry);
      key = externalKey;
    }
    if (unchecked.count(key)) entry.SetExtractFlag(false);
  }
}

void RunRestore(const VBackupRestoreTaskParam& param) {
  VArchiveUnStreamWrapper reader;
  reader.SetSourceFile(param.archive);
  WatchExtraction(reader, param.progress);
  std::string data, structure;
  VError err = ExtractIntoPlace(
      reader, param.destination,
      [&](std::vector<VArchiveEntry>& catalog) {
        ChooseRestoreEntries(catalog, param.integrateJournal, param.unchecked, &data, &structure);
      },
      &data, &structure);
  const bool errorsShown = !ShowRuntimeErrorDialog(nullptr);
  if ((errorsShown || err != VE_OK) && err != VE_ARCHIVE_STOPPED)
    ShowAlert(BackupString(kBackupRestoreFailedText), 0);
  if (err == VE_OK && !errorsShown) {
    if (!param.integrateJournal) {
      ShowAlert(BackupString(kBackupRestoredText), 0);
    } else if (AskConfirmation(0, BackupString(kIntegrateQuestion))) {
      IntegrateChosenJournals(structure.empty() ? param.structureFile : structure, data);
    }
  } else if (err == VE_OK && param.integrateJournal) {
    IntegrateChosenJournals(structure.empty() ? param.structureFile : structure, data);
  }
  gRestoreProcess = 0;
}

VError RestoreArchiveInto(const std::string& archive, const std::string& destination,
                          const std::function<bool(sLONG percent)>& progress) {
  if (destination.empty()) return VE_FILE_NOT_FOUND;
  VArchiveUnStreamWrapper reader;
  reader.SetSourceFile(archive);
  WatchExtraction(reader, progress);
  return ExtractIntoPlace(reader, destination, nullptr, nullptr, nullptr);
}

sLONG8 GetArchiveContentsSize(const std::string& archive) {
  VArchiveUnStreamWrapper reader;
  reader.SetSourceFile(archive);
  if (reader.ProceedCatalog() != VE_OK) return -1;
  sLONG8 total = 0;
  for (const VArchiveEntry& entry : reader.GetCatalog())
    if (!entry.IsFolder()) total += entry.GetSize();
  return total;
}

VError IntegrateJournalFile(const std::string& journal, CDBQzBase& engine, sLONG8 first, sLONG8 last, sLONG8* outCount,
                            std::string* outProblem) {
  if (outCount) *outCount = 0;
  std::string file = journal;
  fs::path path(journal);
  if (Lower(path.extension().string()) == ".qbl") {
    fs::path folder = path.parent_path() / (path.stem().string() + ".integrate");
    std::error_code ec;
    fs::remove_all(folder, ec);
    VArchiveUnStreamWrapper reader;
    reader.SetSourceFile(journal);
    reader.SetDestinationFolder(folder.string());
    if (VError err = reader.Proceed(); err != VE_OK) return err;
    file.clear();
    for (const VArchiveEntry& entry : reader.GetCatalog())
      if (!entry.IsFolder()) {
        file = entry.GetFile();
        break;
      }
    if (file.empty()) return VE_FILE_NOT_FOUND;
  }
  // A dated copy first: the journal as it was stays whatever the integration does.
  const fs::path source(file), copy = MakeKeptName(file, MakeTimestampSuffix());
  std::error_code ec;
  fs::copy_file(source, copy, fs::copy_options::overwrite_existing, ec);
  if (ec) return VE_FILE_CANNOT_CREATE;
  return IntegrateJournalOfData(file, engine, first, last, outCount, -1, nullptr, outProblem);
}

VError IntegrateJournalOfData(const std::string& journal, CDBQzBase& engine, sLONG8 first, sLONG8 last, sLONG8* outCount,
                              sLONG8 lastChanges, VProgressIndicator* progress, std::string* outProblem) {
  if (outCount) *outCount = 0;
  if (outProblem) outProblem->clear();
  DBQzJournalHeader header;
  if (VError err = DBQzReadJournalHeader(journal, header); err != VE_OK) return err;
  std::string current;
  DBQzUUID link;
  DBQzGetDataJournal(engine, std::string(), current, link);
  if (link != header.dataLink) {
    if (outProblem) *outProblem = "the journal " + journal + " belongs to another data file";
    return MakeDBError(kDBErr_JournalOfOtherData);
  }
  VError err = engine.IntegrateJournal(journal, first, last, outCount, lastChanges, progress);
  std::string problem = DBQzTakeJournalProblem();
  if (outProblem) *outProblem = problem;
  return err;
}
