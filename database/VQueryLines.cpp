#include "database/VQueryLines.h"

VQueryLines::~VQueryLines() { Clear(); }

void VQueryLines::AddLine(VDBQzTableProxy* table, nexa::sWORD field, nexa::sLONG comparison,
                          nexa::sLONG conjunction, const nexa::DBQzValue& value) {
  fLines.push_back({table, field, comparison, conjunction, value});
}

bool VQueryLines::GetLine(nexa::sLONG line, VDBQzTableProxy** outTable, nexa::sWORD* outField,
                          nexa::sLONG* outComparison, nexa::sLONG* outConjunction, nexa::DBQzValue* outValue) const {
  if (line < 1 || line > CountLines()) return false;
  const Line& l = fLines[size_t(line - 1)];
  if (outTable) *outTable = l.table;
  if (outField) *outField = l.field;
  if (outComparison) *outComparison = l.comparison;
  if (outConjunction) *outConjunction = l.conjunction;
  if (outValue) *outValue = l.value;
  return true;
}

void VQueryLines::SetFormula(Handle tokenLine) {
  if (fFormula != tokenLine) DisposeHandleIfAny(fFormula);
  fFormula = tokenLine;
}

void VQueryLines::Clear() {
  fLines.clear();
  SetFormula(nullptr);
}
