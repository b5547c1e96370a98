#include "listbox/VFormGrid.h"
#include "listbox/VGridDropDown.h"

#include <algorithm>

#include "database/VDBBaseContext.h"
#include "database/VDataSource_field.h"
#include "database/VQzDatabase.h"
#include "design/VQzDatabaseDesignView.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDataSource_expression.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/VDataSource_value.h"
#include "listbox/VGridDataArray.h"
#include "listbox/VGridAsyncOperation.h"
#include "listbox/VGridInputTextBox.h"
#include "listbox/VGridView.h"
#include "platform/fundus/VValue.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

VFormGrid::VFormGrid(VDBLanguageContext* context, IQzDatabase* structure) : fContext(context), fStructure(structure) {
  if (fContext) fContext->Retain();
}

VFormGrid::~VFormGrid() {
  if (fLinkManager) fLinkManager->RemoveMember(this);
  // The columns' drop-downs may outlive the list box with the view: they stop calling it.
  for (sLONG c = 1; fView && c <= fView->GetColumnCount(); ++c)
    if (VGridDropDown* dropDown = fView->GetColumnAt(c)->GetBuiltDropDown()) {
      dropDown->SetOpenObserver(nullptr);
      dropDown->Cancel();
      dropDown->SetValueSink(nullptr);
    }
  // The view goes first: it may still call its controller while it is torn down.
  if (fView) fView->DetachController();
  if (fView && fView->GetParent()) fView->GetParent()->RemoveChild(fView.Get());
  fView = nullptr;
  if (fContext) fContext->Release();
}

VGridView* VFormGrid::CreateGridView(const VRect& bounds) {
  fView = VRefPtr<VGridView>::Adopt(new VGridView(bounds, this));
  return fView.Get();
}

IQzDatabase* VFormGrid::GetStructure() {
  if (fStructure) return fStructure;
  if (!fOwnStructure)
    if (VQzDatabase* database = VQzDatabase::GetCurrentDatabase())
      fOwnStructure = std::make_unique<VQzDatabaseDesignView>(database);
  return fOwnStructure.get();
}

VDataSource* VFormGrid::NewVariableDataSource(uint8_t scope, const VString& name) {
  if (name.IsEmpty() || !fContext) return new VDataSource_null();
  return new VDataSource_variable(fContext, scope, name, kDataSourceConvert);
}

VDataSource* VFormGrid::NewDynamicVariable(uint8_t valueType, bool asArray) {
  if (!fContext) return nullptr;
  VString name;
  fContext->NewDynamicVariableName(0, name);
  VDataSource* source = new VDataSource_variable(fContext, 1, name, kDataSourceConvert);
  if (asArray) {
    VDataSource_array array(source);
    array.EnsureArrayKind(IsArrayValueType(valueType) ? valueType : uint8_t(VT_ARRAY_LONGINT), 0);
    array.Commit();
  } else if (valueType == VT_LONGINT) {
    source->SetLong(0);
  } else if (valueType == VT_REAL) {
    source->SetReal(0);
  }
  return source;
}

VDataSource* VFormGrid::NewDynamicArray(uint8_t valueType, sLONG count) {
  VDataSource* source = NewDynamicVariable(VT_UNDEFINED, false);
  if (!source) return nullptr;
  uint8_t arrayType = VT_ARRAY_UNITEXT;
  switch (valueType) {
    case VT_REAL: arrayType = VT_ARRAY_REAL; break;
    case VT_DATE: arrayType = VT_ARRAY_DATE; break;
    case VT_BOOLEAN: arrayType = VT_ARRAY_BOOLEAN; break;
    case VT_LONGINT: case VT_TIME: arrayType = VT_ARRAY_LONGINT; break;
    case VT_PICTURE: arrayType = VT_ARRAY_PICTURE; break;
    default: break;
  }
  VDataSource_array array(source);
  array.EnsureArrayKind(arrayType, 0);
  if (count > 0) array.InsertElements(1, count);
  array.Commit();
  return source;
}

VDataSource* VFormGrid::NewExpressionDataSource(const VQzTokens* tokens) {
  if (!tokens || !fContext) return new VDataSource_null();
  return new VDataSource_expression(fContext, this, tokens, false, kDataSourceConvert);
}

