#include "legacy/toolbox/graphics/MacPackBits.h"

#include <algorithm>

void MacPackBitsEncode(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
  size_t at = 0;
  while (at < size) {
    size_t run = 1;
    while (at + run < size && run < 128 && data[at + run] == data[at]) ++run;
    if (run >= 3) {
      out.push_back(uint8_t(1 - int(run)));
      out.push_back(data[at]);
      at += run;
      continue;
    }
    // Literals up to the next run of three.
    size_t end = at;
    while (end < size && end - at < 128) {
      if (end + 2 < size && data[end] == data[end + 1] && data[end] == data[end + 2]) break;
      ++end;
    }
    out.push_back(uint8_t(end - at - 1));
    out.insert(out.end(), data + at, data + end);
    at = end;
  }
}

namespace {

// Packets over items of `item` bytes.
long DecodeItems(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize, size_t item) {
  size_t read = 0, written = 0;
  while (written < outSize) {
    if (read >= inSize) return -1;
    const int8_t count = int8_t(in[read++]);
    if (count == -128) continue;
    if (count >= 0) {
      const size_t literal = (size_t(count) + 1) * item;
      if (read + literal > inSize || written + literal > outSize) return -1;
      std::copy(in + read, in + read + literal, out + written);
      read += literal;
      written += literal;
    } else {
      const size_t repeat = size_t(1 - count);
      if (read + item > inSize || written + repeat * item > outSize) return -1;
      for (size_t i = 0; i < repeat; ++i, written += item) std::copy(in + read, in + read + item, out + written);
      read += item;
    }
  }
  return long(read);
}

}  // namespace

long MacPackBitsDecode(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
  return DecodeItems(in, inSize, out, outSize, 1);
}

long MacPackBitsDecodeWords(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
  return DecodeItems(in, inSize, out, outSize, 2);
}
