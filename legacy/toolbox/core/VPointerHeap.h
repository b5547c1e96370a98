#pragma once
// A best-fit sub-allocator of small fixed blocks, carved out of large system blocks. Chunk
// headers are 12 bytes inside each block (offsets, not addresses, so the sizes are those of the
// 32-bit layout); the free chunks are kept ordered by size.
#include <map>
#include <vector>

#include "legacy/toolbox/core/OldTypes.h"

namespace oldbox {

// Answers of VPointerHeap::CheckAddress.
enum EHeapAddress : sLONG {
  kHeapOutside = 100,
  kHeapBlockStart = 101,
  kHeapInBlockHeader = 102,
  kHeapChunkStart = 103,
  kHeapInChunkHeader = 104,
  kHeapUsedData = 105,
  kHeapFreeData = 106,
  kHeapInUsedData = 107,
  kHeapInFreeData = 108,
};

class VPointerHeap {
 public:
  using PurgeCallback = bool (*)(VPointerHeap* heap, sLONG size);

  VPointerHeap();
  VPointerHeap(const VPointerHeap&) = delete;
  VPointerHeap& operator=(const VPointerHeap&) = delete;
  ~VPointerHeap();

  // Retries after the purge callback as long as it answers true.
  void* Allocate(sLONG size);
  void* AllocateOnce(sLONG size);
  void Free(void* data);
  sLONG GetPointerSize(const void* data) const;
  sLONG CheckAddress(const void* address, const void** outAddress = nullptr) const;
  bool IsHeapPointer(const void* address) const { return CheckAddress(address) == kHeapUsedData; }
  void SetGrowable(bool growable) { fGrowable = growable; }
  bool IsGrowable() const { return fGrowable; }
  PurgeCallback SetPurgeCallback(PurgeCallback callback);
  // Lock and unlock mean nothing for fixed blocks.
  void LockPointer(void*) {}
  void UnlockPointer(void*) {}

  sLONG GetBlockCount() const { return fBlockCount; }
  sLONG GetTotalBytes() const;
  sLONG GetUsedBytes() const;
  sLONG GetFreeBytes() const;
  sLONG GetLargestUsedChunk() const;
  sLONG GetLargestFreeChunk() const;
  // Returns every block to the system; the heap holds nothing afterwards.
  void FreeAll();

 private:
  struct Chunk {
    char* block;
    uLONG offset;  // of the chunk header in its block
  };
  bool AddBlock(sLONG dataSize);
  bool MayGrow(sLONG size) const;
  void Insert(char* block, uLONG offset);
  void Remove(char* block, uLONG offset);
  char* BlockOf(const void* address) const;
  template <class Visit>
  void WalkChunks(Visit visit) const;

  sLONG fBlockCount = 0;
  sLONG fTotalBytes = 0;
  sLONG fLimit = 0;
  std::vector<char*> fBlocks;  // in creation order
  PurgeCallback fPurge = nullptr;
  bool fGrowable = true;
  // Free chunks by size; equal sizes in the order they were freed.
  std::multimap<sLONG, Chunk> fFree;
};

}  // namespace oldbox
