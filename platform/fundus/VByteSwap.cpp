#include "platform/fundus/VByteSwap.h"

#include <cstring>

namespace nexa {

// memcpy keeps unaligned buffers legal.
template <class T, T (*Swap)(T)>
static void SwapArray(void* data, VSize count) {
  auto* p = static_cast<unsigned char*>(data);
  for (VSize i = 0; i < count; ++i, p += sizeof(T)) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    v = Swap(v);
    std::memcpy(p, &v, sizeof(T));
  }
}

void ByteSwapWords(void* words, VSize count) { SwapArray<uWORD, ByteSwapWord>(words, count); }
void ByteSwapLongs(void* longs, VSize count) { SwapArray<uLONG, ByteSwapLong>(longs, count); }
void ByteSwapLong8s(void* longs, VSize count) { SwapArray<uLONG8, ByteSwapLong8>(longs, count); }

}  // namespace nexa
