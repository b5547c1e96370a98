#include "maintenance/CompactDataTools.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <vector>

#include "app/base/VQzLocalizationManager.h"
#include "maintenance/VDataFileMaintenance.h"
#include "maintenance/center/VMaintenanceCenter.h"
#include "maintenance/archive/VFileDurability.h"
#include "platform/fenestra/VFileDialog.h"
#include "platform/fundus/VValueBag.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/DBQzErrors.h"
#include "platform/storex/DBQzJournal.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

void (*gStepHook)(const char*) = nullptr;

void Reached(const char* step) {
  if (gStepHook) gStepHook(step);
}

VString Localized(sLONG list, sLONG index) {
  VString out;
  GetIndexedStringOrRef(list, index, out);
  return out;
}

std::string StemOf(const std::string& path) { return fs::path(path).stem().string(); }

}  // namespace

std::string ChooseDataToolFile(const char* extension, const std::string& folder) {
  VGetFileDialog dialog;
  dialog.SetFileTypes({extension});
  if (!folder.empty()) dialog.SetDefaultFolder(VFilePath(VString((folder + "/").c_str())));
  VFilePath chosen;
  return dialog.Run(chosen) ? chosen.GetPosixPathUTF8() : std::string();
}

std::string DatedDataToolFolderName(bool repair) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, " %d-%02d-%02d %02d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return Localized(1012, repair ? 70 : 69).ToUTF8() + stamp;
}

std::string MakeNewFolder(const fs::path& parent, const std::string& name, std::error_code& ec) {
  // Made, never joined: a folder already there belongs to another run, which may need it.
  fs::path candidate = parent / name;
  for (int n = 1; n < 10000; ++n) {
    ec.clear();
    if (fs::create_directory(candidate, ec)) return candidate.string();
    if (ec) return std::string();
    candidate = parent / (name + "_" + std::to_string(n));
  }
  ec = std::make_error_code(std::errc::file_exists);
  return std::string();
}

void CompactDataTools::SetStepHook(void (*hook)(const char*)) { gStepHook = hook; }

// The source stays at its path until the copy replaces it: it is filed in the archive as a second
// name of the same file, then the copy is renamed over the path in one step.
VError CompactDataTools::ArchiveSource(const std::string& source, const std::string& archived) {
  std::error_code ec;
  fs::create_hard_link(source, archived, ec);
  if (ec) {
    // Another volume: a copy, on disk before the source is replaced.
    if (CopyFileDurably(source, archived, &ec)) ec.clear();
  }
  if (!ec) SyncParentFolder(archived);
  if (ec == std::errc::no_space_on_device) return MakeDBError(kDBErr_DiskFull);
  return ec ? MakeVError(kCOMPONENT_NEXA, 600) : VE_OK;
}

// The copy takes the source's name in one step. From another volume it is first copied beside the
// source, which stays whole until that copy is: a volume without room for both keeps the source.
VError CompactDataTools::PlaceCopy(const std::string& source) {
  std::error_code ec;
  fs::rename(fTarget, source, ec);
  if (!ec) return VE_OK;
  if (ec != std::errc::cross_device_link) return VE_FILE_NOT_FOUND;
  const std::string beside = UniqueFileInFolder(fs::path(source).parent_path().string(), "_" + fs::path(fTarget).filename().string());
  std::error_code copyError;
  if (!CopyFileDurably(fTarget, beside, &copyError)) {
    // A full volume may only show as a write-back error of the sync: its room says it.
    std::error_code sizeError;
    const uintmax_t needed = fs::file_size(fTarget, sizeError);
    const fs::space_info room = fs::space(fs::path(source).parent_path(), sizeError);
    const bool full = copyError == std::errc::no_space_on_device || (!sizeError && room.available < needed);
    return full ? MakeDBError(kDBErr_DiskFull) : MakeVError(kCOMPONENT_NEXA, 600);
  }
  fs::rename(beside, source, ec);
  if (ec) {
    fs::remove(beside, ec);
    return VE_FILE_NOT_FOUND;
  }
  fs::remove(fTarget, ec);
  return VE_OK;
}

namespace {

// The repair page, while the center shows it: a repair run works with it.
MSC_Repair* ShownRepairPage() {
  MSC_Verify* page = GetCurrentMaintenancePage();
  return page && page->GetDialog() ? dynamic_cast<MSC_Repair*>(page) : nullptr;
}

}  // namespace

