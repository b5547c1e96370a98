#include "reports/PrintFormRecords.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "database/VDBBaseContext.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "design/VCurrentForm.h"
#include "forms/RecordEntryForms.h"
#include "forms/VPrintingFormContext.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/values/ValueConversions.h"
#include "platform/pictor/VAffineTransform.h"
#include "platform/pictor/VGraphicContext.h"
#include "reports/PrintJobSteps.h"
#include "reports/ReportFields.h"
#include "reports/VPrintingAccumulateContext.h"
#include "reports/VQzPrintManager.h"
#include "runtime/VQzLegacyGlobals.h"
#include "design/ProcessDebugger.h"

using namespace nexa;

namespace {

constexpr sLONG kPfrEventHeader = 5, kPfrEventBreak = 6, kPfrEventFooter = 7, kPfrEventDetail = 23;

// What the process may still hold of an earlier document.
void CleanUpSession(VQzPrintManager* manager) {
  if (manager->IsOwnedByCurrentProcess() && manager->IsPageOpen()) manager->EndPage();
  manager->ClosePrintDocument();
  manager->ClosePrinting();
}

// One run's pages on the print manager: each page is drawn in points of the form, scaled by the
// page setup, from the corner of the printable rectangle.
class FormPrintRun : public VPrintPageState {
 public:
  // The page inside the printable rectangle, after the process's margins.
  FormPrintRun(VQzPrintManager* manager, VPrintingAccumulateContext* totals, const FormPrintJob& job = {})
      : fManager(manager), fTotals(totals), fJob(job) {
    vuzorere::Handle record = VQzPrintManager::GetPrintRecord();
    const QzPageSetup setup = ReadPageSetup(record);
    GetPrintablePageRect(fArea, record, manager->CurrentProcessState().fPrintMargins);
    fScale = GReal(std::max<sLONG>(1, setup.scale)) / 100;
    fLastPage = vuzorere::PrReadWord(record, vuzorere::kPrLastPage);
    pageFrame = VRect(0, 0, (fArea[3] - fArea[1]) / fScale, (fArea[2] - fArea[0]) / fScale);
    usableHeight = sLONG(pageFrame.GetHeight());
  }
  ~FormPrintRun() override { ReleaseContext(); }

  bool BeginPage() override {
    if (!fManager->BeginPage()) return false;
    fJob.pageInProgress = ++fPages;
    if (!TakePageContext()) return false;
    position = 0;
    return true;
  }
  void EndPage() override {
    ReleaseContext();
    fJob.pageInProgress = 0;
    fManager->EndPage();
  }
  // The page the session has open goes on from its position (a page that Print form began).
  bool AttachToOpenPage() {
    if (!TakePageContext()) return false;
    position = std::max<sLONG>(0, fManager->GetPagePosition());
    return true;
  }
  // The page stays open for the next command; the session keeps the position.
  void DetachFromPage() {
    ReleaseContext();
    fManager->SetPagePosition(position);
  }
  // The page's drawing ends before its document is dropped, which frees what it draws into.
  void DropPage() { ReleaseContext(); }
  bool IsLastPageReached() const override { return fLastPage > 0 && fPages >= fLastPage; }
  void ReportPrintError() override { ReportPrintErrorOnce(fJob); }
  bool IsInterrupted() const override { return GetPrintInterruptFlag(); }
  void Interrupt() override { SetPrintInterruptFlag(true); }
  VGraphicContext* GetGraphicContext() override { return fContext.Get(); }
  void ProgressStep() override { fManager->UpdatePrintProgress(); }

  bool HasAccumulatedItems() const override { return fTotals && !fTotals->GetTotals().empty(); }
  sLONG GetLevels() const override { return fTotals && HasAccumulatedItems() ? fTotals->GetLevels() : 0; }
  void SetCurrentLevel(sLONG level) override {
    if (fTotals) fTotals->SetCurrentLevel(level);
  }
  void BeginEjection() override {
    if (fEjections++ == 0 && fTotals && fInRecord) {
      fAfterRecord = fTotals->GetTotals();
      fTotals->SetTotals(fBeforeRecord);
    }
  }
  void EndEjection() override {
    if (--fEjections == 0 && fTotals && fInRecord) fTotals->SetTotals(fAfterRecord);
  }
  // The record being printed was added to the totals: ejections in the middle of it show the
  // totals from before.
  void EnterRecord() {
    if (fTotals) fBeforeRecord = fTotals->GetTotals();
    fInRecord = true;
  }
  void LeaveRecord() { fInRecord = false; }
  sLONG CountPages() const { return fPages; }

