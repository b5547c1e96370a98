#include "listbox/VGridFormat.h"

#include "forms/objects/VFormObject.h"
#include "language/values/ValueCellToolboxValues.h"
#include "listbox/IGridViewController.h"
#include "listbox/VGridStyles.h"
#include "platform/fundus/VDuration.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus/VValueBag.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VGraphicContext.h"
#include "runtime/DateTimeText.h"
#include "runtime/DisplayFormats.h"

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

bool VGridFormat::GetValueText(IGridViewController* controller, const VValueSingle* value, VString& out) {
  out.Clear();
  if (!value) return false;
  ValueKind kind = value->GetValueKind();
  if (kind == VK_BOOLEAN && fBoolean == 1) {
    out = value->GetBoolean() ? fTrueText : fFalseText;
    if (controller) controller->ResolveText(out, 0);
    return !out.IsEmpty();
  }
  switch (kind) {
    case VK_BOOLEAN:
    case VK_WORD:
    case VK_LONG:
    case VK_LONG8:
    case VK_REAL:
    case VK_FLOAT: {
      ValueCell cell{};
      if (kind == VK_BOOLEAN) {
        cell.type = VT_LONGINT;
        cell.u.longint = value->GetBoolean() ? 1 : 0;
      } else if (VValueToValueCell(value, &cell) != 0) {
        return false;
      }
      VString format;
      ResolvedNumericFormat(controller, format);
      sLONG justification = 0;
      const bool done = VFormObject::FormatValueForDisplay(&cell, format, out, &justification);
      ClearValueCell(&cell);
      return done && !out.IsEmpty();
    }
    case VK_TIME: {
      const auto* time = static_cast<const VTime*>(value);
      sWORD year = 0, month = 0, day = 0, hour, minute, second, ms;
      if (!value->IsNull()) time->GetUTCTime(year, month, day, hour, minute, second, ms);
      // The empty date shows nothing, whatever the format.
      if (value->IsNull() || year == 0 || month == 0 || day == 0) return false;
      FormatDateValue(*time, fDate, out, false);
      return !out.IsEmpty();
    }
    case VK_DURATION:
      FormatTimeValue(*static_cast<const VDuration*>(value), fTime, out);
      return !out.IsEmpty();
    case VK_STRING:
    case VK_TEXT: {
      value->GetString(out);
      VString format;
      ResolvedAlphaFormat(controller, format);
      if (!format.IsEmpty()) ApplyTextFormat(out, format);
      return !out.IsEmpty();
    }
    default:
      return false;
  }
}

void VGridFormat::DrawValue(IGridViewController* controller, VGraphicContext* gc, const VValueSingle* value,
                            const VRect& cell, const VGridFont& font) {
  VString text;
  if (gc && GetValueText(controller, value, text)) DrawText(gc, text, cell, font);
}

void VGridFormat::DrawText(VGraphicContext* gc, const VString& text, const VRect& cell, const VGridFont& font) {
  VRect box = cell;
  box.Inset(2, 2);
  gc->SaveClip();
  VRect clip = box;
  clip.Inset(-1, 0);
  gc->ClipRect(clip);
  VRefPtr<VFont> shown = VRefPtr<VFont>::Adopt(
      VFont::RetainFont(font.GetName().IsEmpty() ? VString("Arial") : font.GetName(), uLONG(font.GetFace()),
                        font.GetSize() > 0 ? GReal(font.GetSize()) : 12));
  if (shown) gc->SetFont(shown.Get());
  gc->SetTextColor(font.Color().GetColor());
  // 0 start, 1 centre, 2 end; the defaults (3, 4) start at the left, and at the bottom.
  const sLONG h = font.GetHAlign(), v = font.GetVAlign() == 4 ? 2 : font.GetVAlign();
  const AlignStyle hAlign = h == 1 ? AL_CENTER : h == 2 ? AL_RIGHT : AL_LEFT;
  const AlignStyle vAlign = v == 0 ? AL_TOP : v == 1 ? AL_CENTER : AL_BOTTOM;
  gc->DrawTextBox(text, hAlign, vAlign, box, fWordWrap ? TLM_NORMAL : TLM_DONT_WRAP);
  gc->RestoreClip();
}