// The data tables of the data file listed on the repair page, under a new analysis handle; the
// page's previous one is let go of first.
VError CompactDataTools::AnalyseForRepairPage() {
  CDBQzBase* base = GetMaintenance()->GetBase();
  MSC_Repair* page = ShownRepairPage();
  if (page && page->GetMatchingHandle()) {
    base->ReleaseDataTableMatching(page->GetMatchingHandle());
    page->DropMatching();
  }
  Reached("scanning");
  VValueBag tables;
  sLONG handle = 0;
  // The page's thermometer follows the reading, and its stop ends it.
  const VError err = base->AnalyseDataTables(GetDataPath(), tables, handle, [this](sLONG8 current, sLONG8 total) {
    ReportProgress(current, total);
    return !IsCanceled();
  });
  if (err != VE_OK) {
    // Stopped by the user, it failed at nothing.
    if (!IsDBError(err, kDBErr_Interrupted)) ReportError("The data tables could not be analysed, error code is %d", err);
    return err;
  }
  // The page may have closed during the reading: nobody to choose from it.
  if (!page || page != ShownRepairPage()) return base->ReleaseDataTableMatching(handle);
  page->SetMatchingHandle(handle);
  page->LoadDataTables(tables, base);
  return VE_OK;
}

// The records of each data table into the table the user matched it with on the repair page.
VError CompactDataTools::RepairByTags() {
  MSC_Repair* page = ShownRepairPage();
  if (!page || !page->GetMatchingHandle()) {
    const VError err = MakeDBError(kDBErr_InvalidArgument);
    ReportError("No analysis of the data tables to recover the records by, error code is %d", err);
    return err;
  }
  VValueBag answer;
  page->BuildTableMatching(answer);
  std::map<sLONG, sLONG> matching;
  for (VIndex i = 1; i <= answer.GetElementsCount(VString("matching_datatable")); ++i) {
    const VValueBag* row = answer.GetElement(VString("matching_datatable"), i);
    sLONG table = -1, datatable = -1;
    row->GetLong(VString("table_num"), table);
    row->GetLong(VString("datatable_num"), datatable);
    if (datatable > 0) matching[datatable] = table;
  }
  CDBQzBase* base = GetMaintenance()->GetBase();
  const sLONG handle = page->GetMatchingHandle();
  const VError err = GetMaintenance()->RepairByTagsInto(fTarget, matching, handle);
  base->ReleaseDataTableMatching(handle);
  page->DropMatching();
  return err;
}

namespace {
sLONG8 gLastRepairBefore = -1, gLastRepairKept = -1, gLastRepairSkipped = 0, gLastRepairMended = 0;

// In the run's archive folder: its process, its operation, the file it works on, its copy and
// the second name it files that file under, one a line.
constexpr const char* kRunMarkName = ".run.lock";

std::string MarkText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}
}  // namespace

