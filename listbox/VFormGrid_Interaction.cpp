// What a list box does with the clicks, keys and idle time its grid view reports: selecting rows,
// sorting by a header click, editing cells and moving between them.
#include <algorithm>
#include <memory>

#include "language/values/ValueCell.h"
#include "listbox/VFormGrid.h"
#include "listbox/VGridCellControls.h"
#include "listbox/VGridInputMSContextMenu.h"
#include "listbox/VGridDropDown.h"
#include "listbox/VGridInputTextBox.h"
#include "listbox/VGridInputTextBoxWithDropDown.h"
#include "listbox/VGridView.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VCellScrolledView.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VBoolean.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VValue.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/winsys/WindowServerKeys.h"

using namespace nexa;

namespace {

const VColor kSelectedBack(51, 102, 204);

bool IsTextValueKind(const VGridData* data) {
  switch (data->GetValueType()) {
    case VT_BOOLEAN:
    case VT_PICTURE:
    case VT_PICTURE_OLD:
    case VT_BLOB:
    case VT_UNDEFINED: return false;
    default: return true;
  }
}

}  // namespace

// ---- Events

sLONG VFormGrid::RaiseGridEvent(sLONG event, sLONG col, sLONG row) {
  const sLONG before = fDisplayedRow;
  fDisplayedRow = row;
  sLONG result = 0;
  if (fObjectEventHandler)
    result = fObjectEventHandler(event, col, row);
  else if (fEventHandler)
    fEventHandler(event, row);
  fDisplayedRow = before;
  return result;
}

void VFormGrid::RequestRedraw() {
  if (fRedrawHandler) fRedrawHandler();
}

// ---- Rows shown and selection by clicks

bool VFormGrid::IsRowShown(sLONG row) const {
  VGridView* view = GetGridView();
  return view && row >= 1 && row <= GetRowCount() && view->IsRowVisible(row);
}

bool VFormGrid::FindSelectableRow(sLONG start, bool forwards, bool wrap, sLONG* outRow) const {
  if (outRow) *outRow = -1;
  const sLONG n = GetRowCount();
  if (n < 1) return false;
  sLONG row = start;
  if (row < 1 || row > n) {
    if (!wrap) return false;
    row = row < 1 ? n : 1;
  }
  // A whole turn at most: with wrap, coming back to the start finds nothing.
  for (sLONG step = 0; step < n; ++step) {
    if (IsRowShown(row)) {
      if (outRow) *outRow = row;
      return true;
    }
    row += forwards ? 1 : -1;
    if (row < 1 || row > n) {
      if (!wrap) return false;
      row = row < 1 ? n : 1;
    }
  }
  return false;
}

bool VFormGrid::SelectRowByClick(sLONG row, sLONG mode, bool notify) {
  VGridView* view = GetGridView();
  if (!view || row < 1 || row > GetRowCount()) return false;
  const sLONG selection = view->GetCellSelectionMode();
  bool changed = false;
  if (selection == 1 || selection == 2) {
    // One row at a time: a shortcut click on the selected row deselects it; any other click is
    // a plain one.
    if (mode == 1 && IsRowSelected(row)) {
      SelectRows(row, 1, 2, notify);
      return true;
    }
    mode = 0;
  } else if (selection != 3) {
    return false;
  }
  switch (mode) {
    case 1:
      if (IsRowSelected(row)) {
        SelectRows(row, 1, 2, notify);
      } else {
        SelectRows(row, 1, 1, notify);
        fAnchorRow = fCurrentRow = row;
      }
      changed = true;
      break;
    case 2: {
      if (fAnchorRow < 1) FindSelectableRow(1, true, false, &fAnchorRow);
      if (fAnchorRow < 1) fAnchorRow = row;
      const sLONG first = std::min(fAnchorRow, row), last = std::max(fAnchorRow, row);
      // Rows folded away or hidden in the range stay out of the selection.
      std::vector<sLONG> starts, ends;
      view->GetVisibleRowRuns(first, last, starts, ends);
      for (size_t i = 0; i < starts.size(); ++i) SelectRows(starts[i], ends[i] - starts[i] + 1, i == 0 ? 0 : 1, notify);
      if (starts.empty()) DeselectAll(notify);
      fCurrentRow = row;
      changed = true;
      break;
    }
    default:
      if (!(IsRowSelected(row) && GetSelectedCount() == 1)) {
        SelectRows(row, 1, 0, notify);
        changed = true;
      }
      fAnchorRow = fCurrentRow = row;
      ForwardLinkedSelection(row);
      break;
  }
  return changed;
}

bool VFormGrid::SelectAllRows(bool notify) {
  VGridView* view = GetGridView();
  const sLONG n = GetRowCount();
  if (!view || n < 1) return false;
  if (view->GetCellSelectionMode() != 3) {
    sLONG first = -1;
    return FindSelectableRow(1, true, false, &first) && SelectRowByClick(first, 0, notify);
  }
  const bool changed = GetSelectedCount() != n;
  std::vector<sLONG> starts, ends;
  view->GetVisibleRowRuns(1, n, starts, ends);
  for (size_t i = 0; i < starts.size(); ++i) {
    SelectRows(starts[i], ends[i] - starts[i] + 1, i == 0 ? 0 : 1, notify);
    fCurrentRow = ends[i];
  }
  return changed;
}

// ---- Sorting and moves

bool VFormGrid::SortByColumn(sLONG col, sLONG direction) {
  VGridView* view = GetGridView();
  if (!view || !view->GetColumnAt(col)) return false;
  std::vector<sLONG> columns{col}, directions{direction};
  const bool sorted = SortColumns(columns, directions, true);
  if (sorted)
    fSortColumn = col;
  else
    view->GetHeaderAt(col)->SetSortValue(0);
  RequestRedraw();
  return sorted;
}

