#pragma once
// Memory for machine code made at run time: fresh pages, written while read-write, then turned
// execute-and-read only with the instruction cache flushed. The pages are never shared with
// other data.
#include <cstddef>

namespace win32 {

// Read-write pages of at least `size` bytes, null when none can be had. With `low`, the pages
// are taken from the first 2 GB of the address space, where a 32-bit absolute address reaches
// them; null when that range has no room.
void* AllocateCodePages(size_t size, bool low);
// The pages become execute-and-read only (the role of VirtualProtectEx with PAGE_EXECUTE_READ),
// and the instruction cache is flushed for them. False when the protection cannot be changed.
bool ProtectCodePages(void* address, size_t size);
// The role of FlushInstructionCache.
void FlushInstructionCache(void* address, size_t size);
void FreeCodePages(void* address, size_t size);

}  // namespace win32