 private:
  // The open page's context, in form points from the printable rectangle's corner.
  bool TakePageContext() {
    fContext = VRefPtr<VGraphicContext>::Adopt(fManager->RetainGraphicContext());
    if (!fContext) return false;
    fContext->SaveContext();
    fContext->ConcatTransform(VAffineTransform(fScale, 0, 0, fScale, fArea[1], fArea[0]));
    return true;
  }
  void ReleaseContext() {
    if (fContext) fContext->RestoreContext();
    fContext = nullptr;
  }

  VQzPrintManager* fManager;
  VPrintingAccumulateContext* fTotals;
  FormPrintJob fJob;
  sWORD fArea[4] = {};
  GReal fScale = 1;
  sLONG fLastPage = 0;
  sLONG fPages = 0;
  VRefPtr<VGraphicContext> fContext;
  std::vector<VPrintingAccumulateContext::TotalEntry> fBeforeRecord, fAfterRecord;
  bool fInRecord = false;
  sLONG fEjections = 0;
};

// The value of sort criterion `line` for the current record (a field criterion; a formula
// criterion gives nothing and never breaks).
void ReadBreakValue(VDBLanguageContext* language, VDBTableContext* table, sLONG line, ValueCell* out) {
  ClearValueCell(out);
  out->type = VT_UNDEFINED;
  VDBQzTableProxy* proxy = nullptr;
  sWORD field = 0;
  const VTokenBlock* formula = nullptr;
  uBYTE direction = 0;
  if (!table->GetSortLines().GetLine(line, &proxy, &field, &formula, &direction, nullptr) || field <= 0) return;
  VDBTableContext* owner = table;
  if (proxy && proxy != table->GetTableProxy()) {
    VDBBaseContext* base = language ? language->GetBaseContext() : nullptr;
    owner = base ? base->GetTableContext(proxy, true) : nullptr;
  }
  VDBRecord* record = owner ? owner->GetCurrentRecord() : nullptr;
  if (record && record->GetFieldValue(field, 0, out) != 0) {
    ClearValueCell(out);
    out->type = VT_UNDEFINED;
  }
}

// Whether two sort values differ, by the kept value's type.
bool BreakValuesDiffer(const ValueCell& kept, const ValueCell& now) {
  if (kept.type != now.type) return true;
  switch (kept.type) {
    case VT_STRING:
    case VT_FIXED_STRING:
    case VT_TEXT:
    case VT_UNITEXT: {
      VString a, b;
      TextCellToString(&kept, a);
      TextCellToString(&now, b);
      return kept.type == VT_TEXT ? !a.EqualToStringRaw(b) : !a.EqualToString(b, false);
    }
    case VT_REAL: return std::fabs(kept.u.real - now.u.real) > 1e-6;
    case VT_DATE: return kept.u.date.day != now.u.date.day || kept.u.date.month != now.u.date.month ||
                         kept.u.date.year != now.u.date.year;
    case VT_BOOLEAN: return kept.u.boolean != now.u.boolean;
    case VT_INTEGER: return kept.u.integer != now.u.integer;
    case VT_LONGINT: return kept.u.longint != now.u.longint;
    case VT_TIME: return kept.u.time != now.u.time;
    case VT_LONG8: return kept.u.long8 != now.u.long8;
    default: return false;
  }
}

bool PfrFail(VString* outError, const VString& text) {
  if (outError && outError->IsEmpty()) *outError = text;
  return false;
}

}  // namespace

std::unique_ptr<VPrintingFormContext> LoadFormToPrint(VQzDatabase* database, VDBLanguageContext* context,
                                                      VDBTableContext* table, const VCurrentForm& form,
                                                      VString* outError) {
  if (!table) {
    PfrFail(outError, "There is no table to print.");
    return nullptr;
  }
  auto printing = std::make_unique<VPrintingFormContext>(database, context, table->GetTableProxy(), 0);
  if (!printing->LoadFormFromReference(form, 1, 1, 0)) {
    PfrFail(outError, "The form to print with could not be loaded.");
    return nullptr;
  }
  return printing;
}

