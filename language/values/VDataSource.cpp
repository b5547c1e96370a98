#include "language/values/VDataSource.h"

#include <cstring>
#include <memory>

#include "language/values/ArrayCells.h"
#include "language/values/LegacyText.h"
#include "language/values/ValueCellJSON.h"
#include "language/values/ValueCellToolboxValues.h"
#include "language/values/ValueConversions.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VTime.h"
#include "platform/pictor/VPicture.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;

namespace {

ValueCell CellOfType(uint8_t type) {
  ValueCell cell;
  cell.type = type;
  cell.marker = 0;
  return cell;
}

bool IsJSONNumericType(uint8_t type) {
  return type == VT_REAL || type == VT_INTEGER || type == VT_LONGINT || type == VT_LONG8 || type == VT_REAL_OTHER;
}

// A fixed string of declared length 255 holding the bytes (at most 255).
ValueCell FixedString255(const void* bytes, sLONG count) {
  ValueCell cell = CellOfType(VT_FIXED_STRING);
  if (count > 255) count = 255;
  if (count < 0) count = 0;
  cell.u.fixedString.declaredLength = 255;
  cell.u.fixedString.string[0] = uint8_t(count);
  if (count > 0) std::memcpy(cell.u.fixedString.string + 1, bytes, size_t(count));
  return cell;
}

}  // namespace

VDataSource::~VDataSource() = default;

sWORD VDataSource::SetBuiltValue(ValueCell* cell) { return SetValue(cell, fOptions | kDataSourceTake); }

sWORD VDataSource::GetLong(sLONG* out) {
  ValueCell v;
  *out = 0;
  if (sWORD err = GetValue(&v)) return err;
  return ValueCellToLong(&v, out, (fOptions & kDataSourceBooleanNumbers) != 0) ? sWORD(0) : sWORD(kErrWrongKind);
}

sWORD VDataSource::SetLong(sLONG value) {
  ValueCell cell = CellOfType(VT_LONGINT);
  cell.u.longint = value;
  return SetBuiltValue(&cell);
}

sWORD VDataSource::GetLong8(sLONG8* out) {
  ValueCell v;
  *out = 0;
  if (sWORD err = GetValue(&v)) return err;
  return ValueCellToLong8(&v, out, (fOptions & kDataSourceBooleanNumbers) != 0) ? sWORD(0) : sWORD(kErrWrongKind);
}

sWORD VDataSource::SetLong8(sLONG8 value) {
  ValueCell cell = CellOfType(VT_LONG8);
  cell.u.long8 = value;
  return SetBuiltValue(&cell);
}

sWORD VDataSource::GetWord(sWORD* out) {
  sLONG value = 0;
  sWORD err = GetLong(&value);
  *out = err == 0 ? sWORD(value) : sWORD(0);
  return err;
}

sWORD VDataSource::SetWord(sWORD value) {
  ValueCell cell = CellOfType(VT_INTEGER);
  cell.u.integer = value;
  return SetBuiltValue(&cell);
}

sWORD VDataSource::GetReal(double* out) {
  ValueCell v;
  *out = 0;
  if (sWORD err = GetValue(&v)) return err;
  return ValueCellToReal(&v, out, (fOptions & kDataSourceBooleanNumbers) != 0) ? sWORD(0) : sWORD(kErrWrongKind);
}

sWORD VDataSource::SetReal(double value) {
  ValueCell cell = CellOfType(VT_REAL);
  cell.u.real = value;
  return SetBuiltValue(&cell);
}

sWORD VDataSource::GetBoolean(bool* out) {
  ValueCell v;
  *out = false;
  if (sWORD err = GetValue(&v)) return err;
  return ValueCellToBoolean(&v, out, (fOptions & kDataSourceBooleanNumbers) != 0) ? sWORD(0) : sWORD(kErrWrongKind);
}

sWORD VDataSource::SetBoolean(bool value) {
  ValueCell cell = CellOfType(VT_BOOLEAN);
  cell.u.boolean = value ? 1 : 0;
  return SetBuiltValue(&cell);
}

sWORD VDataSource::GetString(nexa::VString& out) {
  ValueCell v;
  if (sWORD err = GetValue(&v)) return err;
  if (!IsTextValueType(v.type)) {
    out.Clear();
    return kErrWrongKind;
  }
  return TextCellToString(&v, out) ? sWORD(0) : sWORD(kErrOutOfMemory);
}

sWORD VDataSource::SetString(const nexa::VString& value) {
  ValueCell cell = CellOfType(VT_UNDEFINED);
  StringToTextCell(value, &cell);
  return SetBuiltValue(&cell);
}

