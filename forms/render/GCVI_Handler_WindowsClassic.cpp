#include "forms/render/GCVI_Handler_WindowsClassic.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "forms/render/VIObj.h"
#include "forms/render/VI_BevelInfoBlock.h"
#include "forms/render/VI_ScrollBarInfoBlock.h"
#include "forms/render/VI_TabInfoBlock.h"
#include "forms/render/VI_ThermoRulerInfoBlock.h"
#include "forms/themes/VQzColor.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VFontMetrics.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPattern.h"
#include "platform/pictor/VPolygon.h"
#include "platform/pictor/VRegion.h"
#include "platform/winlook/XWinNativeDC.h"
#include "platform/winlook/XWinSystem.h"

using namespace nexa;

namespace {

const VColor kClassicBlack(0, 0, 0);
const VColor kClassicWhite(255, 255, 255);

VColor Sys(sLONG index) { return XWinSystem::GetSysColor(index); }

bool ClassicEnabled(const VIObj& obj) { return obj.state & kVIEnabled; }
bool Focused(const VIObj& obj) { return obj.state & kVIFocusRing; }
bool FocusShown(const VIObj& obj) { return Focused(obj) && !(obj.state & kVIHideFocus); }

XWinRect IntBounds(const VIObj& obj) { return XWinRect::FromRect(obj.GetBounds()); }

void ClassicLine(VGraphicContext* context, sLONG x1, sLONG y1, sLONG x2, sLONG y2, const VColor& color) {
  // Pixel lines, both ends included, drawn as fills so that they land on whole pixels.
  context->SetFillColor(color);
  context->FillRect(VRect::FromEdges(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1));
}

VI_TabInfoBlock* ClassicTabBlock(VIObj& obj) { return static_cast<VI_TabInfoBlock*>(obj.infoBlock); }

bool IsToggleBevel(const VIObj& obj) { return obj.objectType == 19 || obj.objectType == 20; }

}  // namespace

VI_ThermoRulerInfoBlock* GCVI_Handler_WindowsClassic::ThermoBlock(VIObj& obj,
                                                                  std::unique_ptr<VI_ThermoRulerInfoBlock>& owned) {
  if (obj.infoBlock && obj.control) return static_cast<VI_ThermoRulerInfoBlock*>(obj.infoBlock);
  owned = std::make_unique<VI_ThermoRulerInfoBlock>(obj);
  return owned.get();
}

void GCVI_Handler_WindowsClassic::Init() {
  GCVI_Handler::Init();
  fShadow = Sys(nexa::COLOR_BTNSHADOW);
  fHighlight = Sys(nexa::COLOR_BTNHIGHLIGHT);
  fFace = Sys(nexa::COLOR_BTNFACE);
  fDarkShadow = Sys(nexa::COLOR_3DDKSHADOW);
}

bool GCVI_Handler_WindowsClassic::DrawsKind(sLONG drawKind) const {
  switch (drawKind) {
    case kDrawGroupBox:
    case kDrawPushButton:
    case kDrawRadioButton:
    case kDrawCheckBox:
    case kDrawFrame:
    case kDrawThermometer:
    case kDrawRuler:
    case kDrawPopup:
    case kDrawButtonGrid:
    case kDrawSplitter:
    case kDrawTabControl:
    case kDrawComboBox:
    case kDrawScrollBar:
    case kDrawStepper:
    case kDrawPopupMenu: return true;
    default: return false;  // dials, bevel and picture buttons keep the shared look
  }
}

// --- colours and sizes -------------------------------------------------------------------------

void GCVI_Handler_WindowsClassic::GetColors(const VIObj& obj, VColor& outFore, VColor& outBack) const {
  if (obj.foreColor.GetPaletteIndex() == -1) {
    const bool plain = obj.drawKind <= kDrawPushButton || obj.drawKind == kDrawOval || obj.drawKind == kDrawRoundRectangle;
    outFore = plain || ClassicEnabled(obj) ? kClassicBlack : Sys(nexa::COLOR_GRAYTEXT);
  } else {
    ResolveColor(obj.foreColor, outFore);
  }
  if (obj.backColor.GetPaletteIndex() != -2) {
    ResolveColor(obj.backColor, outBack);
    return;
  }
  sLONG index = nexa::COLOR_BTNFACE;
  if (obj.drawKind == kDrawFrame) {
    // A field on paper is white whatever the system's colours.
    if (obj.printing && (obj.objectType == 0 || obj.objectType == 255 || obj.objectType == 1)) {
      outBack = kClassicWhite;
      return;
    }
    switch (obj.objectType) {
      case 0:
      case 255: index = (obj.state & kVIWritable) ? nexa::COLOR_WINDOW : nexa::COLOR_BTNFACE; break;
      case 6:
      case 23:
      case 25: index = nexa::COLOR_WINDOW; break;
      default: break;
    }
  } else if (obj.drawKind == kDrawComboBox && obj.objectType == 25 && ClassicEnabled(obj)) {
    index = nexa::COLOR_WINDOW;
  }
  outBack = Sys(index);
}

bool GCVI_Handler_WindowsClassic::GetSystemColor(sLONG index, VColor& out) const {
  if (GCVI_Handler::GetSystemColor(index, out)) return true;
  switch (index) {
    case -15: out = Sys(nexa::COLOR_GRAYTEXT); return true;
    case -14: out = Sys(nexa::COLOR_WINDOWTEXT); return true;
    case -13:
    case -9:
    case -7: out = Sys(nexa::COLOR_HIGHLIGHT); return true;
    case -12:
    case -10:
    case -8: out = Sys(nexa::COLOR_HIGHLIGHTTEXT); return true;
    case -11:
    case -2: out = Sys(nexa::COLOR_BTNFACE); return true;
    case -6: out = VColor(238, 238, 238); return true;
    case -5: out = VColor(221, 221, 221); return true;
    case -4: out = kClassicWhite; return true;
    case -3: out = VColor(119, 119, 119); return true;
    case -1: out = kClassicBlack; return true;
    default: return false;
  }
}

bool GCVI_Handler_WindowsClassic::GetIdealSize(VGraphicContext* context, VIObj& obj, GReal& outWidth,
                                               GReal& outHeight, sLONG maxWidth) {
  outWidth = obj.GetBounds().GetWidth();
  outHeight = obj.GetBounds().GetHeight();
  const sLONG maximum = sLONG(nexa::sWORD(maxWidth));
  GReal w = 0, h = 0;
  obj.drawStatus = -1;
  switch (obj.drawKind) {
    case kDrawBooleanField: return GetBooleanFieldIdealSize(context, obj, outWidth, outHeight, maxWidth);
    case kDrawPushButton:
      MeasureText(context, obj, obj.title, w, h, 0);
      outWidth = w + 8;
      outHeight = h + 8;
      if (maximum > 0 && maximum < outWidth) outWidth = maximum;
      return true;
    case kDrawRadioButton:
    case kDrawCheckBox: {
      if (obj.title.IsEmpty()) {
        outWidth = outHeight = 13;
        return true;
      }
      GReal bw = 0, bh = 0;
      MeasureTitleBox(context, obj, maximum > 0 ? std::max<sLONG>(maximum - 16, 1) : 0, bw, bh);
      outWidth = bw + 16;
      outHeight = std::max<GReal>(bh, 13);
      return true;
    }
    case kDrawPopup:
    case kDrawComboBox:
      MeasureText(context, obj, obj.title, w, h, 0);
      outWidth = w + (obj.drawKind == kDrawComboBox ? 8 + 16 : 16);
      outHeight = h + 4;
      if (maximum > 0 && maximum < outWidth) outWidth = maximum;
      return true;
    case kDrawStepper:
      return GetStepperIdealSize(outWidth, outHeight);
    default: return false;
  }
}

bool GCVI_Handler_WindowsClassic::NeedsParentBackground(const VIObj& obj) const {
  return obj.drawKind == kDrawBevelButton || obj.drawKind == kDrawPictureButton;
}

void GCVI_Handler_WindowsClassic::GetPopupTextRect(const VIObj& obj, VRect& out) const {
  out = obj.GetBounds();
  out.Inset(2, 2);
  out.Offset(1, 0);
  out.SetWidth(out.GetWidth() - 16);
}

void GCVI_Handler_WindowsClassic::DrawBackground(VGraphicContext* context, VIObj& obj) {
  VColor colour = fFace;
  if (obj.backColor.GetPaletteIndex() == 0)
    colour = VColor(obj.backColor.GetRed(), obj.backColor.GetGreen(), obj.backColor.GetBlue(), obj.backColor.GetAlpha());
  context->SetFillColor(colour);
  context->FillRect(obj.GetBounds());
}

void GCVI_Handler_WindowsClassic::Draw3DFrame(VGraphicContext* context, VIObj& obj) {
  const bool pressed = obj.objectType == 18 ? obj.trackState == kTrackPressed : obj.value != 0;
  XWinNativeDC dc(context);
  XWinRect r = IntBounds(obj);
  dc.DrawEdge(r, pressed ? nexa::EDGE_SUNKEN : nexa::EDGE_RAISED, nexa::BF_RECT);
}

