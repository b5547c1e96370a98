#include "listbox/VFormGrid_Field.h"

#include <algorithm>

#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "database/VDataSource_field.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "database/VNamedSetOperations.h"
#include "forms/RecordEntryForms.h"
#include "forms/input/EditListRow.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueCellToolboxValues.h"
#include "language/values/VDataSource.h"
#include "listbox/VGridDataKinds.h"
#include "listbox/VGridView.h"
#include "platform/fundus/VValueBag.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {
// Released entries of a remote server's state wait this long after an edit (ticks).
constexpr uLONG kReleaseDelay = 1800;
// Records loaded for entry: locked, with their related one records.
constexpr sLONG kEntryLoadFlags = kLoad_ManyToOne;

bool IsLockedElsewhere(VDBTableContext* table) {
  return table->GetLockInfo(nullptr, nullptr, nullptr, nullptr, nullptr) == 1 || table->IsCurrentRecordReadOnly();
}
}  // namespace

VFormGrid_Field::VFormGrid_Field(VDBLanguageContext* context, IQzDatabase* structure) : VFormGrid(context, structure) {}

VFormGrid_Field::~VFormGrid_Field() = default;

void VFormGrid_Field::LoadSourceDefinition(const VValueBag& bag) {
  sLONG table = -1;
  if (bag.GetLong("table", table)) {
    fSourceMode = 0;
    fTable = table;
  } else {
    fSourceMode = 1;
    bag.GetString("selection_name", fSelectionName);
  }
  bag.GetString("set_name", fSetName);
  fOwnSetName = fSetName;
  bag.GetString("inputform_name", fInputFormName);
  bag.GetLong("doubleclic_action", fDoubleClickAction);
}

void VFormGrid_Field::SaveSourceDefinition(VValueBag& bag) const {
  if (fSourceMode == 0)
    bag.SetLong("table", fTable);
  else
    bag.SetString("selection_name", fSelectionName);
  if (!fSetName.IsEmpty()) bag.SetString("set_name", fSetName);
  if (!fInputFormName.IsEmpty()) bag.SetString("inputform_name", fInputFormName);
  if (fDoubleClickAction != 0) bag.SetLong("doubleclic_action", fDoubleClickAction);
}

void VFormGrid_Field::ApplyTableSelection(sLONG mode, sLONG table, const VString& selectionName,
                                          const VString& setName) {
  fValueWindow.reset();
  fSetWindow.reset();
  fSelectionStamp = fSetStamp = 0;
  fCurrentPosition = 0;
  fEditingPosition = -1;
  fForceReload = true;
  fSourceMode = mode;
  fTable = table;
  fSelectionName = selectionName;
  fSetName = setName;
  // A highlight set of another table is made again for this one.
  if (VDBLanguageContext* context = GetLanguageContext(); context && !fSetName.IsEmpty()) {
    VRefPtr<VGridSelectionContext> selection = VRefPtr<VGridSelectionContext>::Adopt(NewSelectionContext());
    VRefPtr<VNamedSet> set = GetNamedSet(context, fSetName);
    if (set && selection->IsValid() && set->GetTableNumber() != selection->GetTableNumber())
      ClearNamedSet(context, fSetName);
  }
}

VGridSelectionContext* VFormGrid_Field::NewSelectionContext() const {
  if (fSourceMode == 1) return new VGridSelectionContext(GetLanguageContext(), fSelectionName);
  return new VGridSelectionContext(GetLanguageContext(), fTable);
}

VGridSetContext* VFormGrid_Field::NewSetContext(VGridSelectionContext* selection) const {
  VRefPtr<VGridSelectionContext> own;
  if (!selection) {
    own = VRefPtr<VGridSelectionContext>::Adopt(NewSelectionContext());
    selection = own.Get();
  }
  return new VGridSetContext(GetLanguageContext(), fSetName, selection);
}

sLONG VFormGrid_Field::GetRowCount() const {
  VRefPtr<VGridSelectionContext> selection = VRefPtr<VGridSelectionContext>::Adopt(NewSelectionContext());
  return selection->GetCount();
}

