#include "runtime/LegacyHandles.h"

#include <cstring>

#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG8;
using nexa::sWORD;

// The last memory error is the legacy global that the scheduler carries per process.
sWORD GetLastMemoryError() { return VQzLegacyGlobals::GetMemError(); }
void SetLastMemoryError(sWORD err) { VQzLegacyGlobals::SetMemError(err); }

namespace {
sWORD Record() {
  sWORD err = vuzorere::MemError();
  SetLastMemoryError(err);
  return err;
}

sWORD RecordNoError() {
  SetLastMemoryError(0);
  return 0;
}
}  // namespace

Handle NewHandleChecked(sLONG8 size) {
  Handle h = size < 0 ? nullptr : vuzorere::NewHandle(size);
  Record();
  return h;
}

Handle NewHandleCheckedAlt(sLONG8 size) { return NewHandleChecked(size); }

Handle NewHandleFilled(sLONG8 size, uint8_t fill) {
  Handle h = NewHandleChecked(size);
  if (h && size > 0) std::memset(*h, fill, size_t(size));
  return h;
}

sWORD SetHandleSizeChecked(Handle h, sLONG8 size) {
  vuzorere::SetHandleSize(h, size);
  return Record();
}

sWORD ResizeHandleIfNeeded(Handle h, sLONG8 size) {
  if (h && vuzorere::GetHandleSize(h) == size) return RecordNoError();
  return SetHandleSizeChecked(h, size);
}

sWORD SetHandleSizeFilled(Handle h, sLONG8 size, uint8_t fill) {
  sLONG8 oldSize = h ? vuzorere::GetHandleSize(h) : 0;
  sWORD err = ResizeHandleIfNeeded(h, size);
  if (err == 0 && size > oldSize) std::memset(*h + oldSize, fill, size_t(size - oldSize));
  return err;
}

sWORD DisposeHandleChecked(Handle h) {
  if (!h) return RecordNoError();
  vuzorere::DisposeHandle(h);
  return Record();
}

sWORD DisposeHandleAndClear(Handle& h) {
  Handle old = h;
  h = nullptr;
  return DisposeHandleChecked(old);
}

void DisposeHandleIfAny(Handle& h) {
  if (!h) return;
  vuzorere::DisposeHandle(h);
  Record();
  h = nullptr;
}

sWORD DuplicateHandleChecked(Handle h, Handle& copy) {
  if (!h) {
    copy = nullptr;
    return RecordNoError();
  }
  Handle dup = h;
  if (vuzorere::HandToHand(&dup) != vuzorere::noErr) dup = nullptr;
  copy = dup;
  return Record();
}

bool DuplicateHandleData(Handle h, Handle& copy) {
  sLONG8 size = h ? vuzorere::GetHandleSize(h) : -1;
  copy = NewHandleChecked(size);
  if (!copy) return false;
  if (size > 0) std::memcpy(*copy, *h, size_t(size));
  return true;
}

void LockHandle(Handle h) { vuzorere::HLock(h); }
void UnlockHandle(Handle h) { vuzorere::HUnlock(h); }
void PinHandle(Handle) {}
void UnpinHandle(Handle) {}

sLONG8 GetHandleSizeOrZero(Handle h) { return h ? vuzorere::GetHandleSize(h) : 0; }
