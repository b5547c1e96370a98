#pragma once
// A view split in two panes side by side (or one above the other) by a bar the mouse drags.
// Each pane keeps at least the minimum margin (16) unless the view is too small for both; the
// bar's position is kept as the view changes size, within those margins. Escape during a drag
// puts the bar back. The bar is the frame named "split bar".
#include <functional>

#include "platform/fenestra/VView.h"

namespace nexa {

class VPaneSplitter : public VView {
 public:
  // vertical: the bar stands upright between a left and a right pane.
  VPaneSplitter(const VRect& bounds, bool vertical);

  // The panes (retained; null leaves the side empty).
  void SetPanes(VFrame* first, VFrame* second);
  VFrame* GetFirstPane() const { return fFirst.Get(); }
  VFrame* GetSecondPane() const { return fSecond.Get(); }
  bool IsVertical() const { return fVertical; }

  // Where the bar starts, from the view's left (or top) edge; kept within the margins.
  void SetSplitPosition(GReal position);
  GReal GetSplitPosition() const { return fPosition; }
  void SetMinPaneMargin(GReal margin);
  GReal GetMinPaneMargin() const { return fMargin; }
  static constexpr GReal kBarThickness = 6;

  // Told when the user moved the bar (at the release).
  void SetOnSplitMoved(std::function<void(GReal)> handler) { fOnMoved = std::move(handler); }

  void DoBoundsChanged(const VRect& oldBounds) override;

 protected:
  ~VPaneSplitter() override;

 private:
  friend class VSplitBar;
  GReal Clamp(GReal position) const;
  void Layout();
  bool fVertical;
  GReal fPosition = 0, fMargin = 16;
  VRefPtr<VFrame> fFirst, fSecond, fBar;
  std::function<void(GReal)> fOnMoved;
};

}  // namespace nexa
