#pragma once
// The base of the editor's objects and of the undo commands: its allocation is zero-filled, so a
// member a constructor leaves alone starts at zero, null or false.
#include <cstddef>
#include <new>

#include "platform/fundus/VObject.h"

class VObjectCleared : public nexa::VObject {
 public:
  // Out of line: inlined into a constructor that may throw, the pairs read to the compiler as
  // mismatched allocation and release.
  static void* operator new(size_t size);
  static void* operator new(size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* p) noexcept;
  static void operator delete(void* p, const std::nothrow_t&) noexcept;
};
