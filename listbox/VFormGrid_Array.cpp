#include "listbox/VFormGrid_Array.h"

#include <algorithm>
#include <memory>
#include <set>

#include "language/values/ArraySort.h"
#include "language/values/ArrayStatistics.h"
#include "language/values/VDataSource.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "listbox/VGridDataArray.h"
#include "listbox/VGridView.h"
#include "platform/fundus/VValue.h"

using namespace nexa;

namespace {

constexpr char kKeySeparator = '\x1f';

// Resizes an array to n elements; new longint elements take -255 (no row property).
bool ResizeArray(VDataSource* source, sLONG n, bool rowProperty) {
  if (!source) return false;
  VDataSource_array array(source);
  const sLONG count = array.GetCount();
  if (count == n || !IsArrayValueType(array.GetValueType(nullptr))) return false;
  if (count < n) {
    if (array.InsertElements(count + 1, n - count) != 0) return false;
    if (rowProperty)
      for (sLONG i = count + 1; i <= n; ++i) array.SetLongElement(i, -255);
  } else if (array.DeleteElements(n + 1, count - n) != 0) {
    return false;
  }
  return array.Commit() == 0;
}

std::string CellText(const VGridData* data, sLONG row, sLONG index) {
  std::unique_ptr<VValueSingle> value(data ? data->GetCellValue(row, index) : nullptr);
  if (!value || value->GetValueKind() == VK_EMPTY) return std::string();
  VString text;
  value->GetString(text);
  return text.ToUTF8();
}

}  // namespace

VFormGrid_Array::VFormGrid_Array(VDBLanguageContext* context, IQzDatabase* structure) : VFormGrid(context, structure) {}

VFormGrid_Array::~VFormGrid_Array() = default;

void VFormGrid_Array::SetSelectionVariable(const VString& name) {
  fSelectionName = name;
  fSelection = VRefPtr<VGridDataArray>::Adopt(new VGridDataArray(name, kGridScopeFromName));
  fSelection->SetValueTypeSetting(7);
}

void VFormGrid_Array::SetHiddenRowsVariable(const VString& name, uint8_t scope) {
  fHiddenRows = nullptr;
  if (!name.IsEmpty()) {
    fHiddenRows = VRefPtr<VGridDataArray>::Adopt(new VGridDataArray(name, scope));
    fHiddenRows->SetValueTypeSetting(7);
    if (fPrepared) fHiddenRows->Bind(this);
  }
  if (VGridView* view = GetGridView(); view && !IsHierarchical()) {
    if (!fHiddenRows)
      for (sLONG row = 1; row <= view->GetCellRowCount(); ++row) view->SetRowVisible(row, true);
    ApplyHiddenRows();
  }
}

bool VFormGrid_Array::ApplyHiddenRows() {
  VGridView* view = GetGridView();
  VDataSource* source = fHiddenRows ? fHiddenRows->GetDataSource(0) : nullptr;
  if (!view || !source || IsHierarchical()) return false;
  VDataSource_array array(source);
  const sLONG count = IsArrayValueType(array.GetValueType(nullptr)) ? array.GetCount() : 0;
  bool changed = false;
  for (sLONG row = 1; row <= view->GetCellRowCount(); ++row) {
    bool hidden = false;
    if (row <= count) array.GetBooleanElement(row, &hidden);
    if (view->IsRowVisible(row) == !hidden) continue;
    view->SetRowVisible(row, !hidden);
    changed = true;
  }
  return changed;
}

void VFormGrid_Array::Prepare() {
  VFormGrid::Prepare();
  if (!fSelection) SetSelectionVariable(fSelectionName);
  fSelection->Bind(this);
  if (fHiddenRows) fHiddenRows->Bind(this);
  if (VGridView* view = GetGridView(); view && view->IsHierarchical())
    if (VGridDataArray* first = FirstColumnArrays()) first->SetHierarchical(true, false);
  fPrepared = true;
  ResizeCompanionArrays();
  if (IsHierarchical()) RebuildHierarchy();
  ApplyHiddenRows();
}

// ---- Rows

