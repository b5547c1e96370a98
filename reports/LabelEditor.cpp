#include "reports/LabelEditor.h"

#include <string>

#include "reports/ReportDialogs.h"
#include "reports/ReportFields.h"
#include "reports/LabelWorkRecord.h"

using namespace nexa;

bool ValidateLabelFieldSheet(VDBTableContext* table, const LabelFieldSheet& document, VString* outError) {
  auto fail = [&](const std::string& text) {
    if (outError) *outError = VString(text.c_str());
    return false;
  };
  if (document.rows < 1 || document.rows > kMaxLabelCells || document.columns < 1 ||
      document.columns > kMaxLabelCells)
    return fail("Rows and columns must be between 1 and " + std::to_string(kMaxLabelCells) + ".");
  VString unknown;
  if (ParseFieldList(table, document.fields, &unknown).empty())
    return fail(unknown.IsEmpty() ? std::string("A label needs at least one field.")
                                  : "The table has no field \"" + unknown.ToUTF8() + "\".");
  return true;
}

bool RunLabelEditor(VDBTableContext* table, LabelFieldSheet& document, VString* outError) {
  if (document.fields.IsEmpty()) document.fields = AllFieldNames(table);
  // The editor's working record lives while its dialog is open.
  NewLabelWorkRecord(false);
  struct Disposer {
    ~Disposer() { DisposeLabelWorkRecord(); }
  } disposer;
  QzDialogTexts texts = {{"vFields", document.fields},
                         {"vRows", VString(std::to_string(document.rows).c_str())},
                         {"vColumns", VString(std::to_string(document.columns).c_str())}};
  if (!RunReportDialog("Labels_Editor", texts)) return false;
  LabelFieldSheet entered = document;
  entered.fields = texts[0].second;
  if (!ParseDialogNumber(texts[1].second, entered.rows) || !ParseDialogNumber(texts[2].second, entered.columns)) {
    if (outError) *outError = VString("Rows and columns must be whole numbers.");
    return false;
  }
  if (!ValidateLabelFieldSheet(table, entered, outError)) return false;
  document = entered;
  return true;
}
