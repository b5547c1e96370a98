#pragma once
// The corner piece of a list box where the header row meets the vertical scroll bar: an empty
// list header cell, so that the header row seems to run on above the bar.
#include "platform/fenestra/VView.h"

class VGridRightGadget : public nexa::VView {
 public:
  explicit VGridRightGadget(const nexa::VRect& bounds);
  void DoDraw(nexa::VGraphicContext* gc, const nexa::VRect& updateRect) override;

 protected:
  ~VGridRightGadget() override;
};
