#include "data/OrderByEditor.h"

#include "data/EditorDialog.h"
#include "database/TableProxyHelpers.h"
#include "database/VSortLines.h"
#include "runtime/QzAlerts.h"

using namespace nexa;

bool ShowOrderByEditor(VDBQzTableProxy* table, VSortLines* lines, sLONG, QzWindowRef) {
  if (!table || !lines) return false;
  // The first line's field and order stand in the entries.
  VString current;
  VDBQzTableProxy* lineTable = nullptr;
  sWORD lineField = 0;
  uBYTE direction = 1;
  if (lines->CountLines() > 0) {
    lines->GetLine(1, &lineTable, &lineField, nullptr, &direction, nullptr);
    if (lineTable == table && lineField > 0) GetFieldName(table, lineField, current);
  }
  QzDialogAnswer answer;
  if (!RunEditorEntries("order_by_editor", table, VString("Sort the records by the field, > ascending, < descending:"),
                        {{"EntField", current}, {"EntOrder", VString(direction ? ">" : "<")}}, answer))
    return false;
  VString fieldName, order;
  answer.Value("EntField", fieldName);
  answer.Value("EntOrder", order);
  const sWORD field = FieldNamed(table, fieldName);
  const std::string orderText = order.ToUTF8();
  VString problem;
  if (field <= 0)
    problem = VString("No field is named \"").AppendString(fieldName).AppendCString("\".");
  else if (orderText != ">" && orderText != "<")
    problem = VString("\"").AppendString(order).AppendCString("\" is not an order: > or <.");
  VSortLines chosen;
  if (problem.IsEmpty() && !chosen.AddField(table, field, orderText == ">" ? 1 : 0, 1))
    problem = VString("The records cannot be sorted by \"").AppendString(fieldName).AppendCString("\".");
  if (!problem.IsEmpty()) {
    ShowAlert(problem, 0);
    return false;
  }
  *lines = chosen;
  return true;
}
