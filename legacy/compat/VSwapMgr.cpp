#include "legacy/compat/VSwapMgr.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

using nexa::sLONG;

namespace {

constexpr uint16_t kMarker1 = 0x5645;
constexpr uint16_t kLineHeaderSize = 16;

class Swapper {
 public:
  Swapper(uint8_t* data, sLONG size, bool reading) : fData(data), fSize(size), fReading(reading) {}

  bool Has(sLONG offset, sLONG count) const { return offset >= 0 && count >= 0 && offset <= fSize - count; }

  // Swaps the 16-bit word at offset and answers its value in this machine's order.
  bool Word(sLONG offset, uint16_t* value = nullptr) {
    if (!Has(offset, 2)) return false;
    uint16_t before;
    std::memcpy(&before, fData + offset, 2);
    uint16_t after = uint16_t((before >> 8) | (before << 8));
    std::memcpy(fData + offset, &after, 2);
    if (value) *value = fReading ? after : before;
    return true;
  }

  bool Long(sLONG offset) {
    if (!Has(offset, 4)) return false;
    std::swap(fData[offset], fData[offset + 3]);
    std::swap(fData[offset + 1], fData[offset + 2]);
    return true;
  }

  uint8_t Byte(sLONG offset) const { return fData[offset]; }

  // Swaps one line's tokens in [start, end); false when a token runs past the end.
  bool Tokens(sLONG start, sLONG end) {
    sLONG t = start;
    while (t + 2 <= end) {
      uint8_t kind = Byte(t);
      sLONG size = 2;
      switch (kind) {
        case 0:
          size = 4;
          break;
        case 1:
        case 13:
          size = 4;
          if (!Word(t + 2)) return false;
          break;
        case 2: {
          if (t + 4 > end) return false;
          uint8_t type = Byte(t + 2);
          switch (type) {
            case 0:
              if (t + 5 > end) return false;
              size = (Byte(t + 4) + 2) / 2 * 2 + 4;
              break;
            case 1:
              size = 14;  // big-endian in every order
              break;
            case 4:
              size = 10;
              if (t + size > end || !Word(t + 4) || !Word(t + 6) || !Word(t + 8)) return false;
              break;
            case 9:
            case 11:
              size = 8;
              if (t + size > end || !Long(t + 4)) return false;
              break;
            case 25:
              size = 12;
              if (t + size > end || !Long(t + 4) || !Long(t + 8)) return false;
              break;
            default:
              return true;  // no size rule: the rest of the line is not walked
          }
          break;
        }
        case 3: {
          uint16_t levels = 0;
          if (t + 8 > end || !Word(t + 2) || !Word(t + 4) || !Word(t + 6, &levels)) return false;
          size = 8 + 2 * sLONG(levels);
          if (t + size > end) return false;
          for (sLONG i = 0; i < levels; ++i) Word(t + 8 + 2 * i);
          break;
        }
        case 9:
        case 11:
        case 22:
        case 26:
        case 35:
        case 36:
        case 41:
          if (t + 3 > end) return false;
          size = (Byte(t + 2) + 2) / 2 * 2 + 2;
          break;
        case 23:
        case 27:
        case 39:
          if (t + 5 > end) return false;
          size = (Byte(t + 4) + 2) / 2 * 2 + 4;
          break;
        case 10:
        case 40:
          return true;
        default:
          if (kind > 41) return true;
          break;
      }
      if (t + size > end) return false;
      t += size;
    }
    return true;
  }

  bool Blob(sLONG* endOffset) {
    uint16_t count = 0;
    bool ok = Word(0) && Word(2) && Word(4) && Word(6) && Word(8, &count);
    sLONG pos = 10;
    sLONG lines = std::abs(sLONG(int16_t(count)));
    for (sLONG i = 0; ok && i < lines; ++i) {
      uint16_t lineSize = 0;
      // Size word, then the header's words (bytes 6 and 7 are single bytes).
      if (!Word(pos, &lineSize) || lineSize < kLineHeaderSize + 2 || !Has(pos + 2, lineSize)) {
        ok = false;
        break;
      }
      sLONG header = pos + 2;
      uint16_t length = 0;
      Word(header);
      Word(header + 2, &length);
      Word(header + 4);
      for (sLONG w = 8; w < kLineHeaderSize; w += 2) Word(header + w);
      sLONG tokens = header + kLineHeaderSize;
      sLONG tokensEnd = tokens + int16_t(length);
      if (int16_t(length) < 0 || tokensEnd > header + lineSize) {
        ok = false;
        break;
      }
      ok = Tokens(tokens, tokensEnd);
      pos = header + lineSize;
    }
    if (endOffset) *endOffset = pos;
    return ok;
  }

 private:
  uint8_t* fData;
  sLONG fSize;
  bool fReading;
};

}  // namespace

bool VSwapMgr::SwapTokenBlob(void* data, sLONG size, bool readingOtherOrder, sLONG* endOffset) {
  if (!data || size < 10) return false;
  Swapper swapper(static_cast<uint8_t*>(data), size, readingOtherOrder);
  return swapper.Blob(endOffset);
}

bool SwapByTemplate(sLONG templateId, sLONG size, void* data) {
  if (templateId != kSwapTemplateTokens || !data || size < 2) return false;
  uint16_t first;
  std::memcpy(&first, data, 2);
  bool reading = first != kMarker1;  // our own marker reads as it is
  return VSwapMgr::SwapTokenBlob(data, size, reading);
}

nexa::sWORD SwapLegacyStructure(sLONG templateId, void* data, sLONG flag, sLONG* endOffset, sLONG limit) {
  if (templateId != kSwapTemplateTokens || flag == -1 || !data) return 0;
  sLONG size = limit < 0 ? std::numeric_limits<sLONG>::max() : limit;
  return VSwapMgr::SwapTokenBlob(data, size, flag == 1, endOffset) ? 0 : kSwapTemplateOverrun;
}
