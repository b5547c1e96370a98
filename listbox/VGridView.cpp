#include "listbox/VGridView.h"

#include <algorithm>
#include <cmath>

#include "language/values/VDataSource.h"
#include "language/values/VDataSource_proxy.h"
#include "listbox/VColHeaderScrolledView.h"
#include "listbox/VGridColumnSizer.h"
#include "listbox/VGridDataArray.h"
#include "listbox/VGridRightGadget.h"
#include "listbox/VGridScrolledView.h"
#include "platform/fenestra/VScrollBar.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VValueBag.h"
#include "platform/pictor/VGraphicContext.h"

using namespace nexa;

namespace {
// The text height of a font: its size with the usual leading of a line of text.
GReal TextHeight(const VGridFont& font) {
  const GReal size = font.GetSize() > 0 ? GReal(font.GetSize()) : 12;
  return std::ceil(size * 1.15);
}
}  // namespace

VGridView::VGridView(const VRect& bounds, IGridViewController* controller)
    : VCellView(bounds, 0, 0, true, false), fController(controller) {
  fViewColor.Even().SetColor(VColor(255, 255, 255));
  fViewColor.Odd().SetColor(VColor(255, 255, 255));
  fRowHeight.SetMargin1(2);
  fRowHeight.SetMargin2(2);
  fHeaderHeight.SetMargin1(1);
  fHeaderHeight.SetMargin2(1);
  fHeaderHeight.SetLineMetrics(15, 0);
  fHeaderHeight.SetHeight(1, VGridDynamicHeight::kUnitLines);
  fFooterHeight.SetMargin1(2);
  fFooterHeight.SetMargin2(2);
  fFooterHeight.SetHeight(1, VGridDynamicHeight::kUnitLines);
  for (sLONG group = 0; group < 2; ++group) {
    ReplacePane(ECellPaneRole::Body, group, VRefPtr<VGridScrolledView>::Adopt(new VGridScrolledView(this, group)).Get());
    ReplacePane(ECellPaneRole::ColHeader, group, VRefPtr<VColHeaderScrolledView>::Adopt(new VColHeaderScrolledView(this, group)).Get());
    ReplacePane(ECellPaneRole::ColFooter, group,
                VRefPtr<VColFooterScrolledView>::Adopt(new VColFooterScrolledView(this, group)).Get());
  }
  SetPaintOrder(0);
  SetDrawGhostRowCell(true);
  SetCellSelectionMode(3);
  SetColHeaderHeight(fHeaderHeight.GetHeight(VGridDynamicHeight::kUnitPixels));
  SetColFooterHeight(fFooterHeight.GetHeight(VGridDynamicHeight::kUnitPixels));
  VCellView::SetRowHeight(fRowHeight.GetHeight(VGridDynamicHeight::kUnitPixels), false);
  ShowRightGadget();
}

VGridView::~VGridView() = default;

// ---- Columns

VCellColumn* VGridView::DoCreateColumn() { return new VGridColumn(); }

void VGridView::ShowRightGadget() {
  if (!fRightGadget) fRightGadget = VRefPtr<VView>::Adopt(new VGridRightGadget(VRect()));
  UpdateRightGadget();
}

void VGridView::UpdateRightGadget() {
  if (!fRightGadget) return;
  VScrollBar* bar = GetVerticalBar();
  const VRect b = bar ? bar->GetBounds() : VRect();
  // Hidden with the bar too (its width is then 0): a corner left over the body would cover cells.
  const bool shown = b.GetWidth() > 0 && HasColHeaders() && GetColHeaderHeight() > 0;
  const bool attached = fRightGadget->GetParent() == this;
  if (!shown) {
    if (attached) RemoveChild(fRightGadget.Get());
    return;
  }
  fRightGadget->SetBounds(VRect(b.GetX(), 0, b.GetWidth(), GetColHeaderHeight()));
  if (!attached) AddChild(fRightGadget.Get());
}

void VGridView::Relayout() {
  // Each layout starts from the columns' own widths, then the last scrolling column fills what
  // is left of its pane.
  for (sLONG c = 1; c <= GetColumnCount(); ++c) GetColumnAt(c)->Unstretch();
  VCellView::Relayout();
  if (StretchLastColumn()) VCellView::Relayout();
  UpdateRightGadget();
}

bool VGridView::StretchLastColumn() {
  VCellScrolledView* body = GetPane(ECellPaneRole::Body, 1);
  sLONG last = 0;
  for (sLONG c = 1; c <= GetColumnCount(); ++c)
    if (GetColumn(c)->GetGroup() == 1 && GetColumn(c)->IsVisible()) last = c;
  if (!body || last == 0) return false;
  const GReal room = body->GetBounds().GetWidth() - GetCVColLeft(last, 1);
  VGridColumn* column = GetColumnAt(last);
  if (column->GetWidth() >= room) return false;
  column->Stretch(room);
  return true;
}

VDragger* VGridView::DoCreateColumnSizer(VCellScrolledView* pane, sLONG col) { return new VGridColumnSizer(pane, col); }