namespace {

// 1-5 of a run through a form: the process prints (an earlier document of its own is closed
// first, and the next one takes the name), the form's own print settings unless the current ones
// are kept, then the dialogs when wanted and there is something to print. False when a dialog
// was refused (the run is then interrupted). The records start on a page of their own, after
// what Print form left on an open one.
bool BeginFormPrinting(VQzPrintManager* manager, VQzDatabase* database, VDBTableContext* table,
                       const VCurrentForm& form, const FormPrintOptions& options, const VString& documentName,
                       sLONG count, FormPrintJob& job, VString* outError) {
  manager->CurrentProcessState().fPrintCommandRunning = true;
  SetProcessPrinting(true);
  SetPrintInterruptFlag(false);
  // A process that asks while another prints waits for the session before touching anything.
  if (!manager->IsOwnedByCurrentProcess() && !manager->OpenPrinting()) {
    if (outError) *outError = manager->GetBusyText();
    return false;
  }
  if (!manager->IsProcessJobOpen()) {
    CleanUpSession(manager);
    manager->SetDocumentName(documentName);
  }
  if (!manager->OpenPrinting()) {
    if (outError) *outError = manager->GetBusyText();
    return false;
  }
  if (!options.keepCurrentSettings) ApplyFormPrintSettings(database, form.GetFormKey());
  job.asksForSettings = !options.noDialogs && count > 0;
  const bool refused = !PreparePrintJob(job, table->GetTableProxy());
  if (refused) SetPrintInterruptFlag(true);
  if (manager->IsOwnedByCurrentProcess() && manager->IsPageOpen()) manager->EndPage();
  return !refused;
}

// The end of a run through a form: the document is closed (dropped after a failure, a refusal
// or a print error), the process's printing state cleared. False with the reason when not all
// was printed.
bool EndFormPrinting(VQzPrintManager* manager, FormPrintRun& page, VPrintingFormContext& printing, bool failed,
                     bool refused, bool interrupted, bool lastPageReached, VString* outError) {
  bool written = false;
  if (failed || refused || (interrupted && manager->GetPrintError() != 0)) {
    page.DropPage();
    manager->AbortPrinting();
  } else {
    if (page.GetGraphicContext()) page.EndPage();
    if (!manager->IsProcessJobOpen()) manager->ClosePrintDocument();
    written = manager->GetPrintError() == 0;
    manager->EndPrintProgress();
    manager->ClosePrinting();
  }
  printing.NotifyPluginAreas(2);
  manager->CurrentProcessState().fPrintCommandRunning = false;
  SetProcessPrinting(false);
  SetPrintInterruptFlag(false);
  // The user's cancel and the last page asked for end the print without an error.
  if (refused) return PfrFail(outError, "");
  if (failed) return PfrFail(outError, "The page could not be begun.");
  // The pages asked for (up to the print record's last page) were printed: done.
  if (interrupted && lastPageReached && written) return true;
  if (interrupted && lastPageReached) return PfrFail(outError, "");
  if (interrupted) {
    const sWORD error = manager->GetPrintError();
    manager->SetPrintError(0);
    // A cancel, the user's or a method's, is no error.
    return PfrFail(outError, error != 0 && error != kPrintAbortError ? "Printing was interrupted." : "");
  }
  if (!written) {
    // Why, for the command to report once (or the user mode to show).
    TakeLastPrintError();
    manager->SetPrintError(0);
    return PfrFail(outError, GetDocumentWriteFailure());
  }
  return true;
}

}  // namespace

sLONG RecordsPerPage(sLONG printableHeight, sLONG header, sLONG detail, sLONG below) {
  const sLONG row = std::max<sLONG>(1, detail - header);
  return std::max<sLONG>(1, (printableHeight - header - below) / row);
}

