// The list box commands: each finds the list boxes its first parameters designate in the
// method's form and reads or changes them. Setters act on every list box found, getters read
// the first (the locked and static column counts and the footer calculation the last).
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "commands/CommandHandlers.h"
#include "commands/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/FormObjectDesignation.h"
#include "language/interpreter/CommandCall.h"
#include "language/values/ArrayCells.h"
#include "language/values/QzLanguageHooks.h"
#include "language/values/VDataSource.h"
#include "language/values/ValueCell.h"
#include "listbox/VGridDataArray.h"
#include "forms/VFormContext.h"
#include "forms/objects/VFormObjectRef.h"
#include "listbox/VFormGrid_Array.h"
#include "listbox/VFormObject_ListBox.h"
#include "listbox/VGridView.h"
#include "platform/fenestra/VScrollBar.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::VRefPtr;
using nexa::VString;

namespace {

constexpr uint8_t kOrderAscending = 5;
constexpr uint8_t kOrderDescending = 4;
constexpr nexa::sWORD kErrMissingParameter = 7;

std::vector<VFormObject_ListBox*> ListBoxes(const FormObjectDesignation& objects) {
  std::vector<VFormObject_ListBox*> found;
  objects.ForEach([&](VFormObject& object) {
    if (auto* list = dynamic_cast<VFormObject_ListBox*>(&object); list && list->GetGridView()) found.push_back(list);
  });
  return found;
}

VFormObject_ListBox* FirstListBox(const FormObjectDesignation& objects) {
  std::vector<VFormObject_ListBox*> found = ListBoxes(objects);
  return found.empty() ? nullptr : found.front();
}

VFormObject_ListBox* LastListBox(const FormObjectDesignation& objects) {
  std::vector<VFormObject_ListBox*> found = ListBoxes(objects);
  return found.empty() ? nullptr : found.back();
}

// The list boxes of the method's form with what the designation names of each: 0 the list box
// itself, else a column (by its name, or by the variable of its data).
void ForEachListBoxItem(const FormObjectDesignation& objects,
                        const std::function<void(VFormObject_ListBox&, sLONG)>& apply) {
  VFormObjectRef* reference = objects.GetReference();
  if (!objects.GetForm() || !reference) return;
  for (VFormObjectIterator it(objects.GetForm()); it.GetCurrent(); it.Next()) {
    auto* list = dynamic_cast<VFormObject_ListBox*>(GetRecordFormObject(it.GetCurrent()));
    if (!list || !list->GetGridView()) continue;
    if (objects.Matches(*it.GetCurrent())) apply(*list, 0);
    VGridView* view = list->GetGridView();
    for (sLONG c = 1; c <= view->GetColumnCount(); ++c) {
      VGridColumn* column = view->GetColumnAt(c);
      VariableReference shown{};
      const bool hasVariable = column->GetData() && column->GetData()->GetVariableReference(&shown);
      if (reference->Matches(column->GetObjectName(), hasVariable ? &shown : nullptr)) apply(*list, c);
    }
  }
}

sLONG Optional(const CommandCall& call, sLONG n, sLONG otherwise) {
  return n <= call.parameterCount ? GetLongParameter(call, n) : otherwise;
}

// A height in pixels (unit 0) or in lines (any other unit).
sLONG HeightUnit(sLONG unit) { return unit == 0 ? VGridDynamicHeight::kUnitPixels : VGridDynamicHeight::kUnitLines; }

void Redraw(VFormObject_ListBox* list) { list->Invalidate(false, false); }

// A number read from the first list box designated (the last one with last), 0 without one.
template <class Read>
void LongOfListBox(CommandCall& call, bool last, Read&& read) {
  FormObjectDesignation objects(call);
  VFormObject_ListBox* list = last ? LastListBox(objects) : FirstListBox(objects);
  SetLongResult(call, list ? sLONG(read(*list)) : 0);
}

}  // namespace

// 915: the number of rows.
void DoListBoxRowCount(CommandCall& call, sLONG) {
  LongOfListBox(call, false, [](VFormObject_ListBox& list) { return list.GetGrid()->GetRowCount(); });
}

