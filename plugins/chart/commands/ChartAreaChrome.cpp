#include "plugins/chart/commands/ChartAreaChrome.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/vuzorere/quickdraw/QDCairo.h"
#include "platform/vuzorere/quickdraw/QDPort.h"
#include "plugins/chart/area/ObjectDrawing.h"
#include "plugins/chart/commands/ChartAreaView.h"
#include "plugins/chart/commands/ChartCommandKit.h"
#include "plugins/chart/commands/ChartMenus.h"
#include "plugins/chart/commands/ChartTracking.h"
#include "plugins/chart/dialogs/ChartStrings.h"

namespace qzchart {

namespace {

using vuzorere::QDClamp16;
using vuzorere::QDColor;
using vuzorere::QDPoint;
using vuzorere::QDRect;

constexpr int16_t kTitleSpacing = 12, kMenuFontSize = 12;
constexpr QDColor kChromeBar{0xDDDD, 0xDDDD, 0xDDDD}, kChromeGrey{0x8888, 0x8888, 0x8888}, kChromeWhite{0xFFFF, 0xFFFF, 0xFFFF},
                  kChromeBlack{0, 0, 0}, kChromeDisabled{0x9999, 0x9999, 0x9999}, kChromeRuler{0xF4F4, 0xF4F4, 0xF4F4},
                  kChromeTrack{0xEEEE, 0xEEEE, 0xEEEE};

int16_t MeasureTitle(int menu) { return vuzorere::QDCairoTextWidth(vuzorere::kFontSystem, kMenuFontSize, 0, MenuTitle(menu)); }

// The strip's titles (menus 2 to 7) and their font never change: measured once, not on every
// pointer move.
int16_t TitleWidth(int menu) {
  static const std::array<int16_t, 8> widths = [] {
    std::array<int16_t, 8> w{};
    for (int m = 2; m <= 7; ++m) w[size_t(m)] = MeasureTitle(m);
    return w;
  }();
  return menu >= 2 && menu <= 7 ? widths[size_t(menu)] : MeasureTitle(menu);
}

void Fill(vuzorere::QDPort& port, const QDRect& r, const QDColor& c) {
  port.RGBForeColor(c);
  port.PaintRect(r);
  port.RGBForeColor(kChromeBlack);
}

void HLine(vuzorere::QDPort& port, int32_t v, int32_t from, int32_t to, const QDColor& c) {
  port.RGBForeColor(c);
  port.MoveTo(QDClamp16(from), QDClamp16(v));
  port.LineTo(QDClamp16(to), QDClamp16(v));
  port.RGBForeColor(kChromeBlack);
}

void DrawMenuBar(vuzorere::QDPort& port, ChartArea& area, const AreaLayout& l) {
  Fill(port, l.bar, kChromeBar);
  HLine(port, l.bar.bottom - 1, l.bar.left, l.bar.right - 1, kChromeGrey);
  port.TextFont(vuzorere::kFontSystem);
  port.TextSize(kMenuFontSize);
  port.TextFace(0);
  for (int menu = 2; menu <= 7; ++menu) {
    const size_t i = size_t(menu - 2);
    port.RGBForeColor(IsMenuItemEnabled(area, menu, 0) ? kChromeBlack : kChromeDisabled);
    port.MoveTo(QDClamp16(l.bar.left + l.titleStart[i] + kTitleSpacing / 2), QDClamp16(l.bar.bottom - 5));
    port.DrawString(MenuTitle(menu));
  }
  port.RGBForeColor(kChromeBlack);
  // The button that opens the chart in a window of its own.
  port.FrameRect(l.windowButton);
  port.FrameRect({int16_t(l.windowButton.top + 2), int16_t(l.windowButton.left + 2), l.windowButton.bottom,
                  l.windowButton.right});
}

// The tools' pictures: small drawings of what each makes.
void DrawToolIcon(vuzorere::QDPort& port, int tool, const QDRect& r) {
  const int16_t t = int16_t(r.top + 5), l = int16_t(r.left + 5), b = int16_t(r.bottom - 5), rt = int16_t(r.right - 5);
  switch (tool) {
    case kToolArrow:
      port.MoveTo(l, t);
      port.LineTo(l, b);
      port.MoveTo(l, t);
      port.LineTo(rt, int16_t((t + b) / 2 + 2));
      port.MoveTo(l, t);
      port.LineTo(rt, b);
      break;
    case kToolText:
      port.TextFont(vuzorere::kFontSystem);
      port.TextSize(12);
      port.MoveTo(int16_t(l + 1), b);
      port.DrawString("A");
      break;
    case kToolLine: port.MoveTo(l, b); port.LineTo(rt, t); break;
    case kToolRect: port.FrameRect({t, l, b, rt}); break;
    case kToolRoundRect: port.FrameRoundRect({t, l, b, rt}, 6, 6); break;
    case kToolOval: port.FrameOval({t, l, b, rt}); break;
    case kToolPolygon:
      port.FramePoly({{b, l}, {t, int16_t(l + 3)}, {int16_t(t + 4), rt}, {b, int16_t(rt - 2)}, {b, l}});
      break;
    default: break;
  }
}

void DrawToolBar(vuzorere::QDPort& port, ChartArea& area, const AreaLayout& l) {
  Fill(port, l.strip, kChromeBar);
  HLine(port, l.strip.bottom - 2, l.strip.left, l.strip.right, kChromeGrey);
  HLine(port, l.strip.bottom - 1, l.strip.left, l.strip.right, kChromeWhite);
  if (l.typeButton) {
    const QDRect& r = l.toolRects[7];
    Fill(port, r, kChromeWhite);
    port.FrameRect(r);
    // Three columns: the chart-type button.
    for (int i = 0; i < 3; ++i) {
      const int16_t x = int16_t(r.left + 7 + i * 7), h = int16_t(4 + 4 * i);
      port.PaintRect({int16_t(r.bottom - 4 - h), x, int16_t(r.bottom - 4), int16_t(x + 5)});
    }
  }
  if (!l.toolBar) return;
  for (int tool = 0; tool < kToolCount; ++tool) {
    const QDRect& r = l.toolRects[size_t(tool)];
    if (tool <= 1) {
      HLine(port, r.top, r.left - 5, r.left - 5, kChromeGrey);
      port.RGBForeColor(kChromeGrey);
      port.MoveTo(int16_t(r.left - 5), r.top);
      port.LineTo(int16_t(r.left - 5), int16_t(r.bottom - 1));
      port.RGBForeColor(kChromeWhite);
      port.MoveTo(int16_t(r.left - 4), r.top);
      port.LineTo(int16_t(r.left - 4), int16_t(r.bottom - 1));
      port.RGBForeColor(kChromeBlack);
    }
    const bool current = area.currentTool == tool;
    Fill(port, r, current ? kChromeGrey : kChromeWhite);
    port.FrameRect(r);
    port.RGBForeColor(current ? kChromeWhite : kChromeBlack);
    DrawToolIcon(port, tool, r);
    port.RGBForeColor(kChromeBlack);
    if (!area.toolEnabled[size_t(tool)]) {
      port.PenPat(vuzorere::kPatternGray);
      port.PenMode(vuzorere::kPatBic);
      port.PaintRect(r);
      port.PenNormal();
    }
  }
}

// The subdivisions between two ticks (pixels along the ruler) as positions and heights: an even
// count halves with a tick of 8, 5 and then 2 pixels, an odd one makes even steps of 2-pixel
// ticks; none closer than 3 pixels to its neighbour.
void SubTicks(std::vector<std::pair<double, int16_t>>& out, int depth, double a, double b, int n) {
  if (n < 2) return;
  if (n % 2) {
    const double step = (b - a) / n;
    if (step < 3) return;
    for (int i = 1; i < n; ++i) out.push_back({a + i * step, 2});
    return;
  }
  const double m = (a + b) / 2;
  if (m - a < 3) return;
  out.push_back({m, int16_t(depth == 1 ? 8 : depth == 2 ? 5 : 2)});
  SubTicks(out, depth + 1, a, m, n / 2);
  SubTicks(out, depth + 1, m, b, n / 2);
}

constexpr int kRulerSubdivisions = 10;

// Ticks every tick step from the ruler's zero with their subdivisions, labels every label step,
// at least 24 pixels apart.
void DrawRulers(vuzorere::QDPort& port, ChartArea& area, const AreaLayout& l) {
  ChartView view = AreaView(area);
  view.originV = -area.scrollPixelsV;
  view.originH = -area.scrollPixelsH;
  const RulerSteps steps = RulerStepsAt(view);
  const auto e = area.document->Extent();
  const int64_t zeroH = int64_t(e[1]) + GetAt<int32_t>(area.document->rec.data(), doc::kRulerOriginH);
  const int64_t zeroV = int64_t(e[0]) - GetAt<int32_t>(area.document->rec.data(), doc::kRulerOriginV);
  port.TextFont(vuzorere::kFontApplication);
  port.TextSize(9);
  port.TextFace(0);
  if (l.hRuler) {
    Fill(port, l.hRulerRect, kChromeRuler);
    HLine(port, l.hRulerRect.bottom - 1, l.hRulerRect.left, l.hRulerRect.right - 1, kChromeBlack);
    const int64_t from = view.PixelToDocH(0) - 18432, to = view.PixelToDocH(l.content.right - l.content.left) + 18432;
    int64_t k = (from - zeroH) / steps.tick - 1;
    for (int guard = 0; guard < 4096; ++guard, ++k) {
      const int64_t at = zeroH + k * steps.tick;
      if (at >= to) break;
      const int32_t x = l.content.left + view.DocHToPixel(int32_t(std::clamp<int64_t>(at, INT32_MIN, INT32_MAX)));
      const int32_t next = l.content.left + view.DocHToPixel(int32_t(std::clamp<int64_t>(at + steps.tick, INT32_MIN, INT32_MAX)));
      std::vector<std::pair<double, int16_t>> subs;
      SubTicks(subs, 1, x, next, kRulerSubdivisions);
      for (const auto& [pos, height] : subs) {
        const int32_t sx = int32_t(std::lround(pos));
        if (sx < l.hRulerRect.left || sx >= l.hRulerRect.right) continue;
        port.MoveTo(QDClamp16(sx), QDClamp16(l.hRulerRect.bottom - 1));
        port.LineTo(QDClamp16(sx), QDClamp16(l.hRulerRect.bottom - height));
      }
      if (x < l.hRulerRect.left || x >= l.hRulerRect.right) continue;
      port.MoveTo(QDClamp16(x), l.hRulerRect.top);
      port.LineTo(QDClamp16(x), QDClamp16(l.hRulerRect.bottom - 1));
      port.MoveTo(QDClamp16(x + 2), QDClamp16(l.hRulerRect.top + 9));
      port.DrawString(std::to_string(std::llabs(k * steps.label)));
    }
  }
  if (l.vRuler) {
    Fill(port, l.vRulerRect, kChromeRuler);
    port.MoveTo(QDClamp16(l.vRulerRect.right - 1), l.vRulerRect.top);
    port.LineTo(QDClamp16(l.vRulerRect.right - 1), QDClamp16(l.vRulerRect.bottom - 1));
    const int64_t from = view.PixelToDocV(l.content.bottom - l.content.top) - 18432, to = view.PixelToDocV(0) + 18432;
    int64_t k = (zeroV - to) / steps.tick - 1;
    for (int guard = 0; guard < 4096; ++guard, ++k) {
      const int64_t at = zeroV - k * steps.tick;
      if (at < from) break;
      const int32_t y = l.content.top + view.DocVToPixel(int32_t(std::clamp<int64_t>(at, INT32_MIN, INT32_MAX)));
      const int32_t next = l.content.top + view.DocVToPixel(int32_t(std::clamp<int64_t>(at - steps.tick, INT32_MIN, INT32_MAX)));
      std::vector<std::pair<double, int16_t>> subs;
      SubTicks(subs, 1, y, next, kRulerSubdivisions);
      for (const auto& [pos, width] : subs) {
        const int32_t sy = int32_t(std::lround(pos));
        if (sy < l.vRulerRect.top || sy >= l.vRulerRect.bottom) continue;
        port.MoveTo(QDClamp16(l.vRulerRect.right - 1), QDClamp16(sy));
        port.LineTo(QDClamp16(l.vRulerRect.right - width), QDClamp16(sy));
      }
      if (y < l.vRulerRect.top || y >= l.vRulerRect.bottom) continue;
      port.MoveTo(l.vRulerRect.left, QDClamp16(y));
      port.LineTo(QDClamp16(l.vRulerRect.right - 1), QDClamp16(y));
      port.MoveTo(QDClamp16(l.vRulerRect.left + 1), QDClamp16(y + 10));
      port.DrawString(std::to_string(std::llabs(k * steps.label)));
    }
  }
  if (l.hRuler && l.vRuler) Fill(port, l.rulerCorner, kChromeRuler);
}

// A scroll bar's arrow box with its triangle pointing away from the bar's middle.
void DrawScrollArrow(vuzorere::QDPort& port, const AreaScrollBar& bar, const QDRect& box, bool forward, bool active) {
  Fill(port, box, kChromeBar);
  port.FrameRect(box);
  if (!active) return;
  const int16_t cv = int16_t((box.top + box.bottom) / 2), ch = int16_t((box.left + box.right) / 2);
  const int16_t s = int16_t(std::max(2, ((bar.horizontal ? box.Height() : box.Width()) - 6) / 2));
  const int16_t tip = int16_t(forward ? s / 2 : -s / 2);
  if (bar.horizontal)
    port.PaintPoly({{int16_t(cv - s), int16_t(ch - tip)}, {cv, int16_t(ch + tip)}, {int16_t(cv + s), int16_t(ch - tip)}});
  else
    port.PaintPoly({{int16_t(cv - tip), int16_t(ch - s)}, {int16_t(cv + tip), ch}, {int16_t(cv - tip), int16_t(ch + s)}});
}

// An inactive bar is white and shows no thumb.
void DrawScrollBar(vuzorere::QDPort& port, const AreaScrollBar& bar) {
  const bool active = bar.maximum > bar.minimum;
  const QDRect& r = bar.rect;
  Fill(port, r, active ? kChromeTrack : kChromeWhite);
  port.FrameRect(r);
  const int16_t w = bar.horizontal ? r.Height() : r.Width();
  if ((bar.horizontal ? r.Width() : r.Height()) < 2 * w) return;
  if (bar.horizontal) {
    DrawScrollArrow(port, bar, {r.top, r.left, r.bottom, int16_t(r.left + w)}, false, active);
    DrawScrollArrow(port, bar, {r.top, int16_t(r.right - w), r.bottom, r.right}, true, active);
  } else {
    DrawScrollArrow(port, bar, {r.top, r.left, int16_t(r.top + w), r.right}, false, active);
    DrawScrollArrow(port, bar, {int16_t(r.bottom - w), r.left, r.bottom, r.right}, true, active);
  }
  if (!active) return;
  const QDRect thumb = ScrollThumbRect(bar);
  Fill(port, thumb, kChromeBar);
  port.FrameRect(thumb);
}

// The shown scroll bars, their corner and, left of the horizontal one, the zoom box with the
// zoom in per cent, centred, in the application font at 9 points.
void DrawScrollBars(vuzorere::QDPort& port, const ChartArea& area, const AreaLayout& l) {
  for (const bool horizontal : {true, false})
    if (const AreaScrollBar bar = ScrollBarOf(area, l, horizontal); bar.shown) DrawScrollBar(port, bar);
  if (l.hScroll && l.vScroll) {
    Fill(port, l.scrollCorner, kChromeBar);
    port.FrameRect(l.scrollCorner);
  }
  if (!l.zoomBoxShown) return;
  const QDRect& box = l.zoomBox;
  Fill(port, box, kChromeWhite);
  port.FrameRect(box);
  port.TextFont(vuzorere::kFontApplication);
  port.TextSize(9);
  port.TextFace(0);
  const std::string text = ZoomText(area.zoom);
  const int16_t width = port.TextWidth(text);
  port.MoveTo(width >= box.Width() ? int16_t(box.left + 1) : int16_t(box.left + (box.Width() - width) / 2),
              int16_t(box.bottom - (box.Height() - 9) / 2));
  port.DrawString(text);
}

// The menu strip's press: the menu under the title the press is on pops up below it; its
// choice runs. Pointing again at the same title does not open it again at once.
bool TrackMenuStrip(ChartArea& area, const AreaLayout& l, QDPoint pt) {
  const int menu = MenuAt(l, pt.h);
  if (menu == 0) return true;
  const size_t i = size_t(menu - 2);
  const int16_t v = QDClamp16(area.lastHostRect[0] + l.bar.bottom);
  const int16_t h = QDClamp16(area.lastHostRect[1] + l.bar.left + l.titleStart[i] + 1);
  UpdateAreaMenus(area);
  area.menuShown = menu;
  const auto [chosenMenu, item] = ShowAreaMenu(area, menu, v, h);
  if (item <= 0) return true;
  Globals()->callContext = 3;
  DispatchMenuCommand(area, chosenMenu, item);
  return true;
}

// The chart-type button: a new graph without a single selected graph, else its type menu.
bool ClickTypeButton(ChartArea& area, const AreaLayout& l, QDPoint pt) {
  if (!PointInQDRect(l.toolRects[7], pt)) return false;
  std::vector<ChartObject*> list = SelectedObjects(*area.document);
  ChartObject* o = list.size() == 1 ? list.front() : nullptr;
  if (!o || !o->graph) {
    Globals()->callContext = 3;
    DispatchMenuCommand(area, 5, 1);
    return true;
  }
  const int menu = o->graph->IsFlat() ? 13 : 14;
  const auto [chosenMenu, item] = ShowAreaMenu(area, menu, QDClamp16(area.lastHostRect[0] + l.toolRects[7].bottom),
                                                QDClamp16(area.lastHostRect[1] + l.toolRects[7].left));
  if (item > 0) {
    Globals()->callContext = 3;
    DispatchMenuCommand(area, chosenMenu, item);
  }
  return true;
}

}  // namespace

int16_t ScrollBarWidth(const ChartArea& area) { return area.standalone ? 16 : 13; }

AreaLayout LayOutArea(const ChartArea& area) {
  AreaLayout l;
  const uint8_t* r = area.document->rec.data();
  const int32_t w = std::max(0, int32_t(area.lastHostRect[3]) - area.lastHostRect[1]);
  const int32_t h = std::max(0, int32_t(area.lastHostRect[2]) - area.lastHostRect[0]);
  l.menuBar = r[doc::kShowMenuBar] != 0;
  l.toolBar = r[doc::kShowToolButtons] != 0;
  l.typeButton = r[doc::kShowPaletteButton] != 0;
  l.hRuler = r[doc::kShowHRuler] != 0;
  l.vRuler = r[doc::kShowVRuler] != 0;
  int32_t top = 0, left = 0;
  if (l.menuBar) {
    l.bar = {1, 0, QDClamp16(1 + kMenuBarHeight), QDClamp16(w)};
    l.windowButton = {2, QDClamp16(w - 13), 11, QDClamp16(w - 4)};
    int16_t at = 1;
    for (int menu = 2; menu <= 7; ++menu) {
      l.titleStart[size_t(menu - 2)] = at;
      at = QDClamp16(at + TitleWidth(menu) + kTitleSpacing);
      l.titleEnd[size_t(menu - 2)] = at;
    }
    top = l.bar.bottom;
  }
  if (l.toolBar || l.typeButton) {
    l.strip = {QDClamp16(top), -1, QDClamp16(top + 27), QDClamp16(std::max(w + 1, -1))};
    l.toolRects = ToolButtonRects({QDClamp16(top), 0, QDClamp16(top + 27), QDClamp16(w)}, l.typeButton);
    top += 27;
  }
  // The scroll bars take the bottom and the right edge below the bars and strips.
  l.hScroll = r[doc::kShowHScrollBar] != 0;
  l.vScroll = r[doc::kShowVScrollBar] != 0;
  const int32_t sw = ScrollBarWidth(area);
  const int32_t bottom = l.hScroll ? std::max(top, h - (sw - 1)) : h, right = l.vScroll ? std::max(0, w - (sw - 1)) : w;
  if (l.hScroll) {
    l.zoomBoxShown = r[doc::kShowZoomBox] != 0;
    if (l.zoomBoxShown) l.zoomBox = {QDClamp16(h - sw), 0, QDClamp16(h), kZoomBoxWidth};
    l.hBarRect = {QDClamp16(h - sw), QDClamp16(l.zoomBoxShown ? kZoomBoxWidth - 1 : 0), QDClamp16(h),
                  QDClamp16(l.vScroll ? w - sw + 1 : w)};
  }
  if (l.vScroll) l.vBarRect = {QDClamp16(top), QDClamp16(w - sw), QDClamp16(l.hScroll ? h - sw + 1 : h), QDClamp16(w)};
  if (l.hScroll && l.vScroll) l.scrollCorner = {QDClamp16(h - sw), QDClamp16(w - sw), QDClamp16(h), QDClamp16(w)};
  if (l.vRuler) left = kVRulerWidth;
  if (l.hRuler) {
    l.hRulerRect = {QDClamp16(top), QDClamp16(left), QDClamp16(top + kHRulerHeight), QDClamp16(right)};
    if (l.vRuler) l.rulerCorner = {QDClamp16(top), 0, QDClamp16(top + kHRulerHeight), QDClamp16(left)};
    top += kHRulerHeight;
  }
  if (l.vRuler) l.vRulerRect = {QDClamp16(top), 0, QDClamp16(bottom), QDClamp16(left)};
  l.content = {QDClamp16(std::min(top, bottom)), QDClamp16(std::min(left, right)), QDClamp16(bottom), QDClamp16(right)};
  return l;
}

std::array<int32_t, 2> ContentOrigin(const ChartArea& area) {
  const AreaLayout l = LayOutArea(area);
  return {int32_t(area.lastHostRect[0]) + l.content.top - area.scrollPixelsV,
          int32_t(area.lastHostRect[1]) + l.content.left - area.scrollPixelsH};
}

int MenuAt(const AreaLayout& l, int32_t h) {
  if (!l.menuBar) return 0;
  const int32_t x = h - l.bar.left;
  if (x >= l.titleEnd[5]) return 0;
  for (int menu = 7; menu >= 2; --menu)
    if (l.titleStart[size_t(menu - 2)] <= x) return menu;
  return 0;
}

void DrawChrome(ChartArea& area, uint32_t* pixels, int32_t rowPixels, int32_t width, int32_t height) {
  const AreaLayout l = LayOutArea(area);
  if (!l.menuBar && !l.toolBar && !l.typeButton && !l.hRuler && !l.vRuler && !l.hScroll && !l.vScroll) return;
  const QDRect frame{0, 0, QDClamp16(height), QDClamp16(width)};
  vuzorere::QDPort port;
  port.OpenPicture(frame);
  if (l.hRuler || l.vRuler) DrawRulers(port, area, l);
  DrawScrollBars(port, area, l);
  if (l.toolBar || l.typeButton) DrawToolBar(port, area, l);
  if (l.menuBar) DrawMenuBar(port, area, l);
  if (auto picture = port.ClosePicture()) vuzorere::QDCairoDrawInto(*picture, pixels, rowPixels, width, height);
}

void DrawDesignView(const std::string& text, bool warning, uint32_t* pixels, int32_t rowPixels, int32_t width,
                    int32_t height) {
  const QDRect frame{0, 0, QDClamp16(height), QDClamp16(width)};
  vuzorere::QDPort port;
  port.OpenPicture(frame);
  Fill(port, frame, kChromeWhite);
  port.ClipRect({3, 3, QDClamp16(height - 3), QDClamp16(width - 3)});
  port.TextFont(vuzorere::kFontSystem);
  port.TextSize(12);
  port.TextFace(0);
  port.RGBForeColor(warning ? QDColor{0xFFFF, 0, 0} : kChromeBlack);
  int32_t baseline = 3 + 12;
  for (size_t from = 0; from <= text.size(); baseline += 16) {
    const size_t end = std::min(text.find('\r', from), text.size());
    port.MoveTo(3, QDClamp16(baseline));
    port.DrawString(text.substr(from, end - from));
    from = end + 1;
  }
  port.ClipRect(frame);
  port.RGBForeColor(kChromeBlack);
  port.FrameRect(frame);
  if (auto picture = port.ClosePicture()) vuzorere::QDCairoDrawInto(*picture, pixels, rowPixels, width, height);
}

bool ClickInChrome(ChartArea& area, QDPoint pt) {
  const AreaLayout l = LayOutArea(area);
  if (TrackScrollBar(area, pt)) return true;
  // The window button lies in the menu bar, at its right end.
  if (l.menuBar && PointInQDRect(l.windowButton, pt)) {
    area.windowSessionRequested = !area.standalone;
    return true;
  }
  if (l.menuBar && PointInQDRect(l.bar, pt)) return TrackMenuStrip(area, l, pt);
  if (l.typeButton && ClickTypeButton(area, l, pt)) return true;
  if (l.toolBar && PointInQDRect(l.strip, pt)) {
    TrackToolBar(area, l.toolRects, Globals()->clicks.doubleClick);
    return true;
  }
  return false;
}

bool ToolTipAt(ChartArea& area, QDPoint pt, const QzAreaEvent& e) {
  const AreaLayout l = LayOutArea(area);
  if (!l.toolBar) return false;
  const int tool = ToolButtonAt(l.toolRects, area.toolEnabled, pt);
  if (tool < 0) return false;
  const QDRect& r = l.toolRects[size_t(tool)];
  area.mouseRegion = {QDClamp16(area.lastHostRect[0] + r.top), QDClamp16(area.lastHostRect[1] + r.left),
                      QDClamp16(area.lastHostRect[0] + r.bottom), QDClamp16(area.lastHostRect[1] + r.right)};
  area.tipPending = ChartString(14512, 26 + 2 * tool);
  area.tipTicks = e.when;
  return true;
}

}  // namespace qzchart
