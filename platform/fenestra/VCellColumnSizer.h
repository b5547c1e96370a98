#pragma once
// Resizes a column of a cell view by the right edge of its header: the press's pane forwards the
// drag's events. The edge follows the mouse between a lower and an upper bound, positions in the
// pane's coordinates (by default from the column's left edge, width 0, without upper bound).
#include "platform/fenestra/VFrameDragger.h"

namespace nexa {

class VCellScrolledView;
class VCellView;

class VCellColumnSizer : public VFrameDragger {
 public:
  VCellColumnSizer(VCellScrolledView* pane, sLONG col);

  sLONG GetColumn() const { return fColumn; }
  GReal GetLowerBound() const { return fLower; }
  GReal GetUpperBound() const { return fUpper; }

 protected:
  ~VCellColumnSizer() override;
  bool DoStart(VMouseEvent* press) override;
  bool DoMove(VMouseEvent* event) override;
  void DoCancel() override;
  // The column's left edge in the pane, as scrolled.
  GReal GetColumnLeftInPane() const;

  VCellView* fView;
  VCellScrolledView* fPane;
  sLONG fColumn;
  GReal fStartWidth = 0;
  GReal fLower = 0, fUpper = 1e9;
};

}  // namespace nexa
