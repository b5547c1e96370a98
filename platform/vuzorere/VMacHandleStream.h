#pragma once
// A toolbox stream over a relocatable Mac handle. It lives beside the handles it works on
// because the stream classes sit below this layer.
#include "platform/fundus/VStream.h"
#include "platform/vuzorere/MacMemory.h"

namespace nexa {

// Without a handle, opening for writing makes one that the stream owns until StealHandle. Given
// a handle, the stream reads it or rewrites it (writes overwrite from the position and extend it)
// and the caller keeps it. Byte swapping is VStream's (SetNeedSwap). The handle grows by half
// again as it is written; CloseWriting with setSize trims it to the bytes written.
class VMacHandleStream : public VStream {
 public:
  VMacHandleStream();
  explicit VMacHandleStream(vuzorere::Handle handle);
  ~VMacHandleStream() override;

  vuzorere::Handle GetHandle() const { return fHandle; }
  // Gives the handle to the caller; the stream forgets it.
  vuzorere::Handle StealHandle();

 protected:
  VError DoOpenReading() override;
  VError DoOpenWriting() override;
  VError DoCloseWriting(bool setSize) override;
  VError DoPutData(const void* data, VSize count) override;
  VError DoGetData(void* buffer, VSize* ioCount) override;
  sLONG8 DoGetSize() override { return sLONG8(fSize); }
  VError DoSetSize(sLONG8 size) override;
  VError DoSetPos(sLONG8 pos) override;

 private:
  VError Grow(VSize end);
  VError Resize(VSize size);
  vuzorere::Handle fHandle;
  bool fOwned = false;
  VSize fSize = 0;  // logical size
};

}  // namespace nexa
