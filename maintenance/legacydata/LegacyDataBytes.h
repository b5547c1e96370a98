#pragma once
// Unaligned loads of the machine-order words of the legacy data readers' buffers.
#include <cstring>

#include "platform/fundus/Kernel.h"

inline nexa::uWORD LegacyLoadU16(const nexa::uBYTE* p) {
  nexa::uWORD v;
  std::memcpy(&v, p, 2);
  return v;
}
inline nexa::uLONG LegacyLoadU32(const nexa::uBYTE* p) {
  nexa::uLONG v;
  std::memcpy(&v, p, 4);
  return v;
}
