#pragma once
// Tool tips: a short text in a small window of its own near the mouse, over an area of a
// window. A tip closes when the mouse leaves its area, at a press or a key, after a while, or
// when asked. The event loop hands every mouse and key event to ProcessEvent, and a null event
// when it found none.
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VWindow.h"
#include "platform/pictor/VRect.h"

namespace nexa {

class VToolTipsManager {
 public:
  // The tip for an area of the window (content coordinates). With noPoint it shows below the
  // mouse; else with its corner at x, y of the window's content.
  static void CreateTip(const VWindow& window, const VString& text, const VRect& area, bool noPoint, sLONG x, sLONG y);
  // The same with the area and the point in global coordinates.
  static void CreateTipWithGlobalCoords(const VWindow& window, const VString& text, const VRect& globalArea,
                                        bool noPoint, sLONG x, sLONG y);
  static void CloseTip();
  static bool IsTipShown();
  static VWindow GetTipWindow();
  static VString GetTipText();
  // Closes the tip when the event asks (a move out of its area, a press, a key) or, for a null
  // event, when it has shown long enough.
  static void ProcessEvent(VEvent* event);

  static constexpr uLONG8 kAutoCloseMs = 10000;
  static constexpr GReal kOffsetBelowMouse = 20;
};

}  // namespace nexa