// 831: the number of columns.
void DoListBoxColumnCount(CommandCall& call, sLONG) {
  LongOfListBox(call, false, [](VFormObject_ListBox& list) { return list.GetGridView()->GetColumnCount(); });
}

// 912: a row (0: every row) selected alone (0), added (1) or taken out (2).
void DoListBoxSelectRow(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  const sLONG row = GetLongParameter(call, n);
  const sLONG action = Optional(call, n + 1, 0);
  if (GetPendingLanguageErrorCode() != 0 || row < 0) return;
  for (VFormObject_ListBox* list : ListBoxes(objects)) {
    VFormGrid* grid = list->GetGrid();
    const sLONG count = row == 0 ? grid->GetRowCount() : 1;
    sLONG display = row;
    if (auto* arrays = dynamic_cast<VFormGrid_Array*>(grid); arrays && row > 0) display = arrays->ArrayRowToDisplayRow(row);
    if (row == 0) display = 1;
    if (display >= 1 && grid->SelectRows(display, count, action, false) && row > 0 && (action == 0 || action == 1))
      list->GetGridView()->SetCurrentCell(0, display);
    Redraw(list);
  }
}

namespace {

// 913, 914: rows inserted or deleted at a position, count rows (1 by default), in every array
// of each array list box; OK tells whether any list box changed.
void InsertOrDeleteRows(CommandCall& call, bool insert) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  const sLONG position = GetLongParameter(call, n);
  const sLONG count = Optional(call, n + 1, 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  bool done = false;
  for (VFormObject_ListBox* list : ListBoxes(objects)) {
    auto* grid = dynamic_cast<VFormGrid_Array*>(list->GetGrid());
    if (!grid || position < 0) continue;
    grid->ResizeCompanionArrays();
    // An entry open in the rows is closed first.
    if (!insert && grid->IsEditing()) grid->FinishEdit(grid->GetEditedColumn(), true, false, false);
    // Position 0 inserts before the first row, past the end after the last.
    done |= insert ? grid->InsertRows(std::max<sLONG>(position, 1), count) : grid->DeleteRows(position, count);
    grid->SynchronizeWithArrays(nullptr);
    Redraw(list);
  }
  SetOKVariable(call, done);
}

}  // namespace

void DoListBoxInsertRows(CommandCall& call, sLONG) { InsertOrDeleteRows(call, true); }
void DoListBoxDeleteRows(CommandCall& call, sLONG) { InsertOrDeleteRows(call, false); }

// 916: sorted by columns, each followed by its order sign (> ascending, < descending).
void DoListBoxSortColumns(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  std::vector<sLONG> columns, directions;
  // A column number is read only when something follows it.
  for (sLONG n = objects.Next(); n < call.parameterCount; ++n) {
    const uint8_t* sign = GetCommandReferenceParameter(call, n);
    if (sign && sign[0] == 0) continue;
    const sLONG column = GetLongParameter(call, n);
    const uint8_t* next = GetCommandReferenceParameter(call, n + 1);
    sLONG direction = 0;
    if (next && next[0] == 0) direction = next[2] == kOrderAscending ? 1 : next[2] == kOrderDescending ? 2 : 0;
    columns.push_back(column);
    directions.push_back(direction == 0 ? 1 : direction);
  }
  if (GetPendingLanguageErrorCode() != 0 || columns.empty()) return;
  for (VFormObject_ListBox* list : ListBoxes(objects)) {
    std::vector<sLONG> given = directions;
    VFormGrid* grid = list->GetGrid();
    if (grid->SortColumns(columns, given, true))
      grid->SetSortColumn(columns.front());
    else if (VGridHeader* header = list->GetGridView()->GetHeaderAt(columns.front()))
      header->SetSortValue(0);
    Redraw(list);
  }
}

namespace {

enum class Part { kRows, kHeaders, kFooters };

// 835, 1143, 1145: the row, header or footer height in pixels (unit 0) or lines.
void SetPartHeight(CommandCall& call, Part part) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  const sLONG height = GetLongParameter(call, n);
  const sLONG unit = HeightUnit(Optional(call, n + 1, 0));
  if (GetPendingLanguageErrorCode() != 0) return;
  for (VFormObject_ListBox* list : ListBoxes(objects)) {
    VGridView* view = list->GetGridView();
    if (part == Part::kRows)
      view->SetRowHeight(height, unit);
    else if (part == Part::kHeaders)
      view->SetHeaderHeight(height, unit);
    else
      view->SetFooterHeight(height, unit);
    Redraw(list);
  }
}

