// The standard control parts in the visual-style look: edit fields, buttons, check boxes and
// radio buttons, grippers, dividers, drop-down buttons, headers, disclosure boxes and whole
// scroll bars through the theme; every other part, and every part while the application is not
// themed, as the classic look draws it.
#include <algorithm>

#include "legacy/toolbox/graphics/VControlParts.h"
#include "legacy/toolbox/graphics/VLookHandler.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VShape.h"
#include "platform/winlook/XWinSystem.h"

namespace oldbox {

using namespace parts;

VScrollBarLayout LayoutScrollBar(const win32::RECT& bar, const VScrollPartInfo& info, sLONG state,
                                 sLONG minimumThumb) {
  VScrollBarLayout l;
  l.horizontal = bar.right - bar.left > bar.bottom - bar.top;
  const sLONG8 range = sLONG8(info.maximum) - info.minimum;
  l.disabled = range <= 0 || state == kStateDisabled;
  l.first = l.second = bar;
  sLONG trackStart, trackEnd;
  if (l.horizontal) {
    const sLONG arrow = bar.bottom - bar.top;
    l.first.right = bar.left + arrow;
    l.second.left = bar.right - arrow;
    trackStart = l.first.right, trackEnd = l.second.left;
  } else {
    const sLONG arrow = bar.right - bar.left;
    l.first.bottom = bar.top + arrow;
    l.second.top = bar.bottom - arrow;
    trackStart = l.first.bottom, trackEnd = l.second.top;
  }
  const sLONG track = std::max(0, trackEnd - trackStart);
  if (l.disabled) return l;
  sLONG thumb = minimumThumb;
  if (info.page > 0) thumb = std::max(minimumThumb, sLONG(sLONG8(track) * info.page / (range + info.page)));
  const sLONG remaining = track - thumb;
  l.thumbLength = thumb;
  if (remaining <= 0) return l;
  // The same integer position along either axis, the value held within the range.
  const sLONG8 offset = sLONG8(std::clamp(info.value, info.minimum, info.maximum)) - info.minimum;
  const sLONG start = trackStart + sLONG(sLONG8(remaining) * offset / range), end = start + thumb;
  l.lowerTrack = l.upperTrack = l.thumb = bar;
  if (l.horizontal) {
    l.lowerTrack.left = trackStart, l.lowerTrack.right = start;
    l.upperTrack.left = end, l.upperTrack.right = trackEnd;
    l.thumb.left = start, l.thumb.right = end;
  } else {
    l.lowerTrack.top = trackStart, l.lowerTrack.bottom = start;
    l.upperTrack.top = end, l.upperTrack.bottom = trackEnd;
    l.thumb.top = start, l.thumb.bottom = end;
  }
  return l;
}

namespace {

bool IsEmpty(const win32::RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The theme classes of the parts drawn through the theme.
enum : sLONG { kButton = 1, kToolbar = 2, kHeader = 3, kScrollbar = 5, kEdit = 8, kCombo = 9, kRebar = 11, kTree = 12 };

sLONG ThemeState(uLONG part, sLONG state, VObject* extra) {
  switch (part) {
    case kPartEditField: return state == kStateDisabled ? 4 : 1;
    case kPartPushButton:
      switch (state) {
        case kStateChecked: case kStatePushed: case kStatePushedChecked: return 3;
        case kStateHot: case kStateHotChecked: case kStateHotMixed: return 2;
        case kStateDisabled: return 4;
        default: return 1;
      }
    case kPartToolButton:
      switch (state) {
        case kStateHot: case kStatePushedHot: return 2;
        case kStatePushed: return 3;
        case kStateDisabled: return 4;
        case kStateChecked: return 5;
        case kStateHotChecked: return 6;
        default: return 1;
      }
    case kPartRadioButton:
      switch (state) {
        case kStateChecked: return 5;
        case kStatePushed: return 3;
        case kStatePushedChecked: return 7;
        case kStateDisabled: return 4;
        case kStateDisabledChecked: return 8;
        default: return 1;  // the mixed states too: a radio button has none
      }
    case kPartCheckBox:
      switch (state) {
        case kStateChecked: return 5;
        case kStateMixed: return 9;
        case kStateHot: return 2;
        case kStatePushed: return 3;
        case kStatePushedChecked: return 7;
        case kStatePushedMixed: return 11;
        case kStateDisabled: return 4;
        case kStateDisabledChecked: return 8;
        case kStateDisabledMixed: return 12;
        default: return 1;
      }
    case kPartDropButton: return state == kStateDisabled ? 4 : 1;
    case kPartHeader: case kPartHeaderLeft: case kPartHeaderRight:
      return state == kStatePushed ? 3 : state == kStateHot ? 2 : 1;
    case kPartDisclosure: return extra ? 2 : 1;
    default: return 1;
  }
}

void DrawThemedScrollBar(CXPTheme& theme, VPainter& p, const win32::RECT& r, sLONG state, VObject* extra) {
  win32::HDC dc = p.GetDC();
  const VScrollPartInfo none(0, 0, 0, 0);
  const VScrollPartInfo& info = extra ? *static_cast<VScrollPartInfo*>(extra) : none;
  const bool horizontal = r.right - r.left > r.bottom - r.top;
  theme.DrawThemeBackground(dc, horizontal ? 4 : 6, 1, r);
  const win32::UINT align = win32::SetTextAlign(dc, 0);
  const sLONG minimum =
      nexa::XWinSystem::GetSystemMetrics(horizontal ? nexa::SM_CXHTHUMB : nexa::SM_CYVTHUMB);
  const VScrollBarLayout l = LayoutScrollBar(r, info, state, minimum);
  const bool held = state == kStatePushed;
  const sLONG base = horizontal ? 9 : 1;  // the arrows' states: normal, hot, pressed, disabled
  const auto arrowState = [&](sLONG first, sLONG sub) {
    if (held && info.pressed == sub) return first + 2;
    return l.disabled ? first + 3 : first;
  };
  theme.DrawThemeBackground(dc, 1, arrowState(base, 1), l.first);
  theme.DrawThemeBackground(dc, 1, arrowState(base + 4, 2), l.second);
  if (!IsEmpty(l.thumb)) {
    if (!IsEmpty(l.lowerTrack)) theme.DrawThemeBackground(dc, horizontal ? 4 : 6, 1, l.lowerTrack);
    if (!IsEmpty(l.upperTrack)) theme.DrawThemeBackground(dc, horizontal ? 5 : 7, 1, l.upperTrack);
    theme.DrawThemeBackground(dc, horizontal ? 2 : 3, held && info.pressed == 5 ? 3 : 1, l.thumb);
    win32::SIZE grip{};
    const sLONG gripPart = horizontal ? 8 : 9;
    if (theme.GetThemePartSize(dc, gripPart, 0, &l.thumb, 2, &grip) == S_OK) {
      const sLONG tw = l.thumb.right - l.thumb.left, th = l.thumb.bottom - l.thumb.top;
      if ((horizontal ? th : tw) + 4 > (horizontal ? grip.cy : grip.cx)) {
        const sLONG gx = l.thumb.left + (tw - grip.cx) / 2, gy = l.thumb.top + (th - grip.cy) / 2;
        theme.DrawThemeBackground(dc, gripPart, 0, win32::RECT{gx, gy, gx + grip.cx, gy + grip.cy});
      }
    }
  }
  win32::SetTextAlign(dc, align);
}

}  // namespace

bool VXPLookHandler::DrawPart(VPainter* painter, uLONG part, sLONG state, sLONG x, sLONG y, sLONG w, sLONG h,
                              const VString* title, VObject* extra) {
  if (!painter) return false;
  sLONG themeClass = 0, themePart = 1;
  switch (part) {
    case kPartEditField: themeClass = kEdit; break;
    case kPartPushButton: themeClass = kButton; break;
    case kPartToolButton: themeClass = kToolbar; break;
    case kPartRadioButton: themeClass = kButton, themePart = 2; break;
    case kPartCheckBox: themeClass = kButton, themePart = 3; break;
    case kPartGripper: themeClass = kRebar; break;
    case kPartDivider: themeClass = kToolbar; break;
    case kPartDropButton: themeClass = kCombo; break;
    case kPartHeader: case kPartHeaderLeft: case kPartHeaderRight:
      themeClass = kHeader, themePart = sLONG(part - kPartHeader) + 1;
      break;
    case kPartDisclosure: themeClass = kTree, themePart = 2; break;
    case kPartScrollBar: themeClass = kScrollbar; break;
    default: break;
  }
  if (!themeClass || !CXPTheme::IsAppThemed()) return VWinLookHandler::DrawPart(painter, part, state, x, y, w, h, title, extra);
  VPainter& p = *painter;
  PartPen pen(p, *this);
  pen.Reset();
  VRect device(x, y, w, h);
  p.ToDeviceRect(device);
  win32::RECT r{device.GetLeft(), device.GetTop(), device.GetRight(), device.GetBottom()};
  const bool wide = r.right - r.left > r.bottom - r.top;
  if (part == kPartGripper) themePart = wide ? 2 : 1;
  if (part == kPartDivider) themePart = wide ? 6 : 5;
  win32::HDC dc = p.GetDC();
  const bool opened = fTheme.OpenClass(nullptr, themeClass);
  const sLONG themeState = ThemeState(part, state, extra);
  const auto glyphSize = [&](const win32::RECT* bounds, sLONG kind) {
    win32::SIZE size{};
    fTheme.GetThemePartSize(dc, themePart, themeState, bounds, kind, &size);
    return size;
  };
  switch (part) {
    case kPartEditField:
      fTheme.DrawThemeBackground(dc, themePart, themeState, r);
      pen.FieldText(state, 27, x + 2, y + 1, w - 2, h - 2, nullptr);
      pen.Title(title, IsPushed(state) ? 28 : IsDisabled(state) ? 29 : 25, 0, 1, x + 2, y, w - 2, h, true);
      break;
    case kPartPushButton:
      p.EraseRect(x, y, w, h);
      fTheme.DrawThemeBackground(dc, themePart, themeState, r);
      pen.Title(title, state == kStateDisabled || state == kStateMixed ? 29 : 25, 1, 1, x, y, w, h, false);
      break;
    case kPartToolButton:
      pen.Back(17);
      p.EraseRect(x, y, w, h);
      fTheme.DrawThemeBackground(dc, themePart, themeState, r);
      break;
    case kPartRadioButton:
    case kPartCheckBox: {
      const win32::SIZE glyph = glyphSize(nullptr, 2);
      const sLONG top = r.top + (r.bottom - r.top) / 2 - glyph.cy / 2;
      fTheme.DrawThemeBackground(dc, themePart, themeState, win32::RECT{r.left, top, r.left + glyph.cx, top + glyph.cy});
      if (!title) break;
      p.SetThemeFont(2);
      if (state == kStateDisabled) {
        pen.Title(title, 20, 0, 1, x + 21, y + 1, w - 20, h, false);
        pen.Title(title, 29, 0, 1, x + 20, y, w - 20, h, false);
      } else {
        pen.Title(title, 25, 0, 1, x + 20, y, w - 20, h, false);
      }
      break;
    }
    case kPartGripper: {
      const win32::SIZE size = glyphSize(&r, 1);
      if (themePart == 2) r.bottom = r.top + size.cy;
      else r.right = r.left + size.cx;
      fTheme.DrawThemeBackground(dc, themePart, themeState, r);
      break;
    }
    case kPartHeader:
    case kPartHeaderLeft:
    case kPartHeaderRight: {
      fTheme.DrawThemeBackground(dc, themePart, themeState, r);
      const sLONG flags = extra ? static_cast<VHeaderPartInfo*>(extra)->flags : 0;
      const bool ascending = (flags & 1) != 0;
      if (!ascending && !(flags & 2)) break;
      p.SetLineColor(21);
      const sLONG mx = x + w - 14, my = y + (h - 5) / 2;
      for (sLONG row = 0; row < 5; ++row) {
        const sLONG line = ascending ? row : 4 - row;
        p.DrawLine(mx + 4 - row, my + line, mx + 4 + row, my + line);
      }
      break;
    }
    case kPartDisclosure: {
      const win32::SIZE size = glyphSize(nullptr, 2);
      const sLONG left = r.left + (r.right - r.left - size.cx) / 2, top = r.top + (r.bottom - r.top - size.cy) / 2;
      fTheme.DrawThemeBackground(dc, themePart, themeState, win32::RECT{left, top, left + size.cx, top + size.cy});
      break;
    }
    case kPartScrollBar:
      DrawThemedScrollBar(fTheme, p, r, state, extra);
      break;
    default:
      fTheme.DrawThemeBackground(dc, themePart, themeState, r);
      break;
  }
  if (opened) fTheme.CloseClass();
  return true;
}

}  // namespace oldbox
