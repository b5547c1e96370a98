#include "maintenance/conversion/wizard/VImportLegacyDataParser.h"

#include <cstring>
#include <fstream>

#include "app/base/VQzDialogResponder.h"
#include "maintenance/conversion/VDatabaseConverter2004.h"
#include "maintenance/legacydata/LegacyDataErrors.h"
#include "maintenance/legacydata/LegacyQzData.h"
#include "platform/fenestra/VFileDialog.h"
#include "platform/fundus/VFile.h"
#include "platform/storex/DBQzDefinition.h"
#include "resources/VLegacyResourceFile.h"
#include "runtime/QzStringLists.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

namespace {

VString Joined(const std::vector<VString>& lines) {
  VString text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text.AppendCString("\r");
    text.AppendString(lines[i]);
  }
  return text;
}

// The folder of the path, then the previous-version folder, then the path's name.
VString AsideOf(const VFilePath& path) {
  VString folderName;
  if (!LookupIndexedString(folderName, 1012, 58) || folderName.IsEmpty()) folderName = VString("Previous version");
  VFilePath folder = path.GetParent();
  VString name;
  path.GetName(name);
  if (folder.IsEmpty() || !folder.ToSubFolder(folderName) || !folder.ToSubFile(name)) return VString();
  return folder.GetPath();
}

// A legacy data file opened in check mode: missing segments are not asked for here.
VError CheckLegacy(LegacyQzData& data) {
  data.SetSegmentLocator([](const VFilePath&, sLONG) { return VFilePath(); });
  return data.Open(true);
}

}  // namespace

bool IsCurrentDataFile(const VFilePath& file) {
  std::ifstream in(file.GetPosixPathUTF8(), std::ios::binary);
  char head[16] = {};
  return in.read(head, 16) && std::memcmp(head, "SQLite format 3", 16) == 0;
}

VImportLegacyDataParser::VImportLegacyDataParser(const VFilePath& dataFile, const VFilePath& structurePath,
                                                 bool structureConversion)
    : fStructurePath(structurePath), fDataFile(dataFile), fStructureConversion(structureConversion) {
  InitPaths();
}

VImportLegacyDataParser::VImportLegacyDataParser(const VFilePath& dataFile, const VFilePath& structurePath,
                                                 const VLegacyResourceFile* oldStructure)
    : fStructurePath(structurePath), fOldStructure(oldStructure), fDataFile(dataFile), fStructureConversion(true) {
  InitPaths();
}

void VImportLegacyDataParser::InitPaths() {
  fFolderPath = AsideOf(fStructurePath);
  if (!fDataFile.IsEmpty()) {
    fBackupPath = AsideOf(fDataFile);
    fNewDataPath = fDataFile.GetPath();
  }
}

void VImportLegacyDataParser::SetCatalogFile(const VFilePath& file) {
  fCatalogFile = file;
  if (!fStructureConversion || file.IsEmpty() || !VFile(file).Exists()) return;
  VRefPtr<DBQzBag> catalog;
  VString uuid;
  if (DBQzReadDefinitionFile(file.GetPosixPathUTF8(), catalog) != VE_OK || !catalog) {
    // An unreadable catalog is dropped: the identifiers are then all new.
    fCatalogFile = VFilePath();
    return;
  }
  if (catalog->GetString("uuid", uuid)) DBQzUUID::FromText(uuid.ToUTF8(), fReferenceUuid);
}

bool VImportLegacyDataParser::SetDataFile(VQzDialog* dialog, const VFilePath& file) {
  if (file.IsEmpty()) return true;
  fDataFile = file;
  ShowDataFileInfo(dialog);
  return true;
}

bool VImportLegacyDataParser::IsDataUuidValid() const {
  return fReferenceUuid.IsNull() || fDataUuid.IsNull() || fReferenceUuid == fDataUuid;
}

