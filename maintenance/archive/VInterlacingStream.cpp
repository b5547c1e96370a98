#include "maintenance/archive/VInterlacingStream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "maintenance/archive/ArchiveFormat.h"

using namespace nexa;
using namespace archive;

namespace {
constexpr sLONG kMatrixHeader = 12;
}

VInterlacingStream::VInterlacingStream(VStream* lower, sLONG step)
    : VArchiveLayer(lower), fStep(std::max<sLONG>(1, step)), fSlots(3 * std::max<sLONG>(1, step) + 1) {}

VInterlacingStream::~VInterlacingStream() { CloseAny(); }

VError VInterlacingStream::Allocate() {
  try {
    fSlice.assign(kSliceSize, 0);
    fMatrix.assign(kMatrixHeader + size_t(fSlots) * kSliceSize, 0);
  } catch (const std::bad_alloc&) {
    return kErrMemory;
  }
  fSlot = fPlaced = fPlacedBytes = fSliceLength = 0;
  fMatrices = 0;
  fNext = fEnd = 0;
  return VE_OK;
}

VError VInterlacingStream::DoOpenWriting() {
  if (!fLower) return kErrNoStream;
  if (VError err = Allocate(); err != VE_OK) return err;
  return fLower->OpenWriting();
}

VError VInterlacingStream::DoOpenReading() {
  if (!fLower) return kErrNoStream;
  if (VError err = Allocate(); err != VE_OK) return err;
  try {
    fOrdered.assign(size_t(fSlots) * kSliceSize, 0);
  } catch (const std::bad_alloc&) {
    return kErrMemory;
  }
  return fLower->OpenReading();
}

VError VInterlacingStream::DoCloseWriting(bool) {
  std::vector<uBYTE>().swap(fSlice);
  std::vector<uBYTE>().swap(fMatrix);
  return fLower && fLower->IsWriting() ? fLower->CloseWriting() : VE_OK;
}

VError VInterlacingStream::DoCloseReading() {
  std::vector<uBYTE>().swap(fSlice);
  std::vector<uBYTE>().swap(fMatrix);
  std::vector<uBYTE>().swap(fOrdered);
  return fLower && fLower->IsReading() ? fLower->CloseReading() : VE_OK;
}

void VInterlacingStream::PlaceSlice(sLONG length) {
  std::memcpy(fMatrix.data() + kMatrixHeader + size_t(fSlot) * kSliceSize, fSlice.data(), size_t(length));
  ++fPlaced;
  fPlacedBytes += length;
  fSlot = sLONG((sLONG8(fPlaced) * fStep) % fSlots);
  fSliceLength = 0;
  std::fill(fSlice.begin(), fSlice.end(), 0);
}

VError VInterlacingStream::WriteMatrix(sLONG length) {
  PutLE32(fMatrix.data(), kTagMatrix);
  PutLE32(fMatrix.data() + 4, ++fMatrices);
  PutLE32(fMatrix.data() + 8, uLONG(length));
  VError err = fLower->PutData(fMatrix.data(), fMatrix.size());
  std::fill(fMatrix.begin(), fMatrix.end(), 0);
  fSlot = fPlaced = fPlacedBytes = 0;
  return err;
}

VError VInterlacingStream::DoPutData(const void* data, VSize count) {
  if (fSlice.empty()) return kErrNoStream;
  const uBYTE* bytes = static_cast<const uBYTE*>(data);
  while (count > 0) {
    VSize take = std::min<VSize>(count, VSize(kSliceSize - fSliceLength));
    std::memcpy(fSlice.data() + fSliceLength, bytes, take);
    fSliceLength += sLONG(take);
    bytes += take;
    count -= take;
    if (fSliceLength < kSliceSize) continue;
    PlaceSlice(kSliceSize);
    if (fPlaced == fSlots)
      if (VError err = WriteMatrix(fPlacedBytes); err != VE_OK) return err;
  }
  return VE_OK;
}

VError VInterlacingStream::DoFlush() {
  if (fSlice.empty()) return VE_OK;
  if (fSliceLength > 0) PlaceSlice(fSliceLength);
  if (fPlaced > 0)
    if (VError err = WriteMatrix(fPlacedBytes); err != VE_OK) return err;
  return fLower->Flush();
}

VError VInterlacingStream::ReadMatrix(bool* outEnd) {
  *outEnd = false;
  VSize got = 0;
  VError err = fLower->GetData(fMatrix.data(), fMatrix.size(), &got);
  if (got == 0 && err == VE_STREAM_EOF) {
    *outEnd = true;
    return VE_OK;
  }
  if (got < fMatrix.size()) return err != VE_OK && err != VE_STREAM_EOF ? err : kErrDamaged;  // cut short
  uLONG length = GetLE32(fMatrix.data() + 8);
  // Nothing of a matrix that is not one, or that claims more than it holds, is delivered.
  if (!IsTag(GetLE32(fMatrix.data()), kTagMatrix) || length > uLONG(fSlots) * kSliceSize) return kErrDamaged;
  for (sLONG i = 0; sLONG8(i) * kSliceSize < sLONG8(length); ++i) {
    sLONG slot = sLONG((sLONG8(i) * fStep) % fSlots);
    std::memcpy(fOrdered.data() + size_t(i) * kSliceSize, fMatrix.data() + kMatrixHeader + size_t(slot) * kSliceSize,
                kSliceSize);
  }
  fNext = 0;
  fEnd = length;
  return VE_OK;
}

VError VInterlacingStream::DoGetData(void* buffer, VSize* ioCount) {
  if (fOrdered.empty()) return kErrNoStream;
  return Serve(buffer, ioCount, fOrdered, fNext, fEnd, [this](bool* end) { return ReadMatrix(end); });
}