sLONG VFormGrid_Field::GetCurrentRowPosition() const {
  VRefPtr<VGridSelectionContext> selection = VRefPtr<VGridSelectionContext>::Adopt(NewSelectionContext());
  if (!selection->IsValid()) return 0;
  return fSourceMode == 1 ? fCurrentPosition : selection->GetTableContext()->GetSelectedRecordIndex();
}

sLONG VFormGrid_Field::GetCurrentElement() const {
  VRefPtr<VGridSelectionContext> selection = VRefPtr<VGridSelectionContext>::Adopt(NewSelectionContext());
  return selection->IsValid() ? GetCurrentRowPosition() + 1 : 0;
}

void VFormGrid_Field::SetCurrentElement(sLONG row) {
  VGridView* view = GetGridView();
  if (!view || row < 1 || row > view->GetCellRowCount()) return;
  if (fSourceMode == 1) {
    fCurrentPosition = row - 1;
    return;
  }
  VRefPtr<VGridSelectionContext> selection = VRefPtr<VGridSelectionContext>::Adopt(NewSelectionContext());
  if (!selection->IsValid()) return;
  VDBTableContext* table = selection->GetTableContext();
  if (row != table->GetSelectedRecordIndex() + 1) table->GotoSelectedRecord(row - 1, kLoad_ManyToOne | kLoad_PositionOnly);
}

// ---- Records in the record form

VDBTableContext* VFormGrid_Field::GetListTableContext() {
  // A named selection is no selection of the table context: its rows open no record form.
  if (fSourceMode != 0) return nullptr;
  VRefPtr<VGridSelectionContext> selection = VRefPtr<VGridSelectionContext>::Adopt(NewSelectionContext());
  return selection->IsValid() ? selection->GetTableContext() : nullptr;
}

bool VFormGrid_Field::GotoRow(sLONG row, bool modeFlag, bool refresh) {
  VDBTableContext* table = GetListTableContext();
  if (!table || row < 0 || row >= GetRowCount()) return false;
  // Refreshed, a cell being typed into is written first.
  if (refresh) SaveEditedRow(fEditingPosition + 1, true);
  table->UnloadRecord(true);
  if (!table->GotoSelectedRecord(row, modeFlag ? kLoad_OneToMany | kLoad_ManyToOne
                                               : kLoad_OneToMany | kLoad_ManyToOne | kLoad_ReadOnly))
    return false;
  RaiseGridEvent(kGridEventOpenDetail, 0, row + 1);
  return true;
}

bool VFormGrid_Field::NewRow(bool refresh) {
  VDBTableContext* table = GetListTableContext();
  if (!table) return false;
  if (refresh) SaveEditedRow(fEditingPosition + 1, true);
  table->UnloadRecord(true);
  if (!table->CreateRecord(kLoad_OneToMany | kLoad_ManyToOne)) return false;
  RaiseGridEvent(kGridEventOpenDetail, 0, 0);
  return true;
}

bool VFormGrid_Field::EditRow(sLONG row, bool modeFlag, sLONG option) {
  return EditListRow(*this, false, row, modeFlag, 0, option);
}

bool VFormGrid_Field::AddRow(sLONG option) { return EditListRow(*this, true, -1, true, 0, option); }

void VFormGrid_Field::RecordFormClosed(bool) {
  if (VDBTableContext* table = GetListTableContext()) table->UnloadRecord(true);
  RaiseGridEvent(kGridEventCloseDetail, 0, 0);
  // What the record form changed, or added to the selection, shows at the next synchronisation.
  MarkRowsStale();
  RequestRedraw();
}

void VFormGrid_Field::SelectionHook() { DoStandardAction(fDoubleClickAction); }

bool VFormGrid_Field::DoStandardAction(sLONG action) {
  constexpr sLONG kModify = 12, kDelete = 13, kAdd = 14, kDisplay = 30;
  switch (action) {
    case kModify:
    case kDisplay:
      if (GetCurrentRow() >= 1) EditRow(GetCurrentRow() - 1, action == kModify, 1);
      break;
    case kDelete: DeleteHighlighted(true); break;
    case kAdd: AddRow(1); break;
    default: break;
  }
  return true;
}

// ---- The windows