// 836, 1144, 1146: the height read back; headers and footers that are hidden answer 0.
void GetPartHeight(CommandCall& call, Part part) {
  FormObjectDesignation objects(call);
  const sLONG unit = HeightUnit(Optional(call, objects.Next(), 0));
  VFormObject_ListBox* list = FirstListBox(objects);
  sLONG height = 0;
  if (VGridView* view = list ? list->GetGridView() : nullptr) {
    if (part == Part::kRows)
      height = view->GetRowDynamicHeight().GetHeight(unit);
    else if (part == Part::kHeaders)
      height = view->HasColHeaders() ? view->GetHeaderDynamicHeight().GetHeight(unit) : 0;
    else
      height = view->HasColFooters() ? view->GetFooterDynamicHeight().GetHeight(unit) : 0;
  }
  SetLongResult(call, height);
}

}  // namespace

void DoListBoxSetRowHeight(CommandCall& call, sLONG) { SetPartHeight(call, Part::kRows); }
void DoListBoxRowHeight(CommandCall& call, sLONG) { GetPartHeight(call, Part::kRows); }
void DoListBoxSetHeadersHeight(CommandCall& call, sLONG) { SetPartHeight(call, Part::kHeaders); }
void DoListBoxHeadersHeight(CommandCall& call, sLONG) { GetPartHeight(call, Part::kHeaders); }
void DoListBoxSetFootersHeight(CommandCall& call, sLONG) { SetPartHeight(call, Part::kFooters); }
void DoListBoxFootersHeight(CommandCall& call, sLONG) { GetPartHeight(call, Part::kFooters); }

// 833: the width of every column (the list box designated) within the limits given; both
// limits given become the columns' limits.
void DoListBoxSetColumnWidth(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  sLONG width = GetLongParameter(call, n);
  const sLONG minimum = Optional(call, n + 1, -1);
  const sLONG maximum = minimum != -1 || n + 2 <= call.parameterCount ? Optional(call, n + 2, -1) : -1;
  if (GetPendingLanguageErrorCode() != 0) return;
  if (minimum != -1) width = std::max(width, minimum);
  if (maximum != -1) width = std::min(width, maximum);
  for (VFormObject_ListBox* list : ListBoxes(objects)) {
    VGridView* view = list->GetGridView();
    if (minimum != -1 && maximum != -1) {
      view->SetColumnMinWidth(0, minimum);
      view->SetColumnMaxWidth(0, maximum);
    }
    view->SetColumnWidth(0, width, false);
    Redraw(list);
  }
}

// 834: the first column's width; the variables receive its limits.
void DoListBoxColumnWidth(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  VFormObject_ListBox* list = FirstListBox(objects);
  if (!list || list->GetGridView()->GetColumnCount() < 1) return SetLongResult(call, 0);
  VGridView* view = list->GetGridView();
  if (n <= call.parameterCount) SetLongParameter(call, n, sLONG(view->GetColumnMinWidth(1)));
  if (n + 1 <= call.parameterCount) SetLongParameter(call, n + 1, sLONG(view->GetColumnMaxWidth(1)));
  SetLongResult(call, sLONG(view->GetColumnWidth(1)));
}

