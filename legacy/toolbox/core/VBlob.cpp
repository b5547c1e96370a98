#include "legacy/toolbox/core/VBlob.h"

#include <cstring>
#include <new>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "platform/vuzorere/MacMemory.h"

namespace oldbox {

VBlob::VBlob() { fNull = false; }

VBlob::VBlob(const void* data, sLONG size) : fSize(size) {
  fNull = false;
  VMemoryMgr* memory = VMemoryMgr::Get();
  fHandle = memory && size >= 0 ? memory->NewHandle(size, 0) : nullptr;
  if (!fHandle) return;
  char* bytes = memory->LockHandle(fHandle);
  if (bytes && data && size > 0) std::memcpy(bytes, data, size_t(size));
  memory->UnlockHandle(fHandle);
}

VBlob::~VBlob() {
  if (!fHandle) return;
  VMemoryMgr* memory = VMemoryMgr::Get();
  memory->UnlockHandle(fHandle);
  memory->DisposeHandle(fHandle);
}

VValue* VBlob::Clone() const {
  if (!fHandle) return new (std::nothrow) VBlob;
  void* bytes = LockData();
  VValue* copy = new (std::nothrow) VBlob(bytes, fSize);
  UnlockData();
  return copy;
}

void* VBlob::LockData() const { return fHandle ? VMemoryMgr::Get()->LockHandle(fHandle) : nullptr; }

void VBlob::UnlockData() const {
  if (fHandle) VMemoryMgr::Get()->UnlockHandle(fHandle);
}

VPointer::VPointer() { fNull = false; }

VPointer::VPointer(sWORD table, sWORD field) {
  fNull = false;
  std::memcpy(fReference + 2, &field, 2);
  std::memcpy(fReference + 4, &table, 2);
}

VPointer::VPointer(const uBYTE (&reference)[kVariableReferenceSize]) {
  fNull = false;
  std::memcpy(fReference, reference, sizeof fReference);
}

VPointer::VPointer(const VPointer& other) : VValueSingle() {
  fNull = false;
  std::memcpy(fReference, other.fReference, sizeof fReference);
}

VValue* VPointer::Clone() const { return new (std::nothrow) VPointer(*this); }

VHandle VPointer::GetReferenceHandle() const {
  vuzorere::Handle handle = vuzorere::NewHandle(kVariableReferenceSize);
  if (handle) std::memcpy(*handle, fReference, sizeof fReference);
  return reinterpret_cast<VHandle>(handle);
}

sLONG VPointer::GetPointerKind() const {
  if (fReference[0] != 0) return kPointerVariable;
  sWORD field, table;
  std::memcpy(&field, fReference + 2, 2);
  std::memcpy(&table, fReference + 4, 2);
  if (table == 0) return kPointerNil;
  return field == 0 ? kPointerTable : kPointerField;
}

}  // namespace oldbox
