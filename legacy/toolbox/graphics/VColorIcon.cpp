#include "legacy/toolbox/graphics/VColorIcon.h"

#include <initializer_list>
#include <vector>

namespace oldbox {

namespace {

constexpr size_t kPixMapSize = 50, kBitMapSize = 14, kIconHeader = kPixMapSize + 2 * kBitMapSize + 4;

uWORD Word(const uBYTE* p) { return uWORD(p[0] << 8 | p[1]); }

struct BigEndian {
  std::vector<uBYTE> b;
  BigEndian& W(uLONG v) {
    b.push_back(uBYTE(v >> 8));
    b.push_back(uBYTE(v));
    return *this;
  }
  BigEndian& L(uLONG v) { return W(v >> 16).W(v & 0xFFFF); }
  BigEndian& Bounds(sLONG w, sLONG h) { return W(0).W(0).W(uLONG(h)).W(uLONG(w)); }
};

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

std::vector<uBYTE> MakeColorIconData(sLONG w, sLONG h, const std::vector<uBYTE>& indexes, const std::vector<bool>& mask,
                                     const std::vector<std::vector<uWORD>>& table) {
  BigEndian c;
  const sLONG pixelRow = (w + 1) / 2 * 2, bitRow = ((w + 15) / 16) * 2;
  c.L(0).W(0x8000 | uLONG(pixelRow)).Bounds(w, h).W(0).W(0).L(0).L(0x00480000).L(0x00480000);
  c.W(0).W(8).W(1).W(8).L(0).L(0).L(0);
  c.L(0).W(uLONG(bitRow)).Bounds(w, h);  // mask
  c.L(0).W(uLONG(bitRow)).Bounds(w, h);  // one-bit form
  c.L(0);
  for (int pass = 0; pass < 2; ++pass)
    for (sLONG y = 0; y < h; ++y)
      for (sLONG i = 0; i < bitRow; ++i) {
        uBYTE byte = 0;
        for (sLONG bit = 0; bit < 8; ++bit) {
          const sLONG x = i * 8 + bit;
          if (x < w && mask[size_t(y * w + x)]) byte |= uBYTE(0x80 >> bit);
        }
        c.b.push_back(byte);
      }
  c.L(0).W(0).W(uLONG(table.size() - 1));
  for (const auto& e : table) c.W(e[0]).W(e[1]).W(e[2]).W(e[3]);
  for (sLONG y = 0; y < h; ++y)
    for (sLONG x = 0; x < pixelRow; ++x) c.b.push_back(x < w ? indexes[size_t(y * w + x)] : 0);
  return c.b;
}

}  // namespace oldbox
