#include "legacy/toolbox/docking/VToolBarWindow.h"

#include <algorithm>

#include "legacy/toolbox/docking/VBarItems.h"
#include "legacy/toolbox/docking/VDockView.h"
#include "legacy/toolbox/docking/VToolBar.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/engine/VTask.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/system/VSystem.h"
#include "legacy/toolbox/views/VClic.h"
#include "platform/pictor/VRect.h"

namespace oldbox {

namespace {

// Docking messages: the bar acts on them at its idle time, after the window is gone.
bool DocksBack(sLONG message) {
  return message == kMsgCloseRequest || message == kCommandHideBar || message == kCommandDockBar;
}

}  // namespace

VToolBarWindow::VToolBarWindow(VToolBar* bar) : VWindow(bar, 6, true, false, true), fToolBar(bar) {}

VToolBarWindow::~VToolBarWindow() = default;

bool VToolBarWindow::IsForwarded(sLONG message) {
  if (message >= 1) return message != 209;
  return message == kMsgRequestFocus || message == kMsgTakeFocus || message == kMsgLoseFocus ||
         message == kMsgCloseRequest;
}

intptr_t VToolBarWindow::Notify(VFrame* sender, sLONG message, void* data) {
  if (!IsForwarded(message)) return fToolBar->Notify(sender, message, data);
  if (CurrentEngineProcess() == fToolBar->GetOwnerProcess()) {
    // The bar's own process: it answers at once, but docking waits for its idle time since it
    // deletes this window.
    if (DocksBack(message)) return fToolBar->PostMessage(sender, message, data);
    return fToolBar->Notify(sender, message, data);
  }
  return fToolBar->ExchangeMessage(sender, message, data);
}

bool VToolBarWindow::DispatchClick(VClic& click) {
  Notify(this, -993, nullptr);
  return VWindow::DispatchClick(click);
}

// ---- The bar's floating side

void VToolBar::Float(sLONG x, sLONG y) {
  VDockView* dock = GetDock();
  if (fDockSide == kDockFloating && fFloatingWindow) return;
  if (!dock) return;
  VFloaterTask* task = dock->GetFloaterTask();
  if (!task) return;
  fPreviousSide = fDockSide;
  fPreviousX = fX;
  fPreviousY = fY;
  fDockSide = kDockFloating;
  VView::SetPosition(x, y, 0);
  auto* window = new VToolBarWindow(this);
  fFloatingWindow = window;
  if (VFocusMgr* focus = GetFocusManager()) window->SetFocusManager(focus);
  task->AddWindow(window);
  VToolBar* copy = nullptr;
  {
    VComputingPainter measuring;
    copy = NewFloatingCopy(window, &measuring, task->GetProcess());
  }
  copy->fHasGrip = 0;
  copy->SetDockSide(kDockFloating);
  fWidth = 0;
  copy->SetSize(0, 0, 0);
  // No larger than the screen: what lies past it is never seen, and the window's drawing keeps a
  // bitmap of its whole size.
  nexa::VRect screen;
  VSystem::GetMainScreenRect(screen);
  const sLONG w = std::min(copy->GetWidth(), std::max<sLONG>(sLONG(screen.GetWidth()) + 1, 24));
  const sLONG h = std::min(copy->GetHeight(), std::max<sLONG>(sLONG(screen.GetHeight()) + 1, 24));
  if (VString* title = copy->GetTitle(); title && title->GetLength() > 0) window->SetTitle(*title);
  window->SetPosition(x, y, 0);
  window->SetSize(w, h, 0);
  copy->SetPosition(0, 0, 0);
  copy->Layout();
  copy->VView::SetVisible(true);
  window->SetVisible(true);
  VView::SetVisible(false);
  SetHidden(true);
  task->Wake();
}

VToolBar* VToolBar::NewFloatingCopy(VView* parent, VPainter* painter, sLONG process) {
  return new VToolBar(parent, painter, this, process);
}

void VToolBar::CloseFloatingWindow() {
  if (!fFloatingWindow || !fParent) return;
  VToolBarWindow* window = fFloatingWindow;
  fFloatingWindow = nullptr;
  if (VDockView* dock = GetDock())
    if (VFloaterTask* task = dock->GetFloaterTaskRef()) task->RemoveWindow(window);
  window->Close();
  delete window;
}

intptr_t VToolBar::PostMessage(VFrame* sender, sLONG message, void* data) {
  if (fPendingMessage) return 0;
  fPendingMessage = new VBarMessage{sender, message, data ? data : MessageData(fResourceID), 0, false, false};
  return 1;
}

intptr_t VToolBar::ExchangeMessage(VFrame* sender, sLONG message, void* data) {
  VEngine* engine = VEngine::Get();
  if (engine) engine->YieldUntil([&] { return fBusyCount == 0; }, VEngine::kNoTimeLimit);
  ++fBusyCount;
  auto* pending = new VBarMessage{sender, message, data ? data : MessageData(fResourceID), 0, false, true};
  fPendingMessage = pending;
  if (engine) engine->YieldUntil([&] { return pending->answered; }, VEngine::kNoTimeLimit);
  const intptr_t answer = pending->answer;
  delete pending;
  --fBusyCount;
  return answer;
}

void VToolBar::Idle(bool) {
  if (!fPendingMessage || fDockSide != kDockFloating || !fParent) return;
  VBarMessage* pending = fPendingMessage;
  fPendingMessage = nullptr;
  const sLONG number = pending->message;
  if (number != kCommandHideBar && number != kCommandDockBar)
    pending->answer = fParent->Notify(pending->sender, number, pending->data);
  pending->answered = true;
  // Nobody waits for a message posted from the bar's own process.
  if (!pending->waited) delete pending;
  ++fBusyCount;
  if (VEngine* engine = VEngine::Get())
    engine->YieldUntil([&] { return fBusyCount <= 1; }, VEngine::kNoTimeLimit);
  --fBusyCount;
  if (!DocksBack(number)) return;
  VDockView* dock = GetDock();
  CloseFloatingWindow();
  if (!dock) return;
  dock->RemoveBar(this, false);
  if (number == kCommandDockBar) SetVisible(true);
  dock->AddBar(this, fPreviousSide, fPreviousX, fPreviousY, false);
  Notify(this, kMsgBarsChanged, nullptr);
}

}  // namespace oldbox
