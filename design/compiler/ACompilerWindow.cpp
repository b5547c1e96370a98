#include "design/compiler/ACompilerWindow.h"

#include "app/base/VQzLocalizationManager.h"
#include "app/base/VQzPreferences.h"
#include "lists/view/VTreeView.h"
#include "platform/fenestra/VEvent.h"
#include "runtime/QzAlerts.h"
#include "database/VQzDatabase.h"
#include "forms/objects/VFormObject.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/compiler/ACompiler.h"
#include "design/compiler/ACompilerTask.h"
#include "design/compiler/DQzCtoQz.h"
#include "lists/VTree.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VWindow.h"
#include "runtime/QzProcessEvents.h"
#include "platform/fundus/VSystem.h"
#include "platform/tagwork/VPreferences.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

namespace {

constexpr uLONG kCompilerWindowTag = 0x436D7057;  // 'CmpW'
constexpr uLONG kCompilerCloseCommand = 0x434C4F53;  // 'CLOS'

VString CompilerText(sLONG index) {
  VString text;
  GetIndexedStringOrRef(190, index, text);
  return text;
}

const char* CompilerRunButton(sLONG kind) {
  switch (kind) {
    case 1: return "bCheckSyntax";
    case 2: return "bGenerateCompilerMethods";
    default: return "bCompile";
  }
}

sLONG CompilerRunButtonTitle(sLONG kind) {
  switch (kind) {
    case 1: return 20;
    case 2: return 36;
    default: return 17;
  }
}

constexpr sWORD kCompilerWindowIcon = 214;

// A modeless dialog's buttons come as mouse events of their objects: each is its click.
void ClickObjectOfEvent(IQzDialogDelegate& delegate, VQzDialog* dialog, VFormObject* object) {
  if (!object) return;
  VString name;
  object->GetName(name);
  delegate.ObjectClicked(dialog, 0, name);
}

}  // namespace

void ACompilerWindow::StartTimer(VQzDialog* dialog) {
  dialog->SetTimer(10, 0);
  dialog->SetTickPeriod(10);
}

void ACompilerWindow::StopTimer(VQzDialog* dialog) {
  dialog->StopTimer();
  dialog->ClearTickPeriod();
}

sLONG ACompilerWindow::ThermometerValue(sLONG current, sLONG total) {
  if (total < 1) return 0;
  return sLONG(sLONG8(current) * 200 / total);
}

void ACompilerWindow::ResetCounters(VQzDialog* dialog) {
  dialog->SetLongVariable(VString("vCountWarnings"), 0);
  dialog->SetLongVariable(VString("vCountErrors"), 0);
  dialog->SetLongVariable(VString("vThermo"), 0);
  dialog->SetTextVariable(VString("vCompilResult"), VString());
}

void ACompilerWindow::ShowList(VQzDialog* dialog) {
  dialog->SetLongVariable(VString("vErrors"), fOwner->GetErrorList().GetList()->GetListRef());
}

void ACompilerWindow::DialogCreated(VQzDialog* dialog) {
  fWindowMode = 0;
  fLastChange = 0;
  VQzDatabase* database = fOwner->GetDatabase();
  VPreferences* user = database ? database->GetUserPreferences() : nullptr;
  fOwner->GetErrorList().SetShowWarnings(user ? user->GetBooleanPref(ACompilerPreferenceKeys::DisplayWarnings()) : false);
  ShowList(dialog);
  ResetCounters(dialog);
}

void ACompilerWindow::DialogOpened(VQzDialog* dialog) {
  ShowList(dialog);
  dialog->SetLongVariable(VString("bWarnings"), fOwner->GetErrorList().GetShowWarnings() ? 1 : 0);
  dialog->SetLongVariable(VString("bErrors"), fOwner->GetErrorList().GetShowErrors() ? 1 : 0);
  dialog->SetTextVariable(VString("vCompilResult"), VString());
  dialog->SetObjectEnabled(VString("bAbort"), false, false);
  dialog->SetObjectEnabled(VString("bCompile"), false, true);
  dialog->SetObjectEnabled(VString("bCleanObjects"), false, fOwner->HasCompiledCode());
  if (DQzCtoQz* host = fOwner->GetHost()) {
    host->GetProgress().current = 0;
    host->GetProgress().total = 0;
  }
  ACompilerTask* task = fOwner->GetTask();
  dialog->SetLongVariable(VString("bPause"), task && task->IsPaused() ? 1 : 0);
  StartTimer(dialog);
  dialog->SetObjectVisible(VString("vThermo"), false, false);
  dialog->SetObjectVisible(VString("CompilationResultText"), false, true);
  // Opened again after a run, the window shows its result at once.
  TimerEvent(dialog);
}