VDataSource* VFormGrid::NewFieldDataSource(sLONG table, sLONG field) {
  VDBBaseContext* base = fContext ? fContext->GetBaseContext() : nullptr;
  if (!base || table < 1 || field < 1 || table > base->GetHighestTableNumber()) return new VDataSource_null();
  VDBTableContext* tableContext = base->GetTableContextByNumber(table, true);
  if (!tableContext) return new VDataSource_null();
  return new VDataSource_field(tableContext, sWORD(field), kDataSourceConvert);
}

void VFormGrid::Prepare() {
  VGridView* view = GetGridView();
  if (!view) return;
  VQzDatabase* database = nullptr;
  GetDatabase(&database);
  for (sLONG c = 1; c <= view->GetColumnCount(); ++c) {
    VGridColumn* column = view->GetColumnAt(c);
    column->LoadLists(database);
    if (VGridData* data = column->GetData()) data->Bind(this);
    for (sLONG type = 0; type < 3; ++type)
      if (VGridData* style = column->GetRowStyleData(type)) style->Bind(this);
    column->GetHeader()->BindVariables(this);
    column->GetFooter()->BindVariables(this);
  }
  for (sLONG type = 0; type < 3; ++type)
    if (VGridData* style = view->GetRowStyleData(type)) style->Bind(this);
}

IGridViewController::sLONG VFormGrid::GetDatabase(VQzDatabase** out) {
  VDBBaseContext* base = fContext ? fContext->GetBaseContext() : nullptr;
  if (out && base && base->GetDatabase()) *out = base->GetDatabase();
  return kGridHandled;
}

sLONG VFormGrid::InsertColumn(sLONG position, const ColumnNames& names, VGridData* data, VGridVariable* headerVariable,
                              VGridVariable* footerVariable) {
  return DuplicateColumn(position, names, data, headerVariable, footerVariable, 0);
}

sLONG VFormGrid::DuplicateColumn(sLONG position, const ColumnNames& names, VGridData* data,
                                 VGridVariable* headerVariable, VGridVariable* footerVariable, sLONG model) {
  VGridView* view = GetGridView();
  if (!view) return 0;
  // The model is read before the insertion moves it.
  VRefPtr<VValueBag> copy;
  sLONG setting = -1;
  if (VGridColumn* source = model > 0 ? view->GetColumnAt(model) : nullptr) {
    copy = VRefPtr<VValueBag>::Adopt(new VValueBag);
    VString kind;
    source->SaveToBag(*copy, kind);
    if (source->GetData()) setting = source->GetData()->GetValueTypeSetting();
  }
  position = std::clamp<sLONG>(position, 1, view->GetColumnCount() + 1);
  view->InsertColumns(position, 1);
  VGridColumn* column = view->GetColumnAt(position);
  if (!column) return 0;
  if (copy) {
    column->LoadFromDefinition(*copy, GetStructure());
    column->SetHeaderTitle(column->GetHeader()->GetTitle());
  }
  column->SetObjectName(names.column);
  column->GetHeader()->SetObjectName(names.header);
  column->GetFooter()->SetObjectName(names.footer);
  if (data && setting >= 0) data->SetValueTypeSetting(setting);
  column->SetData(data);
  if (data) data->Bind(this);
  column->GetHeader()->SetVariable(headerVariable);
  column->GetHeader()->BindVariables(this);
  column->GetFooter()->SetVariable(footerVariable);
  column->GetFooter()->BindVariables(this);
  if (column->GetFooter()->GetContentKind() != 0) column->GetFooter()->SetNeedsRecompute(true);
  ColumnDataReplaced(position);
  view->UpdateMetrics();
  RequestRedraw();
  return position;
}

void VFormGrid::RaiseEvent(sLONG event, sLONG row) {
  if (!fEventHandler) return;
  const sLONG before = fDisplayedRow;
  fDisplayedRow = row;
  fEventHandler(event, row);
  fDisplayedRow = before;
}

IGridViewController::sLONG VFormGrid::TransparencyChanged(bool transparent) {
  // Only the object's own state: the view set itself already and called here.
  fTransparent = transparent;
  return kGridHandled;
}