// --- text --------------------------------------------------------------------------------------

void GCVI_Handler_WindowsClassic::DrawClassicText(VGraphicContext* context, const VIObj& obj, const VString& text,
                                                  const VRect& rect, sLONG horizontalAlign, sLONG verticalAlign,
                                                  uLONG flags, bool embossed) {
  if (text.IsEmpty()) return;
  if (!embossed) {
    DrawText(context, obj, text, rect, horizontalAlign, verticalAlign, flags, 0, nullptr);
    return;
  }
  VRect moved = rect;
  moved.Offset(1, 1);
  DrawText(context, obj, text, moved, horizontalAlign, verticalAlign, flags, 0, &fHighlight);
  DrawText(context, obj, text, rect, horizontalAlign, verticalAlign, flags, 0, &fShadow);
}

void GCVI_Handler_WindowsClassic::MeasureTitleBox(VGraphicContext* context, const VIObj& obj, sLONG maxWidth,
                                                  GReal& outWidth, GReal& outHeight) {
  outWidth = outHeight = 0;
  if (!context) return;
  ApplyFont(context, obj);
  const GReal width = maxWidth > 0 ? GReal(maxWidth) : 100000;
  VRect box(0, 0, width, 0);
  context->GetTextBoxBounds(obj.title, box, nexa::TLM_LEGACY_MULTILINE);
  outWidth = std::ceil(std::min(context->GetTextWidth(obj.title), width));
  outHeight = std::ceil(box.GetHeight());
}

VRect GCVI_Handler_WindowsClassic::LayoutCheckTitle(VGraphicContext* context, const VIObj& obj, const VRect& area) {
  VRect box(area.GetLeft(), area.GetTop(), std::max<GReal>(area.GetWidth(), 1), 0);
  context->GetTextBoxBounds(obj.title, box, nexa::TLM_LEGACY_MULTILINE);
  VRect text(area.GetLeft(), area.GetTop(), area.GetWidth(), std::ceil(box.GetHeight()));
  if (text.GetHeight() > area.GetHeight())
    text.SetHeight(area.GetHeight());
  else
    text.SetY(area.GetTop() + (area.GetHeight() - text.GetHeight()) * 0.5);
  return text;
}

// --- buttons -----------------------------------------------------------------------------------

void GCVI_Handler_WindowsClassic::DrawPushButton(VGraphicContext* context, VIObj& obj) {
  const XWinRect bounds = IntBounds(obj);
  if (bounds.Width() <= 0 || bounds.Height() <= 0) return;
  const uLONG flags = obj.trackState == kTrackPressed ? 0x0310 : 0x0110;
  {
    XWinNativeDC dc(context);
    XWinRect r = bounds;
    if (obj.state & (kVIFocusRing | kVIDefaultButton)) {
      dc.FrameRect(r, kClassicBlack);
      r.Inset(1, 1);
    }
    dc.DrawFrameControl(r, nexa::DFC_BUTTON, flags);
    if (FocusShown(obj)) {
      r.Inset(3, 3);
      dc.DrawFocusRect(r);
    }
  }
  VColor fore, back;
  GetColors(obj, fore, back);
  if (obj.foreColor.GetPaletteIndex() == -1 || !ClassicEnabled(obj)) context->SetTextColor(fore);
  DrawClassicText(context, obj, obj.title, bounds.ToRect(), 1, 1, 274, !ClassicEnabled(obj));
}

void GCVI_Handler_WindowsClassic::DrawCheckRadio(VGraphicContext* context, VIObj& obj) {
  const XWinRect bounds = IntBounds(obj);
  uLONG flags = obj.drawKind == kDrawCheckBox ? nexa::DFCS_BUTTONCHECK : nexa::DFCS_BUTTONRADIO;
  const uLONG kindFlag = flags;
  auto checked = [&]() {
    if (obj.value == 1) flags |= nexa::DFCS_CHECKED;
    if (obj.value == 2 && (obj.state & kVIThreeStates)) flags = nexa::DFCS_CHECKED | nexa::DFCS_BUTTON3STATE;
  };
  switch (obj.trackState) {
    case kTrackRest:
    case kTrackPressedOutside:
    case kTrackHover:
      checked();
      if (!ClassicEnabled(obj)) flags |= nexa::DFCS_INACTIVE;
      break;
    case kTrackPressed:
      checked();
      flags |= nexa::DFCS_PUSHED;
      break;
    default: flags = kindFlag; break;
  }
  const sLONG top = bounds.top + sLONG(nexa::sWORD(bounds.Height()) - 13) / 2;
  {
    XWinNativeDC dc(context);
    dc.DrawFrameControl(XWinRect(bounds.left, top, bounds.left + 13, top + 13), nexa::DFC_BUTTON, flags);
  }
  if (obj.title.IsEmpty()) return;
  VRect area = obj.GetBounds();
  area.SetLeft(area.GetLeft() + 16);
  ApplyFont(context, obj);
  VColor fore, back;
  GetColors(obj, fore, back);
  if (obj.foreColor.GetPaletteIndex() == -1 || !ClassicEnabled(obj)) context->SetTextColor(fore);
  const VRect text = LayoutCheckTitle(context, obj, area);
  context->SaveClip();
  context->ClipRect(text);
  DrawClassicText(context, obj, obj.title, text, 0, 0, 0, !ClassicEnabled(obj));
  context->RestoreClip();
  if (FocusShown(obj)) {
    const GReal width = std::min(std::ceil(context->GetTextWidth(obj.title)), text.GetWidth());
    XWinNativeDC dc(context);
    XWinRect ring = XWinRect::FromRect(VRect(text.GetLeft(), text.GetTop(), width, text.GetHeight()));
    ring.Inset(-1, -1);
    dc.DrawFocusRect(ring);
  }
}

// --- scroll bars and steppers ------------------------------------------------------------------

ScrollBarGeometry GCVI_Handler_WindowsClassic::GetScrollBarGeometry(const VIObj& obj) {
  std::unique_ptr<VI_ScrollBarInfoBlock> owned;
  const VI_ScrollBarInfoBlock* block = static_cast<const VI_ScrollBarInfoBlock*>(obj.infoBlock);
  if (!block || !obj.control) {
    owned = std::make_unique<VI_ScrollBarInfoBlock>(obj);
    block = owned.get();
  }
  ScrollBarGeometry g;
  g.minimum = block->minimum;
  g.maximum = block->maximum;
  g.page = block->pageSize;
  g.value = obj.control ? block->GetValue() : sLONG(obj.realValue);
  g.span = g.maximum == g.minimum ? 0 : g.maximum - g.minimum - g.page;
  // The span is what the value moves above the minimum: a bar scrolls when it has one, whatever
  // its minimum.
  g.canScroll = g.span > 0;
  const XWinRect b = IntBounds(obj);
  g.horizontal = b.Height() < b.Width();
  const sLONG thickness = g.horizontal ? b.Height() : b.Width();
  const sLONG length = g.horizontal ? b.Width() : b.Height();
  const sLONG side = std::min(thickness, length / 2);
  if (g.horizontal) {
    g.firstArrow = VRect(b.left, b.top, side, thickness);
    g.secondArrow = VRect(b.right - side, b.top, side, thickness);
    g.trough = VRect::FromEdges(b.left + side, b.top, b.right - side, b.bottom);
    g.troughStart = b.left + side;
  } else {
    g.firstArrow = VRect(b.left, b.top, thickness, side);
    g.secondArrow = VRect(b.left, b.bottom - side, thickness, side);
    g.trough = VRect::FromEdges(b.left, b.top + side, b.right, b.bottom - side);
    g.troughStart = b.top + side;
  }
  g.troughLength = std::max<sLONG>(length - 2 * side, 0);
  const sLONG minimumThumb = XWinSystem::GetSystemMetrics(g.horizontal ? nexa::SM_CYVTHUMB : nexa::SM_CXHTHUMB);
  const sLONG whole = g.span + g.page;
  g.thumbLength = g.page == 0 || whole <= 0 ? minimumThumb
                                            : std::max<sLONG>(sLONG(nexa::sLONG8(g.page) * g.troughLength / whole), minimumThumb);
  g.thumbLength = std::min(g.thumbLength, g.troughLength);
  g.freeLength = g.troughLength - g.thumbLength;
  g.thumbOffset = g.canScroll && g.freeLength > 0
                      ? sLONG(std::clamp<nexa::sLONG8>(nexa::sLONG8(g.value - g.minimum) * g.freeLength / g.span, 0,
                                                       g.freeLength))
                      : 0;
  return g;
}

