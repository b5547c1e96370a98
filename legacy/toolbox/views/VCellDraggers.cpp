#include "legacy/toolbox/views/VCellDraggers.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/views/VCellView.h"
#include "legacy/toolbox/views/VMouseTracker.h"
#include "legacy/toolbox/views/VViewSplitter.h"

namespace oldbox {

// ---- Sizing

VCellRowColSizer::VCellRowColSizer(VCellView* view, VSplittedPane* pane, const VClic& click, sLONG current,
                                   sLONG minimum, sLONG maximum, bool vertical)
    : VDragger(view, click), fVertical(vertical), fView(view) {
  SetAutoScrollView(pane ? pane->GetScrolledView() : nullptr, vertical, !vertical);
  fPress = vertical ? click.GetY() : click.GetX();
  fRaw = fLine = fPress;
  fLowest = fPress + minimum - current;
  fHighest = fPress + maximum - current;
}

void VCellRowColSizer::DrawLine(VPainter& painter, sWORD mode) {
  painter.SetDrawingMode(mode);
  painter.SetLineColor(10);
  painter.SetLinePattern(3);
  painter.SetLineWidth(3.0);
  if (fVertical) painter.DrawLineBy(0, fLine, fView->GetWidth(), 0);
  else painter.DrawLineBy(fLine, 0, 0, fView->GetHeight());
  painter.SetDrawingMode(0);
  painter.SetLinePattern(6);
  painter.SetLineWidth(1.0);
}

void VCellRowColSizer::DrawFeedback(bool) {
  VPainter* painter = fView->GetPainter();
  if (!painter) return;
  DrawLine(*painter, 2);
  fView->ReleasePainter();
}

void VCellRowColSizer::BeginDrag(DragDropInfo&) { fView->Invalidate(2); }

void VCellRowColSizer::TrackTo(VFrame*, VFrame*, sLONG dx, sLONG dy, DragDropInfo&) {
  const sLONG d = fVertical ? dy : dx;
  fRaw += d;
  if ((fLine <= fLowest && d < 0) || (fLine >= fHighest && d > 0)) return;
  const sLONG p = std::min(std::max(fRaw, fLowest), fHighest);
  if (p == fLine) return;
  DrawFeedback(true);
  fLine = p;
  DrawFeedback(false);
}

void VCellRowColSizer::EndDrag(VFrame*, DragDropInfo&) { fView->Invalidate(2); }

void VCellRowColSizer::AutoScroll(sLONG dx, sLONG dy) {
  VScrolledView* view = fAutoScrollView;
  if (!view) return;
  const sLONG s = fVertical ? view->AdjustVerticalDelta(dy) : view->AdjustHorizontalDelta(dx);
  if (s == 0) return;
  sLONG x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  view->GetScrollPosition(x0, y0);
  VDragger::AutoScroll(fVertical ? 0 : s, fVertical ? s : 0);
  view->GetScrollPosition(x1, y1);
  const sLONG change = fVertical ? y1 - y0 : x1 - x0;
  fLowest -= change;
  fHighest -= change;
}

namespace {
// The click of a sub-view of a pane in the cell view's coordinates.
VClic InCellView(VCellScrolledView* view, const VClic& click) {
  VClic moved(click);
  sLONG ox = 0, oy = 0;
  view->GetScrollPosition(ox, oy);
  const VFrame* pane = view->GetParent();
  moved.Offset(view->GetX() + (pane ? pane->GetX() : 0) - ox, view->GetY() + (pane ? pane->GetY() : 0) - oy);
  return moved;
}
}  // namespace

bool VCellView::TrackColResize(VCellScrolledView* view, VClic& click, sLONG& column, sLONG& width) {
  return TrackResize(true, view, click, column, width);
}

bool VCellView::TrackRowResize(VCellScrolledView* view, VClic& click, sLONG& row, sLONG& height) {
  return TrackResize(false, view, click, row, height);
}

bool VCellView::TrackResize(bool columns, VCellScrolledView* view, VClic& click, sLONG& number, sLONG& size) {
  number = size = 0;
  if (!(columns ? fColsSizeable : fRowsSizeable)) return false;
  const sLONG p = columns ? click.GetX() : click.GetY();
  sLONG n = columns ? FindCol(p, true) : FindRow(p, true);
  if (n == 0) return false;
  auto start = [&](sLONG i) { return columns ? GetColLeft(i, true) : GetRowTop(i, true); };
  auto extent = [&](sLONG i) { return columns ? GetColWidth(i, true) : GetRowHeight(i, true); };
  bool onEdge = false;
  if (n == 1 || p - start(n) > 3) {
    onEdge = start(n) + extent(n) - p <= 3;
  } else {
    // Within 3 pixels of a left (top) edge: the edge belongs to the previous shown one.
    sLONG previous = n - 1;
    while (previous >= 1 && !(columns ? IsColVisible(previous) : IsRowVisible(previous))) --previous;
    if (previous >= 1) n = previous, onEdge = true;
  }
  sLONG minimum = -1, maximum = -1;
  if (columns) GetColSizeLimits(minimum, maximum, n, true);
  else GetRowSizeLimits(minimum, maximum, n, true);
  if (minimum == -1) minimum = sLONG((columns ? fColMinWidth : fRowMinHeight) * fZoom);
  if (maximum == -1) maximum = std::min(sLONG((columns ? fColMaxWidth : fRowMaxHeight) * fZoom), 32000);
  bool answered = false;
  if (onEdge) {
    answered = true;
    if (click.fClickCount > 1) {
      size = -1;
    } else {
      auto* pane = view->GetPane();
      VScrolledView* content = pane ? pane->GetScrolledView() : nullptr;
      sLONG x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      if (content) content->GetScrollPosition(x0, y0);
      const sLONG current = extent(n);
      VCellRowColSizer sizer(this, pane, InCellView(view, click), current, minimum, maximum, !columns);
      sizer.TrackMouse(false);
      sLONG dx = 0, dy = 0;
      sizer.GetTotalMove(dx, dy);
      if (content) content->GetScrollPosition(x1, y1);
      const sLONG moved = columns ? dx + (x1 - x0) : dy + (y1 - y0);
      const sLONG result = std::min(std::max(current + moved, minimum), maximum);
      size = sLONG(result / fZoom);
    }
  } else if ((columns ? fColsAutoSizeable : fRowsAutoSizeable) && click.fClickCount > 1) {
    answered = true;
    size = columns ? GetColMinWidth(n, 1, INT_MAX) : GetRowMinHeight(n, 1, INT_MAX);
  }
  number = n;
  return answered;
}

// ---- Selecting

sLONG VCellSelectionDragger::AdjustMode(sLONG mode, sLONG kind) {
  if (kind == 1) {
    if (mode == 1 || mode == 2 || mode == 3 || mode == 7) return 0;
    if (mode == 8) return 5;
    if (mode == 9 || mode == 10) return 6;
  } else if (kind == 2) {
    if (mode == 4 || mode == 5 || mode == 6 || mode == 7) return 0;
    if (mode == 8) return 2;
    if (mode == 9 || mode == 10) return 3;
  }
  return mode;
}

sLONG VCellSelectionDragger::AutoScrollWait(sLONG dx, sLONG dy) {
  if (std::abs(dx) >= 50 || std::abs(dy) >= 50) return 0;
  return (100 - std::abs(dx) - std::abs(dy)) / 10;
}

VCellSelectionDragger::VCellSelectionDragger(VCellView* view, VCellScrolledView* pane, sLONG kind, const VClic& press,
                                             const VClic& click)
    : VDragger(view, click), fView(view), fPane(pane), fKind(kind) {
  fMode = AdjustMode(view->GetCellSelectionMode(), kind);
  SetAutoScrollView(pane, kind == 2, kind == 1);
  sLONG column = 0, row = 0;
  view->FindCell(press.GetX(), press.GetY(), column, row, true);
  if (column == 0) column = view->GetShownColCount();
  if (row == 0) row = view->GetShownRowCount();
  fCurrentCol = column, fCurrentRow = row;
  const bool control = press.fCommand, shift = press.fShift;
  const sLONG currentCol = view->GetCurrentCol(), currentRow = view->GetCurrentRow();
  auto rowsFromCurrent = [&] {
    const sLONG first = std::min(row, currentRow);
    view->SelectRows(first, std::abs(row - currentRow) + 1, 0, currentCol, currentRow, true);
  };
  auto colsFromCurrent = [&] {
    const sLONG first = std::min(column, currentCol);
    view->SelectCols(first, std::abs(column - currentCol) + 1, 0, currentCol, currentRow, true);
  };
  auto blockFromCurrent = [&] {
    view->SelectBlock(std::min(column, currentCol), std::abs(column - currentCol) + 1, std::min(row, currentRow),
                      std::abs(row - currentRow) + 1, 0, currentCol, currentRow, true);
  };
  switch (fMode) {
    case 1:
      if (control) {
        fRemoving = view->IsRowSelected(row);
        if (fRemoving && view->fRowHeaderToggles) view->SelectRows(row, 1, 2, -1, -1, true);
        else view->SelectRows(row, 1, 0, column, row, true);
      } else {
        view->SelectRows(row, 1, 0, column, row, true);
      }
      break;
    case 2:
      if (shift) rowsFromCurrent();
      else if (view->IsRowSelected(row)) view->SetCurrentCellEx(column, row, false, 2);
      else view->SelectRows(row, 1, 0, column, row, true);
      break;
    case 3:
      if (shift == control) {
        view->SelectRows(row, 1, 0, column, row, true);
      } else if (shift) {
        rowsFromCurrent();
      } else {
        fExtending = true;
        fRemoving = view->IsRowSelected(row);
        if (fRemoving) view->SelectRows(row, 1, 2, -1, -1, true);
        else view->SelectRows(row, 1, 1, column, row, true);
      }
      break;
    case 4: view->SelectCols(column, 1, 0, column, row, true); break;
    case 5:
      if (shift) colsFromCurrent();
      else if (view->IsColSelected(column)) view->SetCurrentCellEx(column, row, false, 2);
      else view->SelectCols(column, 1, 0, column, row, true);
      break;
    case 6:
      if (shift == control) {
        view->SelectCols(column, 1, 0, column, row, true);
      } else if (shift) {
        colsFromCurrent();
      } else {
        fExtending = true;
        fRemoving = view->IsColSelected(column);
        if (fRemoving) view->SelectCols(column, 1, 2, -1, -1, true);
        else view->SelectCols(column, 1, 1, column, row, true);
      }
      break;
    case 7: view->SelectCell(column, row, 0, column, row, true); break;
    case 8:
      if (shift) blockFromCurrent();
      else if (view->IsCellSelected(column, row)) view->SetCurrentCellEx(column, row, false, 2);
      else view->SelectCell(column, row, 0, column, row, true);
      break;
    case 9:
    case 10:
      if (shift == control) {
        view->SelectCell(column, row, 0, column, row, true);
      } else if (shift) {
        blockFromCurrent();
      } else {
        fExtending = true;
        fRemoving = fMode == 10 && view->IsCellSelected(column, row);
        if (fRemoving) view->SelectCell(column, row, 2, -1, -1, true);
        else view->SelectCell(column, row, 1, column, row, true);
      }
      break;
    default: break;
  }
  if (fExtending) {
    view->CopySelection(fStartSelection);
    fStartCol = column, fStartRow = row;
  }
}

VCellRange VCellSelectionDragger::FrameRange() const {
  return VCellRange(std::min(fStartCol, fCurrentCol), std::min(fStartRow, fCurrentRow), std::max(fStartCol, fCurrentCol),
                    std::max(fStartRow, fCurrentRow));
}

void VCellSelectionDragger::ShowFrame() {
  if (fExtending && fRemoving && fFeedbackOn) fView->DrawRangeFrame(nullptr, FrameRange(), 2, true);
}

void VCellSelectionDragger::DrawFeedbackInto(VPainter& painter) {
  if (fExtending && fRemoving && fFeedbackOn) fView->DrawRangeFrame(&painter, FrameRange(), 2, true);
}

void VCellSelectionDragger::BeginDrag(DragDropInfo&) { ShowFrame(); }
void VCellSelectionDragger::EndDrag(VFrame*, DragDropInfo&) { ShowFrame(); }

void VCellSelectionDragger::TrackTo(VFrame*, VFrame*, sLONG, sLONG, DragDropInfo&) {
  sLONG x = 0, y = 0;
  fPane->GetMousePosition(x, y);
  if (x < 0 || y < 0) return;
  const sLONG cw = fPane->GetContentWidth(), ch = fPane->GetContentHeight();
  if (fKind == 1 && (x > cw || y > fPane->GetHeight())) return;
  if (fKind == 2 && (x > fPane->GetWidth() || y > ch)) return;
  if (fKind == 0 && (x > cw || y > ch)) return;
  sLONG column = 0, row = 0;
  fView->FindCellClamped(x, y, column, row, true);
  const bool rows = fMode == 2 || fMode == 3, columns = fMode == 5 || fMode == 6;
  const bool cells = fMode == 8 || fMode == 9 || fMode == 10;
  if (!rows && !columns && !cells) return;
  if (rows && row == fCurrentRow) return;
  if (columns && column == fCurrentCol) return;
  if (cells && row == fCurrentRow && column == fCurrentCol) return;
  ShowFrame();
  const sLONG fromCol = fExtending ? fStartCol : fView->GetCurrentCol();
  const sLONG fromRow = fExtending ? fStartRow : fView->GetCurrentRow();
  VCellRange range;
  if (rows) range.Set(1, std::min(fromRow, row), VCellRange::kEnd, std::max(fromRow, row));
  else if (columns) range.Set(std::min(fromCol, column), 1, std::max(fromCol, column), VCellRange::kEnd);
  else range.Set(std::min(fromCol, column), std::min(fromRow, row), std::max(fromCol, column), std::max(fromRow, row));
  if (fExtending) {
    VCellRangeList copy;
    copy.AppendCopies(fStartSelection);
    if (fRemoving) {
      range.RemoveFromList(copy);
      fView->SelectCellRanges(copy, 0, -1, -1, 2);
    } else {
      range.AddToList(copy);
      fView->SelectCellRanges(copy, 0, fStartCol, fStartRow, 2);
    }
  } else {
    fView->SelectCellRange(range, 0, -1, -1, 2);
  }
  fCurrentCol = column, fCurrentRow = row;
  ShowFrame();
}

void VCellSelectionDragger::AutoScroll(sLONG dx, sLONG dy) {
  ShowFrame();
  VDragger::AutoScroll(dx, dy);
  ShowFrame();
  const sLONG wait = AutoScrollWait(dx, dy);
  if (wait <= 0) return;
  VMouseTracker& tracker = VMouseTracker::Get();
  const uLONG start = tracker.GetTicks();
  while (tracker.IsButtonDown() && !tracker.QuitOrdered() && tracker.GetTicks() - start < uLONG(wait)) tracker.Pass();
}

void VCellView::TrackSelection(VCellScrolledView* view, VClic& click, bool accelerated) {
  if (fColCount == 0 || fRowCount == 0 || !view) return;
  const sLONG role = RoleOf(view);
  const sLONG kind = role == 0 ? 0 : role == 2 ? 2 : role == 1 ? 1 : -1;
  if (kind < 0) return;
  VCellSelectionDragger dragger(this, view, kind, click, InCellView(view, click));
  dragger.SetFeedbackOn(fDragFeedback);
  dragger.TrackMouse(accelerated);
}

}  // namespace oldbox
