#pragma once
// The colour value of the platform: a direct colour, or a palette colour (negative 16-bit index)
// that the themed painter resolves when drawing: -1 and -2 the automatic line and fill colours,
// -16 the transparent entry. Index 0 is a direct colour.
#include "platform/fundus/Kernel.h"

namespace nexa {
class VValueBag;
}

class VQzColor {
 public:
  VQzColor() = default;  // black, palette index 0
  explicit VQzColor(nexa::sWORD paletteIndex) : fPaletteIndex(paletteIndex) {}
  VQzColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255)
      : fRed(red), fGreen(green), fBlue(blue), fAlpha(alpha) {}

  void FromRGB(nexa::sLONG rgb);  // red in the high byte of the 24 bits
  nexa::sLONG GetRGB() const;
  uint8_t GetRed() const { return fRed; }
  uint8_t GetGreen() const { return fGreen; }
  uint8_t GetBlue() const { return fBlue; }
  uint8_t GetAlpha() const { return fAlpha; }
  nexa::sLONG GetPaletteIndex() const { return fPaletteIndex; }
  nexa::sWORD GetIndex() const { return nexa::sWORD(fPaletteIndex); }
  void SetPaletteIndex(nexa::sLONG index) { fPaletteIndex = index; }
  void SetColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255);

  // Equal indexes, and for a direct colour equal components.
  bool Equals(const VQzColor& other) const;
  bool Differs(const VQzColor& other) const { return !Equals(other); }
  // A negative value is a palette index (the colour black until resolved); otherwise the
  // legacy RGB long, red in the high byte, with index 0.
  void SetFromLong(nexa::sLONG value);
  nexa::sLONG ToLong() const;
  // The property list's form: 0xFF000001 for a palette colour, else red | green << 8 | blue << 16.
  nexa::sLONG ToPackedRGB() const;
  void SetFromPackedRGB(nexa::sLONG value);

  // The attribute "auto" holds the palette index; "red", "green", "blue" (and "alpha" when not
  // opaque) the colour.
  void SaveToBag(nexa::VValueBag& bag) const;
  // The colour to draw. Without a themed painter palette colours take the base painter's
  // answer: -16 is white with alpha 0, the others black.
  VQzColor Resolve() const;
  void LoadFromBag(const nexa::VValueBag& bag);

 private:
  uint8_t fRed = 0, fGreen = 0, fBlue = 0, fAlpha = 255;
  nexa::sLONG fPaletteIndex = 0;
};

struct VQzColorPair {
  VQzColor foreground;
  VQzColor background;
};

// The language's colour codes as colours; "no colour" (1000, 1001) has palette index -1.
void ColorCodesToColors(nexa::sWORD foregroundCode, nexa::sWORD backgroundCode, VQzColorPair& out);
