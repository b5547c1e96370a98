#include "reports/PrintLabels.h"

#include <algorithm>
#include <map>

#include "database/TableProxyHelpers.h"
#include "database/VDBTableContext.h"
#include "reports/LabelEditor.h"
#include "reports/LabelPrinting.h"
#include "reports/labels/LabelDocument.h"
#include "reports/ReportFields.h"
#include "reports/VQzPrintManager.h"

using namespace nexa;

namespace {

constexpr sLONG kLabelInset = 4;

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

LabelDocument MakeLabelDocumentOfSheet(VDBTableContext* table, const LabelFieldSheet& sheet) {
  LabelDocument document;
  document.rows = sWORD(std::clamp<sLONG>(sheet.rows, 1, kLabelMaxCells));
  document.columns = sWORD(std::clamp<sLONG>(sheet.columns, 1, kLabelMaxCells));
  // The sheet is the printable page, divided evenly.
  vuzorere::Handle record = VQzPrintManager::GetPrintRecord();
  for (int side = 0; side < 4; ++side) {
    document.paper[size_t(side)] = vuzorere::PrReadWord(record, vuzorere::kPrPaperRect + 2 * side);
    document.page[size_t(side)] = vuzorere::PrReadWord(record, vuzorere::kPrPageRect + 2 * side);
  }
  document.MarginsFromPaper();
  document.labelWidth = sWORD((document.page[3] - document.page[1]) / document.columns);
  document.labelHeight = sWORD((document.page[2] - document.page[0]) / document.rows);
  LabelElement lines = LabelDocument::ScratchElement();
  lines.kind = kLabelFieldList;
  lines.bounds = {sWORD(kLabelInset), sWORD(kLabelInset), sWORD(document.labelHeight - kLabelInset),
                  sWORD(document.labelWidth - kLabelInset)};
  lines.fontName = MakeLabelName(VString("Arial"));
  lines.size = 10;
  const sWORD tableNumber = GetTableNumber(table->GetTableProxy());
  for (const sLONG field : ParseFieldList(table, sheet.fields, nullptr)) lines.fields.emplace_back(tableNumber, sWORD(-field));
  lines.fieldCount = sWORD(lines.fields.size());
  document.AddElement(lines);
  return document;
}

bool PrintLabelFieldSheet(VDBTableContext* table, const LabelFieldSheet& sheet, VString* outError) {
  if (!ValidateLabelFieldSheet(table, sheet, outError)) return false;
  VString name;
  GetTableName(table->GetTableProxy(), name);
  name += VString(" labels");
  return PrintLabelDocument(table, MakeLabelDocumentOfSheet(table, sheet), outError, &name);
}
