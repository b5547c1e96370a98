#include "forms/RotatingXorChecksum.h"

namespace {

nexa::uLONG RotateLeft(nexa::uLONG value) { return (value << 1) | (value >> 31); }

}  // namespace

nexa::uLONG ComputeRotatingXorChecksum(const void* bytes, nexa::sLONG8 length) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  nexa::uLONG value = 0;
  nexa::sLONG8 i = 0;
  for (; i + 4 <= length; i += 4) {
    nexa::uLONG group = nexa::uLONG(p[i]) << 24 | nexa::uLONG(p[i + 1]) << 16 | nexa::uLONG(p[i + 2]) << 8 | p[i + 3];
    value = RotateLeft(value ^ group);
  }
  for (; i < length; ++i) value = RotateLeft(value ^ p[i]);
  return value;
}
