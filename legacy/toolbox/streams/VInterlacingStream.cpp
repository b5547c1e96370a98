#include "legacy/toolbox/streams/VInterlacingStream.h"

#include <algorithm>
#include <cstring>

namespace oldbox {

VInterlacingStream::VInterlacingStream(VStream* inner, sLONG step)
    : VLayerStream(inner, 0), fStep(std::max<sLONG>(step, 1)), fBlocksPerGroup(uLONG(3 * std::max<sLONG>(step, 1) + 1)) {}

sWORD VInterlacingStream::Prepare(uLONG) {
  fGroup.assign(size_t(fBlocksPerGroup) * kBlockSize, 0);
  fTemporary.assign(fGroup.size(), 0);
  fBlock.assign(size_t(kBlockSize), 0);
  fSlot = 0;
  fGroupNumber = 0;
  fGroupCount = 0;
  fReadPosition = 0;
  fBlockFill = 0;
  return kStreamOK;
}

sWORD VInterlacingStream::PlaceBlock(bool final) {
  if (!final && fBlockFill < kBlockSize) return kStreamOK;
  std::memcpy(fGroup.data() + size_t(fSlot) * kBlockSize, fBlock.data(), size_t(fBlockFill));
  const sLONG lastFill = fBlockFill;
  ++fGroupCount;
  fBlockFill = 0;
  if (fGroupCount < fBlocksPerGroup && !final) {
    fSlot += fStep;
    if (fSlot >= sLONG(fBlocksPerGroup)) fSlot -= sLONG(fBlocksPerGroup);
    return kStreamOK;
  }
  ++fGroupNumber;
  fInner->PutLong(sLONG(kTag));
  fInner->PutLong(fGroupNumber);
  fInner->PutLong(sLONG((fGroupCount - 1) * kBlockSize + uLONG(lastFill)));
  const sWORD status = fInner->PutData(fGroup.data(), sLONG(fGroup.size()));
  std::fill(fGroup.begin(), fGroup.end(), 0);
  fSlot = 0;
  fGroupCount = 0;
  return status;
}

sWORD VInterlacingStream::DoPutData(const void* source, sLONG count) {
  if (const sWORD state = CheckState(2)) return state;
  const auto* bytes = static_cast<const uBYTE*>(source);
  sWORD status = kStreamOK;
  while (count > 0 && status == kStreamOK) {
    const sLONG taken = std::min(count, kBlockSize - fBlockFill);
    std::memcpy(fBlock.data() + fBlockFill, bytes, size_t(taken));
    fBlockFill += taken;
    bytes += taken;
    count -= taken;
    status = PlaceBlock(false);
  }
  return status;
}

sWORD VInterlacingStream::CloseWriting(bool) {
  if (const sWORD state = CheckState(2)) return state;
  sWORD status = fStatus;
  if (status == kStreamOK) status = PlaceBlock(true);
  fGroup.clear();
  fTemporary.clear();
  fBlock.clear();
  return FinishWriting(status);
}

sWORD VInterlacingStream::ReadGroup() {
  fGroupCount = 0;
  fReadPosition = 0;
  uLONG tag = uLONG(fInner->GetLong());
  if (tag == __builtin_bswap32(kTag)) {
    fInner->SetPlatforms(1, 2);
    tag = kTag;
  }
  if (fInner->GetError() != kStreamOK) return fInner->GetError();
  uLONG dataBytes = 0;
  if (tag == kTag) {
    fInner->GetLong();  // the group number
    dataBytes = uLONG(fInner->GetLong());
    if (fInner->GetError() != kStreamOK) return fInner->GetError();
  }
  // A count the group cannot hold is damage, not a length to trust.
  if (dataBytes > fGroup.size()) return kStreamBadFormat;
  sLONG length = sLONG(fGroup.size());
  fInner->GetData(fGroup.data(), &length);
  if (length < sLONG(fGroup.size())) return kStreamOK;  // no data from a short group
  for (uLONG k = 0; k * kBlockSize < dataBytes; ++k) {
    const uLONG slot = (k * uLONG(fStep)) % fBlocksPerGroup;
    std::memcpy(fTemporary.data() + size_t(k) * kBlockSize, fGroup.data() + size_t(slot) * kBlockSize,
                size_t(kBlockSize));
  }
  std::memcpy(fGroup.data(), fTemporary.data(), fGroup.size());
  fGroupCount = dataBytes;
  return kStreamOK;
}

sWORD VInterlacingStream::DoGetData(void* target, sLONG* inOutCount) {
  return Deliver(
      target, inOutCount, [this] { return std::pair<const uBYTE*, uLONG>(fGroup.data(), fGroupCount); },
      fReadPosition, [this] {
        const sWORD status = ReadGroup();
        if (status != kStreamOK || fGroupCount > 0) return status;
        // A group without data ends the data.
        return fInner->GetError() != kStreamOK ? fInner->GetError() : sWORD(kStreamEndOfData);
      });
}

sWORD VInterlacingStream::CloseReading() {
  if (const sWORD state = CheckState(1)) return state;
  fGroup.clear();
  fTemporary.clear();
  fBlock.clear();
  return FinishReading();
}

}  // namespace oldbox
