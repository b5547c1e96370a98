#pragma once
// The redundancy layer of a backup archive: the bytes in checked blocks of 2,048 bytes, N data
// blocks and one XOR parity block per group, so that a reader rebuilds one damaged block per
// group.
//
// Group: 'RDCY', N data blocks, the parity block. Checked block: 'SCB2', fill count F, 2,024
// payload bytes (data in the first F), MD5 of the payload and the 4 bytes of F. The parity block
// holds the XOR of the fill counts and of the payloads.
#include <vector>

#include "maintenance/archive/VArchiveLayer.h"

class VSecuredBlock : public nexa::VObject {
 public:
  explicit VSecuredBlock(nexa::sLONG blockSize = 2048);
  nexa::sLONG GetPayloadSize() const { return fPayloadSize; }
  nexa::sLONG GetFill() const { return fFill; }
  void SetFill(nexa::sLONG fill) { fFill = fill; }
  const nexa::uBYTE* GetPayload() const { return fPayload.data(); }
  nexa::uBYTE* GetPayload() { return fPayload.data(); }
  nexa::uWORD GetCounter() const { return fCounter; }
  // Appends up to the free payload space from `data`: the bytes taken. A block at fill 0 starts
  // anew (counter + 1, payload cleared).
  nexa::sLONG Fill(const nexa::uBYTE* data, nexa::sLONG length);
  // Writes the block and starts over at fill 0.
  nexa::VError WriteTo(nexa::VStream* stream);

 private:
  nexa::sLONG fPayloadSize;
  std::vector<nexa::uBYTE> fPayload;
  nexa::sLONG fFill = 0;
  nexa::uWORD fCounter = 0;
};

class VSecuredChecksumBlock : public nexa::VObject {
 public:
  explicit VSecuredChecksumBlock(nexa::sLONG blockSize = 2048);
  void Add(const VSecuredBlock& block);
  nexa::VError WriteTo(nexa::VStream* stream);
  void Clear();
  nexa::sLONG GetCount() const { return fCount; }

 private:
  nexa::sLONG fPayloadSize;
  std::vector<nexa::uBYTE> fPayload;
  nexa::sLONG fCount = 0;
  nexa::uLONG fFillXor = 0;
};

class VRedundancyStream : public VArchiveLayer {
 public:
  static constexpr nexa::sLONG kBlockSize = 2048;
  static constexpr nexa::sLONG kPayloadSize = 2024;

  VRedundancyStream(nexa::VStream* lower, nexa::sLONG blocksPerGroup);  // lower not owned
  ~VRedundancyStream() override;

  // The bytes a group of N data blocks takes on disk.
  static nexa::sLONG8 GroupSize(nexa::sLONG blocksPerGroup) { return 4 + nexa::sLONG8(kBlockSize) * (blocksPerGroup + 1); }

 protected:
  QZ_STREAM_TRANSFER_OVERRIDES;
  nexa::VError DoFlush() override;

 private:
  nexa::VError WriteStaged(nexa::sLONG fill);
  nexa::VError ReadGroup(bool* outEnd);

  nexa::sLONG fN;
  VSecuredBlock fBlock;
  VSecuredChecksumBlock fParity;
  std::vector<nexa::uBYTE> fStaging;
  nexa::sLONG fStaged = 0;
  std::vector<nexa::uBYTE> fGroup;
  std::vector<nexa::uBYTE> fGroupData;
  size_t fNext = 0;
  size_t fEnd = 0;
};
