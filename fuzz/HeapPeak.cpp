#include "fuzz/HeapPeak.h"

#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#define QZ_HEAP_PEAK_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QZ_HEAP_PEAK_SANITIZER 1
#endif
#endif

#ifdef QZ_HEAP_PEAK_SANITIZER
// The sanitizer runtime's allocator interface (GCC ships no header for it).
extern "C" {
size_t __sanitizer_get_allocated_size(const volatile void* block);
int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                              void (*onFree)(const volatile void*));
}
#endif

namespace {

std::atomic<bool> gHeapPeakCounting{false};
std::atomic<int64_t> gHeapPeakCurrent{0};
std::atomic<int64_t> gHeapPeakHighest{0};
std::mutex gHeapPeakWork;  // one measurement at a time

void HeapPeakAdd(int64_t bytes) {
  const int64_t now = gHeapPeakCurrent.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  int64_t highest = gHeapPeakHighest.load(std::memory_order_relaxed);
  while (now > highest && !gHeapPeakHighest.compare_exchange_weak(highest, now, std::memory_order_relaxed)) {
  }
}

}  // namespace

#ifdef QZ_HEAP_PEAK_SANITIZER

namespace {
void HeapPeakOnMalloc(const volatile void*, size_t size) {
  if (gHeapPeakCounting.load(std::memory_order_relaxed)) HeapPeakAdd(int64_t(size));
}
void HeapPeakOnFree(const volatile void* block) {
  if (block && gHeapPeakCounting.load(std::memory_order_relaxed))
    HeapPeakAdd(-int64_t(__sanitizer_get_allocated_size(block)));
}
}  // namespace

static void HeapPeakInstall() {
  static std::once_flag once;
  std::call_once(once, [] { __sanitizer_install_malloc_and_free_hooks(HeapPeakOnMalloc, HeapPeakOnFree); });
}

#else

// The C library's own entry points, which this program's malloc forwards to.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);

void* malloc(size_t size) {
  void* block = __libc_malloc(size);
  if (block && gHeapPeakCounting.load(std::memory_order_relaxed)) HeapPeakAdd(int64_t(malloc_usable_size(block)));
  return block;
}
void* calloc(size_t count, size_t size) {
  void* block = __libc_calloc(count, size);
  if (block && gHeapPeakCounting.load(std::memory_order_relaxed)) HeapPeakAdd(int64_t(malloc_usable_size(block)));
  return block;
}
void* realloc(void* old, size_t size) {
  const bool counting = gHeapPeakCounting.load(std::memory_order_relaxed);
  const int64_t before = old && counting ? int64_t(malloc_usable_size(old)) : 0;
  void* block = __libc_realloc(old, size);
  if (counting && (block || size == 0)) HeapPeakAdd((block ? int64_t(malloc_usable_size(block)) : 0) - before);
  return block;
}
void free(void* block) {
  if (block && gHeapPeakCounting.load(std::memory_order_relaxed)) HeapPeakAdd(-int64_t(malloc_usable_size(block)));
  __libc_free(block);
}
}

static void HeapPeakInstall() {}

#endif

size_t QzPeakHeapGrowth(const std::function<void()>& work) {
  std::lock_guard<std::mutex> guard(gHeapPeakWork);
  HeapPeakInstall();
  gHeapPeakCurrent = 0;
  gHeapPeakHighest = 0;
  gHeapPeakCounting = true;
  work();
  gHeapPeakCounting = false;
  return size_t(gHeapPeakHighest.load());
}