ECursor VGridView::GetPaneCursor(VCellScrolledView* pane, const VPoint& local) {
  if (!pane || pane->GetRole() == ECellPaneRole::Body) return ECursor::Arrow;
  sLONG cursor = 0;
  const sLONG answer = !fController                                  ? kGridNotHandled
                       : pane->GetRole() == ECellPaneRole::ColHeader ? fController->HeaderCursor(pane, local, &cursor)
                                                                     : fController->FooterCursor(pane, local, &cursor);
  if (answer == kGridHandled || pane->GetRole() != ECellPaneRole::ColHeader || !AllowsColumnSizing())
    return ECursor::Arrow;
  // Where a press in the headers resizes a column: within 3 pixels of its right edge.
  const GReal x = local.GetX() + pane->GetOffsetX();
  GReal right = 0;
  for (sLONG c = 1; c <= GetColumnCount(); ++c) {
    const VCellColumn* column = GetColumn(c);
    if (column->GetGroup() != pane->GetGroup() || !column->IsVisible()) continue;
    right += column->GetWidth();
    if (std::fabs(x - right) <= 3 && column->IsResizable()) return ECursor::ResizeLeftRight;
  }
  return ECursor::Arrow;
}

VGridColumn* VGridView::GetColumnAt(sLONG position) const { return static_cast<VGridColumn*>(GetColumn(position)); }

VGridHeader* VGridView::GetHeaderAt(sLONG position) const {
  VGridColumn* column = GetColumnAt(position);
  return column ? column->GetHeader() : nullptr;
}

VGridFooter* VGridView::GetFooterAt(sLONG position) const {
  VGridColumn* column = GetColumnAt(position);
  return column ? column->GetFooter() : nullptr;
}

VGridColumn* VGridView::FindColumnByName(const VString& name) const {
  for (sLONG c = 1; c <= GetColumnCount(); ++c)
    if (GetColumnAt(c)->GetObjectName() == name) return GetColumnAt(c);
  return nullptr;
}

sLONG VGridView::GetColumnIndex(const VGridColumn* column) const {
  for (sLONG c = 1; c <= GetColumnCount(); ++c)
    if (GetColumnAt(c) == column) return c;
  return 0;
}

void VGridView::InsertColumns(sLONG position, sLONG count) {
  if (position < 1 || count < 1) return;
  position = std::min(position, GetColumnCount() + 1);
  const sLONG locked = GetLockedColumnCount();
  const bool inLocked = position <= locked;
  if (position <= GetStaticColumnCount() && fStaticCount > 0) fStaticCount += count;
  VCellView::InsertColumns(position, count);
  // Columns inserted among the locked ones are locked too.
  VCellView::SetLockedColumnCount(inLocked ? locked + count : locked);
  if (fController) fController->ColumnsInserted(position, count);
}

void VGridView::DeleteColumns(sLONG position, sLONG count) {
  const sLONG n = GetColumnCount();
  if (position < 1 || position > n || count == 0) return;
  if (count < 0 || position + count - 1 > n) count = n - position + 1;
  sLONG locked = GetLockedColumnCount();
  for (sLONG c = position + count - 1; c >= position; --c) {
    if (c <= locked) --locked;
    if (c <= fStaticCount) --fStaticCount;
  }
  VCellView::DeleteColumns(position, count);
  const sLONG remaining = GetColumnCount();
  if (locked >= remaining) locked = remaining >= 2 ? remaining - 1 : 0;
  VCellView::SetLockedColumnCount(locked);
  if (fController) fController->ColumnsDeleted(position, count);
}

bool VGridView::CanMoveColumn(sLONG from, sLONG to) const {
  const sLONG n = GetColumnCount();
  if (from < 1 || from > n || to < 1 || to > n || from == to) return false;
  if (fHierarchical && (from == 1 || to == 1)) return false;
  const sLONG locked = GetLockedColumnCount();
  if ((from <= locked) != (to <= locked)) return false;
  const sLONG fixed = GetStaticColumnCount();
  return from > fixed && to > fixed;
}

void VGridView::MoveColumn(sLONG from, sLONG to) {
  const sLONG n = GetColumnCount();
  if (from < 1 || from > n || to < 1 || to > n || from == to) return;
  VCellView::MoveColumn(from, to);
  if (fController) fController->ColumnMoved(from, to);
}

sLONG VGridView::GetStaticColumnCount() const { return fStaticCount == 0 && fHierarchical ? 1 : fStaticCount; }

void VGridView::SetStaticColumnCount(sLONG count) { fStaticCount = std::max<sLONG>(count, 0); }

void VGridView::SetLockedColumnCount(sLONG count) {
  const sLONG n = GetColumnCount();
  if (count < 0) count = 0;
  if (n > 0 && count > n - 1) count = n - 1;
  VCellView::SetLockedColumnCount(count);
}

GReal VGridView::SetColumnWidth(sLONG position, GReal width, bool scrollIntoView) {
  if (position == 0) {
    GReal applied = 0;
    for (sLONG c = 1; c <= GetColumnCount(); ++c) applied = SetColumnWidth(c, width, false);
    return applied;
  }
  VGridColumn* column = GetColumnAt(position);
  if (!column) return 0;
  const GReal minimum = GetColumnMinWidth(position), maximum = column->GetMaxWidth();
  if (minimum >= 0 && width < minimum) width = minimum;
  if (maximum >= 0 && width > maximum) width = maximum;
  VCellView::SetColumnWidth(position, width, false);
  if (scrollIntoView) RevealCell(position, 0);
  return column->GetOwnWidth();
}

