#include "forms/input/saisierec_list.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/base/VWindowStack.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBTableContext.h"
#include "database/VNamedSet.h"
#include "design/VCurrentForm.h"
#include "forms/VFormContext.h"
#include "forms/input/InputForms.h"
#include "forms/input/VQzEventDispatcher.h"
#include "forms/objects/FormObjectEvents.h"
#include "forms/objects/FormObjectPasses.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/VFormRecords.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/pictor/VAffineTransform.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/winsys/WindowServer.h"
#include "platform/winsys/WindowServerKeys.h"
#include "runtime/QzProcessAPI.h"

using namespace nexa;

namespace {

constexpr sLONG kLoadForList = kLoad_ManyToOne | kLoad_ReadOnly | kLoad_Quiet;
constexpr sLONG kLoadForEntry = kLoad_OneToMany | kLoad_ManyToOne;
// A list window shows at least this many rows, and at most this many before it scrolls.
constexpr sLONG kFewestRows = 3;
constexpr sLONG kMostRows = 15;

const VColor kHighlight(181, 213, 255);

}  // namespace

saisierec_list::saisierec_list(VQzDatabase* database, VDBLanguageContext* context, VDBTableContext* tableContext,
                               bool modify, sLONG selectionMode)
    : saisierec(database, context, tableContext ? tableContext->GetTableProxy() : nullptr, 1),
      fList(std::make_unique<VFormListContext>(database, context, tableContext ? tableContext->GetTableProxy() : nullptr,
                                               1)),
      fTableContext(tableContext),
      fModify(modify),
      fSelectionMode(selectionMode) {
  SetFormContext(fList.get());
  SetOwnListContext(fList.get());
  fList->SetInputController(this);
  editable = modify;
}

saisierec_list::~saisierec_list() {
  if (fList) fList->SetInputController(nullptr);
}

bool saisierec_list::LoadListForm(const VCurrentForm& listForm) {
  if (!fList->LoadFormFromReference(listForm, 1, 1, 0)) return false;
  PrepareFormObjects(*fList);
  return true;
}

// --- bands and rows -------------------------------------------------------------------------

sLONG saisierec_list::GetRowCount() const { return fTableContext ? fTableContext->GetSelectionCount() : 0; }

GReal saisierec_list::GetRowHeight() const {
  const sWORD* markers = fList->GetGeometryBlock();
  return std::max<GReal>(1, markers[VFormContext::kDetailMarker] - markers[VFormContext::kHeaderMarker]);
}

GReal saisierec_list::GetHeaderBottom() const {
  return std::max<GReal>(0, fList->GetGeometryBlock()[VFormContext::kHeaderMarker]);
}

GReal saisierec_list::GetDetailBottom() const {
  const sWORD* markers = fList->GetGeometryBlock();
  const GReal below = markers[VFormContext::kFooterMarker] - markers[VFormContext::kDetailMarker];
  return std::max(GetHeaderBottom(), fHeight - below);
}

void saisierec_list::SetContentSize(GReal width, GReal height) {
  fWidth = width;
  fHeight = height;
  ScrollToRow(fFirstRow);
}

sLONG saisierec_list::GetVisibleRowCapacity() const {
  return std::max<sLONG>(1, sLONG(std::ceil((GetDetailBottom() - GetHeaderBottom()) / GetRowHeight())));
}

void saisierec_list::ScrollToRow(sLONG row) {
  // The last rows fill the band rather than leave it half empty.
  const sLONG fullRows = std::max<sLONG>(1, sLONG((GetDetailBottom() - GetHeaderBottom()) / GetRowHeight()));
  const sLONG first = std::max<sLONG>(0, std::min(row, GetRowCount() - fullRows));
  if (first == fFirstRow) return;
  fFirstRow = first;
  Invalidate();
}

void saisierec_list::ShowRow(sLONG row) {
  const sLONG fullRows = std::max<sLONG>(1, sLONG((GetDetailBottom() - GetHeaderBottom()) / GetRowHeight()));
  if (row < fFirstRow)
    ScrollToRow(row);
  else if (row >= fFirstRow + fullRows)
    ScrollToRow(row - fullRows + 1);
}

sLONG saisierec_list::RowAt(const VPoint& point) const {
  if (point.GetY() < GetHeaderBottom() || point.GetY() >= GetDetailBottom()) return -1;
  const sLONG row = fFirstRow + sLONG((point.GetY() - GetHeaderBottom()) / GetRowHeight());
  return row < GetRowCount() ? row : -1;
}

VRect saisierec_list::GetRowRect(sLONG row) const {
  return VRect(0, GetHeaderBottom() + GReal(row - fFirstRow) * GetRowHeight(), fWidth, GetRowHeight());
}

// --- selection ----------------------------------------------------------------------------------

