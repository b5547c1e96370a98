#pragma once
// The interlacing layer of a backup archive: the bytes in slices of 2,048, placed in matrices of
// M = 3K + 1 slots, slice n at slot (n * K) mod M, so that a run of bytes damaged on disk falls
// into many redundancy groups. Matrix: 'INTR', its number from 1, the data length L, the M slots.
#include <vector>

#include "maintenance/archive/VArchiveLayer.h"

class VInterlacingStream : public VArchiveLayer {
 public:
  static constexpr nexa::sLONG kSliceSize = 2048;

  VInterlacingStream(nexa::VStream* lower, nexa::sLONG step);  // lower not owned
  ~VInterlacingStream() override;

  nexa::sLONG GetSlots() const { return fSlots; }

 protected:
  QZ_STREAM_TRANSFER_OVERRIDES;
  nexa::VError DoFlush() override;

 private:
  nexa::VError Allocate();
  void PlaceSlice(nexa::sLONG length);
  nexa::VError WriteMatrix(nexa::sLONG length);
  nexa::VError ReadMatrix(bool* outEnd);

  nexa::sLONG fStep;
  nexa::sLONG fSlots;
  nexa::sLONG fSlot = 0;        // where the next slice goes
  nexa::sLONG fPlaced = 0;      // slices in the current matrix
  nexa::sLONG fPlacedBytes = 0; // data bytes in the current matrix
  nexa::uLONG fMatrices = 0;    // matrices written
  std::vector<nexa::uBYTE> fSlice;
  nexa::sLONG fSliceLength = 0;
  std::vector<nexa::uBYTE> fMatrix;
  std::vector<nexa::uBYTE> fOrdered;  // reading: the slices back in order
  size_t fNext = 0;
  size_t fEnd = 0;
};
