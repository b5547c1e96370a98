#include "language/values/VDataSource_proxy.h"

#include <cstring>

#include "language/values/ArrayCells.h"
#include "language/values/VDataSource_value.h"
#include "language/values/ValueConversions.h"

using nexa::sLONG;
using nexa::sWORD;

VDataSource_proxy::VDataSource_proxy(VDataSource* source) : fSource(source) {
  fCell.type = VT_UNDEFINED;
  fCell.marker = 0;
  if (fSource) fSource->Retain();
}

VDataSource_proxy::VDataSource_proxy(const VDataSource_proxy& other) : VDataSource_proxy(other.fSource) {}

VDataSource_proxy::VDataSource_proxy() {
  fCell.type = VT_UNDEFINED;
  fCell.marker = 0;
}

VDataSource_proxy::~VDataSource_proxy() {
  Commit();
  if (fSource) fSource->Release();
  if (fDetached) ClearValueCell(&fCell);
}

bool VDataSource_proxy::EnsureLoaded() { return fLoaded || Load() == 0; }

sWORD VDataSource_proxy::Load() {
  if (!fSource) return kErrNoTarget;
  sWORD err = fSource->GetValue(&fCell);
  fLoaded = err == 0;
  return err;
}

sWORD VDataSource_proxy::Commit() {
  if (fDetached) return 0;
  sWORD err = 0;
  if (fReplaced) {
    err = fSource ? fSource->SetValue(&fCell, kSetValueNewStampTake) : sWORD(kErrNoTarget);
  } else if (fChangedInPlace && fSource) {
    fSource->ValueChanged();
  }
  fReplaced = fChangedInPlace = false;
  // The contents now belong to the target, or were the target's all along.
  fCell.type = VT_UNDEFINED;
  fLoaded = false;
  return err;
}

uint8_t VDataSource_proxy::GetValueType(sLONG* width) {
  if (!fLoaded) return fSource ? fSource->GetValueType(width) : uint8_t(VT_UNDEFINED);
  return GetValueCellType(&fCell, width);
}

sWORD VDataSource_proxy::ReadValue(ValueCell* out) {
  Commit();
  return fSource ? fSource->GetValue(out) : sWORD(kErrNoTarget);
}

sWORD VDataSource_proxy::WriteValue(ValueCell* value, sLONG options) {
  Commit();
  return fSource ? fSource->SetValue(value, options) : sWORD(kErrNoTarget);
}

sWORD VDataSource_proxy::TakeLocalValue(ValueCell* out) {
  if (!fDetached) return kErrBadCount;
  *out = fCell;
  fCell.type = VT_UNDEFINED;
  return 0;
}

bool VDataSource_proxy::CanChangeType() { return fSource && fSource->CanChangeType(); }

// Arrays.

VDataSource_array::VDataSource_array(uint8_t arrayType, sLONG count) {
  uint8_t type = arrayType;
  sLONG width = 0;
  if (NewArrayCell(&fCell, type, width, count) != 0) fCell.type = VT_UNDEFINED;
  fLoaded = true;
  fDetached = true;
}

VDataSource_array* VDataSource_array::Clone() const { return new VDataSource_array(fSource); }

bool VDataSource_array::IsLoadedArray() { return EnsureLoaded() && IsArrayValueType(fCell.type); }

sWORD VDataSource_array::CheckElementIndex(sLONG n) {
  if (!IsLoadedArray()) return kErrWrongKind;
  return n >= 0 && n <= fCell.u.array.count ? sWORD(0) : sWORD(kErrOutOfRange);
}

sLONG VDataSource_array::GetCount() { return IsLoadedArray() ? fCell.u.array.count : 0; }

bool VDataSource_array::IsValidIndex(sLONG n) { return CheckElementIndex(n) == 0; }

sWORD VDataSource_array::GetSelectedElement() { return IsLoadedArray() ? GetArraySelectedElement(&fCell) : 0; }

void VDataSource_array::SetSelectedElement(sWORD n) {
  if (!IsLoadedArray()) return;
  SetArraySelectedElement(&fCell, n);
  MarkReplaced();
}

sWORD VDataSource_array::DeleteElements(sLONG position, sLONG count) {
  if (count < 1) return kErrBadCount;
  if (position < 1) return kErrOutOfRange;
  if (!IsLoadedArray()) return kErrWrongKind;
  sWORD err = DeleteArrayElements(&fCell, position, count);
  MarkReplaced();
  return err;
}

sWORD VDataSource_array::InsertElements(sLONG position, sLONG count) {
  if (!IsLoadedArray()) return kErrWrongKind;
  sWORD err = InsertArrayElements(&fCell, position, count);
  MarkReplaced();
  return err;
}

