#pragma once
// The form in which an area's object lives in its picture or BLOB field: a placeholder picture
// (so the field still reads as a picture), the object's storage, its icon when it shows as an
// icon, then a 30-byte trailer of the four sizes, the kind and the marker "~ELO". Little-endian.
#include <cstddef>
#include <cstdint>
#include <vector>

struct OleStoredValue {
  std::vector<uint8_t> placeholder, storage, iconRecord, iconBits;
  int32_t kind = 1;  // 1 an embedded object, 2 a static picture
};

constexpr size_t kOleTrailerSize = 30;

// Little-endian 32-bit numbers of the stored forms.
inline void PutLE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
inline uint32_t GetLE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::vector<uint8_t> BuildOleStoredValue(const OleStoredValue& value);
// False for bytes shorter than 31, without the marker, or whose sizes do not fit before the
// trailer; `out` is then untouched.
bool ParseOleStoredValue(const uint8_t* bytes, size_t size, OleStoredValue& out);