sLONG VFormGrid_Array::GetRowCount() const { return IsHierarchical() ? sLONG(fRows.size()) : fRowCount; }

sLONG VFormGrid_Array::SmallestArraySize() const {
  VGridView* view = GetGridView();
  if (!view) return 0;
  sLONG smallest = -1;
  for (sLONG c = 1; c <= view->GetColumnCount(); ++c) {
    auto* data = dynamic_cast<VGridDataArray*>(view->GetColumnAt(c)->GetData());
    if (!data) continue;
    for (sLONG i = 0; i < data->GetArrayCount(); ++i) {
      VDataSource* source = data->GetDataSource(i);
      if (!source) continue;
      VDataSource_array array(source);
      const sLONG count = IsArrayValueType(array.GetValueType(nullptr)) ? array.GetCount() : 0;
      smallest = smallest < 0 ? count : std::min(smallest, count);
    }
  }
  return std::max<sLONG>(smallest, 0);
}

void VFormGrid_Array::ResizeCompanionArrays() {
  sLONG n = SmallestArraySize();
  if (fSelection)
    if (ResizeArray(fSelection->GetDataSource(0), n, false)) SetCurrentElement(0);
  if (VGridView* view = GetGridView()) {
    for (sLONG kind = 0; kind < 3; ++kind) {
      if (VGridData* style = view->GetRowStyleData(kind)) ResizeArray(style->GetDataSource(0), n, true);
      for (sLONG c = 1; c <= view->GetColumnCount(); ++c)
        if (VGridData* style = view->GetColumnAt(c)->GetRowStyleData(kind)) ResizeArray(style->GetDataSource(0), n, true);
    }
    if (IsEditing() && DisplayRowToArrayRow(GetEditedRow()) > n) EndEdit(GetEditedColumn(), true, false, true);
    // A linked list box shows no more rows than the others of its group.
    if (fLinkedRowLimit >= 0) n = std::min(n, fLinkedRowLimit);
    if (!view->IsHierarchical() && view->GetCellRowCount() != n) view->SetRowCount(n);
  }
  fRowCount = n;
}

bool VFormGrid_Array::SynchronizeWithArrays(bool* outRedrawn) {
  if (outRedrawn) *outRedrawn = false;
  VGridView* view = GetGridView();
  if (!view) return false;
  const sLONG before = fRowCount;
  ResizeCompanionArrays();
  bool columns = false, clearSort = false;
  for (sLONG c = 1; c <= view->GetColumnCount(); ++c) {
    VGridColumn* column = view->GetColumnAt(c);
    VGridData* data = column->GetData();
    if (!data || !data->HasChanged()) continue;
    columns = true;
    // An array changed since the sort no longer shows in the sorted order.
    if (c == fSortColumn) clearSort = true;
    if (column->GetFooter()) column->GetFooter()->SetNeedsRecompute(true);
  }
  const bool selection = fSelection && fSelection->HasChanged();
  bool properties = false;
  for (sLONG kind = 0; kind < 3; ++kind) {
    if (VGridData* style = view->GetRowStyleData(kind)) properties |= style->HasChanged();
    for (sLONG c = 1; c <= view->GetColumnCount(); ++c)
      if (VGridData* style = view->GetColumnAt(c)->GetRowStyleData(kind)) properties |= style->HasChanged();
  }
  // Footers follow their columns' arrays.
  for (sLONG c = 1; c <= view->GetColumnCount(); ++c)
    if (VGridFooter* footer = view->GetFooterAt(c); footer && footer->NeedsRecompute()) ComputeFooter(c);
  if (clearSort && view->IsSortable()) {
    for (sLONG c = 1; c <= view->GetColumnCount(); ++c) view->GetHeaderAt(c)->SetSortValue(0);
    fSortColumn = 0;
  }
  if (IsHierarchical() && (columns || before != fRowCount)) RebuildHierarchy();
  if (selection && fSelectWithElementZero) {
    if (VDataSource* source = fSelection->GetDataSource(0)) {
      VDataSource_array array(source);
      const sLONG current = array.GetSelectedElement();
      if (current > 0) {
        SelectRange(source, current, 1, 0, nullptr);
        fSelection->HasChanged();
      }
    }
  }
  // Polled every time: the view's new rows show until the array says otherwise.
  if (fHiddenRows) fHiddenRows->HasChanged();
  const bool hidden = ApplyHiddenRows();
  return columns || selection || properties || hidden || before != fRowCount;
}

