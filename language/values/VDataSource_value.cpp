#include "language/values/VDataSource_value.h"

#include "language/values/ValueConversions.h"

using nexa::sLONG;
using nexa::sWORD;

VDataSource_null::~VDataSource_null() = default;

VDataSource* VDataSource_null::Clone() const { return new VDataSource_null; }

VDataSource_value::VDataSource_value(ValueCell* cell, bool freeType, sLONG options)
    : VDataSource(options), fCell(cell), fFreeType(freeType) {}

VDataSource_value::~VDataSource_value() = default;

VDataSource* VDataSource_value::Clone() const { return new VDataSource_value(fCell, fFreeType, GetOptions()); }

sWORD VDataSource_value::GetValue(ValueCell* out) {
  CopyValueCellRaw(fCell, out);
  out->marker = 0;
  return 0;
}

sWORD VDataSource_value::SetValue(ValueCell* value, sLONG options) {
  return AssignValueCell(fCell, value, CanChangeType(), options);
}

uint8_t VDataSource_value::GetValueType(sLONG* declaredLength) {
  sLONG length = 0;
  uint8_t type = GetValueCellType(fCell, &length);
  if (declaredLength) *declaredLength = type == VT_FIXED_STRING ? length : 0;
  return type;
}

bool VDataSource_value::CanChangeType() {
  return fFreeType || fCell->type == VT_UNDEFINED || fCell->type == VT_UNTYPED;
}

VDataSource_const_value::VDataSource_const_value(const ValueCell* cell, sLONG options)
    : VDataSource(options), fCell(cell) {}

VDataSource_const_value::~VDataSource_const_value() = default;

VDataSource* VDataSource_const_value::Clone() const { return new VDataSource_const_value(fCell, GetOptions()); }

sWORD VDataSource_const_value::GetValue(ValueCell* out) {
  CopyValueCellRaw(fCell, out);
  out->marker = 0;
  return 0;
}

sWORD VDataSource_const_value::SetValue(ValueCell* value, sLONG options) { return VDataSource::SetValue(value, options); }