void VFormGrid_Field::RegisterColumns() {
  VGridView* view = GetGridView();
  if (!view || !fValueWindow) return;
  for (sLONG c = 1; c <= view->GetColumnCount(); ++c) {
    VGridColumn* column = view->GetColumnAt(c);
    fValueWindow->AddColumn(column->GetData());
  }
  for (sLONG c = 1; c <= view->GetColumnCount(); ++c)
    for (sLONG type = 0; type < 3; ++type) fValueWindow->AddColumn(view->GetColumnAt(c)->GetRowStyleData(type));
  for (sLONG type = 0; type < 3; ++type) fValueWindow->AddColumn(view->GetRowStyleData(type));
}

void VFormGrid_Field::NewDataCache() {
  VRefPtr<VGridSelectionContext> selection = VRefPtr<VGridSelectionContext>::Adopt(NewSelectionContext());
  fValueWindow = std::make_unique<VGridDataCache>(selection.Get());
  // The row event runs while the row's record is current, before its values are copied: what
  // its method puts into the variables of variable columns is what the row shows.
  fValueWindow->SetCallbacks([this](sLONG position, sLONG, sLONG) { RaiseEvent(kGridEventDisplayDetail, position + 1); },
                             nullptr);
  RegisterColumns();
}

void VFormGrid_Field::RebuildCache() {
  if (!fValueWindow) return;
  fValueWindow->Invalidate();
  RegisterColumns();
}

void VFormGrid_Field::GetVisibleRowRange(sLONG* outFirst, sLONG* outLast, VGridSelectionContext* selection) const {
  *outFirst = *outLast = 0;
  VGridView* view = GetGridView();
  if (!view || !selection || !selection->IsValid()) return;
  const sLONG capacity = view->VisibleRowCapacity();
  if (capacity <= 0) return;
  const sLONG first = std::max<sLONG>(view->FirstVisibleRow(true) - 1, 0);
  *outFirst = first;
  *outLast = std::min(first + capacity - 1, selection->GetCount() - 1);
}

void VFormGrid_Field::LoadVisibleRows(sLONG f, sLONG l, VGridSelectionContext* selection) {
  if (!fValueWindow || !selection || !selection->IsValid() || fValueWindow->CountColumns() == 0 || l < f) return;
  const sLONG c = selection->GetCount();
  VGridView* view = GetGridView();
  sLONG d = 2 * (view ? view->VisibleRowCapacity() : 0);
  if (d != 0 && d > c) d = c;
  f -= (d - (l - f + 1)) / 2;
  if (f < 0) {
    f = 0;
    l = d - 1;
  } else {
    l = f + d - 1;
    if (l > c - 1) {
      f = c - d;
      l = c - 1;
    }
  }
  fValueWindow->SetRange(f, l, selection);
}

void VFormGrid_Field::ReloadVisible(VGridSelectionContext* selection) {
  if (!fValueWindow || fValueWindow->CountColumns() == 0) return;
  fValueWindow->SetWindowCount(0);
  fValueWindow->SetWindowFirst(0);
  sLONG first = 0, last = 0;
  GetVisibleRowRange(&first, &last, selection);
  LoadVisibleRows(first, last, selection);
}

void VFormGrid_Field::MoveHighlightWindow(VGridSetContext* set) {
  if (!fSetWindow || !fValueWindow) return;
  sLONG first = -1, last = -1;
  if (fValueWindow->GetWindow(&first, &last) > 0)
    fSetWindow->SetFlagRange(first, last, set);
  else
    fSetWindow->ResetFlags();
}

bool VFormGrid_Field::HighlightStampChanged(VGridSetContext* set) {
  const uLONG stamp = set->GetSetStamp();
  if (stamp == fSetStamp && !fForceHighlight) return false;
  fSetStamp = stamp;
  fForceHighlight = false;
  return true;
}

