#pragma once
// A scroll bar: a track with a thumb whose length shows the visible part. A press in the track
// pages toward the press, a drag of the thumb follows the mouse; each change calls the action.
#include <functional>

#include "platform/fenestra/VFrame.h"

namespace nexa {

class VScrollBar : public VUserFrame {
 public:
  static constexpr GReal kThickness = 16;
  VScrollBar(const VRect& bounds, bool vertical);

  // Values from 0 to max; page is the visible amount.
  void SetRange(sLONG max, sLONG page);
  sLONG GetMax() const { return fMax; }
  sLONG GetPage() const { return fPage; }
  sLONG GetValue() const { return fValue; }
  // Clamped to 0..max; the action hears of a change.
  void SetValue(sLONG value);
  void SetAction(std::function<void(sLONG)> action) { fAction = std::move(action); }
  // The thumb in the bar's coordinates.
  VRect GetThumbRect() const;

  void DoDraw(VGraphicContext* gc, const VRect& updateRect) override;
  bool DoMouseDown(const VPoint& pos, VMouseEvent* event) override;
  bool DoMouseMoved(const VPoint& pos, VMouseEvent* event) override;
  bool DoMouseUp(const VPoint& pos, VMouseEvent* event) override;

 protected:
  ~VScrollBar() override;

 private:
  GReal Along(const VPoint& p) const { return fVertical ? p.GetY() : p.GetX(); }
  GReal TrackLength() const { return fVertical ? GetBounds().GetHeight() : GetBounds().GetWidth(); }

  bool fVertical;
  sLONG fMax = 0, fPage = 1, fValue = 0;
  std::function<void(sLONG)> fAction;
  bool fDragging = false;
  GReal fDragOffset = 0;  // where the thumb was taken, from its start
};

}  // namespace nexa
