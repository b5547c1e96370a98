#include "forms/themes/GCVI_Handler.h"

#include <algorithm>

#include "forms/themes/VIObj.h"
#include "forms/themes/VQzColor.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VGraphicContext.h"

using nexa::GReal;
using nexa::sLONG;
using nexa::VColor;
using nexa::VGraphicContext;
using nexa::VRect;
using nexa::VString;

namespace {

const VColor kFaceGrey(221, 221, 221);
const VColor kPressedGrey(187, 187, 187);
const VColor kShadowGrey(136, 136, 136);
const VColor kDisabledGrey(136, 136, 136);
const VColor kBlack(0, 0, 0);
const VColor kWhite(255, 255, 255);
const VColor kHighlight(0, 120, 215);

// The box of a check box or radio button: 13 pixels, at the left, centred vertically.
VRect MarkBox(const VRect& bounds) {
  GReal side = std::min<GReal>(13, std::min(bounds.GetWidth(), bounds.GetHeight()));
  return VRect(bounds.GetLeft() + 1, bounds.GetTop() + (bounds.GetHeight() - side) / 2, side, side);
}

}  // namespace

GCVI_Handler* GCVI_Handler::GetBasePainter() {
  static GCVI_Handler painter;
  return &painter;
}

VColor GCVI_Handler::ResolveColor(const VQzColor& color) {
  VQzColor r = color.Resolve();
  return VColor(r.GetRed(), r.GetGreen(), r.GetBlue(), r.GetAlpha());
}

void GCVI_Handler::GetColors(const VIObj& obj, VColor& outFore, VColor& outBack) const {
  if (obj.foreColor.GetPaletteIndex() == -1) {
    bool plain = obj.drawKind <= kDrawPushButton || obj.drawKind == kDrawOval || obj.drawKind == kDrawRoundRectangle;
    outFore = plain || (obj.state & kVIEnabled) ? kBlack : kDisabledGrey;
  } else {
    outFore = ResolveColor(obj.foreColor);
  }
  if (obj.backColor.GetPaletteIndex() == -2) {
    bool field = obj.drawKind == kDrawFrame && (obj.objectType == 0 || obj.objectType == 1 || obj.objectType == 6 ||
                                                 obj.objectType == 23 || obj.objectType == 25 || obj.objectType == 255);
    outBack = field ? kWhite : kFaceGrey;
  } else {
    outBack = ResolveColor(obj.backColor);
  }
}

void GCVI_Handler::DrawControl(VGraphicContext* context, VIObj& obj) {
  if (!context) return;
  context->SaveContext();
  VColor fore, back;
  GetColors(obj, fore, back);
  context->SetTextColor(fore);
  context->SetLineColor(fore);
  context->SetFillColor(back);
  context->SetLineWidth(1);
  DrawControlContent(context, obj);
  context->RestoreContext();
}

void GCVI_Handler::DrawControlContent(VGraphicContext* context, VIObj& obj) {
  switch (obj.drawKind) {
    case kDrawBackground: DrawBackground(context, obj); break;
    case kDrawLine: DrawLine(context, obj); break;
    case kDrawRectangle: DrawRectangle(context, obj); break;
    case kDrawPushButton: DrawPushButton(context, obj); break;
    case kDrawCheckBox:
    case kDrawRadioButton: DrawCheckRadio(context, obj); break;
    case kDrawFrame: DrawFrame(context, obj); break;
    case kDrawOval: DrawOval(context, obj); break;
    case kDrawRoundRectangle: DrawRoundRectangle(context, obj); break;
    case kDrawButtonGrid: DrawButtonGrid(context, obj); break;
    case kDrawSplitter: DrawSplitter(context, obj); break;
    default: break;  // kinds of the themed looks only
  }
}

void GCVI_Handler::DrawBackground(VGraphicContext* context, VIObj& obj) { context->FillRect(obj.GetBounds()); }

void GCVI_Handler::DrawLine(VGraphicContext* context, VIObj& obj) {
  const VRect& b = obj.GetBounds();
  context->SetLineWidth(std::max<sLONG>(obj.lineWidth, 1));
  context->DrawLine(b.GetLeft(), b.GetTop(), b.GetRight(), b.GetBottom());
}

void GCVI_Handler::DrawRectangle(VGraphicContext* context, VIObj& obj) {
  context->FillRect(obj.GetBounds());
  context->QDFrameRect(obj.GetBounds());
}

void GCVI_Handler::DrawOval(VGraphicContext* context, VIObj& obj) {
  context->FillOval(obj.GetBounds());
  context->QDFrameOval(obj.GetBounds());
}

void GCVI_Handler::DrawRoundRectangle(VGraphicContext* context, VIObj& obj) {
  context->FillRoundRect(obj.GetBounds(), 6, 6);
  context->QDFrameRoundRect(obj.GetBounds(), 6, 6);
}

