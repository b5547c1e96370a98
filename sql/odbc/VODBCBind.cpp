#include "sql/odbc/VODBCBind.h"

#include <memory>

#include "database/VDBTableContext.h"
#include "database/VDataSource_field.h"
#include "language/interpreter/CommandCall.h"
#include "language/values/ArrayCells.h"
#include "language/values/VDataSource.h"
#include "language/values/VDataSource_value.h"
#include "language/values/ValueCellToolboxValues.h"
#include "language/values/ValueConversions.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VValue.h"
#include "sql/SQLValues.h"
#include "sql/VODBC_SQL_BindingsForExecute.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

class VDataSource_owned_value : public VDataSource_const_value {
 public:
  explicit VDataSource_owned_value(const ValueCell* value) : VDataSource_const_value(&fOwned, kDataSourceConvert) {
    fOwned.type = VT_UNDEFINED;
    CopyValueCell(value, &fOwned);
  }
  VDataSource* Clone() const override { return new VDataSource_owned_value(&fOwned); }

 protected:
  ~VDataSource_owned_value() override { ClearValueCell(&fOwned); }

 private:
  ValueCell fOwned;
};

}  // namespace

VDataSource* NewOwnedValueDataSource(const ValueCell* value) { return new VDataSource_owned_value(value); }

uint8_t ODBCElementTypeOf(uint8_t type) {
  switch (type) {
    case VT_ARRAY_REAL: return VT_REAL;
    case VT_ARRAY_INTEGER: return VT_INTEGER;
    case VT_ARRAY_LONGINT: return VT_LONGINT;
    case VT_ARRAY_DATE: return VT_DATE;
    case VT_ARRAY_PICTURE: return VT_BLOB;
    case VT_ARRAY_STRING: return VT_STRING;
    case VT_ARRAY_BOOLEAN: return VT_BOOLEAN;
    case VT_ARRAY_LONG8: return VT_LONG8;
    case VT_ARRAY_UNITEXT: return VT_UNITEXT;
    case VT_ARRAY_TIME: return VT_TIME;
    case VT_ARRAY_BLOB: return VT_BLOB;
    default: return VT_TEXT;
  }
}

VODBCBind::VODBCBind(VODBCConnection* connection, VDataSource* source, bool parameter, sLONG direction)
    : fConnection(connection), fField(dynamic_cast<VDataSource_field*>(source)), fSource(source), fParameter(parameter),
      fDirection(direction) {
  if (fSource) fSource->Retain();
  fWork.type = VT_UNDEFINED;
}

VODBCBind::~VODBCBind() {
  Flush();
  if (fSource) fSource->Release();
}

bool VODBCBind::IsArray() const { return fSource && IsSQLArrayType(fSource->GetValueType(nullptr)); }

sLONG VODBCBind::GetRowCount() const {
  if (fField) return fField->GetTableContext() ? fField->GetTableContext()->GetSelectionCount() : 0;
  if (!fSource) return 0;
  ValueCell cell;
  cell.type = VT_UNDEFINED;
  if (fSource->GetValue(&cell) != 0) return 1;
  return IsArrayValueType(cell.type) ? GetArrayValueCount(&cell) : 1;
}

void VODBCBind::ClearArray() {
  if (!IsArray()) return;
  const uint8_t type = fSource->GetValueType(nullptr);
  ValueCell cell;
  cell.type = VT_UNDEFINED;
  sLONG width = 0;
  fSource->GetValueType(&width);
  if (NewArrayCell(&cell, type, width, 0) == 0) fSource->SetValue(&cell, kSetValueNewStampTake);
  ClearValueCell(&cell);
}

uint8_t VODBCBind::GetRowType() const {
  if (!fSource) return VT_UNDEFINED;
  const uint8_t type = fSource->GetValueType(nullptr);
  if (type == VT_ARRAY_PICTURE) return VT_PICTURE;
  return IsSQLArrayType(type) ? ODBCElementTypeOf(type) : type;
}

bool VODBCBind::GetRowValue(sLONG row, ValueCell* out) const {
  out->type = VT_UNDEFINED;
  if (!fSource) return false;
  ValueCell borrowed;
  borrowed.type = VT_UNDEFINED;
  if (fSource->GetValue(&borrowed) != 0) return false;
  if (IsArrayValueType(borrowed.type)) {
    ValueCell element;
    element.type = VT_UNDEFINED;
    bool owned = false;
    if (GetArrayElementCell(&borrowed, row, -1, &element, &owned) != 0) return false;
    const bool copied = CopyValueCell(&element, out);
    if (owned) ClearValueCell(&element);
    return copied;
  }
  return CopyValueCell(&borrowed, out);
}

sLONG VODBCBind::GetTextLength(sLONG element) const {
  ValueCell cell;
  if (!GetRowValue(element < 1 ? 1 : element, &cell)) return 0;
  sLONG length = 0;
  switch (cell.type) {
    case VT_STRING: case VT_TEXT: case VT_FIXED_STRING: case VT_UNITEXT: {
      nexa::VString text;
      TextCellToString(&cell, text);
      length = text.GetLength();
      break;
    }
    case VT_PICTURE: case VT_PICTURE_OLD: length = 255; break;
    case VT_BLOB: length = sLONG(cell.u.blob.size); break;
    default: break;
  }
  ClearValueCell(&cell);
  return length;
}

sWORD VODBCBind::ReceiveValue(const CommandCall& call, const nexa::VValue* value) {
  if (!fSource) return 1;
  if (!IsArray()) return StoreValueIntoVariable(call, fSource, value) == nexa::VE_OK ? 0 : 1;
  sLONG width = 0;
  const uint8_t type = fSource->GetValueType(&width);
  if (!fHasWork) {
    ValueCell borrowed;
    borrowed.type = VT_UNDEFINED;
    if (fSource->GetValue(&borrowed) != 0 || !CopyValueCell(&borrowed, &fWork)) return 1;
    fHasWork = true;
  }
  const sLONG count = GetArrayValueCount(&fWork);
  if (ResizeArrayCell(&fWork, type, width, count + 1, false) != 0) return 1;
  if (!value || value->IsNull()) return 1;  // the new element stays empty
  std::unique_ptr<nexa::VValue> typed(NewTypedValueOfText(ODBCElementTypeOf(type), value));
  if (typed) value = typed.get();
  ValueCell element;
  element.type = VT_UNDEFINED;
  if (VValueToValueCell(value, &element) != 0) {
    ClearValueCell(&element);
    return 1;
  }
  const sWORD set = SetArrayElementFromCell(&fWork, count + 1, -1, &element, 2 | 4 | 8);
  ClearValueCell(&element);
  return set == 0 ? 0 : 1;
}

sWORD VODBCBind::Flush() {
  if (!fHasWork) return 0;
  fHasWork = false;
  const sWORD written = fSource->SetValue(&fWork, kSetValueNewStampTake);
  ClearValueCell(&fWork);
  fWork.type = VT_UNDEFINED;
  return written;
}
