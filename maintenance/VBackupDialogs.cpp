#include "maintenance/VBackupDialogs.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <vector>

#include "app/base/VQzCoreApplication.h"
#include "app/base/VQzLocalizationManager.h"
#include "app/base/taskuser.h"
#include "app/process/QzLanguageProcess.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/input/InputForms.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "maintenance/VBackupCompletion.h"
#include "maintenance/VBackupJournal.h"
#include "maintenance/VBackupProcess.h"
#include "maintenance/VBackupRestore.h"
#include "maintenance/VBackupRun.h"
#include "maintenance/archive/VArchiveStreamWrapper.h"
#include "maintenance/center/VJournalBrowser.h"
#include "maintenance/center/VMaintenanceCenter.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/DBQzErrors.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzFileDialog.h"
#include "runtime/QzProcessAPI.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

constexpr sLONG kBackupStrings = 3100;
constexpr sLONG kRestoredText = 80, kRestoreFailedText = 83, kDamagedDataText = 77;
constexpr sLONG kRunningTitleList = 1065, kRunningTitle = 4;
constexpr sLONG kTickPeriod = 15;
constexpr sLONG kRestoreProcessKind = -21;
constexpr size_t kRestoreProcessStack = 512 * 1024;

VQzRestoreDelegate* gCurrentRestore = nullptr;

VString IndexedText(sLONG list, sLONG index) {
  VString text;
  GetIndexedStringOrRef(list, index, text);
  return text;
}

VString Text(const std::string& text) { return VString(text.c_str()); }

// The form of the program's dialogs run modally with its delegate: whether it ended accepted;
// nothing when it could not be shown.
std::optional<bool> RunDialogForm(const char* form, IQzDialogDelegate* delegate) {
  const StDialogFormContext context(GetDialogDatabase());
  VQzDialog* dialog = NewDialogFromFormInContext(GetDialogDatabase(), context.Get(), VString(form), delegate, false);
  if (!dialog) return std::nullopt;
  std::optional<bool> accepted;
  if (dialog->OpenWindow(1, 0)) {
    dialog->RunModalLoop();
    accepted = dialog->IsAccepted();
  }
  VQzDialog::CloseAndReleaseDialog(&dialog);
  return accepted;
}

}  // namespace

namespace {

void RestoreProcessEntry(taskuser* record) {
  RestoreArchiveProcess(static_cast<VQzRestoreProcParam*>(record->GetEntryData()));
}

}  // namespace

// --- the backup dialog ---------------------------------------------------------------------------

void VBackupDialog::FillTexts(VQzDialog* dialog) {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  if (!database) return;
  const VBackupSettings settings = GetDatabaseBackupSettings(*database);
  if (settings.backupNumber > 0) {
    VString date, clock;
    FormatDateAndTime(settings.lastBackupTime, date, clock);
    dialog->SetTextVariable(VString("txt_LastSaveDate"), date);
    dialog->SetTextVariable(VString("txt_LastSaveTime"), clock);
  }
  dialog->SetTextVariable(VString("txt_BackupFullName"), Text(settings.destinationFolder));
}

void VBackupDialog::ShowRunning(VQzDialog* dialog) {
  dialog->SetObjectEnabled(VString("b_Cancel"), false, false);
  dialog->SetObjectEnabled(VString("b_Prefs"), false, false);
  dialog->SetObjectTitle(VString("b_Save"), false, IndexedText(kRunningTitleList, kRunningTitle));
}

void VBackupDialog::DialogCreated(VQzDialog* dialog) { FillTexts(dialog); }

void VBackupDialog::DialogOpened(VQzDialog* dialog) {
  if (GetBackupProcessNumber() <= 0) return;
  ShowRunning(dialog);
  dialog->SetTickPeriod(kTickPeriod);
}

void VBackupDialog::Idle(VQzDialog* dialog) {
  if (GetBackupProcessNumber() > 0) return;
  dialog->StopTimer();
  dialog->ClearTickPeriod();
  dialog->SetObjectEnabled(VString("b_Cancel"), false, true);
  dialog->SetObjectEnabled(VString("b_Prefs"), false, true);
  dialog->Accept();
}