void ACompilerWindow::DialogClosed(VQzDialog*) { fOwner->DialogClosed(); }

void ACompilerWindow::FormActivated(VQzDialog*) {}

bool ACompilerWindow::HandleCommand(VQzDialog* dialog, uLONG command, sLONG, sLONG) {
  if (command != kCompilerCloseCommand) return false;
  dialog->Cancel();
  return true;
}

void ACompilerWindow::TimerEvent(VQzDialog* dialog) {
  ACompilerTask* task = fOwner->GetTask();
  if (!task || !task->IsProcessAlive()) return;
  ACompilerErrorList& list = fOwner->GetErrorList();
  sLONG change = list.Flush();
  if (change != fLastChange) {
    fLastChange = change;
    ShowList(dialog);
  }
  DQzCtoQz* host = fOwner->GetHost();
  ACompilerProgress progress = host ? host->GetProgress() : ACompilerProgress();
  dialog->SetTextVariable(VString("vPathName"), progress.itemText);
  sLONG kind = task->HasRequest() ? task->GetRunKind() : fOwner->GetLastRunKind();
  if (task->HasRequest()) {
    dialog->SetObjectTitle(VString(CompilerRunButton(kind)), false, CompilerText(22));
    fWindowMode = 1;
    dialog->SetObjectEnabled(VString("bCleanObjects"), false, false);
    for (sLONG k = 1; k <= 3; ++k) dialog->SetObjectEnabled(VString(CompilerRunButton(k)), false, k == kind);
  } else {
    dialog->SetObjectEnabled(VString("bCompile"), false, true);
    dialog->SetObjectEnabled(VString("bCheckSyntax"), false, true);
    if (kind >= 1 && kind <= 3) dialog->SetObjectTitle(VString(CompilerRunButton(kind)), false, CompilerText(CompilerRunButtonTitle(kind)));
    fWindowMode = 0;
    if (progress.phase == 0) {
      dialog->SetObjectEnabled(VString("bGenerateCompilerMethods"), false, true);
      if (kind == 3) dialog->SetObjectEnabled(VString("bCleanObjects"), false, fOwner->HasCompiledCode());
    }
    if (fOwner->IsResultPending()) {
      dialog->SetTextVariable(VString("vCompilResult"),
                              CompilerText(ACompiler::CompilerResultMessage(kind, fOwner->GetResultSuccess())));
      dialog->SetObjectVisible(VString("vThermo"), false, false);
      dialog->SetObjectVisible(VString("CompilationResultText"), false, true);
      fOwner->ClearResult();
    }
    StopTimer(dialog);
  }
  dialog->SetObjectEnabled(VString("bAbort"), false,
                           progress.phase != 0 && !task->IsPaused() && !task->IsAbortRequested());
  dialog->SetLongVariable(VString("bPause"), task->IsPaused() ? 1 : 0);
  dialog->SetLongVariable(VString("vCountWarnings"), list.GetWarningCount());
  dialog->SetLongVariable(VString("vCountErrors"), list.GetErrorCount());
  dialog->SetObjectVisible(VString("mPictErrorsTrue"), false, list.GetErrorCount() > 0);
  dialog->SetObjectVisible(VString("mPictWarningTrue"), false, list.GetWarningCount() > 0);
  dialog->SetLongVariable(VString("vThermo"), ThermometerValue(progress.current, progress.total));
}

