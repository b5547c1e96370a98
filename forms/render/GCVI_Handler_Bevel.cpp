// Bevel buttons: the flat look's face with its picture and title, the bevel sequence the Windows
// looks run (frame, background, icon, title, arrow, disabled overlay) and the layout of a bevel
// block's icon and title.
#include <algorithm>
#include <cmath>

#include "forms/render/GCVI_Handler.h"
#include "forms/render/VIObj.h"
#include "forms/render/VI_BevelInfoBlock.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPictureDrawSettings.h"
#include "platform/pictor/VPolygon.h"

using namespace nexa;

namespace {

constexpr GReal kPictureTitleGap = 4;

VI_BevelInfoBlock* BevelBlock(const VIObj& obj) { return static_cast<VI_BevelInfoBlock*>(obj.infoBlock); }

bool IsToggle(const VIObj& obj) { return obj.objectType == 19 || obj.objectType == 20; }

// The styles whose frame the painter draws.
bool HasFrame(sLONG style) {
  if (style == 0 || style == 2 || style == 3 || (style >= 5 && style <= 13)) return true;
  return (style >= 1969 && style <= 1974) || (style >= 2000 && style <= 2002) || style == 2010 || style == 2011 ||
         style == 2020;
}

void DrawPictureIn(VGraphicContext* context, const nexa::VPicture& picture, const VRect& rect, nexa::PictureMosaic mode,
                   bool printing) {
  nexa::VPictureDrawSettings settings(&picture);
  settings.SetScaleMode(mode);
  settings.SetDevicePrinter(printing);
  context->DrawPicture(picture, rect, &settings);
}

}  // namespace

// --- the flat look -------------------------------------------------------------------------------

void GCVI_Handler::DrawBevelButton(VGraphicContext* context, VIObj& obj) {
  VI_BevelInfoBlock* block = BevelBlock(obj);
  VIObj face = obj;
  face.SetKind(kDrawPushButton, obj.state & kVIEnabled);
  face.title = VString();
  face.infoBlock = nullptr;
  const bool on = IsToggle(obj) && obj.value != 0;
  face.trackState = obj.trackState == kTrackPressed || obj.trackState == kTrackPopupPressed || on ? kTrackPressed
                                                                                                   : kTrackRest;
  DrawControl(context, face);
  if (!block) return;
  VRect inner = face.GetBounds();
  inner.Inset(3, 3);
  const VRect& b = face.GetBounds();
  if (block->popupKind != 0) {
    // The pop-up part: a separator and a small arrow down at the right end.
    const GReal x = b.GetRight() - kBevelPopupPartWidth;
    context->SetLineColor(VColor(128, 128, 128));
    context->SetLineWidth(1);
    context->DrawLine(x + 0.5, b.GetTop() + 3, x + 0.5, b.GetBottom() - 3);
    nexa::VPolygon arrow;
    const GReal cx = x + kBevelPopupPartWidth / 2, cy = b.GetY() + b.GetHeight() / 2;
    arrow.AddPoint(cx - 4, cy - 2);
    arrow.AddPoint(cx + 4, cy - 2);
    arrow.AddPoint(cx, cy + 2);
    arrow.Close();
    context->SetFillColor(obj.trackState == kTrackPopupPressed ? VColor(0, 0, 0) : VColor(64, 64, 64));
    context->FillPolygon(arrow);
    inner.SetRight(x - 2);
  }
  const bool showTitle = block->titleVisible && !block->title.IsEmpty();
  const bool showPicture = block->iconVisible && !block->icon.IsEmpty();
  VRect pictureRect = inner, titleRect = inner;
  if (showTitle && showPicture) {
    const GReal lineHeight = std::max<GReal>(obj.fontSize + 4, 12);
    const GReal side = std::min<GReal>(block->icon.GetWidth(), std::max<GReal>(0, inner.GetWidth() / 2));
    switch (block->titlePosition) {
      case 1:  // picture left of the title
        pictureRect.SetWidth(side);
        titleRect.SetLeft(pictureRect.GetRight() + kPictureTitleGap);
        break;
      case 2:  // picture right of the title
        pictureRect.SetLeft(inner.GetRight() - side);
        titleRect.SetRight(pictureRect.GetLeft() - kPictureTitleGap);
        break;
      case 5:  // picture below the title
        pictureRect.SetTop(inner.GetTop() + lineHeight);
        titleRect.SetBottom(pictureRect.GetTop());
        break;
      default:  // above or centred: the title under it
        pictureRect.SetBottom(inner.GetBottom() - lineHeight);
        titleRect.SetTop(pictureRect.GetBottom());
        break;
    }
  }
  if (showPicture) {
    context->SaveClip();
    context->ClipRect(pictureRect);
    DrawPictureIn(context, block->icon, pictureRect, nexa::PM_SHRINK_CENTER, context->IsPrintingContext());
    context->RestoreClip();
  }
  if (showTitle) {
    VColor fore, back;
    GetColors(face, fore, back);
    context->SetTextColor(fore);
    DrawText(context, face, block->title, titleRect, nexa::AL_CENTER);
  }
}