// 841, 1199: the horizontal and vertical grid lines shown or not.
void DoListBoxSetGrid(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  const bool horizontal = GetBooleanParameter(call, n), vertical = GetBooleanParameter(call, n + 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  for (VFormObject_ListBox* list : ListBoxes(objects)) {
    list->GetGridView()->SetHGridShown(horizontal);
    list->GetGridView()->SetVGridShown(vertical);
    Redraw(list);
  }
}

void DoListBoxGetGrid(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  VFormObject_ListBox* list = FirstListBox(objects);
  if (!list) return;
  SetBooleanParameter(call, n, list->GetGridView()->IsHGridShown());
  SetBooleanParameter(call, n + 1, list->GetGridView()->IsVGridShown());
}

// 842, 1200: the grid lines' colours (a negative colour is a palette colour).
void DoListBoxSetGridColor(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  const sLONG color = GetLongParameter(call, n);
  const bool horizontal = GetBooleanParameter(call, n + 1), vertical = GetBooleanParameter(call, n + 2);
  if (GetPendingLanguageErrorCode() != 0) return;
  for (VFormObject_ListBox* list : ListBoxes(objects)) {
    if (horizontal) list->GetGridView()->HGridLineColor().SetFromValue(color);
    if (vertical) list->GetGridView()->VGridLineColor().SetFromValue(color);
    Redraw(list);
  }
}

void DoListBoxGetGridColors(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  VFormObject_ListBox* list = FirstListBox(objects);
  if (!list) return;
  SetLongParameter(call, n, list->GetGridView()->HGridLineColor().GetValue());
  SetLongParameter(call, n + 1, list->GetGridView()->VGridLineColor().GetValue());
}

// 1151 to 1154: locked columns (the last always scrolls) and static columns.
void DoListBoxSetLockedColumns(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG count = GetLongParameter(call, objects.Next());
  if (GetPendingLanguageErrorCode() != 0) return;
  for (VFormObject_ListBox* list : ListBoxes(objects)) {
    list->GetGridView()->SetLockedColumnCount(count);
    Redraw(list);
  }
}

void DoListBoxLockedColumns(CommandCall& call, sLONG) {
  LongOfListBox(call, true, [](VFormObject_ListBox& list) { return list.GetGridView()->GetLockedColumnCount(); });
}

void DoListBoxSetStaticColumns(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG count = GetLongParameter(call, objects.Next());
  if (GetPendingLanguageErrorCode() != 0) return;
  for (VFormObject_ListBox* list : ListBoxes(objects)) list->GetGridView()->SetStaticColumnCount(count);
}

void DoListBoxStaticColumns(CommandCall& call, sLONG) {
  LongOfListBox(call, true, [](VFormObject_ListBox& list) { return list.GetGridView()->GetStaticColumnCount(); });
}

// 844 (selector 1) the last column move, 837 (selector 2) the last row move.
void DoListBoxLastMove(CommandCall& call, sLONG selector) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  VFormObject_ListBox* list = FirstListBox(objects);
  if (!list) return;
  sLONG from = 0, to = 0;
  if (selector == 1)
    list->GetGrid()->GetLastColumnMove(&from, &to);
  else
    list->GetGrid()->GetLastRowMove(&from, &to);
  SetLongParameter(call, n, from);
  SetLongParameter(call, n + 1, to);
}

// 1110: what the last printing pass printed: 0 its last row, 1 its rows, 2 all printed, 3 its
// height.
void DoListBoxProperty(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  const sLONG selector = GetLongParameter(call, n);
  VFormObject_ListBox* list = FirstListBox(objects);
  if (GetPendingLanguageErrorCode() != 0 || !list || selector < 0 || selector > 3) return;
  const sLONG value = list->GetGrid()->GetPrintInfo(selector);
  const bool written = selector == 2 ? SetBooleanParameter(call, n + 1, value != 0) : SetLongParameter(call, n + 1, value);
  SetOKVariable(call, written);
}

// 971: the current cell's column and row.
void DoListBoxCellPosition(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  VFormObject_ListBox* list = FirstListBox(objects);
  if (!list) return;
  VGridView* view = list->GetGridView();
  sLONG row = view->GetCurrentRow();
  if (auto* arrays = dynamic_cast<VFormGrid_Array*>(list->GetGrid())) row = arrays->DisplayRowToArrayRow(row);
  SetLongParameter(call, n, view->GetCurrentColumn());
  SetLongParameter(call, n + 1, row);
}

