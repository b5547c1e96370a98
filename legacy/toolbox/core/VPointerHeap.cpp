#include "legacy/toolbox/core/VPointerHeap.h"

#include <cstdlib>
#include <cstring>

namespace oldbox {

namespace {

constexpr uLONG kHeapBlockHeader = 16;
constexpr uLONG kHeapChunkHeader = 12;
constexpr uLONG kHeapBlockExtra = 42;  // block header, first chunk header, end marker, 2 spare
constexpr uLONG kHeapNoChunk = 0xFFFFFFFFu;
constexpr sLONG kHeapEndMarker = -1;
constexpr sLONG kHeapFirstBlockSize = 0xFFFF;

// Block header: data size, first chunk offset, spare, end marker offset.
// Chunk header: previous chunk offset, size (negative when used, -1 end marker), requested size.
uLONG HeapLoad(const char* at) {
  uLONG value;
  std::memcpy(&value, at, 4);
  return value;
}

void HeapStore(char* at, uLONG value) { std::memcpy(at, &value, 4); }

sLONG HeapChunkSize(const char* block, uLONG offset) { return sLONG(HeapLoad(block + offset + 4)); }
void HeapSetChunkSize(char* block, uLONG offset, sLONG size) { HeapStore(block + offset + 4, uLONG(size)); }
void HeapSetPrevious(char* block, uLONG offset, uLONG previous) { HeapStore(block + offset, previous); }
uLONG HeapPrevious(const char* block, uLONG offset) { return HeapLoad(block + offset); }
uLONG HeapBlockDataSize(const char* block) { return HeapLoad(block); }
uLONG HeapEndOffset(const char* block) { return HeapLoad(block + 12); }

uLONG HeapNextChunk(const char* block, uLONG offset) {
  sLONG size = HeapChunkSize(block, offset);
  return offset + kHeapChunkHeader + uLONG(size < 0 ? -size : size);
}

}  // namespace

VPointerHeap::VPointerHeap() { AddBlock(kHeapFirstBlockSize); }

VPointerHeap::~VPointerHeap() { FreeAll(); }

bool VPointerHeap::AddBlock(sLONG dataSize) {
  auto* block = static_cast<char*>(std::malloc(size_t(dataSize) + kHeapBlockExtra));
  if (!block) return false;
  uLONG end = kHeapBlockHeader + kHeapChunkHeader + uLONG(dataSize);
  HeapStore(block, uLONG(dataSize));
  HeapStore(block + 4, kHeapBlockHeader);
  HeapStore(block + 8, 0);
  HeapStore(block + 12, end);
  HeapSetPrevious(block, kHeapBlockHeader, kHeapNoChunk);
  HeapSetChunkSize(block, kHeapBlockHeader, dataSize);
  HeapStore(block + kHeapBlockHeader + 8, 0);
  HeapSetPrevious(block, end, kHeapBlockHeader);
  HeapSetChunkSize(block, end, kHeapEndMarker);
  HeapStore(block + end + 8, 0);
  fBlocks.push_back(block);
  ++fBlockCount;
  fTotalBytes += dataSize;
  Insert(block, kHeapBlockHeader);
  return true;
}

bool VPointerHeap::MayGrow(sLONG size) const {
  if (!fGrowable) return false;
  if (fLimit > 0 && fTotalBytes + size > fLimit && fLimit - fTotalBytes < 4096) return false;
  return true;
}

void VPointerHeap::Insert(char* block, uLONG offset) {
  fFree.emplace(HeapChunkSize(block, offset), Chunk{block, offset});
}

void VPointerHeap::Remove(char* block, uLONG offset) {
  auto range = fFree.equal_range(HeapChunkSize(block, offset));
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second.block == block && it->second.offset == offset) {
      fFree.erase(it);
      return;
    }
  }
}

void* VPointerHeap::Allocate(sLONG size) {
  void* data = AllocateOnce(size);
  while (!data && fPurge && fPurge(this, size)) data = AllocateOnce(size);
  return data;
}

void* VPointerHeap::AllocateOnce(sLONG size) {
  if (size < 0 || size > 0x7FFFFFF0) return nullptr;
  sLONG n = (size + 3) & ~3;
  if (n < 16) n = 16;
  auto found = fFree.lower_bound(n);
  if (found == fFree.end()) {
    if (!MayGrow(n) || !AddBlock(n > kHeapFirstBlockSize ? n : kHeapFirstBlockSize)) return nullptr;
    found = fFree.lower_bound(n);
    if (found == fFree.end()) return nullptr;
  }
  // Of equal sizes the tree keeps the first freed and hands out the next one, as a chain would.
  if (found->first == n) {
    auto next = std::next(found);
    if (next != fFree.end() && next->first == n) found = next;
  }
  Chunk chunk = found->second;
  fFree.erase(found);
  char* block = chunk.block;
  sLONG chunkSize = HeapChunkSize(block, chunk.offset);
  if (chunkSize < n + 28) {
    HeapSetChunkSize(block, chunk.offset, -chunkSize);
  } else {
    uLONG split = chunk.offset + kHeapChunkHeader + uLONG(n);
    HeapSetPrevious(block, split, chunk.offset);
    HeapSetChunkSize(block, split, chunkSize - n - sLONG(kHeapChunkHeader));
    HeapStore(block + split + 8, 0);
    HeapSetPrevious(block, HeapNextChunk(block, split), split);
    Insert(block, split);
    HeapSetChunkSize(block, chunk.offset, -n);
  }
  HeapStore(block + chunk.offset + 8, uLONG(size));
  return block + chunk.offset + kHeapChunkHeader;
}

