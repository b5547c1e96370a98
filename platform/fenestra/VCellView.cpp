#include "platform/fenestra/VCellView.h"

#include <algorithm>
#include <cmath>

#include "platform/fenestra/VCellColumnSizer.h"
#include "platform/fenestra/VWindow.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/winsys/WindowServerKeys.h"

namespace nexa {

namespace {
const VColor kHeaderFill(236, 236, 236);
const VColor kHeaderLine(180, 180, 180);
const VColor kFooterFill(245, 245, 245);
const VColor kWhite(255, 255, 255);
const VColor kBlack(0, 0, 0);
}  // namespace

VCellView::VCellView(const VRect& bounds, sLONG colCount, sLONG rowCount, bool colHeaders, bool colFooters)
    : VView(bounds), fHeaders(colHeaders), fFooters(colFooters), fGridColor(0xAA, 0xAA, 0xAA) {
  SetAcceptsFocus(true);
  for (sLONG role = 0; role < 3; ++role) {
    for (sLONG group = 0; group < 2; ++group) {
      fPanes[role][group] =
          VRefPtr<VCellScrolledView>::Adopt(new VCellScrolledView(this, ECellPaneRole(role), group));
      AddChild(fPanes[role][group].Get());
    }
  }
  fVBar = VRefPtr<VScrollBar>::Adopt(new VScrollBar(VRect(), true));
  fVBar->SetAction([this](sLONG value) {
    if (!fSettingBars) ScrollTo(fScrollX, value);
  });
  fHBar = VRefPtr<VScrollBar>::Adopt(new VScrollBar(VRect(), false));
  fHBar->SetAction([this](sLONG value) {
    if (!fSettingBars) ScrollTo(value, fScrollY);
  });
  AddChild(fVBar.Get());
  AddChild(fHBar.Get());
  for (sLONG i = 0; i < std::max<sLONG>(colCount, 0); ++i) fColumns.push_back(VRefPtr<VCellColumn>::Adopt(new VCellColumn()));
  fRowCount = std::max<sLONG>(rowCount, 0);
  fSelectedRows.assign(size_t(fRowCount), 0);
  Relayout();
}

void VCellView::ReplacePane(ECellPaneRole role, sLONG group, VCellScrolledView* pane) {
  if (!pane || group < 0 || group > 1) return;
  VRefPtr<VCellScrolledView>& slot = fPanes[sLONG(role)][group];
  if (slot) {
    slot->fCellView = nullptr;
    RemoveChild(slot.Get());
  }
  slot = VRefPtr<VCellScrolledView>(pane);
  AddChild(pane);
  Relayout();
}

VCellView::~VCellView() {
  for (auto& role : fPanes)
    for (auto& pane : role) pane->fCellView = nullptr;
}

// ---- Columns

VCellColumn* VCellView::GetColumn(sLONG col) const {
  return col >= 1 && col <= GetColumnCount() ? fColumns[size_t(col - 1)].Get() : nullptr;
}

VCellColumn* VCellView::DoCreateColumn() { return new VCellColumn(); }

VDragger* VCellView::DoCreateColumnSizer(VCellScrolledView* pane, sLONG col) { return new VCellColumnSizer(pane, col); }

void VCellView::InsertColumns(sLONG position, sLONG count) {
  if (count <= 0) return;
  position = std::clamp<sLONG>(position, 1, GetColumnCount() + 1);
  const bool locked = position <= GetLockedColumnCount();
  for (sLONG i = 0; i < count; ++i) {
    VRefPtr<VCellColumn> column = VRefPtr<VCellColumn>::Adopt(DoCreateColumn());
    column->SetGroup(locked ? 0 : 1);
    fColumns.insert(fColumns.begin() + (position - 1 + i), column);
  }
  if (fCurrentCol >= position) fCurrentCol += count;
  DoColsWidthChanged(true);
}

void VCellView::DeleteColumns(sLONG position, sLONG count) {
  const sLONG n = GetColumnCount();
  if (position < 1 || position > n || count == 0) return;
  if (count < 0 || position + count - 1 > n) count = n - position + 1;
  for (sLONG c = position; c < position + count; ++c) {
    fColumns[size_t(c - 1)]->ForEachCell([](sLONG, VCell* cell) {
      if (VFrame* frame = cell->GetFrame()) frame->Destroy();
    });
    fColumns[size_t(c - 1)]->DisposeCells();
  }
  fColumns.erase(fColumns.begin() + (position - 1), fColumns.begin() + (position - 1 + count));
  if (fCurrentCol >= position + count)
    fCurrentCol -= count;
  else if (fCurrentCol >= position)
    fCurrentCol = 0;
  DoColsWidthChanged(true);
}

void VCellView::MoveColumn(sLONG from, sLONG to) {
  const sLONG n = GetColumnCount();
  if (from < 1 || from > n || to < 1 || to > n || from == to) return;
  const sLONG locked = GetLockedColumnCount();
  VRefPtr<VCellColumn> moved = fColumns[size_t(from - 1)];
  fColumns.erase(fColumns.begin() + (from - 1));
  fColumns.insert(fColumns.begin() + (to - 1), moved);
  // The locked area keeps its number of columns: whatever now stands there is locked.
  SetLockedColumnCount(locked);
  if (fCurrentCol == from)
    fCurrentCol = to;
  else if (from < fCurrentCol && fCurrentCol <= to)
    --fCurrentCol;
  else if (to <= fCurrentCol && fCurrentCol < from)
    ++fCurrentCol;
  DoColsWidthChanged(true);
}

GReal VCellView::GetColumnWidth(sLONG col) const {
  const VCellColumn* column = GetColumn(col);
  return column ? column->GetWidth() : 0;
}

void VCellView::SetColumnWidth(sLONG col, GReal width, bool redraw) {
  VCellColumn* column = GetColumn(col);
  if (!column || column->GetWidth() == width) return;
  const GReal before = column->GetWidth();
  if (column->SetWidth(width) == before) return;
  DoColsWidthChanged(redraw);
}

void VCellView::SetColumnVisible(sLONG col, bool visible) {
  VCellColumn* column = GetColumn(col);
  if (!column || column->IsVisible() == visible) return;
  column->SetVisible(visible);
  DoColsWidthChanged(true);
}

void VCellView::SetLockedColumnCount(sLONG count) {
  count = std::clamp<sLONG>(count, 0, GetColumnCount());
  bool changed = false;
  for (sLONG c = 1; c <= GetColumnCount(); ++c) {
    const sLONG group = c <= count ? 0 : 1;
    if (fColumns[size_t(c - 1)]->GetGroup() != group) {
      fColumns[size_t(c - 1)]->SetGroup(group);
      changed = true;
    }
  }
  if (changed) DoColsWidthChanged(true);
}

sLONG VCellView::GetLockedColumnCount() const {
  return sLONG(std::count_if(fColumns.begin(), fColumns.end(), [](const auto& c) { return c->GetGroup() == 0; }));
}

GReal VCellView::GetCVColLeft(sLONG col, sLONG group) const {
  const VCellColumn* column = GetColumn(col);
  if (!column) return 0;
  if (group < 0) group = column->GetGroup();
  GReal left = 0;
  for (sLONG c = 1; c < col; ++c) {
    const VCellColumn* before = fColumns[size_t(c - 1)].Get();
    if (before->GetGroup() == group && before->IsVisible()) left += before->GetWidth();
  }
  return left;
}

GReal VCellView::GetGroupWidth(sLONG group) const {
  GReal width = 0;
  for (const auto& c : fColumns)
    if (c->GetGroup() == group && c->IsVisible()) width += c->GetWidth();
  return width;
}

sLONG VCellView::GetColumnAt(GReal x, sLONG group) const {
  if (x < 0) return 0;
  GReal left = 0;
  for (sLONG c = 1; c <= GetColumnCount(); ++c) {
    const VCellColumn* column = fColumns[size_t(c - 1)].Get();
    if (column->GetGroup() != group || !column->IsVisible()) continue;
    if (x < left + column->GetWidth()) return c;
    left += column->GetWidth();
  }
  return 0;
}

void VCellView::DoColsWidthChanged(bool redraw) {
  Relayout();
  if (!redraw) return;
  Invalidate();
}

// ---- Rows

void VCellView::RebuildShownRows() const {
  if (!fShownRowsDirty) return;
  fShownRows.clear();
  for (sLONG r = 1; r <= fRowCount; ++r)
    if (!fHiddenRows[size_t(r - 1)]) fShownRows.push_back(r);
  fShownRowsDirty = false;
}

sLONG VCellView::ShownRowCount() const {
  if (fHiddenRows.empty()) return fRowCount;
  RebuildShownRows();
  return sLONG(fShownRows.size());
}

sLONG VCellView::ShownIndexOf(sLONG row) const {
  if (fHiddenRows.empty()) return row - 1;
  RebuildShownRows();
  return sLONG(std::lower_bound(fShownRows.begin(), fShownRows.end(), row) - fShownRows.begin());
}

sLONG VCellView::ShownRowAt(sLONG index) const {
  if (fHiddenRows.empty()) return index + 1;
  RebuildShownRows();
  return fShownRows[size_t(index)];
}

sLONG VCellView::StepRow(sLONG row, sLONG delta) const {
  const sLONG count = ShownRowCount();
  if (count == 0) return 0;
  sLONG index = IsRowVisible(row) ? ShownIndexOf(row) : (delta > 0 ? -1 : count);
  index = std::clamp<sLONG>(index + delta, 0, count - 1);
  return ShownRowAt(index);
}

void VCellView::SetRowCount(sLONG count) {
  count = std::max<sLONG>(count, 0);
  if (count < fRowCount)
    DeleteRows(count + 1, fRowCount - count);
  else if (count > fRowCount)
    InsertRows(fRowCount + 1, count - fRowCount);
}

void VCellView::InsertRows(sLONG row, sLONG count) {
  if (count <= 0) return;
  row = std::clamp<sLONG>(row, 1, fRowCount + 1);
  for (auto& c : fColumns) c->InsertRows(row, count);
  if (!fHiddenRows.empty()) fHiddenRows.insert(fHiddenRows.begin() + (row - 1), size_t(count), 0);
  fSelectedRows.insert(fSelectedRows.begin() + (row - 1), size_t(count), 0);
  fRowCount += count;
  if (fCurrentRow >= row) fCurrentRow += count;
  if (fAnchorRow >= row) fAnchorRow += count;
  fShownRowsDirty = true;
  DoRowsHeightChanged(true);
}

void VCellView::DeleteRows(sLONG row, sLONG count) {
  if (row < 1 || row > fRowCount || count <= 0) return;
  count = std::min(count, fRowCount - row + 1);
  for (auto& c : fColumns) {
    c->ForEachCell([row, count](sLONG r, VCell* cell) {
      if (r >= row && r < row + count && cell->GetFrame()) cell->GetFrame()->Destroy();
    });
    c->DeleteRows(row, count);
  }
  if (!fHiddenRows.empty()) fHiddenRows.erase(fHiddenRows.begin() + (row - 1), fHiddenRows.begin() + (row - 1 + count));
  fSelectedRows.erase(fSelectedRows.begin() + (row - 1), fSelectedRows.begin() + (row - 1 + count));
  fRowCount -= count;
  auto shift = [row, count](sLONG& r) {
    if (r >= row + count)
      r -= count;
    else if (r >= row)
      r = 0;
  };
  shift(fCurrentRow);
  shift(fAnchorRow);
  fShownRowsDirty = true;
  DoRowsHeightChanged(true);
}

void VCellView::SetRowHeight(GReal height, bool redraw) {
  height = std::max<GReal>(std::floor(height), 1);
  if (height == fRowHeight) return;
  fRowHeight = height;
  DoRowsHeightChanged(redraw);
}

void VCellView::DoRowsHeightChanged(bool redraw) {
  ClampScroll();
  UpdateScrollBars();
  PlaceCellFrames();
  if (redraw)
    for (auto& pane : fPanes[sLONG(ECellPaneRole::Body)]) pane->Invalidate();
}

void VCellView::SetRowVisible(sLONG row, bool visible) {
  if (row < 1 || row > fRowCount || IsRowVisible(row) == visible) return;
  if (fHiddenRows.empty()) fHiddenRows.assign(size_t(fRowCount), 0);
  fHiddenRows[size_t(row - 1)] = visible ? 0 : 1;
  if (std::none_of(fHiddenRows.begin(), fHiddenRows.end(), [](uint8_t h) { return h != 0; })) fHiddenRows.clear();
  fShownRowsDirty = true;
  DoRowsHeightChanged(true);
}

bool VCellView::IsRowVisible(sLONG row) const {
  if (row < 1 || row > fRowCount) return false;
  return fHiddenRows.empty() || !fHiddenRows[size_t(row - 1)];
}

GReal VCellView::GetRowTop(sLONG row) const {
  if (!IsRowVisible(row)) return -1;
  return ShownIndexOf(row) * fRowHeight;
}

sLONG VCellView::GetRowAt(GReal y) const {
  if (y < 0) return 0;
  const sLONG index = sLONG(std::floor(y / fRowHeight));
  return index < ShownRowCount() ? ShownRowAt(index) : 0;
}

GReal VCellView::GetRowsHeight() const { return ShownRowCount() * fRowHeight; }

// ---- Headers and footers

void VCellView::SetColHeadersVisible(bool visible) {
  if (visible == fHeaders) return;
  fHeaders = visible;
  Relayout();
}

void VCellView::SetColHeaderHeight(GReal height) {
  fHeaderHeight = std::max<GReal>(height, 0);
  Relayout();
}

void VCellView::SetColFootersVisible(bool visible) {
  if (visible == fFooters) return;
  fFooters = visible;
  Relayout();
}

void VCellView::SetColFooterHeight(GReal height) {
  fFooterHeight = std::max<GReal>(height, 0);
  Relayout();
}

// ---- Geometry

VCellScrolledView* VCellView::GetPane(ECellPaneRole role, sLONG group) const {
  return group == 0 || group == 1 ? fPanes[sLONG(role)][group].Get() : nullptr;
}

bool VCellView::FindCell(const VCellScrolledView* pane, const VPoint& panePoint, sLONG& col, sLONG& row) const {
  col = GetColumnAt(panePoint.GetX() + pane->GetOffsetX(), pane->GetGroup());
  row = pane->GetRole() == ECellPaneRole::Body ? GetRowAt(panePoint.GetY() + pane->GetOffsetY()) : 0;
  return col != 0 && (row != 0 || pane->GetRole() != ECellPaneRole::Body);
}

VRect VCellView::GetCellRect(sLONG col, sLONG row) const {
  const VCellColumn* column = GetColumn(col);
  if (!column) return VRect();
  const GReal x = GetCVColLeft(col) - (column->GetGroup() == 1 ? fScrollX : 0);
  return VRect(x, GetRowTop(row) - fScrollY, column->GetWidth(), fRowHeight);
}

void VCellView::DoBoundsChanged(const VRect&) { Relayout(); }

void VCellView::Relayout() {
  const GReal w = GetBounds().GetWidth(), h = GetBounds().GetHeight();
  const GReal vb = fVBarShown ? VScrollBar::kThickness : 0, hb = fHBarShown ? VScrollBar::kThickness : 0;
  const GReal top = fHeaders ? fHeaderHeight : 0, bottom = fFooters ? fFooterHeight : 0;
  const GReal locked = std::min(GetGroupWidth(0), std::max<GReal>(w - vb, 0));
  const GReal bodyH = std::max<GReal>(h - top - bottom - hb, 0);
  const GReal scrollW = std::max<GReal>(w - vb - locked, 0);
  const GReal xs[2] = {0, locked}, ws[2] = {locked, scrollW};
  const GReal ys[3] = {top, 0, top + bodyH}, hs[3] = {bodyH, top, bottom};
  for (sLONG role = 0; role < 3; ++role) {
    for (sLONG group = 0; group < 2; ++group) {
      VCellScrolledView* pane = fPanes[role][group].Get();
      pane->SetBounds(VRect(xs[group], ys[role], ws[group], hs[role]));
      const GReal virtualW = GetGroupWidth(group);
      const GReal virtualH = role == sLONG(ECellPaneRole::Body) ? GetRowsHeight() : hs[role];
      if (virtualW != pane->GetVirtualWidth() || virtualH != pane->GetVirtualHeight())
        pane->SetVirtualSizeBy(virtualW - pane->GetVirtualWidth(), virtualH - pane->GetVirtualHeight());
      pane->SetVisible(ws[group] > 0 && hs[role] > 0);
    }
  }
  fVBar->SetBounds(VRect(w - vb, top, vb, bodyH));
  fVBar->SetVisible(fVBarShown);
  fHBar->SetBounds(VRect(locked, h - hb, scrollW, hb));
  fHBar->SetVisible(fHBarShown);
  ClampScroll();
  UpdateScrollBars();
  PlaceCellFrames();
  Invalidate();
}

// ---- Scrolling

void VCellView::ClampScroll() {
  const VRect body = fPanes[0][1]->GetBounds();
  const GReal maxX = std::max<GReal>(GetGroupWidth(1) - body.GetWidth(), 0);
  const GReal maxY = std::max<GReal>(GetRowsHeight() - body.GetHeight(), 0);
  fScrollX = std::clamp<GReal>(fScrollX, 0, maxX);
  fScrollY = std::clamp<GReal>(fScrollY, 0, maxY);
}

void VCellView::UpdateScrollBars() {
  const VRect body = fPanes[0][1]->GetBounds();
  const GReal bodyH = fPanes[0][0]->GetBounds().GetHeight();
  fSettingBars = true;
  fVBar->SetRange(sLONG(std::max<GReal>(GetRowsHeight() - bodyH, 0)), sLONG(bodyH));
  fVBar->SetValue(sLONG(fScrollY));
  fHBar->SetRange(sLONG(std::max<GReal>(GetGroupWidth(1) - body.GetWidth(), 0)), sLONG(body.GetWidth()));
  fHBar->SetValue(sLONG(fScrollX));
  fSettingBars = false;
}

void VCellView::SetScrollBarsVisible(bool vertical, bool horizontal) {
  if (vertical == fVBarShown && horizontal == fHBarShown) return;
  fVBarShown = vertical;
  fHBarShown = horizontal;
  Relayout();
}

void VCellView::ScrollTo(GReal x, GReal y) {
  const GReal oldX = fScrollX, oldY = fScrollY;
  fScrollX = std::floor(x);
  fScrollY = std::floor(y);
  ClampScroll();
  const GReal dx = fScrollX - oldX, dy = fScrollY - oldY;
  if (dx == 0 && dy == 0) return;
  const GReal newX = fScrollX, newY = fScrollY;
  // What waits to be drawn is drawn where it stands now, before the pixels move.
  fScrollX = oldX;
  fScrollY = oldY;
  PrepareFrameScroll(this);
  fScrollX = newX;
  fScrollY = newY;
  PlaceCellFrames();
  UpdateScrollBars();
  ScrollFramePixels(fPanes[sLONG(ECellPaneRole::Body)][1].Get(), dx, dy);
  ScrollFramePixels(fPanes[sLONG(ECellPaneRole::Body)][0].Get(), 0, dy);
  ScrollFramePixels(fPanes[sLONG(ECellPaneRole::ColHeader)][1].Get(), dx, 0);
  ScrollFramePixels(fPanes[sLONG(ECellPaneRole::ColFooter)][1].Get(), dx, 0);
  DoScrolled(dx, dy);
}

void VCellView::Scroll(sLONG horizontal, sLONG vertical, sLONG unit, bool redraw) {
  GReal x = fScrollX + horizontal, y = fScrollY + vertical;
  if (unit == kCellScrollCells) {
    x = fScrollX;
    if (horizontal != 0) {
      // From the column at the left edge, that many visible scrolling columns on.
      std::vector<GReal> lefts;
      GReal left = 0;
      for (const auto& c : fColumns) {
        if (c->GetGroup() != 1 || !c->IsVisible()) continue;
        lefts.push_back(left);
        left += c->GetWidth();
      }
      if (!lefts.empty()) {
        const auto at = std::upper_bound(lefts.begin(), lefts.end(), fScrollX) - lefts.begin() - 1;
        const sLONG index = std::clamp<sLONG>(sLONG(at) + horizontal, 0, sLONG(lefts.size()) - 1);
        x = lefts[size_t(index)];
      }
    }
    y = fScrollY;
    if (vertical != 0 && ShownRowCount() > 0) {
      const sLONG index = std::clamp<sLONG>(sLONG(std::floor(fScrollY / fRowHeight)) + vertical, 0, ShownRowCount() - 1);
      y = index * fRowHeight;
    }
  }
  if (redraw) {
    ScrollTo(x, y);
    return;
  }
  fScrollX = std::floor(x);
  fScrollY = std::floor(y);
  ClampScroll();
  PlaceCellFrames();
  UpdateScrollBars();
}

sLONG VCellView::VisibleBodyRows() const {
  return std::max<sLONG>(sLONG(fPanes[0][0]->GetBounds().GetHeight() / fRowHeight), 1);
}

void VCellView::RevealCell(sLONG col, sLONG row) {
  GReal x = fScrollX, y = fScrollY;
  const GReal bodyH = fPanes[0][0]->GetBounds().GetHeight();
  const GReal top = GetRowTop(row);
  if (top >= 0) {
    if (top < y)
      y = top;
    else if (top + fRowHeight > y + bodyH)
      y = top + fRowHeight - bodyH;
  }
  const VCellColumn* column = GetColumn(col);
  if (column && column->GetGroup() == 1 && column->IsVisible()) {
    const GReal left = GetCVColLeft(col), paneW = fPanes[0][1]->GetBounds().GetWidth();
    if (left < x)
      x = left;
    else if (left + column->GetWidth() > x + paneW)
      x = std::min(left, left + column->GetWidth() - paneW);
  }
  ScrollTo(x, y);
}

bool VCellView::DoMouseWheel(VMouseEvent* event) {
  GReal across = event->GetWheelDeltaX(), down = event->GetWheelDeltaY();
  if (across == 0 && event->IsShiftKeyDown()) std::swap(across, down);
  if (across == 0 && down == 0) return false;
  ScrollTo(fScrollX + across * kLinesPerWheelStep * fHScrollStep, fScrollY + down * kLinesPerWheelStep * fRowHeight);
  return true;
}

// ---- Selection

void VCellView::SetCellSelectionMode(sLONG mode) {
  if (mode < kCellSelectNone || mode > kCellSelectRows) mode = kCellSelectRows;
  if (mode == fSelectionMode) return;
  fSelectionMode = mode;
  ClearSelection();
  Invalidate();
}

bool VCellView::IsRowSelected(sLONG row) const {
  return row >= 1 && row <= fRowCount && fSelectedRows[size_t(row - 1)] != 0;
}

bool VCellView::IsCellSelected(sLONG col, sLONG row) const {
  switch (fSelectionMode) {
    case kCellSelectOneCell:
      return col != 0 && col == fCurrentCol && row == fCurrentRow;
    case kCellSelectOneRow:
    case kCellSelectRows:
      return IsRowSelected(row);
    default:
      return false;
  }
}

void VCellView::InvalidateRow(sLONG row) {
  if (!IsRowVisible(row)) return;
  for (auto& pane : fPanes[sLONG(ECellPaneRole::Body)]) {
    const VRect r(0, GetRowTop(row) - fScrollY, pane->GetBounds().GetWidth(), fRowHeight);
    if (r.GetBottom() > 0 && r.GetY() < pane->GetBounds().GetHeight()) pane->InvalidateRect(r);
  }
}

void VCellView::SelectRows(sLONG first, sLONG last) {
  if (fSelectionMode != kCellSelectOneRow && fSelectionMode != kCellSelectRows) return;
  if (first > last) std::swap(first, last);
  first = std::max<sLONG>(first, 1);
  last = std::min(last, fRowCount);
  if (fSelectionMode == kCellSelectOneRow) first = last;
  bool changed = false;
  for (sLONG r = 1; r <= fRowCount; ++r) {
    const uint8_t want = r >= first && r <= last ? 1 : 0;
    if (fSelectedRows[size_t(r - 1)] == want) continue;
    fSelectedRows[size_t(r - 1)] = want;
    InvalidateRow(r);
    changed = true;
  }
  if (changed) DoSelectionChanged();
}

void VCellView::SelectRow(sLONG row, bool extend) {
  if (row < 1 || row > fRowCount) return;
  if (extend && fSelectionMode == kCellSelectRows && fAnchorRow >= 1) {
    SelectRows(fAnchorRow, row);
    return;
  }
  fAnchorRow = row;
  SelectRows(row, row);
}

void VCellView::ToggleRow(sLONG row) {
  if (row < 1 || row > fRowCount) return;
  if (fSelectionMode == kCellSelectOneRow) {
    if (IsRowSelected(row))
      ClearSelection();
    else
      SelectRow(row);
    return;
  }
  if (fSelectionMode != kCellSelectRows) return;
  fSelectedRows[size_t(row - 1)] ^= 1;
  fAnchorRow = row;
  InvalidateRow(row);
  DoSelectionChanged();
}

void VCellView::ClearSelection() {
  bool changed = false;
  for (sLONG r = 1; r <= fRowCount; ++r) {
    if (!fSelectedRows[size_t(r - 1)]) continue;
    fSelectedRows[size_t(r - 1)] = 0;
    InvalidateRow(r);
    changed = true;
  }
  fAnchorRow = 0;
  if (changed) DoSelectionChanged();
}

void VCellView::GetSelectedRows(std::vector<sLONG>& out) const {
  out.clear();
  for (sLONG r = 1; r <= fRowCount; ++r)
    if (fSelectedRows[size_t(r - 1)]) out.push_back(r);
}

void VCellView::SetCurrentCell(sLONG col, sLONG row) {
  if (col < 0 || col > GetColumnCount()) col = 0;
  if (row < 0 || row > fRowCount) row = 0;
  if (col == fCurrentCol && row == fCurrentRow) return;
  const sLONG oldRow = fCurrentRow;
  fCurrentCol = col;
  fCurrentRow = row;
  InvalidateRow(oldRow);
  InvalidateRow(row);
  DoCurrentCellChanged();
  if (fSelectionMode == kCellSelectOneCell) DoSelectionChanged();
}

// ---- Cells

VCell* VCellView::GetCell(sLONG col, sLONG row) const {
  const VCellColumn* column = GetColumn(col);
  return column ? column->GetCell(row) : nullptr;
}

VCell* VCellView::DoCreateVCell(sLONG, sLONG) { return new VCell(); }

VCell* VCellView::GetOrCreateCell(sLONG col, sLONG row) {
  VCellColumn* column = GetColumn(col);
  if (!column || row < 1 || row > fRowCount) return nullptr;
  if (VCell* cell = column->GetCell(row)) return cell;
  VRefPtr<VCell> cell = VRefPtr<VCell>::Adopt(DoCreateVCell(col, row));
  column->SetCell(row, cell.Get());
  return cell.Get();
}

void VCellView::RemoveFrameFromCells(VFrame* frame) {
  if (!frame) return;
  for (auto& c : fColumns)
    c->ForEachCell([frame](sLONG, VCell* cell) {
      if (cell->GetFrame() == frame) cell->SetFrame(nullptr);
    });
  for (auto& pane : fPanes[sLONG(ECellPaneRole::Body)])
    if (frame->GetParent() == pane.Get()) pane->RemoveChild(frame);
}

void VCellView::SetCellFrame(sLONG col, sLONG row, VFrame* frame) {
  VRefPtr<VFrame> keep(frame);
  RemoveFrameFromCells(frame);
  VCell* cell = frame ? GetOrCreateCell(col, row) : GetCell(col, row);
  if (!cell) return;
  if (VFrame* old = cell->GetFrame()) RemoveFrameFromCells(old);
  cell->SetFrame(frame);
  if (frame) fPanes[sLONG(ECellPaneRole::Body)][GetColumn(col)->GetGroup()]->AddChild(frame);
  PlaceCellFrames();
}

void VCellView::PlaceCellFrames() {
  for (sLONG c = 1; c <= GetColumnCount(); ++c) {
    const VCellColumn* column = fColumns[size_t(c - 1)].Get();
    column->ForEachCell([&](sLONG row, VCell* cell) {
      VFrame* frame = cell->GetFrame();
      if (!frame) return;
      VRect r = GetCellRect(c, row);
      // A cell that does not show keeps its frame out of sight.
      if (!column->IsVisible() || !IsRowVisible(row)) r.SetPosTo(-100000, -100000);
      if (r.GetWidth() != frame->GetBounds().GetWidth() || r.GetHeight() != frame->GetBounds().GetHeight())
        frame->SetBounds(r);
      else
        frame->SetBoundsQuietly(r);
    });
  }
}

// ---- Look and painting

VFont* VCellView::GetFont() const {
  if (!fFont) fFont = VRefPtr<VFont>::Adopt(VFont::RetainFont(VString("Arial"), 0, 12));
  return fFont.Get();
}

void VCellView::SetFont(VFont* font) {
  fFont = VRefPtr<VFont>(font);
  Invalidate();
}

void VCellView::SetGridLines(bool horizontal, bool vertical) {
  fHLines = horizontal;
  fVLines = vertical;
  Invalidate();
}

const VColor& VCellView::GetHeaderColor() { return kHeaderFill; }
const VColor& VCellView::GetFooterColor() { return kFooterFill; }

const VColor& VCellView::GetSelectionColor() {
  static const VColor color(51, 120, 214);
  return color;
}

VString VCellView::DoGetCellText(sLONG col, sLONG row) const {
  const VCell* cell = GetCell(col, row);
  return cell ? cell->GetText() : VString();
}

void VCellView::DoPaintCell(VGraphicContext* gc, VCellScrolledView*, sLONG col, sLONG row, const VRect& rect) {
  const bool selected = row != 0 && IsCellSelected(col, row);
  gc->SetFillColor(selected ? GetSelectionColor() : kWhite);
  gc->FillRect(rect);
  if (row != 0) {
    const VString text = DoGetCellText(col, row);
    if (!text.IsEmpty()) {
      gc->SetTextColor(selected ? kWhite : kBlack);
      VRect box = rect;
      box.Inset(4, 0);
      gc->DrawTextBox(text, AL_LEFT, AL_CENTER, box);
    }
  }
  gc->SetFillColor(fGridColor);
  if (fVLines) gc->FillRect(VRect(rect.GetRight() - 1, rect.GetY(), 1, rect.GetHeight()));
  if (fHLines) gc->FillRect(VRect(rect.GetX(), rect.GetBottom() - 1, rect.GetWidth(), 1));
  // The current cell of a focused view shows its frame.
  if (row != 0 && col == fCurrentCol && row == fCurrentRow && fSelectionMode == kCellSelectOneCell && IsFocused()) {
    gc->SetFillColor(kBlack);
    gc->FillRect(VRect(rect.GetX(), rect.GetY(), rect.GetWidth(), 1));
    gc->FillRect(VRect(rect.GetX(), rect.GetBottom() - 2, rect.GetWidth(), 1));
    gc->FillRect(VRect(rect.GetX(), rect.GetY(), 1, rect.GetHeight() - 1));
    gc->FillRect(VRect(rect.GetRight() - 2, rect.GetY(), 1, rect.GetHeight() - 1));
  }
}

void VCellView::DoPaintColHeader(VGraphicContext* gc, VCellScrolledView*, sLONG col, const VRect& rect) {
  gc->SetFillColor(kHeaderFill);
  gc->FillRect(rect);
  gc->SetFillColor(kHeaderLine);
  gc->FillRect(VRect(rect.GetRight() - 1, rect.GetY(), 1, rect.GetHeight()));
  gc->FillRect(VRect(rect.GetX(), rect.GetBottom() - 1, rect.GetWidth(), 1));
  const VCellColumn* column = GetColumn(col);
  if (column && !column->GetHeaderTitle().IsEmpty()) {
    gc->SetTextColor(kBlack);
    VRect box = rect;
    box.Inset(4, 0);
    gc->DrawTextBox(column->GetHeaderTitle(), AL_LEFT, AL_CENTER, box);
  }
}

void VCellView::DoPaintColFooter(VGraphicContext* gc, VCellScrolledView*, sLONG col, const VRect& rect) {
  gc->SetFillColor(kFooterFill);
  gc->FillRect(rect);
  gc->SetFillColor(kHeaderLine);
  gc->FillRect(VRect(rect.GetX(), rect.GetY(), rect.GetWidth(), 1));
  gc->FillRect(VRect(rect.GetRight() - 1, rect.GetY(), 1, rect.GetHeight()));
  const VCellColumn* column = GetColumn(col);
  if (column && !column->GetFooterTitle().IsEmpty()) {
    gc->SetTextColor(kBlack);
    VRect box = rect;
    box.Inset(4, 0);
    gc->DrawTextBox(column->GetFooterTitle(), AL_LEFT, AL_CENTER, box);
  }
}

void VCellView::DoDraw(VGraphicContext* gc, const VRect& updateRect) {
  // What the panes and bars leave: the corners.
  gc->SetFillColor(kHeaderFill);
  gc->FillRect(updateRect);
}

// ---- Mouse and keys

bool VCellView::DoClicInCell(VCellScrolledView*, sLONG col, sLONG row, VMouseEvent* event) {
  TakeFocus();
  if (event->GetButton() != VMouseEvent::kMainButton) {
    // A contextual click acts on the row under it; the menu is the owner's.
    if ((fSelectionMode == kCellSelectOneRow || fSelectionMode == kCellSelectRows) && !IsRowSelected(row))
      SelectRow(row);
    return false;
  }
  const bool toggle = event->IsControlKeyDown() || (event->GetModifiers() & kWSModMeta);
  switch (fSelectionMode) {
    case kCellSelectOneRow:
      if (toggle)
        ToggleRow(row);
      else
        SelectRow(row);
      break;
    case kCellSelectRows:
      if (event->IsShiftKeyDown())
        SelectRow(row, true);
      else if (toggle)
        ToggleRow(row);
      else
        SelectRow(row);
      break;
    default:
      break;
  }
  SetCurrentCell(col, row);
  return true;
}

bool VCellView::DoClicInColHeader(VCellScrolledView*, sLONG, VMouseEvent*) { return false; }
bool VCellView::DoClicInColFooter(VCellScrolledView*, sLONG, VMouseEvent*) { return false; }

void VCellView::DoDragInCell(VCellScrolledView*, sLONG col, sLONG row, VMouseEvent*) {
  if (fSelectionMode == kCellSelectRows)
    SelectRow(row, true);
  else if (fSelectionMode == kCellSelectOneRow)
    SelectRow(row);
  SetCurrentCell(col, row);
  RevealCell(col, row);
}

bool VCellView::DoKeyDown(VKeyEvent* event) {
  const uLONG key = event->GetKeyCode();
  const bool rowModes = fSelectionMode == kCellSelectOneRow || fSelectionMode == kCellSelectRows;
  if (key == kKeyLeft || key == kKeyRight) {
    const sLONG step = key == kKeyLeft ? -1 : 1;
    if (rowModes) {
      Scroll(step, 0, kCellScrollCells);
      return true;
    }
    // The next visible column that way.
    sLONG col = fCurrentCol;
    for (sLONG c = fCurrentCol + step; c >= 1 && c <= GetColumnCount(); c += step) {
      if (fColumns[size_t(c - 1)]->IsVisible()) {
        col = c;
        break;
      }
    }
    if (col == 0) col = GetColumnCount() > 0 ? 1 : 0;
    SetCurrentCell(col, fCurrentRow ? fCurrentRow : StepRow(0, 1));
    RevealCell(fCurrentCol, fCurrentRow);
    return true;
  }
  const sLONG from = fCurrentRow;
  sLONG row;
  switch (key) {
    case kKeyUp: row = StepRow(from, -1); break;
    case kKeyDown: row = StepRow(from, 1); break;
    case kKeyPageUp: row = StepRow(from, -std::max<sLONG>(VisibleBodyRows() - 1, 1)); break;
    case kKeyPageDown: row = StepRow(from, std::max<sLONG>(VisibleBodyRows() - 1, 1)); break;
    case kKeyHome: row = StepRow(0, 1); break;
    case kKeyEnd: row = StepRow(0, -1); break;
    default: return false;
  }
  if (row == 0) return true;
  if (rowModes) SelectRow(row, event->IsShiftKeyDown());
  sLONG col = fCurrentCol;
  if (col == 0)
    for (sLONG c = 1; c <= GetColumnCount() && col == 0; ++c)
      if (fColumns[size_t(c - 1)]->IsVisible()) col = c;
  SetCurrentCell(col, row);
  RevealCell(0, row);
  return true;
}

}  // namespace nexa