sLONG GCVI_Handler_WindowsClassic::HitTestPart(const VIObj& obj, GReal x, GReal y, VRect* outRect) const {
  if (obj.drawKind != kDrawScrollBar) return GCVI_Handler::HitTestPart(obj, x, y, outRect);
  if (outRect) *outRect = VRect();
  const ScrollBarGeometry g = GetScrollBarGeometry(obj);
  if (!g.canScroll) return 0;
  const GReal start = g.troughStart + g.thumbOffset;
  VRect thumb = g.trough, before = g.trough, after = g.trough;
  if (g.horizontal) {
    thumb = VRect(start, g.trough.GetTop(), g.thumbLength, g.trough.GetHeight());
    before.SetRight(start);
    after.SetLeft(start + g.thumbLength);
  } else {
    thumb = VRect(g.trough.GetLeft(), start, g.trough.GetWidth(), g.thumbLength);
    before.SetBottom(start);
    after.SetTop(start + g.thumbLength);
  }
  const nexa::VPoint p(x, y);
  const std::pair<sLONG, VRect> parts[] = {{kPartFirstArrow, g.firstArrow}, {kPartSecondArrow, g.secondArrow},
                                           {kPartThumb, thumb}, {kPartPageBefore, before}, {kPartPageAfter, after}};
  for (const auto& [part, rect] : parts) {
    if (!rect.IsEmpty() && x >= rect.GetLeft() && x < rect.GetRight() && y >= rect.GetTop() && y < rect.GetBottom()) {
      if (outRect) *outRect = rect;
      return part;
    }
  }
  return 0;
}

void GCVI_Handler_WindowsClassic::DrawScrollBar(VGraphicContext* context, VIObj& obj) {
  // Without a system control to show, the classic bar is drawn as the system draws its own.
  const ScrollBarGeometry g = GetScrollBarGeometry(obj);
  const bool active = ClassicEnabled(obj) && g.canScroll;
  XWinNativeDC dc(context);
  dc.FillRect(XWinRect::FromRect(g.trough), VColor(232, 232, 232));
  const uLONG first = g.horizontal ? nexa::DFCS_SCROLLLEFT : nexa::DFCS_SCROLLUP;
  const uLONG second = g.horizontal ? nexa::DFCS_SCROLLRIGHT : nexa::DFCS_SCROLLDOWN;
  const uLONG inactive = active ? 0u : uLONG(nexa::DFCS_INACTIVE);
  dc.DrawFrameControl(XWinRect::FromRect(g.firstArrow), nexa::DFC_SCROLL,
                      first | inactive | (obj.trackState == kTrackFirstArrow ? uLONG(nexa::DFCS_PUSHED) : 0u));
  dc.DrawFrameControl(XWinRect::FromRect(g.secondArrow), nexa::DFC_SCROLL,
                      second | inactive | (obj.trackState == kTrackSecondArrow ? uLONG(nexa::DFCS_PUSHED) : 0u));
  if (!active || g.freeLength < 0) return;
  VRect thumb;
  const sLONG start = g.troughStart + g.thumbOffset;
  XWinRect t = XWinRect::FromRect(g.trough);
  XWinRect before = t, after = t;
  if (g.horizontal) {
    thumb = VRect(start, t.top, g.thumbLength, t.Height());
    before.right = start;
    after.left = start + g.thumbLength;
  } else {
    thumb = VRect(t.left, start, t.Width(), g.thumbLength);
    before.bottom = start;
    after.top = start + g.thumbLength;
  }
  if (obj.trackState == kTrackPageBefore) dc.FillRect(before, fDarkShadow);
  if (obj.trackState == kTrackPageAfter) dc.FillRect(after, fDarkShadow);
  dc.DrawFrameControl(XWinRect::FromRect(thumb), nexa::DFC_BUTTON, nexa::DFCS_BUTTONPUSH);
}

void GCVI_Handler_WindowsClassic::DrawStepper(VGraphicContext* context, VIObj& obj) {
  const uLONG track = obj.trackState;
  if (track == 1 || track == 2 || track == 4 || track > 10) return;
  const XWinRect b = IntBounds(obj);
  const sLONG half = sLONG(b.Height() * 0.5);
  uLONG first = nexa::DFCS_SCROLLUP, second = nexa::DFCS_SCROLLDOWN;
  if (!ClassicEnabled(obj)) {
    first |= nexa::DFCS_INACTIVE;
    second |= nexa::DFCS_INACTIVE;
  } else if (track == kTrackFirstArrow) {
    first |= nexa::DFCS_PUSHED;
  } else if (track == kTrackSecondArrow) {
    second |= nexa::DFCS_PUSHED;
  }
  XWinNativeDC dc(context);
  dc.DrawFrameControl(XWinRect(b.left, b.top, b.right, b.top + half), nexa::DFC_SCROLL, first);
  dc.DrawFrameControl(XWinRect(b.left, b.top + half, b.right, b.bottom), nexa::DFC_SCROLL, second);
}

// --- thermometers, rulers, button grids --------------------------------------------------------

void GCVI_Handler_WindowsClassic::DrawThermometer(VGraphicContext* context, VIObj& obj) {
  std::unique_ptr<VI_ThermoRulerInfoBlock> owned;
  VI_ThermoRulerInfoBlock* block = ThermoBlock(obj, owned);
  if (block->IsHidden()) return;
  if (block->IsAnimated() && block->mode != 0) {
    const VRect& b = obj.GetBounds();
    const sLONG size = b.GetWidth() >= 32 || b.GetHeight() >= 32 ? 32 : 16;
    DrawAnimationFrame(context, b, size, block->animationCounter % kChasingArrowFrames);
    return;
  }
  const nexa::sWORD savedRule = block->bandRule;
  block->bandRule = 1;
  block->Layout(context, obj.GetBounds());
  const XWinRect bar = XWinRect::FromRect(block->bounds);
  {
    XWinNativeDC dc(context);
    dc.FillRectSys(bar, nexa::COLOR_BTNFACE);
    XWinRect edge = bar;
    dc.DrawEdge(edge, nexa::EDGE_SUNKEN, nexa::BF_RECT);
  }
  VColor fill = Sys(nexa::COLOR_HIGHLIGHT);
  if (obj.backColor.GetPaletteIndex() == 0)
    fill = VColor(obj.backColor.GetRed(), obj.backColor.GetGreen(), obj.backColor.GetBlue());
  context->SetFillColor(fill);
  const bool vertical = block->vertical;
  XWinRect inner = bar;
  inner.Inset(3, 3);
  auto segment = [&](sLONG start) {
    // A segment of 6 pixels at 'start' along the bar, cut to the inner rectangle.
    XWinRect s = vertical ? XWinRect(bar.left + 3, start, bar.left + 3 + bar.Width() - 5, start + 6)
                          : XWinRect(start, bar.top + 3, start + 6, bar.top + 3 + bar.Height() - 5);
    s.left = std::max(s.left, inner.left);
    s.right = std::min(s.right, vertical ? s.right : bar.right - 2);
    s.top = std::max(s.top, vertical ? bar.top + 2 : s.top);
    if (s.IsEmpty()) return false;
    context->FillRect(s.ToRect());
    return true;
  };
  if (block->IsAnimated()) {
    // The barber pole: five segments that walk along the bar with the animation counter.
    const double c = block->animationCounter;
    bool inside = false;
    for (sLONG i = 0; i < 5; ++i) {
      if (vertical) {
        const sLONG end = sLONG(inner.bottom - inner.Height() / 9.0 * c / 100 * 9) + i * 9;
        inside |= segment(end - 6);
      } else {
        const sLONG start = sLONG(inner.left + inner.Width() / 9.0 * c / 100 * 9) - i * 9;
        inside |= segment(start);
      }
    }
    if (!inside && obj.value > 0) block->animationCounter = 0;
  } else if (block->maximum > block->minimum) {
    const sLONG length = vertical ? bar.Height() : bar.Width();
    const sLONG count = sLONG((block->GetValue(true) - block->minimum) * (length + 2) / 9 / (block->maximum - block->minimum));
    for (sLONG i = 0; i < count; ++i)
      if (!segment(vertical ? bar.bottom - 9 - i * 9 : bar.left + 3 + i * 9)) break;
  }
  DrawGraduations(context, obj, *block, -1, false, false);
  block->bandRule = savedRule;
}

