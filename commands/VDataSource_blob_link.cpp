#include "commands/VDataSource_blob_link.h"

#include <algorithm>
#include <cstring>

#include "language/interpreter/CommandParameters.h"
#include "language/values/VDataSource.h"
#include "language/values/ValueConversions.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;

namespace {

constexpr sLONG8 kMaxBlobSize = 0x7FFFFFFF;

uint8_t* Bytes(const ValueCell& cell) { return cell.u.blob.block ? reinterpret_cast<uint8_t*>(*cell.u.blob.block) : nullptr; }
sLONG SizeOf(const ValueCell& cell) { return sLONG(GetHandleSizeOrZero(cell.u.blob.block)); }

}  // namespace

VDataSource_blob_link::VDataSource_blob_link(const CommandCall& call, sLONG n)
    : fCall(call), fSource(GetParameterDataSource(call, n, true)), fWritable(IsReferenceParameter(call, n)) {}

VDataSource_blob_link::~VDataSource_blob_link() {
  if (fSource) fSource->Release();
}

bool VDataSource_blob_link::EnsureBlob(bool forWrite) {
  if (!fSource) {
    RaiseCommandError(fCall.block, forWrite ? kErrNotAssignable : kErrWrongKind, VT_BLOB);
    return false;
  }
  ValueCell value;
  if (fSource->GetValue(&value) == 0 && value.type == VT_BLOB) return true;
  if (!forWrite) {
    RaiseCommandError(fCall.block, kErrWrongKind, VT_BLOB);
    return false;
  }
  return MakeEmpty() == 0;
}

// The edit works on the value's own block and the cell is stored back with it.
template <class Edit>
sWORD VDataSource_blob_link::Change(Edit edit) {
  // A literal's block belongs to the method's code: it is never edited.
  if (!fSource || !fWritable) return kErrNotAssignable;
  ValueCell value;
  if (sWORD err = fSource->GetValue(&value)) return err;
  if (value.type != VT_BLOB) return kErrWrongKind;
  ValueCell working;
  CopyValueCellRaw(&value, &working);
  working.marker = 0;
  if (sWORD err = edit(working)) return err;
  working.u.blob.size = nexa::uLONG(SizeOf(working));
  return fSource->SetValue(&working, fSource->GetOptions() | kDataSourceTake);
}

sWORD VDataSource_blob_link::GetSize(sLONG* out) {
  *out = 0;
  if (!fSource) return kErrWrongKind;
  ValueCell value;
  if (sWORD err = fSource->GetValue(&value)) return err;
  if (value.type != VT_BLOB) return kErrWrongKind;
  *out = SizeOf(value);
  return 0;
}

sWORD VDataSource_blob_link::SetSize(sLONG size, bool fill, uint8_t fillByte) {
  if (size < 0) return kErrOutOfMemory;
  return Change([&](ValueCell& cell) { return ::SetBlobSize(&cell, size, fill, fillByte); });
}

sWORD VDataSource_blob_link::WriteAt(sLONG offset, const void* bytes, sLONG length) {
  if (length == 0) return 0;
  if (offset < 0 || length < 0 || sLONG8(offset) + length > kMaxBlobSize) return kErrOutOfMemory;
  return Change([&](ValueCell& cell) {
    sLONG size = SizeOf(cell);
    sLONG end = offset + length;
    if (end > size) {
      if (sWORD err = ::SetBlobSize(&cell, end, true, 0)) return err;
    }
    std::memmove(Bytes(cell) + offset, bytes, size_t(length));
    return sWORD(0);
  });
}

sWORD VDataSource_blob_link::Assign(const void* bytes, sLONG length) {
  if (length < 0) return kErrOutOfMemory;
  return Change([&](ValueCell& cell) {
    if (sWORD err = ::SetBlobSize(&cell, length, false, 0)) return err;
    if (length > 0) std::memmove(Bytes(cell), bytes, size_t(length));
    return sWORD(0);
  });
}

