#include "forms/render/GCVI_Handler_Printer.h"

#include <algorithm>
#include <cmath>

#include "forms/render/VIObj.h"
#include "platform/pictor/VGraphicContext.h"

using nexa::GReal;
using nexa::sLONG;
using nexa::VColor;
using nexa::VGraphicContext;
using nexa::VRect;

namespace {
const VColor kPrinterBlack(0, 0, 0);
const VColor kPrinterWhite(255, 255, 255);

VColor Grey(int level) { return VColor(nexa::uBYTE(level), nexa::uBYTE(level), nexa::uBYTE(level)); }
}  // namespace

void GCVI_Handler_Printer::Init() {
  GCVI_Handler::Init();
  fShadowGrey = Grey(163);
  fFaceGrey = Grey(191);
  fHighlight = kPrinterWhite;
}

bool GCVI_Handler_Printer::GetSystemColor(sLONG index, VColor& out) const {
  if (GCVI_Handler::GetSystemColor(index, out)) return true;
  switch (index) {
    case -1:
    case -14: out = kPrinterBlack; return true;
    case -2:
    case -4:
    case -8:
    case -10:
    case -11:
    case -12: out = kPrinterWhite; return true;
    case -3: out = Grey(119); return true;
    case -5: out = Grey(221); return true;
    case -6: out = Grey(238); return true;
    case -7:
    case -9:
    case -13:
    case -15: out = Grey(204); return true;
    default: return false;
  }
}

void GCVI_Handler_Printer::GetColors(const VIObj& obj, VColor& outFore, VColor& outBack) const {
  // Kinds above 19 keep the colours they came with when automatic: paper knows no face colour.
  if (obj.foreColor.GetPaletteIndex() == -1) {
    if (obj.drawKind <= 19) outFore = kPrinterBlack;
  } else {
    ResolveColor(obj.foreColor, outFore);
  }
  if (obj.backColor.GetPaletteIndex() != 0) {
    if (obj.drawKind <= 19) outBack = kPrinterWhite;
  } else {
    ResolveColor(obj.backColor, outBack);
  }
}

sLONG GCVI_Handler_Printer::GetBorderStyle(const VIObj& obj) const {
  if (obj.borderStyle != 6) return obj.borderStyle;
  switch (obj.objectType) {
    case 0:
    case 1:
    case 6:
    case 18:
    case 22:
    case 23:
    case 255: return 1;
    default: return -1;
  }
}

bool GCVI_Handler_Printer::GetIdealSize(VGraphicContext* context, VIObj& obj, GReal& outWidth, GReal& outHeight,
                                        sLONG maxWidth) {
  GReal w = 0, h = 0;
  switch (obj.drawKind) {
    case kDrawPushButton:
      MeasureText(context, obj, obj.title, w, h, 0);
      outWidth = std::trunc(maxWidth > 0 ? std::min<GReal>(w + 8, maxWidth) : w + 8);
      outHeight = std::trunc(h + 8);
      return true;
    case kDrawRadioButton:
    case kDrawCheckBox:
      if (obj.title.IsEmpty()) {
        outWidth = outHeight = 12;
        return true;
      }
      MeasureText(context, obj, obj.title, w, h, 0);
      if (maxWidth > 0) w = std::min<GReal>(w, maxWidth - 19);
      outWidth = std::round(w) + 19;
      outHeight = std::max<GReal>(std::round(h), 12);
      return true;
    case kDrawBooleanField: return GetBooleanFieldIdealSize(context, obj, outWidth, outHeight, maxWidth);
    case kDrawPopup:
    case kDrawComboBox: {
      MeasureText(context, obj, obj.title, w, h, 0);
      const GReal width = w + (obj.drawKind == kDrawComboBox ? 24 : 16);
      outWidth = std::trunc(maxWidth > 0 ? std::min<GReal>(width, maxWidth) : width);
      outHeight = std::trunc(h + 4);
      return true;
    }
    case kDrawStepper:
      return GetStepperIdealSize(outWidth, outHeight);
    default: return false;
  }
}

void GCVI_Handler_Printer::DrawBackground(VGraphicContext* context, VIObj& obj) {
  VColor fill = kPrinterWhite;
  if (obj.backColor.GetPaletteIndex() == 0) ResolveColor(obj.backColor, fill);
  context->SetFillColor(fill);
  context->QDFillRect(obj.GetBounds());
}