void GCVI_Handler_WindowsClassic::DrawRuler(VGraphicContext* context, VIObj& obj) {
  std::unique_ptr<VI_ThermoRulerInfoBlock> owned;
  VI_ThermoRulerInfoBlock* block = ThermoBlock(obj, owned);
  if (block->IsHidden()) return;
  block->Layout(context, obj.GetBounds());
  const XWinRect bar = XWinRect::FromRect(block->bounds);
  const bool vertical = block->vertical;
  XWinNativeDC dc(context);
  const XWinRect groove = vertical ? XWinRect(bar.left + 3, bar.top, bar.left + 10, bar.bottom - 1)
                                   : XWinRect(bar.left + 3, bar.top + 3, bar.right - 1 + 3 - 3, bar.top + 10);
  dc.FillRect(groove, fFace);
  XWinRect bump = vertical ? XWinRect(bar.left + 3, bar.top + 6, bar.left + 10, bar.top + 6 + bar.Height())
                           : XWinRect(bar.left + 6, bar.top + 3, bar.left + 6 + bar.Width(), bar.top + 10);
  bump.right = std::min(bump.right, bar.right);
  bump.bottom = std::min(bump.bottom, bar.bottom);
  dc.DrawEdge(bump, nexa::EDGE_BUMP, nexa::BF_SOFT | nexa::BF_RECT);
  const sLONG thumbWidth = vertical ? 14 : 12, thumbHeight = vertical ? 12 : 14;
  const sLONG length = (vertical ? bar.Height() : bar.Width()) - (vertical ? thumbHeight : thumbWidth);
  const double span = block->maximum - block->minimum;
  const sLONG offset = span > 0 ? sLONG(length * (block->GetValue(true) - block->minimum) / span) : 0;
  const XWinRect thumb = vertical ? XWinRect(bar.left, bar.bottom - thumbHeight - offset, bar.left + thumbWidth,
                                             bar.bottom - offset)
                                  : XWinRect(bar.left + offset, bar.top, bar.left + offset + thumbWidth,
                                             bar.top + thumbHeight);
  block->SetThumbSize(nexa::sWORD(thumbWidth), nexa::sWORD(thumbHeight));
  block->thumbRect = thumb.ToRect();
  DrawGraduations(context, obj, *block, -1, false, true);
  uLONG kind = nexa::DFC_BUTTON, state = nexa::DFCS_BUTTONPUSH;
  if (block->labelsShown || block->graduationsShown) {
    kind = nexa::DFC_SCROLL;
    state = vertical ? (block->scaleAtStart ? nexa::DFCS_SCROLLLEFT : nexa::DFCS_SCROLLRIGHT)
                     : (block->scaleAtStart ? nexa::DFCS_SCROLLUP : nexa::DFCS_SCROLLDOWN);
  }
  dc.DrawFrameControl(thumb, kind, state);
}

std::vector<sLONG> GCVI_Handler_WindowsClassic::GridEdges(sLONG start, sLONG end, sLONG count) {
  std::vector<sLONG> edges;
  sLONG previous = start;
  for (sLONG left = count; left > 0; --left) {
    previous += (end - previous) / left;
    edges.push_back(previous);
  }
  return edges;
}

void GCVI_Handler_WindowsClassic::DrawButtonGrid(VGraphicContext* context, VIObj& obj) {
  double c, r;
  obj.GetFormatNumbers(c, r);
  const sLONG columns = std::max<sLONG>(sLONG(c), 1), rows = std::max<sLONG>(sLONG(r), 1);
  const XWinRect b = IntBounds(obj);
  const std::vector<sLONG> xs = GridEdges(b.left, b.right, columns), ys = GridEdges(b.top, b.bottom, rows);
  sLONG previous = b.left;
  for (sLONG x : xs) {
    ClassicLine(context, x - 2, b.top, x - 2, b.bottom - 1, fShadow);
    ClassicLine(context, x - 1, b.top, x - 1, b.bottom - 1, kClassicBlack);
    ClassicLine(context, previous, b.top, previous, b.bottom - 1, fHighlight);
    previous = x;
  }
  previous = b.top;
  for (sLONG y : ys) {
    ClassicLine(context, b.left, y - 2, b.right - 1, y - 2, fShadow);
    ClassicLine(context, b.left, y - 1, b.right - 1, y - 1, kClassicBlack);
    ClassicLine(context, b.left, previous, b.right - 1, previous, fHighlight);
    previous = y;
  }
  VRect cell;
  if (GetGridCellRect(obj.GetBounds(), obj.value, columns, rows, cell)) {
    const XWinRect k = XWinRect::FromRect(cell);
    ClassicLine(context, k.left + 1, k.top + 1, k.right - 2, k.top + 1, fShadow);
    ClassicLine(context, k.left + 1, k.top + 1, k.left + 1, k.bottom - 2, fShadow);
    ClassicLine(context, k.left, k.top, k.right - 1, k.top, kClassicBlack);
    ClassicLine(context, k.left, k.top, k.left, k.bottom - 1, kClassicBlack);
    ClassicLine(context, k.left + 2, k.bottom - 2, k.right - 2, k.bottom - 2, fFace);
    ClassicLine(context, k.right - 2, k.top + 2, k.right - 2, k.bottom - 2, fFace);
    ClassicLine(context, k.left, k.bottom - 1, k.right - 1, k.bottom - 1, fHighlight);
    ClassicLine(context, k.right - 1, k.top, k.right - 1, k.bottom - 1, fHighlight);
  }
}

// --- tab controls ------------------------------------------------------------------------------

void GCVI_Handler_WindowsClassic::PlaceTabs(VGraphicContext* context, VIObj& obj, sLONG side, sLONG unselected,
                                            sLONG stripDepth, sLONG extraLength) {
  VI_TabInfoBlock* block = ClassicTabBlock(obj);
  const XWinRect b = IntBounds(obj);
  XWinRect strip = b, page = b;
  switch (side) {
    case 1: strip.top = b.bottom - stripDepth; page.bottom = strip.top; break;
    case 2: strip.left = b.right - stripDepth; page.right = strip.left; break;
    case 3: strip.right = b.left + stripDepth; page.left = strip.right; break;
    default: strip.bottom = b.top + stripDepth; page.top = strip.bottom; break;
  }
  block->stripRect = strip.ToRect();
  block->pageRect = page.ToRect();
  block->stripSide = nexa::sWORD(side);
  block->stripHeight = stripDepth;
  block->textSuppressed = false;
  block->lastVisibleTab = nexa::sWORD(block->tabCount - 1);
  const bool across = side == 0 || side == 1;
  const sLONG available = across ? strip.Width() : strip.Height();
  std::vector<sLONG> lengths, pictureLengths;
  sLONG sum = 4, pictureSum = 4;
  for (const VI_TabItemBLock& tab : block->tabs) {
    GReal w = 0, h = 0;
    if (!tab.label.IsEmpty()) MeasureText(context, obj, tab.label, w, h, 16);
    const sLONG picture =
        tab.picture.IsEmpty() ? 0 : sLONG(across ? tab.picture.GetWidth() : tab.picture.GetHeight());
    const sLONG text = sLONG(std::ceil(w));
    lengths.push_back(text + picture + (text > 0 && picture > 0 ? 4 : 0) + extraLength);
    pictureLengths.push_back(picture + extraLength);
    sum += lengths.back();
    pictureSum += pictureLengths.back();
  }
  const std::vector<sLONG> textLengths = lengths;
  if (block->firstVisibleTab != 0 || available < sum) {
    if (sum < available) {
      block->firstVisibleTab = 0;
    } else if (!block->tabs.empty() && block->CountPictures() == sLONG(block->tabs.size())) {
      // Every tab has a picture: without their titles they may all fit.
      if (pictureSum + 4 < available) block->firstVisibleTab = 0;
      block->textSuppressed = true;
      lengths = pictureLengths;
    }
  }
  const sLONG far = across ? strip.right : strip.bottom;
  sLONG at = (across ? strip.left : strip.top) + 2;
  bool overflow = false;
  for (auto& tab : block->tabs) tab.rect = VRect();
  const sLONG count = std::min<sLONG>(block->tabCount, sLONG(block->tabs.size()));
  block->tabCount = nexa::sWORD(count);
  // A tab from start to end along the strip; the selected one stands out of its neighbours.
  auto place = [&](sLONG i, sLONG start, sLONG end) {
    XWinRect r;
    const bool selected = i == block->currentTab;
    if (across) {
      r = side == 0 ? XWinRect(start, strip.bottom - unselected, end, strip.bottom)
                    : XWinRect(start, strip.top, end, strip.top + unselected);
      if (selected) {
        if (side == 0) {
          r.top = strip.top;
          r.bottom = strip.bottom + 1;
        } else {
          r.top = strip.top - 2;
          r.bottom = strip.bottom;
        }
        r.left -= 2;
        r.right += 2;
      }
    } else {
      r = side == 3 ? XWinRect(strip.right - unselected, start, strip.right, end)
                    : XWinRect(strip.left, start, strip.left + unselected, end);
      if (selected) {
        r.top -= 2;
        r.bottom += 2;
        if (side == 3) r.left = strip.left; else r.right = strip.right;
      }
    }
    block->tabs[size_t(i)].rect = r.ToRect();
  };
  block->tabMenu = false;
  const sLONG current = block->currentTab;
  sLONG used = 2;
  for (sLONG i = 0; i < count; ++i) used += lengths[size_t(i)];
  if (current >= 0 && current < count && used > available &&
      available < lengths[size_t(current)] + 4 + block->reservedArrowArea) {
    // No room for the scroll arrows beside the current tab: it stands alone, with its title,
    // and its menu offers the others.
    block->tabMenu = true;
    block->textSuppressed = false;
    block->firstVisibleTab = block->lastVisibleTab = nexa::sWORD(current);
    const sLONG length = std::min(textLengths[size_t(current)] + VI_TabInfoBlock::kMenuArrowLength, available - 4);
    place(current, at, at + std::max<sLONG>(length, 0));
    block->scrollArrows = false;
    block->firstArrowRect = block->secondArrowRect = VRect();
    return;
  }
  for (sLONG i = block->firstVisibleTab; i < count; ++i) {
    const sLONG end = at + lengths[size_t(i)];
    place(i, at, end);
    at = end;
    if (end > far) {
      overflow = true;
      block->lastVisibleTab = nexa::sWORD(i);
      if (!(block->keepCurrentVisible && !block->IsCurrentVisible())) break;
    }
  }
  block->scrollArrows = overflow || block->firstVisibleTab != 0;
  block->firstArrowRect = block->secondArrowRect = VRect();
  if (block->scrollArrows) {
    XWinRect second;
    switch (side) {
      case 0: second = XWinRect(strip.right - 16, strip.top, strip.right, strip.top + 16); break;
      case 3: second = XWinRect(strip.left, strip.bottom - 16, strip.left + 16, strip.bottom); break;
      default: second = XWinRect(strip.right - 16, strip.bottom - 16, strip.right, strip.bottom); break;
    }
    XWinRect first = second;
    if (across) first.Offset(-16, 0); else first.Offset(0, -16);
    block->secondArrowRect = second.ToRect();
    block->firstArrowRect = first.ToRect();
    const sLONG limit = far - block->reservedArrowArea;
    for (sLONG i = block->firstVisibleTab; i < block->tabCount; ++i) {
      const VRect& r = block->tabs[size_t(i)].rect;
      if ((across ? r.GetRight() : r.GetBottom()) > limit) {
        block->lastVisibleTab = nexa::sWORD(i);
        break;
      }
    }
  }
}

