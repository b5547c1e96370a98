#include "language/interpreter/VDataSource_parameter.h"

#include "language/interpreter/calcblock.h"
#include "language/values/ValueConversions.h"

using nexa::sLONG;
using nexa::sWORD;

VDataSource_parameter::VDataSource_parameter(calcblock* block, sLONG number, sLONG options)
    : VDataSource(options), fBlock(block), fNumber(number) {}

VDataSource_parameter::~VDataSource_parameter() = default;

ValueCell* VDataSource_parameter::Cell() const {
  if (!fBlock || !fBlock->GetParameters() || fNumber < 0 || fNumber > fBlock->GetParameterCount()) return nullptr;
  return fBlock->GetParameters() + fNumber;
}

VDataSource* VDataSource_parameter::Clone() const { return new VDataSource_parameter(fBlock, fNumber, GetOptions()); }

sWORD VDataSource_parameter::GetValue(ValueCell* out) {
  ValueCell* cell = Cell();
  if (!cell) return VDataSource::GetValue(out);
  CopyValueCellRaw(cell, out);
  out->marker = 0;
  return 0;
}

sWORD VDataSource_parameter::SetValue(ValueCell* value, sLONG options) {
  ValueCell* cell = Cell();
  if (!cell) {
    if (options & kDataSourceTake) ClearValueCell(value);
    return kErrNoTarget;
  }
  uint8_t declared = cell->marker;
  sWORD err = AssignValueCell(cell, value, declared == 0, options);
  cell->marker = declared;
  return err;
}

bool VDataSource_parameter::CanChangeType() {
  ValueCell* cell = Cell();
  return cell && cell->marker == 0;
}

VDBLanguageContext* VDataSource_parameter::GetLanguageContext() const {
  return fBlock ? fBlock->GetLanguageContext() : nullptr;
}

sWORD VDataSource_parameter::DeclareParameter(uint8_t type, sLONG declaredLength) {
  if (IsArrayValueType(type)) return kErrBadCount;
  ValueCell* cell = Cell();
  if (!cell) return kErrNoTarget;
  sLONG length = 0;
  bool same = GetValueCellType(cell, &length) == type && (type != VT_FIXED_STRING || length == declaredLength);
  if (!same) {
    ValueCell converted;
    converted.marker = 0;
    if (!ConvertValueCellToType(cell, &converted, type, declaredLength, kAssignConvert)) {
      InitValueCell(type, declaredLength, &converted);
    }
    DisposeValueCellContent(cell);
    CopyValueCellRaw(&converted, cell);
  }
  cell->marker = 1;
  return 0;
}