void VImportLegacyDataParser::ShowDataFileInfo(VQzDialog* dialog) {
  if (fDataFile.IsEmpty()) return;
  fShownSegments.clear();
  fSegments.clear();
  fDataUuid = DBQzUUID();
  fShownSize = 0;
  fShownValid = false;
  fShownVersion = 0;
  if (VFile(fDataFile).Exists()) {
    if (IsCurrentDataFile(fDataFile)) {
      fShownValid = true;
      fShownVersion = 11;
      VFile(fDataFile).GetSize(&fShownSize);
      fShownSegments.push_back(fDataFile.GetPath());
    } else {
      LegacyQzData data(fDataFile);
      const VError err = CheckLegacy(data);
      if (err != LegacyDataError(kLegacyNotLegacyData)) {
        fShownValid = true;
        fShownVersion = 2004;
        if (err == VE_OK || err == LegacyDataError(kLegacyMissingSegment)) {
          data.ListSegmentPaths(fShownSegments);
          fShownSize = data.GetMainFileSize();
          fSegments = data.GetSegmentFiles();
        }
      }
      data.Release();
    }
  }
  Publish(dialog);
}

void VImportLegacyDataParser::Publish(VQzDialog* dialog) const {
  if (!dialog) return;
  dialog->SetTextVariable(VString("DTC_Path"), fDataFile.GetPath());
  dialog->SetTextVariable(VString("DTC_C_SegmentsList"), Joined(fShownSegments));
  dialog->SetLongVariable(VString("DTC_C_Valid"), fShownValid ? 1 : 0);
  dialog->SetLongVariable(VString("DTC_C_Data_Version"), fShownVersion);
  dialog->SetLongVariable(VString("DTC_C_Valid_Data_uuid"), IsDataUuidValid() ? 1 : 0);
  dialog->SetLongVariable(VString("DTC_Size"), sLONG(fShownSize >> 10));
  dialog->SetLongVariable(VString("DTC_C_Wedd"), 0);
  dialog->MarkVariablesChanged();
}

void VImportLegacyDataParser::GetSegmentFiles(std::vector<VFilePath>& out) {
  out.clear();
  if (fDataFile.IsEmpty() || !VFile(fDataFile).Exists()) return;
  if (!fSegments.empty()) {
    out = fSegments;
    return;
  }
  if (IsCurrentDataFile(fDataFile)) return;
  LegacyQzData data(fDataFile);
  const VError err = CheckLegacy(data);
  if (err == VE_OK || err == LegacyDataError(kLegacyMissingSegment)) out = data.GetSegmentFiles();
  data.Release();
}

bool VImportLegacyDataParser::IsLegacyDataFile() const {
  if (fDataFile.IsEmpty() || !VFile(fDataFile).Exists() || IsCurrentDataFile(fDataFile)) return false;
  LegacyQzData data(fDataFile);
  const VError err = data.OpenHeader();
  data.Release();
  return err != LegacyDataError(kLegacyNotLegacyData);
}

void VImportLegacyDataParser::DialogCreated(VQzDialog* dialog) {
  fSecondLevel.clear();
  if (fOldStructure) {
    VDatabaseConverter2004 converter;
    const VLegacyResourceFile* file = fOldStructure;
    if (converter.ReadStructure([file](OsType type, sLONG id, std::vector<uBYTE>& out) { return file->GetResource(type, id, out); }))
      converter.ListSecondLevelSubtables(fSecondLevel);
  }
  if (!dialog) return;
  dialog->SetTextVariable(VString("STC_Path"), fStructurePath.GetPath());
  dialog->SetLongVariable(VString("STC_W_StructureConverted"), fStructureConversion ? 0 : 1);
  dialog->SetTextVariable(VString("DTC_Path"), VString());
  dialog->SetTextVariable(VString("STC_SecondLevelSubTables"), Joined(fSecondLevel));
  dialog->SetTextVariable(VString("STC_R_Folder_Path"), fFolderPath);
  dialog->SetTextVariable(VString("DTC_BackUp_Path"), fBackupPath);
  dialog->SetTextVariable(VString("DTC_R_New_Path"), fNewDataPath);
  dialog->SetLongVariable(VString("DTC_R_NewDataFile"), fNewDataFile ? 1 : 0);
  dialog->SetLongVariable(VString("STC_R_NoExecCode"), fNoExecCode ? 1 : 0);
  dialog->MarkVariablesChanged();
}