sWORD VDataSource_blob_link::Append(const void* bytes, sLONG length) {
  sLONG size = 0;
  if (sWORD err = GetSize(&size)) return err;
  return WriteAt(size, bytes, length);
}

sWORD VDataSource_blob_link::ReadAt(sLONG offset, void* buffer, sLONG length) {
  if (!fSource) return kErrWrongKind;
  ValueCell value;
  if (sWORD err = fSource->GetValue(&value)) return err;
  if (value.type != VT_BLOB) return kErrWrongKind;
  if (offset < 0 || length < 0 || sLONG8(offset) + length > SizeOf(value)) return kErrBadCount;
  if (length > 0) std::memcpy(buffer, Bytes(value) + offset, size_t(length));
  return 0;
}

sWORD VDataSource_blob_link::InsertAt(sLONG offset, sLONG count) {
  if (offset < 0 || count < 0) return kErrOutOfRange;
  if (count == 0) return 0;
  return Change([&](ValueCell& cell) {
    sLONG size = SizeOf(cell);
    if (sLONG8(std::max(offset, size)) + count > kMaxBlobSize) return sWORD(kErrOutOfMemory);
    if (offset >= size) return ::SetBlobSize(&cell, offset + count, true, 0);
    if (sWORD err = ::SetBlobSize(&cell, size + count, false, 0)) return err;
    std::memmove(Bytes(cell) + offset + count, Bytes(cell) + offset, size_t(size - offset));
    return sWORD(0);
  });
}

sWORD VDataSource_blob_link::FillAt(sLONG offset, uint8_t fillByte, sLONG count) {
  if (count <= 0) return 0;
  return Change([&](ValueCell& cell) {
    if (offset < 0 || sLONG8(offset) + count > SizeOf(cell)) return sWORD(kErrBadCount);
    std::memset(Bytes(cell) + offset, fillByte, size_t(count));
    return sWORD(0);
  });
}

sWORD VDataSource_blob_link::DeleteAt(sLONG offset, sLONG count) {
  if (offset < 0 || count < 0) return kErrOutOfRange;
  return Change([&](ValueCell& cell) {
    sLONG size = SizeOf(cell);
    if (offset >= size || count == 0) return sWORD(0);
    if (sLONG8(offset) + count >= size) return ::SetBlobSize(&cell, offset, false, 0);
    std::memmove(Bytes(cell) + offset, Bytes(cell) + offset + count, size_t(size - offset - count));
    return ::SetBlobSize(&cell, size - count, false, 0);
  });
}

sWORD VDataSource_blob_link::MakeEmpty() {
  if (!fSource || !fWritable) return kErrNotAssignable;
  ValueCell empty;
  InitValueCell(VT_BLOB, 0, &empty);
  return fSource->SetValue(&empty, fSource->GetOptions() | kDataSourceTake);
}

Handle VDataSource_blob_link::GetBlobHandle() {
  ValueCell value;
  if (!fSource || fSource->GetValue(&value) != 0 || value.type != VT_BLOB) return nullptr;
  return value.u.blob.block;
}

sWORD VDataSource_blob_link::GetHandleCopy(Handle* out) {
  *out = nullptr;
  if (!fSource) return kErrWrongKind;
  return fSource->GetBlobHandleCopy(out);
}

bool VDataSource_blob_link::SetBlobHandle(Handle handle, bool takeOver) {
  Handle data = handle;
  if (!takeOver && handle && !DuplicateHandleData(handle, data)) {
    RaiseCommandError(fCall.block, kErrOutOfMemory, VT_BLOB, true, 105);
    return false;
  }
  sWORD err = fSource ? fSource->SetBlobHandle(data) : sWORD(kErrNotAssignable);
  if (!fSource) DisposeHandleIfAny(data);
  return RaiseCommandError(fCall.block, err, VT_BLOB, true, 105);
}