bool VFormGrid_Array::SelectArrayRows(sLONG first, sLONG last, sLONG mode, bool notify) {
  VDataSource* source = fSelection ? fSelection->GetDataSource(0) : nullptr;
  if (!source || last < first) return false;
  bool changed = false;
  if (SelectRange(source, first, last - first + 1, mode, &changed) != 0) return false;
  if (!notify && changed) fSelection->HasChanged();
  return true;
}

bool VFormGrid_Array::SelectRows(sLONG first, sLONG count, sLONG mode, bool notify) {
  if (!IsHierarchical()) return SelectArrayRows(first, first + count - 1, mode, notify);
  const sLONG n = GetRowCount();
  if (mode != 1 && mode != 2) DeselectAll(notify);
  const sLONG last = std::min(first + count - 1, n);
  bool any = false;
  for (sLONG row = std::max<sLONG>(first, 1); row <= last; ++row) {
    const DisplayRow& entry = fRows[size_t(row - 1)];
    if (entry.isBreak) {
      fBreaks[entry.key].selected = mode != 2;
    } else {
      any = true;
      SelectArrayRows(entry.arrayRow, entry.arrayRow, mode == 2 ? 2 : 1, notify);
    }
  }
  return any || last >= first;
}

bool VFormGrid_Array::IsRowSelected(sLONG row) const {
  sLONG arrayRow = row;
  if (IsHierarchical()) {
    const DisplayRow* entry = RowAt(row);
    if (!entry) return false;
    if (entry->isBreak) {
      const auto at = fBreaks.find(entry->key);
      return at != fBreaks.end() && at->second.selected;
    }
    arrayRow = entry->arrayRow;
  }
  VDataSource* source = fSelection ? fSelection->GetDataSource(0) : nullptr;
  if (!source || arrayRow < 1) return false;
  VDataSource_array array(source);
  bool on = false;
  return arrayRow <= array.GetCount() && array.GetBooleanElement(arrayRow, &on) == 0 && on;
}

sLONG VFormGrid_Array::GetSelectedCount() const {
  return fSelection ? CountSelected(fSelection->GetDataSource(0)) : 0;
}

void VFormGrid_Array::DeselectAll(bool notify) {
  for (auto& [key, state] : fBreaks) state.selected = false;
  if (!fSelection) return;
  bool changed = false;
  ::DeselectAll(fSelection->GetDataSource(0), &changed);
  if (!notify && changed) fSelection->HasChanged();
}

void VFormGrid_Array::SetCurrentElement(sLONG row) {
  const sLONG arrayRow = std::clamp<sLONG>(DisplayRowToArrayRow(row), 0, 32767);
  if (!fSelection) return;
  if (VDataSource* source = fSelection->GetDataSource(0)) {
    VDataSource_array array(source);
    if (array.GetSelectedElement() != arrayRow) {
      array.SetSelectedElement(sWORD(arrayRow));
      array.Commit();
    }
  }
}

// ---- Cells

VValueSingle* VFormGrid_Array::GetCellValue(sLONG col, sLONG row, sLONG* outLevel) const {
  if (outLevel) *outLevel = 0;
  VGridView* view = GetGridView();
  VGridColumn* column = view ? view->GetColumnAt(col) : nullptr;
  VGridData* data = column ? column->GetData() : nullptr;
  if (!data) return nullptr;
  if (!IsHierarchical()) return data->GetCellValue(row, 0);
  const DisplayRow* entry = RowAt(row);
  if (!entry) return nullptr;
  const sLONG arrays = data->GetArrayCount();
  if (col == 1) {
    if (entry->isBreak) {
      if (outLevel) *outLevel = entry->level - 1;
      return data->GetCellValue(entry->arrayRow, entry->level - 1);
    }
    if (outLevel) *outLevel = LevelCount();
    return arrays > 1 ? data->GetCellValue(entry->arrayRow, arrays - 1) : new VEmpty();
  }
  return entry->isBreak ? new VEmpty() : data->GetCellValue(entry->arrayRow, 0);
}

