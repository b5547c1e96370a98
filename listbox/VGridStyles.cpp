#include "listbox/VGridStyles.h"

#include "platform/fundus/VValueBag.h"

using namespace nexa;

// ---- VGridDynamicColor

void VGridDynamicColor::SetFromValue(sLONG value) {
  if (value < 0) {
    fIndex = value;
    return;
  }
  fColor.FromRGBAColor(uLONG(value));
  fColor.SetAlpha(255);
  fIndex = 0;
}

void VGridDynamicColor::SetFromColorRef(sLONG value) {
  if (value < 0) {
    fIndex = value;
    return;
  }
  fColor = VColor(uBYTE(value), uBYTE(value >> 8), uBYTE(value >> 16), 255);
  fIndex = 0;
}

sLONG VGridDynamicColor::GetValue() const {
  if (fIndex < 0) return fIndex;
  return sLONG(fColor.GetRGBAColor() & 0xFFFFFF);
}

sLONG VGridDynamicColor::GetSwappedValue() const {
  if (fIndex < 0) return fIndex;
  const uLONG v = fColor.GetRGBAColor() & 0xFFFFFF;
  return sLONG(((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF));
}

void VGridDynamicColor::SaveToBag(VValueBag& bag, VString& outKind) const {
  bag.SetBool("isqzcolor", fIndex < 0);
  if (fIndex < 0) {
    VColor number;
    number.FromRGBAColor(uLONG(fIndex));
    number.SaveToBag(bag);
  } else {
    fColor.SaveToBag(bag);
  }
  outKind = "dynColor";
}

void VGridDynamicColor::LoadFromBag(const VValueBag& bag) {
  VColor loaded;
  loaded.LoadFromBag(bag);
  bool isQz = true;
  if (bag.GetBool("isqzcolor", isQz) && !isQz) {
    fColor = loaded;
    fIndex = 0;
    return;
  }
  // A palette number was written as the whole packed colour; read it back whole.
  SetFromValue(sLONG(loaded.GetRGBAColor()));
}

// ---- VGridColor

void VGridColor::Copy(const VGridColor& other, sLONG mask) {
  if (mask & kCopyEven) fEven = other.fEven;
  if (mask & kCopyOdd) fOdd = other.fOdd;
}

void VGridColor::ResolvePlatformColorsToWhite() {
  if (fEven.IsPlatformColor()) fEven.SetHeldColor(VColor(255, 255, 255));
  if (fOdd.IsPlatformColor()) fOdd.SetHeldColor(VColor(255, 255, 255));
}

void VGridColor::SaveToBag(VValueBag& bag, VString& outKind) const {
  VString kind;
  fEven.SaveToBag(*bag.AddElement("even_nexa"), kind);
  fOdd.SaveToBag(*bag.AddElement("odd_nexa"), kind);
  outKind = "back_color";
}

namespace {
void LoadRowColor(const VValueBag& bag, const char* current, const char* legacy, VGridDynamicColor& out) {
  if (const VValueBag* element = bag.GetElement(current)) {
    out.LoadFromBag(*element);
  } else if (const VValueBag* old = bag.GetElement(legacy)) {
    VColor color;
    color.LoadFromBag(*old);
    out.SetFromColorRef(sLONG(color.GetRGBAColor() & 0xFFFFFF));
  }
}
}  // namespace

void VGridColor::LoadFromBag(const VValueBag& bag) {
  LoadRowColor(bag, "even_nexa", "even", fEven);
  LoadRowColor(bag, "odd_nexa", "odd", fOdd);
}

// ---- VGridFont

sLONG GridAlignmentFromLegacy(sLONG legacy) {
  switch (legacy) {
    case 1: return 0;
    case 2: return 2;
    case 3: return 1;
    case 5: return 3;
    default: return 4;
  }
}

sLONG GridAlignmentToLegacy(sLONG align) {
  switch (align) {
    case 0: return 1;
    case 1: return 3;
    case 2: return 2;
    case 3: return 5;
    default: return 0;
  }
}

sLONG VGridFont::CopyAttributes(const VGridFont& other, sLONG mask) {
  if (mask & kFontStyleSheet) fStyleSheet = other.fStyleSheet;
  if (mask & kFontAutomatic) fAutomatic = other.fAutomatic;
  if (mask & kFontName) fName = other.fName;
  if (mask & kFontSize) fSize = other.fSize;
  if (mask & kFontBold) SetFaceBit(kFaceBold, other.IsBold());
  if (mask & kFontItalic) SetFaceBit(kFaceItalic, other.IsItalic());
  if (mask & kFontUnderline) SetFaceBit(kFaceUnderline, other.IsUnderline());
  if (mask & kFontColor) fColor = other.fColor;
  if (mask & kFontHAlign) fHAlign = other.fHAlign;
  if (mask & kFontVAlign) fVAlign = other.fVAlign;
  return mask;
}

void VGridFont::ResolveAutomaticColor() {
  // The look's text colour: black on every look this program draws.
  if (fColor.IsPlatformColor()) fColor.SetHeldColor(VColor(0, 0, 0));
}

bool VGridFont::operator==(const VGridFont& o) const {
  return fStyleSheet == o.fStyleSheet && fAutomatic == o.fAutomatic && fName == o.fName && fSize == o.fSize &&
         fFace == o.fFace && fColor.GetColor() == o.fColor.GetColor() && fHAlign == o.fHAlign && fVAlign == o.fVAlign;
}

void VGridFont::SaveToBag(VValueBag& bag, VString& outKind) const {
  if (fStyleSheet != -1) bag.SetLong("style_sheet", fStyleSheet);
  if (fAutomatic) bag.SetBool("font_automatic", true);
  bag.SetString("name", fName);
  bag.SetLong("size", fSize);
  bag.SetLong("face", fFace);
  if (fHAlign != 4) bag.SetLong("horizontal_alignment", fHAlign);
  if (fVAlign != 4) bag.SetLong("vertical_alignment", fVAlign);
  VString kind;
  fColor.SaveToBag(*bag.AddElement("dynColor"), kind);
  outKind = "font";
}

void VGridFont::LoadFromBag(const VValueBag& bag) {
  sLONG number = -1;
  bag.GetLong("style_sheet", number);
  fStyleSheet = sWORD(number);
  fAutomatic = false;
  bag.GetBool("font_automatic", fAutomatic);
  fName.Clear();
  bag.GetString("name", fName);
  bag.GetLong("size", fSize);
  if (!bag.GetLong("face", fFace)) {
    // The older attribute holds QuickDraw bits: 1 bold, 2 italic, 4 underline.
    sLONG style = 0;
    bag.GetLong("style", style);
    fFace = ((style & 1) ? kFaceBold : 0) | ((style & 2) ? kFaceItalic : 0) | (style & 4);
  }
  sLONG legacy = 0;
  if (bag.GetLong("h_alignment", legacy)) {
    fHAlign = GridAlignmentFromLegacy(legacy);
  } else {
    fHAlign = 4;
    bag.GetLong("horizontal_alignment", fHAlign);
  }
  fVAlign = 4;
  bag.GetLong("vertical_alignment", fVAlign);
  if (const VValueBag* color = bag.GetElement("dynColor")) {
    fColor.LoadFromBag(*color);
  } else if (const VValueBag* old = bag.GetElement("color")) {
    VColor plain;
    plain.LoadFromBag(*old);
    fColor.SetFromValue(sLONG(plain.GetRGBAColor()));
  }
}