void VFormGrid::GetLastColumnMove(sLONG* outFrom, sLONG* outTo) const {
  if (outFrom) *outFrom = fMovedColumnFrom;
  if (outTo) *outTo = fMovedColumnTo;
}

void VFormGrid::GetLastRowMove(sLONG* outFrom, sLONG* outTo) const {
  if (outFrom) *outFrom = fMovedRowFrom;
  if (outTo) *outTo = fMovedRowTo;
}

bool VFormGrid::MoveDraggedRow(sLONG source, sLONG dropRow) {
  VGridView* view = GetGridView();
  const sLONG n = GetRowCount();
  if (!view || !view->AreRowsMovable() || source < 1 || source > n || dropRow < 1 || dropRow > n + 1) return false;
  // The drop row is the row the moved one goes before; once taken out, the rows below move up.
  if (source < dropRow) --dropRow;
  if (source == dropRow) return false;
  if (IsEditing()) EndEdit(fEditedCol, true, false, false);
  // The press that began the drag was no click to edit the row's cell.
  fEditPending = false;
  if (!MoveRow(source, dropRow)) return false;
  SelectRowByClick(dropRow, 0, true);
  fSortColumn = 0;
  for (sLONG c = 1; c <= view->GetColumnCount(); ++c) view->GetHeaderAt(c)->SetSortValue(0);
  fMovedRowFrom = source;
  fMovedRowTo = dropRow;
  RaiseGridEvent(kGridEventRowMoved, 0, dropRow);
  RequestRedraw();
  return true;
}

// ---- Editing

bool VFormGrid::IsTextEntryColumn(sLONG col) const {
  VGridView* view = GetGridView();
  VGridColumn* column = view ? view->GetColumnAt(col) : nullptr;
  VGridData* data = column ? column->GetData() : nullptr;
  // Only the items of a required list may go into its cells: they come from the drop-down.
  return data && column->IsEnterable() && !data->IsComputed() && !data->IsReadOnly() && IsTextValueKind(data) &&
         !column->HasRequiredChoices();
}

bool VFormGrid::IsCellEnterable(sLONG col, sLONG row) {
  VGridView* view = GetGridView();
  VGridColumn* column = view ? view->GetColumnAt(col) : nullptr;
  if (!column || !column->IsEnterable() || IsBreakRow(row)) return false;
  if (!PrepareRowForEditing(col, row)) return false;
  return RaiseGridEvent(kGridEventBeforeEntry, col, row) != -1;
}

bool VFormGrid::IsCheckBoxColumn(sLONG col) const {
  VGridView* view = GetGridView();
  VGridColumn* column = view ? view->GetColumnAt(col) : nullptr;
  VGridData* data = column ? column->GetData() : nullptr;
  // A boolean column that shows its two texts has a drop-down instead.
  return data && data->GetValueType() == VT_BOOLEAN && !column->GetDropDown();
}

bool VFormGrid::CanEditCell(sLONG col, sLONG row) { return IsTextEntryColumn(col) && IsCellEnterable(col, row); }

bool VFormGrid::BeginEdit(sLONG col, sLONG row, bool redraw) {
  VGridView* view = GetGridView();
  if (!view || IsEditing() || !IsRowShown(row) || !IsTextEntryColumn(col) || IsBreakRow(row)) return false;
  RaiseGridEvent(kGridEventGettingFocus, col, row);
  if (!LoadRowForEditing(col, row)) return false;
  VGridColumn* column = view->GetColumnAt(col);
  std::unique_ptr<VValueSingle> value(GetCellValue(col, row, nullptr));
  VString text;
  VGridFormat format;
  column->GetFormat(format, 0);
  // A text of a multi-style column is edited with its styles.
  const bool styled = format.IsMultiStyle() && value && value->IsTextKind();
  if (styled)
    value->GetString(text);
  else if (value && value->GetValueKind() != VK_EMPTY && !value->IsNull() && !format.GetValueText(this, value.get(), text))
    value->GetString(text);
  // A column that offers choices and may be typed into edits with its own drop-down.
  VGridDropDown* dropDown = styled ? nullptr : column->GetDropDown();
  if (dropDown && !dropDown->IsWholeCell() && dropDown->GetKind() != VGridDropDown::kKindBoolean) {
    auto editor = std::make_unique<VGridInputTextBoxWithDropDown>(col, row, column->GetChoiceValues());
    editor->SetHostWindow(view->GetWindow());
    fEditor = std::move(editor);
  } else {
    fEditor = std::make_unique<VGridInputTextBox>(col, row);
  }
  fEditor->SetMultiStyle(styled);
  fEditor->SetValue(value.get(), text);
  fEditedCol = col;
  fEditedRow = row;
  view->SetCurrentCell(col, row);
  if (redraw) RequestRedraw();
  return true;
}

bool VFormGrid::ValidateEdit() {
  if (!fEditor || !fEditor->IsModified()) return false;
  std::unique_ptr<VValueSingle> value(fEditor->NewValue());
  const VValueSingle* start = fEditor->GetStartValue();
  bool same = false;
  if (fEditor->IsMultiStyle()) {
    same = !fEditor->IsStyledTextChanged();
  } else if (start && start->GetValueKind() == value->GetValueKind()) {
    if (start->IsTextKind()) {
      // Texts compare exactly: a change of case or of an accent is a change.
      VString before;
      start->GetString(before);
      same = before.EqualToStringRaw(fEditor->GetText());
    } else {
      same = start->IsNull() == value->IsNull() && start->EqualToSameKind(value.get(), true);
    }
  }
  fEditor->SetModified(false);
  if (same) return false;
  VGridView* view = GetGridView();
  VGridColumn* column = view ? view->GetColumnAt(fEditedCol) : nullptr;
  // An item of the excluded list, or a text the required list lacks, leaves the cell as it was.
  if (column && value->IsTextKind() && !column->AcceptsText(fEditor->GetText())) return false;
  const bool stored = SetCellValue(fEditedCol, fEditedRow, value.get(), start);
  if (column) {
    column->GetFooter()->SetNeedsRecompute(true);
    if (stored) column->InsertTypedChoice(fEditor->GetText());
  }
  return stored;
}

