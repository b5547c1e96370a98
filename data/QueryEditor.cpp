#include "data/QueryEditor.h"

#include "data/EditorDialog.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQueryLines.h"
#include "platform/storex/CDBQzField.h"
#include "runtime/QzAlerts.h"

using namespace nexa;

sLONG ComparisonNamed(const VString& text) {
  static const std::pair<const char*, sLONG> kNames[] = {
      {"=", 1}, {"#", 2}, {"!=", 2}, {">", 3}, {">=", 4}, {"<", 5}, {"<=", 6}, {"contains", 7}, {"not contains", 8}};
  const std::string given = text.ToUTF8();
  for (const auto& [name, code] : kNames)
    if (given == name) return code;
  return 0;
}

bool RunQueryLineEditor(const std::string& form, VDBQzTableProxy* table, VQueryLines* lines) {
  if (!table || !lines) return false;
  QzDialogAnswer answer;
  if (!RunEditorEntries(form, table, VString("Find the records whose field compares with the value:"),
                        {{"EntField", VString()}, {"EntComparison", VString("=")}, {"EntValue", VString()}}, answer))
    return false;
  VString fieldName, comparisonText, valueText;
  answer.Value("EntField", fieldName);
  answer.Value("EntComparison", comparisonText);
  answer.Value("EntValue", valueText);
  const sWORD field = FieldNamed(table, fieldName);
  const sLONG comparison = ComparisonNamed(comparisonText);
  VRefPtr<CDBQzField> engineField = field > 0 ? table->RetainField(field) : nullptr;
  DBQzValue value;
  VString problem;
  if (!engineField)
    problem = VString("No field is named \"").AppendString(fieldName).AppendCString("\".");
  else if (comparison == 0)
    problem = VString("\"").AppendString(comparisonText).AppendCString("\" is not a comparison.");
  else if (!DBQzValue::String(valueText).ConvertTo(engineField->GetKind(), value))
    problem = VString("\"").AppendString(valueText).AppendCString("\" is not a value of the field.");
  if (!problem.IsEmpty()) {
    ShowAlert(problem, 0);
    return false;
  }
  lines->Clear();
  lines->AddLine(table, field, comparison, 0, value);
  return true;
}
