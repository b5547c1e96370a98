#pragma once
// The height of a list box's rows, of its header row or of its footer row, given in pixels or
// in lines of the part's font; the other unit follows from the font's line height and spacing
// and two margins added once. The grid view turns it into the pixel height of its cell view.
#include "platform/fundus/VString.h"

namespace nexa {
class VValueBag;
}

class VGridDynamicHeight {
 public:
  enum : nexa::sLONG { kUnitPixels = 1, kUnitLines = 2 };

  // Pixels for unit 1 (kept within the limits), lines for any other unit.
  nexa::sLONG GetHeight(nexa::sLONG unit) const;
  void SetHeight(nexa::sLONG value, nexa::sLONG unit);
  void SetUnit(nexa::sLONG unit);
  nexa::sLONG GetUnit() const { return fUnit; }
  // The line height is rounded up: a font of 15.2 takes 16 pixels a line.
  void SetLineMetrics(double lineHeight, double lineSpacing);
  double GetLineHeight() const { return fLineHeight; }
  // A negative limit is none (-1).
  void SetHeightLimits(nexa::sLONG minimum, nexa::sLONG maximum);
  nexa::sLONG GetMinimum() const { return fMinimum; }
  nexa::sLONG GetMaximum() const { return fMaximum; }
  void SetMargin1(nexa::sLONG margin) { fMargin1 = margin; }
  void SetMargin2(nexa::sLONG margin) { fMargin2 = margin; }
  void CopyHeight(const VGridDynamicHeight& other) { *this = other; }
  // The unit in use gives the other one.
  void Recompute();

  // Element "dynamicheight": unit, pixels, lines and line height; a loaded height is taken as it
  // was stored, even when its pixels and lines disagree, until the next Recompute.
  void SaveToBag(nexa::VValueBag& bag, nexa::VString& outKind) const;
  void LoadFromBag(const nexa::VValueBag& bag);

 private:
  nexa::sLONG fUnit = kUnitPixels;
  nexa::sLONG fPixelHeight = 20;
  nexa::sLONG fLineCount = 1;
  float fLineHeight = 20.0f;
  float fLineSpacing = 0.0f;
  nexa::sLONG fMinimum = -1;
  nexa::sLONG fMaximum = -1;
  nexa::sLONG fMargin1 = 0;
  nexa::sLONG fMargin2 = 0;
};
