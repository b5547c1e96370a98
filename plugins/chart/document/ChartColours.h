#pragma once
// Colours of the chart plug-in: the packed 32-bit form (0xRRGGBB00) and 16-bit channels, and the
// eight classic colours of black-and-white displays.
#include <cstdint>

#include "platform/vuzorere/quickdraw/QuickDraw.h"

namespace qzchart {

vuzorere::QDColor RgbFromPacked(uint32_t packed);
uint32_t PackedFromRgb(const vuzorere::QDColor& rgb);
// The classic code of a colour that is exactly one of the eight, else 0.
int16_t ClassicColourOf(const vuzorere::QDColor& rgb);
// The colour of a classic code (black for an unknown code).
vuzorere::QDColor RgbOfClassic(int16_t code);
uint32_t PackedOfClassic(int16_t code);

// The colour table of the colour menus' grids, entries 1 to 256: a 6 x 6 x 6 cube from white
// without black, ramps of red, green, blue and grey, then black. 0 for an index outside.
inline constexpr int32_t kColourTableSize = 256;
uint32_t PackedOfColourTable(int32_t index);
// The entry of exactly that colour; 0 when the table has none.
int32_t ColourTableIndexOf(uint32_t packed);

}  // namespace qzchart
