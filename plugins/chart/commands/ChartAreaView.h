#pragma once
// What part of the document a form's chart area shows and how large: its zoom, its scroll
// position within the page and the scroll bars that show and move it. Pixels here count from the
// document's origin corner at the area's zoom; the content's top-left shows the scroll position.
#include <array>
#include <cstdint>
#include <string>

#include "platform/vuzorere/quickdraw/QuickDraw.h"
#include "plugins/chart/commands/ChartAreaChrome.h"
#include "plugins/chart/commands/ChartGlobals.h"
#include "plugins/chart/model/ChartView.h"

namespace qzchart {

// The zooms the menus step through: halved or doubled, from 12.5 % to 800 %.
constexpr Fixed kLeastZoom = kFixedOne / 8, kMostZoom = kFixedOne * 8;
// A scroll bar's unit, and how far one press of its arrows scrolls.
constexpr int32_t kScrollUnit = 8, kScrollArrowStep = 32;

// The document at the area's zoom, its origin corner at pixel (0, 0).
ChartView AreaView(const ChartArea& area);

// The scroll positions an axis can take (pixels): the content never shows past the page's far
// edge nor before its near one; a page smaller than the content stays at its near edge.
std::array<int32_t, 2> AreaScrollRange(const ChartArea& area, bool horizontal);
// Moves the view by pixels within the ranges; the zooms' remembered positions no longer hold.
// false when nothing moved.
bool ScrollAreaBy(ChartArea& area, int32_t dh, int32_t dv);
// The least scroll that brings a document rectangle into view (its top-left first when it is
// larger than the content).
void ShowInArea(ChartArea& area, const DocRect& r);
// The scroll position put back within the ranges (after a zoom or a change of the area's size).
void ClampAreaScroll(ChartArea& area);

// A new zoom, kept between the least and the most: the view goes back where it stood when the
// area last had that zoom, else the content's centre stays where it is. Text is edited at 100 %
// only: another zoom ends the editing and disables the text tool.
void ZoomArea(ChartArea& area, Fixed zoom);
// The zoom as the zoom box writes it: 100, 37.5.
std::string ZoomText(Fixed zoom);

// A scroll bar in scroll units of 8 pixels, and its rectangle in area pixels.
struct AreaScrollBar {
  bool shown = false, horizontal = false;
  vuzorere::QDRect rect;
  int32_t minimum = 0, maximum = 0, value = 0;
};
AreaScrollBar ScrollBarOf(const ChartArea& area, const AreaLayout& layout, bool horizontal);
// The part of the bar under an area point: 20 the up or left arrow, 21 the down or right arrow,
// 22 and 23 the track before and after the thumb, 129 the thumb; 0 outside or on an inactive
// bar.
int ScrollBarPart(const AreaScrollBar& bar, vuzorere::QDPoint pt);
// The thumb's rectangle.
vuzorere::QDRect ScrollThumbRect(const AreaScrollBar& bar);
// One step of a part: the arrows 32 pixels, the track a content's width or height. false when
// the view did not move.
bool StepScrollBar(ChartArea& area, const AreaScrollBar& bar, int part);
// The thumb's value after the mouse moved it by pixels along the bar.
int32_t ThumbValueAt(const AreaScrollBar& bar, int32_t moved);
// An offset from a graph's top-left at the area's zoom as the graph's own pixels (at 100 %).
vuzorere::QDPoint GraphOffset(const ChartArea& area, int32_t dv, int32_t dh);
// The view where the thumb's value puts it.
bool ScrollToBarValue(ChartArea& area, const AreaScrollBar& bar, int32_t value);

}  // namespace qzchart
