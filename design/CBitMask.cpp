#include "design/CBitMask.h"

using namespace nexa;

CBitMask::CBitMask(sLONG bitCount)
    : fBitCount(bitCount > 0 ? bitCount : 0), fBytes(size_t((fBitCount + 7) / 8), 0) {}

CBitMask::~CBitMask() = default;

void CBitMask::DebugDump(VString& out) const {
  out = VString::Printf("CBitMask of %d bits", int(fBitCount));
}

void CBitMask::Set(sLONG bit) {
  if (bit >= 0 && bit < fBitCount) fBytes[size_t(bit / 8)] |= uint8_t(0x80 >> (bit % 8));
}

void CBitMask::SetRange(sLONG first, sLONG count) {
  for (sLONG i = 0; i < count; ++i) Set(first + i);
}

bool CBitMask::Test(sLONG bit) const {
  if (bit < 0 || bit >= fBitCount || fBytes.empty()) return false;
  return (fBytes[size_t(bit / 8)] & (0x80 >> (bit % 8))) != 0;
}
