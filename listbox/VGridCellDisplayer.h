#pragma once
// The font, display format and back colours that one part of a list box column (its body, a
// hierarchy level, a footer) sets for itself; a part it does not set is null and the owner's or
// the program-wide default applies.
#include <memory>

#include "listbox/VGridFormat.h"
#include "listbox/VGridStyles.h"

class VGridCellDisplayer {
 public:
  VGridCellDisplayer() = default;
  VGridCellDisplayer(const VGridCellDisplayer& other) { CopyFrom(other); }
  VGridCellDisplayer& operator=(const VGridCellDisplayer& other);

  VGridFont* GetFont() const { return fFont.get(); }
  VGridFormat* GetFormat() const { return fFormat.get(); }
  VGridColor* GetBackColor() const { return fBackColor.get(); }
  // A zero mask changes nothing; a first change starts from the base (else from the font).
  void SetFont(const VGridFont& font, nexa::sLONG mask, const VGridFont* base);
  // Even a zero mask makes the format (from the base when given).
  void SetFormat(const VGridFormat& format, nexa::sLONG mask, const VGridFormat* base);
  void SetBackColor(const VGridColor& color, nexa::sLONG mask, const VGridColor* base);
  void ClearBackColor() { fBackColor.reset(); }
  // The parts the other has are copied whole; the others stay.
  void CopyFrom(const VGridCellDisplayer& other);
  void ResolveBackColorsToWhite();
  void ResolveFontColor();

  // Child elements "format", "font", "back_color" for the parts present.
  void SaveToBag(nexa::VValueBag& bag) const;
  void LoadFromBag(const nexa::VValueBag& bag);

 private:
  std::unique_ptr<VGridFont> fFont;
  std::unique_ptr<VGridFormat> fFormat;
  std::unique_ptr<VGridColor> fBackColor;
};
