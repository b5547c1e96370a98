#include "maintenance/conversion/wizard/VLegacyStructureConversion.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <filesystem>
#include <system_error>
#include <vector>

#include "database/VDatabaseStartupParameters.h"
#include "database/VQzDatabase.h"
#include "maintenance/conversion/VDatabaseConversion.h"
#include "maintenance/conversion/VDatabaseConverter2004.h"
#include "maintenance/conversion/wizard/VImportLegacyDataParser.h"
#include "maintenance/legacydata/LegacyDataImport.h"
#include "platform/fenestra/VFileDialog.h"
#include "platform/fundus/VProgressIndicator.h"
#include "resources/VLegacyResourceFile.h"
#include "runtime/QzAlerts.h"

using namespace nexa;
namespace fs = std::filesystem;

bool PlaceConvertedData(VImportLegacyDataParser& wizard, VDatabaseStartupParameters& parameters, bool reuseFolder,
                        const std::string& workingFolder, VConversionUndo* undo) {
  const VFilePath data = wizard.GetDataFile();
  std::error_code ec;
  if (data.IsEmpty()) {
    parameters.fDataFile = wizard.GetNewDataPath().GetPath();
    parameters.fCreateDataFile = true;
    return true;
  }
  if (!wizard.GetNewDataFileFlag() && !wizard.IsLegacyDataFile()) {
    parameters.fDataFile = data.GetPath();
    parameters.fCreateDataFile = false;
    return true;
  }
  if (!wizard.GetNewDataFileFlag()) {
    std::vector<VFilePath> segments;
    wizard.GetSegmentFiles(segments);
    std::vector<VString> listed;
    if (wizard.GetNewDataPath() == data) {
      // The previous files make room for the new data file: all of them move, or none does.
      std::string folder = workingFolder;
      if (!reuseFolder || wizard.GetBackupPath().GetParent() != wizard.GetFolderPath().GetParent()) {
        folder = wizard.GetBackupPath().GetParent().GetPosixPathUTF8();
        MakeUniqueFolder(folder);
        if (undo) undo->NoteMade(folder);
      }
      StFileMoves moves;
      for (const VFilePath& segment : segments) {
        const fs::path from(segment.GetPosixPathUTF8()), to = fs::path(folder) / from.filename();
        if (!moves.Move(from, to)) return false;
        listed.push_back(VString(to.string().c_str()));
      }
      moves.committed = true;
      if (undo) undo->NoteMoves(moves);
    } else {
      for (const VFilePath& segment : segments) listed.push_back(segment.GetPath());
    }
    parameters.SetLegacyDataFiles(listed);
  }
  parameters.fDataFile = wizard.GetNewDataPath().GetPath();
  parameters.fCreateDataFile = true;
  return true;
}

namespace {

// The previous structure's tables by the names the conversion gives them, table 1 first: the
// names the user knows them by.
std::vector<VString> ConvertedTableNames(const VLegacyResourceFile& file) {
  std::vector<VString> names;
  VDatabaseConverter2004 converter;
  if (!converter.ReadStructure([&file](OsType type, sLONG id, std::vector<uBYTE>& out) { return file.GetResource(type, id, out); }))
    return names;
  for (sLONG t = 1; t <= converter.CountTables(); ++t) {
    VString name;
    converter.GetTableName(converter.GetTable(t), name);
    names.push_back(name);
  }
  return names;
}

}  // namespace

