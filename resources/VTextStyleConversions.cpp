#include "resources/VTextStyleConversions.h"

#include "platform/tagwork/VRTFText.h"

using namespace nexa;

void ConvertRTFToSpanText(VString& ioText) {
  VString span;
  if (IsRTFText(ioText) && nexa::ConvertRTFToSpanText(ioText, span)) ioText = span;
}

void ConvertSpanTextToRTF(VString& ioText) {
  VString rtf;
  if (!IsRTFText(ioText) && nexa::ConvertSpanTextToRTF(ioText, rtf)) ioText = rtf;
}

bool IsEmptyStyleDescription(const VStyleDescription* d) {
  return !d || (!d->fontName && !d->fontSize && !d->justification && !d->bold && !d->italic && !d->underline &&
                !d->strikeout && !d->foreColor && !d->backColor);
}

void ApplyStyleDescription(const VStyleDescription& d, VTextStyle& style) {
  if (d.fontName) style.SetFontName(*d.fontName);
  if (d.fontSize) style.SetFontSize(*d.fontSize);
  if (d.bold) style.SetBold(*d.bold != 0);
  if (d.italic) style.SetItalic(*d.italic != 0);
  if (d.underline) style.SetUnderline(*d.underline != 0);
  if (d.strikeout) style.SetStrikeout(*d.strikeout != 0);
  if (d.foreColor) style.SetColor(*d.foreColor);
  if (d.backColor) style.SetBackColor(*d.backColor);
}

namespace {

sLONG FaceOf(VTextStyle::Tristate face, uLONG mixed, uLONG bit) {
  if (mixed & bit) return 2;
  return face == VTextStyle::kOn ? 1 : 0;
}

}  // namespace

void ReadStyleDescription(VStyleDescription& d, const VTextStyle& style, uLONG mixed) {
  if (d.fontName) *d.fontName = style.GetFontName();
  if (d.fontSize) *d.fontSize = style.GetFontSize();
  if (d.bold) *d.bold = FaceOf(style.GetBold(), mixed, kMixedBold);
  if (d.italic) *d.italic = FaceOf(style.GetItalic(), mixed, kMixedItalic);
  if (d.underline) *d.underline = FaceOf(style.GetUnderline(), mixed, kMixedUnderline);
  if (d.strikeout) *d.strikeout = FaceOf(style.GetStrikeout(), mixed, kMixedStrikeout);
  if (d.foreColor) *d.foreColor = style.HasColor() ? style.GetColor() : VColor(0, 0, 0, 255);
  if (d.backColor) *d.backColor = style.HasBackColor() ? style.GetBackColor() : VColor(255, 255, 255, 255);
}