bool VFormGrid_Field::SynchronizeWithArrays(bool* outRedrawn) {
  if (outRedrawn) *outRedrawn = false;
  VGridView* view = GetGridView();
  if (!view) return false;
  VRefPtr<VGridSelectionContext> selection = VRefPtr<VGridSelectionContext>::Adopt(NewSelectionContext());
  VRefPtr<VGridSetContext> set = VRefPtr<VGridSetContext>::Adopt(NewSetContext(selection.Get()));
  if (!fValueWindow) NewDataCache();
  if (!fSetWindow) fSetWindow = std::make_unique<VGridSetCache>();
  bool headerChanged = false;
  for (sLONG c = 1; c <= view->GetColumnCount(); ++c) {
    VGridHeader* header = view->GetHeaderAt(c);
    VGridVariable* variable = header->GetVariable();
    if (!variable->PollChange() || !variable->GetDataSource()) continue;
    headerChanged = true;
    sLONG value = 0;
    variable->GetDataSource()->GetLong(&value);
    header->SetSortValue(value);
    if (value == 1 || value == 2) fSortColumn = c;
  }
  const sLONG rows = selection->GetCount();
  const uLONG stamp = selection->GetChangeStamp();
  const bool changed = stamp != fSelectionStamp || fForceReload;
  fSelectionStamp = stamp;
  fForceReload = false;
  bool result = false;
  if (changed) {
    if (fEditingPosition >= rows) fEditingPosition = -1;
    view->SetRowCount(rows);
    if (HighlightStampChanged(set.Get())) {
      fSetWindow->ReloadAllFlags(set.Get());
    } else if (set->EnsureSet(true)) {
      // A new selection starts with nothing highlighted, unless the set was changed since.
      set->ClearSet();
      fSetWindow->ClearFlags();
      HighlightStampChanged(set.Get());
    }
  }
  bool reloaded = false;
  if (fValueWindow->CountColumns() > 0 && (changed || fValueWindow->NeedsFullReload() || fPendingReload > 0)) {
    if (rows > 0) {
      ReloadVisible(selection.Get());
      MoveHighlightWindow(set.Get());
    } else {
      fValueWindow->SetWindowCount(0);
      fSetWindow->ResetFlags();
    }
    fPendingReload = 0;
    reloaded = true;
    result = true;
  }
  bool footerChanged = false;
  if (view->HasColFooters()) {
    for (sLONG c = 1; c <= view->GetColumnCount(); ++c) {
      VGridFooter* footer = view->GetFooterAt(c);
      if (reloaded || footer->NeedsRecompute()) ComputeFooter(c);
      if (footer->GetVariable()->PollChange()) footerChanged = true;
    }
  }
  result |= footerChanged;
  if (HighlightStampChanged(set.Get())) {
    fSetWindow->ReloadAllFlags(set.Get());
    result = true;
  } else if (!result && headerChanged) {
    view->Invalidate();
    if (outRedrawn) *outRedrawn = true;
  }
  return result;
}

// ---- Highlighted rows

bool VFormGrid_Field::SelectRows(sLONG first, sLONG count, sLONG mode, bool notify) {
  VGridView* view = GetGridView();
  if (!view) return false;
  if (first < 1) first = 1;
  const sLONG rows = view->GetCellRowCount();
  if (first > rows) return false;
  // The rows end at the last one: nothing is made for rows that do not exist.
  count = std::min(count, rows - first + 1);
  if (count < 1) return false;
  VRefPtr<VGridSelectionContext> selection = VRefPtr<VGridSelectionContext>::Adopt(NewSelectionContext());
  VRefPtr<VGridSetContext> set = VRefPtr<VGridSetContext>::Adopt(NewSetContext(selection.Get()));
  if (!fSetWindow) fSetWindow = std::make_unique<VGridSetCache>();
  set->EnsureSet(true);
  const sLONG last = first + count - 1;
  if (mode == 1) {
    for (sLONG row = last; row >= first; --row) set->AddRecordToSet(selection->GetRecordNumberAt(row - 1));
    fSetWindow->SetFlags(first - 1, last - 1, true);
  } else if (mode == 2) {
    if (first == 1 && count == rows) {
      set->ClearSet();
      fSetWindow->ClearFlags();
    } else {
      for (sLONG row = last; row >= first; --row) set->RemoveRecordFromSet(selection->GetRecordNumberAt(row - 1));
      fSetWindow->SetFlags(first - 1, last - 1, false);
    }
  } else {
    set->ClearSet();
    set->SetRangeInSet(first - 1, last - 1);
    fSetWindow->ClearFlags();
    fSetWindow->SetFlags(first - 1, last - 1, true);
  }
  if (notify) HighlightStampChanged(set.Get());
  return true;
}

