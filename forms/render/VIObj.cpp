#include "forms/render/VIObj.h"

#include <cstdlib>

#include "forms/render/GCVI_Handler.h"
#include "forms/render/VI_Manager.h"
#include "platform/pictor/VGraphicContext.h"

using nexa::GReal;
using nexa::sLONG;
using nexa::VString;

sLONG DrawKindOfControl(sLONG controlKind, bool stepper) {
  switch (controlKind) {
    case 2:
    case 28: return kDrawPushButton;
    case 3: return kDrawRadioButton;
    case 4: return kDrawCheckBox;
    case 5: return kDrawPopupMenu;
    case 8: return kDrawHighlightButton;
    case 9: return kDrawRadioPicture;
    case 12: return kDrawThermometer;
    case 13: return stepper ? kDrawStepper : kDrawRuler;
    case 14: return kDrawDial;
    case 16: return kDrawTabControl;
    case 18:
    case 19:
    case 20: return kDrawBevelButton;
    case 21:
    case 24: return kDrawPopup;
    case 22: return kDrawButtonGrid;
    case 25:
    case 26: return kDrawComboBox;
    case 27: return kDrawPictureButton;
    case 29: return kDrawSplitter;
    case 32: return kDrawScrollBar;
    default: return kDrawFrame;
  }
}

void VIObj::SetKind(sLONG kind, bool enabled) {
  drawKind = kind;
  state = enabled ? state | kVIEnabled : state & ~nexa::uLONG(kVIEnabled);
}

void VIObj::SetBounds(const nexa::VRect& bounds) { fBounds = bounds; }

void VIObj::InsetBounds(GReal dx, GReal dy) { fBounds.Inset(dx, dy); }

bool VIObj::Contains(GReal x, GReal y) const {
  return x >= fBounds.GetLeft() && x < fBounds.GetRight() && y >= fBounds.GetTop() && y < fBounds.GetBottom();
}

GCVI_Handler* VIObj::GetPainter(GCVI_Handler* given) const {
  return painter ? painter : given ? given : GCVI_Handler::GetScreenPainter();
}

void VIObj::Draw(nexa::VGraphicContext* context, GCVI_Handler* given) {
  // Paper gets the printer painter unless the state or the caller names one.
  if (context) printing = context->IsPrintingContext();
  if (!painter && !given && printing) given = VI_Manager::Get()->GetPainter(7);
  GetPainter(given)->DrawControl(context, *this);
}

bool VIObj::GetBooleanTexts(VString& outFalse, VString& outTrue) const {
  if (title.IsEmpty()) {
    outTrue = VString("True");
    outFalse = VString("False");
    return true;
  }
  const sLONG separator = title.FindRawString(VString(";"));
  if (separator <= 0) {
    outTrue = title;
    outFalse.Clear();
    return false;
  }
  outTrue = title.GetSubString(1, separator - 1);
  VString rest = title.GetSubString(separator + 1, title.GetLength() - separator);
  const sLONG next = rest.FindRawString(VString(";"));
  outFalse = next > 0 ? rest.GetSubString(1, next - 1) : rest;
  return true;
}

void VIObj::GetFormatNumbers(double& outFirst, double& outSecond) const {
  const std::string text = format.ToUTF8();
  const size_t separator = text.find(';');
  outFirst = std::strtod(text.substr(0, separator).c_str(), nullptr);
  outSecond = separator == std::string::npos ? 0 : std::strtod(text.substr(separator + 1).c_str(), nullptr);
}

sLONG VIObj::GetAlignmentCode() const {
  switch (textAlign) {
    case 8: return 0;
    case 9: return 2;
    case 11: return 1;
    default: return 4;
  }
}

bool VIObj::IsBangFormat() const { return format == VString("!"); }

void VIObj::SetLegacyBounds(nexa::sWORD top, nexa::sWORD left, nexa::sWORD bottom, nexa::sWORD right) {
  fBounds = nexa::VRect(left, top, GReal(right - left), GReal(bottom - top));
}

void VIObj::CacheCheckOrRadio() { hitFlag = GetPainter()->IsCheckOrRadio(*this) ? 1 : 0; }
