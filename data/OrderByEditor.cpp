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

bool ATriArray::HasFieldLine(VDBQzTableProxy* table, sWORD field) const {
  for (sLONG line = 1; line <= fLines.CountLines(); ++line) {
    VDBQzTableProxy* lineTable = nullptr;
    sWORD lineField = 0;
    const VTokenBlock* formula = nullptr;
    fLines.GetLine(line, &lineTable, &lineField, &formula, nullptr, nullptr);
    if (!formula && lineTable == table && lineField == field) return true;
  }
  return false;
}

bool ATriArray::AddFieldLine(VDBQzTableProxy* table, sWORD field, sLONG position) {
  if (!table || field <= 0 || HasFieldLine(table, field)) return false;
  if (position < 1 || position > fLines.CountLines()) position = fLines.CountLines() + 1;
  return fLines.AddField(table, field, 1, position);
}

bool ATriArray::AddFormulaLine(VQzDatabase* database, std::unique_ptr<VTokenBlock> formula, sLONG position) {
  if (position < 1 || position > fLines.CountLines()) position = fLines.CountLines() + 1;
  return fLines.AddFormula(database, std::move(formula), 1, position);
}

void ATriArray::RemoveLine(sLONG position) {
  if (position >= 1 && position <= fLines.CountLines()) fLines.RemoveLine(position);
}

void ATriArray::MoveLine(sLONG from, sLONG to) {
  const sLONG count = fLines.CountLines();
  if (from < 1 || from > count) return;
  VQzDatabase* database = nullptr;
  std::unique_ptr<VTokenBlock> formula;
  VDBQzTableProxy* table = nullptr;
  sWORD field = 0;
  const VTokenBlock* own = nullptr;
  uBYTE direction = 1;
  fLines.GetLine(from, &table, &field, &own, &direction, nullptr);
  const bool isFormula = own != nullptr;
  if (isFormula) fLines.GetLineFormula(from, &database, &formula);
  fLines.RemoveLine(from);
  if (to < 1 || to > fLines.CountLines()) to = fLines.CountLines() + 1;
  if (isFormula) {
    fLines.AddFormula(database, std::move(formula), direction, to);
  } else {
    fLines.AddField(table, field, direction, to);
  }
}

bool ATriArray::ToggleDirection(sLONG position) {
  uBYTE direction = 1;
  if (!fLines.GetDirection(position, &direction)) return false;
  return fLines.SetDirection(position, direction ? 0 : 1);
}
