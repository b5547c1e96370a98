#include "listbox/VGridColumnSizer.h"

#include <algorithm>

#include "listbox/VGridView.h"

using namespace nexa;

VGridColumnSizer::VGridColumnSizer(VCellScrolledView* pane, sLONG col) : VCellColumnSizer(pane, col) {}

VGridColumnSizer::~VGridColumnSizer() = default;

bool VGridColumnSizer::DoStart(VMouseEvent* press) {
  if (!VCellColumnSizer::DoStart(press)) return false;
  const VCellColumn* column = fView->GetColumn(fColumn);
  // Limits of -1 (none) are the widest 16-bit range; the first column of a hierarchy keeps room
  // for its indents.
  auto limit = [](GReal v, sWORD none) { return v < 0 ? none : sWORD(std::clamp<GReal>(v, 0, 0x7FFF)); };
  const auto* grid = dynamic_cast<const VGridView*>(fView);
  fMinWidth = limit(grid ? grid->GetColumnMinWidth(fColumn) : column->GetMinWidth(), 0);
  fMaxWidth = std::max(fMinWidth, limit(column->GetMaxWidth(), 0x7FFF));
  const GReal left = GetColumnLeftInPane();
  fLower = GReal(sLONG(left + fMinWidth));
  fUpper = GReal(sLONG(left + fMaxWidth));
  return true;
}
