#pragma once
// Byte order helpers. Stored formats are either big-endian or in the writer's order; these turn
// one into the other.
#include <bit>

#include "platform/fundus/Kernel.h"

namespace nexa {

constexpr bool kHostIsLittleEndian = std::endian::native == std::endian::little;

inline uWORD ByteSwapWord(uWORD v) { return __builtin_bswap16(v); }
inline uLONG ByteSwapLong(uLONG v) { return __builtin_bswap32(v); }
inline uLONG8 ByteSwapLong8(uLONG8 v) { return __builtin_bswap64(v); }

// The low `bytes` bytes of v, least significant first, whatever the host's order.
inline void PutLittleEndian(uBYTE* p, uLONG8 v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = uBYTE(v >> (8 * i));
}
inline uLONG8 GetLittleEndian(const uBYTE* p, int bytes) {
  uLONG8 v = 0;
  for (int i = 0; i < bytes; ++i) v |= uLONG8(p[i]) << (8 * i);
  return v;
}

// In place, element by element.
void ByteSwapWords(void* words, VSize count);
void ByteSwapLongs(void* longs, VSize count);
void ByteSwapLong8s(void* longs, VSize count);

}  // namespace nexa
