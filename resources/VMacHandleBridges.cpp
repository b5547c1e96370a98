#include "resources/VMacHandleBridges.h"

#include <cstring>

#include "platform/fundus/VMemory.h"

using namespace nexa;
using vuzorere::Handle;

namespace {
Handle H(void* handle) { return static_cast<Handle>(handle); }
// Sizes stay within what a handle can hold.
bool Fits(VSize size) { return size <= VSize(vuzorere::kMaxHandleSize); }
}  // namespace

void* VMacHandleAllocator::Allocate(VSize size) {
  Handle h = Fits(size) ? vuzorere::NewHandle(vuzorere::Size(size)) : nullptr;
  if (h) ++fLive;
  return h;
}

void* VMacHandleAllocator::AllocateWithData(const void* data, VSize size) {
  Handle h = H(Allocate(size));
  if (h && size) std::memcpy(*h, data, size);
  return h;
}

void* VMacHandleAllocator::Duplicate(void* handle) {
  Handle h = H(handle);
  if (!h || vuzorere::HandToHand(&h) != vuzorere::noErr) return nullptr;
  ++fLive;
  return h;
}

void VMacHandleAllocator::Free(void* handle) {
  if (!handle) return;
  vuzorere::DisposeHandle(H(handle));
  --fLive;
}

bool VMacHandleAllocator::Resize(void* handle, VSize size) {
  if (!handle || !Fits(size)) return false;
  vuzorere::SetHandleSize(H(handle), vuzorere::Size(size));
  return vuzorere::MemError() == vuzorere::noErr;
}

VSize VMacHandleAllocator::GetSize(void* handle) { return handle ? VSize(vuzorere::GetHandleSize(H(handle))) : 0; }

void* VMacHandleAllocator::Lock(void* handle) {
  if (!handle) return nullptr;
  vuzorere::HLock(H(handle));
  return *H(handle);
}

void VMacHandleAllocator::Unlock(void* handle) {
  if (handle) vuzorere::HUnlock(H(handle));
}

void* VMacHandleAllocator::CopyToPointer(void* handle, VSize& outSize) {
  outSize = 0;
  if (!handle) return nullptr;
  const VSize size = GetSize(handle);
  void* copy = VMemory::Malloc(size ? size : 1);
  if (!copy) return nullptr;
  if (size) std::memcpy(copy, *H(handle), size);
  outSize = size;
  return copy;
}

// --- blob ---
VBlobWithMacHandle::VBlobWithMacHandle(const VBlobWithMacHandle& other) : VBlob(other) {
  if (other.fHandle) {
    fHandle = other.fHandle;
    if (vuzorere::HandToHand(&fHandle) != vuzorere::noErr) fHandle = nullptr;
  }
}

VBlobWithMacHandle::~VBlobWithMacHandle() { vuzorere::DisposeHandle(fHandle); }

Handle VBlobWithMacHandle::StealHandle() {
  Handle h = fHandle;
  fHandle = nullptr;
  return h;
}

VSize VBlobWithMacHandle::GetSize() const { return fHandle ? VSize(vuzorere::GetHandleSize(fHandle)) : 0; }

VError VBlobWithMacHandle::SetSize(VSize size) {
  if (!Fits(size)) return VE_MEMORY_FULL;
  const VSize old = GetSize();
  if (!fHandle) {
    fHandle = vuzorere::NewHandleClear(vuzorere::Size(size));
    if (!fHandle) return VE_MEMORY_FULL;
  } else {
    vuzorere::SetHandleSize(fHandle, vuzorere::Size(size));
    if (VSize(vuzorere::GetHandleSize(fHandle)) != size) return VE_MEMORY_FULL;
    if (size > old) std::memset(*fHandle + old, 0, size - old);
  }
  SetNull(false);
  return VE_OK;
}

VError VBlobWithMacHandle::GetData(void* buffer, VSize count, VSize offset, VSize* outRead) const {
  if (outRead) *outRead = 0;
  if (!buffer && count) return VE_INVALID_PARAMETER;
  const VSize size = GetSize();
  const VSize available = offset >= size ? 0 : size - offset;
  const VSize n = count < available ? count : available;
  if (n) std::memcpy(buffer, *fHandle + offset, n);
  if (outRead) *outRead = n;
  return n < count ? VE_STREAM_EOF : VE_OK;
}

VError VBlobWithMacHandle::PutData(const void* data, VSize count, VSize offset) {
  if (!data && count) return VE_INVALID_PARAMETER;
  if (offset > VSize(vuzorere::kMaxHandleSize) || count > VSize(vuzorere::kMaxHandleSize) - offset) return VE_MEMORY_FULL;
  if (offset + count > GetSize())
    if (VError err = SetSize(offset + count)) return err;
  if (count) std::memcpy(*fHandle + offset, data, count);
  SetNull(false);
  return VE_OK;
}

// --- string or bytes ---
VStringOrBlob::~VStringOrBlob() { vuzorere::DisposeHandle(fHandle); }

void VStringOrBlob::SetString(const VString& text) {
  fString = text;
  fIsString = true;
}

bool VStringOrBlob::SetBytes(const void* data, VSize size) {
  if (!Fits(size)) return false;
  Handle h = vuzorere::NewHandle(vuzorere::Size(size));
  if (!h) return false;
  if (size) std::memcpy(*h, data, size);
  vuzorere::DisposeHandle(fHandle);
  fHandle = h;
  fIsString = false;
  return true;
}