void GCVI_Handler::GetBevelContentRect(VRect& out, const VIObj& obj, VI_BevelInfoBlock& block) {
  VRect button = obj.GetBounds();
  out = button;
  block.arrowRect = VRect();
  if (block.popupKind != 0) {
    if (block.style == 7) {
      block.arrowRect = VRect::FromEdges(button.GetRight() - 11, button.GetTop(), button.GetRight(), button.GetBottom());
      button.SetRight(button.GetRight() - 11);
      out = button;
      out.Inset(2, 2);
    }
  } else if (block.style != 0) {
    out.Inset(2, 2);
  }
  block.objectRect = button;
}

void GCVI_Handler::DrawBevelFrame(VGraphicContext* context, VIObj& obj, const VRect& frame, uLONG trackState,
                                  bool enabled, sLONG style, sLONG popupKind) {
  if (style != 7) return;
  const uLONG state = obj.designMode ? kTrackHover : trackState;
  if (state == kTrackRest && obj.value == 0) return;
  VColor arrowArea, frameColor, faceColor;
  ResolveColor(VQzColor(nexa::sWORD(state == kTrackPopupPressed ? -51 : -50)), arrowArea);
  ResolveColor(VQzColor(nexa::sWORD(-7)), frameColor);
  const sLONG faceIndex = ((state == kTrackRest || state == kTrackPopupPressed) && obj.value != 0) ? -52
                          : state == kTrackPressed                                                 ? -51
                                                                                                   : -50;
  ResolveColor(VQzColor(nexa::sWORD(faceIndex)), faceColor);
  context->SaveContext();
  context->SetAntiAliasing(false);
  context->SetFillColor(faceColor);
  context->FillRect(frame);
  const VRect arrowPart = VRect::FromEdges(frame.GetRight() - 11, frame.GetTop(), frame.GetRight(), frame.GetBottom());
  if ((state == kTrackPressed || state == kTrackPopupPressed) && popupKind == 2) {
    context->SetFillColor(arrowArea);
    context->FillRect(arrowPart);
  }
  context->SetLineColor(frameColor);
  context->SetLineWidth(1);
  context->FrameRect(VRect(frame.GetX() + 0.5, frame.GetY() + 0.5, frame.GetWidth() - 1, frame.GetHeight() - 1));
  if (popupKind != 0) {
    if (popupKind == 2)
      context->DrawLine(frame.GetRight() - 11.5, frame.GetTop(), frame.GetRight() - 11.5, frame.GetBottom() - 1);
    VColor arrow(0, 0, 0);
    if (!enabled) ResolveColor(VQzColor(nexa::sWORD(-3)), arrow);
    context->SetLineColor(arrow);
    DrawArrowTriangle(context, arrowPart, 5);
  }
  context->RestoreContext();
}

