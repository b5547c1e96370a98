#include "platform/fundus/VHandleStream.h"

#include <cstring>

#include "platform/fundus/VPtrStream.h"

namespace nexa {

namespace {
constexpr VSize kFirstHandleSize = 256;
}

VHandleStream::VHandleStream(VHandle handle) : fHandle(handle), fSize(VMemory::GetHandleSize(handle)) {}

VHandleStream::~VHandleStream() {
  CloseAny();
  if (fOwned) VMemory::DisposeHandle(fHandle);
}

VHandle VHandleStream::StealHandle() {
  VHandle h = fHandle;
  fHandle = nullptr;
  fOwned = false;
  fSize = 0;
  return h;
}

VError VHandleStream::DoOpenReading() {
  if (!fHandle) return VE_STREAM_CANNOT_OPEN;
  fSize = VMemory::GetHandleSize(fHandle);
  return VE_OK;
}

VError VHandleStream::DoOpenWriting() {
  if (fHandle) {
    fSize = VMemory::GetHandleSize(fHandle);
    return VE_OK;
  }
  fHandle = VMemory::NewHandle(kFirstHandleSize);
  if (!fHandle) return VE_STREAM_CANNOT_OPEN;
  fOwned = true;
  fSize = 0;
  return VE_OK;
}

VError VHandleStream::DoCloseWriting(bool setSize) {
  if (setSize && fHandle && !VMemory::SetHandleSize(fHandle, fSize)) return VE_MEMORY_FULL;
  return VE_OK;
}

// At least half again what is needed, in 16-byte steps; new bytes are zero.
VError VHandleStream::Grow(VSize end) {
  if (end <= VMemory::GetHandleSize(fHandle)) return VE_OK;
  if (end > SIZE_MAX / 2) return VE_MEMORY_FULL;
  VSize size = (end + end / 2 + 15) & ~VSize(15);
  return VMemory::SetHandleSize(fHandle, size) ? VE_OK : VE_MEMORY_FULL;
}

VError VHandleStream::DoPutData(const void* data, VSize count) {
  VSize pos = VSize(GetPos());
  if (count > SIZE_MAX - pos) return VE_MEMORY_FULL;
  VSize end = pos + count;
  if (VError err = Grow(end); err != VE_OK) return err;
  char* bytes = static_cast<char*>(VMemory::LockHandle(fHandle));
  std::memcpy(bytes + pos, data, count);
  VMemory::UnlockHandle(fHandle);
  if (end > fSize) fSize = end;
  return VE_OK;
}

VError VHandleStream::DoGetData(void* buffer, VSize* ioCount) {
  const void* bytes = VMemory::LockHandle(fHandle);
  *ioCount = CopyFromBlock(bytes, fSize, GetPos(), buffer, *ioCount);
  VMemory::UnlockHandle(fHandle);
  return VE_OK;
}

VError VHandleStream::DoSetSize(sLONG8 size) {
  if (!fHandle) return VE_STREAM_NOT_OPENED;
  if (!VMemory::SetHandleSize(fHandle, VSize(size))) return VE_MEMORY_FULL;
  fSize = VSize(size);
  return VE_OK;
}

VError VHandleStream::DoSetPos(sLONG8 pos) {
  if (!IsWriting() || VSize(pos) <= fSize) return VE_OK;
  if (VError err = Grow(VSize(pos)); err != VE_OK) return err;
  fSize = VSize(pos);  // the gap is zero: handles grow zero-filled
  return VE_OK;
}

}  // namespace nexa
