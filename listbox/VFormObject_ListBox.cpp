#include "listbox/VFormObject_ListBox.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "database/VQzDatabase.h"
#include "design/VQzDatabaseDesignView.h"
#include "forms/VFormContext.h"
#include "forms/VScriptRef.h"
#include "forms/input/FocusByPart.h"
#include "forms/objects/VFormObjectRef.h"
#include "forms/saisierec.h"
#include "forms/records/VFormRecords.h"
#include "language/interpreter/VQzPointer.h"
#include "language/values/VDataSource.h"
#include "legacy/compat/VDragDropSettings.h"
#include "listbox/VFormGrid_Array.h"
#include "listbox/VFormGrid_Field.h"
#include "listbox/VGridColumnScriptRef.h"
#include "listbox/VGridDataArray.h"
#include "listbox/VGridItemIterator.h"
#include "listbox/VGridView.h"
#include "platform/fenestra/VCellScrolledView.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VToolTipsManager.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VValueBag.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VRegion.h"
#include "platform/winsys/WindowServerKeys.h"

using namespace nexa;

namespace {

// A press that moves the mouse this far (pixels) drags the row it began on.
constexpr GReal kRowDragDistance = 4;

// The grid view where the object lies: it draws into the form's context and takes the form's
// mouse and keys as the toolkit's events. The view has no parent: its bounds are the object's
// place in the window.
class VGridHostFrame : public VHostedFrame {
 public:
  VGridHostFrame(VFormGrid* grid, VFormObject* owner) : fGrid(grid), fOwner(owner) {}

  void SetBounds(const VRect& bounds) override {
    fBounds = bounds;
    if (VGridView* view = fGrid->GetGridView()) view->SetBounds(bounds);
  }
  const VRect& GetBounds() const override { return fBounds; }

  void Draw(VGraphicContext* context, bool) override {
    VGridView* view = fGrid->GetGridView();
    if (!view || !context) return;
    view->Draw(context, VRegion(view->GetWindowBounds()));
  }

  void MouseDown(const VFormMouseEvent& event) override {
    VGridView* view = fGrid->GetGridView();
    if (!view) return;
    const VPoint point(event.where.h, event.where.v);
    VRefPtr<VMouseEvent> native = NativeEvent(event, kEventMouseDown);
    // A right click while a cell is edited opens the text menu of its editor.
    if (native->IsRightButton() && fGrid->IsEditing()) {
      fGrid->ShowCellTextMenu(view->GetWindow(), point);
      fOwner->Invalidate(false, false);
      return;
    }
    fWidths.clear();
    for (sLONG c = 1; c <= view->GetColumnCount(); ++c) fWidths.push_back(view->GetColumnAt(c)->GetOwnWidth());
    fPressed = view->HitTest(point);
    fPressPoint = point;
    fPressRow = 0;
    fDragged = false;
    if (!fPressed) return;
    VPoint local = point;
    fPressed->HwndToFrame(local);
    if (auto* pane = dynamic_cast<VCellScrolledView*>(fPressed); pane && pane->GetRole() == ECellPaneRole::Body &&
                                                                  !native->IsRightButton()) {
      sLONG col = 0, row = 0;
      if (view->FindCell(pane, local, col, row)) fPressRow = row;
    }
    view->TakeFocus();
    fPressed->MouseDown(local, native.Get());
    fOwner->Invalidate(false, false);
  }

  void MouseMoved(const VFormPoint& where) override {
    if (fPressed)
      Track(where, kEventMouseMoved);
    else
      Hover(VPoint(where.h, where.v));
  }
  void HandleMouseCaptureIdle(const VFormPoint& where) override { Track(where, kEventMouseMoved); }

