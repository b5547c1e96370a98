#pragma once
// Records of the chart document are byte images laid out as the stored file lays them out;
// fields are read and written at their offsets in the machine's byte order.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qzchart {

using Bytes = std::vector<uint8_t>;

template <class T>
inline T GetAt(const uint8_t* record, size_t offset) {
  T v;
  std::memcpy(&v, record + offset, sizeof v);
  return v;
}
template <class T>
inline void SetAt(uint8_t* record, size_t offset, T v) {
  std::memcpy(record + offset, &v, sizeof v);
}

inline void Swap16At(uint8_t* p) { std::swap(p[0], p[1]); }
inline void Swap32At(uint8_t* p) {
  std::swap(p[0], p[3]);
  std::swap(p[1], p[2]);
}
inline uint32_t Swap32(uint32_t v) { return __builtin_bswap32(v); }

// A Block of the stream: absent (length -1), or the bytes (possibly none). A text block keeps
// the UTF-8 form of its text when the stored Mac Roman bytes cannot hold it (ChartTexts.h).
struct Block {
  bool present = false;
  Bytes bytes;
  std::string unicode;
  static Block Of(const Bytes& b) { return Block{true, b, {}}; }
  bool operator==(const Block&) const = default;
};

// Pen and fill attributes (16 and 14 bytes: mode, reserved byte, colour, pattern or shade,
// and the pen's width at +14).
constexpr size_t kPenSize = 16, kFillSize = 14;
void SwapPenAttributes(uint8_t* pen);
void SwapFillAttributes(uint8_t* fill);

}  // namespace qzchart