bool VFormGrid::EndEdit(sLONG col, bool validate, bool quiet, bool redraw) {
  if (!IsEditing() || col != fEditedCol) return false;
  const bool changed = validate && ValidateEdit();
  const sLONG row = fEditedRow;
  fEditor.reset();
  fEditedCol = fEditedRow = 0;
  if (!quiet) SaveEditedRow(row, validate);
  if (redraw) RequestRedraw();
  return changed;
}

void VFormGrid::FinishEdit(sLONG col, bool validate, bool quiet, bool redraw) {
  if (!IsEditing() || col != fEditedCol) return;
  const sLONG row = fEditedRow;
  if (validate && ValidateEdit()) RaiseGridEvent(kGridEventDataChange, col, row);
  RaiseGridEvent(kGridEventLosingFocus, col, row);
  EndEdit(col, false, quiet, redraw);
}

void VFormGrid::ValidatePendingEdit() {
  if (IsEditing() && ValidateEdit()) RaiseGridEvent(kGridEventDataChange, fEditedCol, fEditedRow);
}

bool VFormGrid::DoCellTextMenuItem(const VString& chosen) {
  if (!fEditor) return false;
  VGridInputMSContextMenu menu(fEditor.get());
  if (menu.Dispatch(chosen)) RaiseGridEvent(kGridEventAfterEdit, fEditedCol, fEditedRow);
  RequestRedraw();
  return true;
}

bool VFormGrid::ShowCellTextMenu(const VWindow& window, const VPoint& point) {
  if (!fEditor) return false;
  VGridInputMSContextMenu menu(fEditor.get());
  if (menu.Show(window, VFormPoint{nexa::sWORD(point.GetY()), nexa::sWORD(point.GetX())}))
    RaiseGridEvent(kGridEventAfterEdit, fEditedCol, fEditedRow);
  RequestRedraw();
  return true;
}

bool VFormGrid::FindNextEditableCell(sLONG startCol, sLONG row, sLONG* outCol, sLONG* outRow, bool backwards) {
  if (outCol) *outCol = -1;
  if (outRow) *outRow = -1;
  VGridView* view = GetGridView();
  const sLONG columns = view ? view->GetColumnCount() : 0;
  const sLONG rows = GetRowCount();
  if (startCol < 1 || startCol > columns || row < 1 || row > rows) return false;
  sLONG c = startCol, r = row;
  // Every cell once at most, and back to the start.
  for (sLONG step = 0; step <= columns * rows; ++step) {
    if (!backwards) {
      if (c < columns) {
        ++c;
      } else {
        if (!FindSelectableRow(r < rows ? r + 1 : 1, true, true, &r)) return false;
        c = 1;
      }
    } else {
      if (c > 1) {
        --c;
      } else {
        if (!FindSelectableRow(r > 1 ? r - 1 : rows, false, true, &r)) return false;
        c = columns;
      }
    }
    view->SetCurrentCell(c, r);
    const bool startCell = c == startCol && r == row;
    VGridColumn* column = view->GetColumnAt(c);
    if ((startCell || (column->IsEnterable() && IsTextEntryColumn(c))) && (startCell || IsCellEnterable(c, r))) {
      if (outCol) *outCol = c;
      if (outRow) *outRow = r;
      return true;
    }
  }
  return false;
}

void VFormGrid::MoveEditToNextCell(bool backwards) {
  VGridView* view = GetGridView();
  const sLONG col = fEditedCol, row = fEditedRow;
  if (!view || !IsEditing()) return;
  FinishEdit(col, true, true, false);
  sLONG nextCol = -1, nextRow = -1;
  if (!FindNextEditableCell(col, row, &nextCol, &nextRow, backwards) || (nextCol == col && nextRow == row)) {
    RequestRedraw();
    return;
  }
  view->ScrollToRow(nextRow, false, true);
  view->SetCurrentCell(nextCol, nextRow);
  BeginEdit(nextCol, nextRow, true);
}

void VFormGrid::EditCell(sLONG col, sLONG row) {
  VGridView* view = GetGridView();
  if (!view || !view->GetColumnAt(col)) return;
  if (row <= 0 && !FindSelectableRow(1, true, false, &row)) return;
  if (!IsRowShown(row)) return;
  if (IsEditing()) FinishEdit(fEditedCol, true, true, false);
  view->SetCurrentCell(col, row);
  view->ScrollToRow(row, false, true);
  if (IsCellEnterable(col, row))
    BeginEdit(col, row, true);
  else
    SelectRowByClick(row, 0, true);
  RequestRedraw();
}

void VFormGrid::RunPendingEdit() {
  if (!fEditPending) return;
  fEditPending = false;
  const sLONG col = fRecorder.GetCol(), row = fRecorder.GetRow();
  fRecorder.Clear();
  if (!IsTextEntryColumn(col)) return;
  if (VGridView* view = GetGridView()) view->ScrollToRow(row, false, true);
  BeginEdit(col, row, false);
  RequestRedraw();
}

// ---- Controller answers