bool VFormGrid_Field::IsRowSelected(sLONG row) const {
  const sLONG position = row - 1;
  if (fSetWindow && fSetWindow->GetFirst() >= 0 && position >= fSetWindow->GetFirst() &&
      position < fSetWindow->GetFirst() + fSetWindow->GetCount())
    return fSetWindow->IsHighlighted(position);
  VGridView* view = GetGridView();
  if (!view || !view->IsRowInRange(row)) return false;
  VRefPtr<VGridSelectionContext> selection = VRefPtr<VGridSelectionContext>::Adopt(NewSelectionContext());
  VRefPtr<VGridSetContext> set = VRefPtr<VGridSetContext>::Adopt(NewSetContext(selection.Get()));
  return set->IsRecordInSet(selection->GetRecordNumberAt(position));
}

sLONG VFormGrid_Field::GetSelectedCount() const {
  VRefPtr<VGridSetContext> set = VRefPtr<VGridSetContext>::Adopt(NewSetContext(nullptr));
  return set->GetSetCount();
}

void VFormGrid_Field::DeselectAll(bool notify) {
  VRefPtr<VGridSetContext> set = VRefPtr<VGridSetContext>::Adopt(NewSetContext(nullptr));
  set->ClearSet();
  if (fSetWindow) fSetWindow->ClearFlags();
  if (notify) HighlightStampChanged(set.Get());
}

// ---- Controller

IGridViewController::sLONG VFormGrid_Field::DrawCell(VGraphicContext* gc, Pane* pane, sLONG col, sLONG row,
                                                     const VRect& rect) {
  VGridView* view = GetGridView();
  if (view && view->IsRowInRange(row) && fValueWindow && fValueWindow->CountColumns() > 0) {
    sLONG first = -1, last = -1;
    fValueWindow->GetWindow(&first, &last);
    // A row the window does not hold is not drawn from the database: it waits for the window.
    if (row - 1 < first || row - 1 > last || fValueWindow->NeedsFullReload()) return kGridHandled;
  }
  return VFormGrid::DrawCell(gc, pane, col, row, rect);
}

IGridViewController::sLONG VFormGrid_Field::ScrollDone(sLONG, sLONG) {
  if (!fValueWindow || fValueWindow->CountColumns() == 0) return kGridHandled;
  VRefPtr<VGridSelectionContext> selection = VRefPtr<VGridSelectionContext>::Adopt(NewSelectionContext());
  sLONG first = 0, last = 0;
  GetVisibleRowRange(&first, &last, selection.Get());
  sLONG windowFirst = -1, windowLast = -1;
  fValueWindow->GetWindow(&windowFirst, &windowLast);
  if (first < windowFirst || last > windowLast || fValueWindow->NeedsFullReload()) {
    LoadVisibleRows(first, last, selection.Get());
    VRefPtr<VGridSetContext> set = VRefPtr<VGridSetContext>::Adopt(NewSetContext(selection.Get()));
    if (!fSetWindow) fSetWindow = std::make_unique<VGridSetCache>();
    MoveHighlightWindow(set.Get());
  }
  return kGridHandled;
}

IGridViewController::sLONG VFormGrid_Field::Idle(sLONG) {
  if (fValueWindow) fValueWindow->CheckRelease();
  return kGridHandled;
}

void VFormGrid_Field::ColumnsInsertedHook(sLONG position, sLONG count) {
  VGridView* view = GetGridView();
  if (!fValueWindow || !view) return;
  for (sLONG c = position; c < position + count; ++c)
    if (VGridColumn* column = view->GetColumnAt(c)) fValueWindow->AddColumn(column->GetData());
}

void VFormGrid_Field::ColumnDataReplaced(sLONG) {
  // The window registers the columns' data anew and reads their rows again.
  RebuildCache();
  MarkRowsStale();
}

VGridData* VFormGrid_Field::NewColumnData(VDataSource* source) {
  if (!source) return nullptr;
  if (dynamic_cast<VDataSource_field*>(source)) return new VGridDataField(source);
  if (IsArrayValueType(source->GetValueType(nullptr))) return nullptr;
  VRefPtr<VGridVariable> binding = VRefPtr<VGridVariable>::Adopt(new VGridVariable(source));
  return new VGridDataVariable(binding.Get());
}

