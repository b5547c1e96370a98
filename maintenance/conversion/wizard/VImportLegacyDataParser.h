#pragma once
// The legacy data wizard "DTC_Wizard": which data file goes with a structure being converted
// (or already converted), whether it is of the previous or of the current format, with all its
// segment files, whether a new data file is made and where, and where the previous files are put
// aside. The delegate keeps the choices for the conversion afterwards.
#include <string>
#include <vector>

#include "platform/fundus/VFilePath.h"
#include "platform/storex/DBQzUUID.h"
#include "ui/dialogs/IQzDialogDelegate.h"

class VLegacyResourceFile;

class VImportLegacyDataParser : public IQzDialogDelegate {
 public:
  // A structure already converted (flag off), or the import command (flag on).
  VImportLegacyDataParser(const nexa::VFilePath& dataFile, const nexa::VFilePath& structurePath, bool structureConversion);
  // The structure conversion: the old structure's resource file is read for its subtables.
  VImportLegacyDataParser(const nexa::VFilePath& dataFile, const nexa::VFilePath& structurePath,
                          const VLegacyResourceFile* oldStructure);
  virtual ~VImportLegacyDataParser() = default;

  void SetCatalogFile(const nexa::VFilePath& file);
  const nexa::VFilePath& GetCatalogFile() const { return fCatalogFile; }
  bool SetDataFile(VQzDialog* dialog, const nexa::VFilePath& file);
  void ShowDataFileInfo(VQzDialog* dialog);
  void GetSegmentFiles(std::vector<nexa::VFilePath>& out);
  bool IsLegacyDataFile() const;
  bool IsDataUuidValid() const;

  bool GetNewDataFileFlag() const { return fNewDataFile; }
  nexa::VFilePath GetFolderPath() const { return nexa::VFilePath(fFolderPath); }
  nexa::VFilePath GetBackupPath() const { return nexa::VFilePath(fBackupPath); }
  nexa::VFilePath GetNewDataPath() const { return nexa::VFilePath(fNewDataPath); }
  const nexa::VFilePath& GetDataFile() const { return fDataFile; }
  bool GetNoExecCode() const { return fNoExecCode; }
  // What the wizard shows of the data file and the structure.
  const std::vector<nexa::VString>& GetSegmentList() const { return fShownSegments; }
  const std::vector<nexa::VString>& GetSecondLevelSubtables() const { return fSecondLevel; }
  nexa::sLONG GetShownVersion() const { return fShownVersion; }
  bool IsShownValid() const { return fShownValid; }
  nexa::sLONG8 GetShownSize() const { return fShownSize; }

  // Reads the choices of an answered wizard (the form's variables by name).
  void TakeAnswer(const std::vector<std::pair<std::string, nexa::VString>>& values);

  void DialogCreated(VQzDialog* dialog) override;
  void DialogOpened(VQzDialog* dialog) override;
  void DialogAccepted(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;

 private:
  void InitPaths();
  void Publish(VQzDialog* dialog) const;

  nexa::VFilePath fStructurePath;
  const VLegacyResourceFile* fOldStructure = nullptr;
  nexa::VFilePath fDataFile;
  std::vector<nexa::VFilePath> fSegments;
  nexa::VFilePath fCatalogFile;
  bool fNoExecCode = false;
  bool fStructureConversion = false;
  bool fNewDataFile = false;
  nexa::VString fFolderPath, fBackupPath, fNewDataPath;
  nexa::DBQzUUID fReferenceUuid, fDataUuid;
  std::vector<nexa::VString> fShownSegments, fSecondLevel;
  bool fShownValid = false;
  nexa::sLONG fShownVersion = 0;
  nexa::sLONG8 fShownSize = 0;
};

// Shows the wizard; true when it was accepted. Headless, the dialog responder answers it.
bool RunLegacyDataWizard(VImportLegacyDataParser& delegate);
// Whether the file is a data file of the current format (the engine's own).
bool IsCurrentDataFile(const nexa::VFilePath& file);
