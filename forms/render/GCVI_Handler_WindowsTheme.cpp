#include "forms/render/GCVI_Handler_WindowsTheme.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "forms/render/VIObj.h"
#include "forms/render/VI_BevelInfoBlock.h"
#include "forms/render/VI_ScrollBarInfoBlock.h"
#include "forms/render/VI_TabInfoBlock.h"
#include "forms/render/VI_ThermoRulerInfoBlock.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VFontMetrics.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VRegion.h"
#include "platform/winlook/XWinNativeDC.h"
#include "platform/winlook/XWinSystem.h"

using namespace nexa;

namespace {

bool ThemeEnabled(const VIObj& obj) { return obj.state & kVIEnabled; }
bool ThemeFocused(const VIObj& obj) { return obj.state & kVIFocusRing; }
XWinRect ThemeIntBounds(const VIObj& obj) { return XWinRect::FromRect(obj.GetBounds()); }
bool IsToggleBevelState(const VIObj& obj) { return obj.objectType == 19 || obj.objectType == 20; }

// Opens a class for the life of a scope.
class StThemeOpen {
 public:
  StThemeOpen(XWinUxTheme& theme, sLONG nameID) : fTheme(theme), fOpen(theme.Open(nameID)) {}
  ~StThemeOpen() {
    if (fOpen) fTheme.Close();
  }
  StThemeOpen(const StThemeOpen&) = delete;
  StThemeOpen& operator=(const StThemeOpen&) = delete;
  bool IsOpen() const { return fOpen; }

 private:
  XWinUxTheme& fTheme;
  bool fOpen;
};

// 0 left, 1 centre, 2 right from the object's alignment.
sLONG AlignmentCode(sLONG textAlign) { return textAlign == 9 ? 2 : textAlign == 11 ? 1 : textAlign == 8 ? 0 : 4; }

}  // namespace

GCVI_Handler_WindowsTheme::GCVI_Handler_WindowsTheme() : GCVI_Handler_WindowsClassic(3) {}

bool GCVI_Handler_WindowsTheme::IsThemed() const { return XWinUxTheme::IsAppThemed(); }

bool GCVI_Handler_WindowsTheme::GetPartSize(sLONG part, sLONG state, const XWinRect* rect, sLONG sizeKind,
                                            sLONG& outWidth, sLONG& outHeight) const {
  const bool answered = fTheme.GetPartSize(part, state, rect, sizeKind, outWidth, outHeight);
  const sLONG cls = fTheme.GetThemeNameID();
  if (XWinSystem::IsVista() && cls == nexa::kThemeTrackBar && sizeKind == nexa::TS_TRUE) {
    if (part == 3) outWidth = 11, outHeight = 22;
    if (part == 6) outWidth = 22, outHeight = 11;
  }
  if (XWinSystem::IsSeven()) {
    if (cls == nexa::kThemeToolbar && part == 4) outWidth = 11;
    if (cls == nexa::kThemeComboBox && (part == 1 || part == 6)) outWidth = 20;
  }
  return answered;
}

bool GCVI_Handler_WindowsTheme::GetClassPartSize(sLONG nameID, sLONG part, sLONG state, sLONG sizeKind,
                                                 sLONG& outWidth, sLONG& outHeight) const {
  StThemeOpen open(fTheme, nameID);
  return open.IsOpen() && GetPartSize(part, state, nullptr, sizeKind, outWidth, outHeight);
}

VColor GCVI_Handler_WindowsTheme::GetThemeColor(sLONG nameID, sLONG part, sLONG state, sLONG property) const {
  VColor out;
  StThemeOpen open(fTheme, nameID);
  if (open.IsOpen() && fTheme.GetColor(part, state, property, out)) return out;
  {
    StThemeOpen button(fTheme, nexa::kThemeButton);
    if (button.IsOpen() && fTheme.GetColor(1, state, nexa::TMT_TEXTCOLOR, out)) return out;
  }
  return XWinSystem::GetSysColor(nexa::COLOR_BTNTEXT);
}

void GCVI_Handler_WindowsTheme::GetThemeMargins(sLONG nameID, sLONG part, sLONG state, sLONG& left, sLONG& top,
                                                sLONG& right, sLONG& bottom) const {
  StThemeOpen open(fTheme, nameID);
  XWinRect content(0, 0, 256, 256);
  fTheme.GetBackgroundContentRect(part, state, XWinRect(0, 0, 256, 256), content);
  left = content.left;
  top = content.top;
  right = 256 - content.right;
  bottom = 256 - content.bottom;
}

bool GCVI_Handler_WindowsTheme::GetIdealSize(VGraphicContext* context, VIObj& obj, GReal& outWidth, GReal& outHeight,
                                             sLONG maxWidth) {
  if (!IsThemed()) return GCVI_Handler_WindowsClassic::GetIdealSize(context, obj, outWidth, outHeight, maxWidth);
  outWidth = obj.GetBounds().GetWidth();
  outHeight = obj.GetBounds().GetHeight();
  const sLONG maximum = sLONG(nexa::sWORD(maxWidth));
  sLONG l = 0, t = 0, r = 0, b = 0;
  GReal w = 0, h = 0;
  auto fromMargins = [&](GReal extraWidth) {
    MeasureText(context, obj, obj.title, w, h, 0);
    outHeight = t + h + b;
    outWidth = l + w + extraWidth + r;
    if (maximum >= 1 && maximum < outWidth) outWidth = maximum;
  };
  obj.drawStatus = -1;
  switch (obj.drawKind) {
    case kDrawBooleanField: return GetBooleanFieldIdealSize(context, obj, outWidth, outHeight, maxWidth);
    case kDrawPushButton:
      GetThemeMargins(nexa::kThemeButton, 1, 1, l, t, r, b);
      fromMargins(0);
      return true;
    case kDrawRadioButton:
    case kDrawCheckBox: {
      sLONG bw = 13, bh = 13;
      {
        StThemeOpen open(fTheme, nexa::kThemeButton);
        GetPartSize(obj.drawKind == kDrawRadioButton ? 2 : 3, 1, nullptr, nexa::TS_TRUE, bw, bh);
      }
      if (obj.title.IsEmpty()) {
        outWidth = bw;
        outHeight = bh;
        return true;
      }
      GReal tw = 0, th = 0;
      MeasureTitleBox(context, obj, maximum > 0 ? std::max<sLONG>(maximum - bw - 3, 1) : 0, tw, th);
      outWidth = tw + bw + 3;
      outHeight = std::max<GReal>(th, bh);
      return true;
    }
    case kDrawPopup:
    case kDrawComboBox: {
      const bool vista = XWinSystem::IsVista();
      const bool combo = obj.drawKind == kDrawComboBox;
      sLONG arrow = 0, unused = 0;
      if (combo || vista) {
        GetThemeMargins(vista ? nexa::kThemeComboBox : nexa::kThemeEdit,
                        !vista ? 1 : (!combo || obj.objectType == 26) ? 5 : 4, 1, l, t, r, b);
        StThemeOpen open(fTheme, nexa::kThemeComboBox);
        GetPartSize(vista ? 6 : 1, 1, nullptr, nexa::TS_TRUE, arrow, unused);
      } else {
        GetThemeMargins(nexa::kThemeToolbar, 3, 2, l, t, r, b);
        StThemeOpen open(fTheme, nexa::kThemeToolbar);
        GetPartSize(4, 1, nullptr, nexa::TS_TRUE, arrow, unused);
      }
      r += arrow;
      if (combo && (!vista || obj.objectType != 26)) {
        l += 2;
        t += 2;
        r += 2;
        b += 2;
      }
      fromMargins(combo ? 8 : 0);
      return true;
    }
    case kDrawStepper:
      return GetStepperIdealSize(outWidth, outHeight);
    default: return false;
  }
}

