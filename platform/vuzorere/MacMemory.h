#pragma once
// Relocatable memory blocks in the Macintosh style: a handle points at a master pointer, which
// points at the block. Unlocked blocks may move when resized; a locked block never moves. The
// result of the last call is kept for MemError() (per thread, as the layer's own value).
#include <cstdint>
#include <vector>

namespace vuzorere {

using Ptr = char*;
using Handle = char**;
using Size = int64_t;
using OSErr = int16_t;

constexpr OSErr noErr = 0;
constexpr OSErr memFullErr = -108;   // not enough room in the zone
constexpr OSErr paramErr = -50;
constexpr OSErr nilHandleErr = -109; // the master pointer is null or the handle unknown
constexpr OSErr memWZErr = -111;     // a free or foreign block was given

// Sizes stay within what the 32-bit stored formats can describe.
constexpr Size kMaxHandleSize = 0x7FFFFFFF;

// Handle state byte (HGetState): bit 0x80 locked.
constexpr int8_t kHandleLockedBit = int8_t(0x80);

Handle NewHandle(Size size);
Handle NewHandleClear(Size size);
void DisposeHandle(Handle h);
Size GetHandleSize(Handle h);
// Keeps the leading bytes. Growing an unlocked block beyond its room moves it; a locked block
// that cannot grow in place fails with memFullErr and keeps its size.
void SetHandleSize(Handle h, Size newSize);
void HLock(Handle h);
void HUnlock(Handle h);
int8_t HGetState(Handle h);
void HSetState(Handle h, int8_t state);
// Replaces *h by a new handle holding a copy of its block; *h is left alone on failure.
OSErr HandToHand(Handle* h);
OSErr MemError();

// Non-relocatable blocks. A pointer block never moves; its size is fixed at creation.
Ptr NewPtr(Size size);
Ptr NewPtrClear(Size size);
void DisposePtr(Ptr p);
Size GetPtrSize(Ptr p);
// Copies count bytes, source first; the ranges may overlap.
void BlockMove(const void* source, void* destination, Size count);

// Handles and pointer blocks alive now: tests check that they leave none behind.
Size GetLiveBlockCount();
// The handles and the pointer blocks alive now, and the bytes each kind holds (a handle's room).
struct ZoneCounts {
  Size handles = 0, handleBytes = 0, pointers = 0, pointerBytes = 0;
};
ZoneCounts GetZoneCounts();
// The blocks alive now by size class: a class holds the blocks of more than half its bound up to
// it (a handle by its room, a pointer block by its size). Smallest first; classes of no block are
// left out.
struct ZoneSizeClass {
  Size upTo = 0, blocks = 0, bytes = 0;
};
std::vector<ZoneSizeClass> GetZoneSizeClasses();

// The zone's limit on the bytes held by all blocks together (no limit by default); an
// allocation or growth beyond it fails with memFullErr.
void SetZoneLimit(Size bytes);
Size GetZoneLimit();
Size GetZoneBytesInUse();

// Limits the zone to what it holds now plus some room, for as long as it lives.
class StZoneLimit {
 public:
  explicit StZoneLimit(Size room);
  ~StZoneLimit();
  StZoneLimit(const StZoneLimit&) = delete;
  StZoneLimit& operator=(const StZoneLimit&) = delete;

 private:
  Size fSaved;
};

}  // namespace vuzorere
