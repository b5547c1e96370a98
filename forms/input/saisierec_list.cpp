#include "forms/input/saisierec_list.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <cmath>
#include <vector>

#include "app/base/VWindowStack.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBTableContext.h"
#include "database/VNamedSet.h"
#include "design/VCurrentForm.h"
#include "forms/VFormListContext.h"
#include "forms/input/EditListRow.h"
#include "forms/input/InputForms.h"
#include "forms/input/VQzEventDispatcher.h"
#include "forms/objects/FormObjectEvents.h"
#include "forms/objects/FormObjectPasses.h"
#include "forms/records/VFormRecords.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VSystem.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/winsys/WindowServer.h"
#include "platform/winsys/WindowServerKeys.h"
#include "runtime/QzProcessAPI.h"

using namespace nexa;

namespace {

// A list window shows at least this many rows, and at most this many before it scrolls.
constexpr sLONG kFewestRows = 3;
constexpr sLONG kMostRows = 15;
// Rows a step of the wheel scrolls.
constexpr sLONG kWheelRows = 3;

}  // namespace

saisierec_list::saisierec_list(VQzDatabase* database, VDBLanguageContext* context, VDBTableContext* tableContext,
                               bool modify, sLONG selectionMode)
    : saisierec(database, context, tableContext ? tableContext->GetTableProxy() : nullptr, 1),
      fList(std::make_unique<VFormListContext>(database, context, tableContext ? tableContext->GetTableProxy() : nullptr,
                                               1)),
      fTableContext(tableContext) {
  SetFormContext(fList.get());
  SetOwnListContext(fList.get());
  fList->SetInputController(this);
  fList->SetTableContext(tableContext);
  fList->selectionMode = selectionMode;
  fList->doubleClickAction =
      modify ? VFormListContext::kActionOpenForModification : VFormListContext::kActionOpenReadOnly;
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

sLONG saisierec_list::GetRowCount() const { return fList->GetRecordCount(); }

sLONG saisierec_list::GetFirstVisibleRow() const { return sLONG(fList->GetVerticalScroll() / fList->GetRowHeight()); }

sLONG saisierec_list::GetVisibleRowCapacity() const {
  return std::max<sLONG>(1, sLONG(std::ceil(fList->GetDetailBandRect().GetHeight() / fList->GetRowHeight())));
}

bool saisierec_list::IsRowSelected(sLONG row) const { return fList->IsRowSelected(row); }

sLONG saisierec_list::GetRowLoadCount() const { return fList->GetRowLoadCount(); }

// --- events -----------------------------------------------------------------------------------------

bool saisierec_list::DispatchListEvent(VEvent* event) {
  if (!event || !AcceptsEvents(event->GetKind() == kEventMouseDown)) return false;
  BeginEventHandling(false);
  bool handled = true;
  switch (event->GetKind()) {
    case kEventKeyDown: HandleListKey(static_cast<VKeyEvent*>(event)); break;
    case kEventMouseDown: {
      auto* mouse = static_cast<VMouseEvent*>(event);
      VListMouse press;
      press.where = mouse->GetPosition();
      press.clicks = mouse->GetClickCount();
      press.shift = mouse->IsShiftKeyDown();
      press.control = mouse->IsControlKeyDown();
      // The header's and footer's objects, and those of a row entered in place, take their own.
      if (!fList->MouseDown(press)) HandleMouseDown(mouse);
      break;
    }
    case kEventMouseUp: HandleMouseUp(static_cast<VMouseEvent*>(event)); break;
    case kEventMouseWheel:
      fList->SetVerticalScroll(
          fList->GetVerticalScroll() +
              sLONG(static_cast<VMouseEvent*>(event)->GetWheelDeltaY() * kWheelRows * fList->GetRowHeight()),
          true, false);
      break;
    default: handled = false; break;
  }
  LeaveEventHandling(false);
  return handled;
}

void saisierec_list::HandleListKey(VKeyEvent* event) {
  const uLONG key = event->GetKeyCode();
  if (fList->GetEnteredRow() >= 0) {
    // A row entered in place: its objects take the keys; Escape leaves it as it was, Enter
    // saves it.
    if (key == kKeyEscape || key == kKeyEnter) {
      if (key == kKeyEscape) fList->CancelPendingEntry(0);
      else fList->LeaveRow(true);
      return;
    }
    HandleKeyDown(event);
    return;
  }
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
    default: break;
  }
  const VString& text = event->GetText();
  fList->KeyDown(key, text.IsEmpty() ? UniChar(0) : text.View()[0], event->IsShiftKeyDown(),
                 VSystem::GetCurrentTicks());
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
  explicit VListFormContentView(VFormListContext* list) : fList(list) { SetBackgroundColor(VColor(255, 255, 255)); }
  void Detach() { fList = nullptr; }
  // What the list marked to draw again goes to the window: never the whole of it for a row.
  void InvalidateFromList() {
    if (!fList) return;
    UpdateFormObjects(*fList);
    VRect invalid = fList->TakeInvalidRect();
    if (invalid.IsEmpty()) return;
    invalid.NormalizeToInt();
    InvalidateRect(invalid);
  }
  void DoDraw(VGraphicContext* gc, const VRect& updateRect) override {
    VContentView::DoDraw(gc, updateRect);
    if (fList) fList->DrawList(gc, updateRect, true, false);
  }

 private:
  VFormListContext* fList;
};

}  // namespace

