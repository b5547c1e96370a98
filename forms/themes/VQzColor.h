#pragma once
// A colour of the themed control rendering: 24-bit RGB and the palette index it came from
// (-1: no colour).
#include "platform/fundus/Kernel.h"

class VQzColor {
 public:
  VQzColor() = default;  // black, palette index 0

  void FromRGB(nexa::sLONG rgb);  // red in the high byte
  nexa::sLONG GetRGB() const;
  uint8_t GetRed() const { return fRed; }
  uint8_t GetGreen() const { return fGreen; }
  uint8_t GetBlue() const { return fBlue; }
  nexa::sLONG GetPaletteIndex() const { return fPaletteIndex; }
  void SetPaletteIndex(nexa::sLONG index) { fPaletteIndex = index; }

 private:
  uint8_t fRed = 0, fGreen = 0, fBlue = 0;
  nexa::sLONG fPaletteIndex = 0;
};

struct VQzColorPair {
  VQzColor foreground;
  VQzColor background;
};

// The language's colour codes as colours; "no colour" (1000, 1001) has palette index -1.
void ColorCodesToColors(nexa::sWORD foregroundCode, nexa::sWORD backgroundCode, VQzColorPair& out);
