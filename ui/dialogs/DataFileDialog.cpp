#include "ui/dialogs/DataFileDialog.h"

#include <atomic>

#include <filesystem>

#include "platform/fenestra/VFileDialog.h"
#include "platform/fundus/VFilePath.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

VString DataFileText(const std::string& text) {
  VString out;
  out.FromUTF8(text);
  return out;
}

// The file dialog starts where the path in the variable points and puts what is chosen there;
// with anyPath, a name not there yet may be given.
void BrowseIntoPathVariable(VQzDialog* dialog, const VString& variable, const char* fileType, bool anyPath) {
  VString typed;
  dialog->GetTextVariable(variable, typed);
  const fs::path current(typed.ToUTF8());
  VGetFileDialog files;
  if (anyPath) files.SetFlags(kFileDialogAnyPath);
  files.SetFileTypes({fileType});
  if (!current.parent_path().empty()) files.SetDefaultFolder(VFilePath(DataFileText(current.parent_path().string() + "/")));
  files.SetDefaultFileName(DataFileText(current.filename().string()));
  VFilePath chosen;
  if (!files.Run(chosen)) return;
  dialog->SetTextVariable(variable, chosen.GetPath());
  dialog->MarkVariablesChanged();
  dialog->RefreshIfChanged();
}

// The refusal shows in the dialog's message, which stays open.
bool RefuseInDialog(VQzDialog* dialog, const char* problem) {
  dialog->SetTextVariable(VString("vMessage"), VString(problem));
  dialog->MarkVariablesChanged();
  dialog->RefreshIfChanged();
  return false;
}

}  // namespace

ChooseDataFileDelegate::ChooseDataFileDelegate(const VString& structureFile, const VString& proposed,
                                               const VString& message)
    : fStructureFile(structureFile), fProposed(proposed), fMessage(message) {}

void ChooseDataFileDelegate::DialogCreated(VQzDialog* dialog) {
  dialog->SetTextVariable(VString("vMessage"), fMessage);
  dialog->SetTextVariable(VString("vStructure"), fStructureFile);
  dialog->SetTextVariable(VString("vPath"), fProposed);
  dialog->MarkVariablesChanged();
}

void ChooseDataFileDelegate::ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) {
  if (name.EqualToString(VString("bCreate")))
    fCreate = true;
  else if (name.EqualToString(VString("bOpen")))
    fCreate = false;
  if (name.EqualToString(VString("bBrowse"))) BrowseIntoPathVariable(dialog, VString("vPath"), "QZD", true);
}

bool ChooseDataFileDelegate::CanAccept(VQzDialog* dialog) {
  VString typed;
  dialog->GetTextVariable(VString("vPath"), typed);
  const fs::path path(typed.ToUTF8());
  std::error_code error;
  const char* problem = nullptr;
  if (path.empty() || !path.is_absolute())
    problem = "Give the full path of the data file.";
  else if (fCreate && fs::exists(path, error))
    problem = "A file is already there: open it, or give another path to create one.";
  else if (fCreate && !fs::is_directory(path.parent_path(), error))
    problem = "The folder of that path does not exist.";
  else if (!fCreate && !fs::is_regular_file(path, error))
    problem = "No data file is there to open.";
  if (problem) return RefuseInDialog(dialog, problem);
  fPath = typed;
  return true;
}

OpenDatabaseDelegate::OpenDatabaseDelegate(const VString& structure, const VString& data)
    : fStructure(structure), fData(data) {}

void OpenDatabaseDelegate::DialogCreated(VQzDialog* dialog) {
  dialog->SetTextVariable(VString("vMessage"),
                          VString("Choose the database to open: its structure file, and its data file (left empty, "
                                  "the one beside the structure)."));
  dialog->SetTextVariable(VString("vStructurePath"), fStructure);
  dialog->SetTextVariable(VString("vDataPath"), fData);
  dialog->MarkVariablesChanged();
}

void OpenDatabaseDelegate::ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) {
  if (name.EqualToString(VString("bBrowseStructure")))
    BrowseIntoPathVariable(dialog, VString("vStructurePath"), "QZB", false);
  else if (name.EqualToString(VString("bBrowseData")))
    BrowseIntoPathVariable(dialog, VString("vDataPath"), "QZD", true);
}

bool OpenDatabaseDelegate::CanAccept(VQzDialog* dialog) {
  VString structure, data;
  dialog->GetTextVariable(VString("vStructurePath"), structure);
  dialog->GetTextVariable(VString("vDataPath"), data);
  const fs::path structurePath(structure.ToUTF8()), dataPath(data.ToUTF8());
  std::error_code error;
  if (structurePath.empty() || !structurePath.is_absolute())
    return RefuseInDialog(dialog, "Give the full path of the structure file.");
  if (!fs::is_regular_file(structurePath, error)) return RefuseInDialog(dialog, "No structure file is there to open.");
  // A data file not there yet is asked about when the database opens.
  if (!dataPath.empty() && (!dataPath.is_absolute() || !fs::is_directory(dataPath.parent_path(), error)))
    return RefuseInDialog(dialog, "Give the full path of the data file, in a folder that exists, or none.");
  fStructure = structure;
  fData = data;
  return true;
}

int RunOpenDatabaseWindow(const VString& structure, const VString& data, VString& outStructure, VString& outData) {
  OpenDatabaseDelegate delegate(structure, data);
  const int shown = RunProgramDialogForm(VString("OpenDatabase"), VString("Open database"), delegate);
  if (shown == 1) {
    outStructure = delegate.GetStructure();
    outData = delegate.GetData();
  }
  return shown;
}

namespace {
std::atomic<bool> gChoosingDataFile{false};
}  // namespace

bool IsChoosingDataFile() { return gChoosingDataFile.load(); }

int RunChooseDataFileWindow(const VString& structureFile, const VString& proposed, const VString& message,
                            VString& outPath, bool& outCreate) {
  ChooseDataFileDelegate delegate(structureFile, proposed, message);
  gChoosingDataFile = true;
  const int shown = RunProgramDialogForm(VString("ChooseDataFile"), VString("Data file"), delegate);
  gChoosingDataFile = false;
  if (shown == 1) {
    outPath = delegate.GetPath();
    outCreate = delegate.GetCreate();
  }
  return shown;
}

void CacheAlertDelegate::DialogCreated(VQzDialog* dialog) {
  dialog->SetLongVariable(VString("bestcachesize"), sLONG(fMinimum));
  dialog->SetLongVariable(VString("realcache"), sLONG(fObtained));
  dialog->MarkVariablesChanged();
}

int RunCacheAlertWindow(sLONG8 minimumMB, sLONG8 obtainedMB) {
  CacheAlertDelegate delegate(minimumMB, obtainedMB);
  return RunProgramDialogForm(VString("CacheAlert"), VString("Cache"), delegate);
}
