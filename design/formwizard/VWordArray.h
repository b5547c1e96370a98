#pragma once
// The wizard's two typed arrays: 16-bit signed values (column widths, field numbers, style and
// picture lists) and rectangles (the page builder's free areas).
#include "legacy/compat/LegacyRect.h"
#include "legacy/compat/OldValues.h"

class VWordArray : public VArray {
 public:
  VWordArray(nexa::sLONG growStep, nexa::uLONG flags) : VArray(2, growStep, flags) {}
  // By value (signed).
  nexa::sLONG Compare(const void* a, const void* b) const override;

  nexa::sLONG AddWord(nexa::sWORD value) { return Add(&value); }
  // 0 outside the array.
  nexa::sWORD GetWord(nexa::sLONG index) const;
  void SetWord(nexa::sLONG index, nexa::sWORD value);
};

class VRectArray : public VArray {
 public:
  VRectArray(nexa::sLONG growStep, nexa::uLONG flags) : VArray(8, growStep, flags) {}
  // By top, then left; bottoms and rights are not compared, so Find answers the first
  // rectangle of that top-left corner.
  nexa::sLONG Compare(const void* a, const void* b) const override;

  // The empty rectangle outside the array.
  LegacyRect GetRect(nexa::sLONG index) const;
  bool InsertRect(nexa::sLONG index, const LegacyRect& r);
};