bool GCVI_Handler_WindowsTheme::NeedsParentBackground(const VIObj& obj) const {
  if (!IsThemed()) return GCVI_Handler_WindowsClassic::NeedsParentBackground(obj);
  switch (obj.drawKind) {
    case kDrawPushButton:
    case kDrawRadioButton:
    case kDrawCheckBox:
    case kDrawBooleanField:
    case kDrawRuler:
    case kDrawBevelButton:
    case kDrawComboBox:
    case kDrawScrollBar:
    case kDrawPictureButton:
    case kDrawStepper: return true;
    case kDrawFrame: return (obj.objectType == 0 || obj.objectType == 255) && XWinSystem::IsVista();
    case kDrawPopup: return XWinSystem::IsVista();
    default: return false;
  }
}

bool GCVI_Handler_WindowsTheme::IsCheckOrRadio(const VIObj& obj) const {
  return obj.drawKind == kDrawRuler || obj.drawKind == kDrawStepper || GCVI_Handler_WindowsClassic::IsCheckOrRadio(obj);
}

void GCVI_Handler_WindowsTheme::GetPopupTextRect(const VIObj& obj, VRect& out) const {
  if (!IsThemed()) return GCVI_Handler_WindowsClassic::GetPopupTextRect(obj, out);
  out = obj.GetBounds();
  out.Inset(2, 2);
  sLONG w = 0, h = 0;
  {
    StThemeOpen open(fTheme, nexa::kThemeComboBox);
    const XWinRect bounds = ThemeIntBounds(obj);
    GetPartSize(1, 1, &bounds, nexa::TS_TRUE, w, h);
  }
  out.SetWidth(out.GetWidth() - w);
}

sLONG GCVI_Handler_WindowsTheme::HitTestPart(const VIObj& obj, GReal x, GReal y, VRect* outRect) const {
  if (obj.drawKind != kDrawComboBox) return GCVI_Handler_WindowsClassic::HitTestPart(obj, x, y, outRect);
  if (outRect) *outRect = obj.GetBounds();
  if (obj.objectType == 26 && XWinSystem::IsVista()) return 1;
  sLONG w = 0, h = 0;
  {
    StThemeOpen open(fTheme, nexa::kThemeComboBox);
    GetPartSize(XWinSystem::IsVista() ? 6 : 1, 1, nullptr, nexa::TS_TRUE, w, h);
  }
  return x > obj.GetBounds().GetRight() - w ? 10 : 1;
}

// --- buttons -----------------------------------------------------------------------------------

void GCVI_Handler_WindowsTheme::DrawPushButton(VGraphicContext* context, VIObj& obj) {
  if (!IsThemed()) return GCVI_Handler_WindowsClassic::DrawPushButton(context, obj);
  sLONG state = 1;
  switch (obj.trackState) {
    case kTrackRest:
      state = !ThemeEnabled(obj) ? 4 : (obj.state & (kVIFocusRing | kVIDefaultButton)) ? 5 : 1;
      break;
    case kTrackPressed: state = 3; break;
    case kTrackPressedOutside:
    case kTrackHover: state = 2; break;
    default: state = ThemeEnabled(obj) ? 1 : 4; break;
  }
  const XWinRect bounds = ThemeIntBounds(obj);
  XWinRect content = bounds;
  VColor colour;
  context->GetTextColor(colour);
  {
    StThemeOpen open(fTheme, nexa::kThemeButton);
    XWinNativeDC dc(context);
    fTheme.GetBackgroundContentRect(1, state, bounds, content);
    fTheme.DrawBackground(dc, 1, state, bounds);
    if (ThemeFocused(obj)) dc.DrawFocusRect(content);
  }
  if (obj.foreColor.GetPaletteIndex() == -1 || !ThemeEnabled(obj))
    colour = GetThemeColor(nexa::kThemeButton, 1, state, nexa::TMT_TEXTCOLOR);
  if (!obj.title.IsEmpty()) DrawText(context, obj, obj.title, content.ToRect(), 1, 1, 274, 0, &colour);
}

sLONG GCVI_Handler_WindowsTheme::GetCheckRadioState(const VIObj& obj) {
  const sLONG column = obj.value == 0 ? 0 : obj.drawKind == kDrawRadioButton ? 1 : obj.value == 1 ? 1 : 2;
  sLONG row = 0;  // 0 normal, 1 hot, 2 pressed, 3 disabled
  switch (obj.trackState) {
    case kTrackPressed: row = 2; break;
    case kTrackHover: row = 1; break;
    default: row = ThemeEnabled(obj) ? 0 : 3; break;
  }
  return column * 4 + row + 1;
}

void GCVI_Handler_WindowsTheme::DrawCheckRadio(VGraphicContext* context, VIObj& obj) {
  if (!IsThemed()) return GCVI_Handler_WindowsClassic::DrawCheckRadio(context, obj);
  const sLONG part = obj.drawKind == kDrawCheckBox ? 3 : 2;
  const sLONG state = GetCheckRadioState(obj);
  const XWinRect bounds = ThemeIntBounds(obj);
  VRect text;
  {
    StThemeOpen open(fTheme, nexa::kThemeButton);
    sLONG bw = 13, bh = 13;
    GetPartSize(part, state, nullptr, nexa::TS_TRUE, bw, bh);
    const sLONG top = bounds.top + (bounds.bottom - bounds.top) / 2 - bh / 2;
    XWinNativeDC dc(context);
    fTheme.DrawBackground(dc, part, state, XWinRect(bounds.left, top, bounds.left + bw, top + bh));
    if (!obj.title.IsEmpty()) {
      VRect area = obj.GetBounds();
      area.SetLeft(bounds.left + bw + 3);
      ApplyFont(context, obj);
      text = LayoutCheckTitle(context, obj, area);
    }
  }
  if (obj.title.IsEmpty()) return;
  VColor colour;
  context->GetTextColor(colour);
  if (obj.foreColor.GetPaletteIndex() == -1 || !ThemeEnabled(obj))
    colour = GetThemeColor(nexa::kThemeButton, part, state, nexa::TMT_TEXTCOLOR);
  context->SaveClip();
  context->ClipRect(text);
  DrawText(context, obj, obj.title, text, 0, 0, 0, 0, &colour);
  context->RestoreClip();
  if (ThemeFocused(obj)) {
    XWinNativeDC dc(context);
    const GReal width = std::min(std::ceil(context->GetTextWidth(obj.title)), text.GetWidth());
    XWinRect ring = XWinRect::FromRect(VRect(text.GetLeft(), text.GetTop(), width, text.GetHeight()));
    ring.Inset(-1, -1);
    dc.DrawFocusRect(ring);
  }
}