void GCVI_Handler_Printer::DrawPushButton(VGraphicContext* context, VIObj& obj) {
  VColor text, fill;
  GetColors(obj, text, fill);
  if (obj.state & kVIDefaultButton) {
    VRect ring = obj.GetBounds();
    ring.Inset(-4, -4);
    context->SetLineWidth(3);
    if (!(obj.state & kVIEnabled)) context->SetLineStdPattern(nexa::PAT_LINE_DOT_MINI);
    context->QDFrameRoundRect(ring, 7, 7);  // corners 14 across
    context->SetLineStdPattern(nexa::PAT_LINE_PLAIN);
    context->SetLineWidth(1);
  }
  if (obj.trackState == kTrackPressed) {
    context->SetFillColor(text);
    context->SetLineColor(text);
    context->QDDrawRoundRect(obj.GetBounds(), 5, 5);
    context->SetTextColor(fill);
  } else if (obj.trackState <= kTrackHover) {
    context->SetFillColor(fill);
    context->QDDrawRoundRect(obj.GetBounds(), 5, 5);
  }
  DrawText(context, obj, obj.title, obj.GetBounds(), 1, 1, kTextSingleLine | kTextCurrentColor | kTextEndEllipsis, 0,
           nullptr);
}

void GCVI_Handler_Printer::DrawCheckRadio(VGraphicContext* context, VIObj& obj) {
  const VRect& b = obj.GetBounds();
  const bool radio = obj.drawKind == kDrawRadioButton;
  const GReal side = radio ? 12 : 11;
  const VRect box(b.GetLeft() + 4, b.GetTop() + std::floor(b.GetHeight() / 2) - 6, side, side);
  context->SetAntiAliasing(radio);
  if (radio) {
    context->QDFrameOval(box);
    if (obj.value == 1) {
      VRect dot = box;
      dot.Inset(3, 3);
      context->SetFillColor(kPrinterBlack);
      context->QDFillOval(dot);
    }
  } else {
    context->QDFrameRect(box);
    if (obj.value == 2 && (obj.state & kVIThreeStates)) {
      VRect inner = box;
      inner.Inset(2, 2);
      context->SetFillColor(kPrinterBlack);
      context->QDDrawRect(inner);
    } else if (obj.value == 1) {
      context->QDDrawLine(box.GetLeft() + 1, box.GetTop(), box.GetRight(), box.GetBottom());
      context->QDDrawLine(box.GetLeft() + box.GetWidth() - 1, box.GetTop(), box.GetLeft(), box.GetBottom());
    }
  }
  VRect label = b;
  label.SetLeft(b.GetLeft() + 19);
  if ((obj.state & kVIFocused) && !obj.title.IsEmpty()) {
    // The focused control's title box, framed dotted: the title's extent within the title area,
    // centred on it unless taller.
    GReal w = 0, h = 0;
    MeasureText(context, obj, obj.title, w, h, 0);
    VRect box(label.GetLeft(), label.GetTop(), std::min(std::ceil(w), label.GetWidth()), std::ceil(h));
    if (box.GetHeight() > label.GetHeight())
      box.SetHeight(label.GetHeight());
    else
      box.SetY(label.GetTop() + std::floor((label.GetHeight() - box.GetHeight()) / 2));
    context->SetLineStdPattern(nexa::PAT_LINE_DOT_MEDIUM);
    context->QDFrameRect(box);
    context->SetLineStdPattern(nexa::PAT_LINE_PLAIN);
  }
  DrawText(context, obj, obj.title, label, 0, 1, kTextComputedCentring | kTextCurrentColor, 0, nullptr);
}

void GCVI_Handler_Printer::DrawStepper(VGraphicContext* context, VIObj& obj) {
  // Paper shows a pressed half only while it is held: black with a white arrow.
  const nexa::uLONG s = obj.trackState;
  const bool drawn = s == 0 || s == 3 || s == 5 || s == 6 || s == 7 || s == 8 || s == 9 || s == 10;
  if (!drawn) return;
  const VRect& b = obj.GetBounds();
  const GReal half = std::floor(b.GetHeight() / 2);
  context->SetAntiAliasing(false);
  for (int i = 0; i < 2; ++i) {
    const VRect face = i == 0 ? VRect(b.GetLeft(), b.GetTop(), b.GetWidth(), half)
                              : VRect(b.GetLeft(), b.GetTop() + half, b.GetWidth(), b.GetHeight() - half);
    const bool pressed = s == nexa::uLONG(i == 0 ? kTrackFirstArrow : kTrackSecondArrow);
    context->SetFillColor(pressed ? kPrinterBlack : kPrinterWhite);
    context->SetLineColor(kPrinterBlack);
    context->QDDrawRect(face);
    context->SetLineColor(pressed ? kPrinterWhite : kPrinterBlack);
    const sLONG n = face.GetWidth() > 16 ? 9 : 5;
    const GReal cx = std::floor(face.GetLeft() + face.GetWidth() / 2), cy = std::floor(face.GetTop() + face.GetHeight() / 2);
    const GReal offset = GReal((n / 2 + 1) / 2);
    for (sLONG k = 0, w = n; w >= 1; ++k, w -= 2) {
      const GReal y = (i == 0 ? cy + offset - k : cy - offset + k) + 0.5;
      const GReal x = cx - GReal(n / 2) + k;
      context->DrawLine(x, y, x + w, y);
    }
  }
  context->SetAntiAliasing(true);
}
