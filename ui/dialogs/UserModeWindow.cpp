#include "ui/dialogs/UserModeWindow.h"

#include <string>
#include <vector>

#include "forms/VFormListContext.h"
#include "forms/input/VQzEventDispatcher.h"
#include "forms/objects/FormObjectPasses.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VMenuBar.h"
#include "platform/fenestra/VScrollBar.h"
#include "platform/fenestra/VView.h"
#include "platform/pictor/VAffineTransform.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/winsys/WindowServer.h"
#include "platform/winsys/WindowServerKeys.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "ui/DesignMenus.h"

using namespace nexa;

namespace {

constexpr GReal kBarHeight = VMenuBar::kHeight;
constexpr GReal kAcrossBarHeight = 15;
constexpr GReal kDefaultWidth = 520, kDefaultHeight = 320;
const char kItemPrefix[] = "usermode:";

}  // namespace

class VUserModeMenuDelegate : public IMenuDelegate {
 public:
  explicit VUserModeMenuDelegate(sLONG process) : fProcess(process) {}
  void DoMenuItemChosen(VMenuItem* item) override {
    const MenuCommand command = item ? ShownMenuItemCommand(*item, kItemPrefix) : 0;
    if (command == 0) return;
    sLONG parameter = 0, flag = 0;
    if (const uLONG action = GetActionForMenuCommand(command, parameter, flag))
      PostCommandToProcess(fProcess, action, parameter, 0);
  }

 private:
  sLONG fProcess;
};

class VUserModeContentView : public VContentView {
 public:
  VUserModeContentView() { SetBackgroundColor(VColor(255, 255, 255)); }
  void SetList(VFormListContext* list) { fList = list; }
  void SetPlaceholder(VFormContext* form) { fPlaceholder = form; }
  void DoDraw(VGraphicContext* gc, const VRect& updateRect) override {
    VContentView::DoDraw(gc, updateRect);
    if (!fList && fPlaceholder) {
      gc->SaveContext();
      VAffineTransform transform;
      gc->GetTransform(transform);
      transform.Translate(0, kBarHeight);
      gc->SetTransform(transform);
      DrawFormObjects(*fPlaceholder, gc);
      gc->RestoreContext();
    }
    if (!fList) return;
    gc->SaveContext();
    VAffineTransform transform;
    gc->GetTransform(transform);
    transform.Translate(0, kBarHeight);
    gc->SetTransform(transform);
    VRect area = updateRect;
    area.Offset(0, -kBarHeight);
    fList->DrawList(gc, area, true, false);
    gc->RestoreContext();
  }

 protected:
  ~VUserModeContentView() override = default;

 private:
  VFormListContext* fList = nullptr;
  VFormContext* fPlaceholder = nullptr;
};

VUserModeFormContext::VUserModeFormContext(VQzDatabase* database, VDBLanguageContext* context, VDBTableContext* table)
    : saisierec_list(database, context, table, true, 2) {
  ownerProcess = CurrentProcessNumber();
  outsideStack = true;
}

VUserModeFormContext::~VUserModeFormContext() = default;

VUserModeWindow::VUserModeWindow(sLONG process)
    : fProcess(process), fDelegate(std::make_unique<VUserModeMenuDelegate>(process)) {}

VUserModeWindow::~VUserModeWindow() { Close(); }

bool VUserModeWindow::Open(const VString& title) {
  if (!GetWindowServer()) return false;
  std::vector<VRect> screens;
  GetWindowServer()->GetScreenBounds(screens);
  const VRect screen = screens.empty() ? VRect(0, 0, 1024, 768) : screens.front();
  return Open(title, VRect(screen.GetX() + 40, screen.GetY() + 40, kDefaultWidth, kDefaultHeight), false);
}

