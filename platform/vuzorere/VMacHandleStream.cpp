#include "platform/vuzorere/VMacHandleStream.h"

#include <algorithm>
#include <cstring>

#include "platform/fundus/VPtrStream.h"

namespace nexa {

namespace {
constexpr VSize kFirstHandleSize = 256;

VSize HandleSize(vuzorere::Handle h) { return h ? VSize(vuzorere::GetHandleSize(h)) : 0; }
}  // namespace

VMacHandleStream::VMacHandleStream() : fHandle(nullptr) {}

VMacHandleStream::VMacHandleStream(vuzorere::Handle handle) : fHandle(handle), fSize(HandleSize(handle)) {}

VMacHandleStream::~VMacHandleStream() {
  CloseAny();
  if (fOwned && fHandle) vuzorere::DisposeHandle(fHandle);
}

vuzorere::Handle VMacHandleStream::StealHandle() {
  vuzorere::Handle h = fHandle;
  fHandle = nullptr;
  fOwned = false;
  fSize = 0;
  return h;
}

VError VMacHandleStream::DoOpenReading() {
  if (!fHandle) return VE_STREAM_CANNOT_OPEN;
  fSize = HandleSize(fHandle);
  return VE_OK;
}

VError VMacHandleStream::DoOpenWriting() {
  if (fHandle) {
    fSize = HandleSize(fHandle);
    return VE_OK;
  }
  fHandle = vuzorere::NewHandleClear(vuzorere::Size(kFirstHandleSize));
  if (!fHandle) return VE_STREAM_CANNOT_OPEN;
  fOwned = true;
  fSize = 0;
  return VE_OK;
}

VError VMacHandleStream::DoCloseWriting(bool setSize) {
  if (setSize && fHandle && HandleSize(fHandle) != fSize) return Resize(fSize);
  return VE_OK;
}

VError VMacHandleStream::Resize(VSize size) {
  if (size > VSize(vuzorere::kMaxHandleSize)) return VE_MEMORY_FULL;
  vuzorere::SetHandleSize(fHandle, vuzorere::Size(size));
  return vuzorere::MemError() == vuzorere::noErr ? VE_OK : VE_MEMORY_FULL;
}

// At least half again what is needed, in 16-byte steps, within what a handle may hold.
VError VMacHandleStream::Grow(VSize end) {
  VSize have = HandleSize(fHandle);
  if (end <= have) return VE_OK;
  constexpr VSize kMax = VSize(vuzorere::kMaxHandleSize);
  if (end > kMax) return VE_MEMORY_FULL;
  VSize size = end > kMax / 2 ? kMax : std::min(kMax, (end + end / 2 + 15) & ~VSize(15));
  VError err = Resize(size);
  if (err != VE_OK && size > end) err = Resize(end);  // the margin may be what did not fit
  if (err == VE_OK && size > have) std::memset(*fHandle + have, 0, HandleSize(fHandle) - have);
  return err;
}

VError VMacHandleStream::DoPutData(const void* data, VSize count) {
  if (!fHandle) return VE_STREAM_NOT_OPENED;
  VSize pos = VSize(GetPos());
  if (count > VSize(vuzorere::kMaxHandleSize) - std::min(pos, VSize(vuzorere::kMaxHandleSize))) return VE_MEMORY_FULL;
  VSize end = pos + count;
  if (VError err = Grow(end); err != VE_OK) return err;
  if (count > 0) std::memcpy(*fHandle + pos, data, count);
  if (end > fSize) fSize = end;
  return VE_OK;
}

VError VMacHandleStream::DoGetData(void* buffer, VSize* ioCount) {
  *ioCount = fHandle ? CopyFromBlock(*fHandle, fSize, GetPos(), buffer, *ioCount) : 0;
  return VE_OK;
}

VError VMacHandleStream::DoSetSize(sLONG8 size) {
  if (!fHandle) return VE_STREAM_NOT_OPENED;
  if (size < 0) return VE_INVALID_PARAMETER;
  if (VError err = Resize(VSize(size)); err != VE_OK) return err;
  fSize = VSize(size);
  return VE_OK;
}

VError VMacHandleStream::DoSetPos(sLONG8 pos) {
  if (!IsWriting() || VSize(pos) <= fSize) return VE_OK;
  if (VError err = Grow(VSize(pos)); err != VE_OK) return err;
  fSize = VSize(pos);  // the gap is zero: Grow clears what it adds
  return VE_OK;
}

}  // namespace nexa
