#include "platform/fenestra/VCellColumnSizer.h"

#include <algorithm>

#include "platform/fenestra/VCellView.h"

namespace nexa {

VCellColumnSizer::VCellColumnSizer(VCellScrolledView* pane, sLONG col)
    : VFrameDragger(pane), fView(pane ? pane->GetCellView() : nullptr), fPane(pane), fColumn(col) {}

VCellColumnSizer::~VCellColumnSizer() = default;

GReal VCellColumnSizer::GetColumnLeftInPane() const {
  return fView->GetCVColLeft(fColumn, fPane->GetGroup()) - fPane->GetOffsetX();
}

bool VCellColumnSizer::DoStart(VMouseEvent*) {
  if (!fView || !fView->GetColumn(fColumn)) return false;
  fStartWidth = fView->GetColumnWidth(fColumn);
  fLower = GetColumnLeftInPane();
  fUpper = fLower + 1e9;
  return true;
}

bool VCellColumnSizer::DoMove(VMouseEvent*) {
  // Relative to the press, which may lie a few pixels beside the edge.
  const GReal left = GetColumnLeftInPane();
  const GReal edge = std::clamp(left + fStartWidth + GetMousePoint().GetX() - GetStartPoint().GetX(), fLower, fUpper);
  fView->SetColumnWidth(fColumn, std::max<GReal>(edge - left, 0));
  return true;
}

void VCellColumnSizer::DoCancel() {
  if (fView) fView->SetColumnWidth(fColumn, fStartWidth);
}

}  // namespace nexa
