#include "database/VDataSource_field.h"

#include <cstring>

#include "database/QzValueTypes.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"
#include "platform/fundus/VString.h"
#include "runtime/LegacyHandles.h"

using nexa::sLONG;
using nexa::sWORD;

VDataSource_field::VDataSource_field(VDBTableContext* context, sWORD field, sLONG options)
    : VDataSource(options), fContext(context), fField(field) {
  fCache.type = VT_UNDEFINED;
}

VDataSource_field::~VDataSource_field() { ClearValueCell(&fCache); }

namespace {

VDBRecord* RecordOf(VDBTableContext* context) {
  if (!context) return nullptr;
  context->LoadPositionedRecord();
  return context->GetCurrentRecord();
}

}  // namespace

VDataSource* VDataSource_field::Clone() const { return new VDataSource_field(fContext, fField, GetOptions()); }

sWORD VDataSource_field::GetValue(ValueCell* out) {
  out->type = VT_UNDEFINED;
  VDBRecord* record = RecordOf(fContext);
  if (!record) return kErrNoTarget;
  ValueCell value;
  value.type = VT_UNDEFINED;
  sLONG code = record->GetFieldValue(fField, 0, &value);
  ClearValueCell(&fCache);
  fCache = value;
  if (code == 0) CopyValueCellRaw(&fCache, out);
  return sWORD(code);
}

sWORD VDataSource_field::SetValue(ValueCell* value, sLONG options) {
  VDBRecord* record = RecordOf(fContext);
  // A cell handed over that borrows the cache's storage is the record's to free now.
  if ((options & kDataSourceTake) && SharesValueStorage(value, &fCache)) fCache.type = VT_UNDEFINED;
  if (!record) {
    if (options & kDataSourceTake) ClearValueCell(value);
    return kErrNoTarget;
  }
  return sWORD(record->SetFieldValue(fField, value, options));
}

sWORD VDataSource_field::GetString(nexa::VString& out) {
  VDBRecord* record = RecordOf(fContext);
  return record ? sWORD(record->GetFieldText(fField, 0, out)) : sWORD(kErrNoTarget);
}

sWORD VDataSource_field::SetString(const nexa::VString& value) {
  VDBRecord* record = RecordOf(fContext);
  return record ? sWORD(record->SetFieldText(fField, value)) : sWORD(kErrNoTarget);
}

sWORD VDataSource_field::SetBlobHandle(Handle data) {
  VDBRecord* record = RecordOf(fContext);
  sLONG code = kErrNoTarget;
  if (record) {
    // The record copies the bytes; the handle is ours to free afterwards.
    nexa::sLONG8 size = data ? GetHandleSizeOrZero(data) : 0;
    code = record->SetFieldBlobData(fField, size > 0 ? *data : nullptr, sLONG(size));
  }
  DisposeHandleIfAny(data);
  return sWORD(code);
}

sWORD VDataSource_field::SetBlobData(const void* bytes, sLONG count) {
  if (count < 0) return kErrOutOfMemory;
  VDBRecord* record = RecordOf(fContext);
  return record ? sWORD(record->SetFieldBlobData(fField, bytes, count)) : sWORD(kErrNoTarget);
}

sWORD VDataSource_field::GetBlobSize(sLONG* out) {
  *out = 0;
  VDBRecord* record = RecordOf(fContext);
  return record ? sWORD(record->GetFieldBlobSize(fField, out)) : sWORD(kErrNoTarget);
}

sWORD VDataSource_field::SetBlobSize(sLONG size, bool fill, uint8_t fillByte) {
  VDBRecord* record = RecordOf(fContext);
  return record ? sWORD(record->SetFieldBlobSize(fField, size, fill, fillByte)) : sWORD(kErrNoTarget);
}

sWORD VDataSource_field::GetVValue(nexa::VValue** out, bool* owned) {
  *out = nullptr;
  if (owned) *owned = false;
  VDBRecord* record = RecordOf(fContext);
  return record ? sWORD(record->GetFieldVValue(fField, 0, out, owned)) : sWORD(kErrNoTarget);
}

sWORD VDataSource_field::SetVValue(nexa::VValue* value, sLONG options) {
  VDBRecord* record = RecordOf(fContext);
  if (!record) {
    if (options & kDataSourceTake) delete value;
    return kErrNoTarget;
  }
  return sWORD(record->SetFieldVValue(fField, value, options));
}

sWORD VDataSource_field::GetTextLength(sLONG* out, bool unicode) {
  *out = 0;
  VDBRecord* record = RecordOf(fContext);
  return record ? sWORD(record->GetFieldTextLength(fField, out, unicode)) : sWORD(kErrNoTarget);
}

uint8_t VDataSource_field::GetValueType(sLONG* declaredLength) {
  sWORD length = 0;
  QzValueType type = GetFieldValueType(fContext ? fContext->GetTableProxy() : nullptr, fField, &length, 0);
  if (declaredLength) *declaredLength = 0;
  switch (type) {
    case kQzType_Alpha:
      if (declaredLength) *declaredLength = length;
      return VT_FIXED_STRING;
    case kQzType_Picture:
      return VT_PICTURE;
    case kQzType_Float:
      return VT_REAL;
    default:
      return type;
  }
}

bool VDataSource_field::GetReference(VariableReference* out) {
  ClearVariableReference(out);
  out->u.field.field = fField;
  out->u.field.table = fContext ? fContext->GetTableNumber() : 0;
  return true;
}

nexa::uLONG VDataSource_field::GetStamp() { return fContext ? nexa::uLONG(fContext->GetFieldChangeStamp(fField)) : 0; }