// 917: 0 headers shown, 1 their height, 2 horizontal bar shown, 3 its height, 4 vertical bar
// shown, 5 its width, 6 and 7 the scroll positions, 8 footers shown, 9 their height.
void DoListBoxInformation(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG selector = GetLongParameter(call, objects.Next());
  VFormObject_ListBox* list = FirstListBox(objects);
  if (!list) return SetLongResult(call, 0);
  VGridView* view = list->GetGridView();
  sLONG value = 0;
  switch (selector) {
    case 0: value = view->HasColHeaders(); break;
    case 1: value = view->HasColHeaders() ? sLONG(view->GetColHeaderHeight()) : 0; break;
    case 2: value = view->GetHorizontalBar() && view->GetHorizontalBar()->IsVisible(); break;
    case 3: value = view->GetHorizontalBar() && view->GetHorizontalBar()->IsVisible() ? 16 : 0; break;
    case 4: value = view->GetVerticalBar() && view->GetVerticalBar()->IsVisible(); break;
    case 5: value = view->GetVerticalBar() && view->GetVerticalBar()->IsVisible() ? 16 : 0; break;
    case 6: value = sLONG(view->GetHScrollPosition()); break;
    case 7: value = sLONG(view->GetVScrollPosition()); break;
    case 8: value = view->HasColFooters(); break;
    case 9: value = view->HasColFooters() ? sLONG(view->GetColFooterHeight()) : 0; break;
    default: break;
  }
  SetLongResult(call, value);
}

namespace {

// 1100, 1101: recursive flag, selector (0 all, 1 the selected breaks, 2 row and level, 3 level).
void ExpandOrCollapse(CommandCall& call, bool collapse) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  const bool recursive = n <= call.parameterCount ? GetBooleanParameter(call, n) : true;
  const sLONG selector = Optional(call, n + 1, 0);
  const sLONG needed = selector == 2 ? 2 : selector == 3 ? 1 : 0;
  if (needed > 0 && call.parameterCount < n + 1 + needed) {
    RaiseCallError(kErrMissingParameter, call);
    return;
  }
  const sLONG first = needed > 0 ? GetLongParameter(call, n + 2) : 1;
  const sLONG second = needed > 1 ? GetLongParameter(call, n + 3) : 1;
  if (GetPendingLanguageErrorCode() != 0) return;
  for (VFormObject_ListBox* list : ListBoxes(objects)) {
    auto* grid = dynamic_cast<VFormGrid_Array*>(list->GetGrid());
    if (!grid || !grid->IsHierarchical()) continue;
    // Selector 2 names an array row and a level; 3 a level.
    // After the next update's rebuild of the breaks, so that arrays changed by the same method count.
    if (selector == 2)
      grid->ExpandCollapseLater(collapse, recursive, 2, first, second);
    else
      grid->ExpandCollapseLater(collapse, recursive, selector, 0, first);
    Redraw(list);
  }
  SetOKVariable(call, true);
}

}  // namespace

void DoListBoxExpand(CommandCall& call, sLONG) { ExpandOrCollapse(call, false); }
void DoListBoxCollapse(CommandCall& call, sLONG) { ExpandOrCollapse(call, true); }

// 1302: the names of every column, its header and its footer, in column order.
void DoListBoxGetNames(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  std::vector<VString> names;
  if (VFormObject_ListBox* list = FirstListBox(objects)) {
    VGridView* view = list->GetGridView();
    for (sLONG c = 1; c <= view->GetColumnCount(); ++c) {
      names.push_back(view->GetColumnAt(c)->GetObjectName());
      names.push_back(view->GetHeaderAt(c)->GetObjectName());
      names.push_back(view->GetFooterAt(c) ? view->GetFooterAt(c)->GetObjectName() : VString());
    }
  }
  SetTextArrayParameter(call, call.parameterCount, names);
}

