#include "platform/fundus/VPtrStream.h"

#include <cstring>

namespace nexa {

VSize CopyFromBlock(const void* block, VSize blockSize, sLONG8 pos, void* buffer, VSize count) {
  if (pos < 0 || VSize(pos) >= blockSize) return 0;
  VSize n = std::min(count, blockSize - VSize(pos));
  std::memcpy(buffer, static_cast<const char*>(block) + pos, n);
  return n;
}

// --- VPtrStream -----------------------------------------------------------------------------

VPtrStream::VPtrStream() = default;

VPtrStream::~VPtrStream() {
  CloseAny();
  VMemory::Free(fData);
}

void VPtrStream::SetDataPtr(void* data, VSize size) {
  if (data != fData) VMemory::Free(fData);
  fData = data;
  fSize = fCapacity = data ? size : 0;
}

void* VPtrStream::StealData() {
  void* data = fData;
  fData = nullptr;
  fSize = fCapacity = 0;
  return data;
}

VError VPtrStream::Reserve(VSize size) {
  if (size <= fCapacity) return VE_OK;
  // Grow by half again so that many small writes do not reallocate each time.
  VSize capacity = std::max(size, fCapacity + fCapacity / 2 + 64);
  void* p = VMemory::Realloc(fData, capacity);
  if (!p) return VE_MEMORY_FULL;
  fData = p;
  fCapacity = capacity;
  return VE_OK;
}

VError VPtrStream::DoCloseWriting(bool setSize) {
  if (setSize && fCapacity > fSize && fSize > 0) {
    if (void* p = VMemory::Realloc(fData, fSize)) {
      fData = p;
      fCapacity = fSize;
    }
  }
  return VE_OK;
}

VError VPtrStream::DoPutData(const void* data, VSize count) {
  VSize pos = VSize(GetPos());
  if (count > SIZE_MAX - pos) return VE_MEMORY_FULL;
  VSize end = pos + count;
  if (VError err = Reserve(end); err != VE_OK) return err;
  if (pos > fSize) std::memset(static_cast<char*>(fData) + fSize, 0, pos - fSize);
  std::memcpy(static_cast<char*>(fData) + pos, data, count);
  if (end > fSize) fSize = end;
  return VE_OK;
}

VError VPtrStream::DoGetData(void* buffer, VSize* ioCount) {
  *ioCount = CopyFromBlock(fData, fSize, GetPos(), buffer, *ioCount);
  return VE_OK;
}

VError VPtrStream::DoSetSize(sLONG8 size) {
  if (VError err = Reserve(VSize(size)); err != VE_OK) return err;
  if (VSize(size) > fSize) std::memset(static_cast<char*>(fData) + fSize, 0, VSize(size) - fSize);
  fSize = VSize(size);
  return VE_OK;
}

VError VPtrStream::DoSetPos(sLONG8 pos) {
  // While writing, a position past the end extends the data with zeros.
  if (IsWriting() && VSize(pos) > fSize) return DoSetSize(pos);
  return VE_OK;
}

// --- VConstPtrStream ------------------------------------------------------------------------

VConstPtrStream::VConstPtrStream(const void* data, VSize size) : fData(data), fSize(data ? size : 0) {}
VConstPtrStream::~VConstPtrStream() { CloseAny(); }

VError VConstPtrStream::DoGetData(void* buffer, VSize* ioCount) {
  *ioCount = CopyFromBlock(fData, fSize, GetPos(), buffer, *ioCount);
  return VE_OK;
}

}  // namespace nexa
