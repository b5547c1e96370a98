#include "legacy/toolbox/views/VPaneSplitter.h"

#include <algorithm>
#include <cmath>

#include "legacy/toolbox/graphics/VLookHandler.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/graphics/VPolygon.h"
#include "legacy/toolbox/views/VClic.h"
#include "legacy/toolbox/views/VScrollBar.h"
#include "legacy/toolbox/views/VScrolledView.h"
#include "legacy/toolbox/views/VSplitBars.h"
#include "legacy/toolbox/views/VViewSplitter.h"

namespace oldbox {

using Side = VViewSplitter::Side;

VPaneSplitter::VPaneSplitter(VView* parent) : VView(parent) { fSplitBar = new VMultiSplitBar(this); }

VPaneSplitter::~VPaneSplitter() = default;

void VPaneSplitter::Close() {
  EndDrawBatch();
  VView::Close();
  fPanes.clear();
  fSplitBar = nullptr;
}

// ---- Panes

void VPaneSplitter::InstallFirstPane(VSplittedPane* pane, bool layoutNow) {
  fPaneColumns = fPaneRows = 1;
  fActiveColumn = fActiveRow = 1;
  AddPane(pane);
  pane->SetColumn(1);
  pane->SetRow(1);
  if (layoutNow) RelayoutProportionally(0, 0);
}

void VPaneSplitter::AddPane(VSplittedPane* pane) {
  if (!IsPane(pane)) fPanes.push_back(pane);
}

void VPaneSplitter::RemoveFromPanes(VSplittedPane* pane) {
  fPanes.erase(std::remove(fPanes.begin(), fPanes.end(), pane), fPanes.end());
}

VSplittedPane* VPaneSplitter::GetPane(sLONG column, sLONG row) const {
  for (VSplittedPane* pane : fPanes)
    if (pane->GetColumn() == column && pane->GetRow() == row) return pane;
  return nullptr;
}

bool VPaneSplitter::IsPane(const VFrame* frame) const {
  return std::find(fPanes.begin(), fPanes.end(), frame) != fPanes.end();
}

bool VPaneSplitter::IsActivePane(const VSplittedPane* pane) const {
  return pane && pane->GetColumn() == fActiveColumn && pane->GetRow() == fActiveRow;
}

void VPaneSplitter::SetActivePane(VSplittedPane* pane) {
  if (!pane) return;
  fActiveColumn = pane->GetColumn();
  fActiveRow = pane->GetRow();
}

// ---- Sizes and flags

sLONG VPaneSplitter::GetColumnWidth(sLONG column) const {
  const VSplittedPane* pane = GetPane(column, 1);
  return pane ? sWORD(pane->GetWidth()) : 0;
}

sLONG VPaneSplitter::GetRowHeight(sLONG row) const {
  const VSplittedPane* pane = GetPane(1, row);
  return pane ? sWORD(pane->GetHeight()) : 0;
}

void VPaneSplitter::SetColumnWidth(sLONG column, sLONG width) {
  if (fPaneColumns <= 1 || column < 1 || column > fPaneColumns) return;
  if (column == fPaneColumns) {
    SetColumnWidth(column - 1, GetColumnWidth(column - 1) + GetColumnWidth(column) - width);
    return;
  }
  // The split moves no further than the two neighbours have room for.
  const sLONG own = GetColumnWidth(column);
  width = std::min(std::max(width, 0), own + GetColumnWidth(column + 1));
  const sLONG p = fSplitBar->GetColumnSplit(column);
  fSplitBar->MoveColumnSplit(p, p + width - own);
  LayoutPanes();
}

void VPaneSplitter::SetRowHeight(sLONG row, sLONG height) {
  if (fPaneRows <= 1 || row < 1 || row > fPaneRows) return;
  if (row == fPaneRows) {
    SetRowHeight(row - 1, GetRowHeight(row - 1) + GetRowHeight(row) - height);
    return;
  }
  const sLONG own = GetRowHeight(row);
  height = std::min(std::max(height, 0), own + GetRowHeight(row + 1));
  const sLONG p = fSplitBar->GetRowSplit(row);
  fSplitBar->MoveRowSplit(p, p + height - own);
  LayoutPanes();
}

void VPaneSplitter::SetBarThickness(sLONG thickness) {
  if (thickness == fBarThickness) return;
  fBarThickness = sWORD(thickness);
  LayoutPanes();
}

bool VPaneSplitter::IsColumnFixed(sLONG column) const { return fSplitBar->IsColumnFixed(column); }
bool VPaneSplitter::IsRowFixed(sLONG row) const { return fSplitBar->IsRowFixed(row); }
void VPaneSplitter::SetColumnFixed(sLONG column, bool flag) { fSplitBar->SetColumnFixed(column, flag); }
void VPaneSplitter::SetRowFixed(sLONG row, bool flag) { fSplitBar->SetRowFixed(row, flag); }

bool VPaneSplitter::IsColumnScrollLocked(sLONG column) const {
  const VSplittedPane* pane = GetPane(column, 1);
  return pane && pane->IsHorizontalScrollLocked();
}

bool VPaneSplitter::IsRowScrollLocked(sLONG row) const {
  const VSplittedPane* pane = GetPane(1, row);
  return pane && pane->IsVerticalScrollLocked();
}

void VPaneSplitter::SetColumnScrollLocked(sLONG column, bool flag) {
  if (column > fPaneColumns) return;
  for (VSplittedPane* pane : fPanes)
    if (pane->GetColumn() == column) pane->SetHorizontalScrollLock(flag);
}

void VPaneSplitter::SetRowScrollLocked(sLONG row, bool flag) {
  for (VSplittedPane* pane : fPanes)
    if (pane->GetRow() == row) pane->SetVerticalScrollLock(flag);
}

void VPaneSplitter::ShowHScrollBars(bool show, bool relayout) {
  for (VSplittedPane* pane : fPanes)
    if (pane->GetRow() == fPaneRows) pane->ShowHorizontalBar(show, relayout);
}

void VPaneSplitter::ShowVScrollBars(bool show, bool relayout) {
  for (VSplittedPane* pane : fPanes)
    if (pane->GetColumn() == fPaneColumns) pane->ShowVerticalBar(show, relayout);
}

void VPaneSplitter::SetColumnSplitArea(sLONG column, bool show, bool relayout) {
  for (VSplittedPane* pane : fPanes)
    if (pane->GetColumn() == column) return pane->SetHorizontalSplitArea(show, relayout);
}

void VPaneSplitter::SetRowSplitArea(sLONG row, bool show, bool relayout) {
  for (VSplittedPane* pane : fPanes)
    if (pane->GetRow() == row) return pane->SetVerticalSplitArea(show, relayout);
}

bool VPaneSplitter::IsHScrollBarsVisible() const {
  const VSplittedPane* pane = GetPane(1, fPaneRows);
  return pane && pane->IsHorizontalScrollBarShown();
}

bool VPaneSplitter::IsVScrollBarsVisible() const {
  const VSplittedPane* pane = GetPane(fPaneColumns, 1);
  return pane && pane->IsVerticalScrollBarShown();
}

sLONG VPaneSplitter::ScrollBarThickness() const {
  VLookHandler* look = GetLookHandler();
  return look ? look->GetMetric(2) : 16;
}

void VPaneSplitter::GetSplitLimits(sLONG column, sLONG row, sLONG& left, sLONG& top, sLONG& right, sLONG& bottom) {
  left = top = right = bottom = fMinimumMargin;
  if (column == fPaneColumns && IsVScrollBarsVisible()) right += ScrollBarThickness();
  if (row == fPaneRows && IsHScrollBarsVisible()) bottom += ScrollBarThickness();
}

// ---- Layout

void VPaneSplitter::SetSize(sLONG width, sLONG height, sLONG mode) {
  const sLONG oldWidth = fWidth, oldHeight = fHeight;
  VView::SetSize(width, height, mode);
  if (width != oldWidth || height != oldHeight) RelayoutProportionally(oldWidth, oldHeight);
}

void VPaneSplitter::LayoutPanes() {
  const sLONG t = fBarThickness;
  for (VSplittedPane* pane : fPanes) {
    const sLONG c = pane->GetColumn(), r = pane->GetRow();
    const sLONG x = c == 1 ? 0 : fSplitBar->GetColumnSplit(c - 1) + t;
    const sLONG w = c == fPaneColumns ? fWidth - x : fSplitBar->GetColumnSplit(c) - x;
    const sLONG y = r == 1 ? 0 : fSplitBar->GetRowSplit(r - 1) + t;
    const sLONG h = r == fPaneRows ? fHeight - y : fSplitBar->GetRowSplit(r) - y;
    pane->SetPosition(x, y, 1);
    pane->SetSize(w, h, 1);
  }
  Invalidate(1);
}

namespace {

// New sizes for the flexible columns (rows) that keep the fixed ones and fill the new extent;
// answers the split positions.
std::vector<sLONG> RescaledSplits(const std::vector<sLONG>& sizes, const std::vector<bool>& fixed, sLONG extent,
                                  sLONG oldExtent, sLONG bar) {
  const sLONG count = sLONG(sizes.size());
  sLONG kept = (count - 1) * bar;
  for (sLONG i = 0; i < count; ++i)
    if (fixed[size_t(i)]) kept += sizes[size_t(i)];
  if (kept == oldExtent) kept = (count - 1) * bar;
  const double ratio = oldExtent - kept > 0 ? double(extent - kept) / double(oldExtent - kept) : 1.0;
  std::vector<sLONG> result = sizes;
  sLONG total = (count - 1) * bar;
  sLONG firstFlexible = -1;
  for (sLONG i = 0; i < count; ++i) {
    if (!fixed[size_t(i)]) {
      result[size_t(i)] = sLONG(std::trunc(sizes[size_t(i)] * ratio));
      if (firstFlexible < 0) firstFlexible = i;
    }
    total += result[size_t(i)];
  }
  if (firstFlexible >= 0) result[size_t(firstFlexible)] += extent - total;
  std::vector<sLONG> splits;
  sLONG sum = 0;
  for (sLONG i = 0; i + 1 < count; ++i) {
    sum += result[size_t(i)];
    splits.push_back(sWORD(sum + i * bar));
  }
  return splits;
}

}  // namespace

void VPaneSplitter::RelayoutProportionally(sLONG oldWidth, sLONG oldHeight) {
  fSplitBar->SetSize(fWidth, fHeight, 1);
  if (fPanes.size() == 1) {
    fPanes[0]->SetPosition(0, 0, 0);
    fPanes[0]->SetSize(fWidth, fHeight, 0);
    return;
  }
  if (fPanes.empty()) return;
  if (oldWidth == 0 && oldHeight == 0) {
    if (VSplittedPane* last = GetPane(fPaneColumns, fPaneRows)) {
      oldWidth = last->GetX() + last->GetWidth();
      oldHeight = last->GetY() + last->GetHeight();
    }
  }
  fSplitBar->SetSortedPositions(false);
  if (fPaneColumns > 1 && fWidth != oldWidth) {
    std::vector<sLONG> sizes;
    std::vector<bool> fixed;
    for (sLONG i = 1; i <= fPaneColumns; ++i) sizes.push_back(GetColumnWidth(i)), fixed.push_back(IsColumnFixed(i));
    const std::vector<sLONG> splits = RescaledSplits(sizes, fixed, fWidth, oldWidth, fBarThickness);
    for (size_t i = 0; i < splits.size(); ++i) fSplitBar->SetColumnSplit(sLONG(i) + 1, splits[i]);
  }
  if (fPaneRows > 1 && fHeight != oldHeight) {
    std::vector<sLONG> sizes;
    std::vector<bool> fixed;
    for (sLONG i = 1; i <= fPaneRows; ++i) sizes.push_back(GetRowHeight(i)), fixed.push_back(IsRowFixed(i));
    const std::vector<sLONG> splits = RescaledSplits(sizes, fixed, fHeight, oldHeight, fBarThickness);
    for (size_t i = 0; i < splits.size(); ++i) fSplitBar->SetRowSplit(sLONG(i) + 1, splits[i]);
  }
  fSplitBar->SetSortedPositions(true);
  LayoutPanes();
}

// ---- Splitting

namespace {

constexpr Side kTopEdge[] = {VViewSplitter::kTopLeftCorner, VViewSplitter::kTopView, VViewSplitter::kTopRightCorner,
                             VViewSplitter::kVerticalBarBox};
constexpr Side kBottomEdge[] = {VViewSplitter::kBottomLeftCorner, VViewSplitter::kBottomView,
                                VViewSplitter::kBottomRightCorner, VViewSplitter::kHorizontalBarBox};
constexpr Side kLeftEdge[] = {VViewSplitter::kTopLeftCorner, VViewSplitter::kLeftView,
                              VViewSplitter::kBottomLeftCorner, VViewSplitter::kHorizontalBarBox};
constexpr Side kRightEdge[] = {VViewSplitter::kTopRightCorner, VViewSplitter::kRightView,
                               VViewSplitter::kBottomRightCorner, VViewSplitter::kVerticalBarBox};

// The side frames of one edge move from one pane to the other (without layout).
void MoveEdge(VViewSplitter* from, VViewSplitter* to, const Side (&edge)[4]) {
  for (Side side : edge)
    if (VFrame* frame = from->DetachSideView(side, false)) to->SetSideView(side, frame, true, false);
}

}  // namespace

bool VPaneSplitter::Split(bool isRow, sLONG index, sLONG p, bool adjust, bool fixed) {
  if (adjust) p = AdjustSplitPosition(isRow, index, p);
  if (p <= 0) return false;
  const sLONG t = fBarThickness;
  VSplittedPane* reference = isRow ? GetPane(1, index) : GetPane(index, 1);
  if (!reference) return false;
  const sLONG extent = isRow ? reference->GetHeight() : reference->GetWidth();
  if (p > extent) return false;
  const sLONG minimum = isRow ? reference->GetMinSplitHeight() : reference->GetMinSplitWidth();
  if (minimum != -1 && ((extent - t) >> 1) < minimum) return false;
  if (isRow) fSplitBar->InsertRowSplit(reference->GetY() + p, fixed);
  else fSplitBar->InsertColumnSplit(reference->GetX() + p, fixed);
  VFrame* focus = GetFocus();
  VComputingPainter measuring;
  for (VSplittedPane* pane : fPanes) {
    if (isRow && pane->GetRow() >= index) pane->SetRow(pane->GetRow() + 1);
    if (!isRow && pane->GetColumn() >= index) pane->SetColumn(pane->GetColumn() + 1);
  }
  if (isRow) {
    ++fPaneRows;
    if (fActiveRow >= index) ++fActiveRow;
  } else {
    ++fPaneColumns;
    if (fActiveColumn >= index) ++fActiveColumn;
  }
  const sLONG others = isRow ? fPaneColumns : fPaneRows;
  for (sLONG i = 1; i <= others; ++i) {
    VSplittedPane* old = isRow ? GetPane(i, index + 1) : GetPane(index + 1, i);
    if (!old) continue;
    const Side(&nearEdge)[4] = isRow ? kTopEdge : kLeftEdge;
    const Side(&farEdge)[4] = isRow ? kBottomEdge : kRightEdge;
    VFrame* nearViews[4] = {};
    VFrame* farViews[4] = {};
    for (int k = 0; k < 4; ++k) {
      nearViews[k] = old->DetachSideView(nearEdge[k], false);
      farViews[k] = old->DetachSideView(farEdge[k], false);
    }
    const sLONG nearThickness =
        nearViews[1] && nearViews[1]->IsDisplayed() ? (isRow ? nearViews[1]->GetHeight() : nearViews[1]->GetWidth()) : 0;
    auto* fresh = static_cast<VSplittedPane*>(old->Clone(this, &measuring));
    if (!fresh) continue;
    if (isRow) {
      fresh->ShowVerticalBar(old->IsVerticalScrollBarShown(), false);
      fresh->ShowHorizontalBar(false, false);
    } else {
      fresh->ShowHorizontalBar(old->IsHorizontalScrollBarShown(), false);
      fresh->ShowVerticalBar(false, false);
    }
    for (int k = 0; k < 4; ++k) {
      if (nearViews[k]) fresh->SetSideView(nearEdge[k], nearViews[k], true, false);
      if (farViews[k]) old->SetSideView(farEdge[k], farViews[k], true, false);
    }
    if (isRow) fresh->SetRow(index), fresh->SetColumn(i);
    else fresh->SetColumn(index), fresh->SetRow(i);
    fresh->SetPosition(old->GetX(), old->GetY(), 1);
    if (isRow) fresh->SetSize(old->GetWidth(), p, 1);
    else fresh->SetSize(p, old->GetHeight(), 1);
    const sLONG amount = p + t - (index == 1 ? nearThickness : 0);
    if (isRow) {
      old->SetPosition(old->GetX(), old->GetY() + p + t, 1);
      old->SetSize(old->GetWidth(), old->GetHeight() - p - t, 1);
      old->ScrollBy(0, amount, 1);
    } else {
      old->SetPosition(old->GetX() + p + t, old->GetY(), 1);
      old->SetSize(old->GetWidth() - p - t, old->GetHeight(), 1);
      old->ScrollBy(amount, 0, 1);
    }
  }
  if (focus && GetFocus() != focus) focus->RequestFocus();
  return true;
}

void VPaneSplitter::UnSplit(bool isRow, sLONG index) {
  const sLONG count = isRow ? fPaneRows : fPaneColumns;
  if (index < 1 || index >= count) return;
  if (isRow && fActiveRow > index) --fActiveRow;
  if (!isRow && fActiveColumn > index) --fActiveColumn;
  if (isRow) fSplitBar->RemoveRowSplit(index);
  else fSplitBar->RemoveColumnSplit(index);
  const sLONG others = isRow ? fPaneColumns : fPaneRows;
  for (sLONG i = 1; i <= others; ++i) {
    VSplittedPane* lower = isRow ? GetPane(i, index + 1) : GetPane(index + 1, i);
    VSplittedPane* upper = isRow ? GetPane(i, index) : GetPane(index, i);
    if (!lower || !upper) continue;
    if (index == 1) MoveEdge(lower, upper, isRow ? kTopEdge : kLeftEdge);
    // The last row (column) holds the far-edge frames: they stay with the panes that remain.
    if (index + 1 == count) MoveEdge(lower, upper, isRow ? kBottomEdge : kRightEdge);
    const bool hadBar = isRow ? lower->GetHorizontalBar() != nullptr : lower->GetVerticalBar() != nullptr;
    RemoveFromPanes(lower);
    lower->Close();
    delete lower;
    if (hadBar) {
      if (isRow) upper->ShowHorizontalBar(true, false);
      else upper->ShowVerticalBar(true, false);
    }
  }
  for (VSplittedPane* pane : fPanes) {
    if (isRow && pane->GetRow() > index) pane->SetRow(pane->GetRow() - 1);
    if (!isRow && pane->GetColumn() > index) pane->SetColumn(pane->GetColumn() - 1);
  }
  if (isRow) --fPaneRows;
  else --fPaneColumns;
  LayoutPanes();
}

void VPaneSplitter::UnSplitAt(sLONG position) {
  const bool isRow = position < 0;
  const sLONG index = isRow ? fSplitBar->FindRowSplit(-position) : fSplitBar->FindColumnSplit(position);
  if (index >= 1) UnSplit(isRow, index);
}

void VPaneSplitter::DragBar(sLONG data) {
  const sLONG high = sWORD(uWORD(uLONG(data) >> 16)), distance = sWORD(uWORD(uLONG(data) & 0xFFFF));
  const bool isRow = high < 0;
  const sLONG position = isRow ? -high : high;
  const sLONG b = isRow ? fSplitBar->FindRowSplit(position) : fSplitBar->FindColumnSplit(position);
  if (b < 1) return;
  const sLONG t = fBarThickness, count = isRow ? fPaneRows : fPaneColumns;
  auto split = [&](sLONG i) { return isRow ? fSplitBar->GetRowSplit(i) : fSplitBar->GetColumnSplit(i); };
  const sLONG previous = b == 1 ? 0 : split(b - 1);
  sLONG next = 0;
  if (b == count - 1) {
    next = (isRow ? fHeight : fWidth) - t;
    if (isRow ? IsHScrollBarsVisible() : IsVScrollBarsVisible()) next -= ScrollBarThickness();
  } else {
    next = split(b + 1) - t;
  }
  sLONG left = 0, top = 0, right = 0, bottom = 0;
  if (isRow) GetSplitLimits(1, b, left, top, right, bottom);
  else GetSplitLimits(b, 1, left, top, right, bottom);
  const sLONG low = isRow ? top : left, highMargin = isRow ? bottom : right;
  const sLONG n = AdjustSplitPosition(isRow, b, position + distance);
  if (n != position) {
    if (n < previous + low || n > next - highMargin) {
      UnSplit(isRow, b);
    } else {
      if (isRow) fSplitBar->MoveRowSplit(position, n);
      else fSplitBar->MoveColumnSplit(position, n);
      LayoutPanes();
    }
  }
  SplitsChanged();
}

bool VPaneSplitter::DragSplitArea(VSplitArea* area, VClic& click) {
  auto* pane = area ? dynamic_cast<VSplittedPane*>(area->GetParent()) : nullptr;
  if (!pane) return false;
  const sLONG c = pane->GetColumn(), r = pane->GetRow();
  sLONG left = 0, top = 0, right = 0, bottom = 0;
  GetSplitLimits(c, r, left, top, right, bottom);
  VClic moved(click);
  moved.Offset(area->GetX() + pane->GetX(), area->GetY() + pane->GetY());
  const bool isRow = area->GetAreaKind() == 1;
  const sLONG start = isRow ? area->GetY() + pane->GetY() : area->GetX() + pane->GetX();
  const sLONG origin = isRow ? pane->GetY() : pane->GetX(), extent = isRow ? pane->GetHeight() : pane->GetWidth();
  VSplitDragger dragger(this, moved, start, origin, origin + extent - fBarThickness, isRow);
  dragger.TrackMouse(false);
  sLONG dx = 0, dy = 0;
  dragger.GetTotalMove(dx, dy);
  const sLONG d = isRow ? dy : dx;
  const sLONG low = isRow ? top : left, high = isRow ? bottom : right;
  if (d > low && start + d > origin + low && start + d < origin + extent - high)
    return Split(isRow, isRow ? r : c, d, false, false);
  return false;
}

// ---- Scrolling

void VPaneSplitter::ScrollFromPane(VFrame* sender, sLONG dx, sLONG dy) {
  auto* pane = dynamic_cast<VSplittedPane*>(sender);
  if (!pane || !IsPane(pane)) return;
  ScrollPanes(dx, dy, pane->GetColumn(), pane->GetRow(), sLONG(fScrollMode), true, true);
}

void VPaneSplitter::ScrollPanes(sLONG dx, sLONG dy, sLONG column, sLONG row, sLONG mode, bool adjustVertical,
                                bool adjustHorizontal) {
  VSplittedPane* reference = GetPane(column, row);
  VScrolledView* view = reference ? reference->GetScrolledView() : nullptr;
  if (!view) return;
  dx = adjustHorizontal ? view->ConstrainHorizontalDelta(dx) : std::max(dx, -view->GetContentWidth());
  const sLONG barMode = mode == 2 ? 0 : mode;
  if (dx != 0)
    if (VSplittedPane* bottom = GetPane(column, fPaneRows); bottom && bottom->GetHorizontalBar())
      bottom->GetHorizontalBar()->SetValue(bottom->GetHorizontalBar()->GetValue() + dx, barMode);
  if (adjustVertical) dy = view->ConstrainVerticalDelta(dy);
  if (dy != 0)
    if (VSplittedPane* right = GetPane(fPaneColumns, row); right && right->GetVerticalBar())
      right->GetVerticalBar()->SetValue(right->GetVerticalBar()->GetValue() + dy, barMode);
  struct Affected {
    VSplittedPane* pane;
    sLONG dx, dy;
  };
  std::vector<Affected> affected;
  auto add = [&](VSplittedPane* pane, sLONG x, sLONG y) {
    for (Affected& a : affected)
      if (a.pane == pane) {
        a.dx += x, a.dy += y;
        return;
      }
    affected.push_back(Affected{pane, x, y});
  };
  for (VSplittedPane* pane : fPanes)
    if (dx != 0 && pane->GetColumn() == column) add(pane, dx, 0);
  for (VSplittedPane* pane : fPanes)
    if (dy != 0 && pane->GetRow() == row) add(pane, 0, dy);
  if (affected.empty()) return;
  const bool held = fHeldPainter != nullptr;
  VPainter* painter = fHeldPainter;
  if (mode == 2 && !painter) painter = GetPainter();
  if (mode != 2 || !painter) {
    // Without a painter (a window the window server shows lends none outside its update) the
    // panes move and are drawn again through the window.
    for (const Affected& a : affected) {
      VScrolledView* own = a.pane->GetScrolledView();
      const sLONG x = own ? own->ConstrainHorizontalDelta(a.dx) : 0, y = own ? own->ConstrainVerticalDelta(a.dy) : 0;
      a.pane->MoveContentBy(x, y);
      if (mode != 2 || GetWindowFrame()) a.pane->Invalidate(mode);
    }
    return;
  }
  if (!held) {
    VRegion visible;
    GetVisibleRegion(visible);
    painter->SaveClip(false);
    painter->SetClipRegionDevice(visible, false);
    painter->BeginOffscreen(this);
  }
  VRegion redrawn;
  const sWORD look = fLookKind == -2 ? painter->GetLook() : fLookKind;
  for (const Affected& a : affected) {
    VSplittedPane* pane = a.pane;
    painter->PushOrigin(pane->GetX(), pane->GetY());
    if (fBufferedScrolling) {
      for (VFrame* child : pane->GetChildren()) {
        if (!child->IsVisible()) continue;
        if (child == pane->GetHorizontalBar() && a.dx == 0) continue;
        if (child == pane->GetVerticalBar() && a.dy == 0) continue;
        child->SetRedrawPending(true);
      }
      painter->SetLook(look);
      pane->ScrollContentWithPainter(*painter, a.dx, a.dy);
      for (VFrame* child : pane->GetChildren()) {
        if (!child->GetRedrawPending()) continue;
        child->SetRedrawPending(false);
        if (!child->IsVisible()) continue;
        painter->SetLook(look);
        painter->PushOrigin(child->GetX(), child->GetY());
        child->Update(*painter);
        painter->PopOrigin();
        redrawn.Union(VRect(pane->GetX() + child->GetX(), pane->GetY() + child->GetY(), child->GetWidth(),
                            child->GetHeight()));
      }
    } else {
      pane->MoveContentBy(a.dx, a.dy);
      painter->SetLook(look);
      pane->Update(*painter);
      redrawn.Union(VRect(pane->GetX(), pane->GetY(), pane->GetWidth(), pane->GetHeight()));
    }
    painter->PopOrigin();
  }
  painter->SetLook(look);
  if (!redrawn.IsEmpty()) painter->EndOffscreenRegion(&redrawn, held);
  else if (!held) painter->AbandonOffscreen();
  if (!held) {
    painter->RestoreClip();
    ReleasePainter();
  }
}

void VPaneSplitter::BeginDrawBatch() {
  if (fHeldPainter) return;
  VPainter* painter = GetPainter();
  if (!painter) return;
  painter->SaveClip(false);
  painter->SetClipToFrame(this, nullptr, true);
  painter->BeginOffscreen(this);
  fHeldPainter = painter;
}

void VPaneSplitter::EndDrawBatch() {
  if (!fHeldPainter) return;
  fHeldPainter->AbandonOffscreen();
  fHeldPainter->RestoreClip();
  fHeldPainter = nullptr;
  ReleasePainter();
}

// ---- Notifications

intptr_t VPaneSplitter::Notify(VFrame* sender, sLONG message, void* data) {
  if (!fParent) return 0;
  const sLONG value = MessageValue(data);
  switch (message) {
    case kMsgScrollHorizontally: ScrollFromPane(sender, value, 0); return 1;
    case kMsgScrollVertically: ScrollFromPane(sender, 0, value); return 1;
    case kMsgAutoScroll:
      ScrollFromPane(sender, sWORD(uWORD(uLONG(value) >> 16)), sWORD(uWORD(uLONG(value) & 0xFFFF)));
      return 1;
    case kMsgContentSizeChanged: RelayoutProportionally(0, 0); return 1;
    case kMsgSplitAreaPressed: return DragSplitArea(dynamic_cast<VSplitArea*>(sender), *static_cast<VClic*>(data));
    case kMsgMultiBarDragged: DragBar(value); return 1;
    case kMsgRemoveSplit: UnSplitAt(value); return 1;
    case kMsgFocusedScrolledView: {
      auto* answer = static_cast<VFrame**>(data);
      for (VSplittedPane* pane : fPanes) {
        if (*answer) break;
        pane->Notify(this, message, data);
      }
      return 1;
    }
    case kMsgLiveScrollBegins: BeginDrawBatch(); return 1;
    case kMsgLiveScrollEnds: EndDrawBatch(); return 1;
    default: return VView::Notify(sender, message, data);
  }
}

}  // namespace oldbox
