#include "legacy/toolbox/core/VMemoryMgr.h"

#include <cstring>

#include "legacy/toolbox/system/VSharedMemoryBlock.h"
#include "platform/vuzorere/MacMemory.h"

namespace oldbox {

VMemoryMgr* VMemoryMgr::sManager = nullptr;

VMemoryMgr* VMemoryMgr::Install(VMemoryMgr* manager) {
  VMemoryMgr* old = sManager;
  sManager = manager;
  return old;
}

void VMemoryMgr::FillBytes(void* address, sLONG count, uBYTE value) {
  if (!address || count <= 0) return;
  auto* bytes = static_cast<uBYTE*>(address);
  while (count > 0 && (reinterpret_cast<uintptr_t>(bytes) & 3) != 0) {
    *bytes++ = value;
    --count;
  }
  uLONG word = uLONG(value) * 0x01010101u;
  for (sLONG words = count / 4; words > 0; --words, bytes += 4) std::memcpy(bytes, &word, 4);
  for (count &= 3; count > 0; --count) *bytes++ = value;
}

bool VMemoryMgr::EqualBytes(const void* first, const void* second, uLONG count) {
  const auto* a = static_cast<const uBYTE*>(first);
  const auto* b = static_cast<const uBYTE*>(second);
  // memcpy loads: the addresses need not be aligned.
  for (; count >= 4; count -= 4, a += 4, b += 4) {
    uLONG wa, wb;
    std::memcpy(&wa, a, 4);
    std::memcpy(&wb, b, 4);
    if (wa != wb) return false;
  }
  for (; count > 0; --count)
    if (*a++ != *b++) return false;
  return true;
}

VHandle VMemoryMgr_Mac::NewHandle(sLONG size, sLONG) { return vuzorere::NewHandle(size); }

VHandle VMemoryMgr_Mac::DuplicateHandle(VHandle handle) {
  VHandle copy = handle;
  // The layer leaves the variable alone when it fails: the original is no copy to hand out.
  if (vuzorere::HandToHand(&copy) != vuzorere::noErr || copy == handle) return nullptr;
  return copy;
}

VHandle VMemoryMgr_Mac::NewHandleFromData(const void* data, sLONG size) {
  VHandle handle = vuzorere::NewHandle(size);
  if (handle && data) vuzorere::BlockMove(data, *handle, size);
  return handle;
}

VHandle VMemoryMgr_Mac::NewClearedHandle(sLONG size, sLONG) { return vuzorere::NewHandleClear(size); }
void VMemoryMgr_Mac::DisposeHandle(VHandle handle) { vuzorere::DisposeHandle(handle); }

char* VMemoryMgr_Mac::LockHandle(VHandle handle) {
  vuzorere::HLock(handle);
  return handle ? *handle : nullptr;
}

void VMemoryMgr_Mac::UnlockHandle(VHandle handle) { vuzorere::HUnlock(handle); }
sLONG VMemoryMgr_Mac::GetHandleSize(VHandle handle) { return sLONG(vuzorere::GetHandleSize(handle)); }

bool VMemoryMgr_Mac::SetHandleSize(VHandle handle, sLONG size) {
  if (!handle) return false;
  vuzorere::SetHandleSize(handle, size);
  return vuzorere::MemError() == vuzorere::noErr;
}

bool VMemoryMgr_Mac::SetHandleSizeClear(VHandle handle, sLONG size) {
  uLONG oldSize = uLONG(GetHandleSize(handle));
  bool resized = SetHandleSize(handle, size);
  if (resized && uLONG(size) > oldSize) FillBytes(*handle + oldSize, sLONG(uLONG(size) - oldSize), 0);
  return resized;
}

bool VMemoryMgr_Mac::IsHandleLocked(VHandle handle) {
  return (vuzorere::HGetState(handle) & vuzorere::kHandleLockedBit) != 0;
}

VHandle VMemoryMgr_Mac::ToNativeHandle(VHandle handle, bool) {
  vuzorere::HUnlock(handle);
  return handle;
}

VHandle VMemoryMgr_Mac::FromNativeHandle(VHandle handle, bool) { return handle; }
char* VMemoryMgr_Mac::NewPointer(sLONG size) { return vuzorere::NewPtr(size); }

char* VMemoryMgr_Mac::NewPointerFromHandle(VHandle handle) {
  if (!handle) return nullptr;
  sLONG size = GetHandleSize(handle);
  char* block = vuzorere::NewPtr(size);
  if (block) vuzorere::BlockMove(*handle, block, size);
  return block;
}

char* VMemoryMgr_Mac::NewClearedPointer(sLONG size) { return vuzorere::NewPtrClear(size); }

void VMemoryMgr_Mac::DisposePointer(void* block) {
  if (block) vuzorere::DisposePtr(static_cast<char*>(block));
}

sLONG VMemoryMgr_Mac::GetSystemError() { return vuzorere::MemError(); }

}  // namespace oldbox

namespace oldbox {

VHandle VMemoryMgr::NewHandleFromSharedMemory(const VString& name) {
  // A copy of the named block's data, read under its lock.
  VSharedMemoryBlock block;
  if (!block.Open(name)) {
    fError = 100;
    return nullptr;
  }
  const sLONG capacity = block.GetInfo(nullptr);
  VHandle handle = NewHandle(capacity, 0);
  if (!handle) {
    fError = 100;
    return nullptr;
  }
  const sLONG read = block.ReadAt(LockHandle(handle), capacity, 0);
  UnlockHandle(handle);
  if (read != capacity && capacity > 0) {
    DisposeHandle(handle);
    fError = 100;
    return nullptr;
  }
  fError = 0;
  return handle;
}

}  // namespace oldbox