// --- scroll bars and steppers ------------------------------------------------------------------

void GCVI_Handler_WindowsTheme::DrawScrollBar(VGraphicContext* context, VIObj& obj) {
  if (!IsThemed()) return GCVI_Handler_WindowsClassic::DrawScrollBar(context, obj);
  const ScrollBarGeometry g = GetScrollBarGeometry(obj);
  StThemeOpen open(fTheme, nexa::kThemeScrollBar);
  XWinNativeDC dc(context);
  fTheme.DrawBackground(dc, 6, 1, ThemeIntBounds(obj));
  sLONG first, second, thumb = 1, before = 1, after = 1;
  if (ThemeEnabled(obj) && g.canScroll) {
    first = g.horizontal ? 9 : 1;
    second = g.horizontal ? 13 : 5;
    switch (obj.trackState) {
      case 5: first = g.horizontal ? 11 : 3; break;
      case 7: first = g.horizontal ? 10 : 2; break;
      case 8: second = g.horizontal ? 15 : 7; break;
      case 10: second = g.horizontal ? 14 : 6; break;
      case 11: before = 3; break;
      case 12: after = 3; break;
      case 13: thumb = 3; break;
      case 14: thumb = 2; break;
      default: break;
    }
  } else {
    first = g.horizontal ? 12 : 4;
    second = g.horizontal ? 16 : 8;
    thumb = before = after = 4;
  }
  fTheme.DrawBackground(dc, 1, first, XWinRect::FromRect(g.firstArrow));
  fTheme.DrawBackground(dc, 1, second, XWinRect::FromRect(g.secondArrow));
  if (auto* block = static_cast<VI_ScrollBarInfoBlock*>(obj.control ? obj.infoBlock : nullptr))
    block->trackLength = g.freeLength;
  if (!g.canScroll || g.freeLength <= 0) return;
  const sLONG start = g.troughStart + g.thumbOffset;
  const XWinRect t = XWinRect::FromRect(g.trough);
  XWinRect lead = t, trail = t, knob = t;
  if (g.horizontal) {
    lead.right = start;
    knob.left = start;
    knob.right = start + g.thumbLength;
    trail.left = knob.right;
  } else {
    lead.bottom = start;
    knob.top = start;
    knob.bottom = start + g.thumbLength;
    trail.top = knob.bottom;
  }
  if (!lead.IsEmpty()) fTheme.DrawBackground(dc, g.horizontal ? 4 : 6, before, lead);
  if (!trail.IsEmpty()) fTheme.DrawBackground(dc, g.horizontal ? 5 : 7, after, trail);
  fTheme.DrawBackground(dc, g.horizontal ? 2 : 3, thumb, knob);
  fTheme.DrawBackground(dc, g.horizontal ? 8 : 9, thumb, knob);
}

void GCVI_Handler_WindowsTheme::DrawStepper(VGraphicContext* context, VIObj& obj) {
  if (!IsThemed()) return GCVI_Handler_WindowsClassic::DrawStepper(context, obj);
  sLONG first = 1, second = 1;
  if (ThemeEnabled(obj) && (obj.state & kVIWritable)) {
    switch (obj.trackState) {
      case 5: first = 3; break;
      case 7: first = 2; break;
      case 8: second = 3; break;
      case 10: second = 2; break;
      default: break;
    }
  } else if (!obj.designMode) {
    first = second = 4;
  }
  std::unique_ptr<VI_ThermoRulerInfoBlock> owned;
  const bool vertical = obj.infoBlock && obj.control ? static_cast<VI_ThermoRulerInfoBlock*>(obj.infoBlock)->vertical
                                                     : obj.GetBounds().GetHeight() >= obj.GetBounds().GetWidth();
  const XWinRect b = ThemeIntBounds(obj);
  StThemeOpen open(fTheme, nexa::kThemeSpin);
  XWinNativeDC dc(context);
  if (vertical) {
    const sLONG middle = b.top + b.Height() / 2;
    fTheme.DrawBackground(dc, 1, first, XWinRect(b.left, b.top, b.right, middle));
    fTheme.DrawBackground(dc, 2, second, XWinRect(b.left, middle, b.right, b.bottom));
  } else {
    const sLONG middle = b.left + b.Width() / 2;
    fTheme.DrawBackground(dc, 4, second, XWinRect(b.left, b.top, middle, b.bottom));
    fTheme.DrawBackground(dc, 3, first, XWinRect(middle, b.top, b.right, b.bottom));
  }
  if (ThemeFocused(obj) && !(obj.state & kVIHideFocus)) {
    XWinRect ring = b;
    ring.Inset(2, 2);
    dc.DrawFocusRect(ring);
  }
}

// --- thermometers and rulers -------------------------------------------------------------------

void GCVI_Handler_WindowsTheme::DrawThermometer(VGraphicContext* context, VIObj& obj) {
  if (!IsThemed()) return GCVI_Handler_WindowsClassic::DrawThermometer(context, obj);
  std::unique_ptr<VI_ThermoRulerInfoBlock> owned;
  VI_ThermoRulerInfoBlock* block = ThermoBlock(obj, owned);
  if (block->IsHidden()) return;
  if (block->IsAnimated() && block->mode != 0) {
    // The large arrows only when the control is at least 32 both ways.
    const VRect& b = obj.GetBounds();
    const sLONG size = b.GetWidth() >= 32 && b.GetHeight() >= 32 ? 32 : 16;
    DrawAnimationFrame(context, b, size, block->animationCounter % kChasingArrowFrames);
    return;
  }
  block->minimumThickness = 10;
  block->Layout(context, obj.GetBounds());
  const bool vertical = block->vertical;
  StThemeOpen open(fTheme, nexa::kThemeProgress);
  XWinNativeDC dc(context);
  sLONG chunk = 6, space = 2;
  fTheme.GetInt(0, 0, nexa::TMT_PROGRESSCHUNKSIZE, chunk);
  fTheme.GetInt(0, 0, nexa::TMT_PROGRESSSPACESIZE, space);
  chunk = std::max<sLONG>(chunk, 1);
  const sLONG step = chunk + std::max<sLONG>(space, 0);
  sLONG barPart = vertical ? 2 : 1;
  const sLONG chunkPart = vertical ? 4 : 3;
  if (!vertical && block->IsAnimated() && XWinSystem::IsSeven()) barPart = 11;
  const XWinRect bar = XWinRect::FromRect(block->bounds);
  fTheme.DrawBackground(dc, barPart, 0, bar);
  XWinRect content = bar;
  fTheme.GetBackgroundContentRect(barPart, 0, bar, content);
  if (block->IsAnimated() && !vertical && XWinSystem::IsSeven() && DrawProgressOverlay(context, obj, *block, content))
    return;
  if (block->IsAnimated()) {
    // Five chunks walking along the bar with the animation counter.
    const sLONG c = block->animationCounter;
    const sLONG length = vertical ? content.Height() : content.Width();
    const sLONG lead = obj.designMode ? length / 2 : step * ((length / step) * (c - 1) / 100);
    bool inside = false;
    for (sLONG i = 0; i < 5; ++i) {
      const sLONG at = lead - i * step;
      XWinRect piece = vertical ? XWinRect(content.left, content.bottom - at - chunk, content.right, content.bottom - at)
                                : XWinRect(content.left + at, content.top, content.left + at + chunk, content.bottom);
      piece.left = std::max(piece.left, content.left);
      piece.right = std::min(piece.right, content.right);
      piece.top = std::max(piece.top, content.top);
      piece.bottom = std::min(piece.bottom, content.bottom);
      if (piece.IsEmpty()) continue;
      inside = true;
      fTheme.DrawBackground(dc, chunkPart, 1, piece);
    }
    if (!inside && obj.value > 0) block->animationCounter = 0;
    return;
  }
  const double span = block->maximum - block->minimum;
  const sLONG length = vertical ? content.Height() : content.Width();
  const sLONG filled = span > 0 ? sLONG(length * std::clamp((block->GetValue(true) - block->minimum) / span, 0.0, 1.0)) : 0;
  for (sLONG at = 0; at < filled; at += step) {
    const sLONG end = std::min(at + chunk, filled);
    const XWinRect piece = vertical ? XWinRect(content.left, content.bottom - end, content.right, content.bottom - at)
                                    : XWinRect(content.left + at, content.top, content.left + end, content.bottom);
    fTheme.DrawBackground(dc, chunkPart, 0, piece);
  }
  if (block->bandRule == 2) block->SetThumbSize(2, 2);
  DrawGraduations(context, obj, *block, -1, false, false);
}

