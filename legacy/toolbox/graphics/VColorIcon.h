#pragma once
// The layout of a colour icon resource ('cicn', big-endian as stored): a pixel map record (50
// bytes), the mask's and the one-bit icon's bit map records (14 bytes each), a handle field, then
// the mask's rows, the icon's rows, the colour table and the pixel rows. Icons come from resource
// files and plug-ins, so every size is checked against the bytes before anything is read, and a
// side is at most 256 pixels.
#include <cstddef>
#include <vector>

#include "legacy/toolbox/core/OldTypes.h"

namespace oldbox {

constexpr sLONG kMaxColorIconSide = 256;
// Bitmaps made from pictures and maps hold at most this many pixels: the sizes come from the
// data, and a lying one must not make an allocation of gigabytes.
constexpr sLONG8 kMaxPicturePixels = 64 * 1024 * 1024;

// A Mac bit map or pixel map over bytes of known length (rows top down).
struct VMacBitMap {
  const uBYTE* bits = nullptr;
  size_t size = 0;  // the bytes bits may be read from
  uWORD rowBytes = 0;  // with its flag bits
  sWORD top = 0, left = 0, bottom = 0, right = 0;
};

struct VMacPixMap : VMacBitMap {
  sWORD packType = 0;
  sWORD pixelType = 0, pixelSize = 0, componentCount = 0, componentSize = 0;
  // The colour table's entries (value, red, green, blue: 16-bit big-endian each).
  const uBYTE* colors = nullptr;
  sLONG colorCount = 0;
};

struct VColorIconLayout {
  VMacPixMap pixels;
  VMacBitMap mask;
  VMacBitMap icon;
};

// False when the bytes are not a colour icon; otherwise the three maps, pointing into the bytes.
bool ReadColorIconLayout(const uBYTE* data, size_t size, VColorIconLayout& out);

// The bytes of an 8-bit colour icon of w × h: pixel indexes, one flag per pixel for both the
// mask and the one-bit form, and colour table entries of (value, red, green, blue).
std::vector<uBYTE> MakeColorIconData(sLONG w, sLONG h, const std::vector<uBYTE>& indexes, const std::vector<bool>& mask,
                                     const std::vector<std::vector<uWORD>>& table);

}  // namespace oldbox
