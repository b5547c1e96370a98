#include "reports/PrintLabels.h"

#include <algorithm>
#include <map>

#include "database/TableProxyHelpers.h"
#include "database/VDBTableContext.h"
#include "platform/pictor/VGraphicContext.h"
#include "reports/LabelEditor.h"
#include "reports/ReportFields.h"
#include "reports/VQzPrintManager.h"

using namespace nexa;

namespace {

constexpr GReal kLineHeight = 12;
constexpr GReal kLabelInset = 4;

bool Fail(VString* outError, const char* text) {
  if (outError) *outError = VString(text);
  return false;
}

}  // namespace

LabelFieldSheet& GetTableLabelFieldSheet(VDBTableContext* table) {
  static std::map<VDBQzTableProxy*, LabelFieldSheet> documents;
  return documents[table ? table->GetTableProxy() : nullptr];
}

bool PrintLabels(VDBTableContext* table, bool noDialogs, bool documentGiven, const VString& name, VString* outError) {
  if (!table) return Fail(outError, "There is no table to print labels of.");
  LabelFieldSheet& document = GetTableLabelFieldSheet(table);
  if (documentGiven && name.EqualToString(VString(kLabelEditorName))) {
    if (!RunLabelEditor(table, document, outError)) return false;
  } else if (document.fields.IsEmpty()) {
    document.fields = AllFieldNames(table);
  }
  // The PDF printer has no job dialog: the page setup of the print record applies as it is.
  (void)noDialogs;
  return PrintLabelFieldSheet(table, document, outError);
}

bool PrintLabelFieldSheet(VDBTableContext* table, const LabelFieldSheet& document, VString* outError) {
  if (!ValidateLabelFieldSheet(table, document, outError)) return false;
  const std::vector<sLONG> fields = ParseFieldList(table, document.fields, nullptr);
  VQzPrintManager* manager = VQzPrintManager::Get();
  if (manager->IsOwnedByCurrentProcess() && manager->IsPageOpen()) manager->EndPage();
  manager->ClosePrintDocument();
  manager->ClosePrinting();
  VString tableName;
  GetTableName(table->GetTableProxy(), tableName);
  tableName += VString(" labels");
  manager->SetDocumentName(tableName);
  manager->OpenPrinting();
  vuzorere::Handle record = VQzPrintManager::GetPrintRecord();
  const sWORD noMargins[4] = {-1, -1, -1, -1};
  sWORD area[4];
  GetPrintablePageRect(area, record, noMargins);
  const GReal cellWidth = GReal(area[3] - area[1]) / document.columns;
  const GReal cellHeight = GReal(area[2] - area[0]) / document.rows;
  const sLONG perPage = document.rows * document.columns;
  const sLONG count = table->GetSelectionCount();
  const sLONG kept = table->GetSelectedRecordIndex();
  bool printed = true;
  VRefPtr<VGraphicContext> gc;
  for (sLONG index = 0; index < count && printed; ++index) {
    const sLONG cell = index % perPage;
    if (cell == 0) {
      if (index > 0) {
        gc = nullptr;
        manager->EndPage();
      }
      if (!manager->BeginPage() || !(gc = VRefPtr<VGraphicContext>::Adopt(manager->RetainGraphicContext()))) {
        printed = false;
        break;
      }
      SetReportFont(gc.Get());
    }
    if (!LoadSelectedRecord(table, index)) continue;
    const GReal left = area[1] + (cell % document.columns) * cellWidth + kLabelInset;
    const GReal top = area[0] + (cell / document.columns) * cellHeight + kLabelInset;
    gc->SaveClip();
    gc->ClipRect(VRect(left, top, cellWidth - 2 * kLabelInset, cellHeight - 2 * kLabelInset));
    GReal baseline = top + kLineHeight - 2;
    for (const sLONG field : fields) {
      gc->DrawText(ReadFieldText(table, field), VPoint(left, baseline));
      baseline += kLineHeight;
    }
    gc->RestoreClip();
    printed = manager->GetPrintError() == 0;
  }
  gc = nullptr;
  RestoreSelectedRecord(table, kept);
  if (!printed || count == 0) {
    manager->AbortPrinting();
    manager->SetPrintError(0);
    return Fail(outError, count == 0 ? "There are no records to print labels of." : "Printing was interrupted.");
  }
  manager->ClosePrintDocument();
  const bool written = manager->GetPrintError() == 0;
  manager->ClosePrinting();
  manager->SetPrintError(0);
  return written || Fail(outError, "The document could not be written.");
}
