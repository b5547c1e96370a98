#pragma once
// The scroll bars of a form shown in a part of a window (a page subform): a vertical bar in the
// strip just right of the form's frame and a horizontal one in the strip just below it (the corner
// belongs to neither). The bars follow the form's scroll positions and ranges and scroll it; the
// keys and the wheel that scroll a form go through them too.
#include "platform/fenestra/VScrollBar.h"
#include "platform/fundus/VObject.h"
#include "platform/pictor/VRect.h"

namespace nexa {
class VGraphicContext;
}
class VFormContext;

class VFormScroller : public nexa::VRefCountable {
 public:
  VFormScroller(VFormContext* context, bool vertical, bool horizontal);
  VFormScroller(const VFormScroller&) = delete;
  VFormScroller& operator=(const VFormScroller&) = delete;

  bool HasVerticalBar() const { return fVertical != nullptr; }
  bool HasHorizontalBar() const { return fHorizontal != nullptr; }
  // The bars at their places beside the frame, with the form's ranges and positions.
  void Relayout();
  void UpdateBars();
  // The bar under a point of the window: 1 vertical, 0 horizontal; false on neither.
  bool HitTest(const nexa::VPoint& point, nexa::sLONG* outWhich = nullptr) const;
  // The delta is cut to the bar's limits; false without that bar.
  bool ScrollVerticallyBy(nexa::sLONG delta);
  bool ScrollHorizontallyBy(nexa::sLONG delta);
  // Page up and down, home, end and the arrows scroll; the key stays the form's (always false).
  bool HandleKey(nexa::sLONG keyCode);
  void HandleWheel(double deltaX, double deltaY);
  void Draw(nexa::VGraphicContext* gc);
  // A press on a bar (window coordinates): true when a bar took it; moves and the release go to
  // the bar that holds the mouse.
  bool MouseDown(const nexa::VPoint& point);
  bool MouseMoved(const nexa::VPoint& point);
  bool MouseUp(const nexa::VPoint& point);
  bool IsTracking() const { return fHeld != nullptr; }

 protected:
  ~VFormScroller() override;

 private:
  nexa::VRect BarRect(bool vertical) const;
  nexa::VScrollBar* BarAt(const nexa::VPoint& point) const;

  VFormContext* fContext;  // not retained: the context's owner holds the scroller
  nexa::VScrollBar* fVertical = nullptr;    // retained
  nexa::VScrollBar* fHorizontal = nullptr;  // retained
  nexa::VScrollBar* fHeld = nullptr;
  bool fUpdating = false;
};
