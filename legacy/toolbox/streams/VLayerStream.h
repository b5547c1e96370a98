#pragma once
// What the stream layers over another stream share: their opening over it, no size, position or
// search of their own, a state (0 closed, 1 reading, 2 writing), and reads served from the unit
// (block, record group or interlacing group) last decoded.
#include "legacy/toolbox/streams/VStream.h"

namespace oldbox {

class VLayerStream : public VStream {
 public:
  sWORD OpenReading() override { return Open(1); }
  sWORD OpenWriting() override { return Open(2); }
  sLONG GetSize() override { return fNoSizeAnswer; }
  sLONG GetPos() override { return fNoSizeAnswer; }
  QZ_TOOLBOX_STREAM_UNPLACED_OVERRIDES;

 protected:
  // The inner stream stays the caller's; sizes and positions answer `noSizeAnswer`.
  VLayerStream(VStream* inner, sLONG noSizeAnswer) : fInner(inner), fNoSizeAnswer(noSizeAnswer) {}

  // 0 when the state is `wanted`; else the code for the state the stream is in.
  sWORD CheckState(uLONG wanted) const;
  // The layer's own set-up for a pass in that state, before the inner stream opens; 0 when done.
  virtual sWORD Prepare(uLONG state) = 0;
  // The end of a pass: closed, and the inner stream closed when the pass went well.
  sWORD FinishReading();
  sWORD FinishWriting(sWORD status);
  // Delivers the bytes [next, end) of the unit in hand, asking `refill` for the next unit each
  // time they are used up; refill's status other than 0 ends the read.
  template <class Unit, class Refill>
  sWORD Deliver(void* target, sLONG* inOutCount, Unit unit, uLONG& next, Refill refill);

  VStream* fInner;
  uLONG fState = 0;

 private:
  // A closed layer over a stream, set up and the inner stream opened: the layer takes the state.
  sWORD Open(uLONG state);

  sLONG fNoSizeAnswer;
};

template <class Unit, class Refill>
sWORD VLayerStream::Deliver(void* target, sLONG* inOutCount, Unit unit, uLONG& next, Refill refill) {
  const sWORD state = CheckState(1);
  if (state != kStreamOK) {
    *inOutCount = 0;
    return state;
  }
  const sLONG wanted = *inOutCount > 0 ? *inOutCount : 0;
  auto* bytes = static_cast<uBYTE*>(target);
  sLONG done = 0;
  sWORD status = kStreamOK;
  while (done < wanted) {
    const auto [data, end] = unit();
    if (next < end) {
      const sLONG taken = wanted - done < sLONG(end - next) ? wanted - done : sLONG(end - next);
      for (sLONG i = 0; i < taken; ++i) bytes[done + i] = data[next + uLONG(i)];
      next += uLONG(taken);
      done += taken;
      continue;
    }
    status = refill();
    if (status != kStreamOK) break;
  }
  *inOutCount = done;
  return status;
}

}  // namespace oldbox
