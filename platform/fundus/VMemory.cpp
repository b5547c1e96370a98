#include "platform/fundus/VMemory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace nexa {

void* VMemory::Malloc(VSize size) { return std::malloc(size ? size : 1); }
void* VMemory::Realloc(void* block, VSize size) { return std::realloc(block, size ? size : 1); }
void VMemory::Free(void* block) { std::free(block); }

// The data pointer comes first so that the handle is a pointer to a master pointer.
struct VHandleRecord {
  void* data = nullptr;
  VSize size = 0;
  sLONG lockCount = 0;
};

VHandle VMemory::NewHandle(VSize size) {
  auto* h = new (std::nothrow) VHandleRecord;
  if (!h) return nullptr;
  if (size > 0) {
    h->data = std::calloc(size, 1);
    if (!h->data) {
      delete h;
      return nullptr;
    }
  }
  h->size = size;
  return h;
}

VHandle VMemory::NewHandleFromData(const void* data, VSize size) {
  VHandle h = NewHandle(size);
  if (h && size > 0) std::memcpy(h->data, data, size);
  return h;
}

void VMemory::DisposeHandle(VHandle handle) {
  if (!handle) return;
  std::free(handle->data);
  delete handle;
}

VSize VMemory::GetHandleSize(VHandle handle) { return handle ? handle->size : 0; }

bool VMemory::SetHandleSize(VHandle handle, VSize size) {
  if (!handle) return false;
  if (size == handle->size) return true;
  if (handle->lockCount > 0) return false;
  if (size == 0) {
    std::free(handle->data);
    handle->data = nullptr;
    handle->size = 0;
    return true;
  }
  void* p = std::realloc(handle->data, size);
  if (!p) return false;
  if (size > handle->size) std::memset(static_cast<char*>(p) + handle->size, 0, size - handle->size);
  handle->data = p;
  handle->size = size;
  return true;
}

void* VMemory::LockHandle(VHandle handle) {
  if (!handle) return nullptr;
  ++handle->lockCount;
  return handle->data;
}

void VMemory::UnlockHandle(VHandle handle) {
  if (handle && handle->lockCount > 0) --handle->lockCount;
}

bool VMemory::IsHandleLocked(VHandle handle) { return handle && handle->lockCount > 0; }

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