bool saisierec_list::IsRowSelected(sLONG row) const { return fSelected.count(row) != 0; }

void saisierec_list::SelectOnly(sLONG row) { ChangeSelection(row, 0, false); }

void saisierec_list::ClickRow(sLONG row, bool extend, bool toggle) {
  if (row < 0 || row >= GetRowCount()) return;
  ChangeSelection(row, extend ? 2 : toggle ? 1 : 0, true);
}

void saisierec_list::ChangeSelection(sLONG row, int kind, bool send) {
  if (fSelectionMode == 0) return;
  const std::set<sLONG> before = fSelected;
  const bool inRange = row >= 0 && row < GetRowCount();
  if (fSelectionMode == 1 || kind == 0 || (kind == 2 && fAnchor < 0) || !inRange) {
    fSelected.clear();
    if (inRange) fSelected.insert(row);
    fAnchor = row;
  } else if (kind == 2) {
    fSelected.clear();
    for (sLONG r = std::min(fAnchor, row); r <= std::max(fAnchor, row); ++r) fSelected.insert(r);
  } else if (!fSelected.erase(row)) {
    fSelected.insert(row);
    fAnchor = row;
  }
  if (fSelected == before) return;
  SyncUserSet();
  Invalidate();
  if (send) CallFormEventMethods(kFormEventSelectionChange, nullptr, nullptr, nullptr, false, nullptr, true);
}

void saisierec_list::SyncUserSet() {
  VUserSet* set = fTableContext ? fTableContext->GetUserSet(true) : nullptr;
  if (!set) return;
  set->ClearRecords();
  for (sLONG row : fSelected) set->AddRecord(fTableContext->GetSelectedRecordNumber(row));
}

bool saisierec_list::OpenRow(sLONG row) {
  if (!fTableContext || !fInputForm || row < 0 || row >= GetRowCount()) return false;
  fTableContext->UnloadRecord(true);
  if (!fTableContext->GotoSelectedRecord(row, fModify ? kLoadForEntry : kLoadForEntry | kLoad_ReadOnly)) return false;
  CallFormEventMethods(kFormEventOpenDetail, nullptr, nullptr, nullptr, false, nullptr, true);
  suspended = true;
  bool accepted = RunFormModal(GetDatabase(), GetLanguageContext(), *fInputForm, EFormRunKind::kRecord);
  suspended = false;
  if (accepted && fModify) accepted = fTableContext->SaveCurrentRecord(0);
  fTableContext->UnloadRecord(true);
  CallFormEventMethods(kFormEventCloseDetail, nullptr, nullptr, nullptr, false, nullptr, true);
  Invalidate();
  return accepted;
}

// --- drawing --------------------------------------------------------------------------------------

saisierec_list::EBand saisierec_list::BandOf(const VObjectRecord* record) const {
  const sWORD* markers = fList->GetGeometryBlock();
  const sLONG middle = (sLONG(record->bounds.top) + record->bounds.bottom) / 2;
  if (middle < markers[VFormContext::kHeaderMarker]) return EBand::kHeader;
  if (middle < markers[VFormContext::kDetailMarker]) return EBand::kDetail;
  return EBand::kFooter;
}

void saisierec_list::DrawBandObjects(VGraphicContext* gc, EBand band, GReal dy) {
  gc->SaveContext();
  gc->ConcatTransform(VAffineTransform(1, 0, 0, 1, 0, dy));
  for (VObjectRecord* record = fList->GetCurrentObjects(); record; record = record->next)
    if (VFormObject* object = GetRecordFormObject(record); object && !object->IsHidden() && BandOf(record) == band)
      object->Draw(gc, 0);
  gc->RestoreContext();
}

bool saisierec_list::LoadRow(sLONG row) {
  // A record that could not be loaded is not tried again while the list shows.
  if (!fTableContext || fUnloadable.count(row)) return false;
  ++fRowLoads;
  if (fTableContext->GotoSelectedRecord(row, kLoadForList)) return true;
  fUnloadable.insert(row);
  return false;
}

sLONG saisierec_list::SendBandEvent(EBand band, sLONG code) {
  sLONG result = 0;
  ++deliveryDepth;
  for (VObjectRecord* record = fList->GetCurrentObjects(); record && result == 0; record = record->next) {
    sLONG delivered = code;
    if (BandOf(record) == band && fList->IsObjectEventEnabled(*record, code, &delivered))
      result = fList->CallObjectMethod(*record, delivered);
  }
  if (result == 0 && IsFormEventWanted(fList->GetFormDefinition(), code)) result = fList->CallFormMethod(code);
  --deliveryDepth;
  return result;
}