void VGridView::SetColumnMinWidth(sLONG position, GReal width) {
  for (sLONG c = position == 0 ? 1 : position; c <= (position == 0 ? GetColumnCount() : position); ++c) {
    VGridColumn* column = GetColumnAt(c);
    if (!column) return;
    column->Unstretch();  // the limits are of its own width
    column->SetWidthLimits(width, column->GetMaxWidth());
    if (column->GetWidth() < width) VCellView::SetColumnWidth(c, width, false);
  }
  Relayout();
}

void VGridView::SetColumnMaxWidth(sLONG position, GReal width) {
  for (sLONG c = position == 0 ? 1 : position; c <= (position == 0 ? GetColumnCount() : position); ++c) {
    VGridColumn* column = GetColumnAt(c);
    if (!column) return;
    column->Unstretch();  // the limits are of its own width
    column->SetWidthLimits(column->GetMinWidth(), width);
    if (column->GetWidth() > width) VCellView::SetColumnWidth(c, width, false);
  }
  Relayout();
}

GReal VGridView::GetColumnMinWidth(sLONG position) const {
  const VGridColumn* column = GetColumnAt(position);
  if (!column) return 0;
  GReal minimum = std::max<GReal>(column->GetMinWidth(), 0);
  if (position == 1 && fHierarchical) minimum += kIndentPerLevel * std::max<sLONG>(GetHierarchyLevels() - 1, 0);
  return minimum;
}

GReal VGridView::GetColumnMaxWidth(sLONG position) const {
  const VGridColumn* column = GetColumnAt(position);
  return column ? column->GetMaxWidth() : 0;
}

void VGridView::SetColumnVisibility(sLONG position, bool visible) {
  if (position == 0) {
    for (sLONG c = 1; c <= GetColumnCount(); ++c) SetColumnVisible(c, visible);
    return;
  }
  SetColumnVisible(position, visible);
}

sLONG VGridView::GetHierarchyLevels() const {
  const VGridColumn* first = GetColumnAt(1);
  return first && first->GetData() ? first->GetData()->GetArrayCount() : 0;
}

void VGridView::SetHierarchical(bool on, bool refreshData) {
  fHierarchical = on;
  VGridColumn* first = GetColumnAt(1);
  if (first && first->GetData()) first->GetData()->SetHierarchical(on, refreshData && !on);
  if (on && first) SetColumnVisible(1, true);
}

// ---- Rows

sLONG VGridView::CellLevel(sLONG row, sLONG col) const {
  sLONG level = 0;
  if (fController) fController->GetCellLevel(col, row, &level);
  return std::max<sLONG>(level, 0);
}

GReal VGridView::GetCellLeft(sLONG row, sLONG col) const {
  return GetCVColLeft(col) + GReal(CellLevel(row, col) * kIndentPerLevel);
}

GReal VGridView::GetCellWidth(sLONG row, sLONG col) const {
  return GetColumnWidth(col) - GReal(CellLevel(row, col) * kIndentPerLevel);
}

void VGridView::GetCellContentSize(sLONG row, sLONG col, GReal* outWidth, GReal* outHeight) const {
  VRect rect = GetCellRect(col, row);
  if (fController) fController->DrawCellContent(col, row, rect);
  if (outWidth) *outWidth = rect.GetWidth() + GReal(CellLevel(row, col) * kIndentPerLevel);
  if (outHeight) *outHeight = rect.GetHeight();
}

sLONG VGridView::FirstVisibleRow(bool whole) const {
  const GReal h = GetRowHeight();
  if (h <= 0) return 0;
  const sLONG y = sLONG(GetVScrollPosition());
  sLONG row = sLONG(y / h) + 1;
  if (!whole && std::fmod(GReal(y), h) != 0) ++row;
  return row;
}

sLONG VGridView::LastVisibleRow() const {
  const GReal h = GetRowHeight();
  const VCellScrolledView* body = GetPane(ECellPaneRole::Body, 1);
  if (h <= 0 || !body) return 0;
  return sLONG((GetVScrollPosition() + body->GetBounds().GetHeight()) / h);
}

sLONG VGridView::VisibleRowCapacity() const {
  const GReal h = GetRowHeight();
  if (h <= 0) return 0;
  GReal height = GetBounds().GetHeight();
  if (HasColHeaders()) height -= GetColHeaderHeight();
  if (HasColFooters()) height -= GetColFooterHeight();
  if (GetHorizontalBar() && GetHorizontalBar()->IsVisible()) height -= VScrollBar::kThickness;
  if (height <= 0) return 0;
  return sLONG(height / h) + 1;
}

bool VGridView::ScrollToRow(sLONG row, bool toTop, bool) {
  if (!IsRowInRange(row) || !IsRowVisible(row)) return false;
  const GReal top = GetRowTop(row);
  const GReal before = GetVScrollPosition();
  if (toTop)
    ScrollTo(GetHScrollPosition(), top);
  else
    RevealCell(0, row);
  return GetVScrollPosition() != before;
}

bool VGridView::ScrollCellRectIntoView(const VRect& rect, bool redraw) {
  const VCellScrolledView* body = GetPane(ECellPaneRole::Body, 1);
  if (!body) return false;
  const GReal x = GetHScrollPosition(), w = body->GetBounds().GetWidth();
  GReal amount = 0;
  if (rect.GetRight() > x + w)
    amount = std::min(rect.GetLeft(), rect.GetRight() - w) - x;
  else if (rect.GetLeft() < x)
    amount = rect.GetLeft() - x;
  if (amount == 0) return false;
  const GReal before = x;
  Scroll(sLONG(amount), 0, kCellScrollPixels, redraw);
  return GetHScrollPosition() != before;
}

