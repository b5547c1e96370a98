// The list box commands: each finds the list boxes its first parameters designate in the
// method's form and reads or changes them. Setters act on every list box found, getters read
// the first (the locked and static column counts and the footer calculation the last).
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/FormObjectDesignation.h"
#include "commands/ListBoxColumnDesignation.h"
#include "language/interpreter/CommandCall.h"
#include "language/values/ArrayCells.h"
#include "language/values/QzLanguageHooks.h"
#include "language/values/VDataSource.h"
#include "language/values/ValueCell.h"
#include "language/values/VariableReference.h"
#include "listbox/VGridDataArray.h"
#include "listbox/VGridItemIterator.h"
#include "forms/VFormContext.h"
#include "forms/objects/VFormObjectRef.h"
#include "listbox/VFormGrid_Array.h"
#include "listbox/VFormGrid_Field.h"
#include "listbox/VGridAsyncOperation.h"
#include "listbox/VGridSelectionContext.h"
#include "listbox/VGridVariable.h"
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
// With parts, a designated header or footer stands for its column.
void ForEachListBoxItem(const FormObjectDesignation& objects,
                        const std::function<void(VFormObject_ListBox&, sLONG)>& apply, bool parts = false) {
  VFormObjectRef* reference = objects.GetReference();
  if (!objects.GetForm() || !reference) return;
  for (VFormObjectIterator it(objects.GetForm()); it.GetCurrent(); it.Next()) {
    auto* list = dynamic_cast<VFormObject_ListBox*>(GetRecordFormObject(it.GetCurrent()));
    if (!list || !list->GetGridView()) continue;
    if (objects.Matches(*it.GetCurrent())) apply(*list, 0);
    // Each column once, in column order, however many of its parts are designated.
    std::vector<bool> designated(size_t(list->GetGridView()->GetColumnCount() + 1), false);
    VGridItemIterator items(*list, reference, false, true, parts, parts);
    sLONG col = 0;
    while (items.Next(nullptr, &col, nullptr)) designated[size_t(col)] = true;
    for (size_t c = 1; c < designated.size(); ++c)
      if (designated[c]) apply(*list, sLONG(c));
  }
}

}  // namespace

void ForEachDesignatedListBoxColumn(const FormObjectDesignation& objects,
                                    const std::function<void(VFormObject_ListBox&, VGridColumn&)>& apply) {
  ForEachListBoxItem(objects, [&](VFormObject_ListBox& list, sLONG col) {
    if (col > 0) apply(list, *list.GetGridView()->GetColumnAt(col));
  });
}

void ForEachDesignatedListBoxPart(const FormObjectDesignation& objects,
                                  const std::function<void(VFormObject_ListBox&, VGridColumn&, EListBoxPart)>& apply) {
  VFormObjectRef* reference = objects.GetReference();
  if (!objects.GetForm() || !reference) return;
  for (VFormObjectIterator it(objects.GetForm()); it.GetCurrent(); it.Next()) {
    auto* list = dynamic_cast<VFormObject_ListBox*>(GetRecordFormObject(it.GetCurrent()));
    VGridView* view = list ? list->GetGridView() : nullptr;
    if (!view) continue;
    VGridItemIterator items(*list, reference, false, false, true, true);
    sLONG kind = 0, col = 0;
    while (items.Next(&kind, &col, nullptr))
      apply(*list, *view->GetColumnAt(col), kind == VGridItemIterator::kItemHeader ? EListBoxPart::Header : EListBoxPart::Footer);
  }
}

namespace {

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
  ForEachListBoxItem(objects, [&](VFormObject_ListBox& list, sLONG col) {
    VGridView* view = list.GetGridView();
    if (minimum != -1 && maximum != -1) {
      view->SetColumnMinWidth(col, minimum);
      view->SetColumnMaxWidth(col, maximum);
    }
    view->SetColumnWidth(col, width, false);
    Redraw(&list);
  });
}

