#pragma once
// The drag of a column edge in a list box's headers: the edge stays where the column's width
// lies between its minimum and maximum (16-bit each); nothing is drawn while it moves, the view
// redraws the column as its width changes.
#include "platform/fenestra/VCellColumnSizer.h"

class VGridColumnSizer : public nexa::VCellColumnSizer {
 public:
  VGridColumnSizer(nexa::VCellScrolledView* pane, nexa::sLONG col);

  nexa::sWORD GetMinWidth() const { return fMinWidth; }
  nexa::sWORD GetMaxWidth() const { return fMaxWidth; }

 protected:
  ~VGridColumnSizer() override;
  bool DoStart(nexa::VMouseEvent* press) override;

 private:
  nexa::sWORD fMinWidth = 0, fMaxWidth = 0x7FFF;
};