sLONG VGridView::AutoScrollStep(sLONG speed) {
  static const sLONG kSteps[] = {0, 2, 4, 8, 16, 32, 64};
  return kSteps[std::clamp<sLONG>(speed, 0, 6)];
}

bool VGridView::FindVisibleRow(sLONG& ioRow, bool backwards) const {
  for (sLONG row = ioRow; row >= 1 && row <= GetCellRowCount(); row += backwards ? -1 : 1) {
    if (IsRowVisible(row)) {
      ioRow = row;
      return true;
    }
  }
  return false;
}

bool VGridView::FindNthVisibleRow(sLONG start, sLONG n, sLONG& outRow) const {
  if (n < 1) return false;
  for (sLONG row = std::max<sLONG>(start, 1); row <= GetCellRowCount(); ++row) {
    if (IsRowVisible(row) && --n == 0) {
      outRow = row;
      return true;
    }
  }
  return false;
}

void VGridView::GetVisibleRowRuns(sLONG first, sLONG last, std::vector<sLONG>& outStarts,
                                  std::vector<sLONG>& outEnds) const {
  first = std::max<sLONG>(first, 1);
  last = std::min(last, GetCellRowCount());
  sLONG runStart = 0;
  for (sLONG row = first; row <= last + 1; ++row) {
    const bool visible = row <= last && IsRowVisible(row);
    if (visible && runStart == 0) runStart = row;
    if (!visible && runStart != 0) {
      outStarts.push_back(runStart);
      outEnds.push_back(row - 1);
      runStart = 0;
    }
  }
}

void VGridView::GetScrollPosition(sLONG* outRow, sLONG* outColumn) const {
  if (outRow) {
    const GReal h = GetRowHeight();
    const GReal y = GetVScrollPosition();
    sLONG ordinal = h > 0 ? sLONG(y / h) + 1 : 1;
    if (h > 0 && std::fmod(y, h) != 0) ++ordinal;
    sLONG row = 0;
    *outRow = FindNthVisibleRow(1, ordinal, row) ? row : 0;
  }
  if (outColumn) {
    const GReal x = GetHScrollPosition();
    GReal left = 0;
    *outColumn = GetColumnCount() + 1;
    for (sLONG c = 1; c <= GetColumnCount(); ++c) {
      const VGridColumn* column = GetColumnAt(c);
      if (!column->IsVisible()) continue;
      if (left >= x) {
        *outColumn = c;
        break;
      }
      left += column->GetWidth();
    }
  }
}

GReal VGridView::GetTotalColumnsWidth() const { return GetGroupWidth(0) + GetGroupWidth(1); }

void VGridView::TrackHeaderHover(const VPoint& point) {
  if (!HasColHeaders() || fHoverSuspended) return;
  const sLONG before = fHoveredHeader;
  sLONG now = -1;
  const VCellScrolledView* pane = GetPane(ECellPaneRole::ColHeader, 1);
  if (point.GetY() >= 0 && point.GetY() < GetColHeaderHeight() && pane &&
      point.GetX() < pane->GetBounds().GetRight()) {
    const GReal locked = GetGroupWidth(0);
    now = point.GetX() < locked ? GetColumnAt(point.GetX(), 0) : GetColumnAt(point.GetX() - locked + GetHScrollPosition(), 1);
    if (now == 0) now = -1;
  }
  if (now == before) return;
  if (VGridHeader* old = GetHeaderAt(before)) old->SetHoverState(0);
  if (VGridHeader* hot = GetHeaderAt(now)) hot->SetHoverState(2);
  fHoveredHeader = now;
  if (fController) fController->HeaderHoverChanged(before, now);
}

void VGridView::EndHeaderHover() {
  if (fHoveredHeader == -1) return;
  const sLONG before = fHoveredHeader;
  if (VGridHeader* old = GetHeaderAt(before)) old->SetHoverState(0);
  fHoveredHeader = -1;
  if (fController) fController->HeaderHoverChanged(before, -1);
}

sLONG VGridView::GetFirstColumnArrayCount() const {
  const VGridColumn* first = GetColumnAt(1);
  return first && first->GetData() ? first->GetData()->GetArrayCount() : 0;
}

bool VGridView::GetFirstColumnArrayDisplayName(sLONG level, VString& out) const {
  const VGridColumn* first = GetColumnAt(1);
  const auto* array = first ? dynamic_cast<const VGridDataArray*>(first->GetData()) : nullptr;
  const VGridVariable* binding = array && level >= 1 ? array->GetVariable(level - 1) : nullptr;
  if (!binding) return false;
  out = binding->GetQualifiedName();
  return true;
}

void VGridView::SetFirstColumnArrayName(sLONG level, const VString& name) {
  VGridColumn* first = GetColumnAt(1);
  if (auto* array = first ? dynamic_cast<VGridDataArray*>(first->GetData()) : nullptr; array && level >= 1)
    array->SetVariableByNameAt(name, kGridScopeFromName, level - 1);
}

void VGridView::SetRowHeight(sLONG value, sLONG unit) {
  fRowHeight.SetHeight(value, unit);
  VCellView::SetRowHeight(fRowHeight.GetHeight(VGridDynamicHeight::kUnitPixels), true);
}

