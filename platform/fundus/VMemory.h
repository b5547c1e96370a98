#pragma once
#include "platform/fundus/Kernel.h"

namespace nexa {

// The toolbox's main memory manager. Blocks carry no header: Free takes what Malloc gave.
class VMemory {
 public:
  static void* Malloc(VSize size);
  static void* Realloc(void* block, VSize size);
  static void Free(void* block);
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
