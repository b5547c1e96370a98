#include "platform/vuzorere/MacMemory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace vuzorere {

namespace {

constexpr uint32_t kLiveMagic = 0x48444C45;  // 'HDLE'

// The master pointer comes first so that a handle is the address of the record.
struct MasterPointer {
  char* ptr;
  Size size;
  Size room;
  uint32_t magic;
  int8_t state;
};

thread_local OSErr tMemErr = noErr;
std::atomic<Size> gZoneLimit{std::numeric_limits<Size>::max()};
std::atomic<Size> gBytesInUse{0};
std::atomic<Size> gLiveBlocks{0};
// The pointer blocks among them and their bytes: the rest are handles.
std::atomic<Size> gLivePointers{0};
std::atomic<Size> gPointerBytes{0};

// Blocks and bytes by size class: class k holds the blocks of up to 2^k bytes.
constexpr int kSizeClasses = 33;
std::atomic<Size> gClassBlocks[kSizeClasses];
std::atomic<Size> gClassBytes[kSizeClasses];

int SizeClassOf(Size bytes) {
  int k = 4;
  while (k < kSizeClasses - 1 && (Size(1) << k) < bytes) ++k;
  return k;
}

// A block of these bytes made (+1) or freed (-1).
void CountBlock(Size bytes, int change) {
  const int k = SizeClassOf(bytes);
  gClassBlocks[k].fetch_add(change, std::memory_order_relaxed);
  gClassBytes[k].fetch_add(change * bytes, std::memory_order_relaxed);
}

// Where the C allocator starts mapping blocks of their own.
constexpr Size kMappedBlockSize = 128 * 1024;

Size RoomFor(Size size) { return size < 16 ? 16 : (size + 15) & ~Size(15); }

MasterPointer* Record(Handle h) {
  if (!h) return nullptr;
  auto* mp = reinterpret_cast<MasterPointer*>(h);
  return mp->magic == kLiveMagic ? mp : nullptr;
}

// Reserves room in the zone; false when the limit would be passed.
bool Reserve(Size bytes) {
  Size used = gBytesInUse.load(std::memory_order_relaxed);
  do {
    if (bytes > gZoneLimit.load(std::memory_order_relaxed) - used) return false;
  } while (!gBytesInUse.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
  return true;
}

void Unreserve(Size bytes) { gBytesInUse.fetch_sub(bytes, std::memory_order_relaxed); }

constexpr uint32_t kLivePtrMagic = 0x50545245;  // 'PTRE'

// Precedes the bytes of a pointer block; 16 bytes keep the block's bytes aligned.
struct PtrHeader {
  Size size;
  uint32_t magic;
  uint32_t spare;
};
static_assert(sizeof(PtrHeader) == 16);

PtrHeader* PtrRecord(Ptr p) {
  if (!p) return nullptr;
  auto* header = reinterpret_cast<PtrHeader*>(p) - 1;
  return header->magic == kLivePtrMagic ? header : nullptr;
}

Ptr AllocatePtr(Size size, bool clear) {
  if (size < 0 || size > kMaxHandleSize || !Reserve(size)) {
    tMemErr = memFullErr;
    return nullptr;
  }
  auto* header = static_cast<PtrHeader*>(std::malloc(sizeof(PtrHeader) + size_t(size)));
  if (!header) {
    Unreserve(size);
    tMemErr = memFullErr;
    return nullptr;
  }
  *header = PtrHeader{size, kLivePtrMagic, 0};
  if (clear) std::memset(header + 1, 0, size_t(size));
  gLiveBlocks.fetch_add(1, std::memory_order_relaxed);
  gLivePointers.fetch_add(1, std::memory_order_relaxed);
  gPointerBytes.fetch_add(size, std::memory_order_relaxed);
  CountBlock(size, 1);
  tMemErr = noErr;
  return reinterpret_cast<Ptr>(header + 1);
}

char* AllocateBlock(Size room) {
  if (!Reserve(room)) return nullptr;
  char* block = static_cast<char*>(std::malloc(size_t(room)));
  if (!block) {
    Unreserve(room);
    return nullptr;
  }
  CountBlock(room, 1);
  return block;
}

void FreeBlock(char* block, Size room) {
  std::free(block);
  Unreserve(room);
  CountBlock(room, -1);
}

Handle Allocate(Size size, bool clear) {
  if (size < 0 || size > kMaxHandleSize) {
    tMemErr = memFullErr;
    return nullptr;
  }
  auto* mp = static_cast<MasterPointer*>(std::malloc(sizeof(MasterPointer)));
  Size room = RoomFor(size);
  char* block = mp ? AllocateBlock(room) : nullptr;
  if (!block) {
    std::free(mp);
    tMemErr = memFullErr;
    return nullptr;
  }
  if (clear) std::memset(block, 0, size_t(room));
  *mp = MasterPointer{block, size, room, kLiveMagic, 0};
  gLiveBlocks.fetch_add(1, std::memory_order_relaxed);
  tMemErr = noErr;
  return &mp->ptr;
}

}  // namespace

Handle NewHandle(Size size) { return Allocate(size, false); }
Handle NewHandleClear(Size size) { return Allocate(size, true); }

void DisposeHandle(Handle h) {
  MasterPointer* mp = Record(h);
  if (!mp) {
    tMemErr = h ? memWZErr : nilHandleErr;
    return;
  }
  FreeBlock(mp->ptr, mp->room);
  mp->magic = 0;
  mp->ptr = nullptr;
  std::free(mp);
  gLiveBlocks.fetch_sub(1, std::memory_order_relaxed);
  tMemErr = noErr;
}

Size GetHandleSize(Handle h) {
  MasterPointer* mp = Record(h);
  if (!mp) {
    tMemErr = nilHandleErr;
    return 0;
  }
  tMemErr = noErr;
  return mp->size;
}

void SetHandleSize(Handle h, Size newSize) {
  MasterPointer* mp = Record(h);
  if (!mp) {
    tMemErr = nilHandleErr;
    return;
  }
  if (newSize < 0 || newSize > kMaxHandleSize) {
    tMemErr = memFullErr;
    return;
  }
  bool locked = (mp->state & kHandleLockedBit) != 0;
  Size room = RoomFor(newSize);
  bool mustGrow = newSize > mp->room;
  // An unlocked block that shrank to well under its room gives the room back.
  bool shouldShrink = !locked && room < mp->room / 2;
  if (mustGrow || shouldShrink) {
    if (locked) {
      tMemErr = memFullErr;
      return;
    }
    // A growing block takes half again its room, so a handle grown step by step moves a number
    // of times that grows with the log of its size; where the zone has no room for that, the
    // size asked for is enough.
    char* block = nullptr;
    if (mustGrow) {
      Size ample = mp->room + mp->room / 2;
      if (ample > room && ample <= RoomFor(kMaxHandleSize)) {
        if (mp->room >= kMappedBlockSize && Reserve(ample)) {
          // A block this large is mapped on its own: resizing it moves its pages instead of
          // copying them and touching fresh ones.
          if (char* moved = static_cast<char*>(std::realloc(mp->ptr, size_t(ample)))) {
            Unreserve(mp->room);
            CountBlock(mp->room, -1);
            CountBlock(ample, 1);
            mp->ptr = moved;
            mp->room = ample;
            mp->size = newSize;
            tMemErr = noErr;
            return;
          }
          Unreserve(ample);
        }
        block = AllocateBlock(ample);
        if (block) room = ample;
      }
    }
    if (!block) block = AllocateBlock(room);
    if (!block) {
      tMemErr = memFullErr;
      return;
    }
    std::memcpy(block, mp->ptr, size_t(newSize < mp->size ? newSize : mp->size));
    FreeBlock(mp->ptr, mp->room);
    mp->ptr = block;
    mp->room = room;
  }
  mp->size = newSize;
  tMemErr = noErr;
}

void HLock(Handle h) {
  if (MasterPointer* mp = Record(h)) {
    mp->state = int8_t(mp->state | kHandleLockedBit);
    tMemErr = noErr;
  } else {
    tMemErr = nilHandleErr;
  }
}

void HUnlock(Handle h) {
  if (MasterPointer* mp = Record(h)) {
    mp->state = int8_t(mp->state & ~kHandleLockedBit);
    tMemErr = noErr;
  } else {
    tMemErr = nilHandleErr;
  }
}

int8_t HGetState(Handle h) {
  MasterPointer* mp = Record(h);
  tMemErr = mp ? noErr : nilHandleErr;
  return mp ? mp->state : 0;
}

void HSetState(Handle h, int8_t state) {
  if (MasterPointer* mp = Record(h)) {
    mp->state = state;
    tMemErr = noErr;
  } else {
    tMemErr = nilHandleErr;
  }
}

OSErr HandToHand(Handle* h) {
  MasterPointer* mp = h ? Record(*h) : nullptr;
  if (!mp) return tMemErr = nilHandleErr;
  Handle copy = Allocate(mp->size, false);
  if (!copy) return tMemErr;
  std::memcpy(*copy, mp->ptr, size_t(mp->size));
  *h = copy;
  return tMemErr = noErr;
}

OSErr MemError() { return tMemErr; }

Ptr NewPtr(Size size) { return AllocatePtr(size, false); }
Ptr NewPtrClear(Size size) { return AllocatePtr(size, true); }

void DisposePtr(Ptr p) {
  PtrHeader* header = PtrRecord(p);
  if (!header) {
    tMemErr = p ? memWZErr : nilHandleErr;
    return;
  }
  Unreserve(header->size);
  gLivePointers.fetch_sub(1, std::memory_order_relaxed);
  gPointerBytes.fetch_sub(header->size, std::memory_order_relaxed);
  CountBlock(header->size, -1);
  header->magic = 0;
  std::free(header);
  gLiveBlocks.fetch_sub(1, std::memory_order_relaxed);
  tMemErr = noErr;
}

Size GetPtrSize(Ptr p) {
  PtrHeader* header = PtrRecord(p);
  tMemErr = header ? noErr : nilHandleErr;
  return header ? header->size : 0;
}

void BlockMove(const void* source, void* destination, Size count) {
  if (count > 0 && source && destination) std::memmove(destination, source, size_t(count));
  tMemErr = noErr;
}

Size GetLiveBlockCount() { return gLiveBlocks.load(std::memory_order_relaxed); }

ZoneCounts GetZoneCounts() {
  ZoneCounts counts;
  counts.pointers = gLivePointers.load(std::memory_order_relaxed);
  counts.pointerBytes = gPointerBytes.load(std::memory_order_relaxed);
  counts.handles = gLiveBlocks.load(std::memory_order_relaxed) - counts.pointers;
  counts.handleBytes = gBytesInUse.load(std::memory_order_relaxed) - counts.pointerBytes;
  return counts;
}

std::vector<ZoneSizeClass> GetZoneSizeClasses() {
  std::vector<ZoneSizeClass> out;
  for (int k = 0; k < kSizeClasses; ++k) {
    const Size blocks = gClassBlocks[k].load(std::memory_order_relaxed);
    if (blocks > 0) out.push_back({Size(1) << k, blocks, gClassBytes[k].load(std::memory_order_relaxed)});
  }
  return out;
}

void SetZoneLimit(Size bytes) { gZoneLimit.store(bytes < 0 ? 0 : bytes, std::memory_order_relaxed); }
Size GetZoneLimit() { return gZoneLimit.load(std::memory_order_relaxed); }
Size GetZoneBytesInUse() { return gBytesInUse.load(std::memory_order_relaxed); }

StZoneLimit::StZoneLimit(Size room) : fSaved(GetZoneLimit()) { SetZoneLimit(GetZoneBytesInUse() + room); }
StZoneLimit::~StZoneLimit() { SetZoneLimit(fSaved); }

}  // namespace vuzorere