bool VFormGrid_Array::SetCellValue(sLONG col, sLONG row, const VValueSingle* value, const VValueSingle*) {
  VGridView* view = GetGridView();
  VGridColumn* column = view ? view->GetColumnAt(col) : nullptr;
  VGridData* data = column ? column->GetData() : nullptr;
  if (!data || !value) return false;
  sLONG arrayRow = row, index = 0;
  if (IsHierarchical()) {
    const DisplayRow* entry = RowAt(row);
    if (!entry || entry->isBreak) return false;
    arrayRow = entry->arrayRow;
    if (col == 1) {
      if (data->GetArrayCount() < 2) return false;
      index = data->GetArrayCount() - 1;
    }
  }
  if (arrayRow < 1 || arrayRow > fRowCount) return false;
  data->SetCellValue(arrayRow, value, index);
  if (VDataSource* source = data->GetDataSource(index)) {
    VDataSource_array array(source);
    array.SetSelectedElement(sWORD(std::min<sLONG>(arrayRow, 32767)));
    array.Commit();
  }
  return true;
}

namespace {

// The arrays one sort reorders: copies of their cells, written back once sorted.
class SortSet {
 public:
  ~SortSet() {
    for (Entry& e : fEntries) ClearValueCell(&e.cell);
  }
  // The position of the array in the request (an array already there is not added again);
  // -1 when the source holds no array.
  sLONG Add(VDataSource* source) {
    if (!source) return -1;
    ValueCell value{};
    if (source->GetValue(&value) != 0 || !IsArrayValueType(value.type) || value.type == VT_ARRAY_2D) return -1;
    for (size_t i = 0; i < fEntries.size(); ++i)
      if (fEntries[i].source == source || (value.u.array.block && fEntries[i].block == value.u.array.block))
        return sLONG(i);
    Entry entry;
    entry.source = source;
    entry.block = value.u.array.block;
    entry.cell.type = VT_UNDEFINED;
    if (!CopyValueCell(&value, &entry.cell)) return -1;
    fEntries.push_back(entry);
    return sLONG(fEntries.size() - 1);
  }
  bool Sort(const std::vector<SortKey>& keys) {
    if (keys.empty() || fEntries.empty()) return false;
    MultiArraySortRequest request;
    for (Entry& e : fEntries) AddSortArray(&request, &e.cell);
    request.keys = keys;
    if (SortMultipleArrays(&request) != 0) return false;
    for (Entry& e : fEntries) {
      const sWORD written = e.source->SetValue(&e.cell, kSetValueNewStampTake);
      e.cell.type = VT_UNDEFINED;
      if (written != 0) return false;
    }
    return true;
  }

 private:
  struct Entry {
    VDataSource* source = nullptr;  // not retained: the column's
    const void* block = nullptr;
    ValueCell cell;
  };
  std::vector<Entry> fEntries;
};

}  // namespace

