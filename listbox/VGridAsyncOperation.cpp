#include "listbox/VGridAsyncOperation.h"

#include <algorithm>

#include "listbox/VFormGrid.h"
#include "listbox/VFormGrid_Field.h"
#include "listbox/VGridView.h"

using namespace nexa;

VGridAsyncOperation::~VGridAsyncOperation() = default;

sLONG VGridAsyncOperation::Pop() {
  if (fArguments.empty()) return 0;
  const sLONG value = fArguments.back();
  fArguments.pop_back();
  return value;
}

VGridAsyncOpScrollList::VGridAsyncOpScrollList(sLONG row, sLONG column, bool align) {
  Push(row);
  Push(column);
  Push(align ? 1 : 0);
}

bool VGridAsyncOpScrollList::Execute(VFormGrid* listBox) {
  const bool align = Pop() != 0;
  sLONG column = Pop();
  sLONG row = Pop();
  VGridView* view = listBox ? listBox->GetGridView() : nullptr;
  if (!view) return false;
  if (row != -1) row = listBox->ArrayRowToDisplayRow(row);
  // The first column from the one asked that shows.
  for (column = std::max<sLONG>(column, 1); column <= view->GetColumnCount(); ++column)
    if (view->GetColumnAt(column)->IsVisible()) break;
  bool scrolled = false;
  if (column <= view->GetColumnCount()) {
    const VRect cell = view->GetCellRect(column, std::max<sLONG>(view->FirstVisibleRow(false), 1));
    scrolled = view->ScrollCellRectIntoView(cell, false);
  }
  sLONG target = -1;
  if (row == -1) {
    for (sLONG r = 1; r <= listBox->GetRowCount() && target < 0; ++r)
      if (listBox->IsRowSelected(r) && listBox->IsRowShown(r)) target = r;
  } else {
    for (sLONG r = std::max<sLONG>(row, 1); r <= listBox->GetRowCount() && target < 0; ++r)
      if (listBox->IsBreakRow(r) == listBox->IsBreakRow(row) && (listBox->RevealRow(r), listBox->IsRowShown(r)))
        target = r;
  }
  if (target < 1) return scrolled;
  view->ScrollToRow(target, align, false);
  return true;
}

VGridAsyncOpScrollFrame::VGridAsyncOpScrollFrame(sLONG unit, sLONG horizontal, sLONG vertical) {
  Push(horizontal);
  Push(vertical);
  Push(unit);
}

bool VGridAsyncOpScrollFrame::Execute(VFormGrid* listBox) {
  const sLONG unit = Pop();
  const sLONG vertical = Pop();
  const sLONG horizontal = Pop();
  if (VGridView* view = listBox ? listBox->GetGridView() : nullptr) view->Scroll(horizontal, vertical, unit, true);
  return true;
}

VGridAsyncOpExpandCollapse::VGridAsyncOpExpandCollapse(bool collapse, bool recursive, sLONG kind, sLONG row,
                                                       sLONG level) {
  Push(collapse ? 1 : 0);
  Push(recursive ? 1 : 0);
  Push(kind);
  Push(row);
  Push(level);
}

bool VGridAsyncOpExpandCollapse::Execute(VFormGrid* listBox) {
  const sLONG level = Pop();
  const sLONG row = Pop();
  const sLONG kind = Pop();
  const bool recursive = Pop() != 0;
  const bool collapse = Pop() != 0;
  if (listBox) listBox->ExpandCollapse(collapse, recursive, kind, row, level);
  return true;
}

VGridAsyncOp_SelectRows::VGridAsyncOp_SelectRows(sLONG first, sLONG count, sLONG mode, bool notify) {
  Push(first);
  Push(count);
  Push(mode);
  Push(notify ? 1 : 0);
}

bool VGridAsyncOp_SelectRows::Execute(VFormGrid* listBox) {
  const bool notify = Pop() != 0;
  const sLONG mode = Pop();
  const sLONG count = Pop();
  const sLONG first = Pop();
  if (listBox) listBox->SelectRows(first, count, mode, notify);
  return false;
}

VGridAsyncOp_SetTableSelection::VGridAsyncOp_SetTableSelection(bool named, sLONG table, const VString& selectionName,
                                                               const VString& setName)
    : fNamed(named), fTable(table), fSelectionName(selectionName), fSetName(setName) {}

bool VGridAsyncOp_SetTableSelection::Execute(VFormGrid* listBox) {
  auto* selection = dynamic_cast<VFormGrid_Field*>(listBox);
  if (!selection) return false;
  selection->ApplyTableSelection(fNamed ? 1 : 0, fNamed ? -1 : fTable, fNamed ? fSelectionName : VString(), fSetName);
  return true;
}

void VGridAsyncOperations::Add(VGridAsyncOperation* operation, bool before) {
  if (operation) (before ? fBefore : fAfter).emplace_back(operation);
}

bool VGridAsyncOperations::Run(VFormGrid* listBox, bool before) {
  auto& list = before ? fBefore : fAfter;
  bool redraw = false;
  // By index: an operation may add another, which runs in this turn.
  for (size_t i = 0; i < list.size(); ++i) redraw |= list[i]->Execute(listBox);
  list.clear();
  return redraw;
}