void GCVI_Handler_WindowsClassic::LayoutTabs(VGraphicContext* context, VIObj& obj) {
  VI_TabInfoBlock* block = ClassicTabBlock(obj);
  if (!block) return;
  ApplyFont(context, obj);
  const sLONG text = FontHeight(context, true);
  block->textHeight = text;
  const sLONG side = obj.textAlign == 0 ? 0 : obj.textAlign == 9 ? 1 : obj.textAlign == 11 ? 3 : 2;
  sLONG pictureWidth, pictureHeight;
  block->GetLargestPictureSize(pictureWidth, pictureHeight);
  const sLONG picture = (side == 0 || side == 1 ? pictureHeight : pictureWidth) + 2;
  const sLONG content = std::max<sLONG>(std::max<sLONG>(text, 2), picture);
  PlaceTabs(context, obj, side, content + 5, content + 7, 8);
}

void GCVI_Handler_WindowsClassic::DrawTabCut(VGraphicContext* context, const VI_TabInfoBlock& block) {
  const sLONG last = block.lastVisibleTab;
  if (last < 0 || last >= sLONG(block.tabs.size())) return;
  const XWinRect tab = XWinRect::FromRect(block.tabs[size_t(last)].rect);
  const XWinRect arrow = XWinRect::FromRect(block.firstArrowRect);
  const bool across = block.stripSide == 0 || block.stripSide == 1;
  if (across ? arrow.left - 5 >= tab.right : arrow.top - 5 >= tab.bottom) return;
  // Two broken lines where the arrows cut the last tab: dark shadow 6 pixels before the first
  // arrow, shadow 7 before it, in 3-pixel segments shifted 0, 1, 0, -1 in turn.
  static const sLONG kShift[4] = {0, 1, 0, -1};
  for (int k = 0; k < 2; ++k) {
    const sLONG base = (across ? arrow.left : arrow.top) - 6 - k;
    const sLONG from = (across ? tab.top : tab.left) + k, to = (across ? tab.bottom : tab.right) - 4;
    sLONG step = 0;
    for (sLONG at = from; at < to; at += 3, ++step) {
      const sLONG end = std::min(at + 2, to - 1), x = base + kShift[step % 4];
      if (across)
        ClassicLine(context, x, at, x, end, k == 0 ? fDarkShadow : fShadow);
      else
        ClassicLine(context, at, x, end, x, k == 0 ? fDarkShadow : fShadow);
    }
  }
}

void GCVI_Handler_WindowsClassic::DrawTabControl(VGraphicContext* context, VIObj& obj) {
  VI_TabInfoBlock* block = ClassicTabBlock(obj);
  if (!block) return;
  // The strip stays where the form object's arrows scrolled it (ScrollTabIntoView is the form
  // object's to call when its current tab changes): presses are hit-tested on this layout.
  LayoutTabs(context, obj);
  {
    XWinNativeDC dc(context);
    XWinRect page = XWinRect::FromRect(block->pageRect);
    page.left -= 1;
    page.top -= 1;
    dc.DrawEdge(page, nexa::EDGE_RAISED, nexa::BF_RECT | nexa::BF_MIDDLE);
  }
  const sLONG side = block->stripSide;
  context->SaveClip();
  {
    std::unique_ptr<nexa::VRegion> strip(NewTabClipRegion(context, obj));
    context->ClipRegion(*strip);
  }
  for (sLONG i = block->firstVisibleTab; i <= block->lastVisibleTab && i < block->tabCount; ++i) {
    const VI_TabItemBLock& tab = block->tabs[size_t(i)];
    const XWinRect r = XWinRect::FromRect(tab.rect);
    const bool selected = i == block->currentTab;
    const bool previousSelected = i - 1 == block->currentTab, nextSelected = i + 1 == block->currentTab;
    const sLONG s = selected ? 1 : 0;
    // The tab in the face colour; the selected one covers the pane's edge under it.
    if (side == 0 || side == 1) {
      context->SetFillColor(fFace);
      context->FillRect(VRect::FromEdges(r.left + 1, r.top + 1, r.right - 2, r.bottom));
    }
    if (side == 0) {
      if (selected) ClassicLine(context, r.left + 1, r.bottom - 2, r.right - 3, r.bottom - 1, fFace);
      if (!previousSelected) {
        ClassicLine(context, r.left, r.top + 2, r.left, r.bottom - 1 + 2 * s, fHighlight);
        ClassicLine(context, r.left + 1, r.top + 1, r.left + 1, r.top + 1, fHighlight);
      }
      ClassicLine(context, r.left + 2, r.top, r.right - 3, r.top, fHighlight);
      ClassicLine(context, r.right - 2, r.top + 2, r.right - 2, r.bottom - 1 + 2 * s, fShadow);
      if (!nextSelected) {
        ClassicLine(context, r.right - 1, r.top + 2, r.right - 1, r.bottom - 1 + 2 * s, fDarkShadow);
        ClassicLine(context, r.right - 2, r.top + 1, r.right - 2, r.top + 1, fDarkShadow);
      }
    } else if (side == 1) {
      if (selected) ClassicLine(context, r.left, r.top, r.right - 1, r.top, fFace);
      if (!previousSelected) ClassicLine(context, r.left, r.top - 4 * s, r.left, r.bottom - 3, fHighlight);
      ClassicLine(context, r.left + 2, r.bottom - 1, r.right - 3, r.bottom - 1, fDarkShadow);
      if (!nextSelected) ClassicLine(context, r.right - 1, r.top - 3 * s, r.right - 1, r.bottom - 3, fDarkShadow);
      ClassicLine(context, r.right - 2, r.top - 2 * s, r.right - 2, r.bottom - 3, fShadow);
      ClassicLine(context, r.left + 2, r.bottom - 2, r.right - 3, r.bottom - 2, fShadow);
    }
    VRect text(r.left + 4, r.top + 2, r.Width() - 8, r.Height() - 5);
    text = DrawTabPicture(context, obj, i, DrawTabMenuArrow(context, obj, text));
    if (block->textSuppressed || tab.label.IsEmpty()) continue;
    if (selected) text.Offset(0, -1);
    context->SetTextColor(Sys(nexa::COLOR_BTNTEXT));
    DrawClassicText(context, obj, tab.label, text, 1, 1, 272, !tab.enabled || !ClassicEnabled(obj));
  }
  context->RestoreClip();
  if (block->scrollArrows) {
    DrawTabCut(context, *block);
    XWinNativeDC dc(context);
    dc.DrawFrameControl(XWinRect::FromRect(block->firstArrowRect), nexa::DFC_SCROLL, nexa::DFCS_SCROLLLEFT);
    dc.DrawFrameControl(XWinRect::FromRect(block->secondArrowRect), nexa::DFC_SCROLL, nexa::DFCS_SCROLLRIGHT);
  }
}

// --- combo boxes, pop-ups, group boxes ---------------------------------------------------------