void GCVI_Handler::SetBevelTextColors(VGraphicContext* context, VIObj& obj, uLONG trackState, bool enabled,
                                      sLONG style, sLONG popupKind) {
  if (SetBevelTextColor(context, obj, trackState, enabled, style, popupKind) || enabled) return;
  VColor grey;
  ResolveColor(VQzColor(nexa::sWORD(-15)), grey);
  context->SetTextColor(grey);
}

// --- the sequence of the Windows looks ------------------------------------------------------------

void GCVI_Handler::DrawBevelParts(VGraphicContext* context, VIObj& obj, VI_BevelInfoBlock& block) {
  if (obj.objectType == 20 && obj.value == 1 && obj.trackState == kTrackHover) obj.trackState = kTrackRest;
  const bool enabled = obj.state & kVIEnabled;
  const bool printing = context->IsPrintingContext();
  if (block.parsed && block.style != 1) {
    block.ComputeLayout(this, context, obj);
    const sLONG style = block.style;
    if (HasFrame(style)) DrawBevelFrame(context, obj, obj.GetBounds(), obj.trackState, enabled, style, block.popupKind);
    if (!block.background.IsEmpty() && (style == 4 || style == 1966 || style == 1967)) {
      context->SaveClip();
      context->ClipRect(obj.GetBounds());
      DrawPictureIn(context, block.background, block.GetBackgroundSourceRect(obj),
                    style == 1967 ? nexa::PM_SCALE_TO_FIT : nexa::PM_TOPLEFT, printing);
      context->RestoreClip();
    }
    context->SaveClip();
    context->ClipRect(block.contentRect);
    const bool shifted = style == 4 && obj.trackState == kTrackPressed;
    const GReal shift = shifted ? block.iconOffset : 0;
    if (!block.icon.IsEmpty() && block.iconVisible) {
      VRect clip = block.iconRect, source = block.GetIconSourceRect(obj);
      clip.Offset(shift, shift);
      source.Offset(shift, shift);
      context->SaveClip();
      context->ClipRect(clip);
      DrawPictureIn(context, block.icon, source, nexa::PM_TOPLEFT, printing);
      context->RestoreClip();
    }
    if (!block.title.IsEmpty() && block.titleVisible) {
      VRect rect = block.titleRect;
      rect.Offset(shift, shift);
      rect.SetTop(rect.GetTop() - 2);
      rect.SetBottom(rect.GetBottom() + 2);
      context->SaveClip();
      context->ClipRect(rect);
      VColor fore, back;
      GetColors(obj, fore, back);
      context->SetTextColor(fore);
      SetBevelTextColors(context, obj, obj.trackState, enabled, style, block.popupKind);
      uLONG flags = kTextCurrentColor | (block.multiLine ? kTextPathEllipsis : kTextComputedCentring | kTextEndEllipsis);
      DrawText(context, obj, block.title, rect, 1, 1, flags, 0, nullptr);
      context->RestoreClip();
    }
    if (block.popupKind != 0) DrawBevelArrow(context, obj, block.arrowRect, obj.trackState, enabled, style);
    if (style == 1969 && block.popupKind == 2 && obj.value == 2) {
      VColor frame;
      ResolveColor(VQzColor(nexa::sWORD(-7)), frame);
      context->SetLineColor(frame);
      context->SetLineWidth(2);
      VRect r = block.contentRect;
      r.Inset(1, 1);
      context->FrameRect(r);
      context->SetLineWidth(1);
    }
    context->RestoreClip();
  }
  if (!enabled) {
    context->SetFillColor(VColor(190, 190, 190, 125));
    context->FillRect(obj.GetBounds());
  }
  Draw3DFrame(context, obj);
}

// --- the bevel block's layout ---------------------------------------------------------------------

