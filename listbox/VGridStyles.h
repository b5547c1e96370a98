#pragma once
// The plain style values of a list box part: a colour that is either an RGBA colour or a
// platform (palette) colour number resolved when drawn, the even and odd row background
// colours, and a font with its alignments and text colour. Each saves itself into an element of
// a value bag (the form's list box definition) and reads the older attribute names back.
#include "platform/fundus/VString.h"
#include "platform/pictor/VColor.h"

namespace nexa {
class VValueBag;
}

class VGridDynamicColor {
 public:
  VGridDynamicColor() = default;
  // A negative value is a palette colour number; any other an RGBA value made opaque.
  explicit VGridDynamicColor(nexa::sLONG value) { SetFromValue(value); }
  explicit VGridDynamicColor(const nexa::VColor& color) : fColor(color), fIndex(0) {}

  void SetFromValue(nexa::sLONG value);
  // A Windows colour reference: red in the lowest byte.
  void SetFromColorRef(nexa::sLONG value);
  void SetColor(const nexa::VColor& color) {
    fColor = color;
    fIndex = 0;
  }
  void SetIndex(nexa::sLONG index) { fIndex = index; }
  bool IsPlatformColor() const { return fIndex < 0; }
  nexa::sLONG GetIndex() const { return fIndex; }
  const nexa::VColor& GetColor() const { return fColor; }
  void SetHeldColor(const nexa::VColor& color) { fColor = color; }
  // The palette number, else the 24-bit RGB value; swapped exchanges red and blue.
  nexa::sLONG GetValue() const;
  nexa::sLONG GetSwappedValue() const;

  // "isqzcolor" is always written, so that a colour read back is never taken for a palette one.
  void SaveToBag(nexa::VValueBag& bag, nexa::VString& outKind) const;
  void LoadFromBag(const nexa::VValueBag& bag);

  bool operator==(const VGridDynamicColor& o) const { return fColor == o.fColor && fIndex == o.fIndex; }

 private:
  nexa::VColor fColor;
  nexa::sLONG fIndex = -1;  // 0: the colour; negative: a palette colour number
};

class VGridColor {
 public:
  enum : nexa::sLONG { kCopyEven = 1, kCopyOdd = 2, kCopyAll = -1 };

  VGridColor() = default;
  VGridColor(const VGridColor& other, nexa::sLONG mask) { Copy(other, mask); }
  VGridColor(const VGridColor&) = default;
  VGridColor& operator=(const VGridColor&) = default;

  void Copy(const VGridColor& other, nexa::sLONG mask);
  VGridDynamicColor& Even() { return fEven; }
  VGridDynamicColor& Odd() { return fOdd; }
  const VGridDynamicColor& Even() const { return fEven; }
  const VGridDynamicColor& Odd() const { return fOdd; }
  // Palette colours become white (their numbers are kept).
  void ResolvePlatformColorsToWhite();

  void SaveToBag(nexa::VValueBag& bag, nexa::VString& outKind) const;
  void LoadFromBag(const nexa::VValueBag& bag);

  bool operator==(const VGridColor& o) const { return fEven == o.fEven && fOdd == o.fOdd; }

 private:
  VGridDynamicColor fEven, fOdd;
};

class VGridFont {
 public:
  // Parts CopyAttributes copies.
  enum : nexa::sLONG {
    kFontStyleSheet = 0x001,
    kFontName = 0x002,
    kFontSize = 0x004,
    kFontBold = 0x008,
    kFontItalic = 0x010,
    kFontUnderline = 0x020,
    kFontColor = 0x040,
    kFontHAlign = 0x080,
    kFontVAlign = 0x100,
    kFontAutomatic = 0x200,
    kFontAll = -1,
  };
  // Face bits, as the toolbox takes them.
  enum : nexa::sLONG { kFaceItalic = 1, kFaceBold = 2, kFaceUnderline = 4 };

  VGridFont() = default;
  VGridFont(const VGridFont& other, nexa::sLONG mask) { CopyAttributes(other, mask); }
  VGridFont(const VGridFont&) = default;
  VGridFont& operator=(const VGridFont&) = default;

  nexa::sLONG CopyAttributes(const VGridFont& other, nexa::sLONG mask);

  nexa::sWORD GetStyleSheet() const { return fStyleSheet; }
  void SetStyleSheet(nexa::sWORD number) { fStyleSheet = number; }
  bool IsAutomatic() const { return fAutomatic; }
  void SetAutomatic(bool automatic) { fAutomatic = automatic; }
  const nexa::VString& GetName() const { return fName; }
  void SetName(const nexa::VString& name) { fName = name; }
  nexa::sLONG GetSize() const { return fSize; }
  void SetSize(nexa::sLONG size) { fSize = size; }
  nexa::sLONG GetFace() const { return fFace; }
  void SetFace(nexa::sLONG face) { fFace = face; }
  void SetBold(bool on) { SetFaceBit(kFaceBold, on); }
  void SetItalic(bool on) { SetFaceBit(kFaceItalic, on); }
  void SetUnderline(bool on) { SetFaceBit(kFaceUnderline, on); }
  bool IsBold() const { return fFace & kFaceBold; }
  bool IsItalic() const { return fFace & kFaceItalic; }
  bool IsUnderline() const { return fFace & kFaceUnderline; }
  nexa::sLONG GetHAlign() const { return fHAlign; }
  void SetHAlign(nexa::sLONG align) { fHAlign = align; }
  nexa::sLONG GetVAlign() const { return fVAlign; }
  void SetVAlign(nexa::sLONG align) { fVAlign = align; }
  VGridDynamicColor& Color() { return fColor; }
  const VGridDynamicColor& Color() const { return fColor; }
  // An automatic (palette) text colour takes the look's text colour; its number is kept.
  void ResolveAutomaticColor();

  void SaveToBag(nexa::VValueBag& bag, nexa::VString& outKind) const;
  void LoadFromBag(const nexa::VValueBag& bag);

  // The colour's palette number does not count.
  bool operator==(const VGridFont& o) const;
  bool operator!=(const VGridFont& o) const { return !(*this == o); }

 private:
  void SetFaceBit(nexa::sLONG bit, bool on) { fFace = on ? (fFace | bit) : (fFace & ~bit); }

  nexa::sWORD fStyleSheet = -1;
  bool fAutomatic = false;
  nexa::VString fName;
  nexa::sLONG fSize = -1;
  nexa::sLONG fFace = 0;
  nexa::sLONG fHAlign = 4;
  nexa::sLONG fVAlign = 4;
  VGridDynamicColor fColor;
};

// Legacy alignment code to the font's horizontal alignment, and back for the styled editors.
nexa::sLONG GridAlignmentFromLegacy(nexa::sLONG legacy);
nexa::sLONG GridAlignmentToLegacy(nexa::sLONG align);