bool GCVI_Handler_WindowsTheme::DrawProgressOverlay(VGraphicContext* context, VIObj& obj,
                                                    VI_ThermoRulerInfoBlock& block, const XWinRect& content) {
  // The moving highlight of a busy bar, from the overlay class when it opens.
  StThemeOpen open(fTheme, nexa::kThemeProgressOverlay);
  if (!open.IsOpen()) return false;
  sLONG w = 0, h = 0;
  GetPartSize(8, 1, nullptr, nexa::TS_TRUE, w, h);
  const sLONG c = block.animationCounter;
  const sLONG left = obj.designMode ? content.left + content.Width() / 2 - w / 2
                                    : sLONG(double(content.Width() + 2 * w) / 100 * (c - 1)) + content.left - w;
  XWinNativeDC dc(context);
  fTheme.DrawBackground(dc, 8, 1, XWinRect(left, content.top, left + w, content.bottom), &content);
  if (obj.value > 0 && left > content.right) block.animationCounter = 0;
  return true;
}

void GCVI_Handler_WindowsTheme::DrawRuler(VGraphicContext* context, VIObj& obj) {
  if (!IsThemed()) return GCVI_Handler_WindowsClassic::DrawRuler(context, obj);
  std::unique_ptr<VI_ThermoRulerInfoBlock> owned;
  VI_ThermoRulerInfoBlock* block = ThermoBlock(obj, owned);
  if (block->IsHidden()) return;
  block->minimumThickness = 13;
  block->Layout(context, obj.GetBounds());
  const bool vertical = block->vertical;
  sLONG state = 1;
  if (obj.trackState == kTrackRest)
    state = !ThemeEnabled(obj) ? 5 : ThemeFocused(obj) ? 4 : 1;
  else if (obj.trackState == kTrackHover)
    state = 2;
  else
    state = ThemeEnabled(obj) ? 1 : 5;
  const bool both = block->labelsShown && block->graduationsShown;
  const sLONG thumbPart = vertical ? (both ? (block->scaleAtStart ? 7 : 8) : 6) : (both ? (block->scaleAtStart ? 5 : 4) : 3);
  const XWinRect bar = XWinRect::FromRect(block->bounds);
  StThemeOpen open(fTheme, nexa::kThemeTrackBar);
  XWinNativeDC dc(context);
  sLONG tw = 0, th = 0, trackW = 0, trackH = 0;
  GetPartSize(thumbPart, state, &bar, nexa::TS_TRUE, tw, th);
  GetPartSize(vertical ? 2 : 1, 1, &bar, nexa::TS_TRUE, trackW, trackH);
  if (vertical && bar.Width() < tw) tw = bar.Width();
  if (!vertical && bar.Height() < th) th = bar.Height();
  const sLONG along = vertical ? th : tw;
  const sLONG length = (vertical ? bar.Height() : bar.Width()) - along;
  const double span = block->maximum - block->minimum;
  const sLONG offset =
      span > 0 ? sLONG(length * std::clamp((block->GetValue(true) - block->minimum) / span, 0.0, 1.0)) : 0;
  XWinRect thumb, track;
  if (vertical) {
    thumb = XWinRect(bar.left, bar.bottom - offset - th, bar.left + tw, bar.bottom - offset);
    const sLONG centre = thumb.left + tw / 2;
    track = XWinRect(centre - trackW / 2, bar.top + along / 2, centre - trackW / 2 + trackW, bar.bottom - along / 2);
  } else {
    thumb = XWinRect(bar.left + offset, bar.top, bar.left + offset + tw, bar.top + th);
    const sLONG centre = thumb.top + th / 2;
    track = XWinRect(bar.left + along / 2, centre - trackH / 2, bar.right - along / 2, centre - trackH / 2 + trackH);
  }
  fTheme.DrawBackground(dc, vertical ? 2 : 1, vertical ? 1 : 0, track);
  fTheme.DrawBackground(dc, thumbPart, state, thumb);
  block->thumbRect = thumb.ToRect();
  block->SetThumbSize(nexa::sWORD(tw), nexa::sWORD(th));
  DrawGraduations(context, obj, *block, -1, false, true);
  if (ThemeFocused(obj) && !(obj.state & kVIHideFocus)) {
    XWinRect ring = vertical ? XWinRect(bar.left, thumb.top - 2, bar.right, thumb.bottom + 2)
                             : XWinRect(thumb.left - 2, bar.top, thumb.right + 2, bar.bottom);
    dc.DrawFocusRect(ring);
  }
}

// --- tab controls ------------------------------------------------------------------------------

nexa::XWinMargins GCVI_Handler_WindowsTheme::GetTabMargins() const {
  nexa::XWinMargins margins;
  StThemeOpen open(fTheme, nexa::kThemeTab);
  fTheme.GetMargins(1, 1, nexa::TMT_CONTENTMARGINS, margins);
  if (margins.left == 0 && margins.right == 0 && margins.top == 0 && margins.bottom == 0) {
    margins.left = 4;
    margins.right = 4;
    margins.top = 3;
    margins.bottom = 1;
  }
  return margins;
}