// 830: columns deleted (not the first column of a hierarchy).
void DoListBoxDeleteColumns(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  const sLONG position = GetLongParameter(call, n);
  const sLONG count = Optional(call, n + 1, 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  for (VFormObject_ListBox* list : ListBoxes(objects)) {
    VGridView* view = list->GetGridView();
    if (position < 1 || position > view->GetColumnCount() || count < 1) continue;
    if (view->IsHierarchical() && position <= 1) continue;
    VFormGrid* grid = list->GetGrid();
    if (grid->IsEditing() && grid->GetEditedColumn() >= position && grid->GetEditedColumn() < position + count)
      grid->FinishEdit(grid->GetEditedColumn(), true, false, false);
    view->DeleteColumns(position, std::min(count, view->GetColumnCount() - position + 1));
    grid->SynchronizeWithArrays(nullptr);
    Redraw(list);
  }
}

namespace {

// Footer calculations: the language's codes and the list box's kinds.
constexpr sLONG kFooterKindOfCode[] = {0, 0, 4, 3, 1, 8, 2, 6, 7, 5};
constexpr sLONG kCodeOfFooterKind[] = {1, 4, 6, 3, 2, 9, 7, 8, 5};

}  // namespace

// 1140: every footer of the list box calculates this over its column.
void DoListBoxSetFooterCalculation(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG code = GetLongParameter(call, objects.Next());
  if (GetPendingLanguageErrorCode() != 0) return;
  const sLONG kind = code >= 1 && code <= 9 ? kFooterKindOfCode[code] : 0;
  for (VFormObject_ListBox* list : ListBoxes(objects)) {
    VGridView* view = list->GetGridView();
    for (sLONG c = 1; c <= view->GetColumnCount(); ++c) {
      if (!view->GetFooterAt(c)) continue;
      view->GetFooterAt(c)->SetContentKind(kind);
      view->GetFooterAt(c)->SetNeedsRecompute(true);
    }
    list->GetGrid()->SynchronizeWithArrays(nullptr);
    Redraw(list);
  }
}

// 1150: the calculation of the last list box's first footer, as the language's code.
void DoListBoxFooterCalculation(CommandCall& call, sLONG) {
  LongOfListBox(call, true, [](VFormObject_ListBox& list) {
    VGridFooter* footer = list.GetGridView()->GetFooterAt(1);
    const sLONG kind = footer ? footer->GetContentKind() : 0;
    return kind >= 0 && kind <= 8 ? kCodeOfFooterKind[kind] : 1;
  });
}

// 1098: the hierarchy on or off; with an array of pointers, the arrays it points to become the
// first column's break levels and data.
void DoListBoxSetHierarchy(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  const bool on = GetBooleanParameter(call, n);
  std::vector<VDataSource*> levels;
  if (n + 1 <= call.parameterCount) {
    ValueCell pointers{};
    CopyParameterValue(call, n + 1, &pointers);
    if (pointers.type != VT_ARRAY_POINTER) {
      ClearValueCell(&pointers);
      RaiseCallError(kCmdErrNotAnArray, call);
      SetOKVariable(call, false);
      return;
    }
    for (sLONG i = 1; i <= GetArrayValueCount(&pointers); ++i) {
      ValueCell pointer{};
      bool owned = false;
      if (GetArrayElementCell(&pointers, i, -1, &pointer, &owned) == 0 && pointer.type == VT_POINTER &&
          pointer.u.pointer) {
        VariableReference reference;
        std::memcpy(&reference, *pointer.u.pointer, sizeof reference);
        // Elements that point to no array are passed over.
        if (VDataSource* source = NewFieldOrVariableDataSource(GetCallLanguageContext(call), &reference)) {
          if (IsArrayValueType(source->GetValueType(nullptr)))
            levels.push_back(source);
          else
            source->Release();
        }
      }
      if (owned) ClearValueCell(&pointer);
    }
    ClearValueCell(&pointers);
  }
  if (GetPendingLanguageErrorCode() == 0) {
    for (VFormObject_ListBox* list : ListBoxes(objects)) {
      auto* grid = dynamic_cast<VFormGrid_Array*>(list->GetGrid());
      VGridColumn* first = list->GetGridView()->GetColumnAt(1);
      auto* data = first ? dynamic_cast<VGridDataArray*>(first->GetData()) : nullptr;
      if (!grid || !data) continue;
      if (on && !levels.empty()) {
        data->ClearVariables();
        for (VDataSource* source : levels)
          data->AddVariable(nexa::VRefPtr<VGridVariable>::Adopt(new VGridVariable(source)).Get());
      }
      grid->SetHierarchical(on);
      grid->SynchronizeWithArrays(nullptr);
      Redraw(list);
    }
  }
  for (VDataSource* source : levels) source->Release();
  SetOKVariable(call, GetPendingLanguageErrorCode() == 0);
}

// 1099: whether the list box shows a hierarchy.
void DoListBoxGetHierarchy(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  VFormObject_ListBox* list = FirstListBox(objects);
  auto* grid = list ? dynamic_cast<VFormGrid_Array*>(list->GetGrid()) : nullptr;
  SetBooleanParameter(call, n, grid && grid->IsHierarchical());
  SetOKVariable(call, true);
}

// 1274: the designated column moved to a position within 1..column count (not the first
// column of a hierarchy, nor across the locked columns).
void DoListBoxMoveColumn(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG position = GetLongParameter(call, objects.Next());
  if (GetPendingLanguageErrorCode() != 0) return;
  ForEachListBoxItem(objects, [&](VFormObject_ListBox& list, sLONG col) {
    VGridView* view = list.GetGridView();
    const sLONG to = std::clamp<sLONG>(position, 1, view->GetColumnCount());
    if (col < 1 || col == to || (view->IsHierarchical() && (col == 1 || to == 1)) || !view->CanMoveColumn(col, to))
      return;
    view->MoveColumn(col, to);
    Redraw(&list);
  });
}

namespace {

// Language kinds of row property arrays: 0 font colour, 1 back colour, others the style.
sLONG RowPropertyKind(sLONG languageKind) { return languageKind == 0 ? 1 : languageKind == 1 ? 2 : 0; }

// 1268, 1270: the row's style or colour in the list box's or the column's array; a value other
// than -255 makes the array when there is none.
void SetRowProperty(CommandCall& call, sLONG kind, sLONG row, sLONG value, const FormObjectDesignation& objects) {
  ForEachListBoxItem(objects, [&](VFormObject_ListBox& list, sLONG col) {
    list.GetGrid()->SetRowPropertyValue(kind, row, col, value);
    Redraw(&list);
  });
  (void)call;
}

sLONG RowProperty(sLONG kind, sLONG row, const FormObjectDesignation& objects) {
  sLONG value = 0;
  bool found = false;
  ForEachListBoxItem(objects, [&](VFormObject_ListBox& list, sLONG col) {
    if (found) return;
    found = true;
    value = list.GetGrid()->GetOwnRowPropertyValue(kind, row, col);
  });
  return value;
}

}  // namespace

void DoListBoxSetRowProperty(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  const sLONG row = GetLongParameter(call, n), value = GetLongParameter(call, n + 1);
  if (GetPendingLanguageErrorCode() == 0) SetRowProperty(call, 0, row, value, objects);
}

void DoListBoxRowProperty(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG row = GetLongParameter(call, objects.Next());
  SetLongResult(call, GetPendingLanguageErrorCode() == 0 ? RowProperty(0, row, objects) : 0);
}

// 1270: the row's font colour, or its back colour with a flag other than 0.
void Command_1270(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  const sLONG row = GetLongParameter(call, n), value = GetLongParameter(call, n + 1);
  const sLONG kind = Optional(call, n + 2, 0) != 0 ? 2 : 1;
  if (GetPendingLanguageErrorCode() == 0) SetRowProperty(call, kind, row, value, objects);
}

void Command_1271(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  const sLONG row = GetLongParameter(call, n);
  const sLONG kind = Optional(call, n + 1, 0) != 0 ? 2 : 1;
  SetLongResult(call, GetPendingLanguageErrorCode() == 0 ? RowProperty(kind, row, objects) : 0);
}

// 1279: an array of longints (by a pointer) becomes the list box's or the column's row
// property array of the kind; a nil pointer takes it away.
void DoListBoxSetArray(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  const sLONG kind = RowPropertyKind(GetLongParameter(call, n));
  VariableReference pointer{};
  const bool given = GetPointerParameter(call, n + 1, &pointer);
  if (GetPendingLanguageErrorCode() != 0) return;
  ForEachListBoxItem(objects, [&](VFormObject_ListBox& list, sLONG col) {
    VRefPtr<VGridDataArray> data;
    if (given && !IsNilVariableReference(&pointer))
      if (VDataSource* source = NewFieldOrVariableDataSource(GetCallLanguageContext(call), &pointer)) {
        data = VRefPtr<VGridDataArray>::Adopt(new VGridDataArray(source));
        source->Release();
      }
    list.GetGrid()->SetRowPropertyData(kind, col, data.Get());
    Redraw(&list);
  });
}
