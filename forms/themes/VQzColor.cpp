#include "forms/VQzColor.h"

#include "runtime/ColorCodes.h"

using nexa::sLONG;

void VQzColor::FromRGB(sLONG rgb) {
  fRed = uint8_t(rgb >> 16);
  fGreen = uint8_t(rgb >> 8);
  fBlue = uint8_t(rgb);
}

sLONG VQzColor::GetRGB() const { return (sLONG(fRed) << 16) | (sLONG(fGreen) << 8) | sLONG(fBlue); }

void ColorCodesToColors(nexa::sWORD foregroundCode, nexa::sWORD backgroundCode, VQzColorPair& out) {
  sLONG foreground, background;
  ColorCodesToRGB(foregroundCode, backgroundCode, &foreground, &background);
  out = VQzColorPair{};
  if (foreground < 0)
    out.foreground.SetPaletteIndex(-1);
  else
    out.foreground.FromRGB(foreground);
  if (background < 0)
    out.background.SetPaletteIndex(-1);
  else
    out.background.FromRGB(background);
}