IGridViewController::sLONG VFormGrid::GetLanguageContext(VDBLanguageContext** out) {
  if (out) *out = fContext;
  return fContext ? kGridHandled : kGridNotHandled;
}

IGridViewController::sLONG VFormGrid::ColumnsInserted(sLONG position, sLONG count) {
  if (fSortColumn >= position) fSortColumn += count;
  ColumnsInsertedHook(position, count);
  return kGridHandled;
}

IGridViewController::sLONG VFormGrid::ColumnsDeleted(sLONG position, sLONG count) {
  if (fSortColumn >= position && fSortColumn < position + count)
    fSortColumn = 0;
  else if (fSortColumn >= position + count)
    fSortColumn -= count;
  ColumnsDeletedHook(position, count);
  return kGridHandled;
}

VValueSingle* VFormGrid::GetCellValue(sLONG col, sLONG row, sLONG* outLevel) const {
  if (outLevel) *outLevel = 0;
  VGridView* view = GetGridView();
  VGridColumn* column = view ? view->GetColumnAt(col) : nullptr;
  return column && column->GetData() ? column->GetData()->GetCellValue(row, 0) : nullptr;
}

bool VFormGrid::SetCellValue(sLONG col, sLONG row, const VValueSingle* value, const VValueSingle*) {
  VGridView* view = GetGridView();
  VGridColumn* column = view ? view->GetColumnAt(col) : nullptr;
  if (!column || !column->GetData() || !value) return false;
  column->GetData()->SetCellValue(row, value, 0);
  return true;
}

void VFormGrid::AddAsyncOperation(VGridAsyncOperation* operation, bool before) {
  if (!fAsync) fAsync = std::make_unique<VGridAsyncOperations>();
  fAsync->Add(operation, before);
}

void VFormGrid::ScrollToCell(sLONG row, sLONG col, bool align) {
  AddAsyncOperation(new VGridAsyncOpScrollList(row, col, align), false);
}

void VFormGrid::ExpandCollapseLater(bool collapse, bool recursive, sLONG kind, sLONG row, sLONG level) {
  AddAsyncOperation(new VGridAsyncOpExpandCollapse(collapse, recursive, kind, row, level), false);
}

size_t VFormGrid::CountPendingOperations(bool before) const { return fAsync ? fAsync->CountPending(before) : 0; }

bool VFormGrid::Update(bool redrawPending) {
  bool redraw = fAsync && fAsync->Run(this, true);
  bool redrawn = false;
  if (SynchronizeWithArrays(&redrawn) && !redrawn) redraw = true;
  // Rows added or removed here change what the whole group can show.
  if (fLinkManager && GetUnlinkedRowCount() != fOwnRowsAtLink) {
    fLinkManager->Synchronize();
    redraw = true;
  }
  // An expansion asked with an array change finds the breaks rebuilt from the new values.
  if (fAsync) redraw |= fAsync->Run(this, false);
  return redraw || redrawPending;
}

IGridViewController::sLONG VFormGrid::ScrollLater(GReal horizontal, GReal vertical, sLONG unit) {
  AddAsyncOperation(new VGridAsyncOpScrollFrame(unit, sLONG(horizontal), sLONG(vertical)), true);
  return kGridHandled;
}

// ---- Row properties

sLONG VFormGrid::GetOwnRowPropertyValue(sLONG kind, sLONG row, sLONG col) const {
  VGridView* view = GetGridView();
  if (!view || row < 1 || kind < 0 || kind > 2) return -255;
  VGridColumn* column = col > 0 ? view->GetColumnAt(col) : nullptr;
  VGridData* data = col > 0 ? (column ? column->GetRowStyleData(kind) : nullptr) : view->GetRowStyleData(kind);
  std::unique_ptr<VValueSingle> value(data ? data->GetCellValue(row, 0) : nullptr);
  if (!value || value->GetValueKind() == VK_EMPTY || value->IsNull()) return -255;
  return value->GetLong();
}

sLONG VFormGrid::GetRowPropertyValue(sLONG kind, sLONG row, sLONG col) const {
  const sLONG dataRow = DisplayRowToArrayRow(row);
  const sLONG own = GetOwnRowPropertyValue(kind, dataRow, col);
  return own != -255 ? own : GetOwnRowPropertyValue(kind, dataRow, 0);
}