void GCVI_Handler_WindowsClassic::DrawComboBox(VGraphicContext* context, VIObj& obj) {
  if (IsBangPopup(context, obj)) return;
  XWinRect text;
  {
    XWinNativeDC dc(context);
    XWinRect r = IntBounds(obj);
    dc.DrawEdge(r, nexa::EDGE_SUNKEN, nexa::BF_RECT);
    r.Inset(2, 2);
    const XWinRect button(r.right - 16, r.top, r.right, r.bottom);
    dc.DrawFrameControl(button, nexa::DFC_BUTTON, nexa::DFCS_BUTTONPUSH);
    dc.DrawFrameControl(button, nexa::DFC_SCROLL,
                        nexa::DFCS_SCROLLCOMBOBOX | (ClassicEnabled(obj) ? 0u : uLONG(nexa::DFCS_INACTIVE)));
    text = XWinRect(r.left, r.top, r.right - 16, r.bottom);
    if (ClassicEnabled(obj))
      dc.FillRect(text, kClassicWhite);
    else
      dc.FillRectSys(text, nexa::COLOR_BTNFACE);
    text.Inset(1, 1);
    if (ClassicEnabled(obj) && Focused(obj) && obj.objectType == 26) {
      dc.FillRectSys(text, nexa::COLOR_HIGHLIGHT);
      dc.DrawFocusRect(text);
    }
  }
  if (ClassicEnabled(obj) && Focused(obj)) context->SetTextColor(Sys(nexa::COLOR_HIGHLIGHTTEXT));
  // A combo box object shows its own text over this.
  const bool ownText = obj.objectType == 25 && obj.control;
  const sLONG align = obj.textAlign == 9 ? 2 : obj.textAlign == 11 ? 1 : 0;
  if (!ownText && !obj.title.IsEmpty()) DrawText(context, obj, obj.title, text.ToRect(), align, 1, 274, 0, nullptr);
}

void GCVI_Handler_WindowsClassic::DrawPopup(VGraphicContext* context, VIObj& obj) {
  if (IsBangPopup(context, obj)) return;
  const XWinRect b = IntBounds(obj);
  const XWinRect title(b.left + 2, b.top + 2, b.right - 16, b.bottom - 2);
  {
    XWinNativeDC dc(context);
    dc.DrawFrameControl(b, nexa::DFC_BUTTON, nexa::DFCS_BUTTONPUSH);
    XWinRect separator(b.left, b.top + 1, b.right - 14, b.bottom - 2);
    dc.DrawEdge(separator, nexa::EDGE_ETCHED, nexa::BF_RIGHT);
    const XWinRect arrow(b.right - 14, title.top, b.right - 2, title.bottom);
    dc.DrawFrameControl(arrow, nexa::DFC_POPUPMENU, ClassicEnabled(obj) ? 0x0010 : 0x0910);
  }
  const uLONG mode = context->GetTextRenderingMode();
  if (!ClassicEnabled(obj)) context->SetTextRenderingMode(2 | (mode & 0x30));
  DrawClassicText(context, obj, obj.title, title.ToRect(), 0, 1, 274, !ClassicEnabled(obj));
  context->SetTextRenderingMode(mode);
}

void GCVI_Handler_WindowsClassic::DrawGroupBox(VGraphicContext* context, VIObj& obj) {
  ApplyFont(context, obj);
  const sLONG height = FontHeight(context, true);
  const XWinRect b = IntBounds(obj);
  GReal w = 0, h = 0;
  uLONG flags = MeasureGroupTitle(context, obj, b.Width(), w, h);
  VRect title(b.left + 6, b.top, w, height);
  sLONG align = 0;
  if (obj.textAlign == 9) {
    title.SetX(b.right - 6 - w);
    align = 2;
  } else if (obj.textAlign == 11) {
    title.SetX(b.left + (b.Width() - w) / 2);
    align = 1;
  }
  if (w > 0) DrawClassicText(context, obj, obj.title, title, align, 0, flags, !ClassicEnabled(obj));
  context->SaveClip();
  nexa::VRegion region(VRect::FromEdges(b.left - 2, b.top - 2, b.right + 2, b.bottom + 2));
  if (w > 0) region.Subtract(nexa::VRegion(title));
  context->ClipRegion(region);
  {
    XWinNativeDC dc(context);
    XWinRect frame = b;
    frame.top += height / 2;
    dc.DrawEdge(frame, nexa::EDGE_ETCHED, nexa::BF_RECT);
  }
  context->RestoreClip();
}

// --- frames and shapes -------------------------------------------------------------------------

sLONG GCVI_Handler_WindowsClassic::GetBorderStyle(const VIObj& obj) const {
  if (obj.borderStyle != 6) return obj.borderStyle;
  switch (obj.objectType) {
    case 255:
    case 0:
    case 1:
    case 6:
    case 18:
    case 22:
    case 23: return 4;
    default: return -1;
  }
}

void GCVI_Handler_WindowsClassic::DrawFrame(VGraphicContext* context, VIObj& obj) {
  XWinRect r = IntBounds(obj);
  r.Inset(-1, -1);
  const sLONG style = GetBorderStyle(obj);
  const bool field = obj.objectType == 0 || obj.objectType == 255;
  switch (style) {
    case 1:
    case 2: {
      context->SaveContext();
      context->SetAntiAliasing(false);
      if (style == 2) {
        nexa::VLineDashPattern dots;
        dots.AddDash(1, 1);
        context->SetLineDashPattern(0, dots);
      }
      context->QDFrameRect(r.ToRect());
      context->RestoreContext();
      break;
    }
    case 3:
      if (field) {
        XWinNativeDC dc(context);
        XWinRect e = r;
        e.Inset(-1, -1);
        dc.DrawEdge(e, nexa::EDGE_RAISED, nexa::BF_RECT);
      } else {
        ClassicLine(context, r.left - 1, r.bottom, r.right, r.bottom, fShadow);
        ClassicLine(context, r.right, r.top - 1, r.right, r.bottom + 1, fShadow);
        ClassicLine(context, r.left - 2, r.top - 2, r.right + 1, r.top - 2, fHighlight);
        ClassicLine(context, r.left - 2, r.top - 2, r.left - 2, r.bottom + 1, fHighlight);
      }
      break;
    case 4:
      if (field || obj.objectType == 1 || obj.objectType == 6 || obj.objectType == 23) {
        XWinNativeDC dc(context);
        XWinRect e = r;
        e.Inset(-1, -1);
        dc.DrawEdge(e, nexa::EDGE_SUNKEN, nexa::BF_RECT);
      } else {
        XWinRect e = r;
        e.Inset(-1, -1);
        ClassicLine(context, e.left, e.top, e.right - 1, e.top, fShadow);
        ClassicLine(context, e.left, e.top, e.left, e.bottom - 1, fShadow);
        ClassicLine(context, e.left, e.bottom - 1, e.right - 1, e.bottom - 1, fHighlight);
        ClassicLine(context, e.right - 1, e.top, e.right - 1, e.bottom - 1, fHighlight);
      }
      break;
    case 5: {
      VIObj grown = obj;
      grown.InsetBounds(-1, -1);
      DrawRectangle(context, grown);
      break;
    }
    default: break;
  }
  if (obj.state & (kVIFocusRing | kVIDropHighlight)) GCVI_Handler::DrawFrame(context, obj);
}

namespace {

// The plain and dotted outlines of the shapes, at the object's line width; solid again after.
template <typename Frame>
void FramePlainOrDotted(VGraphicContext* context, const VIObj& obj, bool dotted, Frame frame) {
  const bool smooth = context->GetAntiAliasing();
  if (dotted) context->SetAntiAliasing(false);
  context->SetLineWidth(std::max<sLONG>(obj.lineWidth, 1));
  if (dotted) context->SetLineStdPattern(nexa::PAT_LINE_DOT_MEDIUM);
  frame();
  context->SetLineStdPattern(nexa::PAT_LINE_PLAIN);
  context->SetLineWidth(1);
  context->SetAntiAliasing(smooth);
}

}  // namespace

void GCVI_Handler_WindowsClassic::DrawRectangle(VGraphicContext* context, VIObj& obj) {
  const VRect b = obj.GetBounds();
  switch (obj.borderStyle) {
    case 1:
    case 2: FramePlainOrDotted(context, obj, obj.borderStyle == 2, [&] { context->QDFrameRect(b); }); break;
    case 3:
    case 4: {
      const XWinRect r = IntBounds(obj);
      const VColor first = obj.borderStyle == 3 ? fHighlight : fShadow, second = obj.borderStyle == 3 ? fShadow : fHighlight;
      ClassicLine(context, r.left, r.top, r.right - 1, r.top, first);
      ClassicLine(context, r.left, r.top, r.left, r.bottom - 1, first);
      ClassicLine(context, r.left, r.bottom - 1, r.right - 1, r.bottom - 1, second);
      ClassicLine(context, r.right - 1, r.top, r.right - 1, r.bottom - 1, second);
      obj.InsetBounds(1, 1);
      context->SetLineWidth(1);
      context->SetLineColor(second);
      context->QDFrameRect(obj.GetBounds());
      break;
    }
    case 5: {
      XWinRect r = IntBounds(obj);
      if (obj.drawKind == kDrawFrame) r.Inset(-3, -3);
      else obj.InsetBounds(3, 3);
      XWinNativeDC dc(context);
      XWinRect inner = r;
      inner.Inset(1, 1);
      dc.FrameRect(inner, fFace);
      inner.Inset(1, 1);
      dc.FrameRect(inner, fFace);
      ClassicLine(context, r.left, r.top, r.right - 2, r.top, fHighlight);
      ClassicLine(context, r.left, r.top, r.left, r.bottom - 2, fHighlight);
      ClassicLine(context, r.left + 3, r.bottom - 4, r.right - 4, r.bottom - 4, fHighlight);
      ClassicLine(context, r.right - 4, r.top + 3, r.right - 4, r.bottom - 4, fHighlight);
      ClassicLine(context, r.left + 3, r.top + 3, r.right - 5, r.top + 3, fShadow);
      ClassicLine(context, r.left + 3, r.top + 3, r.left + 3, r.bottom - 5, fShadow);
      ClassicLine(context, r.left, r.bottom - 1, r.right - 1, r.bottom - 1, fShadow);
      ClassicLine(context, r.right - 1, r.top, r.right - 1, r.bottom - 1, fShadow);
      if (obj.drawKind != kDrawFrame) obj.InsetBounds(1, 1);
      break;
    }
    default: obj.drawStatus = 1; break;  // the form object draws the plain shape itself
  }
}

