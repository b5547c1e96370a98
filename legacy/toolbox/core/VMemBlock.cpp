#include "legacy/toolbox/core/VMemBlock.h"

#include <cstring>

#include "platform/vuzorere/MacMemory.h"

namespace oldbox {

namespace {
VMemoryMgr* MemBlockManagerOr(VMemoryMgr* manager) { return manager ? manager : VMemoryMgr::Get(); }
}  // namespace

VMemBlock::VMemBlock(sLONG size, VMemoryMgr* manager) : fManager(MemBlockManagerOr(manager)) {
  fHandle = fManager->NewHandle(size, 0);
}

VMemBlock::VMemBlock(const void* data, sLONG size, VMemoryMgr* manager) : fManager(MemBlockManagerOr(manager)) {
  fHandle = fManager->NewHandleFromData(data, size);
}

VMemBlock::VMemBlock(sLONG size, uBYTE fill, VMemoryMgr* manager) : fManager(MemBlockManagerOr(manager)) {
  if (fill == 0) {
    fHandle = fManager->NewClearedHandle(size, 0);
    return;
  }
  fHandle = fManager->NewHandle(size, 0);
  if (fHandle) {
    char* data = fManager->LockHandle(fHandle);
    fManager->FillBytes(data, size, fill);
    fManager->UnlockHandle(fHandle);
  }
}

VMemBlock::VMemBlock(VHandle handle, VMemoryMgr* source, VMemoryMgr* target) : fManager(target) {
  if (source == target) {
    fHandle = target->DuplicateHandle(handle);
    return;
  }
  char* data = source->LockHandle(handle);
  fHandle = target->NewHandleFromData(data, source->GetHandleSize(handle));
  source->UnlockHandle(handle);
}

VMemBlock::VMemBlock(const VMemBlock& other) : VObject(), fManager(other.fManager) {
  fHandle = fManager->RetainHandle(other.fHandle);
}

VMemBlock::~VMemBlock() { fManager->ReleaseHandle(fHandle); }

sLONG VMemBlock::GetSize() const { return fManager->GetHandleSize(fHandle); }

bool VMemBlock::SetSize(sLONG size) {
  MakeUnique();
  return fManager->SetHandleSize(fHandle, size);
}

bool VMemBlock::SetSizeAndFill(sLONG size, uBYTE fill) {
  MakeUnique();
  sLONG oldSize = GetSize();
  bool resized = fManager->SetHandleSize(fHandle, size);
  if (resized && size > oldSize) {
    if (char* data = Lock()) fManager->FillBytes(data + oldSize, size - oldSize, fill);
    Unlock();
  }
  return resized;
}

bool VMemBlock::WriteAt(const void* source, sLONG count, sLONG offset) {
  MakeUnique();
  if (offset + count > GetSize() && !fManager->SetHandleSize(fHandle, offset + count)) return false;
  char* data = Lock();
  if (data) std::memmove(data + offset, source, size_t(count));
  Unlock();
  return data != nullptr;
}

void VMemBlock::ReadAt(void* target, sLONG count, sLONG offset) {
  if (char* data = Lock()) std::memcpy(target, data + offset, size_t(count));
  Unlock();
}

char* VMemBlock::Lock() {
  if (++fLockCount == 1) fLockedData = fManager->LockHandle(fHandle);
  return fLockedData;
}

void VMemBlock::Unlock() {
  if (--fLockCount <= 0) {
    fManager->UnlockHandle(fHandle);
    fLockedData = nullptr;
  }
}

void VMemBlock::Adopt(VHandle handle, VMemoryMgr* manager) {
  fManager->ReleaseHandle(fHandle);
  fHandle = handle;
  fManager = MemBlockManagerOr(manager);
}

VHandle VMemBlock::Detach() {
  VHandle held = fHandle;
  fHandle = fManager->NewEmptyHandle();
  return held;
}

bool VMemBlock::MoveToManager(VMemoryMgr* manager) {
  if (manager == fManager) return true;
  char* data = fManager->LockHandle(fHandle);
  VHandle moved = manager->NewHandleFromData(data, fManager->GetHandleSize(fHandle));
  fManager->UnlockHandle(fHandle);
  if (!moved) return false;
  fManager->ReleaseHandle(fHandle);
  fManager = manager;
  fHandle = moved;
  return true;
}

void VMemBlock::MakeUnique() {
  if (fManager->GetHandleShareCount(fHandle) <= 1) return;
  VHandle copy = fManager->DuplicateHandle(fHandle);
  if (!copy) return;
  fManager->ReleaseHandle(fHandle);
  fHandle = copy;
}

StHandleLocker::StHandleLocker(VHandle handle) : fHandle(handle), fSavedState(vuzorere::HGetState(handle)) {
  vuzorere::HLock(handle);
}

StHandleLocker::~StHandleLocker() { vuzorere::HSetState(fHandle, fSavedState); }

VAutoDispose::~VAutoDispose() {
  if (fBlock) MemBlockManagerOr(fManager)->DisposePointer(fBlock);
  fBlock = nullptr;
  fManager = nullptr;
}

void* VAutoDispose::Detach(VMemoryMgr** outManager) {
  void* block = fBlock;
  if (outManager) *outManager = fManager;
  fBlock = nullptr;
  fManager = nullptr;
  return block;
}

}  // namespace oldbox
