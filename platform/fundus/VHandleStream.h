#pragma once
#include "platform/fundus/VStream.h"

namespace nexa {

// A stream over a toolbox memory handle. Given a handle, the stream reads it or rewrites it
// (opening for writing keeps its bytes; writes overwrite from the position and extend it); the
// caller keeps that handle. Without one, opening for writing makes a handle that the stream owns
// until StealHandle. The handle grows by half again as it is written; CloseWriting with setSize
// trims it to the bytes written.
class VHandleStream : public VStream {
 public:
  explicit VHandleStream(VHandle handle = nullptr);
  ~VHandleStream() override;

  VHandle GetHandle() const { return fHandle; }
  // Gives the handle to the caller; the stream forgets it.
  VHandle StealHandle();

 protected:
  VError DoOpenReading() override;
  VError DoOpenWriting() override;
  QZ_MEMORY_STREAM_OVERRIDES;

 private:
  VError Grow(VSize end);
  VHandle fHandle;
  bool fOwned = false;
  VSize fSize = 0;  // logical size
};

}  // namespace nexa
