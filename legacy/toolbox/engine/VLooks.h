#pragma once
// The toolbox's standard colours by index and the current look, the object that draws the
// controls in the chosen appearance. Colours are 32-bit values with red in bits 0-7, green in
// 8-15 and blue in 16-23; -1 is no colour.
#include "legacy/toolbox/core/OldTypes.h"

namespace oldbox {

class VString;

class VLook {
 public:
  virtual ~VLook() = default;
  virtual sLONG GetStandardColor(sLONG index) = 0;
  // The font of a kind (5: the native edit frame's); false when the look has none.
  virtual bool GetFont(void* deviceContext, sLONG kind, VString& outName, sLONG* outPoints, bool* outBold,
                       bool* outItalic) = 0;
};

constexpr sLONG kFirstLookIndex = 1;
constexpr sLONG kLastLookIndex = 7;
constexpr sLONG kDefaultLookIndex = 6;

// Registers (or, with null, removes) the look of an index 1..7; the registry does not own it.
void RegisterLook(sLONG index, VLook* look);
// An index outside 1..7 stands for 6.
VLook* GetLook(sLONG index);
// The look of the host's choice (the host answers -1: the look registered under 6).
VLook* GetCurrentLook();
// The current look's colour for the index, else the toolbox's table.
sLONG GetStandardColor(sLONG index);
void GetStandardColorRGB(sLONG index, uBYTE* outRed, uBYTE* outGreen, uBYTE* outBlue);
void ColorRefToRGB(sLONG color, uBYTE* outRed, uBYTE* outGreen, uBYTE* outBlue);
bool GetLookFont(void* deviceContext, sLONG kind, VString& outName, sLONG* outPoints, bool* outBold, bool* outItalic);

}  // namespace oldbox
