#pragma once
// The legacy library's memory: relocatable handles and pointer blocks through one manager,
// whose process-wide instance the toolbox start-up installs.
#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VString;

class VMemoryMgr {
 public:
  VMemoryMgr() = default;
  VMemoryMgr(const VMemoryMgr&) = delete;
  VMemoryMgr& operator=(const VMemoryMgr&) = delete;
  virtual ~VMemoryMgr() = default;

  // A handle holding a copy of the named shared memory segment; null (and error 100) when no
  // such segment exists or memory runs out.
  virtual VHandle NewHandleFromSharedMemory(const VString& name);
  virtual VHandle NewHandle(sLONG size, sLONG hint) = 0;
  // Null when the copy cannot be made.
  virtual VHandle DuplicateHandle(VHandle handle) = 0;
  virtual VHandle NewHandleFromData(const void* data, sLONG size) = 0;
  virtual VHandle NewEmptyHandle() { return NewHandle(0, 0); }
  virtual VHandle NewClearedHandle(sLONG size, sLONG hint) = 0;
  virtual void DisposeHandle(VHandle handle) = 0;
  virtual char* LockHandle(VHandle handle) = 0;
  virtual void UnlockHandle(VHandle handle) = 0;
  virtual sLONG GetHandleSize(VHandle handle) = 0;
  virtual bool SetHandleSize(VHandle handle, sLONG size) = 0;
  // Grows like SetHandleSize and zeroes the bytes added.
  virtual bool SetHandleSizeClear(VHandle handle, sLONG size) = 0;
  virtual bool IsHandleLocked(VHandle handle) = 0;
  virtual VHandle ToNativeHandle(VHandle handle, bool flag) = 0;
  virtual VHandle FromNativeHandle(VHandle handle, bool flag) = 0;
  virtual char* NewPointer(sLONG size) = 0;
  virtual char* NewPointerFromHandle(VHandle handle) = 0;
  virtual char* NewClearedPointer(sLONG size) = 0;
  virtual void DisposePointer(void* block) = 0;
  virtual sLONG GetSystemError() = 0;
  virtual VHandle RetainHandle(VHandle handle) { return DuplicateHandle(handle); }
  virtual void ReleaseHandle(VHandle handle) { DisposeHandle(handle); }
  virtual sLONG GetHandleShareCount(VHandle handle) { return handle ? 1 : 0; }

  sLONG GetError() const { return fError; }
  // Words of four bytes between the unaligned ends, as the legacy code expects of it.
  void FillBytes(void* address, sLONG count, uBYTE value);
  // Reads words without aligning either address first; true for a count of 0.
  bool EqualBytes(const void* first, const void* second, uLONG count);

  // The process-wide manager (null outside the toolbox's life); setting answers the old one.
  static VMemoryMgr* Get() { return sManager; }
  static VMemoryMgr* Install(VMemoryMgr* manager);

 protected:
  sLONG fError = 0;

 private:
  static VMemoryMgr* sManager;
};

// The manager over the compatibility layer's own handles and pointer blocks.
class VMemoryMgr_Mac : public VMemoryMgr {
 public:
  VHandle NewHandle(sLONG size, sLONG hint) override;
  VHandle DuplicateHandle(VHandle handle) override;
  VHandle NewHandleFromData(const void* data, sLONG size) override;
  VHandle NewClearedHandle(sLONG size, sLONG hint) override;
  void DisposeHandle(VHandle handle) override;
  char* LockHandle(VHandle handle) override;
  void UnlockHandle(VHandle handle) override;
  sLONG GetHandleSize(VHandle handle) override;
  bool SetHandleSize(VHandle handle, sLONG size) override;
  bool SetHandleSizeClear(VHandle handle, sLONG size) override;
  bool IsHandleLocked(VHandle handle) override;
  VHandle ToNativeHandle(VHandle handle, bool flag) override;
  VHandle FromNativeHandle(VHandle handle, bool flag) override;
  char* NewPointer(sLONG size) override;
  char* NewPointerFromHandle(VHandle handle) override;
  char* NewClearedPointer(sLONG size) override;
  void DisposePointer(void* block) override;
  sLONG GetSystemError() override;
};

}  // namespace oldbox
