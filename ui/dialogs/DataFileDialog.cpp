#include "ui/dialogs/DataFileDialog.h"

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
  if (!name.EqualToString(VString("bBrowse"))) return;
  // The file dialog starts where the path typed points; a name not there yet may be given.
  VString typed;
  dialog->GetTextVariable(VString("vPath"), typed);
  const fs::path current(typed.ToUTF8());
  VGetFileDialog files;
  files.SetFlags(kFileDialogAnyPath);
  files.SetFileTypes({"QZD"});
  if (!current.parent_path().empty()) files.SetDefaultFolder(VFilePath(DataFileText(current.parent_path().string() + "/")));
  files.SetDefaultFileName(DataFileText(current.filename().string()));
  VFilePath chosen;
  if (!files.Run(chosen)) return;
  dialog->SetTextVariable(VString("vPath"), chosen.GetPath());
  dialog->MarkVariablesChanged();
  dialog->RefreshIfChanged();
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
  if (problem) {
    dialog->SetTextVariable(VString("vMessage"), VString(problem));
    dialog->MarkVariablesChanged();
    dialog->RefreshIfChanged();
    return false;
  }
  fPath = typed;
  return true;
}

int RunChooseDataFileWindow(const VString& structureFile, const VString& proposed, const VString& message,
                            VString& outPath, bool& outCreate) {
  ChooseDataFileDelegate delegate(structureFile, proposed, message);
  const int shown = RunProgramDialogForm(VString("ChooseDataFile"), VString("Data file"), delegate);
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
