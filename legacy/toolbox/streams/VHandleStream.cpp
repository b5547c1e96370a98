#include <cstring>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/streams/VStream.h"

namespace oldbox {

namespace {

// What is left of the bytes from the position, at most the count asked; 200 when short.
sWORD MemoryStreamRead(const uBYTE* data, uLONG size, uLONG& position, void* target, sLONG* inOutCount) {
  uLONG available = position < size ? size - position : 0;
  uLONG wanted = *inOutCount > 0 ? uLONG(*inOutCount) : 0;
  uLONG count = wanted < available ? wanted : available;
  if (count > 0) std::memcpy(target, data + position, count);
  position += count;
  *inOutCount = sLONG(count);
  return count < wanted ? kStreamEndOfData : kStreamOK;
}

// The searches of the memory streams: the match's 0-based position plus 1, 0 when none.
sLONG MemoryStreamFind(const uBYTE* data, uLONG size, uLONG position, const void* pattern, uLONG width) {
  if (!data) return 0;
  for (uLONG at = position; at + width <= size; ++at)
    if (std::memcmp(data + at, pattern, width) == 0) return sLONG(at + 1);
  return 0;
}

}  // namespace

VHandleStream::VHandleStream() : fOwnsHandle(true) { fHandle = VMemoryMgr::Get()->NewEmptyHandle(); }

VHandleStream::VHandleStream(VHandle* ioHandle) {
  if (!*ioHandle) *ioHandle = VMemoryMgr::Get()->NewEmptyHandle();
  fHandle = *ioHandle;
  fLogicalSize = fCapacity = uLONG(VMemoryMgr::Get()->GetHandleSize(fHandle));
}

VHandleStream::VHandleStream(VHandle handle) : fHandle(handle) {
  if (fHandle) fLogicalSize = fCapacity = uLONG(VMemoryMgr::Get()->GetHandleSize(fHandle));
}

VHandleStream::~VHandleStream() {
  if (fOpen && fData) VMemoryMgr::Get()->UnlockHandle(fHandle);
  if (fOwnsHandle) VMemoryMgr::Get()->DisposeHandle(fHandle);
}

void VHandleStream::Reset() {
  fOpen = fWriting = fUnlockedEmpty = false;
  fData = nullptr;
  fPosition = 0;
  fStatus = kStreamNotOpen;
}

sWORD VHandleStream::OpenReading() {
  if (fOpen) return kStreamAlreadyOpen;
  if (!fHandle) return kStreamNoMedium;
  VMemoryMgr* mm = VMemoryMgr::Get();
  fData = mm->LockHandle(fHandle);
  if (!fData) return kStreamCannotLock;
  fOpen = true;
  fWriting = false;
  fPosition = 0;
  fLogicalSize = fCapacity = uLONG(mm->GetHandleSize(fHandle));
  return fStatus = kStreamOK;
}

sWORD VHandleStream::OpenWriting() {
  if (fOpen) return kStreamAlreadyOpen;
  if (!fHandle) return kStreamNoMedium;
  VMemoryMgr* mm = VMemoryMgr::Get();
  if (mm->IsHandleLocked(fHandle)) return kStreamHandleLocked;
  fLogicalSize = fCapacity = uLONG(mm->GetHandleSize(fHandle));
  if (fLogicalSize > 0) {
    fData = mm->LockHandle(fHandle);
    if (!fData) return kStreamNoMemory;
  } else {
    fUnlockedEmpty = true;
  }
  fOpen = fWriting = true;
  fPosition = 0;
  return fStatus = kStreamOK;
}

sWORD VHandleStream::CloseReading() {
  if (fWriting) return kStreamNotReading;
  sWORD had = fStatus;
  if (fOpen && fData) VMemoryMgr::Get()->UnlockHandle(fHandle);
  Reset();
  return had;
}

sWORD VHandleStream::CloseWriting(bool setSize) {
  if (!fWriting) return kStreamNotWriting;
  sWORD had = fStatus;
  VMemoryMgr* mm = VMemoryMgr::Get();
  if (fData) mm->UnlockHandle(fHandle);
  // Cut to what was written even after a failure, so the room reserved ahead never reads
  // as data.
  if (setSize) mm->SetHandleSize(fHandle, sLONG(fLogicalSize));
  Reset();
  return had;
}

sWORD VHandleStream::DoPutData(const void* source, sLONG count) {
  if (!fWriting) return kStreamNotWriting;
  uLONG end = fPosition + uLONG(count);
  if (end < fPosition || end > 0x7FFFFFFFu - 1024) return kStreamCannotGrow;
  if (fUnlockedEmpty || end > fCapacity) {
    VMemoryMgr* mm = VMemoryMgr::Get();
    if (fData) mm->UnlockHandle(fHandle);
    fData = nullptr;
    bool grown = mm->SetHandleSize(fHandle, sLONG(end + 1024));
    fCapacity = uLONG(mm->GetHandleSize(fHandle));
    fData = mm->LockHandle(fHandle);
    fUnlockedEmpty = false;
    if (!grown || fCapacity < end || !fData) return kStreamCannotGrow;
  }
  std::memcpy(fData + fPosition, source, size_t(count));
  fPosition = end;
  if (fPosition > fLogicalSize) fLogicalSize = fPosition;
  return kStreamOK;
}

sWORD VHandleStream::DoGetData(void* target, sLONG* inOutCount) {
  if (fWriting) return kStreamNotReading;
  if (!fOpen) return kStreamNotOpen;
  return MemoryStreamRead(reinterpret_cast<const uBYTE*>(fData), fLogicalSize, fPosition, target, inOutCount);
}

sLONG VHandleStream::GetPos() { return fOpen && fStatus <= kStreamEndOfData ? sLONG(fPosition) : -1; }

sWORD VHandleStream::SetSize(sLONG size) {
  if (!fWriting) return kStreamNotWriting;
  VMemoryMgr* mm = VMemoryMgr::Get();
  if (fData) mm->UnlockHandle(fHandle);
  bool resized = mm->SetHandleSize(fHandle, size);
  fCapacity = uLONG(mm->GetHandleSize(fHandle));
  fData = mm->LockHandle(fHandle);
  fUnlockedEmpty = false;
  return resized ? kStreamOK : kStreamCannotGrow;
}

sWORD VHandleStream::SetPos(sLONG position) {
  if (fStatus <= kStreamEndOfData) {
    fStatus = kStreamOK;
    fPosition = uLONG(position);
  }
  return fStatus;
}

VPtrStream::VPtrStream(const void* data, sLONG size)
    : fData(static_cast<const uBYTE*>(data)), fSize(size > 0 ? uLONG(size) : 0) {}

sWORD VPtrStream::OpenReading() {
  if (fOpen) return kStreamAlreadyOpen;
  fOpen = true;
  fPosition = 0;
  return fStatus = kStreamOK;
}

sWORD VPtrStream::CloseReading() {
  if (!fOpen || !fData || fStatus > kStreamEndOfData) return fStatus;
  fOpen = false;
  fStatus = kStreamNotOpen;
  return kStreamOK;
}

sWORD VPtrStream::DoGetData(void* target, sLONG* inOutCount) {
  if (!fOpen) {
    *inOutCount = 0;
    return kStreamNotOpen;
  }
  return MemoryStreamRead(fData, fSize, fPosition, target, inOutCount);
}

sLONG VPtrStream::GetPos() { return fOpen && fStatus <= kStreamEndOfData ? sLONG(fPosition) : -1; }

sWORD VPtrStream::SetPos(sLONG position) {
  if (fStatus > kStreamEndOfData) return fStatus;
  fPosition = uLONG(position);
  return fStatus = fPosition > fSize ? kStreamEndOfData : kStreamOK;
}

sLONG VHandleStream::FindByte(uBYTE value) {
  return fStatus == kStreamOK ? MemoryStreamFind(reinterpret_cast<const uBYTE*>(fData), fLogicalSize, fPosition, &value, 1) : 0;
}

sLONG VHandleStream::FindWord(sWORD value) {
  return fStatus == kStreamOK ? MemoryStreamFind(reinterpret_cast<const uBYTE*>(fData), fLogicalSize, fPosition, &value, 2) : 0;
}

sLONG VHandleStream::FindLong(sLONG value) {
  return fStatus == kStreamOK ? MemoryStreamFind(reinterpret_cast<const uBYTE*>(fData), fLogicalSize, fPosition, &value, 4) : 0;
}

sLONG VPtrStream::FindByte(uBYTE value) {
  return fStatus == kStreamOK ? MemoryStreamFind(fData, fSize, fPosition, &value, 1) : 0;
}

sLONG VPtrStream::FindWord(sWORD value) {
  return fStatus == kStreamOK ? MemoryStreamFind(fData, fSize, fPosition, &value, 2) : 0;
}

sLONG VPtrStream::FindLong(sLONG value) {
  return fStatus == kStreamOK ? MemoryStreamFind(fData, fSize, fPosition, &value, 4) : 0;
}

}  // namespace oldbox