bool PrintFormRecords(VQzDatabase* database, VDBLanguageContext* context, VDBTableContext* table,
                      const VCurrentForm& form, const FormPrintOptions& options, VPrintingAccumulateContext* totals,
                      VString* outError) {
  if (outError) outError->Clear();
  VQzPrintManager* manager = VQzPrintManager::Get();
  std::unique_ptr<VPrintingFormContext> printing = LoadFormToPrint(database, context, table, form, outError);
  if (!printing) return false;

  // An error in a form's or object's method stops the print, even one its error method handled.
  const sLONG handledBefore = context ? context->GetHandledErrorCount() : 0;
  const auto methodFailed = [&] {
    return GetPendingLanguageErrorCode() != 0 || (context && context->GetHandledErrorCount() != handledBefore);
  };
  // 1-3: the process prints; an earlier document of its own is closed first.
  if (totals && !totals->AreLevelsSet()) totals->SetPageBreakLevel(0);
  QzProcessPrintState& state = manager->CurrentProcessState();
  const ReportKeptRecord kept = KeepSelectedRecord(table, !options.currentRecordOnly);
  if (kept.refused) {
    if (outError) *outError = ReportEntryRefusalText();
    return false;
  }
  const sLONG count = options.currentRecordOnly ? (table->HasCurrentRecord() ? 1 : 0) : table->GetSelectionCount();
  bool failed = false;
  FormPrintJob job;
  const bool refused = !BeginFormPrinting(manager, database, table, form, options, form.GetFormName(), count, job, outError);
  FormPrintRun page(manager, totals, job);
  page.nesting.push_back({printing.get(), VRect(0, 0, 30000, 30000), 0, false});
  sLONG top = 0, bottom = 0;
  if (!refused && !(failed = !page.BeginPage())) {
    // What the outermost level keeps free at the bottom of each page: its footer, and the first
    // break area that closes a page when nothing is accumulated.
    printing->GetFooterArea(&top, &bottom);
    sLONG reserved = bottom - top;
    if (!page.HasAccumulatedItems() && printing->GetBreakArea(printing->CountBreakMarkers(), &top, &bottom))
      reserved += bottom - top;
    page.nesting[0].reserved = reserved;
    page.ReportPrintError();

    // 7: the page header.
    printing->GetHeaderArea(&top, &bottom);
    printing->SetPrintOffset(0, sWORD(page.position - top));
    printing->SendEventToArea(kPfrEventHeader, top, bottom);
    if (!options.currentRecordOnly && count > 0) LoadSelectedRecord(table, 0);
    printing->DrawArea(page, top, bottom);
    page.ReportPrintError();
    page.position += bottom - top;
    page.ProgressStep();

    // 8: the break levels: those the language set, at most one a sort criterion; else one less
    // than the criteria, and nothing accumulated.
    const bool breaks = !options.currentRecordOnly && totals;
    const sLONG criteria = table->GetSortLines().CountLines();
    if (totals) {
      if (totals->AreLevelsSet()) {
        totals->SetLevels(std::min(totals->GetLevels(), criteria));
      } else {
        totals->SetLevels(std::max<sLONG>(0, criteria - 1));
        totals->ClearLevelSums();
        totals->ClearTotals();
      }
      std::vector<ValueCell>& values = totals->GetBreakValues();
      for (ValueCell& cell : values) ClearValueCell(&cell);
      values.assign(size_t(totals->GetLevels() + 1), ValueCell{});
      for (ValueCell& cell : values) cell.type = VT_UNDEFINED;
      totals->SetRecordCount(count);
    }
    const bool accumulating = page.HasAccumulatedItems();
    const sLONG levels = page.GetLevels();

    // 9: the records.
    sLONG previous = -1;
    std::vector<ValueCell> now(static_cast<size_t>(levels));
    for (ValueCell& cell : now) cell.type = VT_UNDEFINED;
    for (sLONG i = 0; i < count && !page.IsInterrupted(); ++i) {
      page.ProgressStep();
      if (!options.currentRecordOnly && !LoadSelectedRecord(table, i)) continue;
      sLONG level = levels + 1;
      const bool first = !accumulating || totals->IsFirstRecord();
      for (sLONG j = 1; j <= levels; ++j) ReadBreakValue(context, table, j, &now[size_t(j - 1)]);
      if (breaks && accumulating && !first) {
        for (sLONG j = 1; j <= levels && level > levels; ++j)
          if (BreakValuesDiffer(totals->GetBreakValues()[size_t(j - 1)], now[size_t(j - 1)])) level = j;
      }
      if (previous >= 0 && breaks && level <= levels) {
        // The group ends on the record before: its areas show its values.
        LoadSelectedRecord(table, previous);
        printing->PrintBreakFooters(level, page);
        if (level <= totals->GetPageBreakLevel() && !page.IsInterrupted()) EjectPage(page);
        LoadSelectedRecord(table, i);
      }
      if (breaks && (first || level <= levels)) {
        printing->PrintBreakHeaders(first ? 1 : level, page);
        if (GetPendingLanguageErrorCode() != 0) page.Interrupt();
      }
      if (page.IsInterrupted()) break;
      page.EnterRecord();
      if (totals) totals->AddRecordToTotals(context);
      const bool ranOut = printing->PrintDetail(page, true);
      page.LeaveRecord();
      if (methodFailed()) page.Interrupt();
      if (ranOut && i + 1 < count && !page.IsInterrupted()) EjectPage(page);
      if (breaks && accumulating && !totals->GetLevelSums().empty()) {
        totals->AddRecordToLevelSums(context, first ? 1 : std::min(level, levels + 1));
        std::vector<ValueCell>& values = totals->GetBreakValues();
        for (sLONG j = 1; j <= levels; ++j) {
          ClearValueCell(&values[size_t(j - 1)]);
          CopyValueCell(&now[size_t(j - 1)], &values[size_t(j - 1)]);
        }
      }
      previous = i;
    }
    for (ValueCell& cell : now) ClearValueCell(&cell);

    // 10: the last group's areas and the level-0 break area.
    if (!page.IsInterrupted()) {
      if (previous >= 0 && !options.currentRecordOnly) LoadSelectedRecord(table, previous);
      if (accumulating) {
        // Without records there are no groups to close: only the level-0 area (its totals zero).
        printing->PrintBreakFooters(0, page, previous >= 0 ? -1 : 0);
      } else if (printing->GetBreakArea(0, &top, &bottom)) {
        // Its room was kept on every page.
        printing->SetPrintOffset(0, sWORD(page.position - top));
        printing->SendEventToArea(kPfrEventBreak, top, bottom);
        printing->DrawArea(page, top, bottom);
        page.position += bottom - top;
      }
    }
    // 11: the footer at the bottom of the last page.
    printing->GetFooterArea(&top, &bottom);
    if (bottom > top && !page.IsInterrupted() && page.GetGraphicContext()) {
      page.position = page.usableHeight - (bottom - top);
      state.fPrintingFooter = page.printingFooter = true;
      printing->SetPrintOffset(0, sWORD(page.position - top));
      printing->SendEventToArea(kPfrEventFooter, top, bottom);
      printing->DrawArea(page, top, bottom);
      state.fPrintingFooter = page.printingFooter = false;
    }
  }

  // 12: the document is closed, whatever happened; the run's figures are dropped.
  if (methodFailed()) page.Interrupt();
  const bool interrupted = GetPrintInterruptFlag();
  const bool lastPageReached = page.IsLastPageReached();
  // A method's cancel drops the document as its user's would; so does a method's error, which
  // leaves no document that looks whole.
  if (TakeFormPrintingCancel() || (interrupted && methodFailed())) manager->SetPrintError(kPrintAbortError);
  if (totals) {
    totals->ClearLevelSums();
    totals->ClearTotals();
    totals->SetCurrentLevel(0);
    totals->ClearLevelsSet();
  }
  RestoreSelectedRecord(table, kept);
  return EndFormPrinting(manager, page, *printing, failed, refused, interrupted, lastPageReached, outError);
}

