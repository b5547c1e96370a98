#include "legacy/toolbox/streams/VLayerStream.h"

namespace oldbox {

sWORD VLayerStream::CheckState(uLONG wanted) const {
  if (fState == wanted) return kStreamOK;
  if (fState == 0) return kStreamNotOpen;
  return wanted == 1 ? kStreamNotReading : kStreamNotWriting;
}

sWORD VLayerStream::Open(uLONG state) {
  if (fState != 0) return kStreamAlreadyOpen;
  if (!fInner) return kStreamNoMedium;
  if (const sWORD prepared = Prepare(state)) return prepared;
  const sWORD status = state == 2 ? fInner->OpenWriting() : fInner->OpenReading();
  if (status == kStreamOK) {
    fState = state;
    fStatus = kStreamOK;
  }
  return status;
}

sWORD VLayerStream::FinishReading() {
  const sWORD had = fStatus;
  fState = 0;
  fStatus = kStreamNotOpen;
  return had == kStreamOK || had == kStreamEndOfData ? fInner->CloseReading() : had;
}

sWORD VLayerStream::FinishWriting(sWORD status) {
  fState = 0;
  fStatus = kStreamNotOpen;
  return status == kStreamOK ? fInner->CloseWriting(true) : status;
}

}  // namespace oldbox
