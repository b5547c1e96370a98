#include "plugins/chart/commands/ChartAreaView.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "plugins/chart/area/ObjectDrawing.h"
#include "plugins/chart/commands/ChartTracking.h"

namespace qzchart {

namespace {

using vuzorere::QDClamp16;
using vuzorere::QDPoint;
using vuzorere::QDRect;

constexpr size_t kMostRemembered = 2730;

int32_t& ScrollOf(ChartArea& area, bool horizontal) { return horizontal ? area.scrollPixelsH : area.scrollPixelsV; }

// Division rounding toward minus infinity, for units of positions that may be negative.
int32_t FloorDiv(int64_t a, int32_t b) { return int32_t(a >= 0 ? a / b : -((-a + b - 1) / b)); }

bool Active(const AreaScrollBar& bar) { return bar.maximum > bar.minimum; }

// Along the bar: its start, its length and the arrows' size (the bar's thickness).
int32_t BarStart(const AreaScrollBar& bar) { return bar.horizontal ? bar.rect.left : bar.rect.top; }
int32_t BarLength(const AreaScrollBar& bar) { return bar.horizontal ? bar.rect.Width() : bar.rect.Height(); }
int32_t BarThickness(const AreaScrollBar& bar) { return bar.horizontal ? bar.rect.Height() : bar.rect.Width(); }

QDRect Along(const AreaScrollBar& bar, int32_t from, int32_t to) {
  if (bar.horizontal) return {bar.rect.top, QDClamp16(from), bar.rect.bottom, QDClamp16(to)};
  return {QDClamp16(from), bar.rect.left, QDClamp16(to), bar.rect.right};
}

}  // namespace

ChartView AreaView(const ChartArea& area) { return DocumentView(*area.document, area.zoom); }

std::array<int32_t, 2> AreaScrollRange(const ChartArea& area, bool horizontal) {
  // 32-bit pixels: at high zoom a page runs far past 16 bits.
  const DocRect extent = area.document->Extent();
  const ChartView view = AreaView(area);
  const QDRect content = LayOutArea(area).content;
  const int32_t low = view.DocToPixelWide(extent[horizontal ? 1 : 0], horizontal);
  const int64_t high = int64_t(view.DocToPixelWide(extent[horizontal ? 3 : 2], horizontal)) -
                       (horizontal ? content.Width() : content.Height());
  return {low, int32_t(std::clamp<int64_t>(high, low, INT32_MAX))};
}

bool ScrollAreaBy(ChartArea& area, int32_t dh, int32_t dv) {
  bool moved = false;
  for (const bool horizontal : {true, false}) {
    const int32_t step = horizontal ? dh : dv;
    if (step == 0) continue;
    const auto [low, high] = AreaScrollRange(area, horizontal);
    int32_t& at = ScrollOf(area, horizontal);
    const int32_t to = int32_t(std::clamp<int64_t>(int64_t(at) + step, low, high));
    if (to == at) continue;
    at = to;
    moved = true;
  }
  if (moved) area.zoomHistory.clear();
  return moved;
}

void ShowInArea(ChartArea& area, const DocRect& r) {
  const QDRect content = LayOutArea(area).content;
  const ChartView view = AreaView(area);
  auto needed = [](int64_t from, int64_t to, int64_t at, int64_t length) -> int64_t {
    if (from < at || to - from > length) return from - at;
    return to > at + length ? to - (at + length) : 0;
  };
  const int64_t left = view.DocToPixelWide(r[1], true), right = view.DocToPixelWide(r[3], true);
  const int64_t top = view.DocToPixelWide(r[0], false), bottom = view.DocToPixelWide(r[2], false);
  const int64_t dh = needed(left, right, area.scrollPixelsH, content.Width());
  const int64_t dv = needed(top, bottom, area.scrollPixelsV, content.Height());
  if (dh == 0 && dv == 0) return;
  const std::array<int32_t, 2> was{area.scrollPixelsV, area.scrollPixelsH};
  area.scrollPixelsH = int32_t(std::clamp<int64_t>(area.scrollPixelsH + dh, INT32_MIN, INT32_MAX));
  area.scrollPixelsV = int32_t(std::clamp<int64_t>(area.scrollPixelsV + dv, INT32_MIN, INT32_MAX));
  ClampAreaScroll(area);
  if (was != std::array<int32_t, 2>{area.scrollPixelsV, area.scrollPixelsH}) area.zoomHistory.clear();
}

void ClampAreaScroll(ChartArea& area) {
  for (const bool horizontal : {true, false}) {
    const auto [low, high] = AreaScrollRange(area, horizontal);
    int32_t& at = ScrollOf(area, horizontal);
    at = std::clamp(at, low, high);
  }
}

void ZoomArea(ChartArea& area, Fixed zoom) {
  zoom = std::clamp(zoom, kLeastZoom, kMostZoom);
  if (zoom == area.zoom) return;
  if (zoom != kFixedOne && (area.editingText || area.currentTool == kToolText)) SetCurrentTool(area, kToolArrow);
  const std::array<int32_t, 3> here{area.zoom, area.scrollPixelsV, area.scrollPixelsH};
  auto same = [](Fixed z) { return [z](const std::array<int32_t, 3>& e) { return e[0] == z; }; };
  if (auto it = std::find_if(area.zoomHistory.begin(), area.zoomHistory.end(), same(area.zoom)); it != area.zoomHistory.end())
    *it = here;
  else if (area.zoomHistory.size() < kMostRemembered)
    area.zoomHistory.push_back(here);
  // The document point at the content's centre, to be there again at the new zoom.
  const QDRect content = LayOutArea(area).content;
  const ChartView before = AreaView(area);
  const int32_t centreH = before.PixelToDocWide(Saturate32(int64_t(area.scrollPixelsH) + content.Width() / 2), true);
  const int32_t centreV = before.PixelToDocWide(Saturate32(int64_t(area.scrollPixelsV) + content.Height() / 2), false);
  area.zoom = zoom;
  if (auto it = std::find_if(area.zoomHistory.begin(), area.zoomHistory.end(), same(zoom)); it != area.zoomHistory.end()) {
    area.scrollPixelsV = (*it)[1];
    area.scrollPixelsH = (*it)[2];
  } else {
    const ChartView after = AreaView(area);
    area.scrollPixelsH = after.DocToPixelWide(centreH, true) - content.Width() / 2;
    area.scrollPixelsV = after.DocToPixelWide(centreV, false) - content.Height() / 2;
  }
  ClampAreaScroll(area);
  area.toolEnabled[kToolText] = zoom == kFixedOne;
}

std::string ZoomText(Fixed zoom) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", double(zoom) * 100.0 / kFixedOne);
  std::string s = text;
  if (s.size() >= 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

AreaScrollBar ScrollBarOf(const ChartArea& area, const AreaLayout& layout, bool horizontal) {
  AreaScrollBar bar;
  bar.horizontal = horizontal;
  bar.shown = horizontal ? layout.hScroll : layout.vScroll;
  if (!bar.shown) return bar;
  bar.rect = horizontal ? layout.hBarRect : layout.vBarRect;
  const auto [low, high] = AreaScrollRange(area, horizontal);
  bar.minimum = 0;
  bar.maximum = FloorDiv(int64_t(high) - low + kScrollUnit - 1, kScrollUnit);
  const int32_t at = horizontal ? area.scrollPixelsH : area.scrollPixelsV;
  bar.value = std::clamp(FloorDiv(int64_t(at) - low + kScrollUnit / 2, kScrollUnit), bar.minimum, bar.maximum);
  return bar;
}

QDRect ScrollThumbRect(const AreaScrollBar& bar) {
  const int32_t start = BarStart(bar), length = BarLength(bar), w = BarThickness(bar);
  const int32_t travel = std::max(0, length - 3 * w);
  const int32_t range = std::max(1, bar.maximum - bar.minimum);
  const int32_t at = start + w + int32_t(int64_t(travel) * (bar.value - bar.minimum) / range);
  return Along(bar, at, at + w);
}

int ScrollBarPart(const AreaScrollBar& bar, QDPoint pt) {
  if (!bar.shown || !Active(bar) || !PointInQDRect(bar.rect, pt)) return 0;
  const int32_t start = BarStart(bar), length = BarLength(bar), w = BarThickness(bar);
  const int32_t x = bar.horizontal ? pt.h : pt.v;
  if (x < start + w) return 20;
  if (x >= start + length - w) return 21;
  const QDRect thumb = ScrollThumbRect(bar);
  const int32_t from = bar.horizontal ? thumb.left : thumb.top, to = bar.horizontal ? thumb.right : thumb.bottom;
  if (x < from) return 22;
  if (x >= to) return 23;
  return 129;
}

int32_t ThumbValueAt(const AreaScrollBar& bar, int32_t moved) {
  const int32_t travel = std::max(1, BarLength(bar) - 3 * BarThickness(bar));
  const int64_t range = int64_t(bar.maximum) - bar.minimum;
  const int64_t delta = (int64_t(moved) * range + (moved >= 0 ? travel / 2 : -travel / 2)) / travel;
  return int32_t(std::clamp<int64_t>(bar.value + delta, bar.minimum, bar.maximum));
}

QDPoint GraphOffset(const ChartArea& area, int32_t dv, int32_t dh) {
  if (area.zoom == kFixedOne || area.zoom <= 0) return {QDClamp16(dv), QDClamp16(dh)};
  return {QDClamp16(int64_t(dv) * kFixedOne / area.zoom), QDClamp16(int64_t(dh) * kFixedOne / area.zoom)};
}

bool StepScrollBar(ChartArea& area, const AreaScrollBar& bar, int part) {
  const QDRect content = LayOutArea(area).content;
  const int32_t page = bar.horizontal ? content.Width() : content.Height();
  int32_t step = 0;
  switch (part) {
    case 20: step = -kScrollArrowStep; break;
    case 21: step = kScrollArrowStep; break;
    case 22: step = -page; break;
    case 23: step = page; break;
    default: return false;
  }
  return bar.horizontal ? ScrollAreaBy(area, step, 0) : ScrollAreaBy(area, 0, step);
}

bool ScrollToBarValue(ChartArea& area, const AreaScrollBar& bar, int32_t value) {
  value = std::clamp(value, bar.minimum, bar.maximum);
  const auto [low, high] = AreaScrollRange(area, bar.horizontal);
  const int32_t to = int32_t(std::clamp<int64_t>(int64_t(low) + int64_t(value - bar.minimum) * kScrollUnit, low, high));
  const int32_t at = bar.horizontal ? area.scrollPixelsH : area.scrollPixelsV;
  return bar.horizontal ? ScrollAreaBy(area, to - at, 0) : ScrollAreaBy(area, 0, to - at);
}

}  // namespace qzchart