void VGridView::SetHeaderHeight(sLONG value, sLONG unit) {
  fHeaderHeight.SetHeight(value, unit);
  SetColHeaderHeight(fHeaderHeight.GetHeight(VGridDynamicHeight::kUnitPixels));
}

void VGridView::SetFooterHeight(sLONG value, sLONG unit) {
  fFooterHeight.SetHeight(value, unit);
  SetColFooterHeight(fFooterHeight.GetHeight(VGridDynamicHeight::kUnitPixels));
}

void VGridView::UpdateMetrics() {
  GReal rowText = 0, headerText = 0, footerText = 0;
  for (sLONG c = 1; c <= GetColumnCount(); ++c) {
    VGridColumn* column = GetColumnAt(c);
    const sLONG levels = c == 1 && fHierarchical ? std::max<sLONG>(GetHierarchyLevels(), 1) : 1;
    for (sLONG level = c == 1 && fHierarchical ? 1 : 0; level < (c == 1 && fHierarchical ? levels + 1 : 1); ++level) {
      VGridFont font;
      column->GetFont(font, level);
      rowText = std::max(rowText, TextHeight(font));
    }
    headerText = std::max(headerText, TextHeight(column->GetHeader()->GetFont() ? *column->GetHeader()->GetFont()
                                                                                : DefaultHeaderFont()));
    const VGridFont* footerFont = column->GetFooter()->GetDisplayer().GetFont();
    footerText = std::max(footerText, TextHeight(footerFont ? *footerFont : DefaultFooterFont()));
  }
  if (GetColumnCount() == 0) rowText = TextHeight(fViewFont);
  fRowHeight.SetHeightLimits(-1, -1);
  fRowHeight.SetLineMetrics(rowText, 0);
  if (fRowHeight.GetUnit() != VGridDynamicHeight::kUnitPixels)
    VCellView::SetRowHeight(fRowHeight.GetHeight(VGridDynamicHeight::kUnitPixels), false);
  if (headerText > 0) {
    fHeaderHeight.SetLineMetrics(headerText, 0);
    if (fHeaderHeight.GetUnit() != VGridDynamicHeight::kUnitPixels)
      SetColHeaderHeight(fHeaderHeight.GetHeight(VGridDynamicHeight::kUnitPixels));
  }
  if (footerText > 0) {
    fFooterHeight.SetLineMetrics(footerText, 0);
    if (fFooterHeight.GetUnit() != VGridDynamicHeight::kUnitPixels)
      SetColFooterHeight(fFooterHeight.GetHeight(VGridDynamicHeight::kUnitPixels));
  }
}

// ---- Row style data

VGridData* VGridView::GetRowStyleData(sLONG type) const {
  return type >= 0 && type < 3 ? fRowStyle[type].Get() : nullptr;
}

void VGridView::SetRowStyleData(sLONG type, VGridData* data) {
  if (type >= 0 && type < 3) fRowStyle[type].Set(data);
}

sLONG VGridView::GetRowProperty(sLONG type, sLONG row) const {
  VGridData* data = GetRowStyleData(type);
  if (!data || row < 1 || data->GetDataKind() != kGridDataArray) return -255;
  VDataSource* source = data->GetDataSource(0);
  if (!source) return -255;
  VDataSource_array array(source);
  sLONG value = -255;
  if (row > array.GetCount() || array.GetLongElement(row, &value) != 0) return -255;
  return value;
}

// ---- Settings

void VGridView::SetTransparent(bool transparent) {
  fTransparent = transparent;
  Invalidate();
  if (fController) fController->TransparencyChanged(transparent);
}

void VGridView::SetHGridShown(bool v) {
  fHGrid = v;
  SetGridLines(fHGrid, fVGrid);
}

void VGridView::SetVGridShown(bool v) {
  fVGrid = v;
  SetGridLines(fHGrid, fVGrid);
}

void VGridView::SetVScrollMode(sLONG mode) {
  fVScrollMode = mode;
  SetScrollBarsVisible(mode != 0, fHScrollMode != 0);
}

void VGridView::SetHScrollMode(sLONG mode) {
  fHScrollMode = mode;
  SetScrollBarsVisible(fVScrollMode != 0, mode != 0);
}

// ---- The definition

