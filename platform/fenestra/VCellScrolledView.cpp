#include "platform/fenestra/VCellScrolledView.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/fenestra/VCellView.h"
#include "platform/fenestra/VFrameDragger.h"
#include "platform/pictor/VGraphicContext.h"

namespace nexa {

VCellScrolledView::VCellScrolledView(VCellView* cellView, ECellPaneRole role, sLONG group)
    : fCellView(cellView), fRole(role), fGroup(group) {}
VCellScrolledView::~VCellScrolledView() = default;

void VCellScrolledView::SetVirtualSizeBy(GReal dx, GReal dy) {
  fVirtualWidth += dx;
  fVirtualHeight += dy;
}

GReal VCellScrolledView::GetOffsetX() const { return fCellView && fGroup == 1 ? fCellView->GetHScrollPosition() : 0; }
GReal VCellScrolledView::GetOffsetY() const {
  return fCellView && fRole == ECellPaneRole::Body ? fCellView->GetVScrollPosition() : 0;
}

void VCellScrolledView::DoDraw(VGraphicContext* gc, const VRect& update) {
  ++fDrawCount;
  VCellView* view = fCellView;
  if (!view) return;
  const GReal offX = GetOffsetX(), offY = GetOffsetY();
  gc->SetFillColor(fRole == ECellPaneRole::Body              ? VColor(255, 255, 255)
                    : fRole == ECellPaneRole::ColHeader ? VCellView::GetHeaderColor()
                                                         : VCellView::GetFooterColor());
  gc->FillRect(update);
  gc->SetFont(view->GetFont());
  // The columns of the group that reach into the update.
  struct Col {
    sLONG col;
    GReal left, width;
  };
  std::vector<Col> cols;
  GReal left = 0;
  for (sLONG c = 1; c <= view->GetColumnCount(); ++c) {
    const VCellColumn* column = view->GetColumn(c);
    if (column->GetGroup() != fGroup || !column->IsVisible()) continue;
    const GReal x = left - offX;
    left += column->GetWidth();
    if (x + column->GetWidth() <= update.GetX()) continue;
    if (x >= update.GetRight()) break;
    cols.push_back({c, x, column->GetWidth()});
  }
  const GReal height = GetBounds().GetHeight();
  if (fRole != ECellPaneRole::Body) {
    for (const Col& c : cols) {
      const VRect rect(c.left, 0, c.width, height);
      if (fRole == ECellPaneRole::ColHeader)
        view->DoPaintColHeader(gc, this, c.col, rect);
      else
        view->DoPaintColFooter(gc, this, c.col, rect);
    }
    return;
  }
  const GReal rowH = view->GetRowHeight();
  const sLONG first = sLONG(std::floor((update.GetY() + offY) / rowH));
  const sLONG last = sLONG(std::floor((update.GetBottom() - 1 + offY) / rowH));
  const sLONG shown = view->ShownRowCount();
  for (sLONG i = std::max<sLONG>(first, 0); i <= last; ++i) {
    if (i >= shown && !view->fGhostRows) break;
    const sLONG row = i < shown ? view->ShownRowAt(i) : 0;
    for (const Col& c : cols) view->DoPaintCell(gc, this, c.col, row, VRect(c.left, i * rowH - offY, c.width, rowH));
  }
}

bool VCellScrolledView::DoMouseDown(const VPoint& pos, VMouseEvent* event) {
  VCellView* view = fCellView;
  if (!view) return false;
  const GReal x = pos.GetX() + GetOffsetX();
  if (fRole == ECellPaneRole::ColHeader && view->AllowsColumnSizing() && event->GetButton() == VMouseEvent::kMainButton) {
    // Within 3 pixels of a column's right edge, the press resizes that column.
    GReal right = 0;
    for (sLONG c = 1; c <= view->GetColumnCount(); ++c) {
      const VCellColumn* column = view->GetColumn(c);
      if (column->GetGroup() != fGroup || !column->IsVisible()) continue;
      right += column->GetWidth();
      if (std::fabs(x - right) <= 3 && column->IsResizable()) {
        auto sizer = VRefPtr<VDragger>::Adopt(view->DoCreateColumnSizer(this, c));
        if (!sizer || !sizer->Begin(event)) return true;
        fSizer = sizer;
        return true;
      }
    }
  }
  sLONG col = 0, row = 0;
  if (!view->FindCell(this, pos, col, row)) {
    view->TakeFocus();
    return false;
  }
  switch (fRole) {
    case ECellPaneRole::Body:
      fSelecting = event->GetButton() == VMouseEvent::kMainButton;
      fDragRow = row;
      return view->DoClicInCell(this, col, row, event);
    case ECellPaneRole::ColHeader:
      return view->DoClicInColHeader(this, col, event);
    case ECellPaneRole::ColFooter:
      return view->DoClicInColFooter(this, col, event);
  }
  return false;
}

bool VCellScrolledView::DoMouseMoved(const VPoint& pos, VMouseEvent* event) {
  VCellView* view = fCellView;
  if (!view) return false;
  if (fSizer) {
    fSizer->DispatchEvent(event);
    return true;
  }
  if (!fSelecting) return false;
  // Above or below the pane, the row next to the edge (the selection follows as it scrolls).
  const GReal y = std::clamp<GReal>(pos.GetY(), -1, GetBounds().GetHeight());
  sLONG row = y < 0 ? view->StepRow(view->GetRowAt(GetOffsetY()), -1)
                    : view->GetRowAt(std::min<GReal>(y, GetBounds().GetHeight() - 1) + GetOffsetY());
  if (y >= GetBounds().GetHeight()) row = view->StepRow(row, 1);
  if (row == 0) row = view->StepRow(0, -1);  // below the last row
  sLONG col = view->GetColumnAt(std::max<GReal>(pos.GetX(), 0) + GetOffsetX(), fGroup);
  if (col == 0) col = view->GetCurrentColumn();
  // Only a move to another row selects anew (a toggled row stays as the press left it).
  if (row != 0 && row != fDragRow) {
    fDragRow = row;
    view->DoDragInCell(this, col, row, event);
  }
  return true;
}

bool VCellScrolledView::DoMouseUp(const VPoint&, VMouseEvent* event) {
  const bool was = fSizer || fSelecting;
  if (VRefPtr<VDragger> sizer = std::move(fSizer)) sizer->DispatchEvent(event);
  fSelecting = false;
  return was;
}

}  // namespace nexa