void VBackupDialog::ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) {
  if (name.EqualToString(VString("b_Save"))) {
    if (sLONG running = GetBackupProcessNumber(); running > 0) {
      ResumeProcess(running);
      return;
    }
    if (!VQzDatabase::GetCurrentDatabase() || StartBackupProcess() <= 0) return;
    ShowRunning(dialog);
    dialog->Accept();
  } else if (name.EqualToString(VString("b_Prefs"))) {
    // The database settings are edited elsewhere in this program; the texts show what they say now.
    FillTexts(dialog);
  }
}

void ShowBackupDialog() {
  VBackupDialog delegate;
  RunDialogForm("BackupFromServer", &delegate);
}

// --- the questions of a restore at open -----------------------------------------------------------

bool CanShowDialogForms() { return GetDialogDatabase() && IsFormUserPresent(); }

StDialogFormContext::StDialogFormContext(VQzDatabase* dialogs) {
  taskuser* user = GetCurrentTaskUser();
  if (dialogs && (!user || !user->GetLanguageContext())) fOwn = dialogs->NewProcessContext(nullptr, nullptr);
}

StDialogFormContext::~StDialogFormContext() {
  if (!fOwn) return;
  fOwn->ClearContextChain();
  fOwn->Release();
}

void VBackupRestoreManualDelegate::SetMessage(const VString& keptName) {
  std::string text = IndexedText(kBackupStrings, kDamagedDataText).ToUTF8();
  if (const size_t at = text.find("{FileName}"); at != std::string::npos) text.replace(at, 10, keptName.ToUTF8());
  fMessage = Text(text);
}

void VBackupRestoreManualDelegate::Choose(VQzDialog* dialog, sLONG choice) {
  fChoice = choice;
  dialog->SetLongVariable(VString("rd_Rename"), choice == 1 ? 1 : 0);
  dialog->SetLongVariable(VString("rd_Delete"), choice == 2 ? 1 : 0);
}

void VBackupRestoreManualDelegate::DialogOpened(VQzDialog* dialog) {
  dialog->SetObjectTitle(VString("tMessage"), false, fMessage);
  Choose(dialog, 1);
  dialog->SetObjectVisible(VString("thermo_Restore"), false, false);
}

void VBackupRestoreManualDelegate::ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) {
  if (name.EqualToString(VString("rd_Rename")))
    Choose(dialog, 1);
  else if (name.EqualToString(VString("rd_Delete")))
    Choose(dialog, 2);
}

void VBackupRestoreManualDelegate::DialogAccepted(VQzDialog* dialog) {
  fChoice = dialog->GetLongVariable(VString("rd_Delete")) != 0 ? 2 : 1;
}

std::optional<bool> RunBackupRestoreManualDialog(const VString& keptName, bool* outKeep) {
  if (!CanShowDialogForms()) return std::nullopt;
  VBackupRestoreManualDelegate delegate;
  delegate.SetMessage(keptName);
  const std::optional<bool> accepted = RunDialogForm("BackupRestoreManual", &delegate);
  if (accepted && outKeep) *outKeep = delegate.GetChoice() != 2;
  return accepted;
}

void VBackupIntegrateDelegate::DialogOpened(VQzDialog* dialog) {
  if (fAnswer) *fAnswer = 1;
  dialog->SetLongVariable(VString("br_Integrate"), 1);
}

void VBackupIntegrateDelegate::DialogAccepted(VQzDialog* dialog) {
  if (fAnswer) *fAnswer = dialog->GetLongVariable(VString("br_Integrate")) != 0 ? 1 : 2;
}

std::optional<bool> RunBackupIntegrateDialog(sLONG* answer) {
  if (!CanShowDialogForms()) return std::nullopt;
  VBackupIntegrateDelegate delegate(answer);
  return RunDialogForm("BackupIntegrat", &delegate);
}

VJournalOpenCreateDelegate::VJournalOpenCreateDelegate(const VString& dataFile) {
  if (dataFile.IsEmpty()) return;
  const fs::path data(dataFile.ToUTF8());
  fDataFolder = Text(data.parent_path().string());
  fDefaultName = Text(data.stem().string() + ".journal");
}