IGridViewController::sLONG VFormGrid::DrawCell(VGraphicContext* gc, Pane*, sLONG col, sLONG row, const VRect& rect) {
  VGridView* view = GetGridView();
  VGridColumn* column = view ? view->GetColumnAt(col) : nullptr;
  if (!gc || !column) return kGridNotHandled;
  if (fEditor && col == fEditedCol && row == fEditedRow) {
    VGridFont font;
    column->GetFont(font, 0);
    fEditor->Draw(gc, rect, font);
    return kGridHandled;
  }
  const bool valid = row >= 1 && row <= GetRowCount();
  const bool selected = valid && IsRowSelected(row);
  // The row's own back colour, font colour and style (-255 none; negative: a palette colour).
  const sLONG back = valid ? GetRowPropertyValue(2, row, col) : -255;
  const sLONG fore = valid ? GetRowPropertyValue(1, row, col) : -255;
  const sLONG style = valid ? GetRowPropertyValue(0, row, col) : -255;
  gc->SetFillColor(selected ? kSelectedBack : back >= 0 ? VGridDynamicColor(back).GetColor() : VColor(255, 255, 255));
  gc->FillRect(rect);
  if (valid) {
    sLONG level = 0;
    std::unique_ptr<VValueSingle> value(GetCellValue(col, row, &level));
    VGridFont font;
    column->GetFont(font, level);
    VGridFormat format;
    column->GetFormat(format, level);
    if (selected)
      font.Color().SetColor(VColor(255, 255, 255));
    else if (fore >= 0)
      font.Color().SetColor(VGridDynamicColor(fore).GetColor());
    if (style != -255 && style >= 0) {
      font.SetBold(style & 1);
      font.SetItalic(style & 2);
      font.SetUnderline(style & 4);
    }
    VRect box = rect;
    const bool breakRow = IsBreakRow(row);
    if (col == 1 && view->IsHierarchical()) {
      sLONG indent = 0;
      GetCellLevel(col, row, &indent);
      box.SetLeft(box.GetLeft() + GReal(std::max<sLONG>(indent, 0) * VGridView::kIndentPerLevel));
    }
    if (breakRow && col == 1) {
      // The disclosure triangle of a break row, then its value in bold.
      font.SetBold(true);
      VGridTreeItem* tree = column->GetTreeControl();
      tree->SetExpanded(!IsBreakRowCollapsed(row));
      column->PrepareCellControl(tree, box, row, nullptr);
      tree->SetSelected(selected);
      tree->DrawInCell(gc, box);
      column->ReleaseCellControl(tree);
      sLONG width = 0, height = 0;
      tree->GetControlSize(width, height);
      box.SetLeft(box.GetLeft() + width + 2);
    }
    VGridControl* control = breakRow ? nullptr : column->GetCellControl();
    const bool checkBox = control && value && value->GetValueKind() == VK_BOOLEAN && IsCheckBoxColumn(col);
    if (control && (checkBox || control == column->GetBuiltDropDown())) {
      // The column's control is lent to the cell: it draws there with the row's value.
      column->FitControlToCell(box.GetHeight());
      column->PrepareCellControl(control, box, row, value.get());
      control->SetSelected(selected);
      control->SetFocused(checkBox && !IsEditing() && row == fCurrentRow && col == view->GetCurrentColumn());
      if (checkBox) control->SetTitle(format.GetCheckBoxTitle());
      if (!checkBox && value) {
        // The text keeps clear of a drop-down's button.
        VRect text = box;
        if (!column->GetBuiltDropDown()->IsWholeCell()) control->ShrinkRectBeside(text);
        if (selected && !control->AllowsSelectedTextColor()) font.Color().SetColor(VColor(0, 0, 0));
        format.DrawValue(this, gc, value.get(), text, font);
      }
      control->DrawInCell(gc, box);
      column->ReleaseCellControl(control);
    } else if (value) {
      format.DrawValue(this, gc, value.get(), box, font);
    }
  }
  gc->SetFillColor(view->HGridLineColor().GetColor());
  if (view->IsHGridShown()) gc->FillRect(VRect(rect.GetX(), rect.GetBottom() - 1, rect.GetWidth(), 1));
  gc->SetFillColor(view->VGridLineColor().GetColor());
  if (view->IsVGridShown()) gc->FillRect(VRect(rect.GetRight() - 1, rect.GetY(), 1, rect.GetHeight()));
  return kGridHandled;
}

IGridViewController::sLONG VFormGrid::DrawHeaderCell(VGraphicContext* gc, Pane* pane, sLONG col, const VRect& rect) {
  VGridView* view = GetGridView();
  VGridHeader* header = view ? view->GetHeaderAt(col) : nullptr;
  if (!gc || !header) return kGridNotHandled;
  view->VCellView::DoPaintColHeader(gc, pane, col, rect);
  const sLONG sort = header->GetSortValue();
  if (sort != 1 && sort != 2) return kGridHandled;
  // A small triangle, pointing up for an ascending sort and down for a descending one.
  gc->SetFillColor(VColor(80, 80, 80));
  const GReal x = rect.GetRight() - 14, y = rect.GetY() + (rect.GetHeight() - 5) / 2;
  for (sLONG i = 0; i < 5; ++i) {
    const GReal line = sort == 1 ? i : 4 - i;
    gc->FillRect(VRect(x + 4 - line, y + i, 1 + 2 * line, 1));
  }
  return kGridHandled;
}

IGridViewController::sLONG VFormGrid::GetCellLevel(sLONG, sLONG, sLONG*) { return kGridNotHandled; }

IGridViewController::sLONG VFormGrid::QueryBreakRow(sLONG row, bool* outBreak) {
  if (outBreak) *outBreak = IsBreakRow(row) || (GetGridView() && GetGridView()->IsHierarchical() && row > GetRowCount());
  return kGridHandled;
}

