#include "listbox/VGridDynamicHeight.h"

#include <cmath>

#include "platform/fundus/VValueBag.h"

using namespace nexa;

sLONG VGridDynamicHeight::GetHeight(sLONG unit) const {
  if (unit != kUnitPixels) return fLineCount;
  if (fMinimum >= 0 && fPixelHeight < fMinimum) return fMinimum;
  if (fMaximum >= 0 && fPixelHeight > fMaximum) return fMaximum;
  return fPixelHeight;
}

void VGridDynamicHeight::SetHeight(sLONG value, sLONG unit) {
  fUnit = unit;
  if (unit == kUnitPixels)
    fPixelHeight = value;
  else
    fLineCount = value;
  Recompute();
}

void VGridDynamicHeight::SetUnit(sLONG unit) {
  fUnit = unit;
  Recompute();
}

void VGridDynamicHeight::SetLineMetrics(double lineHeight, double lineSpacing) {
  fLineHeight = float(std::ceil(lineHeight));
  fLineSpacing = float(lineSpacing);
  Recompute();
}

void VGridDynamicHeight::SetHeightLimits(sLONG minimum, sLONG maximum) {
  fMinimum = minimum < 0 ? -1 : minimum;
  fMaximum = maximum < 0 ? -1 : maximum;
}

void VGridDynamicHeight::Recompute() {
  const double line = double(fLineHeight) + double(fLineSpacing);
  if (fUnit != kUnitPixels) {
    fPixelHeight = fLineCount == 0
                       ? 0
                       : sLONG(std::ceil(line * (fLineCount - 1) + (double(fLineHeight) + fMargin1) + fMargin2));
    return;
  }
  if (line == 0) {
    fLineCount = 1;
  } else if (fPixelHeight == 0) {
    fLineCount = 0;
  } else {
    // A pixel height too small for one line still shows one.
    const sLONG lines = sLONG((fPixelHeight - double(fLineHeight) - fMargin1 - fMargin2) / line + 1);
    fLineCount = lines <= 0 ? 1 : lines;
  }
}

void VGridDynamicHeight::SaveToBag(VValueBag& bag, VString& outKind) const {
  bag.SetLong("dh_unit", fUnit);
  bag.SetLong("dh_pixel", fPixelHeight);
  bag.SetLong("dh_line", fLineCount);
  bag.SetReal("dh_height", fLineHeight);
  outKind = "dynamicheight";
}

void VGridDynamicHeight::LoadFromBag(const VValueBag& bag) {
  fUnit = 1;
  fPixelHeight = 20;
  fLineCount = 1;
  sLONG lineHeight = 20;
  bag.GetLong("dh_unit", fUnit);
  bag.GetLong("dh_pixel", fPixelHeight);
  bag.GetLong("dh_line", fLineCount);
  bag.GetLong("dh_height", lineHeight);
  fLineHeight = float(lineHeight);
}
