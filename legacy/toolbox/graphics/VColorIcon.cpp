#include "legacy/toolbox/graphics/VColorIcon.h"

#include <initializer_list>

namespace oldbox {

namespace {

constexpr size_t kPixMapSize = 50, kBitMapSize = 14, kIconHeader = kPixMapSize + 2 * kBitMapSize + 4;

uWORD Word(const uBYTE* p) { return uWORD(p[0] << 8 | p[1]); }

// A map record's row bytes and bounds, at its row bytes field; false for a negative or
// oversized side, or rows too short for the width at that depth.
bool ReadMap(const uBYTE* at, uWORD rowMask, sLONG depth, VMacBitMap& out) {
  out.rowBytes = Word(at);
  out.top = sWORD(Word(at + 2));
  out.left = sWORD(Word(at + 4));
  out.bottom = sWORD(Word(at + 6));
  out.right = sWORD(Word(at + 8));
  const sLONG width = sLONG(out.right) - out.left, height = sLONG(out.bottom) - out.top;
  if (width < 0 || height < 0 || width > kMaxColorIconSide || height > kMaxColorIconSide) return false;
  return sLONG8(out.rowBytes & rowMask) * 8 >= sLONG8(width) * depth;
}

size_t RowsSize(const VMacBitMap& map, uWORD rowMask) {
  return size_t(map.rowBytes & rowMask) * size_t(sLONG(map.bottom) - map.top);
}

}  // namespace

bool ReadColorIconLayout(const uBYTE* data, size_t size, VColorIconLayout& out) {
  out = VColorIconLayout();
  if (!data || size < kIconHeader) return false;
  VMacPixMap& pixels = out.pixels;
  pixels.packType = sWORD(Word(data + 14));
  pixels.pixelType = sWORD(Word(data + 30));
  pixels.pixelSize = sWORD(Word(data + 32));
  pixels.componentCount = sWORD(Word(data + 34));
  pixels.componentSize = sWORD(Word(data + 36));
  switch (pixels.pixelSize) {
    case 1: case 2: case 4: case 8: case 16: case 32: break;
    default: return false;
  }
  if (!ReadMap(data + 4, 0x3FFF, pixels.pixelSize, pixels) || !ReadMap(data + kPixMapSize + 4, 0x7FFF, 1, out.mask) ||
      !ReadMap(data + kPixMapSize + kBitMapSize + 4, 0x7FFF, 1, out.icon))
    return false;
  size_t at = kIconHeader;
  for (VMacBitMap* map : {&out.mask, &out.icon}) {
    const size_t rows = RowsSize(*map, 0x7FFF);
    if (size - at < rows) return false;
    map->bits = data + at;
    map->size = rows;
    at += rows;
  }
  if (size - at < 8) return false;
  pixels.colorCount = sLONG(Word(data + at + 6)) + 1;
  if (pixels.colorCount > 256 || size_t(size - at - 8) < size_t(pixels.colorCount) * 8) return false;
  pixels.colors = data + at + 8;
  at += 8 + size_t(pixels.colorCount) * 8;
  // Icons keep their pixel rows unpacked.
  const size_t rows = RowsSize(pixels, 0x3FFF);
  if (size - at < rows) return false;
  pixels.bits = data + at;
  pixels.size = rows;
  return true;
}

}  // namespace oldbox