void saisierec_list::DrawList(VGraphicContext* gc) {
  if (!fList->IsLoaded()) return;
  const sWORD* markers = fList->GetGeometryBlock();
  const GReal header = GetHeaderBottom(), detailBottom = GetDetailBottom();
  // The header's methods hear of each drawing, until one of them stops the drawing events.
  const bool events = !suspended && !fStopEvents;
  if (events && SendBandEvent(EBand::kHeader, kFormEventHeader) != 0) fStopEvents = true;
  bool rowEvents = events && !fStopEvents;
  DrawBandObjects(gc, EBand::kHeader, 0);
  // Each visible row: its record loaded, then the detail band's objects drawn over its place.
  const sLONG last = std::min(GetRowCount(), fFirstRow + GetVisibleRowCapacity());
  const sLONG kept = fTableContext ? fTableContext->GetSelectedRecordIndex() : -1;
  gc->SaveClip();
  gc->ClipRect(VRect(0, header, fWidth, detailBottom - header));
  for (sLONG row = fFirstRow; row < last; ++row) {
    const VRect place = GetRowRect(row);
    if (IsRowSelected(row)) {
      gc->SetFillColor(kHighlight);
      gc->FillRect(place);
    }
    // A record opened from the list is being entered: the rows wait until it is done.
    if (suspended || !LoadRow(row)) continue;
    fList->SetCurrentRowIndex(row);
    // The detail's methods prepare each row once its record is loaded.
    if (rowEvents && SendBandEvent(EBand::kDetail, kFormEventDisplayDetail) != 0) rowEvents = false;
    DrawBandObjects(gc, EBand::kDetail, place.GetY() - markers[VFormContext::kHeaderMarker]);
  }
  fList->SetCurrentRowIndex(-1);
  if (events && !rowEvents) fStopEvents = true;
  gc->RestoreClip();
  // The record that was current before the drawing is current again.
  if (fTableContext && !suspended) {
    fTableContext->UnloadRecord(true);
    if (kept >= 0 && kept < GetRowCount()) fTableContext->GotoSelectedRecord(kept, kLoadForList);
  }
  DrawBandObjects(gc, EBand::kFooter, fHeight - markers[VFormContext::kFooterMarker]);
}

void saisierec_list::Invalidate() {
  VWindow window = VWindow::FindByNativeWindow(WindowID(GetNativeWindow()));
  if (!window.IsNull()) window.Invalidate();
}

// --- events -----------------------------------------------------------------------------------------

bool saisierec_list::DispatchListEvent(VEvent* event) {
  if (!event || !AcceptsEvents(event->GetKind() == kEventMouseDown)) return false;
  BeginEventHandling(false);
  bool handled = true;
  switch (event->GetKind()) {
    case kEventKeyDown: HandleListKey(static_cast<VKeyEvent*>(event)); break;
    case kEventMouseDown: HandleListMouseDown(static_cast<VMouseEvent*>(event)); break;
    case kEventMouseWheel:
      // Three rows a step of the wheel.
      ScrollToRow(fFirstRow + sLONG(static_cast<VMouseEvent*>(event)->GetWheelDeltaY()) * 3);
      break;
    default: handled = false; break;
  }
  LeaveEventHandling(false);
  return handled;
}

void saisierec_list::HandleListKey(VKeyEvent* event) {
  const uLONG key = event->GetKeyCode();
  const sLONG count = GetRowCount();
  const sLONG page = std::max<sLONG>(1, GetVisibleRowCapacity() - 1);
  const sLONG current = fSelected.empty() ? -1 : (fAnchor >= 0 ? fAnchor : *fSelected.begin());
  sLONG target = -2;
  switch (key) {
    case kKeyEnter:
    case kKeyReturn:
      finished = true;
      cancelled = false;
      endType = kEndAccept;
      return;
    case kKeyEscape:
      finished = cancelled = true;
      endType = kEndCancel;
      return;
    case kKeyDown: target = current < 0 ? 0 : std::min(count - 1, current + 1); break;
    case kKeyUp: target = current < 0 ? 0 : std::max<sLONG>(0, current - 1); break;
    case kKeyHome: target = 0; break;
    case kKeyEnd: target = count - 1; break;
    case kKeyPageDown: ScrollToRow(fFirstRow + page); return;
    case kKeyPageUp: ScrollToRow(fFirstRow - page); return;
    default: return;
  }
  if (target < 0 || count == 0) return;
  ChangeSelection(target, event->IsShiftKeyDown() && fSelectionMode == 2 ? 2 : 0, true);
  ShowRow(target);
}