void GCVI_Handler_WindowsTheme::LayoutTabs(VGraphicContext* context, VIObj& obj) {
  if (!IsThemed()) return GCVI_Handler_WindowsClassic::LayoutTabs(context, obj);
  auto* block = static_cast<VI_TabInfoBlock*>(obj.infoBlock);
  if (!block) return;
  obj.textAlign = 0;
  const nexa::XWinMargins m = GetTabMargins();
  ApplyFont(context, obj);
  sLONG pictureWidth, pictureHeight;
  block->GetLargestPictureSize(pictureWidth, pictureHeight);
  const sLONG content = m.bottom + m.top + std::max<sLONG>(std::max<sLONG>(2, FontHeight(context, false)), pictureHeight + 2);
  block->textHeight = FontHeight(context, false);
  PlaceTabs(context, obj, 0, content, content + 2, m.left + m.right);
}

void GCVI_Handler_WindowsTheme::DrawTabControl(VGraphicContext* context, VIObj& obj) {
  if (!IsThemed()) return GCVI_Handler_WindowsClassic::DrawTabControl(context, obj);
  auto* block = static_cast<VI_TabInfoBlock*>(obj.infoBlock);
  if (!block) return;
  // The strip stays where the form object's arrows scrolled it (ScrollTabIntoView is the form
  // object's to call when its current tab changes): presses are hit-tested on this layout.
  LayoutTabs(context, obj);
  const nexa::XWinMargins m = GetTabMargins();
  StThemeOpen open(fTheme, nexa::kThemeTab);
  {
    XWinNativeDC dc(context);
    fTheme.DrawBackground(dc, 9, ThemeEnabled(obj) ? 1 : 4, XWinRect::FromRect(block->pageRect));
  }
  context->SaveClip();
  {
    std::unique_ptr<nexa::VRegion> strip(NewTabClipRegion(context, obj));
    context->ClipRegion(*strip);
  }
  for (sLONG i = block->firstVisibleTab; i <= block->lastVisibleTab && i < block->tabCount; ++i) {
    const VI_TabItemBLock& tab = block->tabs[size_t(i)];
    const bool selected = i == block->currentTab;
    const sLONG state = !tab.enabled || !ThemeEnabled(obj) ? 4 : selected ? 3 : 1;
    const sLONG part = selected && i == 0 ? 2 : 1;
    XWinRect r = XWinRect::FromRect(tab.rect);
    XWinRect clip = r;
    if (i - 1 == block->currentTab && i > 0) clip.left = sLONG(block->tabs[size_t(i - 1)].rect.GetRight());
    {
      XWinNativeDC dc(context);
      fTheme.DrawBackground(dc, part, state, r, &clip);
      // The selected tab opens into the pane below it.
      VColor pane;
      if (selected && fTheme.GetColor(9, 1, nexa::TMT_FILLCOLOR, pane)) dc.Pixels(r.left + 1, r.bottom - 1, r.right - 1, r.bottom, pane);
    }
    VRect text = VRect::FromEdges(r.left + m.left, r.top + m.top, r.right - m.right, r.bottom - m.bottom);
    text = DrawTabPicture(context, obj, i, DrawTabMenuArrow(context, obj, text));
    if (block->textSuppressed || tab.label.IsEmpty()) continue;
    if (selected) text.Offset(0, -1);
    VColor colour;
    if (!fTheme.GetColor(1, state, nexa::TMT_TEXTCOLOR, colour)) colour = XWinSystem::GetSysColor(nexa::COLOR_BTNTEXT);
    DrawText(context, obj, tab.label, text, 1, 1, 272, 0, &colour);
  }
  context->RestoreClip();
  if (block->scrollArrows) {
    StThemeOpen arrows(fTheme, nexa::kThemeScrollBar);
    XWinNativeDC dc(context);
    fTheme.DrawBackground(dc, 1, ThemeEnabled(obj) ? 9 : 12, XWinRect::FromRect(block->firstArrowRect));
    fTheme.DrawBackground(dc, 1, ThemeEnabled(obj) ? 13 : 16, XWinRect::FromRect(block->secondArrowRect));
  }
}

// --- combo boxes, pop-ups, group boxes ---------------------------------------------------------

void GCVI_Handler_WindowsTheme::DrawComboBox(VGraphicContext* context, VIObj& obj) {
  if (!IsThemed()) return GCVI_Handler_WindowsClassic::DrawComboBox(context, obj);
  if (IsBangPopup(context, obj)) return;
  context->SaveContext();
  context->SetAntiAliasing(false);
  const bool vista = XWinSystem::IsVista(), eight = XWinSystem::IsEight();
  const bool dropDown = obj.objectType == 26;
  const XWinRect bounds = ThemeIntBounds(obj);
  sLONG state = 1;
  switch (obj.trackState) {
    case 0:
    case 2: state = ThemeEnabled(obj) ? 1 : 4; break;
    case 1: state = ThemeEnabled(obj) ? 3 : 4; break;
    case 3:
    case 22: state = 2; break;
    default: state = ThemeEnabled(obj) ? 1 : 4; break;
  }
  XWinRect content = bounds, arrow;
  bool triangle = false;
  {
    XWinNativeDC dc(context);
    if (vista) {
      StThemeOpen open(fTheme, nexa::kThemeComboBox);
      const sLONG part = dropDown ? 5 : 4;
      fTheme.DrawBackground(dc, part, state, bounds);
      fTheme.GetBackgroundContentRect(part, state, bounds, content);
    } else {
      StThemeOpen open(fTheme, nexa::kThemeEdit);
      fTheme.DrawBackground(dc, 1, 1, bounds);
      fTheme.GetBackgroundContentRect(1, ThemeEnabled(obj) ? 1 : 4, bounds, content);
    }
    sLONG buttonState = state;
    if (obj.trackState == 0 || obj.trackState == 2 || obj.trackState == 3) buttonState = ThemeEnabled(obj) ? 1 : 4;
    if (obj.trackState == 1 || obj.trackState == 21) buttonState = ThemeEnabled(obj) ? 3 : 4;
    if (obj.trackState == 22) buttonState = 2;
    if (eight && dropDown) buttonState = ThemeEnabled(obj) ? 1 : 4;
    StThemeOpen open(fTheme, nexa::kThemeComboBox);
    const sLONG buttonPart = vista ? 6 : 1;
    sLONG w = 0, h = 0;
    GetPartSize(buttonPart, buttonState, &bounds, nexa::TS_TRUE, w, h);
    if (dropDown && vista && !eight) {
      arrow = XWinRect(bounds.right - w, content.top, bounds.right, content.bottom);
      triangle = true;
    } else if (dropDown && eight) {
      XWinRect button(bounds.right - w, bounds.top, bounds.right, bounds.bottom);
      if (bounds.Height() < h) {
        button.top -= (bounds.top + h - bounds.bottom) / 2;
        button.bottom = button.top + h;
      }
      fTheme.DrawBackground(dc, buttonPart, buttonState, button);
    } else {
      fTheme.DrawBackground(dc, buttonPart, buttonState, XWinRect(content.right - w, content.top, content.right, content.bottom));
    }
    content.right -= w;
    if (!(vista && dropDown)) {
      content.left += 2;
      content.top += 2;
      content.bottom -= 2;
      content.right -= 1;
    }
  }
  if (triangle) {
    context->SetLineColor(GetThemeColor(nexa::kThemeComboBox, 5, ThemeEnabled(obj) ? 1 : 4, nexa::TMT_TEXTCOLOR));
    DrawArrowTriangle(context, arrow.ToRect(), 7);
  }
  // A combo box object shows its own text over this.
  const bool ownText = obj.objectType == 25 && obj.control;
  if (!obj.title.IsEmpty() && (!ownText || dropDown)) {
    VColor colour = GetThemeColor(nexa::kThemeComboBox, dropDown ? 5 : 4, state, nexa::TMT_TEXTCOLOR);
    if (obj.foreColor.GetPaletteIndex() != -1 && ThemeEnabled(obj)) context->GetTextColor(colour);
    const sLONG align = AlignmentCode(obj.textAlign);
    DrawText(context, obj, obj.title, content.ToRect(), align == 4 ? 0 : align, 1, 274, 0, &colour);
  }
  if (vista && dropDown && ThemeFocused(obj)) {
    XWinNativeDC dc(context);
    dc.DrawFocusRect(content);
  }
  context->RestoreContext();
}