void VJournalOpenCreateDelegate::ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) {
  const bool create = name.EqualToString(VString("bCreate"));
  if (!create && !name.EqualToString(VString("bOpen"))) {
    fResult = name.EqualToString(VString("bDebug")) ? 3 : 0;
    dialog->Cancel();
    return;
  }
  fResult = create ? 2 : 1;
  std::vector<VFilePath> paths;
  const VFilePath folder = fDataFolder.IsEmpty() ? VFilePath() : VFilePath(fDataFolder).ToFolder();
  // A cancelled file dialog leaves this one open for another choice.
  if (!ShowFileDialog(folder, create ? fDefaultName : VString(), VString("journal"), VString(),
                      create ? kFileDialogSave : 0, paths, 0))
    return;
  std::string chosen = paths.front().GetPosixPathUTF8();
  if (create && fs::path(chosen).extension().empty()) chosen += ".journal";
  fChosenPath = Text(chosen);
  dialog->Accept();
}

std::optional<bool> RunJournalFileDialog(const VString& dataFile, VString& outPath, QzJournalChoice& outChoice) {
  outPath.Clear();
  outChoice = kJournalChoiceNone;
  if (!CanShowDialogForms()) return std::nullopt;
  VJournalOpenCreateDelegate delegate(dataFile);
  const std::optional<bool> accepted = RunDialogForm("LogFileNotFound", &delegate);
  if (!accepted) return accepted;
  outChoice = static_cast<QzJournalChoice>(delegate.GetResult());
  if (*accepted) outPath = delegate.GetChosenPath();
  return accepted;
}

// --- the manual restore ---------------------------------------------------------------------------

VQzRestoreDelegate::VQzRestoreDelegate(const std::string& archive, const std::string* destination)
    : fArchive(archive), fDestination(destination) {
  gCurrentRestore = this;
}

VQzRestoreDelegate::~VQzRestoreDelegate() {
  if (fParam) fParam->delegate = nullptr;
  if (gCurrentRestore == this) gCurrentRestore = nullptr;
}

VQzRestoreDelegate* VQzRestoreDelegate::GetCurrent() { return gCurrentRestore; }

void VQzRestoreDelegate::DialogOpened(VQzDialog* dialog) {
  if (fDestination) {
    dialog->SetObjectEnabled(VString("b_Choose"), false, false);
    ObjectClicked(dialog, 0, VString("b_ok"));
  }
  if (!dialog->IsFinished()) dialog->SetBooleanVariable(VString("varB_C_restoreIsRunning"), false);
}

void VQzRestoreDelegate::StartRestore(VQzDialog* dialog) {
  VString folder;
  if (fDestination) {
    folder = Text(*fDestination);
    dialog->SetTextVariable(VString("var_DestinationFolder"), folder);
  } else {
    dialog->GetTextVariable(VString("var_DestinationFolder"), folder);
  }
  fStopped = false;
  fUsedDestination = folder.ToUTF8();
  dialog->SetObjectEnabled(VString("b_Choose"), false, false);
  dialog->SetObjectEnabled(VString("b_Cancel"), false, false);
  fParam = VRefPtr<VQzRestoreProcParam>::Adopt(new VQzRestoreProcParam);
  fParam->delegate = this;
  fParam->archive = fArchive;
  fParam->destination = fUsedDestination;
  fParam->showMessages = fDestination == nullptr;
  fParam->Retain();  // the process's reference
  // Only a language process can wait for another one; elsewhere (tools) the restore runs here.
  sLONG number = CurrentProcessNumber() > 0
                     ? CreateLanguageProcess(RestoreProcessEntry, VString("RestoreProcess"), kRestoreProcessKind, 0,
                                             kRestoreProcessStack, fParam.Get(), true)
                     : -1;
  if (number > 0) {
    SetRestoreProcessNumber(number);
  } else {
    RestoreArchiveProcess(fParam.Get());
  }
  dialog->SetBooleanVariable(VString("varB_C_restoreIsRunning"), true);
  dialog->SetTickPeriod(kTickPeriod);
  // Nobody watches the progress: the dialog waits for the end here.
  if (!IsFormUserPresent())
    while (GetRestoreProcessNumber() > 0 && ProcessExists(GetRestoreProcessNumber())) YieldToScheduler();
  EndIfRestored(dialog);
}

