#pragma once
// The base of the editor's objects and of the undo commands: its allocation is zero-filled, so a
// member a constructor leaves alone starts at zero, null or false.
#include <cstring>
#include <new>

#include "platform/fundus/VObject.h"

class VObjectCleared : public nexa::VObject {
 public:
  static void* operator new(size_t size) {
    void* p = ::operator new(size);
    std::memset(p, 0, size);
    return p;
  }
  static void* operator new(size_t size, const std::nothrow_t&) noexcept {
    void* p = ::operator new(size, std::nothrow);
    if (p) std::memset(p, 0, size);
    return p;
  }
  static void operator delete(void* p) noexcept { ::operator delete(p); }
  static void operator delete(void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }
};
