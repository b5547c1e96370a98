#include "legacy/toolbox/engine/VRecordStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/engine/VEngine.h"

namespace oldbox {

namespace {
constexpr sLONG kGrowth = 1024;
constexpr sLONG kFieldText = 2, kFieldPicture = 3, kFieldBlob = 30;
}  // namespace

VRecordStream::VRecordStream(sWORD table, sWORD field, bool oldRecord)
    : fTable(table), fField(field), fOldRecord(oldRecord) {}

VRecordStream::~VRecordStream() {
  if (!fData) return;
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (fBytes) memory->UnlockHandle(fData);
  memory->DisposeHandle(fData);
}

sWORD VRecordStream::OpenReading() {
  if (fData) return fStatus = kStreamAlreadyOpen;
  const sLONG type = VEngine::GetFieldType(fTable, fField, false);
  VHandle copy = nullptr;
  if (type == kFieldText || type == kFieldPicture || type == kFieldBlob)
    copy = VEngine::ReadFieldIntoHandle(fTable, fField, fOldRecord);
  if (!copy) return fStatus = kRecordStreamCannotRead;
  VMemoryMgr* memory = VMemoryMgr::Get();
  fData = copy;
  fBytes = memory->LockHandle(fData);
  fSize = fCapacity = memory->GetHandleSize(fData);
  fPosition = 0;
  fWriting = false;
  return fStatus = kStreamOK;
}

sWORD VRecordStream::OpenWriting() {
  if (fData) return fStatus = kStreamAlreadyOpen;
  VMemoryMgr* memory = VMemoryMgr::Get();
  fData = memory ? memory->NewEmptyHandle() : nullptr;
  if (!fData) return fStatus = kStreamNoMemory;
  fBytes = memory->LockHandle(fData);
  fPosition = fSize = fCapacity = 0;
  fWriting = true;
  return fStatus = kStreamOK;
}

sWORD VRecordStream::CloseReading() {
  const sWORD previous = fStatus;
  if (!fData) return previous;
  if (fWriting) return fStatus = kRecordStreamNotReading;
  if (fStatus <= kStreamEndOfData) {
    VMemoryMgr::Get()->UnlockHandle(fData);
    fBytes = nullptr;
    fStatus = kStreamNotOpen;
  }
  return previous;
}

sWORD VRecordStream::CloseWriting(bool truncate) {
  if (!fData) return fStatus;
  if (!fWriting) return fStatus = kRecordStreamNotWriting;
  if (fStatus > kStreamEndOfData) return fStatus;
  VMemoryMgr* memory = VMemoryMgr::Get();
  memory->UnlockHandle(fData);
  fBytes = nullptr;
  if (truncate) memory->SetHandleSize(fData, fSize);
  sWORD result = 0;
  if (!VEngine::WriteHandleIntoField(fTable, fField, fData, fOldRecord)) result = kRecordStreamCannotWrite;
  memory->DisposeHandle(fData);
  // The engine value the caller left with the stream goes with the write.
  fPendingValue = 0;
  fData = nullptr;
  fStatus = kStreamNotOpen;
  fCapacity = fSize = 0;
  fWriting = false;
  return result;
}

sWORD VRecordStream::DoPutData(const void* source, sLONG count) {
  if (!fWriting) return kRecordStreamNotWriting;
  if (fPosition < 0 || count < 0) return kStreamEndOfData;
  // In 64 bits: a position near the 32-bit limit must not wrap the size asked for.
  constexpr int64_t kMaxSize = std::numeric_limits<sLONG>::max();
  const int64_t end = int64_t(fPosition) + count;
  if (end > kMaxSize) return kStreamCannotGrow;
  if (end > fCapacity) {
    VMemoryMgr* memory = VMemoryMgr::Get();
    memory->UnlockHandle(fData);
    memory->SetHandleSize(fData, sLONG(std::min<int64_t>(end + kGrowth, kMaxSize)));
    fCapacity = memory->GetHandleSize(fData);
    fBytes = memory->LockHandle(fData);
    if (end > fCapacity) return kStreamCannotGrow;
  }
  if (count > 0) std::memcpy(fBytes + fPosition, source, size_t(count));
  fPosition += count;
  if (fPosition > fSize) fSize = fPosition;
  return kStreamOK;
}

sWORD VRecordStream::DoGetData(void* target, sLONG* inOutCount) {
  if (fWriting) {
    *inOutCount = 0;
    return kRecordStreamNotReading;
  }
  if (!fBytes || fPosition < 0 || *inOutCount < 0 || fSize < fPosition) {
    *inOutCount = 0;
    return kStreamEndOfData;
  }
  sWORD status = kStreamOK;
  if (fSize - fPosition < *inOutCount) {
    *inOutCount = fSize - fPosition;
    status = kStreamEndOfData;
  }
  if (*inOutCount > 0) std::memcpy(target, fBytes + fPosition, size_t(*inOutCount));
  fPosition += *inOutCount;
  return status;
}

sLONG VRecordStream::GetPos() { return fData && fStatus <= kStreamEndOfData ? fPosition : -1; }

sWORD VRecordStream::SetSize(sLONG size) {
  if (fStatus != kStreamOK) return fStatus;
  if (!fWriting) return fStatus = kRecordStreamSizeOutsideWriting;
  VMemoryMgr* memory = VMemoryMgr::Get();
  memory->UnlockHandle(fData);
  memory->SetHandleSize(fData, size);
  fCapacity = memory->GetHandleSize(fData);
  fBytes = memory->LockHandle(fData);
  if (fCapacity != size) return fStatus = kStreamCannotGrow;
  return fStatus;
}

sWORD VRecordStream::SetPos(sLONG position) {
  if (fStatus > kStreamEndOfData) return fStatus;
  // A position before the data would make the next read or write reach outside the buffer.
  if (position < 0) return fStatus = kStreamEndOfData;
  fStatus = kStreamOK;
  fPosition = position;
  return fStatus;
}

template <class T>
sLONG VRecordStream::Find(T value) {
  if (fStatus != kStreamOK || !fBytes) return 0;
  for (sLONG i = fPosition; i >= 0 && i + sLONG(sizeof(T)) - 1 < fSize; ++i) {
    T here;
    std::memcpy(&here, fBytes + i, sizeof(T));
    if (here == value) return i + 1;
  }
  return 0;
}

sLONG VRecordStream::FindByte(uBYTE value) { return Find(value); }
sLONG VRecordStream::FindWord(sWORD value) { return Find(value); }
sLONG VRecordStream::FindLong(sLONG value) { return Find(value); }

}  // namespace oldbox
