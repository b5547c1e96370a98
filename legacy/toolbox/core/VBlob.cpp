#include "legacy/toolbox/core/VBlob.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/strings/VByteString.h"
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

VPointer::VPointer(const VString& name, sLONG elementIndex, sLONG scope) {
  fNull = false;
  VMacStr<80> text;
  if (scope == 2) text.AppendChar(0xD7, kCharSetMac);
  text.CopyCharsFrom(name);
  if (elementIndex >= 0) {
    char index[16];
    std::snprintf(index, sizeof index, "{%d}", int(elementIndex));
    text.AppendCString(index, kCharSetAnsi);
  }
  EngineCallbackEntryProc entry = VEngine::GetCallbackEntry();
  if (!entry) return;
  QzHostCallBlock block{};
  text.ToPString(block.name, 255, kCharSetMac);
  entry(-513, &block);
  auto handle = static_cast<vuzorere::Handle>(block.handle);
  if (!handle) return;
  if (*handle && vuzorere::GetHandleSize(handle) >= vuzorere::Size(kVariableReferenceSize))
    std::memcpy(fReference, *handle, sizeof fReference);
  vuzorere::DisposeHandle(handle);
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