bool VFormGrid_Field::GetColumnFormula(sLONG col, VString& out) const {
  out.Clear();
  VGridView* view = GetGridView();
  VGridColumn* column = view ? view->GetColumnAt(col) : nullptr;
  if (!column || !column->GetData()) return false;
  column->GetData()->GetSourceText(out);
  return true;
}

bool VFormGrid_Field::SetColumnFormula(sLONG col, const VString& formula, sLONG displayKind) {
  VGridView* view = GetGridView();
  VGridColumn* column = view ? view->GetColumnAt(col) : nullptr;
  if (!column) return false;
  VRefPtr<VGridData> data = VRefPtr<VGridData>::Adopt(NewGridDataFromText(formula, false, GetStructure()));
  if (!data) return false;
  if (displayKind > 0) data->SetValueTypeSetting(displayKind);
  data->Bind(this);
  column->SetData(data.Get());
  ColumnDataReplaced(col);
  return true;
}

void VFormGrid_Field::ColumnsDeletedHook(sLONG, sLONG) {
  // The deleted columns' data are gone from the view: the window registers what is left.
  RebuildCache();
}

// ---- Entry

bool VFormGrid_Field::IsPositionCurrent(VGridSelectionContext* selection, sLONG position) const {
  VDBTableContext* table = selection->GetTableContext();
  if (!table->HasCurrentRecord()) return false;
  if (selection->GetMode() == 1) return selection->GetRecordNumberAt(position) == table->GetLoadedRecordNumber();
  return table->GetSelectedRecordIndex() == position;
}

bool VFormGrid_Field::LoadPositionForWriting(VGridSelectionContext* selection, sLONG position) {
  VDBTableContext* table = selection->GetTableContext();
  if (selection->GetMode() == 1) return table->GotoRecordNumber(selection->GetRecordNumberAt(position), kEntryLoadFlags);
  return table->GotoSelectedRecord(position, kEntryLoadFlags);
}

bool VFormGrid_Field::LoadRowForEditing(sLONG col, sLONG row) {
  VGridView* view = GetGridView();
  if (!view || !view->IsRowInRange(row)) return false;
  VGridColumn* column = view->GetColumnAt(col);
  VGridData* data = column ? column->GetData() : nullptr;
  if (!data) return false;
  if (data->GetDataKind() != kGridDataField) return !data->IsComputed();
  VRefPtr<VGridSelectionContext> selection = VRefPtr<VGridSelectionContext>::Adopt(NewSelectionContext());
  if (!selection->IsValid()) return false;
  VDBTableContext* table = selection->GetTableContext();
  const sLONG position = row - 1;
  if (IsPositionCurrent(selection.Get(), position)) {
    if (!IsLockedElsewhere(table)) {
      fEditingPosition = position;
      return true;
    }
    if (!table->IsReadOnly()) AlertRecordInUse(table, 0);
    return false;
  }
  if (!LoadPositionForWriting(selection.Get(), position)) return false;
  if (fValueWindow) fValueWindow->HoldTableContext(table);
  if (!IsLockedElsewhere(table)) {
    fEditingPosition = position;
    return true;
  }
  if (!table->IsReadOnly()) AlertRecordInUse(table, 0);
  table->UnloadRecord(true);
  if (fValueWindow) fValueWindow->ArmRelease(kReleaseDelay);
  return false;
}

void VFormGrid_Field::SaveEditedRow(sLONG, bool save) {
  if (fEditingPosition == -1) return;
  VRefPtr<VGridSelectionContext> selection = VRefPtr<VGridSelectionContext>::Adopt(NewSelectionContext());
  if (selection->IsValid() && IsPositionCurrent(selection.Get(), fEditingPosition)) {
    VDBTableContext* table = selection->GetTableContext();
    if (save) table->SaveCurrentRecord(2);
    table->UnloadRecord(selection->GetMode() == 1);
    if (fValueWindow) fValueWindow->ArmRelease(kReleaseDelay);
  }
  fEditingPosition = -1;
}

