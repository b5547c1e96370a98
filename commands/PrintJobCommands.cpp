// The commands around printing: the print dialogs, the preview setting, print jobs that span
// several printing commands, page breaks, the margins, the printable area and the page number.
#include <algorithm>
#include <string>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/FormParameters.h"
#include "commands/PrintCommandSupport.h"
#include "design/ProcessDebugger.h"
#include "design/VCurrentForm.h"
#include "forms/VPrintingFormContext.h"
#include "reports/VPrintingAccumulateContext.h"
#include "reports/VQzPrintManager.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

constexpr sWORD kPjErrReportPrinting = 1008, kPjErrJobOpen = 1009, kPjErrNoSuchForm = 81;
constexpr uint8_t kPjOperatorStar = 3, kPjOperatorContinue = 5;

VQzPrintManager* PjManager() { return VQzPrintManager::Get(); }
QzProcessPrintState& PjState() { return PjManager()->CurrentProcessState(); }

bool PjIsReportPrinting() { return IsProcessPrinting() || PjState().fPrintCommandRunning || PjState().fReportPrinting; }


bool PjRefuseWhileReportPrints(const CommandCall& call) {
  if (!PjIsReportPrinting()) return false;
  RaiseCallError(kPjErrReportPrinting, call);
  return true;
}

// The print error, when there is one not reported yet and the user did not cancel, is reported.
void PjReportUnlessCancelled() {
  const sWORD error = PjManager()->GetPrintError();
  if (error != 0 && error != kPrintAbortError) ReportPrintError();
}

// The document the process has open ends: written, or dropped when printing was cancelled.
// False when it was not written.
bool PjEndProcessDocument(bool cancelled) {
  VQzPrintManager* manager = PjManager();
  if (cancelled) {
    manager->AbortPrinting();
    manager->SetPrintError(0);
    return false;
  }
  manager->EndPage();
  manager->ClosePrintDocument();
  manager->EndPrintProgress();
  manager->ClosePrinting();
  return manager->GetPrintError() == 0;
}

}  // namespace

// Page break: "*" cancels the document, ">" goes on to the next page of the same document.
void Command_6(CommandCall& call, sLONG) {
  VQzPrintManager* manager = PjManager();
  if (!manager->IsOwnedByCurrentProcess() || !manager->IsPageOpen()) return;
  // A print run's form method: the run draws on the page it holds and ejects pages itself.
  if (PjState().fPrintCommandRunning || PjState().fReportPrinting) return;
  const bool star = IsOperatorParameter(call, 1, kPjOperatorStar);
  const bool continued = IsOperatorParameter(call, 1, kPjOperatorContinue);
  vuzorere::Handle record = VQzPrintManager::GetPrintRecord();
  std::vector<nexa::uBYTE> kept;
  PrintRecordToBuffer(record, kept);
  if (continued) {
    manager->EndPage();
    if (manager->GetPrintError() != 0 || !manager->BeginPage()) {
      PjReportUnlessCancelled();
      manager->AbortPrinting();
    }
  } else {
    if (star) manager->CancelPrinting();
    manager->EndPage();
    if (!star) PjReportUnlessCancelled();
    sWORD frame[4];
    GetPrintableFrame(record, frame);
    manager->SetPagePosition(frame[2]);
    if (PjIsReportPrinting() || manager->IsProcessJobOpen()) {
      if (!manager->BeginPage()) {
        PjReportUnlessCancelled();
        manager->AbortPrinting();
      }
    } else if (!PjEndProcessDocument(star || manager->GetPrintError() != 0) && !star) {
      // The document that could not be written: said once, and OK 0.
      PjReportUnlessCancelled();
      manager->SetPrintError(0);
      SetOKVariable(call, false);
    }
  }
  if (kept.size() >= size_t(kPrintRecordSize)) CopyPrintRecordBytes(kept.data(), *VQzPrintManager::GetPrintRecord());
  // The document dropped printed nothing: the method can tell.
  if (star) SetOKVariable(call, false);
}