sWORD VDataSource_array::EnsureArrayKind(uint8_t arrayType, sLONG width) {
  if (!EnsureLoaded()) {
    // A variable that does not exist yet is made by storing the new array into it.
    if (!fSource || fDetached || !fSource->CanChangeType()) return kErrWrongKind;
    fCell.type = VT_UNDEFINED;
    fLoaded = true;
  }
  if (fCell.type == arrayType && (arrayType != VT_ARRAY_STRING || GetStringArrayStride(&fCell) == StringArrayStride(width))) {
    return 0;
  }
  if (fCell.type != VT_UNDEFINED && !CanChangeType() && !fDetached) return kErrWrongKind;
  if (fCell.type != VT_UNDEFINED) {
    Commit();
    fCell.type = VT_UNDEFINED;
    fLoaded = true;
  }
  uint8_t type = arrayType;
  sWORD err = NewArrayCell(&fCell, type, width, 0);
  MarkReplaced();
  return err;
}

namespace {

// An element read through a conversion; -2 when the element does not convert.
template <class T>
sWORD ConvertElement(const ValueCell* array, sLONG n, bool (*convert)(const ValueCell*, T*, bool), T* out) {
  ValueCell element;
  bool owned = false;
  sWORD err = GetArrayElementCell(array, n, -1, &element, &owned, false);
  if (err == 0 && !convert(&element, out, false)) err = kErrWrongKind;
  if (owned) ClearValueCell(&element);
  return err;
}

}  // namespace

sWORD VDataSource_array::GetLongElement(sLONG n, sLONG* out) {
  *out = 0;
  sWORD err = CheckElementIndex(n);
  return err != 0 ? err : ConvertElement(&fCell, n, ValueCellToLong, out);
}

sWORD VDataSource_array::SetLongElement(sLONG n, sLONG value) {
  ValueCell cell;
  cell.type = VT_LONGINT;
  cell.u.longint = value;
  return SetElementCell(n, &cell, kAssignConvert);
}

sWORD VDataSource_array::GetRealElement(sLONG n, double* out) {
  *out = 0;
  sWORD err = CheckElementIndex(n);
  return err != 0 ? err : ConvertElement(&fCell, n, ValueCellToReal, out);
}

sWORD VDataSource_array::SetRealElement(sLONG n, double value) {
  ValueCell cell;
  cell.type = VT_REAL;
  cell.u.real = value;
  return SetElementCell(n, &cell, kAssignConvert);
}

sWORD VDataSource_array::GetBooleanElement(sLONG n, bool* out) {
  *out = false;
  sWORD err = CheckElementIndex(n);
  if (err != 0) return err;
  if (fCell.type != VT_ARRAY_BOOLEAN) return kErrWrongKind;
  *out = ::GetBooleanElement(&fCell, n);
  return 0;
}

sWORD VDataSource_array::FillBooleans(bool value) {
  if (!IsLoadedArray() || fCell.type != VT_ARRAY_BOOLEAN) return kErrWrongKind;
  ValueCell cell;
  cell.type = VT_BOOLEAN;
  cell.u.boolean = value ? 1 : 0;
  for (sLONG i = 0; i <= fCell.u.array.count; ++i) SetArrayElementFromCell(&fCell, i, -1, &cell, 0);
  MarkChangedInPlace();
  return 0;
}

sWORD VDataSource_array::GetTextElement(sLONG n, nexa::VString& out) {
  out.Clear();
  sWORD err = CheckElementIndex(n);
  return err != 0 ? err : ::GetTextElement(&fCell, n, out);
}

sWORD VDataSource_array::SetTextElement(sLONG n, const nexa::VString& text) {
  ValueCell cell;
  StringToTextCell(text, &cell);
  sWORD err = SetElementCell(n, &cell, kAssignConvert);
  ClearValueCell(&cell);
  return err;
}

sWORD VDataSource_array::GetElementCell(sLONG n, ValueCell* out, bool* owned) {
  out->type = VT_UNDEFINED;
  *owned = false;
  sWORD err = CheckElementIndex(n);
  return err != 0 ? err : GetArrayElementCell(&fCell, n, -1, out, owned, true);
}

sWORD VDataSource_array::SetElementCell(sLONG n, ValueCell* value, sLONG options) {
  sWORD err = CheckElementIndex(n);
  if (err != 0) return err;
  err = SetArrayElementFromCell(&fCell, n, -1, value, options);
  if (err == 0) MarkChangedInPlace();
  return err;
}

sWORD VDataSource_array::Appended(sWORD result) {
  MarkReplaced();
  return result;
}

sWORD VDataSource_array::AppendLong(sLONG value) {
  return IsLoadedArray() ? Appended(AppendLongElement(&fCell, value)) : sWORD(kErrWrongKind);
}

sWORD VDataSource_array::AppendReal(double value) {
  return IsLoadedArray() ? Appended(AppendRealElement(&fCell, value)) : sWORD(kErrWrongKind);
}

sWORD VDataSource_array::AppendText(const nexa::VString& text) {
  return IsLoadedArray() ? Appended(AppendTextElement(&fCell, text)) : sWORD(kErrWrongKind);
}