bool VFormGrid_Field::PrepareRowForEditing(sLONG col, sLONG row) {
  if (row == fEditingPosition + 1 && fEditingPosition >= 0) return true;
  SaveEditedRow(fEditingPosition + 1, false);
  return LoadRowForEditing(col, row);
}

// A unique field's value that another record holds is refused with the alert naming the field,
// before it reaches the record: the record's save would fail as a runtime error.
bool VFormGrid_Field::RefusesValueOfAnotherRecord(VGridData& data, const VValueSingle* value) const {
  auto* field = dynamic_cast<VGridDataField*>(&data);
  sLONG fieldNumber = -1;
  const sLONG tableNumber = field ? field->FindColumnField(&fieldNumber) : 0;
  VDBBaseContext* base = GetLanguageContext() ? GetLanguageContext()->GetBaseContext() : nullptr;
  VDBTableContext* owner = tableNumber > 0 && base ? base->GetTableContextByNumber(tableNumber, false) : nullptr;
  if (!owner || !value) return false;
  ValueCell cell{};
  VValueToValueCell(value, &cell);
  const bool refused = RefuseValueHeldElsewhere(owner, fieldNumber, &cell,
                                                owner->HasCurrentRecord() ? owner->GetLoadedRecordNumber() : -1);
  ClearValueCell(&cell);
  return refused;
}

bool VFormGrid_Field::SetCellValue(sLONG col, sLONG row, const VValueSingle* value) {
  VGridView* view = GetGridView();
  if (!view || !view->IsRowInRange(row)) return false;
  VGridColumn* column = view->GetColumnAt(col);
  VGridData* data = column ? column->GetData() : nullptr;
  if (!data) return false;
  bool saved = false;
  if (data->GetDataKind() != kGridDataField) {
    data->SetCellValue(row, value, 0);
  } else {
    VRefPtr<VGridSelectionContext> selection = VRefPtr<VGridSelectionContext>::Adopt(NewSelectionContext());
    if (!selection->IsValid()) return false;
    VDBTableContext* table = selection->GetTableContext();
    const sLONG position = row - 1;
    const bool wasCurrent = IsPositionCurrent(selection.Get(), position);
    if (wasCurrent || LoadPositionForWriting(selection.Get(), position)) {
      if (!wasCurrent && fValueWindow) fValueWindow->HoldTableContext(table);
      if (!IsLockedElsewhere(table) && !RefusesValueOfAnotherRecord(*data, value)) {
        data->SetCellValue(row, value, 0);
        if (fValueWindow) fValueWindow->RefreshRow(position, selection.Get());
        saved = table->SaveCurrentRecord(2);
      }
      if (!wasCurrent) {
        table->UnloadRecord(true);
        if (fValueWindow) fValueWindow->ArmRelease(kReleaseDelay);
      }
    }
  }
  view->Invalidate();
  return saved;
}

bool VFormGrid_Field::SortColumns(const std::vector<sLONG>& columns, std::vector<sLONG>& directions) {
  VGridView* view = GetGridView();
  if (fSourceMode == 1 || !view || columns.empty()) return false;
  VRefPtr<VGridSelectionContext> selection = VRefPtr<VGridSelectionContext>::Adopt(NewSelectionContext());
  if (!selection->IsValid()) return false;
  VDBTableContext* table = selection->GetTableContext();
  VDBBaseContext* base = GetLanguageContext()->GetBaseContext();
  VSortLines& lines = table->GetSortLines();
  lines.Clear();
  table->SetSortLinesUsed(false);
  directions.resize(columns.size(), -1);
  for (size_t i = 0; i < columns.size(); ++i) {
    VGridColumn* column = view->GetColumnAt(columns[i]);
    auto* field = column ? dynamic_cast<VGridDataField*>(column->GetData()) : nullptr;
    if (!field) continue;
    sLONG fieldNumber = -1;
    const sLONG fieldTable = field->FindColumnField(&fieldNumber);
    VDBTableContext* owner = fieldTable > 0 ? base->GetTableContextByNumber(fieldTable, true) : nullptr;
    if (!owner || fieldNumber < 1) continue;
    // Clicking a header again turns its order round.
    if (directions[i] == -1) directions[i] = column->GetHeader()->GetSortValue() == 1 ? 2 : 1;
    lines.AddField(owner->GetTableProxy(), sWORD(fieldNumber), directions[i] == 1 ? 1 : 0, lines.CountLines() + 1);
  }
  if (lines.CountLines() == 0) return false;
  const bool sorted = table->OrderSelection(&lines);
  table->SetSortLinesUsed(true);
  if (sorted) {
    for (sLONG c = 1; c <= view->GetColumnCount(); ++c) {
      const auto at = std::find(columns.begin(), columns.end(), c);
      view->GetHeaderAt(c)->SetSortValue(at == columns.end() ? 0 : directions[size_t(at - columns.begin())]);
    }
    fSortColumn = columns.front();
  }
  // The highlighted records keep their highlight at their new rows.
  fForceHighlight = true;
  return sorted;
}

