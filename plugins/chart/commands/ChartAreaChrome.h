#pragma once
// The chrome of a chart area on a form, as its document's display options ask for it: the strip
// of the plug-in's menu titles with the window button, the 27-pixel tool bar (the chart-type
// button and the seven tools), the rulers; where each lies, how it is drawn, what a click on it
// does, and the tips of the tool buttons. Rectangles are in area pixels (0, 0 the area's
// top-left); the objects are drawn in the content, whose top-left is the document's origin corner.
#include <array>
#include <string>

#include "plugins/chart/commands/ChartGlobals.h"
#include "platform/vuzorere/quickdraw/QuickDraw.h"

namespace qzchart {

struct AreaLayout {
  bool menuBar = false, toolBar = false, typeButton = false, hRuler = false, vRuler = false;
  bool hScroll = false, vScroll = false, zoomBoxShown = false;
  vuzorere::QDRect bar, windowButton, strip, hRulerRect, vRulerRect, rulerCorner, content;
  // The scroll bars overlap the content's edge by a pixel; the zoom box (when the document asks
  // for it) lies left of the horizontal one, the corner box where both meet.
  vuzorere::QDRect hBarRect, vBarRect, zoomBox, scrollCorner;
  std::array<vuzorere::QDRect, 8> toolRects{};
  // The menu titles' start and end (menus 2..7 at 0..5), from the bar's left.
  std::array<int16_t, 6> titleStart{}, titleEnd{};
};
constexpr int16_t kMenuBarHeight = 18, kHRulerHeight = 16, kVRulerWidth = 24, kZoomBoxWidth = 32;
// A form's scroll bars are 13 pixels thick, a window's 16.
int16_t ScrollBarWidth(const ChartArea& area);
AreaLayout LayOutArea(const ChartArea& area);
// The content's top-left in window pixels: where the document's origin corner is shown.
std::array<int32_t, 2> ContentOrigin(const ChartArea& area);  // v, h

// The menu (2..7) whose title is under h (area pixels); 0 for none.
int MenuAt(const AreaLayout& layout, int32_t h);

// The chrome over the area's pixels (nothing where no chrome is shown).
void DrawChrome(ChartArea& area, uint32_t* pixels, int32_t rowPixels, int32_t width, int32_t height);
// The area as the form editor shows it: the text (lines apart at CR) in the system font at 12
// points, red when `warning`, inset by 3 in the framed rectangle of the pixels.
void DrawDesignView(const std::string& text, bool warning, uint32_t* pixels, int32_t rowPixels, int32_t width,
                    int32_t height);

// A press outside the content: true when the chrome took it (a menu chosen and run, a tool
// chosen, the chart-type menu); `pt` in area pixels.
bool ClickInChrome(ChartArea& area, vuzorere::QDPoint pt);

// The tip of the tool button under an area point, waiting for the mouse to rest; false when
// the point is on no enabled button.
bool ToolTipAt(ChartArea& area, vuzorere::QDPoint pt, const QzAreaEvent& e);

}  // namespace qzchart