void VQzRestoreDelegate::EndIfRestored(VQzDialog* dialog) {
  dialog->SetLongVariable(VString("thermo_Restore"), fProgress);
  if (!fParam || (GetRestoreProcessNumber() > 0 && ProcessExists(GetRestoreProcessNumber()))) return;
  dialog->SetBooleanVariable(VString("varB_C_restoreIsRunning"), false);
  dialog->ClearTickPeriod();
  dialog->Accept();
  fParam->delegate = nullptr;
  fParam = nullptr;
}

void VQzRestoreDelegate::Idle(VQzDialog* dialog) { EndIfRestored(dialog); }

void VQzRestoreDelegate::ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) {
  if (name.EqualToString(VString("b_Choose"))) {
    VFilePath folder;
    if (ShowFolderDialog(VFilePath(), VString(), folder, 0))
      dialog->SetTextVariable(VString("var_DestinationFolder"), folder.GetPath());
  } else if (name.EqualToString(VString("b_ok")) && !fParam) {
    StartRestore(dialog);
  } else if (name.EqualToString(VString("b_ok")) || name.EqualToString(VString("b_Cancel"))) {
    fStopped = true;  // a running extraction stops at its next progress call
  }
}

namespace {

// Why a restore failed, in the administrator's words.
std::string RestoreFailureCause(const std::string& archive, const std::string& destination, VError err) {
  std::error_code ec;
  if (!fs::is_regular_file(archive, ec)) return "the archive " + archive + " does not exist";
  if (err == VE_FILE_ALREADY_EXISTS) return "the destination folder " + destination + " already holds files of the archive";
  fs::path folder = fs::absolute(destination, ec);
  while (!folder.empty() && !fs::exists(folder, ec) && folder != folder.parent_path()) folder = folder.parent_path();
  if (::access(folder.c_str(), W_OK) != 0 || err == VE_FILE_CANNOT_CREATE || err == VE_FILE_CANNOT_RENAME)
    return "the destination folder " + destination + " cannot be written";
  // A volume that filled up refused the writes: less room left than the archive's files take
  // once extracted (not its compressed size) says it.
  struct statvfs volume{};
  const sLONG8 contents = GetArchiveContentsSize(archive);
  if ((err == VE_FILE_CANNOT_WRITE || IsDBError(err, kDBErr_DiskFull)) && contents >= 0 &&
      ::statvfs(folder.c_str(), &volume) == 0 && sLONG8(volume.f_bavail) * sLONG8(volume.f_frsize) < contents)
    return "the volume of the destination folder " + destination + " is full (" +
           std::to_string(sLONG8(volume.f_bavail) * sLONG8(volume.f_frsize)) + " bytes free, the archive holds " +
           std::to_string(contents) + ")";
  return "the archive could not be restored into " + destination + " (" + DescribeBackupError(err) + ")";
}

// A restore asked for by hand, in the backup journal, and a failure's cause on standard error:
// a caller that gave the destination learns of the failure from OK alone.
VError RestoreAndLog(const std::string& archive, const std::string& destination,
                     const std::function<bool(sLONG percent)>& progress) {
  VTime start, end;
  VTime::Now(start);
  const VError err = RestoreArchiveInto(archive, destination, progress);
  VTime::Now(end);
  const std::string cause = err == VE_OK ? std::string() : RestoreFailureCause(archive, destination, err);
  if (err != VE_OK && err != VE_ARCHIVE_STOPPED) std::cerr << "The restore failed: " << cause << "\n";
  // The journal of the running database, whose settings may not be loaded yet.
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  VBackupJournal journal = database && !database->IsRemote() && !database->GetStructureFile().IsEmpty()
                               ? VBackupJournal(GetBackupJournalPath(database->GetStructureFile().ToUTF8()))
                               : GetBackupJournal();
  journal.WriteLine("*** Full Backup Restore");
  journal.WriteLabeledText("Restoring from: ", archive);
  journal.WriteLabeledText("Restoring into: ", destination);
  journal.WriteLabeledTime("Starting: ", start);
  journal.WriteLabeledTime("Ending: ", end);
  if (err == VE_OK)
    journal.WriteResult(err);
  else
    journal.WriteLabeledText("Result: ", err == VE_ARCHIVE_STOPPED ? std::string("stopped") : cause);
  journal.WriteLine("");
  return err;
}

}  // namespace