void VGridView::SaveToBag(VValueBag& bag, VString& outKind) const {
  bag.SetLong("bag_version", 1);
  bag.SetLong("columns", GetColumnCount());
  if (fStaticCount != 0) bag.SetLong("fixed_columns", fStaticCount);
  if (GetLockedColumnCount() != 0) bag.SetLong("locked_columns", GetLockedColumnCount());
  if (GetCellSelectionMode() != 3) bag.SetLong("selection", GetCellSelectionMode());
  if (!fSortable) bag.SetBool("sortable", false);
  if (!fFocusable) bag.SetBool("focusable", false);
  if (fGotoPage) bag.SetBool("gotopage", true);
  if (!fMoveableRows) bag.SetBool("moveable_rows", false);
  if (fMemorizeValue) bag.SetBool("memorize_value", true);
  VString kind;
  fRowHeight.SaveToBag(*bag.AddElement("rows_dynamic_height"), kind);
  VValueBag* display = bag.AddElement("display");
  if (!fHasHeaders) display->SetBool("has_headers", false);
  if (fHasFooters) display->SetBool("has_footers", true);
  if (!HasColHeaders()) display->SetBool("show_headers", false);
  if (!HasColFooters()) display->SetBool("show_footers", false);
  display->SetBool("show_h_scrollbar", fHScrollMode != 0);
  display->SetBool("show_v_scrollbar", fVScrollMode != 0);
  display->SetLong("h_scrollbar_mode", fHScrollMode);
  display->SetLong("v_scrollbar_mode", fVScrollMode);
  fHeaderHeight.SaveToBag(*display->AddElement("headers_dynamic_height"), kind);
  fFooterHeight.SaveToBag(*display->AddElement("footers_dynamic_height"), kind);
  VValueBag* grid = bag.AddElement("grid");
  VValueBag* h = grid->AddElement("h_grid_nexa");
  if (!fHGrid) h->SetBool("visible", false);
  fHGridColor.SaveToBag(*h, kind);
  VValueBag* v = grid->AddElement("v_grid_nexa");
  if (!fVGrid) v->SetBool("visible", false);
  fVGridColor.SaveToBag(*v, kind);
  fViewFont.SaveToBag(*bag.AddElement("font"), kind);
  fViewColor.SaveToBag(*bag.AddElement("back_color"), kind);
  if (fTransparent) bag.SetBool("transparent", true);
  if (fHierarchical) bag.SetBool("hierarchical", true);
  if (fRowStyle[0] || fRowStyle[1] || fRowStyle[2] || fExtraProperties) {
    VValueBag* style = bag.AddElement("data_style");
    SaveGridDataToBag(fRowStyle[0].Get(), "font_face", *style);
    SaveGridDataToBag(fRowStyle[1].Get(), "font_color", *style);
    SaveGridDataToBag(fRowStyle[2].Get(), "back_color", *style);
    SaveGridDataToBag(fExtraProperties.Get(), "extra_properties", *style);
  }
  for (sLONG c = 1; c <= GetColumnCount(); ++c) GetColumnAt(c)->SaveToBag(*bag.AddElement("column"), kind);
  outKind = "view";
}

void VGridView::LoadFromDefinition(const VValueBag& bag, IQzDatabase* structure, bool arrayColumns) {
  sLONG version = 0;
  bag.GetLong("bag_version", version);
  if (version < 1 && fController) fController->DefinitionIsOldVersion();
  sLONG fixed = 0, locked = 0, selection = 3;
  bag.GetLong("fixed_columns", fixed);
  bag.GetLong("locked_columns", locked);
  bag.GetLong("selection", selection);
  fSortable = fFocusable = fMoveableRows = true;
  fGotoPage = fMemorizeValue = false;
  bag.GetBool("sortable", fSortable);
  bag.GetBool("focusable", fFocusable);
  bag.GetBool("gotopage", fGotoPage);
  bag.GetBool("moveable_rows", fMoveableRows);
  bag.GetBool("memorize_value", fMemorizeValue);
  SetCellSelectionMode(selection);
  if (const VValueBag* rows = bag.GetElement("rows_dynamic_height")) {
    fRowHeight.LoadFromBag(*rows);
  } else {
    sLONG pixels = 0;
    if (bag.GetLong("row_height", pixels)) fRowHeight.SetHeight(pixels, VGridDynamicHeight::kUnitPixels);
  }
  VCellView::SetRowHeight(fRowHeight.GetHeight(VGridDynamicHeight::kUnitPixels), false);
  fHasHeaders = true;
  fHasFooters = false;
  bool showHeaders = true, showFooters = true;
  if (const VValueBag* display = bag.GetElement("display")) {
    display->GetBool("has_headers", fHasHeaders);
    display->GetBool("has_footers", fHasFooters);
    display->GetBool("show_headers", showHeaders);
    display->GetBool("show_footers", showFooters);
    bool showH = true, showV = true;
    display->GetBool("show_h_scrollbar", showH);
    display->GetBool("show_v_scrollbar", showV);
    fHScrollMode = showH ? 1 : 0;
    fVScrollMode = showV ? 1 : 0;
    display->GetLong("h_scrollbar_mode", fHScrollMode);
    display->GetLong("v_scrollbar_mode", fVScrollMode);
    if (const VValueBag* headers = display->GetElement("headers_dynamic_height"))
      fHeaderHeight.LoadFromBag(*headers);
    else
      fHeaderHeight.SetHeight(1, VGridDynamicHeight::kUnitLines);
    if (const VValueBag* footers = display->GetElement("footers_dynamic_height")) {
      fFooterHeight.LoadFromBag(*footers);
      SetColFooterHeight(fFooterHeight.GetHeight(VGridDynamicHeight::kUnitPixels));
    }
  }
  SetColHeaderHeight(fHeaderHeight.GetHeight(VGridDynamicHeight::kUnitPixels));
  SetColHeadersVisible(fHasHeaders && showHeaders);
  SetColFootersVisible(fHasFooters && showFooters);
  SetScrollBarsVisible(fVScrollMode != 0, fHScrollMode != 0);
  if (const VValueBag* grid = bag.GetElement("grid")) {
    const auto readLine = [&](const char* current, const char* legacy, bool& shown, VGridDynamicColor& color) {
      if (const VValueBag* line = grid->GetElement(current)) {
        shown = true;
        line->GetBool("visible", shown);
        color.LoadFromBag(*line);
      } else if (const VValueBag* old = grid->GetElement(legacy)) {
        shown = true;
        old->GetBool("visible", shown);
        VColor plain;
        plain.LoadFromBag(*old);
        color.SetFromValue(sLONG(plain.GetRGBAColor()));
      }
    };
    readLine("h_grid_nexa", "h_grid", fHGrid, fHGridColor);
    readLine("v_grid_nexa", "v_grid", fVGrid, fVGridColor);
    SetGridLines(fHGrid, fVGrid);
  }
  fViewFont = DefaultBodyFont();
  if (const VValueBag* font = bag.GetElement("font")) fViewFont.LoadFromBag(*font);
  if (const VValueBag* color = bag.GetElement("back_color")) fViewColor.LoadFromBag(*color);
  bool hierarchical = false;
  bag.GetBool("hierarchical", hierarchical);
  if (const VValueBag* style = bag.GetElement("data_style")) {
    fRowStyle[0] = VRefPtr<VGridData>::Adopt(NewGridDataFromBag("font_face", *style, structure));
    fRowStyle[1] = VRefPtr<VGridData>::Adopt(NewGridDataFromBag("font_color", *style, structure));
    fRowStyle[2] = VRefPtr<VGridData>::Adopt(NewGridDataFromBag("back_color", *style, structure));
    fExtraProperties = VRefPtr<VGridData>::Adopt(NewGridDataFromBag("extra_properties", *style, structure));
  }
  VCellView::DeleteColumns(1, -1);
  if (const VBagArray* columns = bag.GetElements("column")) {
    for (VIndex i = 1; i <= columns->GetCount(); ++i) {
      VCellView::InsertColumns(GetColumnCount() + 1, 1);
      VGridColumn* column = GetColumnAt(GetColumnCount());
      column->LoadFromDefinition(*columns->GetNth(i), structure, arrayColumns);
      column->SetHeaderTitle(column->GetHeader()->GetTitle());
      if (i == 1 && hierarchical && column->GetData()) column->GetData()->SetHierarchical(true, false);
    }
  }
  fHierarchical = hierarchical;
  fStaticCount = std::max<sLONG>(fixed, 0);
  SetLockedColumnCount(locked);
  bool transparent = false;
  bag.GetBool("transparent", transparent);
  if (transparent != fTransparent) SetTransparent(transparent);
  DoColsWidthChanged(true);
}