bool VFormGrid_Array::SortColumns(const std::vector<sLONG>& columns, std::vector<sLONG>& directions,
                                  bool includeSelection) {
  VGridView* view = GetGridView();
  if (!view) return false;
  directions.resize(columns.size(), -1);
  SortSet set;
  std::vector<SortKey> keys;
  const bool hierarchical = IsHierarchical();
  VGridDataArray* first = FirstColumnArrays();
  // Break levels come first, so that the break rows stay grouped.
  if (hierarchical && first) {
    for (sLONG level = 0; level < LevelCount(); ++level) {
      const sLONG at = set.Add(first->GetDataSource(level));
      if (at >= 0) keys.push_back(SortKey{at, 1});
    }
  }
  for (size_t i = 0; i < columns.size(); ++i) {
    VGridColumn* column = view->GetColumnAt(columns[i]);
    VGridData* data = column ? column->GetData() : nullptr;
    if (!data) continue;
    if (directions[i] != 1 && directions[i] != 2)
      directions[i] = column->GetHeader()->GetSortValue() == 1 ? 2 : 1;
    const sLONG index = hierarchical && columns[i] == 1 ? data->GetArrayCount() - 1 : 0;
    const sLONG at = set.Add(data->GetDataSource(index));
    if (at < 0) continue;
    keys.push_back(SortKey{at, uint8_t(directions[i] == 1 ? 1 : 0)});
    column->GetHeader()->SetSortValue(directions[i]);
  }
  if (keys.empty()) return false;
  // Every other array moves along, so that each row keeps its values, selection and colours.
  for (sLONG c = 1; c <= view->GetColumnCount(); ++c) {
    VGridColumn* column = view->GetColumnAt(c);
    if (std::find(columns.begin(), columns.end(), c) == columns.end()) column->GetHeader()->SetSortValue(0);
    if (VGridData* data = column->GetData())
      for (sLONG i = 0; i < data->GetArrayCount(); ++i) set.Add(data->GetDataSource(i));
    for (sLONG kind = 0; kind < 3; ++kind)
      if (VGridData* style = column->GetRowStyleData(kind)) set.Add(style->GetDataSource(0));
  }
  if (includeSelection && fSelection) set.Add(fSelection->GetDataSource(0));
  // A hidden-rows array of another length than the rows would fail the whole sort.
  if (VDataSource* hidden = fHiddenRows ? fHiddenRows->GetDataSource(0) : nullptr;
      hidden && VDataSource_array(hidden).GetCount() == fRowCount)
    set.Add(hidden);
  for (sLONG kind = 0; kind < 3; ++kind)
    if (VGridData* style = view->GetRowStyleData(kind)) set.Add(style->GetDataSource(0));
  const bool sorted = set.Sort(keys);
  if (sorted) {
    // The sort's own changes are no reason to clear the indicators at the next update.
    for (sLONG c = 1; c <= view->GetColumnCount(); ++c) {
      if (VGridData* data = view->GetColumnAt(c)->GetData()) data->HasChanged();
      for (sLONG kind = 0; kind < 3; ++kind)
        if (VGridData* style = view->GetColumnAt(c)->GetRowStyleData(kind)) style->HasChanged();
    }
    for (sLONG kind = 0; kind < 3; ++kind)
      if (VGridData* style = view->GetRowStyleData(kind)) style->HasChanged();
  }
  if (hierarchical) RebuildHierarchy();
  ApplyHiddenRows();
  return sorted;
}

bool VFormGrid_Array::ComputeFooter(sLONG col) {
  VGridView* view = GetGridView();
  VGridColumn* column = view ? view->GetColumnAt(col) : nullptr;
  VGridFooter* footer = column ? column->GetFooter() : nullptr;
  auto* data = column ? dynamic_cast<VGridDataArray*>(column->GetData()) : nullptr;
  if (!footer || footer->GetContentKind() == 0 || !data) return false;
  footer->SetNeedsRecompute(false);
  VDataSource* source = data->GetDataSource(data->GetArrayCount() - 1);
  VDataSource* target = footer->GetVariable() ? footer->GetVariable()->GetDataSource() : nullptr;
  ValueCell array{};
  if (!source || !target || source->GetValue(&array) != 0) return false;
  VValue* result = nullptr;
  if (ArrayAggregate(&array, footer->GetContentKind(), nullptr, &result) != 0 || !result) {
    delete result;
    return false;
  }
  target->SetVValue(result, kDataSourceConvert | kDataSourceTake);
  return true;
}

