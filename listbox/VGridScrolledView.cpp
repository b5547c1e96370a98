#include "listbox/VGridScrolledView.h"

#include "platform/fenestra/VCellView.h"

using namespace nexa;

VGridScrolledView::VGridScrolledView(VCellView* cellView, sLONG group)
    : VCellScrolledView(cellView, ECellPaneRole::Body, group) {}

VGridScrolledView::VGridScrolledView(VCellView* cellView, ECellPaneRole role, sLONG group)
    : VCellScrolledView(cellView, role, group) {}

VGridScrolledView::~VGridScrolledView() = default;

void VGridScrolledView::GetColsRange(sLONG& outFirst, sLONG& outLast) const {
  VCellView* view = GetCellView();
  const sLONG count = view ? view->GetColumnCount() : 0;
  if (count == 0) {
    outFirst = outLast = 0;
    return;
  }
  const GReal x = GetOffsetX();
  outFirst = view->GetColumnAt(x, GetGroup());
  outLast = view->GetColumnAt(x + GetBounds().GetWidth(), GetGroup());
  if (outFirst == 0) outFirst = 1;
  if (outLast == 0) outLast = count;
}

void VGridScrolledView::NoteColumnWidth(sLONG col, GReal width) {
  if (col == fPendingCol) fPendingWidth = width;
}

bool VGridScrolledView::ApplyPendingWidth() {
  VCellView* view = GetCellView();
  if (!view || fPendingCol == -1 || fPendingCol > view->GetColumnCount()) return false;
  const bool applied = fPendingWidth >= 0;
  if (applied) view->SetColumnWidth(fPendingCol, fPendingWidth, false);
  fPendingCol = -1;
  fPendingWidth = -1;
  return applied;
}

VColFooterScrolledView::VColFooterScrolledView(VCellView* cellView, sLONG group)
    : VGridScrolledView(cellView, ECellPaneRole::ColFooter, group) {}

VColFooterScrolledView::~VColFooterScrolledView() = default;
