#pragma once
// The bytes of a QuickDraw picture as its writers put them: big-endian words, longs and
// rectangles, the handle's first ten bytes in the machine's order, packed rows and pixel maps.
#include <vector>

#include "legacy/toolbox/core/OldTypes.h"
#include "legacy/toolbox/graphics/MacPackBits.h"

namespace oldbox {

constexpr uLONG kPictResolution = 0x00480000;  // 72 dpi, 16.16

class VPictBytes {
 public:
  std::vector<uBYTE> bytes;
  void Word(uLONG v) {
    bytes.push_back(uBYTE(v >> 8));
    bytes.push_back(uBYTE(v));
  }
  void Long(uLONG v) {
    Word(v >> 16);
    Word(v & 0xFFFF);
  }
  void Rect(sLONG top, sLONG left, sLONG bottom, sLONG right) {
    for (sLONG v : {top, left, bottom, right}) Word(uLONG(v));
  }
  // The machine's order, for the handle's first ten bytes.
  void NativeWord(sLONG v) {
    const sWORD word = sWORD(v);
    const auto* raw = reinterpret_cast<const uBYTE*>(&word);
    bytes.insert(bytes.end(), raw, raw + 2);
  }
  // A packed row behind its count: one byte, or 16 bits for rows over 250 bytes.
  void PackedRow(const uBYTE* row, size_t size, sLONG rowBytes) {
    std::vector<uBYTE> packed;
    MacPackBitsEncode(row, size, packed);
    if (rowBytes > 250) Word(uLONG(packed.size()));
    else bytes.push_back(uBYTE(packed.size()));
    bytes.insert(bytes.end(), packed.begin(), packed.end());
  }
  // The pixel map fields after the bounds, to the reserved long.
  void PixMap(uWORD packType, uWORD pixelType, uWORD pixelSize, uWORD count, uWORD componentSize) {
    Word(0);  // version
    Word(packType);
    Long(0);  // pack size
    Long(kPictResolution);
    Long(kPictResolution);
    Word(pixelType);
    Word(pixelSize);
    Word(count);
    Word(componentSize);
    Long(0);  // plane bytes
    Long(0);  // colour table
    Long(0);  // reserved
  }
};

}  // namespace oldbox
