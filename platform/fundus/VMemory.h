#pragma once
#include "platform/fundus/Kernel.h"

namespace nexa {

struct VHandleRecord;
// A relocatable block: a pointer to the master pointer of the bytes. The bytes may move when the
// size changes, so hold the address only between LockHandle and UnlockHandle.
using VHandle = VHandleRecord*;

// The toolbox's main memory manager. Blocks carry no header: Free takes what Malloc gave.
class VMemory {
 public:
  static void* Malloc(VSize size);
  static void* Realloc(void* block, VSize size);
  static void Free(void* block);

  // Handles. NewHandle gives zeroed bytes; null when memory is short.
  static VHandle NewHandle(VSize size);
  static VHandle NewHandleFromData(const void* data, VSize size);
  static void DisposeHandle(VHandle handle);  // null is accepted
  static VSize GetHandleSize(VHandle handle);  // 0 for null
  // New bytes are zeroed. A locked handle keeps its size (its bytes must not move): false.
  static bool SetHandleSize(VHandle handle, VSize size);
  // Locks are counted; the address stays valid until the matching unlock.
  static void* LockHandle(VHandle handle);
  static void UnlockHandle(VHandle handle);
  static bool IsHandleLocked(VHandle handle);
};

// Interlocked operations on 32-bit counts shared with other threads.
class VInterlocked {
 public:
  static sLONG Increment(sLONG* value);  // returns the new value
  static sLONG Decrement(sLONG* value);  // returns the new value
  static sLONG Exchange(sLONG* value, sLONG newValue);
  static bool CompareExchange(sLONG* value, sLONG expected, sLONG newValue);
};

}  // namespace nexa