bool PrintFormLabels(VQzDatabase* database, VDBLanguageContext* context, VDBTableContext* table,
                     const VCurrentForm& form, const FormPrintOptions& options, sLONG leftMargin,
                     const VString& documentName, VString* outError) {
  if (outError) outError->Clear();
  VQzPrintManager* manager = VQzPrintManager::Get();
  std::unique_ptr<VPrintingFormContext> printing = LoadFormToPrint(database, context, table, form, outError);
  if (!printing) return false;
  const ReportKeptRecord kept = KeepSelectedRecord(table);
  if (kept.refused) {
    if (outError) *outError = ReportEntryRefusalText();
    return false;
  }
  const sLONG count = table->GetSelectionCount();
  bool failed = false;
  FormPrintJob job;
  const bool refused = !BeginFormPrinting(manager, database, table, form, options, documentName, count, job, outError);
  FormPrintRun page(manager, nullptr, job);
  // No labels for an empty selection: not even a blank sheet.
  if (!refused && count > 0 && !(failed = !page.BeginPage())) {
    const sLONG header = std::max<sLONG>(0, printing->GetMarkerPosition(1));
    const sLONG detail = printing->GetMarkerPosition(2);
    const sLONG rowHeight = std::max<sLONG>(1, detail - header);
    const sLONG below = std::max<sLONG>(0, printing->GetMarkerPosition(3) - detail);
    sLONG left = 0, right = 0;
    printing->GetHorizontalOffsets(&left, &right);
    const VRect frame = page.pageFrame;
    const sLONG labelWidth = printing->GetLabelWidth();
    const sLONG across =
        labelWidth > 0 ? std::max<sLONG>(1, (sLONG(frame.GetWidth()) - left - right) / labelWidth) : 1;
    const GReal width = labelWidth > 0 ? GReal(labelWidth) : frame.GetWidth();
    sLONG column = 0, position = header;
    for (sLONG i = 0; i < count && !page.IsInterrupted(); ++i) {
      if (!LoadSelectedRecord(table, i)) continue;
      printing->SendEventToArea(kPfrEventDetail, header, detail);
      if (GetPendingLanguageErrorCode() != 0) page.Interrupt();
      // The label's rectangle stands for the page's frame while it is drawn: the form is placed
      // at its corner and drawn no wider than it.
      page.pageFrame = VRect(frame.GetLeft() + leftMargin + GReal(labelWidth * column), frame.GetTop(), width,
                             frame.GetHeight());
      page.position = position;
      printing->DrawArea(page, header, detail);
      page.pageFrame = frame;
      page.ReportPrintError();
      page.ProgressStep();
      if (++column < across) continue;
      column = 0;
      position += rowHeight;
      if (i + 1 < count && position + rowHeight + below > page.usableHeight && !page.IsInterrupted()) {
        page.EndPage();
        page.ReportPrintError();
        if (page.IsLastPageReached()) {
          page.Interrupt();
        } else if (!page.BeginPage()) {
          failed = true;
          break;
        }
        page.ReportPrintError();
        position = header;
      }
    }
  }
  const bool interrupted = GetPrintInterruptFlag();
  const bool lastPageReached = page.IsLastPageReached();
  RestoreSelectedRecord(table, kept);
  return EndFormPrinting(manager, page, *printing, failed, refused, interrupted, lastPageReached, outError);
}