IGridViewController::sLONG VFormGrid::CellMouseDown(Pane*, sLONG col, sLONG row, VMouseEvent* event, sLONG) {
  VGridView* view = GetGridView();
  if (!view || !event || event->GetKind() != kEventMouseDown) return kGridNotHandled;
  // The drop-down button of the edited cell belongs to its editor: the edit goes on.
  if (auto* editor = dynamic_cast<VGridInputTextBoxWithDropDown*>(fEditor.get());
      editor && col == fEditedCol && row == fEditedRow) {
    VPoint point = event->GetPosition();
    view->GetWindow().LocalToGlobal(point);
    const VRect cell = GlobalCellRect(col, row);
    if (editor->DoMouseDown(cell, point, cell, point)) {
      RequestRedraw();
      return kGridHandled;
    }
  }
  const bool wasEditing = IsEditing();
  const sLONG editedRow = fEditedRow;
  if (IsEditing()) FinishEdit(fEditedCol, true, false, true);
  const bool valid = row >= 1 && row <= GetRowCount();
  if (!valid) row = 0;
  SetCurrentElement(row);
  fRecorder.StoreEvent(event);
  fRecorder.SetCell(row, col);
  fEditPending = false;
  fDropDownColumn = nullptr;
  const bool wasSelected = valid && IsRowSelected(row);
  bool changed = false;
  sLONG clickEvent = kGridEventClick;
  // A press on the first cell of a break row folds or unfolds it; on its triangle the tree
  // control tells (with Alt: every level below too), elsewhere the cell does.
  if (valid && IsBreakRow(row) && col == 1) {
    VGridColumn* column = view->GetColumnAt(1);
    VGridTreeItem* tree = column->GetTreeControl();
    bool folded = false;
    tree->SetValueSink([this, &folded](sLONG r, const VValueSingle& deep) {
      folded = true;
      SetBreakRowCollapsed(r, !IsBreakRowCollapsed(r), deep.GetBoolean());
    });
    VPoint point = event->GetPosition();
    view->GetWindow().LocalToGlobal(point);
    const VBoolean expanded(!IsBreakRowCollapsed(row));
    column->ClickInTree(GlobalCellRect(1, row), row, event, point, &expanded);
    tree->SetValueSink(nullptr);
    if (!folded) SetBreakRowCollapsed(row, !IsBreakRowCollapsed(row), event->IsAlternateKeyDown());
    RequestRedraw();
    return kGridHandled;
  }
  if (event->IsRightButton()) {
    if (!valid) {
      changed = GetSelectedCount() > 0;
      DeselectAll(true);
      fCurrentRow = 0;
    } else if (!wasSelected) {
      changed = SelectRowByClick(row, 0, true);
    }
    if (event->IsDoubleClic()) clickEvent = kGridEventDoubleClick;
  } else if (event->IsDoubleClic()) {
    if (valid) {
      changed = SelectRowByClick(row, 0, true);
      view->ScrollToRow(row, false, true);
    } else {
      changed = GetSelectedCount() > 0;
      DeselectAll(true);
      fCurrentRow = 0;
    }
    RaiseGridEvent(kGridEventDoubleClick, col, row);
    if (valid) SelectionHook();
    if (changed) RaiseGridEvent(kGridEventSelectionChange, 0, row);
    RequestRedraw();
    return kGridHandled;
  } else if (!valid) {
    changed = GetSelectedCount() > 0;
    DeselectAll(true);
    fCurrentRow = 0;
  } else if (event->IsShiftKeyDown() || event->IsControlKeyDown() || event->IsAlternateKeyDown()) {
    changed = SelectRowByClick(row, event->IsShiftKeyDown() ? 2 : event->IsControlKeyDown() ? 1 : 0, true);
  } else if (VGridDropDown* dropDown = PrepareDropDown(col);
             dropDown && dropDown->IsEnabled() && OnDropDownButton(col, row, dropDown, event) && IsCellEnterable(col, row)) {
    // The drop-down of the cell opens for its row (or closes when it was open for it).
    changed = SelectRowByClick(row, 0, true);
    std::unique_ptr<VValueSingle> value(GetCellValue(col, row, nullptr));
    const VRect cell = GlobalCellRect(col, row);
    VPoint point = event->GetPosition();
    view->GetWindow().LocalToGlobal(point);
    dropDown->HandleCellClick(row, cell, point, value.get());
    // The cell's drop-down keeps the arrow keys once its pop-up closed.
    fDropDownColumn = view->GetColumnAt(col);
    view->SetCurrentCell(col, row);
  } else if (IsCheckBoxColumn(col) && OnCheckBox(col, row, event) && IsCellEnterable(col, row)) {
    // The check box of a boolean cell takes the click: the value turns round.
    changed = SelectRowByClick(row, 0, true);
    std::unique_ptr<VValueSingle> value(GetCellValue(col, row, nullptr));
    if (value && value->GetValueKind() == VK_BOOLEAN) {
      VPoint point = event->GetPosition();
      view->GetWindow().LocalToGlobal(point);
      view->GetColumnAt(col)->ClickInCell(GlobalCellRect(col, row), row, event, point, value.get());
    }
    view->SetCurrentCell(col, row);
  } else {
    changed = SelectRowByClick(row, 0, true);
    view->ScrollToRow(row, false, true);
    // A second click on a selected row edits its cell, once it proved not to be a double click.
    if (wasSelected && view->GetColumnAt(col) && view->GetColumnAt(col)->GetData() &&
        (!wasEditing || editedRow == row) && CanEditCell(col, row)) {
      fRecorder.SetTicks(uLONG(VSystem::GetCurrentTicks()));
      fEditPending = true;
    }
  }
  RaiseGridEvent(clickEvent, col, row);
  if (changed) RaiseGridEvent(kGridEventSelectionChange, 0, row);
  RequestRedraw();
  return kGridHandled;
}

IGridViewController::sLONG VFormGrid::CellMouseDownAlt(Pane* pane, sLONG col, sLONG row, VMouseEvent* event,
                                                       sLONG flags) {
  return CellMouseDown(pane, col, row, event, flags);
}

