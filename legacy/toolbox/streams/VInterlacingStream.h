#pragma once
// Blocks of 2048 bytes spread over the slots of groups of P = 3s + 1 blocks (block k of a group
// in slot k x s mod P), so that damage to a stretch of the medium hits blocks far apart in the
// data. Group: 'INTR', its number from 1, its data bytes, the P x 2048 bytes of its slots.
#include <vector>

#include "legacy/toolbox/streams/VLayerStream.h"

namespace oldbox {

class VInterlacingStream : public VLayerStream {
 public:
  static constexpr uLONG kTag = 0x494E5452;  // 'INTR'
  static constexpr sLONG kBlockSize = 2048;

  // The inner stream stays the caller's; the step is at least 1.
  VInterlacingStream(VStream* inner, sLONG step);

  sWORD CloseReading() override;
  sWORD CloseWriting(bool setSize) override;
  sWORD DoPutData(const void* source, sLONG count) override;
  sWORD DoGetData(void* target, sLONG* inOutCount) override;

  uLONG GetBlocksPerGroup() const { return fBlocksPerGroup; }

 private:
  sWORD Prepare(uLONG state) override;
  sWORD PlaceBlock(bool final);
  sWORD ReadGroup();

  sLONG fStep;
  sLONG fSlot = 0;
  sLONG fGroupNumber = 0;
  uLONG fBlocksPerGroup;
  uLONG fGroupCount = 0;  // blocks placed when writing, data bytes of the group when reading
  std::vector<uBYTE> fGroup;
  std::vector<uBYTE> fTemporary;
  std::vector<uBYTE> fBlock;
  uLONG fReadPosition = 0;
  sLONG fBlockFill = 0;
};

}  // namespace oldbox