void RestoreArchiveProcess(VQzRestoreProcParam* param) {
  if (!param) return;
  if (sLONG number = CurrentProcessNumber(); number > 0) SetRestoreProcessNumber(number);
  YieldToScheduler();
  VError err = RestoreAndLog(param->archive, param->destination, [param](sLONG percent) {
    if (param->delegate) param->delegate->SetProgress(percent);
    return param->delegate && param->delegate->IsStoppedOrFailed();
  });
  if (err != VE_OK) {
    if (param->showMessages) ShowAlert(IndexedText(kBackupStrings, kRestoreFailedText), 0);
    if (param->delegate) param->delegate->SetStoppedOrFailed();
  } else if (param->showMessages) {
    ShowAlert(IndexedText(kBackupStrings, kRestoredText), 0);
  }
  param->Release();
  SetRestoreProcessNumber(0);
}

bool RestoreArchive(const std::string* archive, const std::string* destination, bool quitAfter,
                    std::string* outDestination) {
  if (outDestination) outDestination->clear();
  std::string chosen;
  if (archive) {
    chosen = *archive;
  } else {
    std::vector<VFilePath> paths;
    if (!ShowFileDialog(VFilePath(), VString(), VString("qbk;qbl"), VString(), 0, paths, 0)) return false;
    chosen = paths.front().GetPosixPathUTF8();
  }
  VQzRestoreDelegate delegate(chosen, destination);
  const fs::path path(chosen);
  VQzDialog* dialog = NewDialogFromForm(GetDialogDatabase(), VString("BackupRestoreP"), &delegate, false);
  if (!dialog) {
    // Without the program's dialogs (tools, tests) the restore runs as the dialog would run it
    // with nobody at the screen.
    const std::string into = destination ? *destination : (path.parent_path() / path.stem()).string();
    const bool restored = RestoreAndLog(chosen, into, nullptr) == VE_OK;
    if (restored && outDestination) *outDestination = into;
    return restored;
  }
  dialog->SetTextVariable(VString("var_DestinationFolder"),
                          Text(destination ? *destination : (path.parent_path() / path.stem()).string()));
  dialog->OpenWindow(1, 0);
  dialog->RunModalLoop();
  VQzDialog::CloseAndReleaseDialog(&dialog);
  const bool restored = !delegate.IsStoppedOrFailed() && !delegate.GetUsedDestination().empty();
  if (outDestination && restored) *outDestination = delegate.GetUsedDestination();
  if (quitAfter) {
    VQzCoreApplication* application = VQzCoreApplication::Get();
    if (application && !application->IsQuitRequested()) {
      ShowQuickAlert(VString("AltKeyPressed_NowQuitting"), true, nullptr);
      application->RequestQuit(0, 0, nullptr);
    }
  }
  return restored;
}

bool RunBackupApplicationCommand(uLONG code, sLONG argument) {
  if (code == MakeOsType('b', 'c', 'k', 'p')) {
    ShowBackupDialog();
    return true;
  }
  if (code == MakeOsType('r', 's', 'b', 'k')) {
    RestoreArchive(nullptr, nullptr, argument != 0, nullptr);
    return true;
  }
  if (code == MakeOsType('r', 'l', 'b', 'k')) {
    // A row picked to integrate up to: the data roll back to it in the center, after a restart
    // (the running application's files cannot be replaced under it) the user agreed to.
    VJournalPick picked;
    VRollbackSources sources;
    // Without the backup it starts from, the rollback after the restart could only fail.
    if (RunJournalBrowser(&picked, &sources) && picked.operation > 0 && sources.HasBackup()) {
      const RollbackInfos rollback(sources.journal, sources.lastBackup, picked.operation, picked.transaction);
      RequestMaintenanceRestart(7, &rollback);
    }
    return true;
  }
  return false;
}
