#include "language/interpreter/CompiledCodeHeader.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uLONG;
using nexa::uWORD;

uLONG ReadLE32(const uint8_t* p) { return uLONG(p[0]) | uLONG(p[1]) << 8 | uLONG(p[2]) << 16 | uLONG(p[3]) << 24; }
uWORD ReadLE16(const uint8_t* p) { return uWORD(p[0] | p[1] << 8); }
sLONG ReadBE32(const uint8_t* p) { return sLONG(uLONG(p[0]) << 24 | uLONG(p[1]) << 16 | uLONG(p[2]) << 8 | uLONG(p[3])); }
sWORD ReadBE16(const uint8_t* p) { return sWORD(uWORD(p[0] << 8 | p[1])); }

void WriteLE32(uint8_t* p, uLONG value) {
  p[0] = uint8_t(value);
  p[1] = uint8_t(value >> 8);
  p[2] = uint8_t(value >> 16);
  p[3] = uint8_t(value >> 24);
}

uint32_t CompiledCodeSum(const uint8_t* bytes, size_t size) {
  uint32_t sum = 2166136261u;
  for (size_t i = 0; i < size; ++i) sum = (sum ^ bytes[i]) * 16777619u;
  return sum;
}