IGridViewController::sLONG VFormGrid::HeaderMouseDown(Pane*, sLONG col, sLONG, VMouseEvent* event, sLONG) {
  VGridView* view = GetGridView();
  if (!view || !event || event->GetKind() != kEventMouseDown || !view->GetColumnAt(col)) return kGridNotHandled;
  if (event->IsRightButton()) {
    RaiseGridEvent(kGridEventHeaderClick, col, 0);
    return kGridHandled;
  }
  if (IsEditing()) FinishEdit(fEditedCol, true, false, true);
  fEditPending = false;
  if (RaiseGridEvent(kGridEventHeaderClick, col, 0) != -1 && view->IsSortable()) {
    if (SortByColumn(col, -1)) RaiseGridEvent(kGridEventAfterSort, col, 0);
  }
  RequestRedraw();
  return kGridHandled;
}

IGridViewController::sLONG VFormGrid::FooterMouseDown(Pane*, sLONG col, sLONG, VMouseEvent* event, sLONG) {
  VGridView* view = GetGridView();
  if (!view || !event || event->GetKind() != kEventMouseDown) return kGridHandled;
  if (view->GetColumnAt(col)) RaiseGridEvent(kGridEventFooterClick, col, 0);
  return kGridHandled;
}

IGridViewController::sLONG VFormGrid::KeyDown(VKeyEvent* event, bool* outHandled) {
  if (outHandled) *outHandled = false;
  VGridView* view = GetGridView();
  if (!view || !event) return kGridNotHandled;
  const sLONG key = sLONG(event->GetKeyCode());
  const bool shift = event->IsShiftKeyDown();
  // A key typed once no double-click can follow the slow click goes to the edit that click asked
  // for, whether or not an idle turn has opened it yet.
  if (fEditPending && fRecorder.SingleClickDue()) RunPendingEdit();
  // An open pop-up takes the keys first.
  if (VGridDropDown* dropDown = fOpenDropDown) {
    const sLONG row = dropDown->GetOpenRow();
    // A pop-up closed but not gone yet opens again on its cell's value.
    sLONG col = 0;
    for (sLONG c = 1; c <= view->GetColumnCount() && col == 0; ++c)
      if (view->GetColumnAt(c)->GetBuiltDropDown() == dropDown) col = c;
    std::unique_ptr<VValueSingle> value(col > 0 && IsRowShown(row) ? GetCellValue(col, row, nullptr) : nullptr);
    const sLONG answer =
        dropDown->HandleCellKey(event, row, col > 0 ? GlobalCellRect(col, row) : VRect(), value.get());
    if (answer != VGridDropDown::kKeyNotHandled) {
      if (outHandled) *outHandled = true;
      RequestRedraw();
      return kGridHandled;
    }
  }
  // Up and down on a clicked drop-down cell open its pop-up again for the current row.
  if ((key == kKeyUp || key == kKeyDown) && !IsEditing() && fDropDownColumn && IsRowShown(fCurrentRow)) {
    const sLONG col = view->GetColumnIndex(static_cast<const VGridColumn*>(fDropDownColumn));
    VGridDropDown* dropDown = col > 0 ? PrepareDropDown(col) : nullptr;
    if (dropDown && dropDown->IsEnabled()) {
      std::unique_ptr<VValueSingle> value(GetCellValue(col, fCurrentRow, nullptr));
      if (dropDown->HandleCellKey(event, fCurrentRow, GlobalCellRect(col, fCurrentRow), value.get()) ==
          VGridDropDown::kKeyHandled) {
        if (outHandled) *outHandled = true;
        RequestRedraw();
        return kGridHandled;
      }
    }
    fDropDownColumn = nullptr;
  }
  // The space key turns the check box of the current cell.
  if (!IsEditing() && key == 0 && IsRowShown(fCurrentRow) && IsCheckBoxColumn(view->GetCurrentColumn())) {
    const sLONG col = view->GetCurrentColumn();
    VGridColumn* column = view->GetColumnAt(col);
    VGridControl* control = ReadyCheckBox(col);
    std::unique_ptr<VValueSingle> value(GetCellValue(col, fCurrentRow, nullptr));
    if (control && control->WantsKeys() && value && value->GetValueKind() == VK_BOOLEAN &&
        IsCellEnterable(col, fCurrentRow)) {
      VRefPtr<VGridControl> keep(control);
      column->PrepareCellControl(control, GlobalCellRect(col, fCurrentRow), fCurrentRow, value.get());
      const sLONG answer = control->HandleCellKey(event);
      column->ReleaseCellControl(control);
      if (answer != VGridControl::kKeyNotHandled) {
        if (outHandled) *outHandled = true;
        return kGridHandled;
      }
    }
  }
  if (IsEditing()) {
    const sLONG col = fEditedCol, row = fEditedRow;
    // The editor's dropped list takes the keys first.
    if (auto* editor = dynamic_cast<VGridInputTextBoxWithDropDown*>(fEditor.get()); editor && editor->HandleDroppedKey(event)) {
      if (outHandled) *outHandled = true;
      RequestRedraw();
      return kGridHandled;
    }
    RaiseGridEvent(kGridEventBeforeKeystroke, col, row);
    if (key == kKeyTab) {
      MoveEditToNextCell(shift);
    } else if ((key == kKeyReturn || key == kKeyEnter) && !event->IsControlKeyDown()) {
      FinishEdit(col, true, false, true);
      SelectRowByClick(row, 0, true);
    } else if (key == kKeyEscape) {
      FinishEdit(col, false, false, true);
      SelectRowByClick(row, 0, true);
    } else if (fEditor) {
      const VString before = fEditor->GetText();
      const sLONG answer = fEditor->HandleKey(key, event->GetText(), shift);
      RaiseGridEvent(kGridEventAfterKeystroke, col, row);
      if (!before.EqualToStringRaw(fEditor->GetText())) RaiseGridEvent(kGridEventAfterEdit, col, row);
      if (answer == VGridInputTextBox::kKeyNextCell || answer == VGridInputTextBox::kKeyPreviousCell)
        MoveEditToNextCell(answer == VGridInputTextBox::kKeyPreviousCell);
    }
    if (outHandled) *outHandled = true;
    RequestRedraw();
    return kGridHandled;
  }
  bool changed = false;
  const sLONG n = GetRowCount();
  switch (key) {
    case kKeyBackspace:
    case kKeyDelete:
      if (GetSelectedCount() > 0) RaiseGridEvent(kGridEventDeleteAction, 0, 0);
      break;
    case kKeyPageUp:
    case kKeyPageDown: {
      const sLONG rows = std::max<sLONG>(view->VisibleRowCapacity() - 1, 1);
      view->Scroll(0, key == kKeyPageUp ? -rows : rows, kCellScrollCells, true);
      break;
    }
    case kKeyHome: view->ScrollTo(view->GetHScrollPosition(), 0); break;
    case kKeyEnd: view->ScrollTo(view->GetHScrollPosition(), view->GetRowsHeight()); break;
    case kKeyUp:
    case kKeyDown: {
      sLONG row = -1;
      const bool up = key == kKeyUp;
      if (fCurrentRow >= 1 && fCurrentRow <= n) {
        // The edge rows stay where they are.
        if (!FindSelectableRow(fCurrentRow + (up ? -1 : 1), !up, false, &row)) row = fCurrentRow;
      } else {
        FindSelectableRow(up ? n : 1, !up, false, &row);
      }
      if (row >= 1) {
        changed = SelectRowByClick(row, shift ? 2 : 0, true);
        view->ScrollToRow(row, false, true);
        view->SetCurrentCell(view->GetCurrentColumn(), row);
      }
      break;
    }
    case kKeyLeft:
    case kKeyRight:
      if (view->IsHierarchical() && ExpandCollapse(key == kKeyLeft, event->IsAlternateKeyDown(), 1, 0, 0))
        RaiseGridEvent(key == kKeyLeft ? kGridEventCollapse : kGridEventExpand, 0, 0);
      break;
    default: break;
  }
  if (changed) RaiseGridEvent(kGridEventSelectionChange, 0, fCurrentRow);
  if (outHandled) *outHandled = true;
  RequestRedraw();
  return kGridHandled;
}