  void MouseUp(const VFormMouseEvent& event) override {
    VGridView* view = fGrid->GetGridView();
    VFrame* pressed = fPressed;
    fPressed = nullptr;
    if (!view || !pressed) return;
    const VPoint point(event.where.h, event.where.v);
    VRefPtr<VMouseEvent> native = NativeEvent(event, kEventMouseUp);
    VPoint local = point;
    pressed->HwndToFrame(local);
    pressed->DoMouseUp(local, native.Get());
    // A column edge dragged: the column was resized by the user.
    for (sLONG c = 1; c <= view->GetColumnCount() && c <= sLONG(fWidths.size()); ++c)
      if (view->GetColumnAt(c)->GetOwnWidth() != fWidths[size_t(c - 1)]) fGrid->ColumnResizedByUser(c);
    // A row dragged onto another place of the list: it moves there.
    if (fPressRow > 0 && fDragged) DropRow(point);
    fPressRow = 0;
    fOwner->Invalidate(false, false);
  }

  bool ScrollWheel(const VFormWheelEvent& event) override {
    VGridView* view = fGrid->GetGridView();
    if (!view) return false;
    const sLONG rows = sLONG(std::lround(event.deltaY * 3));
    const sLONG columns = sLONG(std::lround(event.deltaX));
    if (rows == 0 && columns == 0) return false;
    view->Scroll(columns, rows, kCellScrollCells, true);
    fOwner->Invalidate(false, false);
    return true;
  }

  bool KeyDown(const VFormKeyEvent& event) override {
    VGridView* view = fGrid->GetGridView();
    if (!view) return false;
    VRefPtr<VKeyEvent> native;
    if (event.native) {
      native = VRefPtr<VKeyEvent>(event.native);
    } else {
      VString text;
      if (event.character >= 32) text.AppendUniChar(event.character);
      native = VRefPtr<VKeyEvent>::Adopt(VKeyEvent::Create(kEventKeyDown, uLONG(event.keyCode), text,
                                                           event.shiftKey ? uLONG(kWSModShift) : 0));
    }
    // A key typed while a click waits to edit its cell proves it was no double click.
    if (fGrid->IsEditPending()) fGrid->RunPendingEdit();
    const bool handled = view->DoKeyDown(native.Get());
    fOwner->Invalidate(false, false);
    return handled;
  }

  void SwitchFocus(bool focused) override {
    VHostedFrame::SwitchFocus(focused);
    fOwner->Invalidate(false, false);
  }

 private:
  VRefPtr<VMouseEvent> NativeEvent(const VFormMouseEvent& event, uLONG kind) const {
    if (event.native && event.native->GetKind() == kind) return VRefPtr<VMouseEvent>(event.native);
    uLONG modifiers = event.shiftKey ? uLONG(kWSModShift) : 0;
    if (event.altKey) modifiers |= kWSModAlt;
    if (event.native) modifiers |= event.native->GetModifiers();
    return VRefPtr<VMouseEvent>::Adopt(VMouseEvent::Create(kind, VPoint(event.where.h, event.where.v),
                                                           event.rightButton ? sLONG(VMouseEvent::kRightButton)
                                                                             : sLONG(VMouseEvent::kMainButton),
                                                           modifiers, event.clickCount));
  }

  // Over the headers and footers: the resize cursor where a drag would resize a column, and the
  // help tip of the part under the mouse.
  void Hover(const VPoint& point) {
    VGridView* view = fGrid->GetGridView();
    auto* pane = view ? dynamic_cast<VCellScrolledView*>(view->HitTest(point)) : nullptr;
    VPoint local = point;
    if (pane) pane->HwndToFrame(local);
    const ECursor cursor = pane ? view->GetPaneCursor(pane, local) : ECursor::Arrow;
    VWindow window = view ? view->GetWindow() : VWindow();
    if (IWindowServer* server = GetWindowServer(); server && !window.IsNull())
      server->SetCursor(window.GetNativeWindow(), cursor);
    VRect area;
    const VString tip = pane ? fGrid->GetTipAt(pane, local, &area) : VString();
    if (tip.IsEmpty() || window.IsNull()) return;
    if (VToolTipsManager::IsTipShown() && VToolTipsManager::GetTipText() == tip) return;
    VToolTipsManager::CreateTip(window, tip, area, true, 0, 0);
  }