// Print settings: 0 both dialogs, 1 the page setup, 2 the print job dialog.
void Command_106(CommandCall& call, sLONG) {
  if (RefuseWhilePrintJobOpen(call)) return;
  sLONG mode = 0;
  if (call.parameterCount >= 1) mode = std::clamp<sLONG>(GetLongParameter(call, 1), 0, 2);
  HideCurrentProcessDebugger();
  VQzPrintManager* manager = PjManager();
  if (manager->IsOwnedByCurrentProcess() && manager->IsPageOpen()) {
    manager->EndPage();
    PjReportUnlessCancelled();
    manager->ClosePrintDocument();
    manager->EndPrintProgress();
    manager->ClosePrinting();
  }
  if (!manager->OpenPrinting()) {
    ReportPrintFailure(call.block, manager->GetBusyText());
    SetOKVariable(call, false);
    return;
  }
  vuzorere::Handle record = VQzPrintManager::GetPrintRecord();
  QzProcessPrintState& state = PjState();
  bool confirmed = true, jobShown = false;
  if (mode == 0 || mode == 1) confirmed = manager->RunPageSetupDialog(record);
  if (mode == 2 || (mode == 0 && confirmed)) {
    confirmed = manager->RunJobDialog(record, true);
    jobShown = true;
  }
  if (confirmed) {
    state.fSettingsChanged = true;
    if (jobShown) state.fPrintPreviewRequested = state.fPrintPreviewForJob;
  }
  SetOKVariable(call, confirmed);
  manager->ClosePrinting();
}

// Set print preview: the preview setting of the next documents, kept while a job is open.
void Command_364(CommandCall& call, sLONG) {
  const bool preview = GetBooleanParameter(call, 1);
  if (!PjManager()->IsJobOpen()) PjState().fPrintPreviewRequested = preview;
}

void Command_1197(CommandCall& call, sLONG) { SetBooleanResult(call, PjState().fPrintPreviewRequested); }
void Command_1198(CommandCall& call, sLONG) { SetBooleanResult(call, PjState().fPrintPreviewForJob); }

// Printed height: how far down the current page printing is.
void Command_702(CommandCall& call, sLONG) {
  const bool owned = PjManager()->IsOwnedByCurrentProcess();
  SetOKVariable(call, owned);
  SetLongResult(call, owned ? std::max<sLONG>(0, PjManager()->GetPagePosition()) : 0);
}

// Printable area: the height and width inside the margins.
void Command_703(CommandCall& call, sLONG) {
  sWORD rect[4];
  GetPrintablePageRect(rect, VQzPrintManager::GetPrintRecord(), PjState().fPrintMargins);
  if (!SetLongParameter(call, 1, rect[2] - rect[0])) return;
  if (call.parameterCount >= 2) SetLongParameter(call, 2, rect[3] - rect[1]);
}

// Set print margins: left, top, right, bottom in points; -1 the printer's own edge.
void Command_710(CommandCall& call, sLONG) {
  sLONG values[4];
  for (sLONG n = 1; n <= 4; ++n) values[n - 1] = GetLongParameter(call, n);
  for (sLONG value : values) {
    if (value < -1 || value > 32767) {
      SetOKVariable(call, false);
      return;
    }
  }
  sWORD* margins = PjState().fPrintMargins;  // top, left, bottom, right
  margins[0] = sWORD(values[1]);
  margins[1] = sWORD(values[0]);
  margins[2] = sWORD(values[3]);
  margins[3] = sWORD(values[2]);
  SetOKVariable(call, true);
}

