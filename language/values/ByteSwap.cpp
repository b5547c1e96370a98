#include "language/values/ByteSwap.h"

#include <cstring>
#include <utility>

using nexa::sLONG;
using nexa::uLONG;

void ByteSwapWordsCount(void* start, sLONG count) {
  auto* p = static_cast<uint8_t*>(start);
  for (sLONG i = 0; i < count; ++i, p += 2) std::swap(p[0], p[1]);
}

void ByteSwapLongsCount(void* start, sLONG count) {
  auto* p = static_cast<uint8_t*>(start);
  for (sLONG i = 0; i < count; ++i, p += 4) {
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
  }
}

void ByteSwapWordRangeCount(void* start, sLONG count) { ByteSwapWordsCount(start, count); }

void ByteSwapLongInPlace(void* value) { ByteSwapLongsCount(value, 1); }

void ByteSwapWords(void* begin, void* end) {
  ByteSwapWordsCount(begin, sLONG((static_cast<uint8_t*>(end) - static_cast<uint8_t*>(begin)) / 2));
}

void ByteSwapWordRange(void* begin, void* end) { ByteSwapWords(begin, end); }

void ByteSwapLongs(void* begin, void* end) {
  ByteSwapLongsCount(begin, sLONG((static_cast<uint8_t*>(end) - static_cast<uint8_t*>(begin)) / 4));
}

uLONG SwapLongValue(const void* value) {
  uLONG v;
  std::memcpy(&v, value, 4);
  return __builtin_bswap32(v);
}