void ACompilerWindow::HandleMouseEvent(VQzDialog* dialog, VFormObject* object, VMouseEvent* event) {
  if (!object) return;
  VString name;
  object->GetName(name);
  if (name.ToUTF8() == "vErrors") {
    auto* list = dynamic_cast<VFormObject_Tree*>(object);
    VTreeViewArea* area = list ? list->GetArea() : nullptr;
    if (event && event->IsDoubleClic() && area) {
      VTreeItem* item = area->RetainLastSelectedItem();
      OpenErrorItem(item);
      if (item) item->Release();
    }
    return;
  }
  ClickObjectOfEvent(*this, dialog, object);
}

ACompilerError* ACompilerWindow::OpenErrorItem(VTreeItem* item) {
  auto* entry = item ? static_cast<ACompilerError*>(item->GetUserData()) : nullptr;
  if (!entry) return nullptr;
  if (entry->fMethodRef == -1) {
    ShowIndexedAlert(0, 190, 60);
    return nullptr;
  }
  fOwner->GetErrorList().SelectError(entry, false);
  return entry;
}

void ACompilerWindow::ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) {
  std::string n = name.ToUTF8();
  ACompilerErrorList& list = fOwner->GetErrorList();
  if (n == "bCompile" || n == "bCheckSyntax" || n == "bGenerateCompilerMethods") {
    if (fWindowMode == 1) {
      if (ACompilerTask* task = fOwner->GetTask()) task->RequestAbort();
      ResetCounters(dialog);
      return;
    }
    if (n == "bCompile") {
      fOwner->Compile(true);
    } else if (n == "bCheckSyntax") {
      fOwner->CheckSyntax();
    } else {
      fOwner->GenerateTypingMethods(VEventMgr::IsAlternateKeyDown());
    }
    // The first look at the run is at once, not a timer period later.
    TimerEvent(dialog);
  } else if (n == "bAbort") {
    if (ACompilerTask* task = fOwner->GetTask()) task->RequestAbort();
  } else if (n == "bPause") {
    // Ticked before a run, the run waits at its first step: it can then be looked at or stopped.
    if (fOwner->EnsureTask()) {
      if (dialog->GetLongVariable(VString("bPause")) != 0) {
        fOwner->GetTask()->AskPause();
      } else {
        fOwner->GetTask()->Resume();
      }
    }
  } else if (n == "hPrefs") {
    VQzDatabase* database = fOwner->GetDatabase();
    VString name;
    if (database) database->GetName(name, true);
    VQzPreferences::ShowSettingsDialog(VString("/Database/Compiler"), database, name, false, false);
  } else if (n == "bErrors") {
    list.SetShowErrors(dialog->GetLongVariable(VString("bErrors")) != 0);
    ShowList(dialog);
  } else if (n == "bWarnings") {
    bool show = dialog->GetLongVariable(VString("bWarnings")) > 0;
    list.SetShowWarnings(show);
    ShowList(dialog);
    VQzDatabase* database = fOwner->GetDatabase();
    if (VPreferences* user = database ? database->GetUserPreferences() : nullptr) {
      user->SetBooleanPref(ACompilerPreferenceKeys::DisplayWarnings(), show);
      database->SaveUserPreferences();
    }
  } else if (n == "bCleanObjects" && fWindowMode == 0) {
    fOwner->CleanCompiledCode();
    list.Clear();
    ShowList(dialog);
    dialog->SetTextVariable(VString("vCompilResult"), VString());
    dialog->SetObjectEnabled(VString("bCleanObjects"), false, false);
  }
}

// --- the driver's side ---------------------------------------------------------------------

void ACompiler::ShowCompilerWindow() {
  if (fDialog) {
    fDialog->BringToFront();
    return;
  }
  if (!fWindowDelegate) fWindowDelegate = std::make_unique<ACompilerWindow>(this);
  // Making the dialog makes its window: the icon is set for it before.
  VWindow::SetNextWindowIcon(kCompilerWindowIcon);
  VQzDialog* dialog = NewDialogFromForm(GetDialogDatabase(), VString("Compilation"), fWindowDelegate.get(), false);
  if (!dialog || !dialog->OpenWindow(0, 64)) {
    VWindow::SetNextWindowIcon(0);  // not left to another window
    if (dialog) dialog->Release();
    return;
  }
  fDialog = dialog;
  // Its texts are shown, not typed into: the focus goes to the compilation's button.
  fDialog->GotoObject(VString("bCompile"));
  fDialog->SetWindowTag(kCompilerWindowTag);
  VString title;
  if (fDatabase) fDatabase->GetName(title, true);
  title.AppendCString(" - ");
  title.AppendString(CompilerText(53));
  fDialog->SetTitle(title);
}