void VImportLegacyDataParser::DialogOpened(VQzDialog* dialog) {
  if (dialog) {
    dialog->SetLongVariable(VString("DTC_C_Valid_Data_uuid"), IsDataUuidValid() ? 1 : 0);
    // The first choice to make, rather than the paths only shown.
    dialog->GotoObject(VString("STC_R_Folder_Path"));
  }
  ShowDataFileInfo(dialog);
}

void VImportLegacyDataParser::DialogAccepted(VQzDialog* dialog) {
  if (!dialog) return;
  dialog->GetTextVariable(VString("STC_R_Folder_Path"), fFolderPath);
  fNewDataFile = dialog->GetLongVariable(VString("DTC_R_NewDataFile")) != 0;
  dialog->GetTextVariable(VString("DTC_BackUp_Path"), fBackupPath);
  dialog->GetTextVariable(VString("DTC_R_New_Path"), fNewDataPath);
}

void VImportLegacyDataParser::ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) {
  const std::string object = name.ToUTF8();
  if (object == "DTC_C_ChooseData") {
    VGetFileDialog chooser;
    if (!fDataFile.IsEmpty()) chooser.SetDefaultFolder(fDataFile.GetParent());
    VFilePath chosen;
    // Cancelled: nothing changes.
    if (chooser.Run(chosen)) SetDataFile(dialog, chosen);
  } else if (object == "DTC_OK") {
    fNoExecCode = dialog->GetLongVariable(VString("STC_R_NoExecCode")) != 0;
  } else if (object == "DTC_R_NewDataFile") {
    fNewDataFile = dialog->GetLongVariable(name) != 0;
  } else if (object == "STC_R_Folder_Path") {
    dialog->GetTextVariable(name, fFolderPath);
  } else if (object == "DTC_BackUp_Path") {
    dialog->GetTextVariable(name, fBackupPath);
  } else if (object == "DTC_R_New_Path") {
    dialog->GetTextVariable(name, fNewDataPath);
  }
}

void VImportLegacyDataParser::TakeAnswer(const std::vector<std::pair<std::string, VString>>& values) {
  for (const auto& [name, value] : values) {
    if (name == "STC_R_Folder_Path") fFolderPath = value;
    else if (name == "DTC_BackUp_Path") fBackupPath = value;
    else if (name == "DTC_R_New_Path") fNewDataPath = value;
    else if (name == "DTC_Path" && !value.IsEmpty()) fDataFile = VFilePath(value);
    else if (name == "DTC_R_NewDataFile") fNewDataFile = value.ToUTF8() != "0" && !value.IsEmpty();
    else if (name == "STC_R_NoExecCode") fNoExecCode = value.ToUTF8() != "0" && !value.IsEmpty();
  }
}

bool RunLegacyDataWizard(VImportLegacyDataParser& delegate) {
  const int shown = RunProgramDialogForm(VString("DTC_Wizard"), VString("Database conversion"), delegate);
  if (shown >= 0) return shown == 1;
  // Nobody at the screen: the responder answers, seeing what the wizard would show.
  delegate.DialogCreated(nullptr);
  delegate.ShowDataFileInfo(nullptr);
  QzDialogRequest request;
  request.form = "DTC_Wizard";
  request.texts = {{"STC_R_Folder_Path", delegate.GetFolderPath().GetPath()},
                   {"DTC_BackUp_Path", delegate.GetBackupPath().GetPath()},
                   {"DTC_R_New_Path", delegate.GetNewDataPath().GetPath()},
                   {"DTC_Path", delegate.GetDataFile().GetPath()},
                   {"DTC_C_SegmentsList", Joined(delegate.GetSegmentList())},
                   {"STC_SecondLevelSubTables", Joined(delegate.GetSecondLevelSubtables())}};
  request.choices = {"DTC_OK", "DTC_Cancel"};
  request.defaultChoice = "DTC_OK";
  const QzDialogAnswer answer = RunHeadlessDialog(request);
  if (answer.cancelled || (!answer.hit.empty() && answer.hit != "DTC_OK")) return false;
  delegate.TakeAnswer(answer.values);
  return true;
}
