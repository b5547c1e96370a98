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

}  // namespace qzchart
