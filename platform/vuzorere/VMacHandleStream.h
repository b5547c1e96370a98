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
  QZ_MEMORY_STREAM_OVERRIDES;

 private:
  VError Resize(VSize size);
  VError Grow(VSize end);
  vuzorere::Handle fHandle;
  bool fOwned = false;
  VSize fSize = 0;  // logical size
};

}  // namespace nexa