// Print margins: the distances in force from the paper's edges.
void Command_711(CommandCall& call, sLONG) {
  vuzorere::Handle record = VQzPrintManager::GetPrintRecord();
  sWORD printable[4];
  GetPrintablePageRect(printable, record, PjState().fPrintMargins);
  const sWORD paper[4] = {vuzorere::PrReadWord(record, vuzorere::kPrPaperRect),
                          vuzorere::PrReadWord(record, vuzorere::kPrPaperRect + 2),
                          vuzorere::PrReadWord(record, vuzorere::kPrPaperRect + 4),
                          vuzorere::PrReadWord(record, vuzorere::kPrPaperRect + 6)};
  const sLONG values[4] = {printable[1] - paper[1], printable[0] - paper[0], paper[3] - printable[3],
                           paper[2] - printable[2]};
  for (sLONG n = 1; n <= 4; ++n)
    if (!SetLongParameter(call, n, values[n - 1])) return;
}

// Printing page: the number of the page printing in the job.
void Command_275(CommandCall& call, sLONG) { SetLongResult(call, PjManager()->GetPageCount()); }

// Open print job: the pages of the printing commands that follow go into one document.
void Command_995(CommandCall& call, sLONG) {
  if (PjIsReportPrinting()) {
    RaiseCallError(kPjErrReportPrinting, call);
    SetOKVariable(call, false);
    return;
  }
  VQzPrintManager* manager = PjManager();
  // Another process's job is no refusal: the job waits for the session.
  if (manager->IsProcessJobOpen()) {
    SetOKVariable(call, false);
    return;
  }
  ClearPrintingForm(GetCallLanguageContext(call));
  const bool opened = manager->OpenPrintJob();
  const nexa::VString& busy = manager->GetBusyText();
  if (!opened && !busy.IsEmpty() && GetPendingLanguageErrorCode() == 0)
    ReportPrintFailure(call.block, busy);
  SetOKVariable(call, opened);
}

// Close print job: the job's document is written (dropped when printing failed). A document
// that could not be written is a print error and OK 0: the user must learn nothing was printed.
// With no job open nothing is closed: no error, and OK 0.
void Command_996(CommandCall& call, sLONG) {
  if (PjRefuseWhileReportPrints(call)) return;
  VQzPrintManager* manager = PjManager();
  if (!manager->IsProcessJobOpen()) {
    SetOKVariable(call, false);
    return;
  }
  HideCurrentProcessDebugger();
  ClearPrintingForm(GetCallLanguageContext(call));
  const bool written = manager->ClosePrintJob();
  if (!written) PjReportUnlessCancelled();
  SetOKVariable(call, written);
}

// Apply form print settings: the print settings a form keeps become the current ones.
void Command_299(CommandCall& call, sLONG) {
  auto form = nexa::VRefPtr<VCurrentForm>::Adopt(new VCurrentForm(nullptr));
  ReadFormParameter(call, 1, false, form.Get());
  if (RefuseWhilePrintJobOpen(call)) return;
  if (!form->HasForm()) {
    RaiseCallErrorWithText(kPjErrNoSuchForm, call, form->GetFormName());
    return;
  }
  VQzPrintManager* manager = PjManager();
  const bool opened = !manager->IsOwnedByCurrentProcess();
  if (opened) manager->OpenPrinting();
  ApplyFormPrintSettings(GetCallDatabase(call), form->GetFormKey());
  vuzorere::PrValidate(VQzPrintManager::GetPrintRecord());
  if (opened) manager->ClosePrinting();
  PjState().fSettingsChanged = true;
}

bool RefuseWhilePrintJobOpen(const CommandCall& call) {
  // Another process's job prints with its own options.
  if (!PjManager()->IsProcessJobOpen()) return false;
  RaiseCallError(kPjErrJobOpen, call);
  SetOKVariable(call, false);
  return true;
}

std::string PrintDocumentPath(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  for (size_t at = 0; at <= path.size();) {
    const size_t end = std::min(path.find('/', at), path.size());
    if (path.compare(at, end - at, "..") == 0) return std::string();
    at = end + 1;
  }
  return GetUserDocumentsFolder() + "/" + path;
}