IGridViewController::sLONG VFormGrid::HeaderCursor(Pane* pane, const VPoint& pos, sLONG* outCursor) {
  if (outCursor) *outCursor = 0;
  VGridView* view = GetGridView();
  if (!view || !pane || !view->AllowsColumnSizing()) return kGridHandled;
  const sLONG group = pane->GetGroup();
  const GReal x = pos.GetX() + pane->GetOffsetX();
  sLONG col = view->GetColumnAt(x, group);
  // Just right of a column's left edge, a drag resizes the visible column on the left.
  if (col > 1 && x - view->GetCVColLeft(col, group) <= 3) col = view->GetColumnAt(view->GetCVColLeft(col, group) - 1, group);
  VGridColumn* column = col > 0 ? view->GetColumnAt(col) : nullptr;
  return column && column->IsResizable() ? kGridOwnCursor : kGridHandled;
}

IGridViewController::sLONG VFormGrid::FooterCursor(Pane* pane, const VPoint& pos, sLONG* outCursor) {
  return HeaderCursor(pane, pos, outCursor);
}

VString VFormGrid::GetTipAt(Pane* pane, const VPoint& local, VRect* outArea) const {
  VGridView* view = GetGridView();
  VString tip;
  if (!view || !pane || pane->GetRole() == ECellPaneRole::Body) return tip;
  const sLONG group = pane->GetGroup();
  const sLONG col = view->GetColumnAt(local.GetX() + pane->GetOffsetX(), group);
  VGridColumn* column = col > 0 ? view->GetColumnAt(col) : nullptr;
  if (!column) return tip;
  if (pane->GetRole() == ECellPaneRole::ColHeader)
    column->GetHeader()->GetTip(tip);
  else
    column->GetFooter()->GetTip(tip);
  if (outArea) {
    const VRect bounds = pane->GetWindowBounds();
    *outArea = VRect(bounds.GetX() + view->GetCVColLeft(col, group) - pane->GetOffsetX(), bounds.GetY(),
                     view->GetColumnWidth(col), bounds.GetHeight());
  }
  return tip;
}

VRect VFormGrid::GlobalCellRect(sLONG col, sLONG row) const {
  VGridView* view = GetGridView();
  if (!view) return VRect();
  VRect cell = view->GetCellRect(col, row);
  const sLONG group = col <= view->GetLockedColumnCount() ? 0 : 1;
  if (VCellScrolledView* pane = view->GetPane(ECellPaneRole::Body, group)) {
    const VRect paneBounds = pane->GetWindowBounds();
    cell.SetX(cell.GetX() + paneBounds.GetX());
    cell.SetY(cell.GetY() + paneBounds.GetY());
  }
  VPoint corner(cell.GetX(), cell.GetY());
  view->GetWindow().LocalToGlobal(corner);
  return VRect(corner.GetX(), corner.GetY(), cell.GetWidth(), cell.GetHeight());
}

bool VFormGrid::OnDropDownButton(sLONG col, sLONG row, const VGridDropDown* dropDown, VMouseEvent* event) const {
  // Cells that take only the list's items open it wherever they are clicked; the others keep
  // their clicks for typing, but for the button at their right.
  if (dropDown->IsWholeCell() || dropDown->IsRequired() || !IsTextEntryColumn(col)) return true;
  VPoint point = event->GetPosition();
  GetGridView()->GetWindow().LocalToGlobal(point);
  return dropDown->GetControlRect(GlobalCellRect(col, row)).HitTest(point);
}

bool VFormGrid::OnCheckBox(sLONG col, sLONG row, VMouseEvent* event) {
  VGridView* view = GetGridView();
  VGridColumn* column = view ? view->GetColumnAt(col) : nullptr;
  if (!event || !ReadyCheckBox(col)) return false;
  VPoint point = event->GetPosition();
  view->GetWindow().LocalToGlobal(point);
  std::unique_ptr<VValueSingle> value(GetCellValue(col, row, nullptr));
  return column->HitCellControl(GlobalCellRect(col, row), row, point, value.get());
}