void GCVI_Handler::DrawPushButton(VGraphicContext* context, VIObj& obj) {
  VRect face = obj.GetBounds();
  if (obj.state & kVIDefaultButton) {
    context->SetLineColor(kBlack);
    context->QDFrameRect(face);
    face.Inset(1, 1);
  }
  context->SetFillColor(obj.state & kVIPressed ? kPressedGrey : kFaceGrey);
  context->FillRect(face);
  context->SetLineColor(kShadowGrey);
  context->QDFrameRect(face);
  VColor fore, back;
  GetColors(obj, fore, back);
  context->SetTextColor(fore);
  DrawText(context, obj, obj.title, face, nexa::AL_CENTER);
}

void GCVI_Handler::DrawCheckRadio(VGraphicContext* context, VIObj& obj) {
  VRect box = MarkBox(obj.GetBounds());
  context->SetFillColor(obj.state & kVIPressed ? kFaceGrey : kWhite);
  context->SetLineColor(obj.state & kVIEnabled ? kShadowGrey : kFaceGrey);
  bool radio = obj.drawKind == kDrawRadioButton;
  if (radio) {
    context->FillOval(box);
    context->QDFrameOval(box);
  } else {
    context->FillRect(box);
    context->QDFrameRect(box);
  }
  VColor fore, back;
  GetColors(obj, fore, back);
  context->SetFillColor(fore);
  context->SetLineColor(fore);
  if (radio && obj.value != 0) {
    VRect dot = box;
    dot.Inset(3.5, 3.5);
    context->FillOval(dot);
  } else if (!radio && obj.value == 1) {
    context->SetLineWidth(2);
    GReal l = box.GetLeft(), t = box.GetTop(), s = box.GetWidth();
    context->DrawLine(l + s * 0.2, t + s * 0.5, l + s * 0.42, t + s * 0.75);
    context->DrawLine(l + s * 0.42, t + s * 0.75, l + s * 0.8, t + s * 0.25);
    context->SetLineWidth(1);
  } else if (!radio && obj.value == 2) {
    VRect mixed = box;
    mixed.Inset(3, 3);
    context->FillRect(mixed);
  }
  VRect label = obj.GetBounds();
  label.SetLeft(box.GetRight() + 4);
  DrawText(context, obj, obj.title, label, nexa::AL_LEFT);
}

void GCVI_Handler::DrawFrame(VGraphicContext* context, VIObj& obj) {
  VRect frame = obj.GetBounds();
  bool highlighted = obj.state & (kVIFocused | kVIDropHighlight);
  context->SetLineColor(highlighted ? kHighlight : kShadowGrey);
  context->QDFrameRect(frame);
  if (highlighted) {
    frame.Inset(1, 1);
    context->QDFrameRect(frame);
  }
}

void GCVI_Handler::DrawButtonGrid(VGraphicContext* context, VIObj& obj) {
  const VRect& b = obj.GetBounds();
  sLONG columns = std::max<sLONG>(obj.columns, 1), rows = std::max<sLONG>(obj.rows, 1);
  GReal w = b.GetWidth() / columns, h = b.GetHeight() / rows;
  context->SetLineColor(kShadowGrey);
  for (sLONG cell = 1; cell <= columns * rows; ++cell) {
    VRect r(b.GetLeft() + w * ((cell - 1) % columns), b.GetTop() + h * ((cell - 1) / columns), w, h);
    context->SetFillColor(cell == obj.value ? kPressedGrey : kFaceGrey);
    context->FillRect(r);
    context->QDFrameRect(r);
  }
}

void GCVI_Handler::DrawSplitter(VGraphicContext* context, VIObj& obj) {
  context->SetFillColor(kFaceGrey);
  context->FillRect(obj.GetBounds());
  context->SetLineColor(kShadowGrey);
  const VRect& b = obj.GetBounds();
  if (obj.vertical)
    context->DrawLine(b.GetCenter().GetX(), b.GetTop(), b.GetCenter().GetX(), b.GetBottom());
  else
    context->DrawLine(b.GetLeft(), b.GetCenter().GetY(), b.GetRight(), b.GetCenter().GetY());
}

void GCVI_Handler::DrawText(VGraphicContext* context, const VIObj& obj, const VString& text, const VRect& rect,
                            sLONG horizontalAlign) {
  if (text.IsEmpty() || rect.IsEmpty()) return;
  // The legacy style bits (1 bold, 2 italic, 4 underline) as the toolbox's face.
  nexa::uLONG face = (obj.fontStyle & 1 ? nexa::uLONG(nexa::KFS_BOLD) : 0u) | (obj.fontStyle & 2 ? nexa::uLONG(nexa::KFS_ITALIC) : 0u) |
                     (obj.fontStyle & 4 ? nexa::uLONG(nexa::KFS_UNDERLINE) : 0u);
  nexa::VFont* font = obj.fontName.IsEmpty() ? nexa::VFont::RetainStdFont(2)
                                             : nexa::VFont::RetainFont(obj.fontName, face, obj.fontSize);
  if (font) {
    context->SetFont(font);
    font->Release();
  }
  context->DrawTextBox(text, nexa::AlignStyle(horizontalAlign), nexa::AL_CENTER, rect);
}
