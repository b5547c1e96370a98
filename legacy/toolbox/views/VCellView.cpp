#include "legacy/toolbox/views/VCellView.h"

#include <algorithm>
#include <climits>
#include <type_traits>

#include "legacy/toolbox/graphics/VLookHandler.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/graphics/VShape.h"
#include "legacy/toolbox/strings/VString.h"
#include "legacy/toolbox/views/VViewSplitter.h"

namespace oldbox {

namespace {
constexpr sLONG kCellLimit = INT_MAX;

sLONG ClampPosition(int64_t v) { return sLONG(std::min<int64_t>(std::max<int64_t>(v, INT_MIN), INT_MAX)); }
}  // namespace

VCellView::VCellView(VView* parent, bool vScrollBar, bool hScrollBar, bool vSplitBox, bool hSplitBox, sLONG colCount,
                     sLONG rowCount, bool rowHeaders, bool colHeaders, bool colFooters)
    : VPaneSplitter(parent) {
  fColumns = new VIndexedList(kCellLimit);
  fRows = new VIndexedList(kCellLimit);
  auto* pane = new VSplittedPane(this);
  pane->SetContentView(new VCellScrolledView(pane, this), true);
  InstallFirstPane(pane, false);
  pane->ShowVerticalBar(vScrollBar, true);
  pane->ShowHorizontalBar(hScrollBar, true);
  pane->SetVerticalSplitArea(vSplitBox, true);
  pane->SetHorizontalSplitArea(hSplitBox, true);
  fScrollWholeCells = true;
  AddCols(std::max(colCount, 0), true);
  AddRows(std::max(rowCount, 0), true);
  SetColHeadersVisible(colHeaders, false);
  SetRowHeadersVisible(rowHeaders, false);
  SetColFootersVisible(colFooters);
  SetBufferedScrolling(true);
  SetMinimumPaneMargin(16);
}

VCellView::~VCellView() {
  if (!IsClosing()) Close();
}

void VCellView::Close() {
  if (fColumns) {
    sLONG column = 0;
    while (VObject* element = fColumns->FindNext(&column)) {
      auto* record = static_cast<VCellColumn*>(element);
      record->ForgetCellFrames();
      record->DisposeCells(this, column);
    }
    fColumns->RemoveAll(false);
    delete fColumns;
    fColumns = nullptr;
  }
  if (fRows) {
    sLONG row = 0;
    while (VObject* element = fRows->FindNext(&row)) {
      auto* record = static_cast<VCellRow*>(element);
      record->ForgetCellFrames();
      record->PrepareDispose(this, row);
    }
    fRows->RemoveAll(false);
    delete fRows;
    fRows = nullptr;
  }
  fSelection.RemoveAll(false);
  VPaneSplitter::Close();
}

void VCellView::GetSplitLimits(sLONG column, sLONG row, sLONG& left, sLONG& top, sLONG& right, sLONG& bottom) {
  left = top = right = bottom = fMinimumMargin;
  if (column == 1 && fHasRowHeaders) left += fRowHeaderWidth;
  if (row == 1 && fHasColHeaders) top += fColHeaderHeight;
  const sLONG bar = ScrollBarThickness();
  if (column == fPaneColumns)
    if (VSplittedPane* pane = GetPane(fPaneColumns, 1); pane && pane->IsVerticalScrollBarShown()) right += bar;
  if (row == fPaneRows)
    if (VSplittedPane* pane = GetPane(1, fPaneRows); pane && pane->IsHorizontalScrollBarShown()) bottom += bar;
}

void VCellView::SetZoom(double zoom) {
  if (zoom <= 0 || zoom == fZoom) return;
  fZoom = zoom;
  SizesChanged(true);
  SizesChanged(false);
  DoColsWidthChanged(1);
  DoRowsHeightChanged(1);
}

VCellScrolledView* VCellView::GetCellArea(const VSplittedPane* pane) const {
  return pane ? dynamic_cast<VCellScrolledView*>(pane->GetContentView()) : nullptr;
}

sLONG VCellView::RoleOf(const VCellScrolledView* view) const {
  const VSplittedPane* pane = view ? view->GetPane() : nullptr;
  if (!pane) return -1;
  if (pane->GetContentView() == view) return 0;
  if (pane->GetTopView() == view) return 1;
  if (pane->GetLeftView() == view) return 2;
  if (pane->GetBottomView() == view) return 3;
  return -1;
}

// ---- Records

VCellColumn* VCellView::GetColRecord(sLONG column) const {
  return fColumns && column >= 1 ? static_cast<VCellColumn*>(fColumns->GetAt(column)) : nullptr;
}

VCellRow* VCellView::GetRowRecord(sLONG row) const {
  return fRows && row >= 1 ? static_cast<VCellRow*>(fRows->GetAt(row)) : nullptr;
}

VCellColumn* VCellView::GetOrCreateColRecord(sLONG column) {
  VCellColumn* record = GetColRecord(column);
  if (!record) SetColRecord(record = new VCellColumn(-1), column);
  return record;
}

VCellRow* VCellView::GetOrCreateRowRecord(sLONG row) {
  VCellRow* record = GetRowRecord(row);
  if (!record) SetRowRecord(record = new VCellRow(-1), row);
  return record;
}

void VCellView::SetColRecord(VCellColumn* record, sLONG column) {
  if (fColumns && column >= 1) fColumns->SetAt(record, column);
  SizesChanged(true);
}

void VCellView::SetRowRecord(VCellRow* record, sLONG row) {
  if (fRows && row >= 1) fRows->SetAt(record, row);
  SizesChanged(false);
}

VCellColumn* VCellView::TakeColRecord(sLONG column) {
  VCellColumn* record = GetColRecord(column);
  if (record) fColumns->SetAt(nullptr, column);
  SizesChanged(true);
  return record;
}

VCellRow* VCellView::TakeRowRecord(sLONG row) {
  VCellRow* record = GetRowRecord(row);
  if (record) fRows->SetAt(nullptr, row);
  SizesChanged(false);
  return record;
}

void VCellView::DropColRecordIfDefault(sLONG column) {
  VCellColumn* record = GetColRecord(column);
  if (record && record->IsDefault()) delete TakeColRecord(column);
}

void VCellView::DropRowRecordIfDefault(sLONG row) {
  VCellRow* record = GetRowRecord(row);
  if (record && record->IsDefault()) delete TakeRowRecord(row);
}

// ---- Sizes: the defaults plus running sums over the records

sLONG VCellView::RecordSize(bool columns, sLONG number) const {
  const sLONG fallback = columns ? fColWidth : fRowHeight;
  if (columns) {
    const VCellColumn* record = GetColRecord(number);
    if (!record) return fallback;
    if (!record->fShown) return 0;
    return record->fWidth == -1 ? fallback : std::max<sLONG>(record->fWidth, 0);
  }
  const VCellRow* record = GetRowRecord(number);
  if (!record) return fallback;
  if (!record->fShown) return 0;
  return record->fHeight == -1 ? fallback : std::max<sLONG>(record->fHeight, 0);
}

void VCellView::Rebuild(Axis& axis, bool columns) const {
  axis.numbers.clear();
  axis.scaledSums.clear();
  axis.plainSums.clear();
  axis.dirty = false;
  VIndexedList* list = columns ? fColumns : fRows;
  if (!list) return;
  const sLONG fallback = columns ? fColWidth : fRowHeight, shown = columns ? fShownColCount : fShownRowCount;
  const sLONG fallbackScaled = Scaled(fallback, true);
  int64_t scaled = 0, plain = 0;
  sLONG number = 0;
  while (list->FindNext(&number)) {
    if (number > shown) break;
    const sLONG size = RecordSize(columns, number);
    if (size == fallback) continue;
    scaled += Scaled(size, true) - fallbackScaled;
    plain += size - fallback;
    axis.numbers.push_back(number);
    axis.scaledSums.push_back(scaled);
    axis.plainSums.push_back(plain);
  }
}

int64_t VCellView::StartOf(bool columns, sLONG number, bool scaled) const {
  Axis& axis = columns ? fColAxis : fRowAxis;
  if (axis.dirty) Rebuild(axis, columns);
  const sLONG fallback = Scaled(columns ? fColWidth : fRowHeight, scaled);
  int64_t start = int64_t(number - 1) * fallback;
  const auto before = std::lower_bound(axis.numbers.begin(), axis.numbers.end(), number) - axis.numbers.begin();
  if (before > 0) start += (scaled ? axis.scaledSums : axis.plainSums)[size_t(before - 1)];
  return start;
}

sLONG VCellView::GetColWidth(sLONG column, bool scaled) const {
  if (column == 0) return Scaled(fColWidth, scaled);
  if (column < 0 || column > fShownColCount) return 0;
  return Scaled(RecordSize(true, column), scaled);
}

sLONG VCellView::GetRowHeight(sLONG row, bool scaled) const {
  if (row == 0) return Scaled(fRowHeight, scaled);
  if (row < 0) return 0;
  if (row > fShownRowCount) return fDrawGhostRows ? Scaled(fRowHeight, scaled) : 0;
  return Scaled(RecordSize(false, row), scaled);
}

sLONG VCellView::GetColLeft(sLONG column, bool scaled) const {
  if (column == 0) return -GetColWidth(0, scaled);
  if (column < 0 || column > fShownColCount) return 0;
  return ClampPosition(StartOf(true, column, scaled));
}

sLONG VCellView::GetRowTop(sLONG row, bool scaled) const {
  if (row == 0) return -GetRowHeight(0, scaled);
  if (row < 0 || row > fShownRowCount) return 0;
  return ClampPosition(StartOf(false, row, scaled));
}

sLONG VCellView::FindAlong(bool columns, sLONG position, bool scaled) const {
  const sLONG shown = columns ? fShownColCount : fShownRowCount;
  if (position < 0 || shown <= 0) return 0;
  // The last number starting at or before the position; a hidden one (size 0) never holds it.
  sLONG low = 1, high = shown;
  while (low < high) {
    const sLONG middle = low + (high - low + 1) / 2;
    if (StartOf(columns, middle, scaled) <= position) low = middle;
    else high = middle - 1;
  }
  const int64_t end = StartOf(columns, low, scaled) + Scaled(RecordSize(columns, low), scaled);
  return position < end ? low : 0;
}

sLONG VCellView::FindCol(sLONG x, bool scaled) const { return FindAlong(true, x, scaled); }
sLONG VCellView::FindRow(sLONG y, bool scaled) const { return FindAlong(false, y, scaled); }

void VCellView::FindCellClamped(sLONG x, sLONG y, sLONG& column, sLONG& row, bool scaled) const {
  FindCell(x, y, column, row, scaled);
  if (column == 0) column = x > 0 ? fShownColCount : 1;
  if (row == 0) row = y > 0 ? fShownRowCount : 1;
}

sLONG VCellView::GetCellLeft(sLONG column, sLONG, bool scaled) { return GetColLeft(column, scaled); }
sLONG VCellView::GetCellWidth(sLONG column, sLONG, bool scaled) { return GetColWidth(column, scaled); }
sWORD VCellView::GetColMinWidth(sLONG, sLONG, sLONG) { return fColWidth; }
sWORD VCellView::GetRowMinHeight(sLONG, sLONG, sLONG) { return fRowHeight; }

void VCellView::GetCellRect(sLONG column, sLONG row, VRect& rect, bool scaled) {
  rect.SetOrigin(GetColLeft(column, scaled), GetRowTop(row, scaled));
  rect.SetSize(GetColWidth(column, scaled), GetRowHeight(row, scaled));
}

void VCellView::GetVisibleRange(VCellScrolledView* view, VCellRange& range) const {
  sLONG x = 0, y = 0;
  view->GetScrollPosition(x, y);
  const sLONG right = FindCol(x + view->GetWidth(), true), bottom = FindRow(y + view->GetHeight(), true);
  range.Set(FindCol(x, true), FindRow(y, true), right ? right : fShownColCount, bottom ? bottom : fShownRowCount);
}

void VCellView::GetCellRectInView(VCellScrolledView* view, sLONG column, sLONG row, VRect& rect, bool scaled) const {
  rect = VRect(0, 0, 0, 0);
  if (!fSelectionVisible || column == 0 || row == 0) return;
  VCellRange visible;
  GetVisibleRange(view, visible);
  if (!visible.ContainsCell(column, row)) return;
  const sLONG left = GetColLeft(column, scaled), top = GetRowTop(row, scaled);
  rect = VRect(left, top, GetColRight(column, scaled) - left, GetRowBottom(row, scaled) - top);
}

void VCellView::GetColRect(sLONG column, VRect& rect) const {
  rect = VRect(GetColLeft(column, false), 0, GetColWidth(column, false), GetRowBottom(fRowCount, false));
}

void VCellView::GetRowRect(sLONG row, VRect& rect) const {
  rect = VRect(0, GetRowTop(row, false), GetColRight(fColCount, false), GetRowHeight(row, false));
}

namespace {
// What differs between a column record and a row record: the names of its size fields.
template <class Record>
struct AxisFields;
template <>
struct AxisFields<VCellColumn> {
  static sWORD& Size(VCellColumn& r) { return r.fWidth; }
  static sWORD& Minimum(VCellColumn& r) { return r.fMinWidth; }
  static sWORD& Maximum(VCellColumn& r) { return r.fMaxWidth; }
};
template <>
struct AxisFields<VCellRow> {
  static sWORD& Size(VCellRow& r) { return r.fHeight; }
  static sWORD& Minimum(VCellRow& r) { return r.fMinHeight; }
  static sWORD& Maximum(VCellRow& r) { return r.fMaxHeight; }
};
}  // namespace

template <class Record>
Record* VCellView::RecordAt(sLONG number) const {
  if constexpr (std::is_same_v<Record, VCellColumn>) return GetColRecord(number);
  else return GetRowRecord(number);
}

template <class Record>
void VCellView::StoreRecord(Record* record, sLONG number) {
  if constexpr (std::is_same_v<Record, VCellColumn>) SetColRecord(record, number);
  else SetRowRecord(record, number);
}

template <class Record>
void VCellView::DropIfDefault(sLONG number) {
  if constexpr (std::is_same_v<Record, VCellColumn>) DropColRecordIfDefault(number);
  else DropRowRecordIfDefault(number);
}

template <class Record>
void VCellView::GetAxisLimits(sLONG& minimum, sLONG& maximum, sLONG number, bool scaled) const {
  constexpr bool columns = std::is_same_v<Record, VCellColumn>;
  Record* record = number == 0 ? nullptr : RecordAt<Record>(number);
  minimum = record ? AxisFields<Record>::Minimum(*record) : (columns ? fColMinWidth : fRowMinHeight);
  maximum = record ? AxisFields<Record>::Maximum(*record) : (columns ? fColMaxWidth : fRowMaxHeight);
  if (!scaled) return;
  if (minimum != -1) minimum = Scaled(minimum, true);
  if (maximum != -1) maximum = std::min(Scaled(maximum, true), 32000);
}

template <class Record>
void VCellView::SetAxisLimits(sLONG minimum, sLONG maximum, sLONG number) {
  constexpr bool columns = std::is_same_v<Record, VCellColumn>;
  if (number == 0) {
    (columns ? fColMinWidth : fRowMinHeight) = sWORD(minimum);
    (columns ? fColMaxWidth : fRowMaxHeight) = sWORD(maximum);
    return;
  }
  Record* record = RecordAt<Record>(number);
  if (!record && minimum == -1 && maximum == -1) return;
  const bool fresh = !record;
  if (fresh) record = new Record(-1);
  AxisFields<Record>::Minimum(*record) = sWORD(minimum);
  AxisFields<Record>::Maximum(*record) = sWORD(maximum);
  if (fresh) StoreRecord(record, number);
  else DropIfDefault<Record>(number);
}

template <class Record>
void VCellView::SizeChangedAlong(sLONG number, sLONG oldSize, sLONG redraw) {
  constexpr bool columns = std::is_same_v<Record, VCellColumn>;
  SizesChanged(columns);
  if (number != 0) {
    const sLONG now = columns ? GetColWidth(number, false) : GetRowHeight(number, false);
    if ((columns ? fColsAdjust : fRowsAdjust) > 0 && now != oldSize && number < (columns ? fColCount : fRowCount))
      AdjustFollowing(columns, number, oldSize, now);
  }
  if (fUpdateDepth != 0) return;
  if (columns) DoColsWidthChanged(redraw);
  else DoRowsHeightChanged(redraw);
}

template <class Record>
void VCellView::SetAxisSize(sLONG size, sLONG number, sLONG redraw) {
  constexpr bool columns = std::is_same_v<Record, VCellColumn>;
  sWORD& fallback = columns ? fColWidth : fRowHeight;
  const sLONG old = number == 0 ? fallback : (columns ? GetColWidth(number, false) : GetRowHeight(number, false));
  if (number == 0) {
    fallback = sWORD(size);
  } else if (Record* record = RecordAt<Record>(number)) {
    AxisFields<Record>::Size(*record) = sWORD(size);
    DropIfDefault<Record>(number);
  } else {
    // The default size needs no record, and changes no layout.
    if (size == -1 || size == fallback) return;
    StoreRecord(new Record(sWORD(size)), number);
  }
  SizeChangedAlong<Record>(number, old, redraw);
}

template <class Record>
void VCellView::SetAxisVisible(sLONG number, bool visible, sLONG redraw) {
  constexpr bool columns = std::is_same_v<Record, VCellColumn>;
  const sLONG old = columns ? GetColWidth(number, false) : GetRowHeight(number, false);
  if (Record* record = RecordAt<Record>(number)) {
    record->SetShown(visible);
    DropIfDefault<Record>(number);
  } else {
    if (visible) return;
    auto* fresh = new Record(-1);
    fresh->SetShown(false);
    StoreRecord(fresh, number);
  }
  SizeChangedAlong<Record>(number, old, redraw);
}

void VCellView::GetColSizeLimits(sLONG& minimum, sLONG& maximum, sLONG column, bool scaled) const {
  GetAxisLimits<VCellColumn>(minimum, maximum, column, scaled);
}
void VCellView::GetRowSizeLimits(sLONG& minimum, sLONG& maximum, sLONG row, bool scaled) const {
  GetAxisLimits<VCellRow>(minimum, maximum, row, scaled);
}
void VCellView::SetColSizeLimits(sLONG minimum, sLONG maximum, sLONG column) {
  SetAxisLimits<VCellColumn>(minimum, maximum, column);
}
void VCellView::SetRowSizeLimits(sLONG minimum, sLONG maximum, sLONG row) { SetAxisLimits<VCellRow>(minimum, maximum, row); }
void VCellView::SetColWidth(sLONG width, sLONG column, sLONG redraw) { SetAxisSize<VCellColumn>(width, column, redraw); }
void VCellView::SetRowHeight(sLONG height, sLONG row, sLONG redraw) { SetAxisSize<VCellRow>(height, row, redraw); }
void VCellView::SetColVisible(sLONG column, bool visible, sLONG redraw) { SetAxisVisible<VCellColumn>(column, visible, redraw); }
void VCellView::SetRowVisible(sLONG row, bool visible, sLONG redraw) { SetAxisVisible<VCellRow>(row, visible, redraw); }

void VCellView::AdjustFollowing(bool columns, sLONG number, sLONG oldSize, sLONG newSize) {
  sWORD& adjust = columns ? fColsAdjust : fRowsAdjust;
  --adjust;
  ++fUpdateDepth;
  const sLONG count = columns ? fColCount : fRowCount;
  auto size = [&](sLONG i) { return columns ? GetColWidth(i, false) : GetRowHeight(i, false); };
  auto set = [&](sLONG value, sLONG i) {
    if (columns) SetColWidth(value, i, 0);
    else SetRowHeight(value, i, 0);
  };
  int64_t total = 0;
  for (sLONG i = number + 1; i <= count; ++i) total += size(i);
  sLONG remaining = oldSize - newSize;
  for (sLONG i = number + 1; i <= count && remaining != 0; ++i) {
    const sLONG w = size(i);
    if (i == count) {
      set(w + remaining, i);
      break;
    }
    const sLONG share = total ? sLONG(int64_t(w) * remaining / total) : 0;
    sLONG minimum = -1, maximum = -1;
    if (columns) GetColSizeLimits(minimum, maximum, i, false);
    else GetRowSizeLimits(minimum, maximum, i, false);
    if (minimum != -1 && w + share < minimum) {
      set(minimum, i);
      remaining -= minimum - w;
    } else if (maximum != -1 && w + share > maximum) {
      set(maximum, i);
      remaining -= maximum - w;
    } else {
      set(w + share, i);
      remaining -= share;
    }
  }
  ++adjust;
  --fUpdateDepth;
}

bool VCellView::IsColVisible(sLONG column) const {
  if (column > fShownColCount) return false;
  const VCellColumn* record = GetColRecord(column);
  return !record || record->fShown;
}

bool VCellView::IsRowVisible(sLONG row) const {
  if (row > fShownRowCount) return false;
  const VCellRow* record = GetRowRecord(row);
  return !record || record->fShown;
}

sLONG VCellView::CountVisibleRows(sLONG first, sLONG last) const {
  if (first <= 0 || last < first) return 0;
  last = std::min(last, fRowCount);
  // Hidden rows all have records: the count is the span less the hidden records in it.
  sLONG hidden = 0, row = first - 1;
  while (VObject* element = fRows ? fRows->FindNext(&row) : nullptr) {
    if (row > last) break;
    if (!static_cast<VCellRow*>(element)->fShown) ++hidden;
  }
  return std::max(last - first + 1, 0) - hidden;
}

sLONG VCellView::GetColsVisibility(sLONG first, sLONG last) const {
  const bool shown = IsColVisible(first);
  for (sLONG n = first + 1; n <= last; ++n)
    if (IsColVisible(n) != shown) return 2;
  return shown ? 1 : 0;
}

sLONG VCellView::GetRowsVisibility(sLONG first, sLONG last) const {
  const bool shown = IsRowVisible(first);
  for (sLONG n = first + 1; n <= last; ++n)
    if (IsRowVisible(n) != shown) return 2;
  return shown ? 1 : 0;
}

void VCellView::SetColLimit(sLONG limit) {
  if (fColumns) fColumns->SetMaxIndex(limit);
}

void VCellView::SetRowLimit(sLONG limit) {
  if (!fRows) return;
  fRows->SetMaxIndex(limit);
  sLONG column = 0;
  while (VObject* element = fColumns ? fColumns->FindNext(&column) : nullptr)
    if (VIndexedList* cells = static_cast<VCellColumn*>(element)->GetCellsList()) cells->SetMaxIndex(limit);
}

// ---- Counts

bool VCellView::RefuseInsert(sLONG position, sLONG count, sLONG current) const {
  return count < 1 || position < 1 || int64_t(current) + count > kCellLimit;
}

bool VCellView::SetCellColCount(sLONG count, bool disposeFrames) {
  if (count < 0) return false;
  if (count < fColCount) DelCols(count + 1, fColCount - count, disposeFrames, true);
  else if (count > fColCount) AddCols(count - fColCount, true);
  return true;
}

bool VCellView::SetCellRowCount(sLONG count, bool disposeFrames) {
  if (count < 0) return false;
  if (count < fRowCount) DelRows(count + 1, fRowCount - count, disposeFrames, true);
  else if (count > fRowCount) AddRows(count - fRowCount, true);
  return true;
}

void VCellView::InsertCols(sLONG position, sLONG count, bool shiftSelection) {
  // Past 2147483647 columns the grid could not address them: such an insertion changes nothing.
  if (RefuseInsert(position, count, fColCount)) return;
  position = std::min(position, fColCount + 1);
  if (position <= fColCount && fColumns && !fColumns->IsEmpty()) fColumns->InsertGap(position, count);
  if (shiftSelection) {
    for (auto* node = fSelection.FirstNode(); node; node = node->fNext) node->fElement->ShiftForInsertedCols(position, count);
    if (fCurrentCol >= position) fCurrentCol += count;
  }
  if (NeedsColHeaderFrames() || NeedsColFooterFrames()) {
    for (sLONG i = 0; i < count; ++i) {
      ++fColCount;
      for (VSplittedPane* pane : fPanes) {
        if (auto* top = dynamic_cast<VCellScrolledView*>(pane->GetTopView())) DoCreateColHeaderFrames(top);
        if (auto* bottom = dynamic_cast<VCellScrolledView*>(pane->GetBottomView())) DoCreateColFooterFrames(bottom);
      }
    }
  } else {
    fColCount += count;
  }
  if (!fFreezeShownCounts) fShownColCount = fColCount;
  SizesChanged(true);
  DoColsWidthChanged(1);
}

void VCellView::InsertRows(sLONG position, sLONG count, bool shiftSelection) {
  if (RefuseInsert(position, count, fRowCount)) return;
  position = std::min(position, fRowCount + 1);
  if (position <= fRowCount) {
    if (fRows && !fRows->IsEmpty()) fRows->InsertGap(position, count);
    sLONG column = 0;
    while (VObject* element = fColumns ? fColumns->FindNext(&column) : nullptr)
      static_cast<VCellColumn*>(element)->InsertRows(position, count);
  }
  if (shiftSelection) {
    for (auto* node = fSelection.FirstNode(); node; node = node->fNext) node->fElement->ShiftForInsertedRows(position, count);
    if (fCurrentRow >= position) fCurrentRow += count;
  }
  if (NeedsRowHeaderFrames()) {
    for (sLONG i = 0; i < count; ++i) {
      ++fRowCount;
      for (VSplittedPane* pane : fPanes)
        if (auto* left = dynamic_cast<VCellScrolledView*>(pane->GetLeftView())) DoCreateRowHeaderFrames(left);
    }
  } else {
    fRowCount += count;
  }
  if (!fFreezeShownCounts) fShownRowCount = fRowCount;
  SizesChanged(false);
  DoRowsHeightChanged(1);
}

namespace {
// Every range of the list shifted by the change; the empty ones leave, the others merge again.
template <class Shift>
void ReshapeSelection(VCellRangeList& selection, Shift shift) {
  std::vector<VCellRange*> ranges;
  while (VCellRange* range = selection.GetFirst()) {
    selection.Remove(range, true);
    ranges.push_back(range);
  }
  for (VCellRange* range : ranges) {
    shift(*range);
    if (!range->IsEmpty()) range->AddToList(selection);
    delete range;
  }
}
}  // namespace

void VCellView::DelCols(sLONG position, sLONG count, bool disposeFrames, bool adjustSelection) {
  if (position > fColCount || position < 1 || count < 1) return;
  if (adjustSelection && fCurrentCol >= position) {
    if (int64_t(position) + count - 1 < fCurrentCol) fCurrentCol -= count;
    else SetCurrentCellEx(0, 0, false, 2);
  }
  count = std::min(count, fColCount - position + 1);
  sLONG column = position - 1;
  while (VObject* element = fColumns ? fColumns->FindNext(&column) : nullptr) {
    if (column >= position + count) break;
    auto* record = static_cast<VCellColumn*>(element);
    if (!disposeFrames) record->ForgetCellFrames();
    record->DisposeCells(this, column);
  }
  if (fColumns) fColumns->RemoveRange(position, count, false);
  fColCount -= count;
  if (adjustSelection) ReshapeSelection(fSelection, [&](VCellRange& r) { r.ShiftForDeletedCols(position, count); });
  if (!fFreezeShownCounts) fShownColCount = fColCount;
  SizesChanged(true);
  DoColsWidthChanged(1);
}

void VCellView::DelRows(sLONG position, sLONG count, bool disposeFrames, bool adjustSelection) {
  if (position > fRowCount || position < 1 || count < 1) return;
  if (adjustSelection && fCurrentRow >= position) {
    if (int64_t(position) + count - 1 < fCurrentRow) fCurrentRow -= count;
    else SetCurrentCellEx(0, 0, false, 2);
  }
  count = std::min(count, fRowCount - position + 1);
  sLONG column = 0;
  while (VObject* element = fColumns ? fColumns->FindNext(&column) : nullptr)
    static_cast<VCellColumn*>(element)->DeleteRows(this, column, position, count);
  sLONG row = position - 1;
  while (VObject* element = fRows ? fRows->FindNext(&row) : nullptr) {
    if (row >= position + count) break;
    auto* record = static_cast<VCellRow*>(element);
    if (!disposeFrames) record->ForgetCellFrames();
    record->PrepareDispose(this, row);
  }
  if (fRows) fRows->RemoveRange(position, count, false);
  fRowCount -= count;
  if (adjustSelection) ReshapeSelection(fSelection, [&](VCellRange& r) { r.ShiftForDeletedRows(position, count); });
  if (!fFreezeShownCounts) fShownRowCount = fRowCount;
  SizesChanged(false);
  DoRowsHeightChanged(1);
}

// ---- Extents

void VCellView::ExtentChanged(bool columns, sLONG redraw) {
  const bool scaled = true;
  const sLONG shown = columns ? fShownColCount : fShownRowCount;
  sLONG extent = columns ? GetColRight(shown, scaled) : GetRowBottom(shown, scaled);
  if (shown == 0) extent = 0;
  const bool snap = columns ? fColsSnapScroll : fRowsSnapScroll;
  VCellScrolledView* first = fPanes.empty() ? nullptr : GetCellArea(fPanes.front());
  if (snap && first) {
    const sLONG page = columns ? first->GetWidth() : first->GetHeight();
    const sLONG b = columns ? FindCol(extent - page, scaled) : FindRow(extent - page, scaled);
    const sLONG start = columns ? GetColLeft(b, scaled) : GetRowTop(b, scaled);
    if (b && start != extent - page) extent = (columns ? GetColRight(b, scaled) : GetRowBottom(b, scaled)) + page;
  }
  for (VSplittedPane* pane : fPanes)
    if (VCellScrolledView* area = GetCellArea(pane)) {
      if (columns) area->SetContentWidth(extent, true, redraw);
      else area->SetContentHeight(extent, true, redraw);
    }
  ShiftFramesAlong(columns, redraw);
  Invalidate(redraw);
}

void VCellView::DoColsWidthChanged(sLONG redraw) { ExtentChanged(true, redraw); }
void VCellView::DoRowsHeightChanged(sLONG redraw) { ExtentChanged(false, 1); (void)redraw; }

void VCellView::ShiftFramesAlong(bool columns, sLONG redraw) {
  auto place = [&](VCell* cell, sLONG column, sLONG row) {
    if (!cell) return;
    for (const auto* node = cell->GetFrames().FirstNode(); node; node = node->fNext) {
      VFrame* frame = node->fElement;
      if (columns) {
        frame->SetPosition(GetColLeft(column, true), frame->GetY(), redraw);
        frame->SetSize(GetColWidth(column, true), frame->GetHeight(), redraw);
      } else {
        frame->SetPosition(frame->GetX(), GetRowTop(row, true), redraw);
        frame->SetSize(frame->GetWidth(), GetRowHeight(row, true), redraw);
      }
    }
  };
  sLONG column = 0;
  while (VObject* element = fColumns ? fColumns->FindNext(&column) : nullptr) {
    auto* record = static_cast<VCellColumn*>(element);
    if (columns) place(record->GetHeaderCell(), column, 0), place(record->GetFooterCell(), column, 0);
    if (VIndexedList* cells = record->GetCellsList()) {
      sLONG row = 0;
      while (VObject* cell = cells->FindNext(&row)) place(static_cast<VCell*>(cell), column, row);
    }
  }
  if (columns) return;
  sLONG row = 0;
  while (VObject* element = fRows ? fRows->FindNext(&row) : nullptr) place(static_cast<VCellRow*>(element)->GetHeaderCell(), 0, row);
}

// ---- Cells and frames

VCell* VCellView::GetCell(sLONG column, sLONG row) const {
  const VCellColumn* record = GetColRecord(column);
  return record ? record->GetCellAt(row) : nullptr;
}

VCell* VCellView::GetOrCreateCell(sLONG column, sLONG row) {
  if (VCell* cell = GetCell(column, row)) return cell;
  VCellColumn* record = GetOrCreateColRecord(column);
  VCell* cell = DoCreateVCell();
  record->SetCellAt(cell, row, fRows->GetCapacity());
  cell->Attach(this, column, row);
  return cell;
}

VCell* VCellView::SetCellObject(sLONG column, sLONG row, VCell* cell, bool disposeOld) {
  VCell* old = GetCell(column, row);
  if (old && old == cell) return old;
  if (old) {
    if (disposeOld) {
      old->PrepareDispose(this, column, row);
      GetColRecord(column)->SetCellAt(nullptr, row, fRows->GetCapacity());
      delete old;
      old = nullptr;
    } else {
      old->Detach(this, column, row);
    }
  }
  VCellColumn* record = GetOrCreateColRecord(column);
  record->SetCellAt(cell, row, fRows->GetCapacity());
  if (cell) cell->Attach(this, column, row);
  return old;
}

void VCellView::FindCellOfFrame(VFrame* frame, sLONG& column, sLONG& row) const {
  column = row = 0;
  sLONG at = 0;
  while (VObject* element = fColumns ? fColumns->FindNext(&at) : nullptr) {
    if (const sLONG found = static_cast<VCellColumn*>(element)->FindRowOfFrame(frame)) {
      column = at, row = found;
      return;
    }
  }
}

void VCellView::RemoveFrameFromCells(VFrame* frame) {
  sLONG row = 0;
  while (VObject* element = fRows ? fRows->FindNext(&row) : nullptr) {
    if (static_cast<VCellRow*>(element)->RemoveFrame(frame)) {
      DropRowRecordIfDefault(row);
      return;
    }
  }
  sLONG column = 0;
  while (VObject* element = fColumns ? fColumns->FindNext(&column) : nullptr) {
    if (static_cast<VCellColumn*>(element)->RemoveFrame(frame)) {
      DropColRecordIfDefault(column);
      return;
    }
  }
}

VFrame* VCellView::GetCellFrame(sLONG column, sLONG row, VView* view) {
  if (!view) view = GetCellArea(GetActivePane());
  VCell* cell = GetCell(column, row);
  return cell ? cell->GetFrameIn(view) : nullptr;
}


namespace {
// The frame a cell had in the view, replaced: closed and freed, or hidden and taken out of the
// view when the caller keeps it.
void ReleaseFrame(VFrame* previous, VView* view, bool disposeOld) {
  if (!previous) return;
  if (disposeOld) {
    previous->Close();
    delete previous;
  } else if (previous->GetParent() == view) {
    previous->SetVisible(false);
    previous->SetParent(nullptr);
  }
}
}  // namespace

void VCellView::SetCellFrame(VView* view, sLONG column, sLONG row, VFrame* frame, bool disposeOld, sLONG redraw) {
  if (!view) return;
  VFrame* previous = nullptr;
  if (frame) {
    RemoveFrameFromCells(frame);
    VCell* cell = GetOrCreateCell(column, row);
    previous = cell->GetFrameIn(view);
    if (previous == frame) return;
    // Under the pane first: leaving its old pane takes a frame out of the cells it was in.
    frame->SetParent(view);
    cell->AddFrame(frame);
    frame->SetPosition(GetCellLeft(column, row, true), GetRowTop(row, true), redraw);
    frame->SetSize(GetCellWidth(column, row, true), GetRowHeight(row, true), redraw);
  } else {
    VCell* cell = GetCell(column, row);
    if (!cell) return;
    previous = cell->GetFrameIn(view);
  }
  ReleaseFrame(previous, view, disposeOld);
}

void VCellView::SetCellFrameInPanes(sLONG column, sLONG row, VFrame* frame, bool activePaneOnly, bool disposeOld,
                                    sLONG redraw) {
  if (activePaneOnly) {
    VSplittedPane* pane = GetActivePane();
    SetCellFrame(GetCellArea(pane ? pane : GetPane(1, 1)), column, row, frame, disposeOld, redraw);
    return;
  }
  VComputingPainter* measuring = frame && fPanes.size() > 1 ? new VComputingPainter : nullptr;
  VFrame* placed = nullptr;
  for (VSplittedPane* pane : fPanes) {
    VCellScrolledView* area = GetCellArea(pane);
    VFrame* mine = frame;
    if (frame && placed) mine = placed->Clone(area, measuring);
    if (frame && !mine) continue;
    SetCellFrame(area, column, row, mine, disposeOld, redraw);
    if (frame) placed = mine;
  }
  delete measuring;
}

VCell* VCellView::GetColHeaderCell(sLONG column) const {
  const VCellColumn* record = GetColRecord(column);
  return record ? record->GetHeaderCell() : nullptr;
}

VCell* VCellView::GetColFooterCell(sLONG column) const {
  const VCellColumn* record = GetColRecord(column);
  return record ? record->GetFooterCell() : nullptr;
}

VCell* VCellView::GetRowHeaderCell(sLONG row) const {
  const VCellRow* record = GetRowRecord(row);
  return record ? record->GetHeaderCell() : nullptr;
}

VCell* VCellView::GetOrCreateColHeaderCell(sLONG column) {
  if (VCell* cell = GetColHeaderCell(column)) return cell;
  VCellColumn* record = GetOrCreateColRecord(column);
  VCell* cell = DoCreateColHeaderVCell();
  record->SetHeaderCell(cell);
  cell->Attach(this, column, -1);
  return cell;
}

VCell* VCellView::GetOrCreateColFooterCell(sLONG column) {
  if (VCell* cell = GetColFooterCell(column)) return cell;
  VCellColumn* record = GetOrCreateColRecord(column);
  VCell* cell = DoCreateColFooterVCell();
  record->SetFooterCell(cell);
  cell->Attach(this, column, -2);
  return cell;
}

VCell* VCellView::GetOrCreateRowHeaderCell(sLONG row) {
  if (VCell* cell = GetRowHeaderCell(row)) return cell;
  VCellRow* record = GetOrCreateRowRecord(row);
  VCell* cell = DoCreateRowHeaderVCell();
  record->SetHeaderCell(cell);
  cell->Attach(this, -1, row);
  return cell;
}

namespace {
VFrame* FrameOfCellIn(VCell* cell, VView* view) { return cell && view ? cell->GetFrameIn(view) : nullptr; }
}  // namespace

VFrame* VCellView::GetColHeaderFrame(sLONG column, VView* view) { return FrameOfCellIn(GetColHeaderCell(column), view); }
VFrame* VCellView::GetColFooterFrame(sLONG column, VView* view) { return FrameOfCellIn(GetColFooterCell(column), view); }
VFrame* VCellView::GetRowHeaderFrame(sLONG row, VView* view) { return FrameOfCellIn(GetRowHeaderCell(row), view); }

void VCellView::SetSideFrame(VView* view, VCell* cell, VFrame* frame, bool disposeOld, const VRect& place) {
  if (!view || !cell) return;
  VFrame* previous = cell->GetFrameIn(view);
  if (frame) {
    if (previous == frame) return;
    frame->SetParent(view);
    cell->AddFrame(frame);
    frame->SetPosition(place.GetLeft(), place.GetTop(), 1);
    frame->SetSize(place.GetWidth(), place.GetHeight(), 1);
  }
  ReleaseFrame(previous, view, disposeOld);
}

void VCellView::SetColHeaderFrame(VView* view, sLONG column, VFrame* frame, bool disposeOld) {
  if (frame) RemoveFrameFromCells(frame);
  VCell* cell = frame ? GetOrCreateColHeaderCell(column) : GetColHeaderCell(column);
  SetSideFrame(view, cell, frame, disposeOld,
               VRect(GetColLeft(column, false), 0, GetColWidth(column, false), fColHeaderHeight));
}

void VCellView::SetColFooterFrame(VView* view, sLONG column, VFrame* frame, bool disposeOld) {
  if (frame) RemoveFrameFromCells(frame);
  VCell* cell = frame ? GetOrCreateColFooterCell(column) : GetColFooterCell(column);
  SetSideFrame(view, cell, frame, disposeOld,
               VRect(GetColLeft(column, false), 0, GetColWidth(column, false), fColFooterHeight));
}

void VCellView::SetRowHeaderFrame(VView* view, sLONG row, VFrame* frame, bool disposeOld) {
  if (frame) RemoveFrameFromCells(frame);
  VCell* cell = frame ? GetOrCreateRowHeaderCell(row) : GetRowHeaderCell(row);
  SetSideFrame(view, cell, frame, disposeOld, VRect(0, GetRowTop(row, true), fRowHeaderWidth, GetRowHeight(row, true)));
}

template <class Place>
void VCellView::SetSideFrameInPanes(VFrame* frame, VViewSplitter::Side side, Place place) {
  std::vector<VCellScrolledView*> views;
  for (VSplittedPane* pane : fPanes)
    if (auto* view = dynamic_cast<VCellScrolledView*>(pane->GetSideView(side))) views.push_back(view);
  VComputingPainter* measuring = frame && views.size() > 1 ? new VComputingPainter : nullptr;
  VFrame* placed = nullptr;
  for (VCellScrolledView* view : views) {
    VFrame* mine = frame && placed ? placed->Clone(view, measuring) : frame;
    if (frame && !mine) continue;
    place(view, mine);
    if (frame) placed = mine;
  }
  delete measuring;
}

void VCellView::SetColHeaderFrameInPanes(sLONG column, VFrame* frame, bool disposeOld) {
  SetSideFrameInPanes(frame, VViewSplitter::kTopView,
                      [&](VCellScrolledView* view, VFrame* mine) { SetColHeaderFrame(view, column, mine, disposeOld); });
}

void VCellView::SetColFooterFrameInPanes(sLONG column, VFrame* frame, bool disposeOld) {
  SetSideFrameInPanes(frame, VViewSplitter::kBottomView,
                      [&](VCellScrolledView* view, VFrame* mine) { SetColFooterFrame(view, column, mine, disposeOld); });
}

void VCellView::SetRowHeaderFrameInPanes(sLONG row, VFrame* frame, bool disposeOld) {
  SetSideFrameInPanes(frame, VViewSplitter::kLeftView,
                      [&](VCellScrolledView* view, VFrame* mine) { SetRowHeaderFrame(view, row, mine, disposeOld); });
}

VCell* VCellView::GetCellLeftOf(sLONG& column, sLONG row) const {
  while (VObject* element = fColumns ? fColumns->FindPrevious(&column) : nullptr)
    if (VCell* cell = static_cast<VCellColumn*>(element)->GetCellAt(row)) return cell;
  column = 0;
  return nullptr;
}

VCell* VCellView::GetCellRightOf(sLONG& column, sLONG row) const {
  while (VObject* element = fColumns ? fColumns->FindNext(&column) : nullptr)
    if (VCell* cell = static_cast<VCellColumn*>(element)->GetCellAt(row)) return cell;
  column = 0;
  return nullptr;
}

sLONG VCellView::PaneEdge(bool columns, sLONG index, bool last) const {
  const VSplittedPane* pane = columns ? GetPane(index, 1) : GetPane(1, index);
  VCellScrolledView* area = GetCellArea(pane);
  if (!area) return 0;
  sLONG x = 0, y = 0;
  area->GetScrollPosition(x, y);
  if (columns) return FindCol(x + (last ? area->GetWidth() : 0), false);
  return FindRow(y + (last ? area->GetHeight() : 0), false);
}

// ---- Headers and footers

VCellScrolledView* VCellView::NewSideView(VSplittedPane* pane, sLONG width, sLONG height) {
  auto* view = new VCellScrolledView(pane, this);
  view->SetSize(width, height, 0);
  return view;
}

void VCellView::SetColHeadersVisible(bool flag, bool force) {
  if (flag == fHasColHeaders && !force) return;
  for (VSplittedPane* pane : fPanes) {
    if (pane->GetRow() != 1) continue;
    if (flag && !pane->GetTopView()) {
      VCellScrolledView* view = NewSideView(pane, pane->GetWidth(), GetColHeaderHeight(true));
      pane->SetTopView(view, true);
      DoCreateColHeaderFrames(view);
    }
    if (pane->GetTopView()) pane->ShowSideView(VViewSplitter::kTopView, flag, true);
  }
  fHasColHeaders = flag;
}

void VCellView::SetRowHeadersVisible(bool flag, bool force) {
  if (flag == fHasRowHeaders && !force) return;
  for (VSplittedPane* pane : fPanes) {
    if (pane->GetColumn() != 1) continue;
    if (flag && !pane->GetLeftView()) {
      VCellScrolledView* view = NewSideView(pane, GetRowHeaderWidth(true), pane->GetHeight());
      pane->SetLeftView(view, true);
      DoCreateRowHeaderFrames(view);
    }
    if (pane->GetLeftView()) pane->ShowSideView(VViewSplitter::kLeftView, flag, true);
  }
  fHasRowHeaders = flag;
}

void VCellView::SetColFootersVisible(bool flag) {
  if (flag == fHasColFooters) return;
  for (VSplittedPane* pane : fPanes) {
    if (pane->GetRow() != fPaneRows) continue;
    if (flag && !pane->GetBottomView()) {
      VCellScrolledView* view = NewSideView(pane, pane->GetWidth(), fColFooterHeight);
      pane->SetBottomView(view, true);
      DoCreateColFooterFrames(view);
    }
    if (pane->GetBottomView()) pane->ShowSideView(VViewSplitter::kBottomView, flag, true);
  }
  fHasColFooters = flag;
}

void VCellView::SetColHeaderHeight(sLONG height) {
  fColHeaderHeight = sWORD(height);
  for (VSplittedPane* pane : fPanes)
    if (VFrame* view = pane->GetTopView()) view->SetSize(view->GetWidth(), GetColHeaderHeight(true), 2), pane->Layout(1);
}

void VCellView::SetRowHeaderWidth(sLONG width) {
  fRowHeaderWidth = sWORD(width);
  for (VSplittedPane* pane : fPanes)
    if (VFrame* view = pane->GetLeftView()) view->SetSize(GetRowHeaderWidth(true), view->GetHeight(), 1), pane->Layout(1);
}

void VCellView::SetColFooterHeight(sLONG height) {
  fColFooterHeight = sWORD(height);
  for (VSplittedPane* pane : fPanes)
    if (VFrame* view = pane->GetBottomView()) view->SetSize(view->GetWidth(), fColFooterHeight, 1), pane->Layout(1);
}

bool VCellView::IsColHeadersVisible() const {
  const VSplittedPane* pane = GetPane(1, 1);
  return pane && pane->GetTopView() && pane->GetTopView()->IsVisible();
}

bool VCellView::IsRowHeadersVisible() const {
  const VSplittedPane* pane = GetPane(1, 1);
  return pane && pane->GetLeftView() && pane->GetLeftView()->IsVisible();
}

namespace {
bool ShownItself(const VFrame* frame) { return frame && frame->IsVisible(); }
}  // namespace

bool VCellView::IsColHeadersShown() const {
  const VSplittedPane* pane = GetPane(1, 1);
  return pane && ShownItself(pane->GetTopView());
}

bool VCellView::IsRowHeadersShown() const {
  const VSplittedPane* pane = GetPane(1, 1);
  return pane && ShownItself(pane->GetLeftView());
}

bool VCellView::IsColFootersShown() const {
  const VSplittedPane* pane = GetPane(1, fPaneRows);
  return pane && ShownItself(pane->GetBottomView());
}

bool VCellView::IsColFootersVisible() const {
  const VSplittedPane* pane = GetPane(1, fPaneRows);
  return pane && pane->GetBottomView() && pane->GetBottomView()->IsVisible();
}

// ---- Names

void VCellView::ColumnNumberToString(VString& text, sLONG column) {
  char letters[16] = {};
  int at = 15;
  for (sLONG n = column; n > 0 && at > 0; n = (n - 1) / 26) letters[--at] = char('A' + (n - 1) % 26);
  text.SetCString(letters + at, kCharSetMac);
}

namespace {
UniChar UpperLetter(UniChar c) { return c >= 'a' && c <= 'z' ? UniChar(c - 'a' + 'A') : c; }
}  // namespace

sLONG VCellView::StringToColumnNumber(const VString& text) {
  int64_t n = 0;
  for (sLONG i = 1; i <= text.GetLength(); ++i) {
    const UniChar c = UpperLetter(text.GetCharAt(i));
    if (c <= 64 || c > 'Z') return 0;
    n = n * 26 + (c - 64);
    if (n > INT_MAX) return 0;
  }
  return sLONG(n);
}

bool VCellView::ParseCellName(const VString& text, sLONG& column, sLONG& row) {
  column = row = 0;
  bool digits = false;
  for (sLONG i = 1; i <= text.GetLength(); ++i) {
    const UniChar c = UpperLetter(text.GetCharAt(i));
    // A letter after a digit is no cell name ("B0C"), even while the row is still 0.
    if (!digits && c >= 'A' && c <= 'Z') {
      if (int64_t(column) * 26 + (c - 64) > INT_MAX) return false;
      column = column * 26 + (c - 64);
    } else if (column > 0 && c >= '0' && c <= '9') {
      digits = true;
      if (int64_t(row) * 10 + (c - '0') > INT_MAX) return false;
      row = row * 10 + (c - '0');
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace oldbox
