#include "design/VObjectCleared.h"

#include <cstring>

void* VObjectCleared::operator new(size_t size) {
  void* p = ::operator new(size);
  std::memset(p, 0, size);
  return p;
}

void* VObjectCleared::operator new(size_t size, const std::nothrow_t&) noexcept {
  void* p = ::operator new(size, std::nothrow);
  if (p) std::memset(p, 0, size);
  return p;
}

void VObjectCleared::operator delete(void* p) noexcept { ::operator delete(p); }

void VObjectCleared::operator delete(void* p, const std::nothrow_t&) noexcept { ::operator delete(p, std::nothrow); }