bool VFormGrid_Field::ComputeFooter(sLONG col) {
  VGridView* view = GetGridView();
  VGridColumn* column = view ? view->GetColumnAt(col) : nullptr;
  if (!column) return false;
  VGridFooter* footer = column->GetFooter();
  auto* field = dynamic_cast<VGridDataField*>(column->GetData());
  if (footer->GetContentKind() == 0 || !field) return false;
  VRefPtr<VGridSelectionContext> selection = VRefPtr<VGridSelectionContext>::Adopt(NewSelectionContext());
  if (!selection->IsValid()) return false;
  sLONG fieldNumber = -1;
  field->FindColumnField(&fieldNumber);
  ValueCell result{};
  if (!selection->GetTableContext()->ComputeStatistic(fieldNumber, footer->GetContentKind(), selection->GetSelection(),
                                                      &result))
    return false;
  VValue* value = nullptr;
  ValueCellToVValue(&result, &value);
  ClearValueCell(&result);
  if (VDataSource* target = footer->GetVariable()->GetDataSource(); target && value)
    target->SetVValue(value, kDataSourceConvert | kDataSourceTake);
  else
    delete value;
  footer->SetNeedsRecompute(false);
  return true;
}

bool VFormGrid_Field::DeleteHighlighted(bool confirm) {
  VRefPtr<VGridSelectionContext> selection = VRefPtr<VGridSelectionContext>::Adopt(NewSelectionContext());
  VRefPtr<VGridSetContext> set = VRefPtr<VGridSetContext>::Adopt(NewSetContext(selection.Get()));
  const sLONG n = set->GetSetCount();
  if (n < 1) return false;
  SaveEditedRow(fEditingPosition + 1, false);
  if (confirm) {
    VString message;
    if (!LookupIndexedString(message, 27, n == 1 ? 11 : 10) || message.IsEmpty())
      message = n == 1 ? "Do you really want to delete the selected record?"
                       : "Do you really want to delete the %d selected records?";
    if (const VIndex at = message.FindRawString(VString("%d")); at > 0) {
      VString count;
      count.AppendLong(n);
      message.Replace(count, at, 2);
    }
    if (!AskConfirmation(0, message)) return false;
  }
  if (VDBTableContext* table = selection->GetTableContext()) {
    VRefPtr<VNamedSet> named = GetNamedSet(GetLanguageContext(), fSetName);
    if (named) {
      sLONG locked = 0;
      if (table->DeleteRecordsOfSet(0, named.Get(), &locked) && locked > 0)
        ShowIndexedAlert(0, 154, n == 1 ? 2 : 1);
    }
  }
  MarkRowsStale();
  fForceReload = true;
  return true;
}

sLONG VFormGrid_Field::GetRowPropertyValue(sLONG kind, sLONG row, sLONG col) const {
  VGridView* view = GetGridView();
  if (!view) return -255;
  const auto read = [&](VGridData* data) -> sLONG {
    if (!data) return -255;
    std::unique_ptr<VValueSingle> value(data->GetCellValue(row, 0));
    if (!value || value->GetValueKind() == VK_EMPTY) return -255;
    return value->GetLong();
  };
  if (VGridColumn* column = view->GetColumnAt(col)) {
    const sLONG value = read(column->GetRowStyleData(kind));
    if (value != -255) return value;
  }
  return read(view->GetRowStyleData(kind));
}
