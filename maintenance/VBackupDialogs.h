#pragma once
// The backup dialog and the manual restore: forms of the program's dialog database driven by
// their delegates. The restore runs in its own process "RestoreProcess" while its dialog shows
// the progress; nobody at the screen, the dialog waits for it as a user would.
#include <optional>
#include <string>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "maintenance/VBackupDates.h"
#include "runtime/QzJournalDialog.h"
#include "ui/dialogs/IQzDialogDelegate.h"

class VDBLanguageContext;
class VQzDatabase;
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

// The forms at open follow one convention: a button that always ends its form carries the form's
// accept action and the delegate reads the answer once the form ended accepted; a button whose
// end depends on what the user does next (a file dialog) ends the form from the delegate.

// The form "BackupRestoreManual": the data file is damaged and its last backup takes its place;
// the damaged file is kept under the name given ("rd_Rename", choice 1, the start) or deleted
// ("rd_Delete", choice 2). "b_next" ends it accepted.
class VBackupRestoreManualDelegate : public nexa::VObject, public IQzDialogDelegate {
 public:
  // The question (string list 3100, 77) naming the kept file, shown as the form's message.
  void SetMessage(const nexa::VString& keptName);
  void DialogOpened(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  void DialogAccepted(VQzDialog* dialog) override;
  nexa::sLONG GetChoice() const { return fChoice; }

 private:
  void Choose(VQzDialog* dialog, nexa::sLONG choice);

  nexa::VString fMessage;
  nexa::sLONG fChoice = 1;
};

// The form "BackupIntegrat": whether the journal is integrated into the data just restored
// ("br_Integrate", checked at the start). The answer: 1 integrate, 2 do not.
class VBackupIntegrateDelegate : public nexa::VObject, public IQzDialogDelegate {
 public:
  explicit VBackupIntegrateDelegate(nexa::sLONG* answer) : fAnswer(answer) {}
  void DialogOpened(VQzDialog* dialog) override;
  void DialogAccepted(VQzDialog* dialog) override;

 private:
  nexa::sLONG* fAnswer;
};

// The form "LogFileNotFound": the data file's journal cannot be used. "bOpen" (result 1) and
// "bCreate" (result 2) end it accepted once a journal file was chosen, a cancelled file dialog
// leaving it open; "bDebug" (result 3) and any other button (result 0) end it cancelled.
class VJournalOpenCreateDelegate : public nexa::VObject, public IQzDialogDelegate {
 public:
  // The default journal name follows the data file's (empty without one).
  explicit VJournalOpenCreateDelegate(const nexa::VString& dataFile);
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  nexa::VString GetChosenPath() const { return fChosenPath; }
  nexa::sLONG GetResult() const { return fResult; }
  const nexa::VString& GetDefaultName() const { return fDefaultName; }

 private:
  nexa::VString fDataFolder;
  nexa::VString fDefaultName;
  nexa::VString fChosenPath;
  nexa::sLONG fResult = 0;
};

// Whether someone at the screen can be shown the program's dialog forms.
bool CanShowDialogForms();
// Before the process has a language of its own (a dialog at start-up), the form variables live
// in a context of the program's dialogs made for the scope; null when the process has one.
class StDialogFormContext {
 public:
  explicit StDialogFormContext(VQzDatabase* dialogs);
  ~StDialogFormContext();
  StDialogFormContext(const StDialogFormContext&) = delete;
  StDialogFormContext& operator=(const StDialogFormContext&) = delete;
  VDBLanguageContext* Get() const { return fOwn; }

 private:
  VDBLanguageContext* fOwn = nullptr;
};
// The forms at open run: whether they ended accepted, nothing when the form could not be shown
// (no one at the screen, no dialog database, a window that did not open): the caller then asks
// the dialog responder, never taking a form nobody saw for a refusal.
// "BackupRestoreManual": also whether the damaged file is kept.
std::optional<bool> RunBackupRestoreManualDialog(const nexa::VString& keptName, bool* outKeep);
// "BackupIntegrat": also the answer.
std::optional<bool> RunBackupIntegrateDialog(nexa::sLONG* answer);
// "LogFileNotFound": also the chosen path and the choice.
std::optional<bool> RunJournalFileDialog(const nexa::VString& dataFile, nexa::VString& outPath, QzJournalChoice& outChoice);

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