sWORD VDataSource_array::AppendValueCell(const ValueCell* value) {
  return IsLoadedArray() ? Appended(AppendValueCellToArray(&fCell, value)) : sWORD(kErrWrongKind);
}

// BLOBs.

sWORD VDataSource_blob::CheckBlob() {
  if (!EnsureLoaded() || fCell.type != VT_BLOB) return kErrWrongKind;
  return 0;
}

uint8_t* VDataSource_blob::Bytes() const {
  return fCell.u.blob.block ? reinterpret_cast<uint8_t*>(*fCell.u.blob.block) : nullptr;
}

sWORD VDataSource_blob::GetHandle(Handle* out) {
  *out = nullptr;
  sWORD err = CheckBlob();
  if (err == 0) *out = fCell.u.blob.block;
  return err;
}

sLONG VDataSource_blob::GetBlobSize() {
  if (!fLoaded) {
    sLONG size = 0;
    if (fSource) fSource->GetBlobSize(&size);
    return size;
  }
  return fCell.type == VT_BLOB ? sLONG(fCell.u.blob.size) : 0;
}

sWORD VDataSource_blob::SetBlobSize(sLONG size, bool fill, uint8_t fillByte) {
  if (!fLoaded) return fSource ? fSource->SetBlobSize(size, fill, fillByte) : sWORD(kErrNoTarget);
  sWORD err = CheckBlob();
  if (err != 0) return err;
  err = ::SetBlobSize(&fCell, size, fill, fillByte);
  MarkReplaced();
  return err;
}

sWORD VDataSource_blob::GrowTo(sLONG size) {
  if (sLONG(fCell.u.blob.size) >= size) return 0;
  sWORD err = ::SetBlobSize(&fCell, size, true, 0);
  MarkReplaced();
  return err;
}

sWORD VDataSource_blob::ReadBytes(sLONG offset, void* out, sLONG count) {
  if (count == 0) return 0;
  sWORD err = CheckBlob();
  if (err != 0) return err;
  if (offset < 0 || count < 0 || nexa::sLONG8(offset) + count > nexa::sLONG8(fCell.u.blob.size)) return kErrBadCount;
  std::memcpy(out, Bytes() + offset, size_t(count));
  return 0;
}

sWORD VDataSource_blob::WriteBytes(sLONG offset, const void* bytes, sLONG count) {
  if (count == 0) return 0;
  sWORD err = CheckBlob();
  if (err != 0) return err;
  if (offset < 0 || count < 0) return kErrBadCount;
  if ((err = GrowTo(offset + count)) != 0) return err;
  std::memcpy(Bytes() + offset, bytes, size_t(count));
  MarkChangedInPlace();
  return 0;
}

sWORD VDataSource_blob::FillBytes(sLONG offset, uint8_t fillByte, sLONG count) {
  if (count == 0) return 0;
  sWORD err = CheckBlob();
  if (err != 0) return err;
  if (offset < 0 || count < 0) return kErrBadCount;
  if ((err = GrowTo(offset + count)) != 0) return err;
  std::memset(Bytes() + offset, fillByte, size_t(count));
  MarkChangedInPlace();
  return 0;
}

sWORD VDataSource_blob::AppendBytes(const void* bytes, sLONG count) {
  if (count == 0) return 0;
  sWORD err = CheckBlob();
  return err != 0 ? err : WriteBytes(sLONG(fCell.u.blob.size), bytes, count);
}

sWORD VDataSource_blob::InsertBytes(sLONG offset, sLONG count) {
  if (count == 0) return 0;
  sWORD err = CheckBlob();
  if (err != 0) return err;
  if (offset < 0 || count < 0) return kErrBadCount;
  sLONG size = sLONG(fCell.u.blob.size);
  if ((err = GrowTo((size > offset ? size : offset) + count)) != 0) return err;
  if (offset < size) std::memmove(Bytes() + offset + count, Bytes() + offset, size_t(size - offset));
  MarkReplaced();
  return 0;
}

sWORD VDataSource_blob::DeleteBytes(sLONG offset, sLONG count) {
  sWORD err = CheckBlob();
  if (err != 0) return err;
  sLONG size = sLONG(fCell.u.blob.size);
  if (!fCell.u.blob.block || offset < 0 || offset >= size || count <= 0) return 0;
  if (nexa::sLONG8(offset) + count < size) {
    std::memmove(Bytes() + offset, Bytes() + offset + count, size_t(size - offset - count));
    err = ::SetBlobSize(&fCell, size - count, false, 0);
  } else {
    err = ::SetBlobSize(&fCell, offset, false, 0);
  }
  MarkReplaced();
  return err;
}

sWORD VDataSource_blob::ClearBlob() {
  Commit();
  if (!fSource) return kErrNoTarget;
  ValueCell empty;
  empty.type = VT_BLOB;
  empty.u.blob = BlobPayload{0, nullptr};
  return fSource->SetValue(&empty, kSetValueNewStampTake);
}