// ---- The column layout

void VGridView::SaveColumnLayout(VJSONObject* entry) const {
  if (!entry) return;
  VRefPtr<VJSONArray> columns = VRefPtr<VJSONArray>::Adopt(new VJSONArray());
  for (sLONG c = 1; c <= GetColumnCount(); ++c) {
    const VGridColumn* column = GetColumnAt(c);
    VRefPtr<VJSONObject> item = VRefPtr<VJSONObject>::Adopt(new VJSONObject());
    item->SetProperty("lb_colName", VJSONValue(column->GetObjectName()));
    item->SetProperty("lb_colWidth", VJSONValue(sLONG(sWORD(column->GetOwnWidth()))));
    item->SetProperty("lb_colPos", VJSONValue(c));
    item->SetProperty("lb_colVisible", VJSONValue(column->IsVisible()));
    columns->Push(VJSONValue(item.Get()));
  }
  entry->SetProperty("lb_columns", VJSONValue(columns.Get()));
  entry->SetProperty("lb_headerhidden", VJSONValue(!HasColHeaders()));
  entry->SetProperty("lb_footerhidden", VJSONValue(!HasColFooters()));
}

void VGridView::RestoreColumnLayout(const VJSONObject* entry) {
  if (entry) {
    const VJSONValue columns = entry->GetProperty("lb_columns");
    if (const VJSONArray* list = columns.GetArray()) {
      for (sLONG i = 0; i < list->GetCount(); ++i) {
        const VJSONObject* item = list->GetNth(i).GetObject();
        if (!item) continue;
        VString name;
        item->GetProperty("lb_colName").GetString(name);
        VGridColumn* column = FindColumnByName(name);
        if (!column) continue;
        const sLONG from = GetColumnIndex(column);
        const VJSONValue width = item->GetProperty("lb_colWidth");
        if (width.IsNumber()) {
          // A width saved under other limits is brought within the column's limits of now.
          GReal w = std::trunc(width.GetNumber());
          const GReal minimum = GetColumnMinWidth(from), maximum = column->GetMaxWidth();
          if (w < minimum) w = minimum;
          if (maximum >= 0 && w > maximum) w = maximum;
          VCellView::SetColumnWidth(from, std::clamp<GReal>(w, 0, 32767), false);
        }
        const VJSONValue position = item->GetProperty("lb_colPos");
        if (position.IsNumber()) {
          // The form may have changed since: a position is kept among the columns there are and
          // on its own side of the locked columns.
          const GReal wanted = std::trunc(position.GetNumber());
          const sLONG to = sLONG(std::clamp<GReal>(wanted, 1, std::max<sLONG>(GetColumnCount(), 1)));
          const sLONG locked = GetLockedColumnCount();
          if (to != from && (from <= locked) == (to <= locked)) MoveColumn(from, to);
        }
        const VJSONValue visible = item->GetProperty("lb_colVisible");
        if (visible.IsBool()) column->SetVisible(visible.GetBool());
      }
    }
    const VJSONValue headers = entry->GetProperty("lb_headerhidden");
    if (headers.IsBool()) SetColHeadersVisible(!headers.GetBool());
    const VJSONValue footers = entry->GetProperty("lb_footerhidden");
    if (footers.IsBool()) SetColFootersVisible(!footers.GetBool());
  }
  DoColsWidthChanged(true);
}