bool VUserModeWindow::Open(const VString& title, const VRect& bounds, bool closes) {
  if (!GetWindowServer()) return false;
  fCloses = closes;
  fClosedByUser = false;
  fWindow = VWindow::Create(EWindowKind::Document, bounds, title);
  if (fWindow.IsNull()) return false;
  fNative = fWindow.GetNativeWindow();
  fView = VRefPtr<VUserModeContentView>::Adopt(new VUserModeContentView());
  fWindow.AttachContentView(fView.Get());
  auto bar = VRefPtr<VMenuBar>::Adopt(new VMenuBar(fWindow.GetContentRect().GetWidth()));
  bar->SetName(VString("User"));
  bar->SetDelegate(fDelegate.get());
  fView->AddChild(bar.Get());
  fAcross = VRefPtr<VScrollBar>::Adopt(new VScrollBar(VRect(), false));
  fAcross->SetName(VString("sbAcross"));
  fAcross->SetVisible(false);
  fAcross->SetAction([this](sLONG value) {
    if (!fList || fWindow.IsNull()) return;
    fList->GetList()->SetHorizontalScroll(value, false, false);
    fWindow.Invalidate();
  });
  fView->AddChild(fAcross.Get());
  // The close box hides the user-mode window: it lives as long as the user mode. A window that
  // closes is only marked here; its owner closes it outside the window's own call.
  fWindow.SetCloseHandler([this](VWindow& window) {
    fClosedByUser = fCloses;
    window.Hide();
  });
  fWindow.Show();
  fWindow.Invalidate();
  fWindow.Update();
  return true;
}

void VUserModeWindow::Close() {
  if (fWindow.IsNull()) return;
  SetList(nullptr);
  SetPlaceholder(nullptr);
  fWindow.Close();
  fWindow = VWindow();
  fView = nullptr;
}

void VUserModeWindow::SetTitle(const VString& title) {
  if (!fWindow.IsNull() && fWindow.GetTitle() != title) fWindow.SetTitle(title);
}

VMenuBar* VUserModeWindow::GetMenuBar() const { return fWindow.IsNull() ? nullptr : VMenuBar::FindInWindow(fWindow); }

void VUserModeWindow::RebuildMenuBar() {
  VMenuBar* shown = GetMenuBar();
  VQzMenuBar* bar = GetBuiltInMenuBar(1);
  if (!shown || !bar) return;
  FillShownMenuBar(*shown, *bar, kItemPrefix);
}

void VUserModeWindow::SetList(VUserModeFormContext* list) {
  if (fList && fNative) SetWindowFormController(fNative, nullptr);
  fList = list;
  if (fView) fView->SetList(list ? list->GetList() : nullptr);
  if (list) {
    list->SetNativeWindow(sLONG(fNative));
    SetWindowFormController(fNative, list);
    FitList();
    list->GetList()->SyncWithSelection();
  }
  if (!fWindow.IsNull()) fWindow.Invalidate();
}

void VUserModeWindow::SetPlaceholder(VFormContext* form) {
  fPlaceholder = form;
  if (fView) fView->SetPlaceholder(form);
  if (!fWindow.IsNull()) fWindow.Invalidate();
}

void VUserModeWindow::FitList() {
  if (fWindow.IsNull()) return;
  const VRect content = fWindow.GetContentRect();
  VFormListContext* list = fList ? fList->GetList() : nullptr;
  sLONG formWidth = 0;
  if (list) list->GetContentSize(&formWidth, nullptr);
  // A list form wider than the window scrolls across, by a bar along the window's bottom.
  const bool across = formWidth > content.GetWidth();
  if (fAcross) {
    fAcross->SetBounds(VRect(0, content.GetHeight() - kAcrossBarHeight, content.GetWidth(), kAcrossBarHeight));
    fAcross->SetRange(across ? sLONG(formWidth - content.GetWidth()) : 0, sLONG(content.GetWidth()));
    fAcross->SetVisible(across);
  }
  if (!list) return;
  if (!across) list->SetHorizontalScroll(0, false, false);
  list->SetFrameSize(content.GetWidth(),
                     std::max<GReal>(0, content.GetHeight() - kBarHeight - (across ? kAcrossBarHeight : 0)));
}

bool VUserModeWindow::HandleAcrossBarEvent(VMouseEvent* mouse) {
  if (!fAcross || !fAcross->IsVisible()) return false;
  VPoint where = mouse->GetPosition();
  const VRect bar = fAcross->GetBounds();
  const uLONG kind = mouse->GetKind();
  if (kind == kEventMouseDown && !bar.HitTest(where)) return false;
  if (kind != kEventMouseDown && !fAcrossTracked) return false;
  where.Offset(-bar.GetX(), -bar.GetY());
  if (kind == kEventMouseDown) {
    fAcrossTracked = true;
    fAcross->DoMouseDown(where, mouse);
  } else if (kind == kEventMouseUp) {
    fAcrossTracked = false;
    fAcross->DoMouseUp(where, mouse);
  } else if (kind == kEventMouseMoved) {
    fAcross->DoMouseMoved(where, mouse);
  }
  return true;
}