sWORD VDataSource::GetDate(DateRecord* out) {
  ValueCell v;
  *out = DateRecord{};
  if (GetValue(&v) != 0 || v.type != VT_DATE) return kErrWrongKind;
  *out = v.u.date;
  return 0;
}

sWORD VDataSource::SetDate(const DateRecord& value) {
  ValueCell cell = CellOfType(VT_DATE);
  cell.u.date = value;
  return SetBuiltValue(&cell);
}

sWORD VDataSource::GetDateAsTime(nexa::VTime& out) {
  DateRecord date;
  out.FromStamp(0);
  if (GetDate(&date) != 0) return kErrWrongKind;
  if (!IsEmptyDate(date)) out.FromUTCTime(date.year, date.month, date.day);
  return 0;
}

sWORD VDataSource::SetDateFromTime(const nexa::VTime& value) {
  nexa::sWORD year, month, day, hour, minute, second, millisecond;
  value.GetUTCTime(year, month, day, hour, minute, second, millisecond);
  return SetDate(DateRecord{day, month, year});
}

sWORD VDataSource::GetTime(sLONG* out) {
  ValueCell v;
  *out = 0;
  if (GetValue(&v) != 0 || v.type != VT_TIME) return kErrWrongKind;
  *out = v.u.time;
  return 0;
}

sWORD VDataSource::SetTime(sLONG seconds) {
  ValueCell cell = CellOfType(VT_TIME);
  cell.u.time = seconds;
  return SetBuiltValue(&cell);
}

sWORD VDataSource::GetPointer(VariableReference* out) {
  ValueCell v;
  ClearVariableReference(out);
  if (GetValue(&v) != 0 || v.type != VT_POINTER) return kErrWrongKind;
  if (v.u.pointer && GetHandleSizeOrZero(v.u.pointer) >= sLONG(sizeof(VariableReference))) {
    std::memcpy(out, *v.u.pointer, sizeof(VariableReference));
  }
  return 0;
}

sWORD VDataSource::SetPointer(const VariableReference& reference) {
  ValueCell cell = CellOfType(VT_POINTER);
  cell.u.pointer = NewHandleChecked(sizeof(VariableReference));
  if (cell.u.pointer) std::memcpy(*cell.u.pointer, &reference, sizeof(VariableReference));
  return SetBuiltValue(&cell);
}

sWORD VDataSource::GetPicHandle(Handle* out) {
  ValueCell v;
  *out = nullptr;
  if (GetValue(&v) != 0 || v.type != VT_PICTURE) return kErrWrongKind;
  const nexa::VPicture* picture = v.u.picture;
  if (!picture || picture->IsEmpty() || picture->GetDataKind() != nexa::VPicture::DataKind::MacPict) return 0;
  Handle copy = NewHandleChecked(sLONG8(picture->GetDataSize()));
  if (!copy) return kErrOutOfMemory;
  std::memcpy(*copy, picture->GetData().data(), picture->GetDataSize());
  *out = copy;
  return 0;
}

sWORD VDataSource::SetPicHandle(Handle picture) {
  ValueCell cell = CellOfType(VT_PICTURE);
  cell.u.picture = new nexa::VPicture;
  if (picture && *picture) cell.u.picture->FromPtr(*picture, nexa::VSize(GetHandleSizeOrZero(picture)));
  return SetBuiltValue(&cell);
}

sWORD VDataSource::GetPicture(nexa::VPicture& out) {
  ValueCell v;
  if (GetValue(&v) != 0 || v.type != VT_PICTURE) return kErrWrongKind;
  if (v.u.picture) {
    out.FromVPicture_Retain(*v.u.picture);
  } else {
    out.Clear();
  }
  return 0;
}

sWORD VDataSource::SetPicture(const nexa::VPicture& picture) {
  ValueCell cell = CellOfType(VT_PICTURE);
  cell.u.picture = new nexa::VPicture;
  cell.u.picture->FromVPicture_Retain(picture);
  return SetBuiltValue(&cell);
}

sWORD VDataSource::ClearPicture() {
  ValueCell cell = CellOfType(VT_PICTURE);
  cell.u.picture = new nexa::VPicture;
  return SetBuiltValue(&cell);
}

sWORD VDataSource::GetBlobHandleCopy(Handle* out) {
  ValueCell v;
  *out = nullptr;
  if (GetValue(&v) != 0 || v.type != VT_BLOB) return kErrWrongKind;
  Handle copy = nullptr;
  if (DuplicateHandleChecked(v.u.blob.block, copy) != 0) return kErrOutOfMemory;
  *out = copy;
  return 0;
}