void GCVI_Handler_WindowsTheme::DrawPopup(VGraphicContext* context, VIObj& obj) {
  if (!IsThemed()) return GCVI_Handler_WindowsClassic::DrawPopup(context, obj);
  if (IsBangPopup(context, obj)) return;
  const XWinRect bounds = ThemeIntBounds(obj);
  XWinRect text = bounds, arrow;
  VColor colour;
  if (!XWinSystem::IsVista()) {
    const sLONG state = ThemeEnabled(obj) ? 2 : 4;
    {
      StThemeOpen open(fTheme, nexa::kThemeToolbar);
      XWinNativeDC dc(context);
      sLONG w = 0, h = 0;
      GetPartSize(4, 1, &bounds, nexa::TS_TRUE, w, h);
      fTheme.DrawBackground(dc, 4, state, XWinRect(bounds.right - w, bounds.top, bounds.right, bounds.bottom));
      const XWinRect main(bounds.left, bounds.top, bounds.right - w, bounds.bottom);
      fTheme.DrawBackground(dc, 3, state, main);
      fTheme.GetBackgroundContentRect(3, state, main, text);
      text.left += 1;
      text.right += 1;
    }
    colour = GetThemeColor(nexa::kThemeButton, 1, ThemeEnabled(obj) ? 1 : 4, nexa::TMT_TEXTCOLOR);
  } else {
    sLONG state = ThemeEnabled(obj) ? 1 : 4;
    if (obj.trackState == 1) state = ThemeEnabled(obj) ? 3 : 4;
    if (obj.trackState == 3 || obj.trackState == 22) state = 2;
    {
      StThemeOpen open(fTheme, nexa::kThemeComboBox);
      XWinNativeDC dc(context);
      fTheme.DrawBackground(dc, 5, state, bounds);
      fTheme.GetBackgroundContentRect(5, state, bounds, text);
      sLONG w = 0, h = 0;
      GetPartSize(6, state, &bounds, nexa::TS_TRUE, w, h);
      arrow = XWinRect(bounds.right - w, text.top, bounds.right, text.bottom);
      text.right = std::min(text.right, arrow.left);
    }
    colour = GetThemeColor(nexa::kThemeButton, 1, ThemeEnabled(obj) ? 1 : 4, nexa::TMT_TEXTCOLOR);
    context->SaveContext();
    context->SetLineColor(colour);
    DrawArrowTriangle(context, arrow.ToRect(), 7);
    context->RestoreContext();
  }
  if (!obj.title.IsEmpty()) DrawText(context, obj, obj.title, text.ToRect(), 0, 1, 274, 0, &colour);
}

void GCVI_Handler_WindowsTheme::DrawGroupBox(VGraphicContext* context, VIObj& obj) {
  if (!IsThemed()) return GCVI_Handler_WindowsClassic::DrawGroupBox(context, obj);
  ApplyFont(context, obj);
  const XWinRect b = ThemeIntBounds(obj);
  const sLONG line = FontHeight(context, false);
  GReal w = 0, h = 0;
  uLONG flags = MeasureGroupTitle(context, obj, b.Width(), w, h);
  const sLONG align = AlignmentCode(obj.textAlign);
  VRect title(b.left + 6, b.top, w, std::max<GReal>(h, line));
  if (align == 1) title.SetX(b.left + (b.Width() - w) / 2);
  if (align == 2) title.SetX(b.right - 6 - w);
  const sLONG state = ThemeEnabled(obj) ? 1 : 2;
  if (w > 0) {
    VColor colour;
    context->GetTextColor(colour);
    if (obj.foreColor.GetPaletteIndex() == -1) colour = GetThemeColor(nexa::kThemeButton, 4, state, nexa::TMT_TEXTCOLOR);
    DrawText(context, obj, obj.title, title, align == 4 ? 0 : align, 0, flags, 0, &colour);
  }
  context->SaveClip();
  nexa::VRegion region(VRect::FromEdges(b.left - 2, b.top - 2, b.right + 2, b.bottom + 2));
  if (w > 0) region.Subtract(nexa::VRegion(title));
  context->ClipRegion(region);
  {
    StThemeOpen open(fTheme, nexa::kThemeButton);
    XWinNativeDC dc(context);
    XWinRect frame = b;
    frame.top += line / 2;
    fTheme.DrawBackground(dc, 4, state, frame);
  }
  context->RestoreClip();
}

// --- frames ------------------------------------------------------------------------------------

sLONG GCVI_Handler_WindowsTheme::GetBorderStyle(const VIObj& obj) const {
  if (!IsThemed()) return GCVI_Handler_WindowsClassic::GetBorderStyle(obj);
  // The system style is drawn by DrawFrame with the theme's own border.
  return obj.borderStyle == 6 ? -1 : obj.borderStyle;
}

