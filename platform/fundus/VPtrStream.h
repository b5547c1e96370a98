#pragma once
#include "platform/fundus/VStream.h"

namespace nexa {

// A stream over a memory block that grows as it is written. The stream owns the block
// (VMemory::Malloc) until StealData. Opening for writing keeps the data: writes overwrite from the
// position and extend it; a position set past the end is zero-filled.
class VPtrStream : public VStream {
 public:
  VPtrStream();
  ~VPtrStream() override;

  // Takes a VMemory::Malloc block over (the stream frees it).
  void SetDataPtr(void* data, VSize size);
  const void* GetDataPtr() const { return fData; }
  VSize GetDataSize() const { return fSize; }
  // Hands the block to the caller (VMemory::Free), leaving the stream empty.
  void* StealData();

 protected:
  QZ_MEMORY_STREAM_OVERRIDES;

 private:
  VError Reserve(VSize size);
  void* fData = nullptr;
  VSize fSize = 0;      // logical size
  VSize fCapacity = 0;  // allocated
};

// Reads bytes the caller keeps alive; never writes.
class VConstPtrStream : public VStream {
 public:
  VConstPtrStream(const void* data, VSize size);
  ~VConstPtrStream() override;

 protected:
  VError DoOpenWriting() override { return VE_STREAM_CANNOT_OPEN; }
  VError DoPutData(const void*, VSize) override { return VE_STREAM_CANNOT_WRITE; }
  VError DoGetData(void* buffer, VSize* ioCount) override;
  sLONG8 DoGetSize() override { return sLONG8(fSize); }
  VError DoSetSize(sLONG8) override { return VE_STREAM_CANNOT_WRITE; }

 private:
  const void* fData;
  VSize fSize;
};

// Copies what remains from the position of a memory block of the given size into buffer and
// answers the count; shared by the memory streams.
VSize CopyFromBlock(const void* block, VSize blockSize, sLONG8 pos, void* buffer, VSize count);

}  // namespace nexa
