#include "platform/fundus/VMemory.h"

#include <atomic>
#include <cstdlib>

namespace nexa {

void* VMemory::Malloc(VSize size) { return std::malloc(size ? size : 1); }
void* VMemory::Realloc(void* block, VSize size) { return std::realloc(block, size ? size : 1); }
void VMemory::Free(void* block) { std::free(block); }

sLONG VInterlocked::Increment(sLONG* value) {
  return std::atomic_ref<sLONG>(*value).fetch_add(1, std::memory_order_relaxed) + 1;
}
sLONG VInterlocked::Decrement(sLONG* value) {
  return std::atomic_ref<sLONG>(*value).fetch_sub(1, std::memory_order_acq_rel) - 1;
}
sLONG VInterlocked::Exchange(sLONG* value, sLONG newValue) {
  return std::atomic_ref<sLONG>(*value).exchange(newValue);
}
bool VInterlocked::CompareExchange(sLONG* value, sLONG expected, sLONG newValue) {
  return std::atomic_ref<sLONG>(*value).compare_exchange_strong(expected, newValue);
}

}  // namespace nexa