sWORD VDataSource::SetBlobHandle(Handle data) {
  ValueCell cell = CellOfType(VT_BLOB);
  cell.u.blob.block = data;
  cell.u.blob.size = nexa::uLONG(GetHandleSizeOrZero(data));
  return SetBuiltValue(&cell);
}

sWORD VDataSource::SetBlobData(const void* bytes, sLONG count) {
  if (count < 0) return kErrOutOfMemory;
  Handle data = nullptr;
  if (count > 0) {
    data = NewHandleChecked(count);
    if (!data) return kErrOutOfMemory;
    std::memcpy(*data, bytes, size_t(count));
  }
  return SetBlobHandle(data);
}

sWORD VDataSource::GetBlobSize(sLONG* out) {
  ValueCell v;
  *out = 0;
  if (GetValue(&v) != 0 || v.type != VT_BLOB) return kErrWrongKind;
  *out = sLONG(GetHandleSizeOrZero(v.u.blob.block));
  return 0;
}

sWORD VDataSource::SetBlobSize(sLONG size, bool fill, uint8_t fillByte) {
  ValueCell v;
  if (sWORD err = GetValue(&v)) return err;
  if (v.type != VT_BLOB) return kErrWrongKind;
  ValueCell resized;
  CopyValueCellRaw(&v, &resized);
  resized.marker = 0;
  if (sWORD err = ::SetBlobSize(&resized, size, fill, fillByte)) return err;
  return SetBuiltValue(&resized);
}

sWORD VDataSource::GetJSONValue(nexa::VJSONValue& out) {
  ValueCell v;
  sWORD err = GetValue(&v);
  if (err == 0) err = ValueCellToJSONValue(&v, out, (fOptions & kDataSourceLocalJSONDates) != 0);
  if (err != 0) out.SetUndefined();
  return err;
}

sWORD VDataSource::SetJSONValue(const nexa::VJSONValue& value, uint8_t type) {
  ValueCell cell = CellOfType(VT_UNDEFINED);
  if (type == VT_UNTYPED) {
    ValueCell current;
    sWORD read = GetValue(&current);
    if (read == kErrNoTarget || current.type == VT_UNTYPED) {
      uint8_t kind = value.IsNumber() ? VT_REAL : value.IsBool() ? VT_BOOLEAN : value.IsObject() ? VT_OBJECT : VT_UNITEXT;
      InitValueCell(kind, 0, &cell);
    } else {
      sLONG length = 0;
      uint8_t kind = GetValueCellType(&current, &length);
      InitValueCell(kind, length, &cell);
    }
  } else if (CanChangeType()) {
    InitValueCell(type, 255, &cell);
  } else {
    ValueCell current;
    sWORD read = GetValue(&current);
    if (read != 0) return read;
    sLONG length = 0;
    uint8_t kind = GetValueCellType(&current, &length);
    bool agree = IsTextValueType(kind)      ? IsTextValueType(type)
                 : IsJSONNumericType(kind) ? IsJSONNumericType(type)
                                           : kind == type;
    if (!agree) return kErrWrongKind;
    InitValueCell(kind, length, &cell);
  }
  ValueCell empty;
  CopyValueCellRaw(&cell, &empty);
  bool taken = false;
  sWORD err = JSONValueToValueCell(value, &cell, (fOptions & kDataSourceLocalJSONDates) != 0, &taken);
  if (taken) DisposeValueCellContent(&empty);
  if (err != 0) {
    ClearValueCell(&cell);
    return err;
  }
  return SetBuiltValue(&cell);
}

sWORD VDataSource::GetVValueCopy(nexa::VValue** out) {
  nexa::VValue* value = nullptr;
  bool owned = false;
  *out = nullptr;
  sWORD err = GetVValue(&value, &owned);
  if (err != 0) return err;
  if (!value) return kErrNotStored;
  if (owned) {
    *out = value;
    return 0;
  }
  *out = value->Clone();
  return *out ? sWORD(0) : sWORD(kErrOutOfMemory);
}

sWORD VDataSource::GetVValue(nexa::VValue** out, bool* owned) {
  ValueCell v;
  *out = nullptr;
  *owned = true;
  if (sWORD err = GetValue(&v)) return err;
  return ValueCellToVValue(&v, out);
}

sWORD VDataSource::SetVValue(nexa::VValue* value, sLONG options) {
  if (!value) return 0;
  std::unique_ptr<nexa::VValue> owned((options & kDataSourceTake) ? value : nullptr);
  ValueCell cell = CellOfType(VT_UNDEFINED);
  if (sWORD err = VValueToValueCell(value, &cell)) return err;
  return SetValue(&cell, options | kDataSourceTake);
}

