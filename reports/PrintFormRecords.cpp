#include "reports/PrintFormRecords.h"

#include <algorithm>

#include "database/VDBTableContext.h"
#include "forms/VFormListContext.h"
#include "forms/input/saisierec_list.h"
#include "platform/pictor/VAffineTransform.h"
#include "platform/pictor/VGraphicContext.h"
#include "reports/ReportFields.h"
#include "reports/VPrintingAccumulateContext.h"
#include "reports/VQzPrintManager.h"

using namespace nexa;

namespace {

// What the process may still hold of an earlier document.
void CleanUpSession(VQzPrintManager* manager) {
  if (manager->IsOwnedByCurrentProcess() && manager->IsPageOpen()) manager->EndPage();
  manager->ClosePrintDocument();
  manager->ClosePrinting();
}

// The process prints records for the life of the object: its accumulation context is made and
// the totals its statistics read follow the records printed.
class StProcessPrinting {
 public:
  StProcessPrinting() {
    SetProcessPrinting(true);
    GetPrintingAccumulateContext(true)->ResetTotals();
  }
  ~StProcessPrinting() { SetProcessPrinting(false); }
  StProcessPrinting(const StProcessPrinting&) = delete;
  StProcessPrinting& operator=(const StProcessPrinting&) = delete;
};

void AccumulateRecords(VDBLanguageContext* context, VDBTableContext* table, sLONG first, sLONG count) {
  VPrintingAccumulateContext* totals = GetPrintingAccumulateContext(false);
  if (!totals) return;
  for (sLONG index = first; index < first + count; ++index)
    if (LoadSelectedRecord(table, index)) totals->AccumulateRecord(context);
}

bool Fail(VQzPrintManager* manager, VString* outError, const char* text, VDBTableContext* table, sLONG kept) {
  RestoreSelectedRecord(table, kept);
  manager->AbortPrinting();
  if (outError) *outError = VString(text);
  return false;
}

}  // namespace

sLONG RecordsPerPage(sLONG printableHeight, sLONG header, sLONG detail, sLONG below) {
  const sLONG row = std::max<sLONG>(1, detail - header);
  return std::max<sLONG>(1, (printableHeight - header - below) / row);
}

bool PrintFormRecords(VQzDatabase* database, VDBLanguageContext* context, VDBTableContext* table,
                      const VCurrentForm& form, VString* outError) {
  VQzPrintManager* manager = VQzPrintManager::Get();
  saisierec_list list(database, context, table, false, 0);
  if (!table || !list.LoadListForm(form)) {
    if (outError) *outError = VString("The form to print with could not be loaded.");
    return false;
  }
  VFormListContext* rows = list.GetList();
  const sLONG header = std::max<sLONG>(0, rows->GetMarker(VFormContext::kHeaderMarker));
  const sLONG detail = std::max<sLONG>(header, rows->GetMarker(VFormContext::kDetailMarker));
  const sLONG below = std::max<sLONG>(0, rows->GetMarker(VFormContext::kFooterMarker) - detail);
  const sLONG rowHeight = std::max<sLONG>(1, detail - header);
  sWORD width = 0;
  rows->GetSize(&width, nullptr);

  CleanUpSession(manager);
  StProcessPrinting printing;
  manager->SetDocumentName(form.GetFormName());
  manager->OpenPrinting();
  vuzorere::Handle record = VQzPrintManager::GetPrintRecord();
  const QzPageSetup setup = ReadPageSetup(record);
  const sWORD noMargins[4] = {-1, -1, -1, -1};
  sWORD area[4];
  GetPrintablePageRect(area, record, noMargins);
  const GReal scale = GReal(setup.scale) / 100;
  const sLONG printable = sLONG((area[2] - area[0]) / scale);
  const sLONG perPage = RecordsPerPage(printable, header, detail, below);
  const sLONG count = rows->GetRecordCount();
  const sLONG kept = table->GetSelectedRecordIndex();
  const sLONG pages = std::max<sLONG>(1, (count + perPage - 1) / perPage);
  for (sLONG page = 0; page < pages; ++page) {
    if (!manager->BeginPage()) return Fail(manager, outError, "The page could not be begun.", table, kept);
    auto gc = VRefPtr<VGraphicContext>::Adopt(manager->RetainGraphicContext());
    if (!gc) return Fail(manager, outError, "The page cannot be drawn.", table, kept);
    const sLONG onPage = std::clamp<sLONG>(count - page * perPage, 0, perPage);
    AccumulateRecords(context, table, page * perPage, onPage);
    const GReal height = GReal(header + std::max<sLONG>(1, onPage) * rowHeight + below);
    // The list shows exactly this page's records: its frame holds them and its scroll reaches them.
    rows->SetOrigin(0, 0);
    rows->SetFrameSize(width, height);
    rows->UpdateContentSize(true);
    rows->SetVerticalScroll(page * perPage * rowHeight, false, false);
    gc->SaveContext();
    gc->ConcatTransform(VAffineTransform(scale, 0, 0, scale, area[1], area[0]));
    rows->DrawList(gc.Get(), VRect(0, 0, width, height), true, true);
    gc->RestoreContext();
    if (manager->GetPrintError() != 0) return Fail(manager, outError, "Printing was interrupted.", table, kept);
    manager->EndPage();
  }
  RestoreSelectedRecord(table, kept);
  manager->ClosePrintDocument();
  const bool written = manager->GetPrintError() == 0;
  manager->ClosePrinting();
  if (!written) {
    manager->SetPrintError(0);
    if (outError) *outError = VString("The document could not be written.");
  }
  return written;
}
