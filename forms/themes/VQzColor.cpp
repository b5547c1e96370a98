#include "forms/themes/VQzColor.h"

#include "platform/fundus/VValueBag.h"
#include "runtime/ColorCodes.h"

using nexa::sLONG;
using nexa::VString;

void VQzColor::FromRGB(sLONG rgb) { SetColor(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)); }

sLONG VQzColor::GetRGB() const { return (sLONG(fRed) << 16) | (sLONG(fGreen) << 8) | sLONG(fBlue); }

void VQzColor::SetColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  fRed = red;
  fGreen = green;
  fBlue = blue;
  fAlpha = alpha;
}

bool VQzColor::Equals(const VQzColor& other) const {
  if (fPaletteIndex != other.fPaletteIndex) return false;
  return fPaletteIndex != 0 ||
         (fRed == other.fRed && fGreen == other.fGreen && fBlue == other.fBlue && fAlpha == other.fAlpha);
}

void VQzColor::SetFromLong(sLONG value) {
  if (value < 0) {
    fPaletteIndex = value;
    SetColor(0, 0, 0);
  } else {
    fPaletteIndex = 0;
    FromRGB(value);
  }
}

sLONG VQzColor::ToLong() const { return fPaletteIndex < 0 ? fPaletteIndex : GetRGB(); }

sLONG VQzColor::ToPackedRGB() const {
  if (fPaletteIndex != 0) return sLONG(0xFF000001u);
  return sLONG(fRed) | sLONG(fGreen) << 8 | sLONG(fBlue) << 16;
}

void VQzColor::SetFromPackedRGB(sLONG value) {
  fPaletteIndex = 0;
  SetColor(uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16));
}

VQzColor VQzColor::Resolve() const {
  if (fPaletteIndex == 0) return *this;
  if (fPaletteIndex == -16) return VQzColor(255, 255, 255, 0);
  return VQzColor(0, 0, 0);
}

void VQzColor::SaveToBag(nexa::VValueBag& bag) const {
  bag.SetLong(VString("auto"), fPaletteIndex);
  bag.SetLong(VString("red"), fRed);
  bag.SetLong(VString("green"), fGreen);
  bag.SetLong(VString("blue"), fBlue);
  if (fAlpha != 255) bag.SetLong(VString("alpha"), fAlpha);
}

void VQzColor::LoadFromBag(const nexa::VValueBag& bag) {
  sLONG red = 0, green = 0, blue = 0, alpha = 255, index = 0;
  bag.GetLong(VString("red"), red);
  bag.GetLong(VString("green"), green);
  bag.GetLong(VString("blue"), blue);
  bag.GetLong(VString("alpha"), alpha);
  bag.GetLong(VString("auto"), index);
  SetColor(uint8_t(red), uint8_t(green), uint8_t(blue), uint8_t(alpha));
  fPaletteIndex = nexa::sWORD(index);
}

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