void GCVI_Handler_WindowsTheme::DrawFrame(VGraphicContext* context, VIObj& obj) {
  if (!IsThemed()) return GCVI_Handler_WindowsClassic::DrawFrame(context, obj);
  const XWinRect b = ThemeIntBounds(obj);
  const sLONG type = obj.objectType;
  const bool field = type == 0 || type == 255;
  switch (obj.borderStyle) {
    case 6: {
      if (field) {
        XWinRect r = b;
        r.Inset(-1, -1);
        const sLONG state = ThemeFocused(obj) ? 3 : obj.trackState == kTrackHover ? 2 : 1;
        StThemeOpen open(fTheme, nexa::kThemeEdit);
        XWinNativeDC dc(context);
        fTheme.DrawBackground(dc, XWinSystem::IsVista() ? 6 : 1, XWinSystem::IsVista() ? state : 1, r, nullptr, true);
      } else if (type == 1 || type == 6 || type == 18 || type == 22 || type == 23) {
        StThemeOpen open(fTheme, nexa::kThemeEdit);
        XWinNativeDC dc(context);
        XWinRect r;
        fTheme.GetBackgroundExtent(1, 1, b, r);
        fTheme.DrawBackground(dc, 1, 1, r, nullptr, true);
      }
      break;
    }
    case 3:
    case 4: {
      XWinRect r = b;
      if (obj.borderStyle == 4 || field || type == 25)
        r.Inset(-2, -2);
      else if (type == 6 || type == 22 || type == 23)
        r.Inset(-1, -1);
      else {
        GCVI_Handler_WindowsClassic::DrawFrame(context, obj);
        return;
      }
      {
        StThemeOpen open(fTheme, nexa::kThemeGlobals);
        XWinNativeDC dc(context);
        fTheme.DrawEdge(dc, 1, 1, r, obj.borderStyle == 3 ? nexa::EDGE_RAISED : nexa::EDGE_SUNKEN, nexa::BF_RECT);
      }
      if (obj.borderStyle == 4) obj.InsetBounds(1, 1);
      break;
    }
    default: {
      // Plain, dotted and double borders are the classic ones; the focus ring follows below.
      const uLONG saved = obj.state;
      obj.state &= ~nexa::uLONG(kVIFocusRing | kVIDropHighlight);
      GCVI_Handler_WindowsClassic::DrawFrame(context, obj);
      obj.state = saved;
      break;
    }
  }
  if (obj.state & (kVIFocusRing | kVIDropHighlight)) GCVI_Handler::DrawFrame(context, obj);
}

// --- bevel buttons -------------------------------------------------------------------------------

void GCVI_Handler_WindowsTheme::GetBevelContentRect(VRect& out, const VIObj& obj, VI_BevelInfoBlock& block) {
  if (!IsThemed() || block.style == 7) return GCVI_Handler_WindowsClassic::GetBevelContentRect(out, obj, block);
  const XWinRect b = ThemeIntBounds(obj);
  auto contentOf = [&](const XWinRect& r, sLONG cls, sLONG part) {
    XWinRect content = r;
    StThemeOpen open(fTheme, cls);
    if (open.IsOpen()) fTheme.GetBackgroundContentRect(part, 1, r, content);
    return content;
  };
  XWinRect result = b, button = b, arrow(0, 0, 0, 0);
  const sLONG style = block.style;
  if (block.popupKind != 0) {
    switch (style) {
      case 2:
      case 8:
      case 9:
      case 12:
      case 13:
      case 1974:
      case 0: {
        if (style != 0) result = contentOf(b, nexa::kThemeButton, 1);
        const sLONG size = BevelArrowSize(b.Height());
        arrow = XWinRect(result.right - 2 - size, result.bottom - 2 - (size / 2 + 1), result.right - 2,
                         result.bottom - 2);
        break;
      }
      case 3:
      case 1969:
        if (block.popupKind == 2) {
          sLONG w = 11, h = 0;
          GetClassPartSize(nexa::kThemeToolbar, 4, 1, nexa::TS_TRUE, w, h);
          button.right -= w;
          result = contentOf(button, nexa::kThemeButton, 1);
          arrow = XWinRect(b.right - w, b.top, b.right, b.bottom);
        } else {
          const XWinRect content = contentOf(b, nexa::kThemeButton, 1);
          arrow = XWinRect(content.right - 7, content.top, content.right, content.bottom);
          XWinRect narrower = b;
          narrower.right -= 7;
          result = contentOf(narrower, nexa::kThemeButton, 1);
        }
        break;
      case 1970: arrow = XWinRect(b.right - 4 - 9, b.top, b.right - 4, b.bottom); break;
      default: break;
    }
  } else {
    switch (style) {
      case 2:
      case 3:
      case 8:
      case 9:
      case 1969: result = contentOf(b, nexa::kThemeButton, 1); break;
      case 4: result.Inset(block.horizontalMargin, block.verticalMargin); break;
      case 1970: result = contentOf(b, nexa::kThemeTreeView, 3); break;
      case 2001:
      case 2010: result.Inset(4, 1); break;
      default: break;
    }
  }
  block.objectRect = button.ToRect();
  block.arrowRect = arrow.IsEmpty() ? VRect() : arrow.ToRect();
  out = result.ToRect();
}

sLONG GCVI_Handler_WindowsTheme::ToolbarState(const VIObj& obj, uLONG trackState, bool enabled, sLONG style,
                                              sLONG popupKind) {
  const bool on = obj.value != 0;
  const bool checkedLook = on && obj.objectType != 18;
  switch (trackState) {
    case kTrackRest:
      if (style == 12 || style == 1974) return !on || !enabled ? 2 : 5;
      if (!on) return enabled ? 1 : 4;
      return enabled ? 5 : 4;
    case kTrackPressed: return 3;
    case kTrackPressedOutside:
    case kTrackHover: return checkedLook ? 6 : 2;
    case kTrackPopupPressed: return popupKind == 2 ? 2 : on ? 5 : 3;
    default: return sLONG(trackState);
  }
}

void GCVI_Handler_WindowsTheme::DrawHelpIcon(VGraphicContext* context, const XWinRect& area) {
  // The question mark of the system's help icon: a blue disc with a white mark, 16 or 24 pixels.
  const sLONG size = area.Width() < 24 || area.Height() < 24 ? 16 : 24;
  const sLONG left = area.left + (area.Width() - size) / 2, top = area.top + (area.Height() - size) / 2;
  context->SaveClip();
  context->ClipRect(area.ToRect());
  context->SetFillColor(VColor(0, 102, 204));
  context->FillOval(VRect(left, top, size, size));
  context->SetTextColor(VColor(255, 255, 255));
  context->DrawTextBox(VString("?"), nexa::AL_CENTER, nexa::AL_CENTER, VRect(left, top, size, size));
  context->RestoreClip();
}