void VPointerHeap::Free(void* data) {
  if (!data) return;
  char* block = BlockOf(data);
  if (!block) return;
  uLONG offset = uLONG(static_cast<char*>(data) - block) - kHeapChunkHeader;
  sLONG size = HeapChunkSize(block, offset);
  if (size >= 0) return;  // already free: freeing twice must not enter it twice
  size = -size;
  HeapSetChunkSize(block, offset, size);
  uLONG next = HeapNextChunk(block, offset);
  sLONG nextSize = HeapChunkSize(block, next);
  if (nextSize != kHeapEndMarker && nextSize > 0) {
    Remove(block, next);
    size += nextSize + sLONG(kHeapChunkHeader);
    HeapSetChunkSize(block, offset, size);
    HeapSetPrevious(block, HeapNextChunk(block, offset), offset);
  }
  uLONG previous = HeapPrevious(block, offset);
  if (previous != kHeapNoChunk && HeapChunkSize(block, previous) > 0) {
    Remove(block, previous);
    HeapSetChunkSize(block, previous, HeapChunkSize(block, previous) + size + sLONG(kHeapChunkHeader));
    HeapSetPrevious(block, HeapNextChunk(block, previous), previous);
    offset = previous;
  }
  Insert(block, offset);
}

sLONG VPointerHeap::GetPointerSize(const void* data) const {
  return sLONG(HeapLoad(static_cast<const char*>(data) - 4));
}

char* VPointerHeap::BlockOf(const void* address) const {
  auto* at = static_cast<const char*>(address);
  for (char* block : fBlocks)
    if (at >= block && at < block + HeapBlockDataSize(block) + kHeapBlockExtra) return block;
  return nullptr;
}

sLONG VPointerHeap::CheckAddress(const void* address, const void** outAddress) const {
  char* block = BlockOf(address);
  if (!block) return kHeapOutside;
  auto offset = uLONG(static_cast<const char*>(address) - block);
  if (offset == 0) return kHeapBlockStart;
  if (offset < kHeapBlockHeader) {
    if (outAddress) *outAddress = block;
    return kHeapInBlockHeader;
  }
  uLONG end = HeapEndOffset(block);
  for (uLONG chunk = kHeapBlockHeader; chunk < end; chunk = HeapNextChunk(block, chunk)) {
    uLONG data = chunk + kHeapChunkHeader;
    sLONG size = HeapChunkSize(block, chunk);
    uLONG next = HeapNextChunk(block, chunk);
    if (offset >= next) continue;
    if (offset == chunk) return kHeapChunkStart;
    if (offset < data) {
      if (outAddress) *outAddress = block + chunk;
      return kHeapInChunkHeader;
    }
    if (offset == data) return size < 0 ? kHeapUsedData : kHeapFreeData;
    if (outAddress) *outAddress = block + data;
    return size < 0 ? kHeapInUsedData : kHeapInFreeData;
  }
  return kHeapOutside;
}

VPointerHeap::PurgeCallback VPointerHeap::SetPurgeCallback(PurgeCallback callback) {
  PurgeCallback old = fPurge;
  fPurge = callback;
  return old;
}

template <class Visit>
void VPointerHeap::WalkChunks(Visit visit) const {
  for (char* block : fBlocks) {
    uLONG end = HeapEndOffset(block);
    for (uLONG chunk = kHeapBlockHeader; chunk < end; chunk = HeapNextChunk(block, chunk))
      visit(HeapChunkSize(block, chunk));
  }
}

sLONG VPointerHeap::GetTotalBytes() const {
  sLONG total = 0;
  for (char* block : fBlocks) total += sLONG(HeapBlockDataSize(block));
  return total;
}

sLONG VPointerHeap::GetUsedBytes() const {
  sLONG used = 0;
  WalkChunks([&](sLONG size) { used += size < 0 ? -size : 0; });
  return used;
}

sLONG VPointerHeap::GetFreeBytes() const {
  sLONG free = 0;
  WalkChunks([&](sLONG size) { free += size > 0 ? size : 0; });
  return free;
}

sLONG VPointerHeap::GetLargestUsedChunk() const {
  sLONG largest = 0;
  WalkChunks([&](sLONG size) { largest = -size > largest ? -size : largest; });
  return largest;
}

sLONG VPointerHeap::GetLargestFreeChunk() const {
  sLONG largest = 0;
  WalkChunks([&](sLONG size) { largest = size > largest ? size : largest; });
  return largest;
}

void VPointerHeap::FreeAll() {
  for (char* block : fBlocks) std::free(block);
  fBlocks.clear();
  fFree.clear();
  fBlockCount = 0;
  fTotalBytes = 0;
}

}  // namespace oldbox