void GCVI_Handler_WindowsClassic::DrawRoundRectangle(VGraphicContext* context, VIObj& obj) {
  VRect r = obj.GetBounds();
  switch (obj.borderStyle) {
    case 2: FramePlainOrDotted(context, obj, true, [&] { context->QDFrameRoundRect(r, 5, 5); }); break;
    case 5:
      context->SetLineWidth(1);
      context->SetLineColor(fHighlight);
      context->FrameRoundRect(r, 5, 5);
      r.Inset(1, 1);
      context->SetLineWidth(2);
      context->SetLineColor(fFace);
      context->FrameRoundRect(r, 5, 5);
      r.Inset(2, 2);
      context->SetLineWidth(1);
      context->SetLineColor(fShadow);
      context->FrameRoundRect(r, 5, 5);
      break;
    default: obj.drawStatus = 1; break;
  }
}

void GCVI_Handler_WindowsClassic::DrawOval(VGraphicContext* context, VIObj& obj) {
  const VRect b = obj.GetBounds();
  switch (obj.borderStyle) {
    case 2: FramePlainOrDotted(context, obj, true, [&] { context->QDFrameOval(b); }); break;
    case 5: FrameDoubleOval(context, b, fHighlight, fShadow); break;
    case 3:
    case 4: {
      // Lit from the top left when sunken.
      const bool sunken = obj.borderStyle == 4;
      FrameOvalHalves(context, obj, sunken ? fHighlight : fShadow, sunken ? fShadow : fHighlight);
      break;
    }
    default: obj.drawStatus = 1; break;
  }
}

void GCVI_Handler_WindowsClassic::DrawLine(VGraphicContext* context, VIObj& obj) {
  const VRect b = obj.GetBounds();
  const XWinRect r = IntBounds(obj);
  const bool vertical = b.GetWidth() < 0.000001, horizontal = b.GetHeight() < 0.000001;
  // The system colours unless the line has colours of its own (black on white counts as none).
  const bool automatic = obj.foreColor.GetPaletteIndex() == -1 || obj.backColor.GetPaletteIndex() == -2 ||
                         (obj.foreColor.Equals(VQzColor(0, 0, 0)) && obj.backColor.Equals(VQzColor(255, 255, 255)));
  const GReal startY = obj.shapeOption ? b.GetBottom() : b.GetTop(), endY = obj.shapeOption ? b.GetTop() : b.GetBottom();
  switch (obj.borderStyle) {
    case 1:
    case 2: {
      DrawPlainOrDottedLine(context, obj);
      context->SetLineStdPattern(nexa::PAT_LINE_PLAIN);
      context->SetLineWidth(1);
      break;
    }
    case 5:
      context->SetLineWidth(1);
      if (vertical) {
        ClassicLine(context, r.left, r.top, r.left + 1, r.top, kClassicWhite);
        ClassicLine(context, r.left, r.top, r.left, r.bottom - 1, kClassicWhite);
        ClassicLine(context, r.left + 1, r.top + 1, r.left + 1, r.bottom - 1, fFace);
        ClassicLine(context, r.left + 2, r.top + 1, r.left + 2, r.bottom, fShadow);
        ClassicLine(context, r.left + 1, r.bottom, r.left + 2, r.bottom, fShadow);
      } else if (horizontal) {
        ClassicLine(context, r.left, r.top, r.left, r.top + 1, kClassicWhite);
        ClassicLine(context, r.left, r.top, r.right - 1, r.top, kClassicWhite);
        ClassicLine(context, r.left + 1, r.top + 1, r.right - 1, r.top + 1, fFace);
        ClassicLine(context, r.left + 1, r.top + 2, r.right, r.top + 2, fShadow);
        ClassicLine(context, r.right, r.top + 1, r.right, r.top + 2, fShadow);
      } else {
        context->SetLineColor(fShadow);
        context->QDDrawLine(b.GetLeft() + 2, startY + 1, b.GetRight(), endY);
        context->SetLineColor(kClassicWhite);
        context->QDDrawLine(b.GetLeft() + 4, startY, b.GetRight() + 4, endY);
      }
      break;
    case 3:
    case 4: {
      VColor first, second;
      if (automatic) {
        first = obj.borderStyle == 3 ? fShadow : fHighlight;
        second = obj.borderStyle == 3 ? fHighlight : fShadow;
      } else {
        VColor text, fill;
        GetColors(obj, text, fill);
        first = text;
        AverageLineColor(second, text, fill);
      }
      const GReal dx = vertical ? 1 : 0, dy = horizontal ? 1 : 0;
      context->SetLineWidth(1);
      context->SetLineColor(first);
      context->QDDrawLine(b.GetLeft() + dx, startY + dy, b.GetRight() + dx, endY + dy);
      context->SetLineColor(second);
      context->QDDrawLine(b.GetLeft(), startY, b.GetRight(), endY);
      break;
    }
    default: break;
  }
}

void GCVI_Handler_WindowsClassic::DrawSplitter(VGraphicContext* context, VIObj& obj) {
  if (obj.borderStyle != 0) FlattenSplitterBounds(obj);
  obj.shapeOption = false;
  if (obj.borderStyle == 0) {
    // A splitter without a border shows as a face-coloured bar with its etched middle line.
    const XWinRect r = IntBounds(obj);
    XWinNativeDC dc(context);
    dc.FillRect(r, fFace);
    XWinRect edge = r;
    dc.DrawEdge(edge, nexa::EDGE_ETCHED, r.Height() > r.Width() ? nexa::BF_LEFT | nexa::BF_RIGHT
                                                                  : nexa::BF_TOP | nexa::BF_BOTTOM);
    return;
  }
  DrawLine(context, obj);
}

// --- bevel buttons -------------------------------------------------------------------------------

sLONG GCVI_Handler_WindowsClassic::BevelArrowSize(sLONG height) {
  return height >= 48 ? 9 : height >= 32 ? 7 : height >= 15 ? 5 : 3;
}

void GCVI_Handler_WindowsClassic::DrawBevelButton(VGraphicContext* context, VIObj& obj) {
  auto* block = static_cast<VI_BevelInfoBlock*>(obj.infoBlock);
  if (!block) return GCVI_Handler::DrawBevelButton(context, obj);
  DrawBevelParts(context, obj, *block);
}

void GCVI_Handler_WindowsClassic::GetBevelContentRect(VRect& out, const VIObj& obj, VI_BevelInfoBlock& block) {
  const XWinRect b = IntBounds(obj);
  XWinRect result = b, button = b, arrow(0, 0, 0, 0);
  const sLONG style = block.style;
  if (block.popupKind != 0) {
    switch (style) {
      case 0:
      case 2:
      case 8:
      case 9:
      case 12:
      case 13:
      case 1974: {
        result.Inset(2, 2);
        const sLONG size = BevelArrowSize(result.Height());
        arrow = XWinRect(result.right - 2 - size, result.bottom - 2 - (size / 2 + 1), result.right - 2,
                         result.bottom - 2 - (size / 2 + 1) + size);
        break;
      }
      case 3:
      case 1969:
        arrow = XWinRect(b.right - 11, b.top, b.right, b.bottom);
        button.right -= 11;
        result = button;
        result.Inset(2, 2);
        break;
      case 7: {
        VRect base;
        GCVI_Handler::GetBevelContentRect(base, obj, block);
        out = base;
        return;
      }
      default: break;
    }
  } else {
    switch (style) {
      case 0:
      case 1971:
      case 2000:
      case 2020: break;
      case 4: result.Inset(block.horizontalMargin, block.verticalMargin); break;
      case 2001:
      case 2002:
      case 2010:
      case 2011: result.Inset(1, 1); break;
      default: result.Inset(2, 2); break;
    }
  }
  block.objectRect = button.ToRect();
  block.arrowRect = arrow.IsEmpty() ? VRect() : arrow.ToRect();
  out = result.ToRect();
}