void CompactDataTools::MarkRun(const std::string& source, const std::string& archived) {
  if (fArchiveFolder.empty()) return;
  if (fRunMark < 0) {
    fRunMarkPath = (fs::path(fArchiveFolder) / kRunMarkName).string();
    fRunMark = ::open(fRunMarkPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // Without a mark the run goes on: a death would only leave its copy behind, as before.
    if (fRunMark < 0) return;
    if (::flock(fRunMark, LOCK_EX | LOCK_NB) != 0) {
      ::close(fRunMark);
      fRunMark = -1;
      return;
    }
  }
  const std::string text =
      MarkText({std::to_string(::getpid()), GetOperationName(), source, fTarget, archived});
  if (::ftruncate(fRunMark, 0) == 0 && ::pwrite(fRunMark, text.data(), text.size(), 0) == ssize_t(text.size()))
    ::fsync(fRunMark);
}

// Dropped before the copy takes the file's place: from then on the folder is the archive of the
// old data and nothing in it may go.
void CompactDataTools::DropRunMark() {
  if (fRunMark < 0) return;
  ::unlink(fRunMarkPath.c_str());
  ::close(fRunMark);
  fRunMark = -1;
}

void CompactDataTools::RemoveDeadRunsLeftovers() {
  if (fArchiveFolder.empty()) return;
  const fs::path parent = fs::path(fArchiveFolder).parent_path();
  std::error_code ec;
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fileError;
    const fs::path folder = it->path();
    const fs::path mark = folder / kRunMarkName;
    if (!it->is_directory(fileError) || fs::equivalent(folder, fArchiveFolder, fileError) ||
        !fs::is_regular_file(mark, fileError))
      continue;
    const int fd = ::open(mark.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    // Locked: its run goes on, in this process or another.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    std::string text(4096, '\0');
    const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
    text.resize(n > 0 ? size_t(n) : 0);
    std::vector<std::string> lines;
    for (size_t start = 0, stop; start < text.size(); start = stop + 1) {
      stop = text.find('\n', start);
      if (stop == std::string::npos) stop = text.size();
      lines.push_back(text.substr(start, stop - start));
    }
    lines.resize(5);
    const std::string& operation = lines[1];
    const std::string &source = lines[2], &target = lines[3], &archived = lines[4];
    const char* what = operation == "Repair" ? "A repair" : "A compaction";
    auto removed = [&](const std::string& path) {
      std::error_code removeError;
      if (path.empty() || !fs::exists(fs::symlink_status(path, removeError)) || !fs::remove(path, removeError)) return;
      WriteInfo(VString((std::string(what) + " that did not end (process " + lines[0] + ") left " + path + ": removed").c_str()));
    };
    // Its copy never took the file's place, which still holds the data: the copy, what SQLite
    // wrote beside it and the second name of the file are of no more use. Files that are not
    // its own stay, and so does the folder when they are there.
    const auto inFolder = [&](const std::string& path) {
      std::error_code pathError;
      return !path.empty() && fs::equivalent(fs::path(path).parent_path(), folder, pathError);
    };
    if (!source.empty() && fs::is_regular_file(source, fileError)) {
      // A repair that makes a damaged first page again reads from a second copy beside its own.
      if (inFolder(target))
        for (const std::string& copy : {target, target + ".read"})
          for (const char* suffix : {"", "-journal", "-wal", "-shm"}) removed(copy + suffix);
      if (inFolder(archived)) removed(archived);
    }
    ::unlink(mark.c_str());
    ::close(fd);
    if (fs::is_empty(folder, fileError) && fs::remove(folder, fileError))
      WriteInfo(VString((std::string(what) + " that did not end left the folder " + folder.string() + ": removed").c_str()));
  }
}

sLONG8 CompactDataTools::GetLastRepairMended() { return gLastRepairMended; }

void CompactDataTools::GetLastRepairCounts(sLONG8& outBefore, sLONG8& outKept, sLONG8& outSkipped) {
  outBefore = gLastRepairBefore;
  outKept = gLastRepairKept;
  outSkipped = gLastRepairSkipped;
}

VError CompactDataTools::Run() {
  // The page lives on while the run is in its click, even once its window closed under the run.
  struct StRepairEnded {
    MSC_Repair* page;
    ~StRepairEnded() {
      if (page) page->RepairEnded();
    }
  } ended{fRepair ? ShownRepairPage() : nullptr};
  if (ended.page) ended.page->RepairStarted();
  VDataFileMaintenance* m = GetMaintenance();
  const std::string source = IsStructureMode() ? GetStructurePath() : GetDataPath();
  const bool byTags = fRepair && fHeaderScan && !IsStructureMode();
  if (byTags && fScanOnly) {
    const VError err = AnalyseForRepairPage();
    ReportDone(0);
    return err;
  }
  // The mark goes with the run, whichever way it ends.
  struct StRunMark {
    CompactDataTools* tool;
    ~StRunMark() { tool->DropRunMark(); }
  } marked{this};
  if (fArchiveProblem == VE_OK) {
    RemoveDeadRunsLeftovers();
    MarkRun(source, std::string());
  }
  OpenLogStep(Localized(8000, fRepair ? 9 : 6));
  VError err = fArchiveProblem;
  // A full volume is said as such: the data file is not damaged for it.
  std::string fullVolume;  // where the copy found no room, for the failure's own line
  auto saidFull = [&](const std::string& file, const char* what) {
    fullVolume = DescribeFullVolume(file);
    const std::string code = std::to_string(ErrorCode(err));
    ReportErrorText(VString((std::string(what) + ": " + fullVolume + ", error code is " + code).c_str()));
  };
  if (err != VE_OK) {
    ReportErrorText(VString((fArchiveProblemText + ", error code is " + std::to_string(ErrorCode(err))).c_str()));
  } else if (!byTags && !IsStructureMode() && m->BelongsToAnotherStructure()) {
    // Its records would go into tables of another meaning under this structure's names.
    err = MakeDBError(kDBErr_WrongStructure);
    ReportError(fRepair ? "The data file does not belong to this structure: it cannot be repaired, error code is %d"
                        : "The data file does not belong to this structure: it cannot be compacted, error code is %d",
                err);
  } else if (std::string why; !fRepair && !IsStructureMode() && (err = m->FindWhyNotVerifiable(why)) != VE_OK) {
    // SQLite takes an empty file for an empty database: its copy would stand in for no data file.
    ReportErrorText(VString(("The data file cannot be compacted: " + why + " (error code " +
                             std::to_string(ErrorCode(err)) + ")").c_str()));
  } else if (!fRepair && (err = m->PreCompactionCheck()) != VE_OK) {
    if (IsDBError(err, kDBErr_DiskFull))
      saidFull(source, "The data file cannot be checked before it is compacted");
    else if (IsDBError(err, kDBErr_DamagedDataFile))
      ReportError("The data file is damaged: it cannot be compacted, error code is %d", err);
    else
      ReportError("The data file cannot be checked before it is compacted, error code is %d", err);
  } else {
    err = byTags ? RepairByTags() : fRepair ? m->RepairInto(fTarget) : m->CompactInto(fTarget);
    if (err != VE_OK) {
      const bool canceled = IsCanceled();
      if (IsDBError(err, kDBErr_DiskFull) && !canceled)
        // The folder chosen, not the one made for the run, which goes with it.
        saidFull(fArchiveFolder.empty() ? fTarget : fArchiveFolder,
                 fRepair ? "The repaired copy cannot be written" : "The compacted copy cannot be written");
      else if (canceled)
        ReportFailure(fRepair ? "The repair was canceled" : "The compaction was canceled", err);
      else
        ReportFailure(fRepair ? "The repaired copy cannot be made" : "The compacted copy cannot be made", err);
      if (canceled)
        WriteLocalizedError(ErrorCode(err),
                            fRepair ? ":xliff:Exe_RepairingFailedUserCanceled" : ":xliff:Exe_CompactingFailedUsertCanceled",
                            fRepair ? "Repair failed because user canceled it. The original data was not replaced."
                                    : "Compact failed because user canceled it. The original data was not replaced.");
      else
        WriteLocalizedError(ErrorCode(err), fRepair ? ":xliff:Exe_RepairingFailed" : ":xliff:Exe_CompactingFailed",
                            fRepair ? "Repair failed. The original data was not replaced."
                                    : "Compact failed. The original data was not replaced.",
                            fullVolume.empty() ? GetDataToolErrorText(err) : fullVolume);
    }
  }
  if (err == VE_OK && fRepair) {
    gLastRepairBefore = m->GetRecordsBeforeRepair();
    gLastRepairKept = m->GetRecordsRepaired();
    gLastRepairSkipped = m->GetRecordNumbersSkipped();
    gLastRepairMended = m->GetRecordsMended();
  }
  if (err == VE_OK) {
    Reached("copied");
    // The copy takes the place of the file: whoever could not read that file cannot read it either.
    std::error_code modeError;
    fs::permissions(fTarget, fs::status(source).permissions() & fs::perms::mask, fs::perm_options::replace, modeError);
    // The records a repair moved or left out are no longer those the journal's operations were
    // made on: replayed onto a backup, it would give neither file. It is filed with the old data.
    const std::string journal = fRepair && !IsStructureMode() ? m->GetJournalFile() : std::string();
    // The data file alone holds the data now; what SQLite kept beside it is of no more use.
    m->Close();
    for (const char* suffix : {"-wal", "-shm"}) fs::remove(source + suffix);
    if (!fArchiveFolder.empty()) {
      const std::string archived = UniqueFileInFolder(fArchiveFolder, source);
      MarkRun(source, archived);
      OpenLogStep(Localized(8009, 4));
      err = LogMove(source, archived, [&] { return ArchiveSource(source, archived); });
      if (IsDBError(err, kDBErr_DiskFull)) saidFull(archived, "The data file cannot be filed");
      CloseLogStep();
      if (err == VE_OK) Reached("archived");
      if (err == VE_OK && fReplaceSource) {
        DropRunMark();
        OpenLogStep(Localized(8009, 5));
        err = LogMove(fTarget, source, [&] { return PlaceCopy(source); });
        if (IsDBError(err, kDBErr_DiskFull))
          saidFull(source, fRepair ? "The repaired copy cannot take the data file's place"
                                   : "The compacted copy cannot take the data file's place");
        CloseLogStep();
        if (err == VE_OK) {
          SyncParentFolder(source);
          Reached("swapped");
        }
      }
      // Values stored outside the data file follow it; the copy's own, when the engine made
      // one, take their place. A repair by tags makes none: the values stay where they are.
      const fs::path folder = fs::path(source).parent_path();
      const std::string external = (folder / (StemOf(source) + ".ExternalData")).string();
      if (err == VE_OK && !byTags && fs::is_directory(external))
        MoveFolderLogged(external, (fs::path(fArchiveFolder) / (StemOf(archived) + ".ExternalData")).string());
      const std::string copied = (fs::path(fArchiveFolder) / (StemOf(fTarget) + ".ExternalData")).string();
      if (err == VE_OK && !byTags && fs::is_directory(copied)) MoveFolderLogged(copied, external);
      std::error_code ec;
      if (err == VE_OK && fReplaceSource && !journal.empty() && fs::is_regular_file(journal, ec)) {
        OpenLogStep(Localized(8009, 11));
        const VError filed = MoveFileLogged(journal, UniqueFileInFolder(fArchiveFolder, journal));
        CloseLogStep();
        // The repaired data go on with a journal of their own in its place, begun at them (of
        // another link: the old one's operations are never integrated into them).
        CDBQzBase* base = m->GetBase();
        if (filed == VE_OK && base && !base->HasDataFile() && base->OpenDataFile(source, true) == VE_OK) {
          DBQzCreateJournal(*base, journal, false);
          base->CloseDataFile();
        }
      }
      const std::string index = (folder / (StemOf(source) + ".QzIndx")).string();
      if (err == VE_OK && fs::exists(index)) {
        OpenLogStep(Localized(8009, 6));
        VError moved = MoveFileLogged(index, UniqueFileInFolder(fArchiveFolder, index));
        CloseLogStep();
        const std::string newIndex = (fs::path(fArchiveFolder) / (StemOf(fTarget) + ".QzIndx")).string();
        if (moved == VE_OK && fReplaceSource && fs::exists(newIndex)) {
          OpenLogStep(Localized(8009, 7));
          MoveFileLogged(newIndex, index);
          CloseLogStep();
        }
      }
    }
    if (fs::exists(fTarget) && fReplaceSource) fs::remove(fTarget);
  }
  CloseLogStep();
  ReportDone(0);
  return err;
}

VError CompactDataFile(const std::string& structurePath, std::string& ioDataPath, std::string* ioArchivePath,
                       sLONG options, const VString& progressMethod, VDBLanguageContext* context, std::string* outWhy) {
  const bool repair = options & CompactDataTools::kOptionRepair;
  const bool archiveMode = (options & (CompactDataTools::kOptionHeaderScan | CompactDataTools::kOptionScanOnly)) !=
                           (CompactDataTools::kOptionHeaderScan | CompactDataTools::kOptionScanOnly);
  auto fail = [&](VError err) {
    if (ioArchivePath) ioArchivePath->clear();
    return err;
  };
  // A file not there, named.
  auto missing = [&](const char* what, const std::string& path) {
    if (outWhy)
      *outWhy = path.empty() ? std::string("No ") + what + " was chosen" : std::string("The ") + what + " " + path + " does not exist";
    return fail(MakeVError(kCOMPONENT_NEXA, 205));
  };
  const std::string structurePathChosen = structurePath.empty() ? ChooseDataToolFile("QZB", std::string()) : structurePath;
  if (structurePathChosen.empty() || !fs::is_regular_file(structurePathChosen))
    return missing("structure file", structurePathChosen);
  const fs::path structure = fs::absolute(structurePathChosen);
  fs::path data;
  if (!(options & CompactDataTools::kOptionStructure)) {
    if (ioDataPath.empty()) ioDataPath = ChooseDataToolFile("QZD", structure.parent_path().string());
    if (ioDataPath.empty()) return missing("data file", std::string());
    data = fs::path(ioDataPath).has_parent_path() ? fs::absolute(ioDataPath) : structure.parent_path() / ioDataPath;
    if (!fs::is_regular_file(data)) return missing("data file", data.string());
  }
  const fs::path source = (options & CompactDataTools::kOptionStructure) ? structure : data;

  // Refused before it begins, the run is logged all the same, saying why.
  auto refuse = [&](const std::string& why, VError err = MakeVError(kCOMPONENT_NEXA, 650)) {
    CompactDataTools refused(structure.string(), data.string(), std::string(), nullptr);
    refused.SetRepair(repair);
    refused.SetStructureMode(options & CompactDataTools::kOptionStructure);
    const std::string problem = why + ": the original data was not replaced";
    refused.SetArchiveProblem(err, problem);
    refused.Execute(context);
    // A run without its log never said why it was refused: both are told.
    const std::string said = refused.GetLastErrorText().ToUTF8();
    if (outWhy) *outWhy = said.rfind(problem, 0) == 0 ? said : said.empty() ? problem : problem + "; " + said;
    return fail(err);
  };
  // The copy takes the file's place in its folder.
  if (IsOnReadOnlyVolume(source.string()))
    return refuse(std::string("The ") + (source == structure ? "structure file " : "data file ") + source.string() +
                      " is on a read-only volume: it cannot be " + (repair ? "repaired" : "compacted"),
                  MakeDBError(kDBErr_DataReadOnly));
  std::string archive;
  if (archiveMode) {
    fs::path chosen;
    if (!ioArchivePath) {
      chosen = structure.parent_path();
    } else if (ioArchivePath->empty()) {
      VGetFileDialog dialog;
      dialog.SetFlags(kFileDialogChooseFolder);
      VString prompt;
      GetLocalizedStringByKeyString(VString("MSC4_SelectTheBackupFolder"), prompt);
      dialog.SetMessage(prompt);
      dialog.SetDefaultFolder(VFilePath(VString((source.parent_path().string() + "/").c_str())));
      VFilePath folder;
      if (!dialog.Run(folder)) return fail(MakeVError(kCOMPONENT_NEXA, 6));
      chosen = folder.GetPosixPathUTF8();
    } else {
      chosen = *ioArchivePath;
      if (!fs::is_directory(chosen)) return refuse("The folder " + chosen.string() + " does not exist");
    }
    const std::string name = DatedDataToolFolderName(repair);
    std::error_code ec;
    const std::string folder = MakeNewFolder(chosen, name, ec);
    // A read-only volume is said as such, under the code of a file that cannot be written.
    if (folder.empty() && ec == std::errc::read_only_file_system)
      return refuse("The folder " + name + " cannot be made in " + chosen.string() + ": its volume is read-only",
                    MakeDBError(kDBErr_DataReadOnly));
    if (folder.empty())
      return refuse("The folder " + name + " cannot be made in " + chosen.string() + " (" + ec.message() + ")");
    archive = fs::absolute(folder).string();
  }
  // A run killed within the same second left its copy in the same folder: the copy gets a new name.
  const std::string target = archiveMode ? UniqueFileInFolder(archive, "_" + source.filename().string()) : std::string();
  CompactDataTools tool(structure.string(), data.string(), target, nullptr);
  tool.SetRepair(repair);
  tool.SetHeaderScan(options & CompactDataTools::kOptionHeaderScan);
  tool.SetScanOnly(options & CompactDataTools::kOptionScanOnly);
  tool.SetStructureMode(options & CompactDataTools::kOptionStructure);
  tool.SetArchiveFolder(archive);
  tool.SetReplaceSource(true);
  tool.SetProgressMethod(progressMethod);
  VError err = tool.Execute(context);
  // A failed run leaves no folder of its own: what it filed there is a second name or a copy of
  // the file still in place.
  std::error_code ec;
  if (err != VE_OK && !archive.empty() && fs::is_regular_file(source, ec)) fs::remove_all(archive, ec);
  if (outWhy) *outWhy = err != VE_OK ? tool.GetLastErrorText().ToUTF8() : std::string();
  if (!data.empty()) ioDataPath = data.string();
  if (ioArchivePath) *ioArchivePath = err == VE_OK ? archive : std::string();
  return err;
}