void VUserModeWindow::Refresh() {
  if (fWindow.IsNull()) return;
  if (VMenuBar* bar = GetMenuBar()) {
    const GReal width = fWindow.GetContentRect().GetWidth();
    if (bar->GetBounds().GetWidth() != width) bar->SetBounds(VRect(0, 0, width, kBarHeight));
  }
  if (fList) {
    VFormListContext* list = fList->GetList();
    const VRect before = list->GetFrameRect();
    FitList();
    UpdateFormObjects(*list);
    VRect invalid = list->TakeInvalidRect();
    if (list->GetFrameRect() != before) fWindow.Invalidate();
    if (!invalid.IsEmpty()) {
      invalid.Offset(0, kBarHeight);
      invalid.NormalizeToInt();
      fView->InvalidateRect(invalid);
    }
  }
  fWindow.Update();
}

bool VUserModeWindow::HandleBarEvent(VQzEvent* event) {
  auto* windowEvent = dynamic_cast<VQzFormWindowEvent*>(event);
  VEvent* toolbox = windowEvent ? windowEvent->GetToolboxEvent() : nullptr;
  VMenuBar* bar = GetMenuBar();
  if (!toolbox || !bar) return false;
  if (windowEvent->GetNativeWindow() != fNative || toolbox->GetKind() != kEventMouseDown) return false;
  auto* mouse = static_cast<VMouseEvent*>(toolbox);
  const VPoint where = mouse->GetPosition();
  if (where.GetY() >= kBarHeight) return false;
  bar->DoMouseDown(where, mouse);
  return true;
}

bool VUserModeWindow::HandleEvent(VQzEvent* event) {
  auto* windowEvent = dynamic_cast<VQzFormWindowEvent*>(event);
  if (!windowEvent || windowEvent->GetNativeWindow() != fNative || fWindow.IsNull()) return false;
  if (windowEvent->GetActivation()) return true;
  VEvent* toolbox = windowEvent->GetToolboxEvent();
  if (!toolbox) {
    fClosedByUser = fCloses;
    Hide();
    return true;
  }
  VMenuBar* bar = GetMenuBar();
  switch (toolbox->GetKind()) {
    case kEventKeyDown: {
      auto* key = static_cast<VKeyEvent*>(toolbox);
      if (bar && bar->DoShortcut(key)) return true;
      // The list never ends here: Enter, Return and Escape end nothing but a row entered in place.
      const uLONG code = key->GetKeyCode();
      const bool entering = fList && fList->GetList()->HasPendingEntry();
      if (!entering && (code == kKeyEnter || code == kKeyReturn || code == kKeyEscape)) return true;
      if (fList) fList->DispatchListEvent(toolbox);
      return true;
    }
    case kEventMouseDown:
    case kEventMouseUp:
    case kEventMouseMoved:
    case kEventMouseWheel: {
      auto* mouse = static_cast<VMouseEvent*>(toolbox);
      VPoint where = mouse->GetPosition();
      if (toolbox->GetKind() == kEventMouseDown && where.GetY() < kBarHeight) {
        if (bar) bar->DoMouseDown(where, mouse);
        return true;
      }
      if (toolbox->GetKind() != kEventMouseWheel && HandleAcrossBarEvent(mouse)) return true;
      if (!fList) return true;
      where.Offset(0, -kBarHeight);
      auto shifted = VRefPtr<VMouseEvent>::Adopt(
          VMouseEvent::Create(toolbox->GetKind(), where, mouse->GetButton(), toolbox->GetModifiers(),
                              mouse->GetClickCount(), fNative, toolbox->GetTime()));
      fList->DispatchListEvent(shifted.Get());
      // A row opened for modification ends as the list's record; the list stays.
      fList->finished = fList->cancelled = false;
      return true;
    }
    default: return true;
  }
}

void VUserModeWindow::Select() {
  if (fWindow.IsNull()) return;
  fWindow.Show();
  fWindow.Raise();
}

void VUserModeWindow::Hide() {
  if (!fWindow.IsNull()) fWindow.Hide();
}

void VUserModeWindow::GetContentSize(sLONG& width, sLONG& height) const {
  const VRect content = fWindow.IsNull() ? VRect() : fWindow.GetContentRect();
  width = sLONG(content.GetWidth());
  height = sLONG(std::max<GReal>(0, content.GetHeight() - kBarHeight));
}

void VUserModeWindow::SetContentSize(sLONG width, sLONG height) {
  if (fWindow.IsNull()) return;
  VRect bounds = fWindow.GetBounds();
  bounds.SetWidth(width);
  bounds.SetHeight(height + kBarHeight);
  fWindow.SetBounds(bounds);
  FitList();
  fWindow.Invalidate();
}