bool VFormGrid_Array::MoveRow(sLONG from, sLONG to) {
  VGridView* view = GetGridView();
  if (!view || from == to || IsHierarchical()) return false;
  if (from < 1 || to < 1 || from > fRowCount || to > fRowCount) return false;
  std::vector<VDataSource*> done;
  bool moved = true;
  for (sLONG c = 1; c <= view->GetColumnCount(); ++c) {
    VGridColumn* column = view->GetColumnAt(c);
    if (VGridData* data = column->GetData()) moved &= data->MoveRow(from, to, &done);
    for (sLONG kind = 0; kind < 3; ++kind)
      if (VGridData* style = column->GetRowStyleData(kind)) moved &= style->MoveRow(from, to, &done);
  }
  if (fSelection) moved &= fSelection->MoveRow(from, to, &done);
  if (fHiddenRows) fHiddenRows->MoveRow(from, to, &done);
  for (sLONG kind = 0; kind < 3; ++kind)
    if (VGridData* style = view->GetRowStyleData(kind)) moved &= style->MoveRow(from, to, &done);
  view->SetCurrentCell(view->GetCurrentColumn(), to);
  ApplyHiddenRows();
  return moved;
}

bool VFormGrid_Array::InsertRows(sLONG first, sLONG count) {
  VGridView* view = GetGridView();
  if (!view || count < 1) return false;
  first = std::clamp<sLONG>(first, 1, fRowCount + 1);
  std::vector<VDataSource*> done;
  bool inserted = true;
  for (sLONG c = 1; c <= view->GetColumnCount(); ++c)
    if (VGridData* data = view->GetColumnAt(c)->GetData()) inserted &= data->InsertRows(first, count, &done);
  if (fSelection) inserted &= fSelection->InsertRows(first, count, &done);
  ResizeCompanionArrays();
  return inserted;
}

bool VFormGrid_Array::DeleteRows(sLONG first, sLONG count) {
  VGridView* view = GetGridView();
  if (!view || first < 1 || first > fRowCount || count < 1) return false;
  count = std::min(count, fRowCount - first + 1);
  std::vector<VDataSource*> done;
  bool deleted = true;
  for (sLONG c = 1; c <= view->GetColumnCount(); ++c)
    if (VGridData* data = view->GetColumnAt(c)->GetData()) deleted &= data->DeleteRows(first, count, &done);
  if (fSelection) deleted &= fSelection->DeleteRows(first, count, &done);
  ResizeCompanionArrays();
  return deleted;
}

// ---- Hierarchy

VGridDataArray* VFormGrid_Array::FirstColumnArrays() const {
  VGridView* view = GetGridView();
  VGridColumn* column = view ? view->GetColumnAt(1) : nullptr;
  return column ? dynamic_cast<VGridDataArray*>(column->GetData()) : nullptr;
}

bool VFormGrid_Array::IsHierarchical() const {
  VGridView* view = GetGridView();
  return view && view->IsHierarchical() && FirstColumnArrays();
}

sLONG VFormGrid_Array::LevelCount() const {
  VGridDataArray* first = FirstColumnArrays();
  if (!first || !IsHierarchical()) return 0;
  // One array alone is its own break level: its data rows show nothing in the first column.
  return std::max<sLONG>(first->CountVariables() - 1, 1);
}

void VFormGrid_Array::SetHierarchical(bool on) {
  VGridView* view = GetGridView();
  if (!view) return;
  if (!on && IsHierarchical()) ExpandCollapse(false, true, 0, 0, 0);
  view->SetHierarchical(on, false);
  if (VGridDataArray* first = FirstColumnArrays()) {
    first->SetHierarchical(on, false);
    // The levels' arrays bind now that the column shows all of them.
    first->Bind(this);
  }
  if (!on) {
    fRows.clear();
    fBreaks.clear();
    view->SetRowCount(0);
    view->SetRowCount(fRowCount);
    return;
  }
  RebuildHierarchy();
}

void VFormGrid_Array::RebuildHierarchy() {
  VGridView* view = GetGridView();
  VGridDataArray* first = FirstColumnArrays();
  if (!view || !first || !IsHierarchical()) return;
  const sLONG levels = LevelCount();
  fRows.clear();
  std::set<std::string> seen;
  std::map<std::string, sLONG> occurrences;
  std::vector<std::string> previous(static_cast<size_t>(levels));
  for (sLONG r = 1; r <= fRowCount; ++r) {
    std::string path;
    bool opened = r == 1;
    for (sLONG l = 0; l < levels; ++l) {
      const std::string value = CellText(first, r, l);
      path += value;
      path += kKeySeparator;
      opened = opened || value != previous[size_t(l)];
      previous[size_t(l)] = value;
      if (!opened) continue;
      // A value that opens again later (A, B, A) is another break: its run number tells them apart.
      const std::string key = path + std::to_string(occurrences[path]++);
      seen.insert(key);
      fRows.push_back(DisplayRow{true, l + 1, r, key});
    }
    fRows.push_back(DisplayRow{false, 0, r, std::string()});
  }
  for (auto at = fBreaks.begin(); at != fBreaks.end();) at = seen.count(at->first) ? std::next(at) : fBreaks.erase(at);
  view->SetRowCount(0);
  view->SetRowCount(sLONG(fRows.size()));
  ApplyCollapsedStates();
}