void GCVI_Handler_WindowsClassic::DrawBevelFrame(VGraphicContext* context, VIObj& obj, const VRect& frame,
                                                 uLONG trackState, bool enabled, sLONG style, sLONG popupKind) {
  const XWinRect r = XWinRect::FromRect(frame);
  const uLONG push = nexa::DFCS_BUTTONPUSH | nexa::DFCS_INACTIVE | (trackState == kTrackPressed ? nexa::DFCS_PUSHED : 0u);
  switch (style) {
    case 2:
    case 11:
    case 12:
    case 13:
    case 1973:
    case 1974: {
      XWinNativeDC dc(context);
      dc.DrawFrameControl(r, nexa::DFC_BUTTON, push);
      if (style == 11) {
        // The help button's question mark, embossed when disabled.
        const uLONG format = 0x25;
        if (!enabled) {
          XWinRect moved = r;
          moved.Offset(1, 1);
          dc.DrawText(VString("?"), moved, format, fHighlight);
          dc.DrawText(VString("?"), r, format, fShadow);
        } else {
          dc.DrawText(VString("?"), r, format, Sys(nexa::COLOR_BTNTEXT));
        }
      }
      return;
    }
    case 3:
    case 8:
    case 9:
    case 1969: {
      const uLONG state = obj.designMode ? kTrackHover : trackState;
      XWinNativeDC dc(context);
      if ((style == 8 || style == 9) && obj.value == 0) dc.FillRect(r, fFace);
      const sLONG right = r.right - 1, bottom = r.bottom - 1;
      auto raised = [&](sLONG farRight, const VColor& light, const VColor& dark) {
        dc.Pixels(r.left, r.top, farRight, r.top + 1, light);
        dc.Pixels(r.left, r.top, r.left + 1, r.bottom, light);
        dc.Pixels(farRight - 1, r.top, farRight, r.bottom, dark);
        dc.Pixels(r.left, bottom, farRight, r.bottom, dark);
      };
      if (state == kTrackRest) {
        if (obj.value != 0) raised(r.right, fHighlight, fShadow);
      } else if (state == kTrackPressedOutside || state == kTrackHover) {
        raised(r.right, fHighlight, fShadow);
      } else if (state == kTrackPressed || state == kTrackPopupPressed) {
        if (state == kTrackPopupPressed && popupKind == 2) {
          // The main part raised, the arrow part sunken.
          dc.Pixels(r.left, r.top, right - 11, r.top + 1, fHighlight);
          dc.Pixels(r.left, r.top, r.left + 1, r.bottom, fHighlight);
          dc.Pixels(right - 11, r.top, right - 10, bottom - 1, fShadow);
          dc.Pixels(right - 11, r.top, right, r.top + 1, fShadow);
          dc.Pixels(right, r.top, right + 1, r.bottom, fHighlight);
          dc.Pixels(right - 11, bottom, right + 1, bottom + 1, fHighlight);
          dc.Pixels(r.left, bottom, right - 11, bottom + 1, fShadow);
          dc.Pixels(right - 12, r.top, right - 11, bottom, fShadow);
        } else {
          raised(r.right, fShadow, fHighlight);
        }
      }
      if (popupKind == 0 || style == 8 || style == 9) return;
      if (popupKind == 2 && state != kTrackRest && state != kTrackPopupPressed) {
        dc.Pixels(right - 12, r.top, right - 11, bottom - 1, state == kTrackPressed ? fHighlight : fShadow);
        dc.Pixels(right - 11, r.top, right - 10, bottom - 1, state == kTrackPressed ? fShadow : fHighlight);
      }
      dc.Arrow(XWinRect(r.right - 11, r.top, r.right, r.bottom), 1, 5,
               enabled ? kClassicBlack : fShadow);
      return;
    }
    case 7: GCVI_Handler::DrawBevelFrame(context, obj, frame, trackState, enabled, style, popupKind); return;
    case 1970: {
      XWinNativeDC dc(context);
      dc.DrawFrameControl(r, nexa::DFC_BUTTON, push);
      return;
    }
    case 1971: {
      XWinNativeDC dc(context);
      XWinRect edge = r;
      dc.DrawEdge(edge, nexa::EDGE_ETCHED, nexa::BF_RECT);
      return;
    }
    case 2000: {
      XWinNativeDC dc(context);
      dc.FillRect(r, fFace);
      context->SetLineColor(kClassicBlack);
      return;
    }
    case 2001:
    case 2010: {
      XWinNativeDC dc(context);
      dc.GradientFill(r, Sys(nexa::COLOR_ACTIVECAPTION), Sys(nexa::COLOR_GRADIENTACTIVECAPTION), 0);
      XWinRect edge = r;
      dc.DrawEdge(edge, nexa::EDGE_RAISED, nexa::BF_LEFT | nexa::BF_TOP | nexa::BF_RIGHT);
      if (IsToggleBevel(obj) && trackState >= kTrackPressed && trackState <= kTrackHover) {
        // The collapse box at the right end.
        const sLONG left = r.right - 23, top = r.top + r.Height() / 2 - 8;
        dc.Pixels(left, top, left + 17, top + 1, kClassicWhite);
        dc.Pixels(left, top, left + 1, top + 17, kClassicWhite);
        dc.Pixels(left + 16, top, left + 17, top + 17, fShadow);
        dc.Pixels(left, top + 16, left + 17, top + 17, fShadow);
      }
      return;
    }
    case 2002:
    case 2011: {
      XWinNativeDC dc(context);
      XWinRect edge = r;
      dc.DrawEdge(edge, nexa::EDGE_RAISED, nexa::BF_LEFT | nexa::BF_BOTTOM | nexa::BF_RIGHT);
      return;
    }
    default: return;  // 2003 to 2009 and the others: no frame
  }
}

void GCVI_Handler_WindowsClassic::DrawBevelArrow(VGraphicContext* context, VIObj& obj, const VRect& arrow, uLONG,
                                                 bool enabled, sLONG style) {
  sLONG size = 0;
  switch (style) {
    case 0:
    case 3:
    case 8:
    case 9:
    case 12:
    case 13:
    case 1974: size = sLONG(arrow.GetWidth()); break;
    case 1970: size = obj.value == 0 ? 9 : 0; break;
    default: break;
  }
  if (size <= 0) return;
  context->SaveContext();
  context->SetAntiAliasing(false);
  context->SetLineColor(enabled ? kClassicBlack : fShadow);
  DrawArrowTriangle(context, arrow, size);
  context->RestoreContext();
}

bool GCVI_Handler_WindowsClassic::SetBevelTextColor(VGraphicContext* context, VIObj&, uLONG, bool, sLONG style,
                                                    sLONG) {
  if (style != 2001 && style != 2010) return false;
  context->SetTextColor(Sys(nexa::COLOR_CAPTIONTEXT));
  return true;
}

VRect GCVI_Handler_WindowsClassic::DrawTabPicture(VGraphicContext* context, const VIObj& obj, sLONG index,
                                                 const VRect& textArea) {
  VI_TabInfoBlock* block = ClassicTabBlock(const_cast<VIObj&>(obj));
  VI_TabItemBLock& tab = block->tabs[size_t(index)];
  if (tab.picture.IsEmpty()) return textArea;
  const GReal w = tab.picture.GetWidth(), h = tab.picture.GetHeight();
  const VRect& strip = block->stripRect;
  tab.pictureRect = VRect(textArea.GetLeft(), std::floor(strip.GetTop() + (strip.GetHeight() - h) / 2), w, h);
  context->SaveContext();
  // A disabled tab shows its picture greyed.
  if (!tab.enabled || !ClassicEnabled(obj)) context->SetTransparency(0.4);
  context->DrawPicture(tab.picture, tab.pictureRect);
  context->RestoreContext();
  VRect rest = textArea;
  rest.SetLeft(tab.pictureRect.GetRight() + 2);
  return rest;
}

VRect GCVI_Handler_WindowsClassic::DrawTabMenuArrow(VGraphicContext* context, const VIObj& obj, const VRect& textArea) {
  const VI_TabInfoBlock* block = ClassicTabBlock(const_cast<VIObj&>(obj));
  const VRect arrow = block ? block->GetMenuArrowRect() : VRect();
  if (arrow.IsEmpty()) return textArea;
  context->SaveContext();
  context->SetLineColor(ClassicEnabled(obj) ? kClassicBlack : fShadow);
  DrawArrowTriangle(context, arrow, 5);
  context->RestoreContext();
  VRect rest = textArea;
  if (block->stripSide <= 1)
    rest.SetRight(std::max(rest.GetLeft(), std::min(rest.GetRight(), arrow.GetLeft())));
  else
    rest.SetBottom(std::max(rest.GetTop(), std::min(rest.GetBottom(), arrow.GetTop())));
  return rest;
}

uLONG GCVI_Handler_WindowsClassic::MeasureGroupTitle(VGraphicContext* context, const VIObj& obj, GReal boxWidth,
                                                     GReal& w, GReal& h) {
  w = h = 0;
  uLONG flags = 272;
  if (!obj.title.IsEmpty()) MeasureText(context, obj, obj.title, w, h, flags);
  w = std::ceil(w);
  if (w > boxWidth - 12) {
    w = std::max<GReal>(boxWidth - 12, 0);
    flags = 274;
  }
  return flags;
}
