// The selection of a cell view and its current cell: how they change and how a change shows.
#include <algorithm>
#include <climits>

#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VPolygon.h"
#include "legacy/toolbox/views/VCellView.h"
#include "legacy/toolbox/views/VViewSplitter.h"

namespace oldbox {

namespace {
constexpr sLONG kAll = VCellRange::kEnd;

void EmptyList(VCellRangeList& list) { list.RemoveAll(false); }
}  // namespace

void VCellView::ClipSelection() {
  std::vector<VCellRange*> gone;
  for (auto* node = fSelection.FirstNode(); node; node = node->fNext) {
    VCellRange* r = node->fElement;
    if (r->fLeft > fColCount || r->fTop > fRowCount) {
      gone.push_back(r);
      continue;
    }
    if (r->fRight > fColCount && r->fRight != kAll) r->fRight = fColCount;
    if (r->fBottom > fRowCount && r->fBottom != kAll) r->fBottom = fRowCount;
  }
  for (VCellRange* r : gone) fSelection.Remove(r, false);
}

void VCellView::SetCurrentCell(sLONG column, sLONG row) {
  if (column == -1 && row == -1) {
    if ((fCurrentCol || fCurrentRow) && IsCellSelected(fCurrentCol, fCurrentRow)) return;
    column = row = 0;
    int64_t best = INT64_MAX;
    for (auto* node = fSelection.FirstNode(); node; node = node->fNext) {
      const VCellRange* r = node->fElement;
      if (int64_t(r->fLeft) + r->fTop < best) best = int64_t(r->fLeft) + r->fTop, column = r->fLeft, row = r->fTop;
    }
  }
  if (column == fCurrentCol && row == fCurrentRow) return;
  DoChangeCurrentCell(column, row);
}

void VCellView::SetCurrentCellEx(sLONG column, sLONG row, bool scroll, sLONG mode) {
  if (column != fCurrentCol || row != fCurrentRow) {
    if (fCurrentCol && fCurrentRow) {
      if (VCellColumn* record = GetColRecord(fCurrentCol)) {
        record->RemoveCellIfUnused(fCurrentRow);
        DropColRecordIfDefault(fCurrentCol);
      }
    }
    if ((column == 0 && row == 0) || IsCellSelected(column, row)) {
      if (mode) MoveCurrentCell(column, row);
      else SetCurrentCell(column, row);
    } else {
      SelectCellRange(VCellRange(column, row, column, row), 0, column, row, mode);
    }
  }
  if (scroll) ScrollToCurrentCell(0, true, mode);
}

void VCellView::PushPaneOrigin(VPainter& painter, VCellScrolledView* view) const {
  sLONG vx = 0, vy = 0, cx = 0, cy = 0, ox = 0, oy = 0;
  view->GetWindowPosition(vx, vy);
  GetWindowPosition(cx, cy);
  view->GetScrollPosition(ox, oy);
  painter.PushOrigin(vx - cx - ox, vy - cy - oy);
}

void VCellView::RedrawWithoutPainter(bool activePaneOnly) {
  // A window the window server shows lends no painter outside its update: the panes are drawn
  // again through it instead, hilite and frame included.
  for (VSplittedPane* pane : fPanes)
    if (!activePaneOnly || IsActivePane(pane))
      if (VCellScrolledView* area = GetCellArea(pane)) area->Invalidate(2);
}

void VCellView::MoveCurrentCell(sLONG column, sLONG row) {
  const bool shows = fSelectionVisible && fCurrentCellVisible;
  VPainter* painter = shows ? GetPainter() : nullptr;
  if (!painter) {
    const bool changes = column != fCurrentCol || row != fCurrentRow;
    SetCurrentCell(column, row);
    if (shows && changes && GetWindowFrame()) RedrawWithoutPainter(true);
    return;
  }
  const sLONG oldColumn = fCurrentCol, oldRow = fCurrentRow;
  VCellRangeList cells;
  VRect oldRect, newRect;
  if (oldColumn && oldRow) {
    GetCellRect(oldColumn, oldRow, oldRect, true);
    if (fHiliteKind == 2) cells.AddTail(new VCellRange(oldColumn, oldRow, oldColumn, oldRow));
  }
  SetCurrentCell(column, row);
  if (fCurrentCol && fCurrentRow) {
    GetCellRect(fCurrentCol, fCurrentRow, newRect, true);
    if (fHiliteKind == 2) cells.AddTail(new VCellRange(fCurrentCol, fCurrentRow, fCurrentCol, fCurrentRow));
  }
  painter->SaveClip(false);
  if (VCellScrolledView* area = GetCellArea(GetActivePane())) {
    VCellRange visible;
    GetVisibleRange(area, visible);
    const bool oldShows = oldColumn && visible.ContainsCell(oldColumn, oldRow);
    const bool newShows = fCurrentCol && visible.ContainsCell(fCurrentCol, fCurrentRow);
    if (oldShows || newShows) {
      VRegion clip;
      area->GetVisibleRegion(clip);
      painter->SetClipRegionDevice(clip, false);
      PushPaneOrigin(*painter, area);
      if (fHiliteKind == 2) {
        VRegion region;
        GetRangesRegion(area, cells, region);
        area->DrawRanges(*painter, cells, region);
      } else {
        if (oldColumn && oldRow) DoHiliteCurrentCell(*painter, oldColumn, oldRow, oldRect);
        if (fCurrentCol && fCurrentRow) DoHiliteCurrentCell(*painter, fCurrentCol, fCurrentRow, newRect);
      }
      painter->PopOrigin();
    }
  }
  painter->RestoreClip();
  ReleasePainter();
}

void VCellView::MoveCurrentCellFrame(sLONG column, sLONG row, bool& frameChange, sLONG& oldColumn, sLONG& oldRow) {
  oldColumn = fCurrentCol, oldRow = fCurrentRow;
  SetCurrentCell(column, row);
  frameChange = fCurrentCellVisible && (fCurrentCol != oldColumn || fCurrentRow != oldRow);
  if (!frameChange) oldColumn = oldRow = 0;
}

void VCellView::SelectCellRange(const VCellRange& range, sLONG action, sLONG column, sLONG row, sLONG mode) {
  VCellRangeList headerColumns, headerRows;
  const bool headers = mode && fHiliteHeaders && (IsColHeadersVisible() || IsRowHeadersVisible());
  if (headers) GetHeaderRangesToRedraw(range, action, headerColumns, headerRows);
  ChangeSelection(range, action, column, row, mode);
  if (mode == 2 && headers) {
    if (IsColHeadersVisible() && !headerColumns.IsEmpty()) RedrawRanges(headerColumns, false, true, false, 0);
    if (IsRowHeadersVisible() && !headerRows.IsEmpty()) RedrawRanges(headerRows, false, false, true, 0);
  }
}

void VCellView::ChangeSelection(const VCellRange& range, sLONG action, sLONG column, sLONG row, sLONG mode) {
  if (action == 1) {
    AddToSelection(range, column, row, mode == 2);
    return;
  }
  if (action == 2) {
    RemoveFromSelection(range, column, row, mode == 2);
    return;
  }
  if (mode == 2 && fSelectionVisible && !fSelection.IsEmpty()) {
    // What changes hilite: the old ranges less the new one, then the new one less the old ones.
    VCellRangeList changes;
    changes.AppendCopies(fSelection);
    range.RemoveFromList(changes);
    VCellRangeList added;
    added.AddTail(new VCellRange(range));
    for (auto* node = fSelection.FirstNode(); node; node = node->fNext) node->fElement->RemoveFromList(added);
    while (VCellRange* r = added.GetFirst()) added.Remove(r, true), changes.AddTail(r);
    EmptyList(fSelection);
    fSelection.AddTail(new VCellRange(range));
    bool frameChange = false;
    sLONG oldColumn = 0, oldRow = 0;
    MoveCurrentCellFrame(column, row, frameChange, oldColumn, oldRow);
    if (frameChange || !changes.IsEmpty())
      RedrawSelectionChange(changes, oldColumn, oldRow, frameChange ? fCurrentCol : 0, frameChange ? fCurrentRow : 0);
    return;
  }
  EmptyList(fSelection);
  AddToSelection(range, column, row, mode == 2);
}

void VCellView::AddToSelection(const VCellRange& range, sLONG column, sLONG row, bool redraw) {
  if (redraw && fSelectionVisible) {
    bool frameChange = false;
    sLONG oldColumn = 0, oldRow = 0;
    MoveCurrentCellFrame(column, row, frameChange, oldColumn, oldRow);
    VCellRangeList changes;
    changes.AddTail(new VCellRange(range));
    if (fSelection.IsEmpty()) {
      fSelection.AddTail(new VCellRange(range));
    } else {
      for (auto* node = fSelection.FirstNode(); node; node = node->fNext) {
        const VCellRange& e = *node->fElement;
        if (e.Contains(range)) {
          EmptyList(changes);
          break;
        }
        if (range.Contains(e)) {
          e.RemoveFromList(changes);
        } else if (e.Intersects(range)) {
          VCellRange shared = e;
          shared.IntersectWith(range);
          shared.RemoveFromList(changes);
        }
      }
      range.AddToList(fSelection);
    }
    if (frameChange || !changes.IsEmpty())
      RedrawSelectionChange(changes, oldColumn, oldRow, frameChange ? fCurrentCol : 0, frameChange ? fCurrentRow : 0);
  } else {
    range.AddToList(fSelection);
    SetCurrentCell(column, row);
  }
  ClipSelection();
}

void VCellView::RemoveFromSelection(const VCellRange& range, sLONG column, sLONG row, bool redraw) {
  if (redraw && fSelectionVisible) {
    VCellRangeList changes;
    for (auto* node = fSelection.FirstNode(); node; node = node->fNext) {
      if (!node->fElement->Intersects(range)) continue;
      auto* shared = new VCellRange(*node->fElement);
      shared->IntersectWith(range);
      changes.AddTail(shared);
    }
    range.RemoveFromList(fSelection);
    bool frameChange = false;
    sLONG oldColumn = 0, oldRow = 0;
    MoveCurrentCellFrame(column, row, frameChange, oldColumn, oldRow);
    if (frameChange || !changes.IsEmpty())
      RedrawSelectionChange(changes, oldColumn, oldRow, frameChange ? fCurrentCol : 0, frameChange ? fCurrentRow : 0);
  } else {
    range.RemoveFromList(fSelection);
    SetCurrentCell(column, row);
  }
  if (fSelection.GetCount() > 1) {
    // Ranges that became neighbours merge again.
    std::vector<VCellRange*> ranges;
    while (VCellRange* r = fSelection.GetFirst()) fSelection.Remove(r, true), ranges.push_back(r);
    for (VCellRange* r : ranges) {
      r->AddToList(fSelection);
      delete r;
    }
  }
  ClipSelection();
}

void VCellView::SelectCellRanges(const VCellRangeList& source, sLONG action, sLONG column, sLONG row, sLONG mode) {
  const sLONG oldColumn = fCurrentCol, oldRow = fCurrentRow;
  VCellRangeList before;
  if (mode == 2) before.AppendCopies(fSelection);
  if (action == 0) EmptyList(fSelection);
  for (auto* node = source.FirstNode(); node; node = node->fNext) {
    if (action == 2) RemoveFromSelection(*node->fElement, 0, 0, false);
    else AddToSelection(*node->fElement, 0, 0, false);
  }
  SetCurrentCell(column, row);
  if (mode != 2) return;
  VCellRangeList changes;
  changes.AppendCopies(before);
  for (auto* node = fSelection.FirstNode(); node; node = node->fNext) node->fElement->RemoveFromList(changes);
  VCellRangeList added;
  added.AppendCopies(fSelection);
  for (auto* node = before.FirstNode(); node; node = node->fNext) node->fElement->RemoveFromList(added);
  while (VCellRange* r = added.GetFirst()) added.Remove(r, true), changes.AddTail(r);
  RedrawSelectionChange(changes, oldColumn, oldRow, fCurrentCol, fCurrentRow);
}

void VCellView::RedrawSelectionChange(VCellRangeList& changes, sLONG oldColumn, sLONG oldRow, sLONG newColumn,
                                      sLONG newRow) {
  if (!fSelectionVisible) return;
  VPainter* painter = GetPainter();
  if (!painter) {
    if (GetWindowFrame()) RedrawWithoutPainter(false);
    return;
  }
  if (oldColumn == newColumn && oldRow == newRow) oldColumn = oldRow = newColumn = newRow = 0;
  const bool hasOld = oldColumn && oldRow, hasNew = newColumn && newRow;
  VRect oldRect, newRect;
  if (fHiliteKind == 2) {
    if (hasOld) changes.AddTail(new VCellRange(oldColumn, oldRow, oldColumn, oldRow));
    if (hasNew) changes.AddTail(new VCellRange(newColumn, newRow, newColumn, newRow));
  } else {
    if (hasOld) GetCellRect(oldColumn, oldRow, oldRect, true);
    if (hasNew) GetCellRect(newColumn, newRow, newRect, true);
  }
  painter->SaveClip(false);
  for (VSplittedPane* pane : fPanes) {
    VCellScrolledView* area = GetCellArea(pane);
    if (!area) continue;
    PushPaneOrigin(*painter, area);
    VRegion clip;
    area->GetVisibleRegion(clip);
    painter->SetClipRegionDevice(clip, false);
    VCellRange visible;
    GetVisibleRange(area, visible);
    const bool frames = fCurrentCellVisible && IsActivePane(pane) && fHiliteKind != 2;
    if (frames && hasOld && visible.ContainsCell(oldColumn, oldRow)) DoHiliteCurrentCell(*painter, oldColumn, oldRow, oldRect);
    if (!changes.IsEmpty()) {
      VRegion region;
      GetRangesRegion(area, changes, region);
      if (!region.IsEmpty()) DoHiliteSelection(area, changes, *painter, region);
    }
    if (frames && hasNew && visible.ContainsCell(newColumn, newRow)) DoHiliteCurrentCell(*painter, newColumn, newRow, newRect);
    painter->PopOrigin();
  }
  painter->RestoreClip();
  ReleasePainter();
}

void VCellView::SelectAll(sLONG column, sLONG row, bool redraw) {
  const sLONG mode = redraw ? 2 : 0;
  SetCurrentCellEx(0, 0, false, mode);
  SelectCellRange(VCellRange(1, 1, kAll, kAll), 0, column, row, mode);
}

void VCellView::DeselectAll(sLONG column, sLONG row, bool redraw) {
  const sLONG mode = redraw ? 2 : 0;
  SetCurrentCellEx(0, 0, false, mode);
  SelectCellRange(VCellRange(1, 1, kAll, kAll), 2, column, row, mode);
}

void VCellView::SelectRows(sLONG first, sLONG count, sLONG action, sLONG column, sLONG row, bool redraw) {
  SelectCellRange(VCellRange(1, first, kAll, first + count - 1), action, column, row, redraw ? 2 : 0);
}

void VCellView::SelectCols(sLONG first, sLONG count, sLONG action, sLONG column, sLONG row, bool redraw) {
  SelectCellRange(VCellRange(first, 1, first + count - 1, kAll), action, column, row, redraw ? 2 : 0);
}

void VCellView::SelectBlock(sLONG firstColumn, sLONG columns, sLONG firstRow, sLONG rows, sLONG action, sLONG column,
                            sLONG row, bool redraw) {
  SelectCellRange(VCellRange(firstColumn, firstRow, firstColumn + columns - 1, firstRow + rows - 1), action, column, row,
                  redraw ? 2 : 0);
}

void VCellView::SelectCell(sLONG cellColumn, sLONG cellRow, sLONG action, sLONG column, sLONG row, bool redraw) {
  SelectCellRange(VCellRange(cellColumn, cellRow, cellColumn, cellRow), action, column, row, redraw ? 2 : 0);
}

void VCellView::SetSelectionVisible(bool flag) {
  if (flag == fSelectionVisible) return;
  VCellRangeList all;
  all.AppendCopies(fSelection);
  if (flag) {
    fSelectionVisible = true;
    RedrawSelectionChange(all, 0, 0, fCurrentCol, fCurrentRow);
  } else {
    RedrawSelectionChange(all, fCurrentCol, fCurrentRow, 0, 0);
    fSelectionVisible = false;
  }
}

void VCellView::SetCurrentCellVisible(bool flag, bool scroll) {
  if (flag == fCurrentCellVisible) return;
  if (!fCurrentCol && !fCurrentRow) {
    fCurrentCellVisible = flag;
    return;
  }
  const sLONG column = fCurrentCol, row = fCurrentRow;
  if (flag) {
    fCurrentCol = fCurrentRow = 0;
    fCurrentCellVisible = true;
    SetCurrentCellEx(column, row, scroll, 1);
  } else {
    SetCurrentCellEx(0, 0, scroll, 1);
    fCurrentCellVisible = false;
    fCurrentCol = column, fCurrentRow = row;
  }
}

void VCellView::ScrollToCurrentCell(sLONG placement, bool always, sLONG redraw) {
  VSplittedPane* pane = GetActivePane();
  if (!fCurrentCol || !fCurrentRow || !pane || pane->IsHorizontalScrollLocked() || pane->IsVerticalScrollLocked()) return;
  VCellScrolledView* area = GetCellArea(pane);
  if (!area) return;
  sLONG x0 = 0, y0 = 0;
  area->GetScrollPosition(x0, y0);
  const sLONG w = area->GetWidth(), h = area->GetHeight();
  const sLONG left = GetColLeft(fCurrentCol, true), right = GetColRight(fCurrentCol, true);
  const sLONG top = GetRowTop(fCurrentRow, true), bottom = GetRowBottom(fCurrentRow, true);
  const bool inside = left >= x0 && right <= x0 + w && top >= y0 && bottom <= y0 + h;
  if (inside && !always) return;
  sLONG x = x0, y = y0;
  if (placement == 1) {
    x = left, y = top;
  } else if (placement == 2) {
    x = left - ((w - (right - left)) >> 1);
    y = top - ((h - (bottom - top)) >> 1);
  } else {
    if (left < x0) x = left;
    else if (right > x0 + w) x = std::min(left, right - w);
    if (top < y0) y = top;
    else if (bottom > y0 + h) y = std::min(top, bottom - h);
  }
  if (x != x0 || y != y0) ScrollPanes(x - x0, y - y0, pane->GetColumn(), pane->GetRow(), redraw, true, true);
}

bool VCellView::IsCellVisibleInPane(VSplittedPane* pane, sLONG column, sLONG row, bool cornerOnly) const {
  VCellScrolledView* area = GetCellArea(pane);
  if (!area) return false;
  sLONG x0 = 0, y0 = 0;
  area->GetScrollPosition(x0, y0);
  const sLONG w = area->GetWidth(), h = area->GetHeight();
  const sLONG left = GetColLeft(column, true), right = GetColRight(column, true);
  const sLONG top = GetRowTop(row, true), bottom = GetRowBottom(row, true);
  if (cornerOnly) return left >= x0 && top >= y0;
  auto along = [](sLONG start, sLONG end, sLONG origin, sLONG size) {
    if (end - start > size + 1) return end >= origin && start <= origin + size + 1;
    return start >= origin && end <= origin + size + 1;
  };
  return along(left, right, x0, w) && along(top, bottom, y0, h);
}

// ---- Queries

sLONG VCellView::GetSelectionKind() const {
  const sLONG count = fSelection.GetCount();
  if (count == 0) return 0;
  if (count == 1) {
    const VCellRange& r = *fSelection.GetFirst();
    if (r.IsAll()) return 10;
    if (r.IsWholeColumns()) return r.fLeft == r.fRight ? 4 : 5;
    if (r.IsWholeRows()) return r.fTop == r.fBottom ? 1 : 2;
    return r.fLeft == r.fRight && r.fTop == r.fBottom ? 7 : 8;
  }
  bool columns = true, rows = true;
  for (auto* node = fSelection.FirstNode(); node; node = node->fNext) {
    columns = columns && node->fElement->IsWholeColumns();
    rows = rows && node->fElement->IsWholeRows();
  }
  return columns ? 6 : rows ? 3 : 9;
}

bool VCellView::IsRangeSelected(const VCellRange& range) const {
  VCellRangeList rest;
  rest.AddTail(new VCellRange(range));
  for (auto* node = fSelection.FirstNode(); node; node = node->fNext) {
    node->fElement->RemoveFromList(rest);
    if (rest.IsEmpty()) return true;
  }
  return false;
}

bool VCellView::IsRangeValid(const VCellRange& r) const {
  auto axis = [](sLONG start, sLONG end, sLONG count) {
    return start >= 1 && (start <= count || start == kAll) && end >= start && end >= 1 && (end <= count || end == kAll);
  };
  return axis(r.fLeft, r.fRight, fColCount) && axis(r.fTop, r.fBottom, fRowCount);
}

bool VCellView::GetCurrentRange(VCellRange& range) const {
  if (!fCurrentCol || !fCurrentRow) return false;
  if (fSelection.IsEmpty()) {
    range.Set(fCurrentCol, fCurrentRow, fCurrentCol, fCurrentRow);
    return true;
  }
  for (auto* node = fSelection.FirstNode(); node; node = node->fNext)
    if (node->fElement->ContainsCell(fCurrentCol, fCurrentRow)) {
      range = *node->fElement;
      return true;
    }
  return false;
}

bool VCellView::GetSelectionRange(VCellRange& range, sLONG index) const {
  if (index < 1 || index > fSelection.GetCount()) return false;
  range = *fSelection.GetAt(index);
  return true;
}

void VCellView::GetHeaderRangesToRedraw(const VCellRange& range, sLONG mode, VCellRangeList& columns,
                                        VCellRangeList& rows) {
  EmptyList(columns);
  EmptyList(rows);
  if (mode == 1 || mode == 2) {
    if (range.IsWholeColumns()) columns.AddTail(new VCellRange(range.fLeft, 1, range.fRight, kAll));
    if (range.IsWholeRows()) rows.AddTail(new VCellRange(1, range.fTop, kAll, range.fBottom));
    return;
  }
  if (mode != 0) return;
  auto collect = [&](VCellRangeList& out, bool wholeColumns) {
    for (auto* node = fSelection.FirstNode(); node; node = node->fNext) {
      const VCellRange& r = *node->fElement;
      if (wholeColumns ? r.IsWholeColumns() : r.IsWholeRows()) out.AddTail(new VCellRange(r));
    }
    if (!(wholeColumns ? range.IsWholeColumns() : range.IsWholeRows())) return;
    range.RemoveFromList(out);
    VCellRangeList added;
    added.AddTail(new VCellRange(range));
    for (auto* node = fSelection.FirstNode(); node; node = node->fNext) {
      const VCellRange& r = *node->fElement;
      if (wholeColumns ? r.IsWholeColumns() : r.IsWholeRows()) r.RemoveFromList(added);
    }
    while (VCellRange* r = added.GetFirst()) added.Remove(r, true), out.AddTail(r);
  };
  collect(columns, true);
  collect(rows, false);
}

}  // namespace oldbox