  void Track(const VFormPoint& where, uLONG kind) {
    if (!fPressed) return;
    const VPoint point(where.h, where.v);
    if (std::fabs(point.GetY() - fPressPoint.GetY()) >= kRowDragDistance ||
        std::fabs(point.GetX() - fPressPoint.GetX()) >= kRowDragDistance)
      fDragged = true;
    // A row drag moves rows, not the selection.
    if (fPressRow > 0 && fGrid->GetGridView()->AreRowsMovable()) return;
    VPoint local = point;
    fPressed->HwndToFrame(local);
    VRefPtr<VMouseEvent> native = VRefPtr<VMouseEvent>::Adopt(
        VMouseEvent::Create(kind, point, VMouseEvent::kMainButton, 0, 1));
    fPressed->DoMouseMoved(local, native.Get());
    fOwner->Invalidate(false, false);
  }

  void DropRow(const VPoint& point) {
    VGridView* view = fGrid->GetGridView();
    VCellScrolledView* body = view->GetPane(ECellPaneRole::Body, 1);
    if (!body || !view->AreRowsMovable()) return;
    VPoint local = point;
    body->HwndToFrame(local);
    sLONG col = 0, row = 0;
    if (!view->FindCell(body, local, col, row) || row < 1 || row > fGrid->GetRowCount()) return;
    // Below the middle of a row, the drop goes before the next one.
    const GReal top = view->GetRowTop(row) - body->GetOffsetY();
    if (local.GetY() > top + view->GetRowHeight() / 2) ++row;
    fGrid->MoveDraggedRow(fPressRow, row);
  }

  VFormGrid* fGrid;     // the owner's
  VFormObject* fOwner;  // owns this frame
  VRect fBounds;
  VFrame* fPressed = nullptr;  // a frame of the view while the button is down
  VPoint fPressPoint;
  sLONG fPressRow = 0;
  bool fDragged = false;
  std::vector<GReal> fWidths;
};

}  // namespace

VFormObject_ListBox::VFormObject_ListBox(VFormContext* context, VObjectRecord* record, sLONG page)
    : VFormFrame_Base(context, record, page, nullptr) {
  VListBoxRecord* listRecord = GetListBoxRecord();
  VDBLanguageContext* language = context ? context->GetLanguageContext() : nullptr;
  if (VQzDatabase* database = context ? context->GetDatabase() : nullptr)
    fStructure = std::make_unique<VQzDatabaseDesignView>(database);
  const bool arrays = !listRecord || listRecord->listKind != 35;
  // A form loaded only to be measured needs the geometry, not the data: no arrays, selection,
  // records or links are touched.
  const bool measureOnly = context && context->IsMeasureOnly();
  if (arrays) {
    auto* grid = new VFormGrid_Array(language, fStructure.get());
    grid->SetSelectionVariable(listRecord ? listRecord->dataSourceName : VString());
    fGrid.reset(grid);
  } else {
    auto* grid = new VFormGrid_Field(language, fStructure.get());
    if (listRecord && listRecord->bag && !measureOnly)
      if (const VValueBag* source = listRecord->bag->GetElement("database")) grid->LoadSourceDefinition(*source);
    grid->SetInputControllerSource([this] { return GetInputController(); });
    fGrid.reset(grid);
  }
  VRect bounds;
  GetWindowBounds(bounds);
  VGridView* view = fGrid->CreateGridView(bounds);
  if (listRecord && listRecord->bag)
    if (const VValueBag* definition = listRecord->bag->GetElement("view")) {
      view->LoadFromDefinition(*definition, fStructure.get(), arrays);
      // A definition that says nothing of its display scrolls its rows with a vertical bar.
      if (!definition->GetElement("display")) view->SetVScrollMode(1);
    }
  auto* frame = new VGridHostFrame(fGrid.get(), this);
  frame->SetBounds(bounds);
  SetFrame(frame);
  if (measureOnly) return;
  fGrid->Prepare();
  // An array list box of a group, or linked by its number, scrolls and selects with the others
  // of its form.
  if (arrays && listRecord && context) {
    sLONG link = -1;
    if (listRecord->bag)
      if (const VValueBag* properties = listRecord->bag->GetElement("object_properties"))
        if (!properties->GetLong(VString("linkID"), link)) link = -1;
    fGrid->SetLinkManager(JoinLinkManager(*context, *listRecord, fGrid.get(), false, link));
  }
  fGrid->SynchronizeWithArrays(nullptr);
  if (auto* grid = dynamic_cast<VFormGrid_Array*>(fGrid.get()); grid && grid->GetSelectionData())
    if (VDataSource* selection = grid->GetSelectionData()->GetDataSource(0)) SetDataSource(selection, 0);
  fGrid->SetObjectEventHandler([this](sLONG event, sLONG col, sLONG row) {
    fEventColumn = col;
    fEventRow = row;
    const sLONG own = RaiseColumnEvent(event, col);
    const sLONG result = RaiseEvent(event, 0, true, true);
    // A refusal by the column's method stands whatever the list box's methods answer.
    return own == -1 ? -1 : result;
  });
  fGrid->SetRedrawHandler([this]() { Invalidate(false, false); });
}