VGridControl* VFormGrid::ReadyCheckBox(sLONG col) {
  VGridView* view = GetGridView();
  VGridColumn* column = view ? view->GetColumnAt(col) : nullptr;
  VGridControl* control = column ? column->GetCellControl() : nullptr;
  if (!control || !control->IsEnabled()) return nullptr;
  // The value goes back to the cell the check box was lent to, with the events.
  control->SetValueSink([this, column](sLONG r, const VValueSingle& value) {
    VGridView* v = GetGridView();
    const sLONG c = v ? v->GetColumnIndex(column) : 0;
    if (c == 0) return;
    std::unique_ptr<VValueSingle> before(GetCellValue(c, r, nullptr));
    if (SetCellValue(c, r, &value, before.get())) RaiseGridEvent(kGridEventDataChange, c, r);
    RequestRedraw();
  });
  VGridFormat format;
  column->GetFormat(format, 0);
  control->SetTitle(format.GetCheckBoxTitle());
  return control;
}

VGridDropDown* VFormGrid::PrepareDropDown(sLONG col) {
  VGridView* view = GetGridView();
  VGridColumn* column = view ? view->GetColumnAt(col) : nullptr;
  VGridDropDown* dropDown = column ? column->GetDropDown() : nullptr;
  if (!dropDown) return nullptr;
  column->RefreshDropDownItems();
  dropDown->SetHostWindow(view->GetWindow());
  dropDown->SetOpenObserver([this](VGridDropDown* open) { fOpenDropDown = open; });
  // The column may have moved while its pop-up was open: it is found again by itself.
  dropDown->SetValueSink([this, column](sLONG row, const VValueSingle& value) {
    VGridView* v = GetGridView();
    const sLONG c = v ? v->GetColumnIndex(column) : 0;
    if (c == 0) return;
    std::unique_ptr<VValueSingle> before(GetCellValue(c, row, nullptr));
    const bool same = before && before->GetValueKind() == value.GetValueKind() && before->EqualToSameKind(&value);
    if (!same && SetCellValue(c, row, &value, before.get())) RaiseGridEvent(kGridEventDataChange, c, row);
    RequestRedraw();
  });
  return dropDown;
}

void VFormGrid::IdleControls() {
  if (fOpenDropDown) fOpenDropDown->DoFrameIdle();
  if (auto* editor = dynamic_cast<VGridInputTextBoxWithDropDown*>(fEditor.get()); editor && editor->GetPopup()) {
    const VString before = editor->GetText();
    editor->DoFrameIdle();
    if (!editor->GetPopup() || !before.EqualToStringRaw(editor->GetText())) RequestRedraw();
  }
}

IGridViewController::sLONG VFormGrid::Idle(sLONG) {
  if (fEditPending) {
    if (!fRecorder.NoButtonDown())
      fRecorder.SetTicks(uLONG(VSystem::GetCurrentTicks()));
    else if (fRecorder.SingleClickDue())
      RunPendingEdit();
  }
  return kGridHandled;
}

IGridViewController::sLONG VFormGrid::HandleMessage(sLONG message) {
  switch (message) {
    case 1:
    case 676:
      if (IsEditing()) FinishEdit(fEditedCol, true, false, true);
      return kGridHandled;
    default: return kGridNotHandled;
  }
}

IGridViewController::sLONG VFormGrid::ColumnMoved(sLONG from, sLONG to) {
  fMovedColumnFrom = from;
  fMovedColumnTo = to;
  if (fSortColumn == from) fSortColumn = to;
  RaiseGridEvent(kGridEventColumnMoved, to, 0);
  return kGridHandled;
}

void VFormGrid::ColumnResizedByUser(sLONG col) {
  RaiseGridEvent(kGridEventColumnResize, col, 0);
  RequestRedraw();
}

// ---- Printing

bool VFormGrid::PreparePrintPass(GReal objectHeight, GReal* outHeight) {
  VGridView* view = GetGridView();
  const sLONG n = GetRowCount();
  if (outHeight) *outHeight = 0;
  if (!view) return true;
  const GReal header = view->HasColHeaders() ? view->GetColHeaderHeight() : 0;
  const GReal footer = view->HasColFooters() ? view->GetColFooterHeight() : 0;
  // A row height of 0 counts as 1: every pass prints at least one row.
  const sLONG rowHeight = std::max<sLONG>(sLONG(view->GetRowHeight()), 1);
  sLONG first = -1;
  if (!FindSelectableRow(fPrintLastRow + 1, true, false, &first)) {
    fPrintLastRow = n;
    fPrintRows = 0;
    fPrintHeight = 0;
    return true;
  }
  const sLONG fit = std::max<sLONG>(sLONG(objectHeight - header - footer) / rowHeight, 1);
  sLONG count = 0, last = first;
  for (sLONG row = first; row <= n && count < fit; ++row) {
    if (!IsRowShown(row)) continue;
    ++count;
    last = row;
  }
  fPrintRows = count;
  fPrintHeight = sLONG(GReal(count * rowHeight) + header + footer);
  sLONG next = -1;
  fPrintLastRow = FindSelectableRow(last + 1, true, false, &next) ? last : n;
  view->ScrollToRow(first, true, false);
  if (outHeight) *outHeight = GReal(fPrintHeight);
  return fPrintLastRow >= n;
}

sLONG VFormGrid::GetPrintInfo(sLONG kind) const {
  switch (kind) {
    case 0: return fPrintLastRow;
    case 1: return fPrintRows;
    case 2: return !GetGridView() || fPrintLastRow >= GetRowCount() ? 1 : 0;
    case 3: return fPrintHeight;
    default: return 0;
  }
}