void VFormGrid_Array::ApplyCollapsedStates() {
  VGridView* view = GetGridView();
  if (!view) return;
  std::vector<std::pair<sLONG, bool>> open;  // the breaks above: level, collapsed
  for (size_t i = 0; i < fRows.size(); ++i) {
    const DisplayRow& entry = fRows[i];
    if (entry.isBreak)
      while (!open.empty() && open.back().first >= entry.level) open.pop_back();
    bool hidden = false;
    for (const auto& [level, collapsed] : open) hidden |= collapsed;
    view->SetRowVisible(sLONG(i + 1), !hidden);
    if (entry.isBreak) {
      const auto at = fBreaks.find(entry.key);
      open.emplace_back(entry.level, at != fBreaks.end() && at->second.collapsed);
    }
  }
}

const VFormGrid_Array::DisplayRow* VFormGrid_Array::RowAt(sLONG row) const {
  return row >= 1 && row <= sLONG(fRows.size()) ? &fRows[size_t(row - 1)] : nullptr;
}

bool VFormGrid_Array::IsBreakRow(sLONG row) const {
  const DisplayRow* entry = IsHierarchical() ? RowAt(row) : nullptr;
  return entry && entry->isBreak;
}

bool VFormGrid_Array::IsBreakRowCollapsed(sLONG row) const {
  const DisplayRow* entry = IsHierarchical() ? RowAt(row) : nullptr;
  if (!entry || !entry->isBreak) return false;
  const auto at = fBreaks.find(entry->key);
  return at != fBreaks.end() && at->second.collapsed;
}

sLONG VFormGrid_Array::GetBreakLevel(sLONG row) const {
  const DisplayRow* entry = IsHierarchical() ? RowAt(row) : nullptr;
  return entry && entry->isBreak ? entry->level : 0;
}

bool VFormGrid_Array::SetKeyCollapsed(const std::string& key, bool collapsed, bool recursive) {
  bool changed = false;
  BreakState& state = fBreaks[key];
  changed = state.collapsed != collapsed;
  state.collapsed = collapsed;
  if (!recursive) return changed;
  // The breaks nested under it take the same state.
  for (size_t i = 0; i < fRows.size(); ++i) {
    if (!fRows[i].isBreak || fRows[i].key != key) continue;
    for (size_t j = i + 1; j < fRows.size(); ++j) {
      if (fRows[j].isBreak && fRows[j].level <= fRows[i].level) break;
      if (!fRows[j].isBreak) continue;
      BreakState& inner = fBreaks[fRows[j].key];
      changed |= inner.collapsed != collapsed;
      inner.collapsed = collapsed;
    }
  }
  return changed;
}

bool VFormGrid_Array::SetBreakRowCollapsed(sLONG row, bool collapsed, bool recursive) {
  const DisplayRow* entry = IsHierarchical() ? RowAt(row) : nullptr;
  if (!entry || !entry->isBreak) return false;
  const bool changed = SetKeyCollapsed(entry->key, collapsed, recursive);
  if (collapsed) {
    // The rows folded away are no longer selected.
    for (sLONG r = row + 1; r <= sLONG(fRows.size()); ++r) {
      const DisplayRow& inner = fRows[size_t(r - 1)];
      if (inner.isBreak && inner.level <= entry->level) break;
      if (inner.isBreak)
        fBreaks[inner.key].selected = false;
      else if (IsRowSelected(r))
        SelectArrayRows(inner.arrayRow, inner.arrayRow, 2, true);
    }
  }
  ApplyCollapsedStates();
  if (changed) RaiseGridEvent(collapsed ? kGridEventCollapse : kGridEventExpand, 0, row);
  return changed;
}

