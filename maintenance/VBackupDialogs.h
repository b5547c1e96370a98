#pragma once
// The backup dialog and the manual restore: forms of the program's dialog database driven by
// their delegates. The restore runs in its own process "RestoreProcess" while its dialog shows
// the progress; nobody at the screen, the dialog waits for it as a user would.
#include <string>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "maintenance/VBackupDates.h"
#include "ui/dialogs/IQzDialogDelegate.h"

class VQzDialog;

// The form "BackupFromServer": the last backup and the destination; "b_Save" starts a backup.
class VBackupDialog : public nexa::VObject, public IQzDialogDelegate {
 public:
  void DialogCreated(VQzDialog* dialog) override;
  void DialogOpened(VQzDialog* dialog) override;
  void Idle(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;

 private:
  void FillTexts(VQzDialog* dialog);
  void ShowRunning(VQzDialog* dialog);
};

void ShowBackupDialog();

class VQzRestoreDelegate;

// What the restore process receives; it lives until the process ended and the dialog let it go.
class VQzRestoreProcParam : public nexa::VRefCountable {
 public:
  VQzRestoreDelegate* delegate = nullptr;
  std::string archive;
  std::string destination;
  bool showMessages = false;
};

// The form "BackupRestoreP": the destination folder, the restore's progress, its stop.
class VQzRestoreDelegate : public nexa::VObject, public IQzDialogDelegate {
 public:
  VQzRestoreDelegate(const std::string& archive, const std::string* destination);
  ~VQzRestoreDelegate() override;

  void DialogOpened(VQzDialog* dialog) override;
  void Idle(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;

  bool IsStoppedOrFailed() const { return fStopped; }
  void SetStoppedOrFailed() { fStopped = true; }
  void SetProgress(nexa::sLONG percent) { fProgress = percent; }
  const std::string& GetUsedDestination() const { return fUsedDestination; }
  static VQzRestoreDelegate* GetCurrent();

 private:
  void StartRestore(VQzDialog* dialog);
  void EndIfRestored(VQzDialog* dialog);

  std::string fArchive;
  const std::string* fDestination;  // not owned; null when the user chooses
  std::string fUsedDestination;
  nexa::sLONG fProgress = 0;
  bool fStopped = false;
  nexa::VRefPtr<VQzRestoreProcParam> fParam;
};

// The manual restore: asks for the archive when none is given, and for the destination when none
// is given (proposing the archive's folder and name). True unless stopped or failed.
bool RestoreArchive(const std::string* archive, const std::string* destination, bool quitAfter,
                    std::string* outDestination);
// The body of "RestoreProcess" (run in the calling process when no process can be made).
void RestoreArchiveProcess(VQzRestoreProcParam* param);

// The application commands 'bckp' (the backup dialog), 'rsbk' (the manual restore, quitting
// afterwards when the argument is not 0) and 'rlbk' (the journal browser): whether the code was
// one of them.
bool RunBackupApplicationCommand(nexa::uLONG code, nexa::sLONG argument);