void ACompiler::RefreshWindow() {
  if (!fDialog || !fWindowDelegate) return;
  fWindowDelegate->TimerEvent(fDialog);
  fDialog->MarkVariablesChanged();
  fDialog->RefreshIfChanged();
}

void ACompiler::DialogClosed() {
  VQzDialog* dialog = fDialog;
  fDialog = nullptr;
  if (dialog) dialog->Release();
  // No one is left to see the pause or stop the run held in it.
  if (fTask) fTask->Resume();
}

void ACompiler::GotoNextError() {
  if (ACompilerError* entry = fErrorList.NextError()) fErrorList.SelectError(entry, fDialog != nullptr);
}

void ACompiler::GotoPreviousError() {
  if (ACompilerError* entry = fErrorList.PreviousError()) fErrorList.SelectError(entry, fDialog != nullptr);
}

void ACompiler::ShowMessage(const VString& text) {
  if (fDialog) {
    fDialog->BringToFront();
    return;
  }
  fMessageText = text;
  if (fMessageDialog) {
    fMessageDialog->BringToFront();
    fMessageDialog->SetTextVariable(VString("vMsg"), fMessageText);
    fMessageDialog->RefreshIfChanged();
    return;
  }
  if (!fMessageDelegate) fMessageDelegate = std::make_unique<ACompilerMsgWindow>(this);
  VWindow::SetNextWindowIcon(kCompilerWindowIcon);
  VQzDialog* dialog = NewDialogFromForm(GetDialogDatabase(), VString("CompilationMsg"), fMessageDelegate.get(), false);
  if (!dialog || !dialog->OpenWindow(0, 64)) {
    VWindow::SetNextWindowIcon(0);
    if (dialog) dialog->Release();
    return;
  }
  fMessageDialog = dialog;
  // The message is read, not typed into: the focus goes to its button.
  dialog->GotoObject(VString("bShowCompilerWindow"));
  dialog->RefreshIfChanged();
}

void ACompiler::MessageDialogClosed() {
  VQzDialog* dialog = fMessageDialog;
  fMessageDialog = nullptr;
  if (dialog) dialog->Release();
}

void ACompiler::CloseMessageDialog() {
  if (fMessageDialog) VQzDialog::CloseAndReleaseDialog(&fMessageDialog);
}

void ACompiler::HandleCompilerCommand(sLONG value1, sLONG notInFront) {
  if (value1 == 1) {
    ShowCompilerWindow();
    return;
  }
  // The result shows in the dialog itself; a dialog that was not in front is brought there, and
  // without one the message says it.
  if (fDialog) RefreshWindow();
  if (notInFront != 0 || !fDialog) ShowMessage(CompilerText(value1));
}

bool ACompiler::IsCompilerWindowInFront() const {
  if (!fDialog || IsApplicationInBackground()) return false;
  VWindow window = fDialog->GetWindow();
  return !window.IsNull() && window == VWindowMgr::Get()->GetFrontWindow();
}

// --- the message dialog --------------------------------------------------------------------

void ACompilerMsgWindow::DialogCreated(VQzDialog* dialog) {
  dialog->SetTextVariable(VString("vMsg"), fOwner->GetMessageText());
}

void ACompilerMsgWindow::DialogClosed(VQzDialog*) { fOwner->MessageDialogClosed(); }

void ACompilerMsgWindow::ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) {
  if (name.ToUTF8() != "bShowCompilerWindow") return;
  fOwner->PostCompilerCommand(1, 0);
  dialog->Cancel();
}

void ACompilerMsgWindow::HandleMouseEvent(VQzDialog* dialog, VFormObject* object, VMouseEvent*) {
  ClickObjectOfEvent(*this, dialog, object);
}