void InstallListForms() { VFormListContext::SetRowEditor(EditListRow); }

bool RunSelectionList(VQzDatabase* database, VDBLanguageContext* language, VDBTableContext* tableContext,
                      const VCurrentForm& listForm, const VCurrentForm& inputForm, bool modify, sLONG selectionMode) {
  if (!GetWindowServer() || !tableContext || !listForm.HasForm()) return false;
  saisierec_list controller(database, language, tableContext, modify, selectionMode);
  controller.ownerProcess = CurrentProcessNumber();
  controller.SetInputForm(&inputForm);
  VFormListContext* list = controller.GetList();
  list->detailForm.Set(const_cast<VCurrentForm*>(&inputForm));
  if (!controller.LoadListForm(listForm)) return false;
  sWORD formWidth = 0, formHeight = 0;
  list->GetSize(&formWidth, &formHeight);
  const sLONG rows = std::clamp(controller.GetRowCount(), kFewestRows, kMostRows);
  const GReal width = std::max<GReal>(formWidth, 200);
  const GReal height = std::max(0, list->GetMarker(VFormContext::kHeaderMarker)) + rows * list->GetRowHeight() +
                       (list->GetMarker(VFormContext::kFooterMarker) - list->GetMarker(VFormContext::kDetailMarker));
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
  auto view = VRefPtr<VListFormContentView>::Adopt(new VListFormContentView(list));
  window.AttachContentView(view.Get());
  controller.SetNativeWindow(sLONG(native));
  SetWindowFormController(native, &controller);
  window.SetCloseHandler([native](VWindow&) { RouteFormWindowEvent(native, nullptr); });
  RegisterProcessController(&controller);
  auto fitWindow = [&] {
    const VRect content = window.GetContentRect();
    list->SetFrameSize(content.GetWidth(), content.GetHeight());
  };
  fitWindow();
  // The table's user set is the process's "UserSet": what the methods put in it shows chosen,
  // and what the user chooses they read back.
  if (VUserSet* chosen = tableContext->GetUserSet(true)) StoreNamedSet(language, kSetKind_Process, chosen);
  // The rows chosen before (the user set, the current record) show chosen.
  list->SyncWithSelection();
  window.Show();
  window.Invalidate();
  window.Update();
  while (!controller.finished) {
    if (!IsFormUserPresent()) {
      controller.finished = controller.cancelled = true;
      break;
    }
    RunFormStep(controller);
    if (window.IsNull()) break;
    const VRect before = list->GetFrameRect();
    fitWindow();
    list->CheckPendingClick(VSystem::GetMilliseconds());
    list->SyncWithSelection();
    if (list->GetFrameRect() != before) window.Invalidate();
    view->InvalidateFromList();
    window.Update();
  }
  list->LeaveRow(!controller.cancelled);
  UnregisterProcessController(&controller);
  SetWindowFormController(native, nullptr);
  view->Detach();
  stack.Remove(window);
  window.Close();
  return !controller.cancelled;
}