void VI_BevelInfoBlock::ComputeLayout(GCVI_Handler* painter, VGraphicContext* context, const VIObj& obj) {
  if (!parsed) return;
  VRect c;
  painter->GetBevelContentRect(c, obj, *this);
  contentRect = c;
  VRect icon, text;
  const bool hasIcon = !this->icon.IsEmpty() && iconVisible;
  if (hasIcon) {
    iconPictureWidth = nexa::sWORD(this->icon.GetWidth());
    iconPictureHeight = nexa::sWORD(this->icon.GetHeight());
    icon = VRect(0, 0, iconPictureWidth, GReal(iconPictureHeight) / std::max<GReal>(iconStateCount, 1));
  }
  if (!title.IsEmpty() && context) {
    GReal w = 0, h = 0;
    VIObj measured = obj;
    painter->MeasureText(context, measured, title, w, h, kTextWidenItalic);
    text = VRect(0, 0, std::ceil(w), std::ceil(h));
  }
  auto centreY = [&](const VRect& r) { return std::floor(c.GetY() + (c.GetHeight() - r.GetHeight()) / 2); };
  if (titleVisible && !title.IsEmpty()) {
    if (!hasIcon && style != 1970) titlePosition = 5;
    switch (titlePosition) {
      case 1:
        icon.SetPosTo(c.GetRight() - icon.GetWidth(), centreY(icon));
        text.SetPosTo(icon.GetX() - 2 - text.GetWidth(), centreY(text));
        if (text.GetX() < 0) {
          text.SetX(c.GetX());
          text.SetWidth(icon.GetX() - 2 - c.GetX());
        }
        break;
      case 2: {
        text.SetPosTo(std::floor(c.GetX() + (c.GetWidth() - text.GetWidth()) / 2), 0);
        icon.SetPosTo(std::floor(c.GetX() + (c.GetWidth() - icon.GetWidth()) / 2), text.GetBottom() + 2);
        VRect u = text;
        u.Union(icon);
        const GReal v = std::floor(c.GetY() + (c.GetHeight() - u.GetHeight()) / 2);
        icon.Offset(0, v - u.GetY());
        if (v > 0) text.Offset(0, v - u.GetY());
        break;
      }
      case 3:
        icon.SetPosTo(c.GetX(), centreY(icon));
        text.SetPosTo(icon.GetRight() + 2, centreY(text));
        break;
      case 5:
        text.SetPosTo(std::floor(c.GetX() + (c.GetWidth() - text.GetWidth()) / 2), centreY(text));
        icon.SetPosTo(c.GetX() + std::floor(c.GetWidth() / 2) - std::floor(icon.GetWidth() / 2),
                      c.GetY() + std::floor(c.GetHeight() / 2) - std::floor(icon.GetHeight() / 2));
        break;
      default: {
        icon.SetPosTo(std::floor(c.GetX() + (c.GetWidth() - icon.GetWidth()) / 2), 0);
        text.SetPosTo(std::floor(c.GetX() + (c.GetWidth() - text.GetWidth()) / 2), icon.GetBottom() + 2);
        VRect u = icon;
        u.Union(text);
        const GReal v = std::floor(c.GetY() + (c.GetHeight() - u.GetHeight()) / 2);
        icon.Offset(0, v - u.GetY());
        text.Offset(0, v - u.GetY());
        break;
      }
    }
    text.Intersect(c);
  } else if (hasIcon) {
    icon.SetPosTo(c.GetX() + std::floor(c.GetWidth() / 2) - std::floor(icon.GetWidth() / 2),
                  c.GetY() + std::floor(c.GetHeight() / 2) - std::floor(icon.GetHeight() / 2));
  }
  icon.NormalizeToInt();
  text.NormalizeToInt();
  iconRect = icon;
  titleRect = text;
}

VRect VI_BevelInfoBlock::GetBackgroundSourceRect(const VIObj& obj) const {
  const VRect& b = obj.GetBounds();
  if (style != 4) return b;
  sLONG k = 0;
  if (obj.IsEnabled()) {
    if (obj.trackState == kTrackPressed)
      k = 1;
    else if (obj.trackState == kTrackHover)
      k = 2;
    else if ((obj.trackState == kTrackRest || obj.trackState == kTrackPressedOutside) &&
             (obj.objectType == 19 || obj.objectType == 20) && obj.value != 0)
      k = 1;
  } else {
    k = 3;
  }
  return VRect(b.GetX(), b.GetY() - GReal(k) * b.GetHeight(), b.GetWidth(), b.GetHeight() * 4);
}
