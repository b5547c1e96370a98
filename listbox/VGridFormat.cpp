#include "listbox/VGridFormat.h"

#include "listbox/IGridViewController.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

void VGridFormat::Copy(const VGridFormat& other, sLONG mask) {
  if (mask & kFormatAlpha) {
    fAlpha = other.fAlpha;
    fAlphaResolved = other.fAlphaResolved;
  }
  if (mask & kFormatNumeric) {
    fNumeric = other.fNumeric;
    fNumericResolved = other.fNumericResolved;
  }
  if (mask & kFormatDate) fDate = other.fDate;
  if (mask & kFormatTime) fTime = other.fTime;
  if (mask & kFormatPicture) fPicture = other.fPicture;
  if (mask & (kFormatDate | kFormatTime)) fBlankIfNull = other.fBlankIfNull;
  if (mask & kFormatBoolean) fBoolean = other.fBoolean;
  if (mask & kFormatTrueText) fTrueText = other.fTrueText;
  if (mask & kFormatFalseText) fFalseText = other.fFalseText;
  if (mask & kFormatCheckBoxTitle) fCheckBoxTitle = other.fCheckBoxTitle;
  if (mask & kFormatMultiStyle) fMultiStyle = other.fMultiStyle;
  if (mask & kFormatStoreWithDefault) fStoreWithDefault = other.fStoreWithDefault;
  if (mask & kFormatWordWrap) fWordWrap = other.fWordWrap;
}

void VGridFormat::SetAlphaFormat(const VString& text) {
  fAlpha = text;
  fAlphaResolved.Clear();
}

void VGridFormat::SetNumericFormat(const VString& text) {
  fNumeric = text;
  fNumericResolved.Clear();
}

namespace {
void Resolve(IGridViewController* controller, const VString& raw, VString& resolved, VString& out) {
  if (resolved.IsEmpty() && !raw.IsEmpty()) {
    resolved = raw;
    if (controller) controller->ResolveFormat(resolved);
  }
  out = resolved;
}
}  // namespace

void VGridFormat::ResolvedAlphaFormat(IGridViewController* controller, VString& out) {
  Resolve(controller, fAlpha, fAlphaResolved, out);
}

void VGridFormat::ResolvedNumericFormat(IGridViewController* controller, VString& out) {
  Resolve(controller, fNumeric, fNumericResolved, out);
}

bool VGridFormat::operator==(const VGridFormat& o) const {
  return fAlpha == o.fAlpha && fNumeric == o.fNumeric && fDate == o.fDate && fTime == o.fTime &&
         fPicture == o.fPicture && fBlankIfNull == o.fBlankIfNull && fBoolean == o.fBoolean &&
         fTrueText == o.fTrueText && fFalseText == o.fFalseText && fCheckBoxTitle == o.fCheckBoxTitle &&
         fMultiStyle == o.fMultiStyle && fWordWrap == o.fWordWrap && fStoreWithDefault == o.fStoreWithDefault;
}

void VGridFormat::SaveToBag(VValueBag& bag, VString& outKind) const {
  if (!fAlpha.IsEmpty()) bag.SetString("alpha", fAlpha);
  if (!fNumeric.IsEmpty()) bag.SetString("numeric", fNumeric);
  if (fDate != 1) bag.SetLong("date", fDate);
  if (fTime != 1) bag.SetLong("time", fTime);
  if (fPicture != 1) bag.SetLong("picture", fPicture);
  if (fBlankIfNull) bag.SetBool("blank_if_null", true);
  if (fBoolean != 2) bag.SetLong("boolean", fBoolean);
  bag.SetString("true_string", fTrueText);
  bag.SetString("false_string", fFalseText);
  if (!fCheckBoxTitle.IsEmpty()) bag.SetString("checkbox_title", fCheckBoxTitle);
  if (fMultiStyle) bag.SetBool("multistyle", true);
  if (fWordWrap) bag.SetBool("wordwrap", true);
  if (fStoreWithDefault) bag.SetBool("storewithdefault", true);
  outKind = "format";
}

void VGridFormat::LoadFromBag(const VValueBag& bag) {
  VString text;
  bag.GetString("alpha", text);
  SetAlphaFormat(text);
  text.Clear();
  bag.GetString("numeric", text);
  SetNumericFormat(text);
  const auto byteOr = [&](const char* key, sLONG fallback) {
    sLONG v = fallback;
    bag.GetLong(key, v);
    return v & 0xFF;
  };
  fDate = byteOr("date", 1);
  fTime = byteOr("time", 1);
  fPicture = byteOr("picture", 1);
  fBoolean = byteOr("boolean", 2);
  fBlankIfNull = false;
  bag.GetBool("blank_if_null", fBlankIfNull);
  fTrueText.Clear();
  bag.GetString("true_string", fTrueText);
  fFalseText.Clear();
  bag.GetString("false_string", fFalseText);
  fCheckBoxTitle.Clear();
  bag.GetString("checkbox_title", fCheckBoxTitle);
  fMultiStyle = fWordWrap = fStoreWithDefault = false;
  bag.GetBool("multistyle", fMultiStyle);
  bag.GetBool("wordwrap", fWordWrap);
  bag.GetBool("storewithdefault", fStoreWithDefault);
}

void VGridFormat::PlaceBox(VRect& rect, GReal width, GReal height, sLONG vertical, sLONG horizontal, bool clampTop) {
  GReal top = vertical == 0   ? rect.GetTop()
              : vertical == 1 ? rect.GetTop() + (rect.GetHeight() - height) / 2
                              : rect.GetTop() + rect.GetHeight() - height;
  if (clampTop && top < rect.GetTop()) top = rect.GetTop();
  rect.SetTop(top);
  rect.SetHeight(height);
  if (rect.GetWidth() > width) {
    const GReal left = horizontal == 1   ? rect.GetLeft() + (rect.GetWidth() - width) / 2
                       : horizontal == 2 ? rect.GetLeft() + rect.GetWidth() - width
                                         : rect.GetLeft();
    rect.SetLeft(left);
    rect.SetWidth(width);
  }
}
