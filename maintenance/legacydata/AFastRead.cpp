#include "maintenance/legacydata/AFastRead.h"

#include <algorithm>
#include <cstring>

#include "maintenance/legacydata/LegacyDataErrors.h"

using namespace nexa;

AFastRead::AFastRead(VFileDesc* desc, sLONG size) : fDesc(desc) {
  fPages = std::max<sLONG>(1, (size + kPageSize - 1) / kPageSize);
  if (fDesc) {
    fFileSize = std::max<sLONG8>(0, fDesc->GetSize());
    fBuffer.resize(size_t(fPages) * kPageSize);
  }
}

sLONG AFastRead::Read(void* destination, sLONG length) {
  fLastError = VE_OK;
  if (!fDesc || length <= 0 || fPos < 0) {
    if (!fDesc || fPos < 0) fLastError = kLegacyReadPastEnd;
    return 0;
  }
  if (!fBuffer.empty() && length <= (fPages - 1) * kPageSize) {
    if (fPos < fWindowStart || fPos + length > fWindowStart + fWindowValid) {
      fWindowStart = fPos / kPageSize * kPageSize;
      const sLONG8 wanted = std::min<sLONG8>(sLONG8(fPages) * kPageSize, std::max<sLONG8>(0, fFileSize - fWindowStart));
      VSize got = 0;
      fDesc->GetDataAtPos(fBuffer.data(), VSize(wanted), fWindowStart, &got);
      fWindowValid = sLONG(got);
    }
    const sLONG8 available = std::max<sLONG8>(0, fWindowStart + fWindowValid - fPos);
    sLONG delivered = length;
    if (available < length) {
      delivered = sLONG(available);
      fLastError = kLegacyReadPastEnd;
    }
    if (destination && delivered > 0) std::memcpy(destination, fBuffer.data() + (fPos - fWindowStart), size_t(delivered));
    fPos += delivered;
    fFurthest = std::max(fFurthest, fPos);
    return delivered;
  }
  VSize got = 0;
  if (destination) {
    fDesc->GetDataAtPos(destination, VSize(length), fPos, &got);
  } else {
    got = VSize(std::clamp<sLONG8>(fFileSize - fPos, 0, length));
  }
  if (sLONG(got) < length) fLastError = kLegacyReadPastEnd;
  fPos += sLONG8(got);
  fFurthest = std::max(fFurthest, fPos);
  return sLONG(got);
}