VFormObject_ListBox::~VFormObject_ListBox() {
  VHostedFrame* frame = GetFrame();
  SetFrame(nullptr);
  delete frame;
  fGrid.reset();
  delete fScriptRef;
}

sLONG VFormObject_ListBox::RaiseColumnEvent(sLONG event, sLONG col) {
  VGridView* view = GetGridView();
  VGridColumn* column = view && col > 0 ? view->GetColumnAt(col) : nullptr;
  VFormContext* context = GetFormContext();
  VQzDatabase* database = context ? context->GetDatabase() : nullptr;
  if (!column || column->GetMethodID() == 0 || !database || context->IsClosing()) return 0;
  const uLONG8 mask = column->GetEventMask();
  VariableReference columnVariable{}, headerVariable{};
  const bool hasColumn = column->GetData() && column->GetData()->GetVariableReference(&columnVariable);
  VGridVariable* header = column->GetHeader() ? column->GetHeader()->GetVariable() : nullptr;
  const bool hasHeader = header && header->GetDataSource() && header->GetDataSource()->GetReference(&headerVariable);
  const VGridColumnScriptRef ref(database, column->GetObjectName(), column->GetMethodID(), uLONG(mask),
                                 uLONG(mask >> 32), hasColumn ? new VQzPointer(columnVariable) : nullptr,
                                 hasHeader ? new VQzPointer(headerVariable) : nullptr);
  sLONG delivered = event;
  if (!ref.IsEventEnabled(event, &delivered)) return 0;
  // The method may delete its own column: nothing of it is used once the method has run. Its
  // Self is kept apart from the column for that reason.
  VariableReference self{};
  const bool hasSelf = ref.GetSelfReference(&self, delivered);
  const RunningColumn outer = fRunningColumn;
  fRunningColumn = {true, hasSelf, self};
  sLONG result = 0;
  database->RunFormMethodCode(context->GetLanguageContext(), context, this, context->GetTable(), column->GetMethodID(),
                              delivered, &result, context->GetMethodPath(column->GetObjectName()));
  fRunningColumn = outer;
  Invalidate(false, false);
  return result;
}

bool VFormObject_ListBox::GetVariableReference(VariableReference* outReference) const {
  if (!fRunningColumn.running) return VFormFrame_Base::GetVariableReference(outReference);
  if (fRunningColumn.hasVariable && outReference) *outReference = fRunningColumn.variable;
  return fRunningColumn.hasVariable;
}

bool VFormObject_ListBox::MatchesReference(const VFormObjectRef* reference) const {
  if (!fRunningColumn.running || !reference || reference->IsByName()) return VFormFrame_Base::MatchesReference(reference);
  VString name;
  GetName(name);
  VariableReference own{};
  return VFormFrame_Base::GetVariableReference(&own) && reference->Matches(name, &own);
}

sLONG VFormObject_ListBox::FindColumn(const VFormObjectRef* reference) const {
  VGridItemIterator columns(*this, reference, false, true, false, false);
  sLONG col = 0;
  return columns.Next(nullptr, &col, nullptr) ? col : 0;
}

VGridView* VFormObject_ListBox::GetGridView() const { return fGrid ? fGrid->GetGridView() : nullptr; }

VListBoxRecord* VFormObject_ListBox::GetListBoxRecord() const { return dynamic_cast<VListBoxRecord*>(GetRecord()); }

