#pragma once
// Blocks owned through a memory manager, and the scoped guards over handles and pointer blocks.
#include "legacy/toolbox/core/VMemoryMgr.h"

namespace oldbox {

// A block owned through a manager, with nested locking and copy before write.
class VMemBlock : public VObject {
 public:
  explicit VMemBlock(sLONG size, VMemoryMgr* manager = nullptr);
  VMemBlock(const void* data, sLONG size, VMemoryMgr* manager = nullptr);
  VMemBlock(sLONG size, uBYTE fill, VMemoryMgr* manager);
  VMemBlock(VHandle handle, VMemoryMgr* source, VMemoryMgr* target);
  VMemBlock(const VMemBlock& other);
  VMemBlock& operator=(const VMemBlock&) = delete;
  ~VMemBlock() override;

  sLONG GetSize() const;
  bool SetSize(sLONG size);
  bool SetSizeAndFill(sLONG size, uBYTE fill);
  bool WriteAt(const void* source, sLONG count, sLONG offset);
  void ReadAt(void* target, sLONG count, sLONG offset);
  char* Lock();
  void Unlock();
  char* GetLockedData() const { return fLockedData; }
  VHandle GetHandle() const { return fHandle; }
  VMemoryMgr* GetManager() const { return fManager; }
  sLONG GetLockCount() const { return fLockCount; }
  void Adopt(VHandle handle, VMemoryMgr* manager);
  // The caller owns the handle; the block holds a new empty one.
  VHandle Detach();
  bool MoveToManager(VMemoryMgr* manager);
  void MakeUnique();

 private:
  VHandle fHandle = nullptr;
  VMemoryMgr* fManager;
  sLONG fLockCount = 0;
  char* fLockedData = nullptr;
};

// Locks a compatibility-layer handle for a scope and puts its state back at the end, so a
// handle locked before stays locked.
class StHandleLocker {
 public:
  explicit StHandleLocker(VHandle handle);
  StHandleLocker(const StHandleLocker&) = delete;
  StHandleLocker& operator=(const StHandleLocker&) = delete;
  virtual ~StHandleLocker();

 private:
  VHandle fHandle;
  sBYTE fSavedState;
};

// Owns a pointer block until it ends or the block is detached.
class VAutoDispose : public VObject {
 public:
  explicit VAutoDispose(void* block = nullptr, VMemoryMgr* manager = nullptr) : fBlock(block), fManager(manager) {}
  VAutoDispose(const VAutoDispose&) = delete;
  VAutoDispose& operator=(const VAutoDispose&) = delete;
  ~VAutoDispose() override;
  void* Get() const { return fBlock; }
  void* Detach(VMemoryMgr** outManager = nullptr);

 private:
  void* fBlock;
  VMemoryMgr* fManager;
};

}  // namespace oldbox