void saisierec_list::HandleListMouseDown(VMouseEvent* event) {
  const VPoint& where = event->GetPosition();
  const sLONG row = RowAt(where);
  if (row < 0) {
    // Below the last row: nothing is chosen any more, and the form hears of the click.
    if (where.GetY() >= GetHeaderBottom() && where.GetY() < GetDetailBottom()) {
      ChangeSelection(-1, 0, true);
      CallFormEventMethods(kFormEventClick, nullptr, nullptr, nullptr, false, nullptr, true);
    }
    return;
  }
  if (event->GetClickCount() < 2 || event->IsControlKeyDown()) {
    ClickRow(row, event->IsShiftKeyDown(), event->IsControlKeyDown());
    return;
  }
  ChangeSelection(row, 0, true);
  // The form may look at the record double-clicked before it opens.
  if (TestEventMaskBit(fList->GetFormDefinition()->eventMask, kFormEventDoubleClick) && fTableContext &&
      fTableContext->GotoSelectedRecord(row, kLoadForList)) {
    CallFormEventMethods(kFormEventDoubleClick, nullptr, nullptr, nullptr, false, nullptr, true);
    fTableContext->UnloadRecord(true);
  }
  OpenRow(row);
}

bool saisierec_list::HandleListCloseBox() {
  finished = cancelled = true;
  endType = kEndCancel;
  return true;
}

// --- the list's window ----------------------------------------------------------------------------

namespace {

class VListFormContentView : public VContentView {
 public:
  explicit VListFormContentView(saisierec_list* controller) : fController(controller) {
    SetBackgroundColor(VColor(255, 255, 255));
  }
  void Detach() { fController = nullptr; }
  void DoDraw(VGraphicContext* gc, const VRect& updateRect) override {
    VContentView::DoDraw(gc, updateRect);
    if (fController) fController->DrawList(gc);
  }

 private:
  saisierec_list* fController;
};

}  // namespace

bool RunSelectionList(VQzDatabase* database, VDBLanguageContext* language, VDBTableContext* tableContext,
                      const VCurrentForm& listForm, const VCurrentForm& inputForm, bool modify, sLONG selectionMode) {
  if (!GetWindowServer() || !tableContext || !listForm.HasForm()) return false;
  saisierec_list controller(database, language, tableContext, modify, selectionMode);
  controller.ownerProcess = CurrentProcessNumber();
  controller.SetInputForm(&inputForm);
  if (!controller.LoadListForm(listForm)) return false;
  VFormListContext* list = controller.GetList();
  sWORD formWidth = 0, formHeight = 0;
  list->GetSize(&formWidth, &formHeight);
  const sWORD* markers = list->GetGeometryBlock();
  const sLONG rows = std::clamp(controller.GetRowCount(), kFewestRows, kMostRows);
  const GReal width = std::max<GReal>(formWidth, 200);
  const GReal height = controller.GetHeaderBottom() + rows * controller.GetRowHeight() +
                       (markers[VFormContext::kFooterMarker] - markers[VFormContext::kDetailMarker]);
  std::vector<VRect> screens;
  GetWindowServer()->GetScreenBounds(screens);
  const VRect screen = screens.empty() ? VRect(0, 0, 1024, 768) : screens.front();
  VString title;
  GetTableName(tableContext->GetTableProxy(), title);
  VWindow window = VWindow::Create(EWindowKind::Document,
                                   VRect(screen.GetX() + int((screen.GetWidth() - width) / 2),
                                         screen.GetY() + int((screen.GetHeight() - height) / 3), width, height),
                                   title);
  if (window.IsNull()) return false;
  VWindowStack& stack = VWindowStack::OfProcess(controller.ownerProcess);
  VWindowStack::Entry entry;
  entry.window = window;
  entry.title = title;
  stack.Push(entry);
  controller.windowLevel = stack.GetLevel();
  const WindowID native = window.GetNativeWindow();
  auto view = VRefPtr<VListFormContentView>::Adopt(new VListFormContentView(&controller));
  window.AttachContentView(view.Get());
  controller.SetNativeWindow(sLONG(native));
  SetWindowFormController(native, &controller);
  window.SetCloseHandler([native](VWindow&) { RouteFormWindowEvent(native, nullptr); });
  RegisterProcessController(&controller);
  controller.SetContentSize(window.GetContentRect().GetWidth(), window.GetContentRect().GetHeight());
  if (controller.GetRowCount() > 0 && selectionMode != 0) controller.SelectOnly(0);
  window.Show();
  window.Invalidate();
  window.Update();
  while (!controller.finished) {
    if (!IsFormUserPresent()) {
      controller.finished = controller.cancelled = true;
      break;
    }
    RunFormStep(controller);
    const VRect content = window.GetContentRect();
    controller.SetContentSize(content.GetWidth(), content.GetHeight());
    if (!window.IsNull()) window.Update();
  }
  UnregisterProcessController(&controller);
  SetWindowFormController(native, nullptr);
  view->Detach();
  stack.Remove(window);
  window.Close();
  return !controller.cancelled;
}
