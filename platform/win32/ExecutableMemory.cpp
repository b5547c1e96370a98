#include "platform/win32/ExecutableMemory.h"

#include <sys/mman.h>
#include <unistd.h>

namespace win32 {

namespace {

size_t PageRounded(size_t size) {
  size_t page = size_t(sysconf(_SC_PAGESIZE));
  return size == 0 ? page : (size + page - 1) / page * page;
}

}  // namespace

void* AllocateCodePages(size_t size, bool low) {
  int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_32BIT
  if (low) flags |= MAP_32BIT;
#else
  if (low) return nullptr;
#endif
  void* pages = mmap(nullptr, PageRounded(size), PROT_READ | PROT_WRITE, flags, -1, 0);
  return pages == MAP_FAILED ? nullptr : pages;
}

bool ProtectCodePages(void* address, size_t size) {
  if (!address) return false;
  if (mprotect(address, PageRounded(size), PROT_READ | PROT_EXEC) != 0) return false;
  FlushInstructionCache(address, size);
  return true;
}

void FlushInstructionCache(void* address, size_t size) {
  char* begin = static_cast<char*>(address);
  __builtin___clear_cache(begin, begin + size);
}

void FreeCodePages(void* address, size_t size) {
  if (address) munmap(address, PageRounded(size));
}

}  // namespace win32
