#include "legacy/toolbox/engine/VLooks.h"

#include "legacy/toolbox/engine/VEngine.h"

namespace oldbox {

namespace {

VLook* gLooks[kLastLookIndex + 1] = {};

constexpr sLONG StandardRGB(sLONG red, sLONG green, sLONG blue) { return red | green << 8 | blue << 16; }

constexpr sLONG kStandardColors[] = {
    StandardRGB(255, 255, 255), StandardRGB(230, 230, 230), StandardRGB(204, 204, 204), StandardRGB(179, 179, 179),
    StandardRGB(153, 153, 153), StandardRGB(128, 128, 128), StandardRGB(104, 104, 104), StandardRGB(77, 77, 77),
    StandardRGB(52, 52, 52),    StandardRGB(26, 26, 26),    StandardRGB(0, 0, 0),       StandardRGB(255, 0, 0),
    StandardRGB(0, 255, 0),     StandardRGB(0, 0, 255),     StandardRGB(255, 255, 0),
    StandardRGB(255, 15, 255),  // green 15, as the toolbox always had it
    StandardRGB(0, 255, 255),
};

}  // namespace

void RegisterLook(sLONG index, VLook* look) {
  if (index >= kFirstLookIndex && index <= kLastLookIndex) gLooks[index] = look;
}

VLook* GetLook(sLONG index) {
  if (index < kFirstLookIndex || index > kLastLookIndex) index = kDefaultLookIndex;
  return gLooks[index];
}

VLook* GetCurrentLook() { return GetLook(VEngine::GetHostLook()); }

sLONG GetStandardColor(sLONG index) {
  if (VLook* look = GetCurrentLook()) return look->GetStandardColor(index);
  constexpr sLONG count = sLONG(sizeof kStandardColors / sizeof kStandardColors[0]);
  return index >= 0 && index < count ? kStandardColors[index] : -1;
}

void ColorRefToRGB(sLONG color, uBYTE* outRed, uBYTE* outGreen, uBYTE* outBlue) {
  *outRed = uBYTE(color & 0xFF);
  *outGreen = uBYTE((color >> 8) & 0xFF);
  *outBlue = uBYTE((color >> 16) & 0xFF);
}

void GetStandardColorRGB(sLONG index, uBYTE* outRed, uBYTE* outGreen, uBYTE* outBlue) {
  ColorRefToRGB(GetStandardColor(index), outRed, outGreen, outBlue);
}

bool GetLookFont(void* deviceContext, sLONG kind, VString& outName, sLONG* outPoints, bool* outBold, bool* outItalic) {
  VLook* look = GetCurrentLook();
  return look && look->GetFont(deviceContext, kind, outName, outPoints, outBold, outItalic);
}

}  // namespace oldbox
