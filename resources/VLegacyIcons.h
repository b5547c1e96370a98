#pragma once
// Pictures of legacy resources that the codecs do not read: colour icons ('cicn') and QuickDraw
// pictures with a 'MASK' of the same id.
//
// A 'cicn' is, big-endian: a pixel map record (50 bytes: row bytes with the top two bits as
// flags, bounds, pixel size at 32), the mask's and the one-bit icon's bitmap records (14 bytes
// each: row bytes at 4, bounds at 6), a handle field (4), then the mask's rows, the one-bit
// icon's rows, the colour table (seed, flags, entry count minus one, entries of value and 16-bit
// red, green, blue) and the pixel rows: indexes of 1, 2, 4 or 8 bits, or direct colours of 16 bits
// (5 each of red, green, blue) or 32 (a pad byte, red, green, blue). A 'MASK' is a bitmap record without its address (row
// bytes, bounds) followed by its rows; a set bit keeps the picture's pixel.
#include <vector>

#include "platform/fundus/VString.h"

namespace nexa {
class VPicture;
}

// A colour icon rearranged for drawing: one premultiplied ARGB word per pixel, rows top down.
struct VPreparedColorIcon {
  nexa::sLONG width = 0, height = 0;
  std::vector<nexa::uLONG> pixels;
};

// False when the bytes are not a colour icon: every size and count is checked against the
// bytes present, and icons are at most 256 pixels a side.
bool PrepareColorIcon(const std::vector<nexa::uBYTE>& cicn, VPreparedColorIcon& out);
// A new picture (the caller owns it); null for an empty icon.
nexa::VPicture* NewPictureFromColorIcon(const VPreparedColorIcon& icon);
// The QuickDraw picture with the pixels outside the mask made transparent (the caller owns it);
// null when the picture cannot be drawn here or the mask is malformed.
nexa::VPicture* MakeMaskedPicture(const std::vector<nexa::uBYTE>& pict, const std::vector<nexa::uBYTE>& mask);
// The first QuickDraw picture kept where the second, its mask, is painted dark: black keeps a
// pixel, white or nothing painted leaves it out, greys keep part of it. Null when either
// is empty or cannot be drawn here (the caller owns the picture).
nexa::VPicture* MaskedPictureToPicture(const std::vector<nexa::uBYTE>& pict, const std::vector<nexa::uBYTE>& maskPict);