void VFormGrid::SetRowPropertyData(sLONG kind, sLONG col, VGridData* data) {
  VGridView* view = GetGridView();
  if (!view || kind < 0 || kind > 2) return;
  if (data) data->Bind(this);
  if (col == 0)
    view->SetRowStyleData(kind, data);
  else if (VGridColumn* column = view->GetColumnAt(col))
    column->SetRowStyleData(kind, data);
}

void VFormGrid::SetRowPropertyValue(sLONG kind, sLONG row, sLONG col, sLONG value) {
  VGridView* view = GetGridView();
  const sLONG rows = GetDataRowCount();
  if (!view || kind < 0 || kind > 2 || row < 1 || row > rows || (col > 0 && !view->GetColumnAt(col))) return;
  VGridData* data = col == 0 ? view->GetRowStyleData(kind) : view->GetColumnAt(col)->GetRowStyleData(kind);
  // -255 never makes an array.
  if (!data && value == -255) return;
  VDataSource* source = data ? data->GetDataSource(0) : nullptr;
  if (!source) {
    source = NewDynamicArray(VT_LONGINT, 0);
    if (!source) return;
    VRefPtr<VGridData> made = VRefPtr<VGridData>::Adopt(new VGridDataArray(source));
    source->Release();
    SetRowPropertyData(kind, col, made.Get());
    data = made.Get();
    source = data->GetDataSource(0);
  }
  VDataSource_array array(source);
  const sLONG count = array.GetCount();
  if (count < rows && value != -255) {
    array.InsertElements(count + 1, rows - count);
    for (sLONG i = count + 1; i <= rows; ++i) array.SetLongElement(i, -255);
  }
  if (row <= array.GetCount()) array.SetLongElement(row, value);
  array.Commit();
}

// ---- Linked list boxes

IGridViewController::sLONG VFormGrid::ScrollNotify(GReal, GReal dy) {
  if (fLinkManager && !fApplyingLink && dy != 0 && fView)
    fLinkManager->ForwardViewChange(1, sLONG(fView->GetVScrollPosition()), 0);
  return kGridNotHandled;
}

void VFormGrid::ForwardLinkedSelection(sLONG row) {
  if (!fLinkManager || fApplyingLink) return;
  fApplyingLink = true;
  for (IFOLinkMember* member : fLinkManager->GetMembers())
    if (member != this) member->SelectLinkedRow(row);
  fApplyingLink = false;
}

void VFormGrid::SelectLinkedRow(sLONG row) {
  if (row < 1 || row > GetRowCount() || !fView || fApplyingLink) return;
  fApplyingLink = true;
  fView->ScrollToRow(row, false, false);
  SelectRows(row, 1, 0, false);
  fAnchorRow = fCurrentRow = row;
  fApplyingLink = false;
  RequestRedraw();
}

void VFormGrid::TakeLinkedViewChange(sLONG a, sLONG b, sLONG) {
  if (a != 1 || !fView || fApplyingLink || sLONG(fView->GetVScrollPosition()) == b) return;
  fApplyingLink = true;
  fView->ScrollTo(fView->GetHScrollPosition(), GReal(b));
  fApplyingLink = false;
  RequestRedraw();
}

IFOLinkMember::State VFormGrid::GetLinkState() const {
  State state;
  state.rowCount = GetUnlinkedRowCount();
  state.rowSetting = fLinkedRowSetting;
  if (fView) state.verticalPosition = sLONG(fView->GetVScrollPosition());
  return state;
}

void VFormGrid::TakeLinkState(const State& state) {
  fApplyingLink = true;
  fLinkedRowLimit = state.rowCount;
  fOwnRowsAtLink = GetUnlinkedRowCount();
  fLinkedRowSetting = state.rowSetting;
  SynchronizeWithArrays(nullptr);
  if (fView && state.verticalPosition >= 0) fView->ScrollTo(fView->GetHScrollPosition(), GReal(state.verticalPosition));
  fApplyingLink = false;
  RequestRedraw();
}