bool ConvertStructureWithData(const std::string& structurePath, VDatabaseStartupParameters& parameters,
                              VConversionUndo* undo) {
  VRefPtr<VLegacyResourceFile> old;
  if (VLegacyResourceFile::Open(structurePath, old) != 0 || !old) return false;
  sLONG major = 0, minor = 0;
  if (!CheckConvertibleStructure(*old, &major, &minor)) return false;
  std::error_code ec;
  std::string dataFile = FindLegacyDataFile(*old, structurePath);
  if (dataFile.empty() || !fs::exists(dataFile, ec)) dataFile = fs::path(structurePath).replace_extension(".QZD").string();
  if (!fs::exists(dataFile, ec)) dataFile.clear();

  const fs::path structureFolder = fs::path(structurePath).parent_path();
  VImportLegacyDataParser wizard(dataFile.empty() ? VFilePath() : VFilePath(VString(dataFile.c_str())),
                                 VFilePath(VString(structurePath.c_str())), old.Get());
  wizard.SetCatalogFile(VFilePath(VString((structureFolder / "catalog.xml").string().c_str())));
  const bool accepted = RunLegacyDataWizard(wizard);
  const std::vector<VString> tableNames = ConvertedTableNames(*old);
  old = nullptr;
  if (!accepted) return false;

  // The previous data are read whole before anything is moved or made: a conversion completes
  // or leaves every file as it was.
  // A data file of neither format (empty, or damaged where its format shows) is refused too: taken
  // for one of the current format, it left a converted structure that cannot be opened.
  auto refuse = [](VString problem) {
    std::cerr << "qzdeskrun: " << problem.ToUTF8() << " Nothing was converted.\n";
    problem.AppendCString(" Nothing was converted.");
    ShowAlert(problem, 0);
    return false;
  };
  const VFilePath& data = wizard.GetDataFile();
  if (!data.IsEmpty() && !wizard.GetNewDataFileFlag() && fs::exists(data.GetPosixPathUTF8(), ec) &&
      !IsCurrentDataFile(data)) {
    VString problem;
    if (CheckLegacyDataFile(data, problem, tableNames) != VE_OK) return refuse(problem);
    std::vector<VFilePath> segments;
    wizard.GetSegmentFiles(segments);
    for (const std::string& note : DescribeOrphanSegments(data, segments)) std::cerr << "qzdeskrun: " << note << "\n";
  }
  // The converted files take the previous ones' places, which move into a folder beside them.
  const std::string cannot = "The previous database " + structurePath + " cannot be converted: ";
  if (::access(structureFolder.c_str(), W_OK) != 0)
    return refuse(VString((cannot + "its folder " + structureFolder.string() + " cannot be written (" +
                           std::strerror(errno) + ").").c_str()));
  // One conversion of a folder at a time, held until this one ends: another one would move the
  // same files and leave an empty "Previous version" folder when it found them gone.
  struct StHeld {
    int fd;
    ~StHeld() {
      if (fd >= 0) ::close(fd);
    }
  } held{::open(structurePath.c_str(), O_RDONLY | O_CLOEXEC)};
  if (held.fd >= 0 && ::flock(held.fd, LOCK_EX | LOCK_NB) != 0)
    return refuse(VString((cannot + "another conversion of it is running.").c_str()));
  // The converted structure takes the name with the current extension: a file of that name is
  // somebody's, and is not replaced.
  if (fs::path converted = fs::path(structurePath).replace_extension(".QZB"); fs::exists(fs::symlink_status(converted, ec)))
    return refuse(VString((cannot + "a structure file " + converted.string() +
                           " is already beside it, which the converted one would replace.").c_str()));
  std::string working = wizard.GetFolderPath().GetParent().GetPosixPathUTF8();
  if (working.empty()) return false;
  if (std::string why; !MakeUniqueFolder(working, &why))
    return refuse(VString((cannot + "the folder " + working + " for its previous files cannot be made (" + why + ").").c_str()));
  // Each step that stands is noted; one that fails takes itself back and the ones before it too.
  VConversionUndo steps;
  // Kept on disk as it goes: a conversion killed on the way is taken back at the next start.
  steps.KeepPlanIn(VConversionUndo::PlanFileFor(structurePath), structurePath);
  steps.NoteMade(working);
  struct StTakeBack {
    VConversionUndo& steps;
    bool committed = false;
    ~StTakeBack() {
      if (!committed) steps.Revert();
    }
  } takeBack{steps};
  const std::string catalog = wizard.GetCatalogFile().IsEmpty() ? std::string() : wizard.GetCatalogFile().GetPosixPathUTF8();
  std::string converted;
  // The conversion is an activity of the program, which the user can stop.
  VProgressIndicator progress;
  if (!ConvertDatabaseFile(major, minor, structurePath, working, converted, catalog, &progress, &steps)) {
    if (progress.IsInterrupted()) return false;
    // What stops the engine making the structure there is most often its volume's room.
    struct statvfs volume{};
    const std::string room = ::statvfs(structureFolder.c_str(), &volume) == 0
                                 ? " (" + std::to_string(sLONG8(volume.f_bavail) * sLONG8(volume.f_frsize)) + " bytes free on its volume)"
                                 : std::string();
    return refuse(VString((cannot + "the converted structure could not be written in " + structureFolder.string() + room + ".").c_str()));
  }
  parameters.fStructureFile = VString(converted.c_str());
  if (!PlaceConvertedData(wizard, parameters, true, working, &steps)) {
    parameters.fStructureFile = VString(structurePath.c_str());
    return false;
  }
  // The new data file the open makes, with what the engine keeps beside it.
  if (const std::string data = parameters.fDataFile.ToUTF8(); parameters.fCreateDataFile && !data.empty())
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) steps.NoteMadeLater(data + suffix);
  NoteConversionStep("data-placed");
  // The conversion stands; the backup settings that could not be rewritten are said.
  takeBack.committed = true;
  if (!ConvertBackupSettings(parameters, &steps))
    std::cerr << "qzdeskrun: the backup settings could not be updated: the previous format's resource files "
                 "beside the structure are not in its backups\n";
  if (undo) *undo = std::move(steps);
  return true;
}

VError ImportLegacyDataCommand(bool chooseDirectly) {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  if (!database) return VE_OK;
  if (chooseDirectly) {
    VGetFileDialog chooser;
    VFilePath chosen;
    return chooser.Run(chosen) ? ImportLegacyDataFile(chosen, false) : VE_OK;
  }
  VImportLegacyDataParser wizard(VFilePath(), VFilePath(database->GetStructureFile()), true);
  if (!RunLegacyDataWizard(wizard) || wizard.GetDataFile().IsEmpty()) return VE_OK;
  return ImportLegacyDataFile(wizard.GetDataFile(), true);
}