bool VFormGrid_Array::ExpandCollapse(bool collapse, bool recursive, sLONG kind, sLONG row, sLONG level) {
  if (!IsHierarchical()) return false;
  bool changed = false;
  std::vector<std::string> targets;
  for (const DisplayRow& entry : fRows) {
    if (!entry.isBreak) continue;
    switch (kind) {
      case 0:
        if (entry.level == 1) targets.push_back(entry.key);
        break;
      case 1:
        if (const auto at = fBreaks.find(entry.key); at != fBreaks.end() && at->second.selected)
          targets.push_back(entry.key);
        break;
      case 3:
        if (entry.level == level - 1 || (level <= 1 && entry.level == 1)) targets.push_back(entry.key);
        break;
      default: break;
    }
  }
  if (kind == 2) {
    // The deepest break over the array row at that level or above.
    const DisplayRow* found = nullptr;
    sLONG foundAt = 0;
    for (size_t i = 0; i < fRows.size(); ++i) {
      const DisplayRow& entry = fRows[i];
      if (entry.isBreak && entry.arrayRow <= row && entry.level <= std::max<sLONG>(level - 1, 1)) {
        // It covers the row when no break of its level or above starts between.
        bool covers = true;
        for (size_t j = i + 1; j < fRows.size() && fRows[j].arrayRow <= row; ++j)
          if (fRows[j].isBreak && fRows[j].level <= entry.level && fRows[j].arrayRow <= row) covers = false;
        if (covers) {
          found = &entry;
          foundAt = sLONG(i + 1);
        }
      }
    }
    if (found) {
      if (!collapse) changed |= RevealRow(foundAt);
      targets.push_back(found->key);
    }
  }
  for (const std::string& key : targets) changed |= SetKeyCollapsed(key, collapse, recursive);
  ApplyCollapsedStates();
  return changed;
}

bool VFormGrid_Array::RevealRow(sLONG row) {
  const DisplayRow* entry = IsHierarchical() ? RowAt(row) : nullptr;
  if (!entry) return false;
  bool changed = false;
  sLONG level = entry->isBreak ? entry->level : LevelCount() + 1;
  for (sLONG r = row - 1; r >= 1 && level > 1; --r) {
    const DisplayRow& above = fRows[size_t(r - 1)];
    if (!above.isBreak || above.level >= level) continue;
    level = above.level;
    BreakState& state = fBreaks[above.key];
    changed |= state.collapsed;
    state.collapsed = false;
  }
  if (changed) ApplyCollapsedStates();
  return changed;
}

sLONG VFormGrid_Array::DisplayRowToArrayRow(sLONG row) const {
  if (!IsHierarchical()) return row;
  const DisplayRow* entry = RowAt(row);
  return entry ? entry->arrayRow : 0;
}

sLONG VFormGrid_Array::ArrayRowToDisplayRow(sLONG row) const {
  if (row <= 0) return row;
  if (row > fRowCount) return -1;
  if (!IsHierarchical()) return row;
  for (size_t i = 0; i < fRows.size(); ++i)
    if (!fRows[i].isBreak && fRows[i].arrayRow == row) return sLONG(i + 1);
  return -1;
}

IGridViewController::sLONG VFormGrid_Array::GetCellLevel(sLONG col, sLONG row, sLONG* outLevel) {
  if (col != 1 || !IsHierarchical()) return kGridNotHandled;
  const DisplayRow* entry = RowAt(row);
  if (!entry) return kGridNotHandled;
  if (outLevel) *outLevel = entry->isBreak ? entry->level - 1 : LevelCount();
  return kGridHandled;
}

VGridData* VFormGrid_Array::NewColumnData(VDataSource* source) {
  if (!source || !IsArrayValueType(source->GetValueType(nullptr))) return nullptr;
  auto* data = new VGridDataArray(source);
  data->Bind(this);
  return data;
}