void GCVI_Handler_WindowsTheme::DrawBevelFrame(VGraphicContext* context, VIObj& obj, const VRect& frame,
                                               uLONG trackState, bool enabled, sLONG style, sLONG popupKind) {
  if (!IsThemed() || style == 7)
    return GCVI_Handler_WindowsClassic::DrawBevelFrame(context, obj, frame, trackState, enabled, style, popupKind);
  const XWinRect r = XWinRect::FromRect(frame);
  const sLONG enabledState = enabled ? 1 : 4;
  const bool checkedLook = obj.value != 0 && obj.objectType != 18;
  switch (style) {
    case 2:
    case 8:
    case 9:
    case 13: {
      sLONG state;
      switch (trackState) {
        case kTrackRest: state = enabled ? (checkedLook ? 3 : 1) : 4; break;
        case kTrackPressed:
        case kTrackPopupPressed: state = 3; break;
        case kTrackPressedOutside: state = 2; break;
        case kTrackHover: state = checkedLook ? 3 : 2; break;
        default: state = sLONG(trackState); break;
      }
      StThemeOpen open(fTheme, nexa::kThemeButton);
      XWinNativeDC dc(context);
      fTheme.DrawBackground(dc, 1, state, r);
      return;
    }
    case 3:
    case 12:
    case 1969:
    case 1974: {
      const uLONG track = obj.designMode ? kTrackHover : trackState;
      const sLONG state = ToolbarState(obj, track, enabled, style, popupKind);
      StThemeOpen open(fTheme, nexa::kThemeToolbar);
      XWinNativeDC dc(context);
      if (popupKind == 0 || style == 12 || style == 1974) {
        fTheme.DrawBackground(dc, 1, state, r);
        return;
      }
      if (popupKind != 2) {
        fTheme.DrawBackground(dc, 2, state, r);
        return;
      }
      // A split button: the main part and the drop part beside it.
      const sLONG dropState = track == kTrackPopupPressed ? 3 : state;
      sLONG w = 11, h = 0;
      GetPartSize(4, dropState, &r, nexa::TS_TRUE, w, h);
      const XWinRect drop(r.right - w, r.top, r.right, r.bottom), main(r.left, r.top, r.right - w, r.bottom);
      if (state == 6) fTheme.DrawBackground(dc, 3, 5, main);
      fTheme.DrawBackground(dc, 3, state, main);
      fTheme.DrawBackground(dc, 4, dropState, drop);
      return;
    }
    case 10:
    case 1972: {
      StThemeOpen open(fTheme, nexa::kThemeTreeView);
      sLONG w = 9, h = 9;
      GetPartSize(2, 2, &r, nexa::TS_DRAW, w, h);
      const XWinRect glyph(r.left + (r.Width() - w) / 2, r.top + (r.Height() - h) / 2, r.left + (r.Width() - w) / 2 + w,
                           r.top + (r.Height() - h) / 2 + h);
      XWinNativeDC dc(context);
      fTheme.DrawBackground(dc, 2, obj.value != 0 ? 2 : 1, glyph);
      return;
    }
    case 11:
    case 1973: {
      const uLONG track = obj.designMode ? kTrackHover : trackState;
      sLONG state = track == kTrackRest ? enabledState
                    : track == kTrackPressed ? 3
                    : track <= kTrackHover ? (checkedLook ? 6 : 2)
                                           : sLONG(track);
      XWinRect area = r;
      {
        StThemeOpen button(fTheme, nexa::kThemeButton);
        if (button.IsOpen()) fTheme.GetBackgroundContentRect(1, 1, r, area);
      }
      {
        StThemeOpen open(fTheme, nexa::kThemeToolbar);
        XWinNativeDC dc(context);
        fTheme.DrawBackground(dc, 1, state, r);
      }
      DrawHelpIcon(context, area);
      return;
    }
    case 1970: {
      const sLONG state = trackState == kTrackRest ? (obj.value != 0 ? (enabled ? 3 : 4) : enabledState)
                          : trackState <= kTrackPopupPressed ? 1
                                                             : sLONG(trackState);
      StThemeOpen open(fTheme, nexa::kThemeHeader);
      XWinNativeDC dc(context);
      fTheme.DrawBackground(dc, 3, state, r);
      return;
    }
    case 1971: {
      StThemeOpen open(fTheme, nexa::kThemeButton);
      XWinNativeDC dc(context);
      fTheme.DrawBackground(dc, 4, enabled ? 1 : 2, r);
      return;
    }
    case 2000:
    case 2001:
    case 2002:
    case 2010:
    case 2011: {
      static const sLONG kParts[] = {1, 8, 5};
      const sLONG part = style <= 2002 ? kParts[style - 2000] : style == 2010 ? 12 : 9;
      StThemeOpen open(fTheme, nexa::kThemeExplorerBar);
      XWinNativeDC dc(context);
      fTheme.DrawBackground(dc, part, 0, r);
      if ((style == 2001 || style == 2010) && IsToggleBevelState(obj)) {
        XWinRect content = r;
        fTheme.GetBackgroundContentRect(part, 0, r, content);
        const sLONG button = obj.value == 0 ? (style == 2001 ? 6 : 10) : (style == 2001 ? 7 : 11);
        sLONG w = 16, h = 16;
        GetPartSize(button, 1, nullptr, nexa::TS_TRUE, w, h);
        const sLONG top = content.top + content.Height() / 2 - h / 2;
        fTheme.DrawBackground(dc, button, trackState == kTrackHover ? 2 : 1,
                              XWinRect(content.right - w, top, content.right, top + w));
      }
      return;
    }
    default: return;
  }
}

bool GCVI_Handler_WindowsTheme::SetBevelTextColor(VGraphicContext* context, VIObj& obj, uLONG trackState,
                                                  bool enabled, sLONG style, sLONG popupKind) {
  if (!IsThemed())
    return GCVI_Handler_WindowsClassic::SetBevelTextColor(context, obj, trackState, enabled, style, popupKind);
  if (style != 2001 && style != 2010) return false;
  context->SetTextColor(GetThemeColor(nexa::kThemeExplorerBar, style == 2010 ? 12 : 8,
                                      trackState == kTrackHover ? 2 : 1, nexa::TMT_TEXTCOLOR));
  return true;
}

// --- label and content rectangles, indeterminate steps ----------------------------------------------

bool GCVI_Handler_WindowsTheme::GetLabelRect(VGraphicContext* context, const VIObj& obj, VRect& out) {
  out = obj.GetBounds();
  if (!IsThemed()) return false;
  const XWinRect b = ThemeIntBounds(obj);
  if (obj.drawKind == kDrawPushButton) {
    XWinRect content = b;
    StThemeOpen open(fTheme, nexa::kThemeButton);
    fTheme.GetBackgroundContentRect(1, 1, b, content);
    out = content.ToRect();
    return true;
  }
  if (obj.drawKind == kDrawRadioButton || obj.drawKind == kDrawCheckBox) {
    sLONG w = 13, h = 13;
    GetClassPartSize(nexa::kThemeButton, obj.drawKind == kDrawRadioButton ? 2 : 3, 5, nexa::TS_DRAW, w, h);
    (void)context;
    out = VRect::FromEdges(b.left + w + 3, b.top, b.right, b.bottom);
    return true;
  }
  return false;
}

void GCVI_Handler_WindowsTheme::GetContentRect(VGraphicContext* context, VIObj& obj, VRect& out) {
  out = obj.GetBounds();
  if (obj.drawKind == kDrawTabControl) {
    out.Inset(-5, -5);
    return;
  }
  if (!IsThemed() || (obj.drawKind != kDrawThermometer && obj.drawKind != kDrawRuler)) return;
  GetRulerLabelRect(context, obj, out, 20);
  if (obj.drawKind == kDrawRuler && ThemeFocused(obj) && !(obj.state & kVIHideFocus)) {
    std::unique_ptr<VI_ThermoRulerInfoBlock> owned;
    if (ThermoBlock(obj, owned)->vertical)
      out.Inset(-2, 0);
    else
      out.Inset(0, -2);
  }
  out.NormalizeToInt();
}

void GCVI_Handler_WindowsTheme::StepIndeterminate(VI_ThermoRulerInfoBlock& block, sLONG& outDelay) {
  if (!IsThemed() || block.vertical) return GCVI_Handler_WindowsClassic::StepIndeterminate(block, outDelay);
  const bool seven = XWinSystem::IsSeven();
  block.animationCounter += block.mode != 0 ? 1 : seven ? 2 : 5;
  outDelay = seven ? 10 : 100;
}