namespace oldbox {

sLONG VCellView::GetFirstSelectedCol() const {
  sLONG best = 0;
  for (auto* node = fSelection.FirstNode(); node; node = node->fNext)
    if (!best || node->fElement->fLeft < best) best = node->fElement->fLeft;
  return best;
}

sLONG VCellView::GetFirstSelectedRow() const {
  sLONG best = 0;
  for (auto* node = fSelection.FirstNode(); node; node = node->fNext)
    if (!best || node->fElement->fTop < best) best = node->fElement->fTop;
  return best;
}

sLONG VCellView::GetLastSelectedCol() const {
  sLONG best = 0;
  for (auto* node = fSelection.FirstNode(); node; node = node->fNext) best = std::max(best, node->fElement->fRight);
  return best == VCellRange::kEnd ? fColCount : best;
}

sLONG VCellView::GetLastSelectedRow() const {
  sLONG best = 0;
  for (auto* node = fSelection.FirstNode(); node; node = node->fNext) best = std::max(best, node->fElement->fBottom);
  return best == VCellRange::kEnd ? fRowCount : best;
}

void VCellView::GetSelectionArrays(VArrayLong& lefts, VArrayLong& tops, VArrayLong& rights, VArrayLong& bottoms) const {
  const sLONG count = fSelection.GetCount();
  for (VArrayLong* array : {&lefts, &tops, &rights, &bottoms}) array->SetCount(count, false);
  sLONG index = count;
  for (auto* node = fSelection.FirstNode(); node; node = node->fNext, --index) {
    lefts.FromLong(node->fElement->fLeft, index);
    tops.FromLong(node->fElement->fTop, index);
    rights.FromLong(node->fElement->fRight, index);
    bottoms.FromLong(node->fElement->fBottom, index);
  }
}

bool VCellView::HasWholeColSelected() const {
  for (auto* node = fSelection.FirstNode(); node; node = node->fNext)
    if (node->fElement->fBottom == VCellRange::kEnd) return true;
  return false;
}

bool VCellView::HasWholeRowSelected() const {
  for (auto* node = fSelection.FirstNode(); node; node = node->fNext)
    if (node->fElement->fRight == VCellRange::kEnd) return true;
  return false;
}

bool VCellView::AreOnlyWholeColsSelected() const {
  if (fSelection.IsEmpty()) return false;
  for (auto* node = fSelection.FirstNode(); node; node = node->fNext)
    if (!node->fElement->IsWholeColumns()) return false;
  return true;
}

bool VCellView::AreOnlyWholeRowsSelected() const {
  if (fSelection.IsEmpty()) return false;
  for (auto* node = fSelection.FirstNode(); node; node = node->fNext)
    if (!node->fElement->IsWholeRows()) return false;
  return true;
}

bool VCellView::IsSelectionCurrentCell() const {
  return fSelection.GetCount() == 1 && *fSelection.GetFirst() == VCellRange(fCurrentCol, fCurrentRow, fCurrentCol, fCurrentRow);
}

bool VCellView::GetCellEdges(sLONG column, sLONG row, const VCellRange& range, bool& left, bool& right, bool& top,
                             bool& bottom) const {
  if (!range.ContainsCell(column, row)) return false;
  left = column == range.fLeft, right = column == range.fRight;
  top = row == range.fTop, bottom = row == range.fBottom;
  return true;
}

VRegion* VCellView::GetSelectionRegion(VCellScrolledView* view) const {
  auto* region = new VRegion;
  GetRangesRegion(view, fSelection, *region);
  if (region->IsEmpty()) {
    delete region;
    return nullptr;
  }
  return region;
}

void VCellView::GotoCell(bool forward, bool alongRow, bool scroll, bool skipHidden, sLONG mode) {
  // The next shown column (row) after `from` in the step's direction, within 1 .. limit; 0 when none.
  auto step = [&](bool columns, sLONG from, sLONG limit) -> sLONG {
    for (sLONG n = forward ? from + 1 : from - 1; n >= 1 && n <= limit; n += forward ? 1 : -1)
      if (!skipHidden || (columns ? IsColVisible(n) : IsRowVisible(n))) return n;
    return 0;
  };
  auto first = [&](bool columns, sLONG limit) { return step(columns, forward ? 0 : limit + 1, limit); };
  const bool redraw = mode == 2;
  if (fSelection.IsEmpty()) {
    const sLONG selection = fCellSelectionMode;
    const sLONG rows = forward ? fShownRowCount : fRowCount, columns = forward ? fShownColCount : fColCount;
    if (selection >= 1 && selection <= 3) {
      if (const sLONG r = first(false, rows)) SelectRows(r, 1, 0, -1, -1, redraw);
    } else if (selection >= 4 && selection <= 6) {
      if (const sLONG c = first(true, columns)) SelectCols(c, 1, 0, -1, -1, redraw);
    } else if (selection >= 7 && selection <= 10) {
      const sLONG c = first(true, columns), r = first(false, rows);
      if (c && r) SelectCell(c, r, 0, c, r, redraw);
    }
  } else if (fCurrentCol || fCurrentRow) {
    // Along a row the column moves and the row changes when it wraps; down a column the reverse.
    const bool wholeGrid = IsSelectionCurrentCell();
    VCellRange bounds(1, 1, fShownColCount, fShownRowCount);
    VCellRange* holder = nullptr;
    if (!wholeGrid) {
      for (auto* node = fSelection.FirstNode(); node; node = node->fNext)
        if (node->fElement->ContainsCell(fCurrentCol, fCurrentRow)) {
          holder = node->fElement;
          if (forward) break;
        }
      if (!holder) holder = forward ? fSelection.GetFirst() : fSelection.GetLast();
      bounds.Set(holder->fLeft, holder->fTop, std::min(holder->fRight, fShownColCount),
                 std::min(holder->fBottom, fShownRowCount));
    }
    sLONG& innerStart = alongRow ? bounds.fLeft : bounds.fTop;
    sLONG& innerEnd = alongRow ? bounds.fRight : bounds.fBottom;
    sLONG& outerStart = alongRow ? bounds.fTop : bounds.fLeft;
    sLONG& outerEnd = alongRow ? bounds.fBottom : bounds.fRight;
    sLONG inner = alongRow ? fCurrentCol : fCurrentRow, outer = alongRow ? fCurrentRow : fCurrentCol;
    auto move = [&](bool columns, sLONG from, sLONG low, sLONG high) -> sLONG {
      const sLONG n = step(columns, from, high);
      return n >= low ? n : 0;
    };
    sLONG next = move(alongRow, inner, innerStart, innerEnd);
    if (next) {
      inner = next;
    } else {
      const sLONG wrapped = move(!alongRow, outer, outerStart, outerEnd);
      if (wrapped) {
        outer = wrapped;
        inner = forward ? move(alongRow, innerStart - 1, innerStart, innerEnd) : move(alongRow, innerEnd + 1, innerStart, innerEnd);
      } else if (wholeGrid) {
        outer = forward ? move(!alongRow, outerStart - 1, outerStart, outerEnd) : move(!alongRow, outerEnd + 1, outerStart, outerEnd);
        inner = forward ? move(alongRow, innerStart - 1, innerStart, innerEnd) : move(alongRow, innerEnd + 1, innerStart, innerEnd);
      } else {
        // On to the next range of the list (the first after the last), at its first (last) cell.
        auto* node = fSelection.FirstNode();
        while (node && node->fElement != holder) node = node->fNext;
        auto* other = node ? (forward ? node->fNext : node->fPrevious) : nullptr;
        if (!other) other = forward ? fSelection.FirstNode() : fSelection.LastNode();
        const VCellRange& r = *other->fElement;
        const sLONG right = std::min(r.fRight, fShownColCount), bottom = std::min(r.fBottom, fShownRowCount);
        inner = alongRow ? (forward ? r.fLeft : right) : (forward ? r.fTop : bottom);
        outer = alongRow ? (forward ? r.fTop : bottom) : (forward ? r.fLeft : right);
      }
    }
    const sLONG column = alongRow ? inner : outer, row = alongRow ? outer : inner;
    if (column && row) {
      if (!wholeGrid) ShowCellInPane(column, row);
      SetCurrentCellEx(column, row, false, mode);
    }
  } else {
    if (mode) MoveCurrentCell(-1, -1);
    else SetCurrentCell(-1, -1);
  }
  if (scroll) ScrollToCurrentCell(0, true, mode);
}

}  // namespace oldbox