namespace {

OwnedCopy<VDragDropSettings>* DragDropOf(VObjectRecord* record) {
  if (auto* list = dynamic_cast<VListBoxRecord*>(record)) return &list->dragDrop;
  if (auto* active = dynamic_cast<VActiveObjectRecord*>(record)) return &active->dragDrop;
  return nullptr;
}

}  // namespace

VDragDropSettings* VFormObject_ListBox::GetDragDropSettings() const {
  OwnedCopy<VDragDropSettings>* settings = DragDropOf(GetRecord());
  return settings ? settings->get() : nullptr;
}

VDragDropSettings* VFormObject_ListBox::GetDragDropSettingsForEdit(bool create) {
  OwnedCopy<VDragDropSettings>* settings = DragDropOf(GetRecord());
  if (!settings) return nullptr;
  if (!*settings && create) *settings = std::make_unique<VDragDropSettings>();
  return settings->get();
}

bool VFormObject_ListBox::Update(bool force) {
  const bool changed = fGrid && fGrid->Update(false);
  if (fGrid) fGrid->Idle(0);
  if (fGrid) fGrid->IdleControls();
  if (changed || force) Invalidate(false, false);
  return changed || force;
}

void VFormObject_ListBox::Idle() {
  if (!fGrid) return;
  fGrid->Idle(0);
  fGrid->IdleControls();
}

bool VFormObject_ListBox::DrawForPrint(VGraphicContext* context) {
  if (!fGrid) return true;
  VRect bounds;
  GetWindowBounds(bounds);
  GReal height = 0;
  const bool done = fGrid->PreparePrintPass(bounds.GetHeight(), &height);
  VFormFrame_Base::DrawForPrint(context);
  return done;
}

void VFormObject_ListBox::Attach(sLONG) {
  if (!fGrid) return;
  fGrid->SynchronizeWithArrays(nullptr);
  if (VFOLinkManager* manager = fGrid->GetLinkManager()) manager->Synchronize();
  // The sort a saved state remembers shows on its header again (the rows are not sorted anew).
  VJSONValue saved;
  GetJSONValue(saved);
  VGridView* view = fGrid->GetGridView();
  if (!saved.IsObject() || !view) return;
  const VString name = saved.GetObject()->GetProperty(VString("lb_headerName")).GetString();
  const sLONG order = saved.GetObject()->GetProperty(VString("lb_sortOrder")).GetLongInRange();
  for (sLONG c = 1; c <= view->GetColumnCount(); ++c)
    if (view->GetHeaderAt(c)->GetTitle() == name && !name.IsEmpty()) {
      view->GetHeaderAt(c)->SetSortValue(order);
      fGrid->SetSortColumn(c);
    }
}

bool VFormObject_ListBox::IsValueSaved() const { return GetGridView() && GetGridView()->MemorizesValue(); }

void VFormObject_ListBox::ExportValue(VJSONObject* object) {
  VGridView* view = GetGridView();
  VGridHeader* header = view && fGrid ? view->GetHeaderAt(fGrid->GetSortColumn()) : nullptr;
  if (!object || !header) return;
  VRefPtr<VJSONObject> value = VRefPtr<VJSONObject>::Adopt(new VJSONObject());
  value->SetProperty(VString("lb_headerName"), VJSONValue(header->GetTitle()));
  value->SetProperty(VString("lb_sortOrder"), VJSONValue(header->GetSortValue()));
  object->SetProperty(VString("value"), VJSONValue(value.Get()));
}

void VFormObject_ListBox::ExportGeometry(VJSONObject* object) {
  VFormFrame_Base::ExportGeometry(object);
  if (object && GetGridView()) GetGridView()->SaveColumnLayout(object);
}

void VFormObject_ListBox::ApplyJSONBounds(sLONG mode, const VJSONObject* object) {
  VFormFrame_Base::ApplyJSONBounds(mode, object);
  if (object && GetGridView()) GetGridView()->RestoreColumnLayout(object);
}

void VFormObject_ListBox::BoundsChanged(const VRect& before, const VRect& after) {
  VFormFrame_Base::BoundsChanged(before, after);
  VRect bounds;
  GetWindowBounds(bounds);
  if (GetFrame()) GetFrame()->SetBounds(bounds);
}

