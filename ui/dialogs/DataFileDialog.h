#pragma once
// The program's dialogs about the data file, as windows of its dialog forms.
//
// "ChooseDataFile": a structure opened without a data file. The question, the data file's path
// (typed, or chosen with Browse...), and the choice: Create makes a new data file there, Open
// opens the one there. A choice the disk does not allow (creating over a file, opening none, a
// folder that is not there) keeps the dialog open and says why.
//
// "OpenDatabase": the database a run without one opens at start: the structure file and, when
// given, the data file (typed, or chosen with Browse...); a structure file not there or a path
// that is not a full one keeps the dialog open and says why.
//
// "CacheAlert": the engine granted less cache than the settings want: the two figures in MB, and
// whether to go on.
#include "platform/fundus/VString.h"
#include "ui/dialogs/IQzDialogDelegate.h"

class ChooseDataFileDelegate : public IQzDialogDelegate {
 public:
  ChooseDataFileDelegate(const nexa::VString& structureFile, const nexa::VString& proposed, const nexa::VString& message);

  void DialogCreated(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  bool CanAccept(VQzDialog* dialog) override;

  const nexa::VString& GetPath() const { return fPath; }
  bool GetCreate() const { return fCreate; }

 private:
  nexa::VString fStructureFile, fProposed, fMessage;
  nexa::VString fPath;
  bool fCreate = true;
};

// 1 chosen (outPath, outCreate), 0 cancelled, -1 not shown (nobody at the screen, or the
// program's dialogs are missing).
int RunChooseDataFileWindow(const nexa::VString& structureFile, const nexa::VString& proposed,
                            const nexa::VString& message, nexa::VString& outPath, bool& outCreate);
// While the data file dialog is up, before the database opens: no window of the application can
// come until it is answered.
bool IsChoosingDataFile();

class CacheAlertDelegate : public IQzDialogDelegate {
 public:
  CacheAlertDelegate(nexa::sLONG8 minimumMB, nexa::sLONG8 obtainedMB) : fMinimum(minimumMB), fObtained(obtainedMB) {}
  void DialogCreated(VQzDialog* dialog) override;

 private:
  nexa::sLONG8 fMinimum, fObtained;
};

// 1 accepted, 0 declined, -1 not shown.
int RunCacheAlertWindow(nexa::sLONG8 minimumMB, nexa::sLONG8 obtainedMB);

class OpenDatabaseDelegate : public IQzDialogDelegate {
 public:
  OpenDatabaseDelegate(const nexa::VString& structure, const nexa::VString& data);

  void DialogCreated(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  bool CanAccept(VQzDialog* dialog) override;

  const nexa::VString& GetStructure() const { return fStructure; }
  // Empty: the structure's own data file.
  const nexa::VString& GetData() const { return fData; }

 private:
  nexa::VString fStructure, fData;
};

// The paths proposed first (the database opened last); 1 chosen (outStructure, outData), 0
// cancelled, -1 not shown.
int RunOpenDatabaseWindow(const nexa::VString& structure, const nexa::VString& data, nexa::VString& outStructure,
                          nexa::VString& outData);