bool PrintFormRecords(VQzDatabase* database, VDBLanguageContext* context, VDBTableContext* table,
                      const VCurrentForm& form, VString* outError) {
  return PrintFormRecords(database, context, table, form, FormPrintOptions(), GetPrintingAccumulateContext(true),
                          outError);
}

bool PrintFormRecords(VDBLanguageContext* context, sLONG table, bool noDialogs, bool keepCurrentSettings,
                      bool currentRecordOnly, VPrintingAccumulateContext* totals, VString* outError) {
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  VDBTableContext* tableContext = base ? base->GetTableContextByNumber(table, true) : nullptr;
  if (!tableContext) return PfrFail(outError, "There is no table to print.");
  VRefPtr<VCurrentForm> form = TableFormOfSlot(tableContext, 1);
  // A table without an output form prints nothing, and that is no error of the commands.
  if (!form || !form->HasForm()) return PfrFail(outError, "");
  FormPrintOptions options;
  options.noDialogs = noDialogs;
  options.keepCurrentSettings = keepCurrentSettings;
  options.currentRecordOnly = currentRecordOnly;
  return PrintFormRecords(VQzDatabase::GetCurrentDatabase(), context, tableContext, *form, options, totals, outError);
}

sLONG PrintFormArea(VQzDatabase* database, VDBLanguageContext* context, VDBTableContext* table, const VCurrentForm& form,
                    const FormAreaRequest& request, bool* outDone) {
  *outDone = false;
  VQzPrintManager* manager = VQzPrintManager::Get();
  // Per process: another process's area waiting for the session must not stop this one's.
  bool& printingArea = manager->CurrentProcessState().fPrintingArea;
  if (printingArea || !table) return 0;
  printingArea = true;
  auto printing = std::make_unique<VPrintingFormContext>(database, context, table->GetTableProxy(), 0);
  QzProcessPrintState& state = manager->CurrentProcessState();
  const bool keptReport = state.fReportPrinting, keptForm = state.fFormPrinting;
  sLONG height = 0;
  bool done = false, cancelled = false;
  if (printing->LoadFormFromReference(form, 1, 1, 0)) {
    state.fFormPrinting = true;
    FormPrintRun page(manager, nullptr);
    bool ready = false;
    const bool drawnBefore = manager->IsOwnedByCurrentProcess() && manager->IsPageDrawn();
    if (manager->IsOwnedByCurrentProcess() && manager->IsPageOpen()) {
      ready = page.AttachToOpenPage();
    } else {
      SetPrintInterruptFlag(false);
      // Waits while another process prints; the document name is set once the session is ours.
      if (manager->OpenPrinting()) {
        if (!manager->IsProcessJobOpen()) {
          state.fPrintPreviewForJob = state.fPrintPreviewRequested;
          manager->SetDocumentName(form.GetFormName());
        }
        ready = page.BeginPage();
      }
    }
    // The area: two positions, or from the marker before the one asked for down to it.
    const sLONG breaks = printing->CountBreakMarkers(), headers = printing->CountHeaderMarkers();
    sLONG from = 0, to = 0, index = -1;
    const auto readMarkers = [&] {
      const sLONG previous = index > 22 ? -1 : VPrintingFormContext::PreviousMarkerIndex(index, breaks, headers);
      from = previous >= 0 ? printing->GetMarkerPosition(previous) : 0;
      to = printing->GetMarkerPosition(index);
      if (to < from) from = to = 0;
    };
    if (request.byPositions) {
      from = request.from < 0 || request.from > 32000 ? 0 : request.from;
      to = request.to < 0 || request.to > 32000 ? 0 : request.to;
      if (to < from) from = to = 0;
    } else if ((index = VPrintingFormContext::AreaCodeToMarkerIndex(request.marker, breaks, headers)) >= 0) {
      readMarkers();
    }
    if (ready) {
      // The form method sees the area about to print and may move its markers.
      state.fReportPrinting = true;
      printing->SetPrintOffset(sWORD(page.pageFrame.GetLeft()), sWORD(page.position + page.pageFrame.GetTop() - from));
      const sLONG handledBefore = context ? context->GetHandledErrorCount() : 0;
      if (IsFormEventWanted(printing->GetFormDefinition(), kPfrEventDetail)) printing->CallFormMethod(kPfrEventDetail);
      // An error of the method, even one its error method handled, stops the job.
      const bool methodFailed =
          GetPendingLanguageErrorCode() != 0 || (context && context->GetHandledErrorCount() != handledBefore);
      HideCurrentProcessDebugger();
      if (index >= 0) readMarkers();
      state.fReportPrinting = false;
      state.fFormPrinting = false;
      height = to - from;
      if (TakeFormPrintingCancel()) {
        // The method left its area out: the page and the job go on without it.
        SetPrintInterruptFlag(false);
        cancelled = true;
      } else if (methodFailed) {
        ready = false;
      } else if (height > 0 && page.position > 0 && page.position + height > page.usableHeight) {
        page.EndPage();
        ready = page.BeginPage();
      }
    }
    if (ready && !cancelled) {
      printing->DrawArea(page, from, to);
      if (manager->GetPrintError() == kPrintAbortError) {
        manager->SetPrintError(0);
      } else if (manager->GetPrintError() != 0) {
        ready = false;
      }
    }
    if (ready && cancelled) {
      height = 0;
      page.DetachFromPage();
    } else if (ready) {
      page.position += height;
      page.DetachFromPage();
      // An empty area printed nothing: the page it began is not drawn on, and a job of such
      // areas alone writes no document of blank pages.
      if (to <= from) manager->RestorePageDrawn(drawnBefore);
      done = true;
    } else {
      height = 0;
      page.ReportPrintError();
      page.DropPage();
      manager->AbortPrinting();
    }
  }
  printing->NotifyPluginAreas(2);
  state.fReportPrinting = keptReport;
  state.fFormPrinting = keptForm;
  printing.reset();
  manager->CurrentProcessState().fPrintingArea = false;
  *outDone = done;
  return height;
}

bool PrintFormObjects(VPrintingFormContext& form, bool (*accepts)(const VObjectRecord&, void*), void* data,
                      const sLONG values[4], const bool given[4]) {
  VQzPrintManager* manager = VQzPrintManager::Get();
  if (!manager->IsProcessJobOpen()) return false;
  FormPrintRun page(manager, nullptr);
  const bool ready = manager->IsPageOpen() ? page.AttachToOpenPage() : page.BeginPage();
  if (!ready) {
    page.ReportPrintError();
    manager->AbortPrinting();
    return false;
  }
  const bool printed = form.PrintObjects(page, accepts, data, values, given);
  page.DetachFromPage();
  if (manager->GetPrintError() != 0 && manager->GetPrintError() != kPrintAbortError) {
    page.ReportPrintError();
    manager->AbortPrinting();
    return false;
  }
  return printed;
}