sWORD VDataSource::GetTextLength(sLONG* out, bool unicode) {
  ValueCell v;
  *out = 0;
  if (sWORD err = GetValue(&v)) return err;
  return GetValueCellTextLength(&v, out, unicode);
}

sWORD VDataSource::GetValue(ValueCell* out) {
  out->type = VT_UNDEFINED;
  out->marker = 0;
  return kErrNoTarget;
}

sWORD VDataSource::SetValue(ValueCell* value, sLONG options) {
  // A refused value handed over must not leak.
  if (options & kDataSourceTake) ClearValueCell(value);
  return kErrNotAssignable;
}

bool VDataSource::GetVariableFlag() { return false; }

void VDataSource::SetVariableFlag(bool) {}

uint8_t VDataSource::GetValueType(sLONG* declaredLength) {
  ValueCell v;
  GetValue(&v);
  sLONG length = 0;
  uint8_t type = GetValueCellType(&v, &length);
  if (declaredLength) *declaredLength = type == VT_FIXED_STRING ? length : 0;
  return type;
}

bool VDataSource::CanChangeType() { return false; }

bool VDataSource::GetReference(VariableReference* out) {
  ClearVariableReference(out);
  return false;
}

VDBLanguageContext* VDataSource::GetLanguageContext() const { return nullptr; }

nexa::uLONG VDataSource::GetStamp() { return 0; }

void VDataSource::ValueChanged() {}

sWORD VDataSource::ClearValue() {
  sLONG length = 0;
  uint8_t type = GetValueType(&length);
  ValueCell cell = CellOfType(VT_UNDEFINED);
  if (type == VT_ARRAY_2D) {
    ValueCell current;
    GetValue(&current);
    if (current.type != VT_ARRAY_2D || current.u.array.count < 1 || ArrayLastStoredElement(&current) < 0) return 0;
    const ValueCell* firstRow = RowElement(&current, 0);
    sLONG width = firstRow->type == VT_ARRAY_STRING ? GetStringArrayStride(firstRow) - 1 : 0;
    if (sWORD err = NewTwoDimArrayCell(&cell, firstRow->type, width)) return err;
  } else {
    InitValueCell(type, length, &cell);
  }
  return SetValue(&cell, kSetValueNewStampTake);
}

sWORD VDataSource::GetObject(nexa::VJSONObject** out) {
  ValueCell v;
  *out = nullptr;
  if (GetValue(&v) != 0 || v.type != VT_OBJECT) return kErrWrongKind;
  *out = v.u.object;
  if (*out) (*out)->Retain();
  return 0;
}

sWORD VDataSource::SetObject(nexa::VJSONObject* object) {
  ValueCell cell = CellOfType(VT_OBJECT);
  cell.u.object = object;
  return SetValue(&cell, fOptions & ~kDataSourceTake);
}

sWORD VDataSource::GetTextHandle(Handle* out) {
  ValueCell v;
  *out = nullptr;
  if (sWORD err = GetValue(&v)) return err;
  if (!IsTextValueType(v.type)) return kErrWrongKind;
  return TextCellToHandle(&v, out) ? sWORD(0) : sWORD(kErrOutOfMemory);
}

sWORD VDataSource::SetLegacyTextHandle(Handle text) {
  ValueCell cell = CellOfType(VT_TEXT);
  MakeLegacyTextPayload(text, &cell.u.text);
  return SetBuiltValue(&cell);
}

sWORD VDataSource::SetBytesAsString(const void* bytes, sLONG count) {
  if (count < 256) {
    ValueCell cell = FixedString255(bytes, count);
    return SetValue(&cell, fOptions & ~kDataSourceTake);
  }
  ValueCell cell = CellOfType(VT_TEXT);
  if (!JoinLegacyTextPayload(bytes, nullptr, count, 0, &cell.u.text)) return kErrOutOfMemory;
  return SetBuiltValue(&cell);
}

sWORD VDataSource::GetPString(uint8_t* buffer, sLONG maxLength) {
  nexa::VString text;
  sWORD err = GetString(text);
  if (err != 0) {
    if (maxLength > 0) buffer[0] = 0;
    return err;
  }
  VStringToMacString(text, buffer, maxLength);
  return 0;
}

sWORD VDataSource::SetPString(const uint8_t* pstring) {
  ValueCell cell = FixedString255(pstring + 1, pstring[0]);
  return SetBuiltValue(&cell);
}