bool VFormObject_ListBox::CanTakeFocus(sLONG) const {
  saisierec* controller = GetInputController();
  return (!controller || controller->IsEntryEnabled()) && GetGridView() && GetGridView()->IsFocusableView();
}

sLONG VFormObject_ListBox::GetListLine() const { return fGrid ? fGrid->GetCurrentRow() : 0; }

bool VFormObject_ListBox::KeepsKey(sLONG key) const {
  if (!fGrid || !fGrid->IsEditing()) return false;
  // Not Enter: it accepts the form, whose validation writes the open edit back first.
  return key == kKeyTab || key == kKeyReturn || key == kKeyEscape;
}

void VFormObject_ListBox::GetFocusMoveKeys(std::set<sLONG>& outKeys) const {
  outKeys = {kKeyEnter};
  // While a cell is edited Tab and Return stay in the list box.
  if (!fGrid || !fGrid->IsEditing()) outKeys.insert({kKeyTab, kKeyReturn});
}

bool VFormObject_ListBox::LostFocus(bool raiseEvent) {
  // What was typed into a cell is kept when the list box loses the focus.
  if (fGrid && fGrid->IsEditing()) fGrid->FinishEdit(fGrid->GetEditedColumn(), true, false, true);
  return VFormFrame_Base::LostFocus(raiseEvent);
}

bool VFormObject_ListBox::ValidatePendingEntry() {
  if (fGrid) fGrid->ValidatePendingEdit();
  return true;
}

VScriptRef* VFormObject_ListBox::GetScriptRef() {
  VListBoxRecord* r = GetListBoxRecord();
  if (!fScriptRef && r && r->methodID != 0)
    fScriptRef = new VScriptRef(GetContextDatabase(), r->name, r->methodID, uLONG(r->eventMask),
                                uLONG(r->eventMask >> 32));
  return fScriptRef;
}

bool VFormObject_ListBox::GetEventMask(uint64_t* outMask, sLONG) const {
  VListBoxRecord* r = GetListBoxRecord();
  if (outMask) *outMask = r ? r->eventMask : 0;
  return r && r->methodID != 0;
}

bool VFormObject_ListBox::DoStandardAction(sLONG action) { return fGrid && fGrid->DoStandardAction(action); }

bool VFormObject_ListBox::SelectAll() {
  if (!fGrid) return false;
  if (fGrid->SelectAllRows(true)) RaiseEvent(kGridEventSelectionChange, 0, true, true);
  Invalidate(false, false);
  return true;
}

bool VFormObject_ListBox::Clear() {
  if (!fGrid || fGrid->GetSelectedCount() == 0) return false;
  RaiseEvent(kGridEventDeleteAction, 0, true, true);
  return true;
}

// --- installation ------------------------------------------------------------------------------

namespace {

VFormContext::FormObjectFactory gPreviousFactory = nullptr;

// The list box of a designated column takes the focus; the column hears of it first.
VFormObject* ListBoxOfFocusedColumn(VFormContext* form, const VFormObjectRef* reference) {
  for (VFormObjectIterator it(form); it.GetCurrent(); it.Next()) {
    auto* list = dynamic_cast<VFormObject_ListBox*>(GetRecordFormObject(it.GetCurrent()));
    const sLONG col = list ? list->FindColumn(reference) : 0;
    if (col > 0 && list->CanTakeFocusAt(3, -1)) {
      list->RaiseColumnFocusEvent(col);
      return list;
    }
  }
  return nullptr;
}

VObject* CreateWithListBoxes(VFormContext& context, VObjectRecord& record, sLONG page, bool measureOnly) {
  if (record.kind == kRecordListBox && dynamic_cast<VListBoxRecord*>(&record))
    return new VFormObject_ListBox(&context, &record, page);
  return gPreviousFactory ? gPreviousFactory(context, record, page, measureOnly) : nullptr;
}

}  // namespace

void InstallListBoxServices() {
  if (VFormContext::GetFormObjectFactory() == &CreateWithListBoxes) return;
  gPreviousFactory = VFormContext::GetFormObjectFactory();
  VFormContext::SetFormObjectFactory(&CreateWithListBoxes);
  SetFocusPartResolver(&ListBoxOfFocusedColumn);
}