// 834: the designated column's width (the first column's for the list box); the variables
// receive its limits.
void DoListBoxColumnWidth(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  VGridView* view = nullptr;
  sLONG col = 0;
  ForEachListBoxItem(objects, [&](VFormObject_ListBox& list, sLONG c) {
    if (view) return;
    view = list.GetGridView();
    col = std::max<sLONG>(c, 1);
  });
  if (!view || view->GetColumnCount() < col) return SetLongResult(call, 0);
  if (n <= call.parameterCount) SetLongParameter(call, n, sLONG(view->GetColumnMinWidth(col)));
  if (n + 1 <= call.parameterCount) SetLongParameter(call, n + 1, sLONG(view->GetColumnMaxWidth(col)));
  SetLongResult(call, sLONG(view->GetColumnWidth(col)));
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

// 1099: whether the list box shows a hierarchy and, in a pointer array, its levels' arrays.
void DoListBoxGetHierarchy(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  VFormObject_ListBox* list = FirstListBox(objects);
  auto* grid = list ? dynamic_cast<VFormGrid_Array*>(list->GetGrid()) : nullptr;
  const bool hierarchical = grid && grid->IsHierarchical();
  SetBooleanParameter(call, n, hierarchical);
  if (n + 1 > call.parameterCount) return SetOKVariable(call, true);
  ValueCell pointers{};
  pointers.type = VT_UNDEFINED;
  NewPointerArrayCell(&pointers, 0);
  VGridColumn* first = hierarchical ? list->GetGridView()->GetColumnAt(1) : nullptr;
  if (auto* data = first ? dynamic_cast<VGridDataArray*>(first->GetData()) : nullptr) {
    for (sLONG i = 0; i < data->CountVariables(); ++i) {
      VariableReference reference;
      ClearVariableReference(&reference);
      if (VGridVariable* level = data->GetVariable(i); level && level->GetDataSource())
        if (!level->GetDataSource()->GetReference(&reference)) ClearVariableReference(&reference);
      AppendPointerElement(&pointers, &reference);
    }
  }
  const bool written = SetParameterValue(call, n + 1, &pointers, VT_ARRAY_POINTER);
  ClearValueCell(&pointers);
  SetOKVariable(call, written);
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

namespace {

// The display kind of a column shown with a language value type (only its low byte counts).
sLONG DisplayKindOfValueType(sLONG valueType) {
  switch (valueType & 0xFF) {
    case 0: case 21: case 24: return 1;
    case 2: case 18: case 33: case 34: return 2;
    case 1: case 8: case 9: case 14: case 15: case 16: case 25: case 26: return 3;
    case 4: case 17: return 4;
    case 11: case 32: return 5;
    case 3: case 10: case 19: return 6;
    case 6: case 22: return 7;
    default: return 0;
  }
}

// A header's or footer's variable given as parameter n; null when it is not given or names
// nothing (the list box then makes a dynamic one).
VRefPtr<VGridVariable> VariableParameter(const CommandCall& call, sLONG n) {
  if (n > call.parameterCount) return {};
  VDataSource* source = GetParameterDataSource(call, n, false);
  if (!source) return {};
  VRefPtr<VGridVariable> binding = VRefPtr<VGridVariable>::Adopt(new VGridVariable(source));
  source->Release();
  return binding;
}

// What follows the column's data in 829, 970 and 1273: the header name and variable, then the
// optional footer name and variable.
struct NewColumnParameters {
  VFormGrid::ColumnNames names;
  VRefPtr<VGridVariable> header, footer;
};

void ReadNewColumnParameters(const CommandCall& call, sLONG n, NewColumnParameters& out) {
  GetTextParameter(call, n, out.names.header);
  out.header = VariableParameter(call, n + 1);
  if (n + 2 <= call.parameterCount) GetTextParameter(call, n + 2, out.names.footer);
  out.footer = VariableParameter(call, n + 3);
}

// The list box finished a column change: its rows follow, it shows the result.
void ColumnsChanged(VFormObject_ListBox* list) {
  list->GetGrid()->SynchronizeWithArrays(nullptr);
  Redraw(list);
}

}  // namespace

namespace {

// 829 and 1273: a column over a variable or field inserted at a position (not before the first
// column of a hierarchy), new or a copy of the designated column (its settings, formats, header
// and footer); a list box that takes no column of that data is left as it is.
void InsertOrDuplicateColumn(CommandCall& call, bool duplicate) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  const sLONG position = GetLongParameter(call, n);
  NewColumnParameters parameters;
  GetTextParameter(call, n + 1, parameters.names.column);
  VDataSource* source = GetParameterDataSource(call, n + 2, false);
  ReadNewColumnParameters(call, n + 3, parameters);
  if (GetPendingLanguageErrorCode() == 0 && source) {
    // Each list box with its model: the first column designated in it, or none.
    std::vector<std::pair<VFormObject_ListBox*, sLONG>> targets;
    if (duplicate) {
      ForEachListBoxItem(objects, [&](VFormObject_ListBox& list, sLONG col) {
        if (col < 1) return;
        for (const auto& target : targets)
          if (target.first == &list) return;
        targets.emplace_back(&list, col);
      });
    } else {
      for (VFormObject_ListBox* list : ListBoxes(objects)) targets.emplace_back(list, 0);
    }
    for (const auto& [list, model] : targets) {
      if (list->GetGridView()->IsHierarchical() && position <= 1) continue;
      VRefPtr<VGridData> data = VRefPtr<VGridData>::Adopt(list->GetGrid()->NewColumnData(source));
      if (!data) continue;
      list->GetGrid()->DuplicateColumn(position, parameters.names, data.Get(), parameters.header.Get(),
                                       parameters.footer.Get(), model);
      ColumnsChanged(list);
    }
  }
  if (source) source->Release();
}

}  // namespace

void DoListBoxInsertColumn(CommandCall& call, sLONG) { InsertOrDuplicateColumn(call, false); }
void DoListBoxDuplicateColumn(CommandCall& call, sLONG) { InsertOrDuplicateColumn(call, true); }

// 970: a column that shows a formula, with the display kind of a value type.
void DoListBoxInsertColumnFormula(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  const sLONG position = GetLongParameter(call, n);
  NewColumnParameters parameters;
  VString formula;
  GetTextParameter(call, n + 1, parameters.names.column);
  GetTextParameter(call, n + 2, formula);
  const sLONG kind = DisplayKindOfValueType(GetLongParameter(call, n + 3));
  ReadNewColumnParameters(call, n + 4, parameters);
  if (GetPendingLanguageErrorCode() != 0) return;
  for (VFormObject_ListBox* list : ListBoxes(objects)) {
    VFormGrid* grid = list->GetGrid();
    // An array list box shows only arrays: a formula that is not one of its kind inserts nothing.
    const bool arrays = dynamic_cast<VFormGrid_Array*>(grid) != nullptr;
    VRefPtr<VGridData> data = VRefPtr<VGridData>::Adopt(NewGridDataFromText(formula, arrays, grid->GetStructure()));
    if (!data || (arrays && data->GetDataKind() != kGridDataArray)) continue;
    if (kind > 0) data->SetValueTypeSetting(kind);
    grid->InsertColumn(position, parameters.names, data.Get(), parameters.header.Get(), parameters.footer.Get());
    ColumnsChanged(list);
  }
}

// 1117: the break that an array row and a level locate opened, or closed with state 2.
void DoListBoxSetNodeState(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  const sLONG row = GetLongParameter(call, n), level = GetLongParameter(call, n + 1);
  const sLONG state = Optional(call, n + 2, 0);
  if (GetPendingLanguageErrorCode() != 0) return;
  for (VFormObject_ListBox* list : ListBoxes(objects)) {
    auto* grid = dynamic_cast<VFormGrid_Array*>(list->GetGrid());
    if (!grid || !grid->IsHierarchical()) continue;
    grid->ExpandCollapseLater(state == 2, false, 2, row, level);
    Redraw(list);
  }
  SetOKVariable(call, true);
}

namespace {

std::vector<VFormGrid_Field*> SelectionListBoxes(const FormObjectDesignation& objects) {
  std::vector<VFormGrid_Field*> found;
  for (VFormObject_ListBox* list : ListBoxes(objects))
    if (auto* grid = dynamic_cast<VFormGrid_Field*>(list->GetGrid())) found.push_back(grid);
  return found;
}

bool IsTextType(uint8_t type) {
  return type == VT_STRING || type == VT_TEXT || type == VT_FIXED_STRING || type == VT_UNITEXT;
}

}  // namespace

// 1013: a selection list box shows a named selection (a name) or a table's current selection
// (a number), with a highlight set (empty: its own); the change waits for the next update.
void DoListBoxSetTableSource(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  const bool named = IsTextType(GetParameterType(call, n));
  VString selectionName, setName;
  sLONG table = -1;
  if (named)
    GetTextParameter(call, n, selectionName);
  else
    table = GetLongParameter(call, n);
  if (n + 1 <= call.parameterCount) GetTextParameter(call, n + 1, setName);
  if (GetPendingLanguageErrorCode() != 0) return;
  for (VFormObject_ListBox* list : ListBoxes(objects)) {
    auto* grid = dynamic_cast<VFormGrid_Field*>(list->GetGrid());
    if (!grid) continue;
    const VString& set = setName.IsEmpty() ? grid->GetOwnHighlightSetName() : setName;
    const bool showsNamed = grid->GetSourceMode() == 1;
    const bool same = named ? showsNamed && grid->GetSelectionName() == selectionName
                            : !showsNamed && grid->GetTableNumber() == table;
    if (same && grid->GetHighlightSetName() == set) continue;
    grid->AddAsyncOperation(new VGridAsyncOp_SetTableSelection(named, table, selectionName, set), true);
    Redraw(list);
  }
}

// 1014: the table, the named selection (empty for a table's current selection) and the
// highlight set of the first selection list box.
void DoListBoxGetTableSource(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  std::vector<VFormGrid_Field*> grids = SelectionListBoxes(objects);
  if (grids.empty()) return;
  VFormGrid_Field* grid = grids.front();
  sLONG table = grid->GetTableNumber();
  if (grid->GetSourceMode() == 1) {
    VRefPtr<VGridSelectionContext> selection = VRefPtr<VGridSelectionContext>::Adopt(grid->NewSelectionContext());
    table = selection->IsValid() ? selection->GetTableNumber() : 0;
  }
  SetLongParameter(call, n, table);
  if (n + 1 <= call.parameterCount)
    SetTextParameter(call, n + 1, grid->GetSourceMode() == 1 ? grid->GetSelectionName() : VString());
  if (n + 2 <= call.parameterCount) SetTextParameter(call, n + 2, grid->GetHighlightSetName());
}

// 1202: the field or formula of the designated column of the first selection list box.
void DoListBoxColumnFormula(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VString formula;
  bool found = false;
  ForEachListBoxItem(
      objects,
      [&](VFormObject_ListBox& list, sLONG col) {
        auto* grid = dynamic_cast<VFormGrid_Field*>(list.GetGrid());
        if (found || !grid || col < 1) return;
        found = grid->GetColumnFormula(col, formula);
      },
      true);
  SetTextResult(call, formula);
}

// 1203: the designated column (or the column of a designated header or footer) of each
// selection list box shows the formula with the display kind of a value type.
void DoListBoxSetColumnFormula(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  VString formula;
  GetTextParameter(call, n, formula);
  const sLONG kind = DisplayKindOfValueType(GetLongParameter(call, n + 1));
  if (GetPendingLanguageErrorCode() != 0) return;
  ForEachListBoxItem(
      objects,
      [&](VFormObject_ListBox& list, sLONG col) {
        auto* grid = dynamic_cast<VFormGrid_Field*>(list.GetGrid());
        if (!grid || col < 1 || !grid->SetColumnFormula(col, formula, kind)) return;
        Redraw(&list);
      },
      true);
}

namespace {

// A pointer to the variable a binding or a column's data holds (nil without one).
VariableReference ReferenceOf(VDataSource* source) {
  VariableReference reference;
  ClearVariableReference(&reference);
  if (source && !source->GetReference(&reference)) ClearVariableReference(&reference);
  return reference;
}

VariableReference ReferenceOf(VGridData* data) {
  VariableReference reference;
  ClearVariableReference(&reference);
  if (data && !data->GetVariableReference(&reference)) ClearVariableReference(&reference);
  return reference;
}

// An array value of pointers, booleans or texts that a parameter receives.
class ArrayOut {
 public:
  explicit ArrayOut(uint8_t type) : fType(type) {
    fCell.type = VT_UNDEFINED;
    if (type == VT_ARRAY_POINTER) NewPointerArrayCell(&fCell, 0);
    if (type == VT_ARRAY_BOOLEAN) NewBooleanArrayCell(&fCell, 0);
  }
  ~ArrayOut() { ClearValueCell(&fCell); }
  ArrayOut(const ArrayOut&) = delete;
  ArrayOut& operator=(const ArrayOut&) = delete;
  void Add(const VariableReference& reference) { AppendPointerElement(&fCell, &reference); }
  void Add(bool value) { AppendBooleanElement(&fCell, value); }
  void Add(const VString& text) { fTexts.push_back(text); }
  bool Write(const CommandCall& call, sLONG n) {
    if (n > call.parameterCount) return true;
    if (fType != VT_ARRAY_POINTER && fType != VT_ARRAY_BOOLEAN) return SetTextArrayParameter(call, n, fTexts);
    return SetParameterValue(call, n, &fCell, fType);
  }

 private:
  uint8_t fType;
  ValueCell fCell;
  std::vector<VString> fTexts;
};

bool IsArrayOf(const CommandCall& call, sLONG n, uint8_t type) {
  if (n > call.parameterCount) return true;
  const uint8_t given = GetParameterType(call, n);
  if (type != VT_ARRAY_UNITEXT) return given == type;
  return given == VT_ARRAY_UNITEXT || given == VT_ARRAY_TEXT || given == VT_ARRAY_STRING;
}

}  // namespace

// 832: per column its name, its header's name, pointers to the column's and the header's
// variables, its visibility, its footer's name and variable; and pointers to the list box's
// three row property arrays and to its extra properties. Arrays of the wrong type fill nothing
// but the row property pointers.
void DoListBoxGetArrays(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  VFormObject_ListBox* list = FirstListBox(objects);
  if (!list) return SetOKVariable(call, false);
  VGridView* view = list->GetGridView();
  static constexpr uint8_t kTypes[] = {VT_ARRAY_UNITEXT, VT_ARRAY_UNITEXT, VT_ARRAY_POINTER, VT_ARRAY_POINTER,
                                       VT_ARRAY_BOOLEAN, VT_ARRAY_POINTER, VT_ARRAY_UNITEXT, VT_ARRAY_POINTER};
  bool typed = true;
  for (sLONG i = 0; i < 8 && typed; ++i) {
    if (i == 5 || IsArrayOf(call, n + i, kTypes[i])) continue;
    typed = false;
    RaiseCallError(kTypes[i] == VT_ARRAY_POINTER ? kCmdErrNotAPointerArray : kCmdErrNotAnArray, call);
  }
  if (typed) {
    std::vector<std::unique_ptr<ArrayOut>> out;
    for (uint8_t type : kTypes) out.push_back(std::make_unique<ArrayOut>(type));
    for (sLONG c = 1; c <= view->GetColumnCount(); ++c) {
      VGridColumn* column = view->GetColumnAt(c);
      out[0]->Add(column->GetObjectName());
      out[1]->Add(column->GetHeader()->GetObjectName());
      out[2]->Add(ReferenceOf(column->GetData()));
      out[3]->Add(ReferenceOf(column->GetHeader()->GetVariable()->GetDataSource()));
      out[4]->Add(column->IsVisible());
      out[6]->Add(column->GetFooter()->GetObjectName());
      out[7]->Add(ReferenceOf(column->GetFooter()->GetVariable()->GetDataSource()));
    }
    for (sLONG i = 0; i < 8; ++i)
      if (i != 5) typed &= out[size_t(i)]->Write(call, n + i);
  }
  if (IsArrayOf(call, n + 5, VT_ARRAY_POINTER)) {
    ArrayOut sources(VT_ARRAY_POINTER);
    for (sLONG kind = 0; kind < 3; ++kind) sources.Add(ReferenceOf(view->GetRowStyleData(kind)));
    sources.Add(ReferenceOf(view->GetExtraProperties()));
    sources.Write(call, n + 5);
  }
  SetOKVariable(call, typed && GetPendingLanguageErrorCode() == 0);
}

// 1278: a pointer to the list box's or the designated column's row property array of the kind
// (nil when none is bound).
void DoListBoxGetArray(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG kind = RowPropertyKind(GetLongParameter(call, objects.Next()));
  VariableReference reference;
  ClearVariableReference(&reference);
  bool found = false;
  ForEachListBoxItem(objects, [&](VFormObject_ListBox& list, sLONG col) {
    if (found) return;
    found = true;
    VGridView* view = list.GetGridView();
    VGridData* data = col == 0 ? view->GetRowStyleData(kind) : view->GetColumnAt(col)->GetRowStyleData(kind);
    reference = ReferenceOf(data);
  });
  SetPointerResult(call, reference);
}