// ---- Hooks

VString VGridView::DoGetCellText(sLONG col, sLONG row) const {
  VGridColumn* column = GetColumnAt(col);
  if (!column || !column->GetData()) return VCellView::DoGetCellText(col, row);
  std::unique_ptr<VValueSingle> value(column->GetData()->GetCellValue(row, 0));
  VString text;
  if (value && !value->IsNull() && value->GetValueKind() != VK_EMPTY) value->GetString(text);
  return text;
}

void VGridView::DoPaintCell(VGraphicContext* gc, VCellScrolledView* pane, sLONG col, sLONG row, const VRect& rect) {
  if (!fTransparent) {
    gc->SetFillColor(VColor(255, 255, 255));
    gc->FillRect(rect);
  }
  if (fController) {
    fController->DrawCellBackground(col, row, rect, 0);
    if (fController->DrawCell(gc, pane, col, row, rect) == kGridHandled) return;
  }
  VCellView::DoPaintCell(gc, pane, col, row, rect);
}

void VGridView::DoPaintColHeader(VGraphicContext* gc, VCellScrolledView* pane, sLONG col, const VRect& rect) {
  if (fController && fController->DrawHeaderCell(gc, pane, col, rect) == kGridHandled) return;
  VCellView::DoPaintColHeader(gc, pane, col, rect);
}

void VGridView::DoPaintColFooter(VGraphicContext* gc, VCellScrolledView* pane, sLONG col, const VRect& rect) {
  if (fController && fController->DrawFooterCell(gc, pane, col, rect) == kGridHandled) return;
  VCellView::DoPaintColFooter(gc, pane, col, rect);
}

bool VGridView::DoClicInCell(VCellScrolledView* pane, sLONG col, sLONG row, VMouseEvent* event) {
  if (fController && fController->CellMouseDown(pane, col, row, event, 0) == kGridHandled) return true;
  return VCellView::DoClicInCell(pane, col, row, event);
}

bool VGridView::DoClicInColHeader(VCellScrolledView* pane, sLONG col, VMouseEvent* event) {
  if (fController && fController->HeaderMouseDown(pane, col, 0, event, 0) == kGridHandled) return true;
  return VCellView::DoClicInColHeader(pane, col, event);
}

bool VGridView::DoClicInColFooter(VCellScrolledView* pane, sLONG col, VMouseEvent* event) {
  if (fController && fController->FooterMouseDown(pane, col, 0, event, 0) == kGridHandled) return true;
  return VCellView::DoClicInColFooter(pane, col, event);
}

void VGridView::DoScrolled(GReal dx, GReal dy) {
  if (!fController) return;
  fController->ScrollNotify(dx, dy);
  fController->ScrollDone(0, 0);
}

void VGridView::DoRowsHeightChanged(bool redraw) {
  VCellView::DoRowsHeightChanged(redraw);
  if (fController) fController->RowsHeightChanged();
}

bool VGridView::DoKeyDown(VKeyEvent* event) {
  bool handled = false;
  if (fController) fController->KeyDown(event, &handled);
  return handled || VCellView::DoKeyDown(event);
}

// ---- The selection array

sWORD SelectRange(VDataSource* source, sLONG first, sLONG count, sLONG mode, bool* outChanged) {
  if (outChanged) *outChanged = false;
  if (!source) return kErrNoTarget;
  VDataSource_array array(source);
  if (array.GetValueType(nullptr) != VT_ARRAY_BOOLEAN) return kErrWrongKind;
  const sLONG size = array.GetCount();
  // The range stays within the array: a row past its end is no reason to grow it.
  sLONG last = first <= 0 ? size : first + count - 1;
  if (first <= 0) first = 1;
  if (count <= 0 && first > 0 && last < first) last = first - 1;
  last = std::min(last, size);
  bool changed = false;
  for (sLONG n = 1; n <= size; ++n) {
    const bool inRange = n >= first && n <= last;
    bool was = false;
    array.GetBooleanElement(n, &was);
    bool now = was;
    if (mode == 0) now = inRange;
    else if (mode == 1 && inRange) now = true;
    else if (mode == 2 && inRange) now = false;
    if (now != was) {
      changed = true;
      ValueCell cell{};
      cell.type = VT_BOOLEAN;
      cell.u.boolean = now;
      array.SetElementCell(n, &cell, 0);
    }
    if (mode != 0 && n >= last) break;
  }
  if (changed) array.Commit();
  if (outChanged) *outChanged = changed;
  return 0;
}

sWORD DeselectAll(VDataSource* source, bool* outChanged) { return SelectRange(source, 1, 0, 0, outChanged); }

sLONG CountSelected(VDataSource* source) {
  if (!source) return 0;
  VDataSource_array array(source);
  if (array.GetValueType(nullptr) != VT_ARRAY_BOOLEAN) return 0;
  sLONG count = 0;
  for (sLONG n = 1; n <= array.GetCount(); ++n) {
    bool on = false;
    array.GetBooleanElement(n, &on);
    count += on;
  }
  return count;
}
