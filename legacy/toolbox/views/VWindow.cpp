#include "legacy/toolbox/views/VWindow.h"

#include <algorithm>
#include <vector>

#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/system/VSystem.h"
#include "legacy/toolbox/views/VClic.h"
#include "legacy/toolbox/views/VFocusMgr.h"
#include "legacy/toolbox/views/VKeySwitch.h"
#include "legacy/toolbox/views/VMouseTracker.h"
#include "legacy/toolbox/dragdrop/VTip.h"
#include "platform/vuzorere/Events.h"
#include "platform/vuzorere/PortDevices.h"
#include "platform/vuzorere/Windows.h"

namespace oldbox {

namespace {

// Created on first use and never freed: windows may go after static destruction begins.
std::vector<VWindow*>& WindowList() {
  static auto* list = new std::vector<VWindow*>;
  return *list;
}

sWORD KindOfDefinition(int16_t code) {
  switch (code) {
    case 1: return 1;
    case 5: return 2;
    case 2: return 3;
    case 3: return 4;
    case 0:
    case 4:
    case 8:
    case 12: return 5;
    default: return 0;
  }
}

int16_t DefinitionOfKind(sWORD kind, bool grow, bool zoom) {
  switch (kind) {
    case 1: return 1;
    case 2: return 5;
    case 3: return 2;
    case 4: return 3;
    case 5: return zoom ? (grow ? 8 : 12) : (grow ? 0 : 4);
    case 6: return 720;
    default: return 2;
  }
}

}  // namespace

// ---- Construction and the window list

void VWindow::Construct() {
  fFocusManager = new VFocusMgr(this);
  fGuardFocusOnClick = true;
}

VWindow::VWindow(VFrame* supervisor, vuzorere::WindowRecord* toolboxWindow) : VView(nullptr) {
  Construct();
  fSupervisor = supervisor;
  fWrapsForeignWindow = true;
  fWindowRecord = toolboxWindow;
  fNativeWindow = vuzorere::GetNativeWindow(toolboxWindow);
  UpdateGlobalPosition(false);
  if (toolboxWindow) {
    fHasCloseBox = toolboxWindow->goAwayFlag;
    fHasZoomBox = toolboxWindow->zoomFlag;
    fKind = KindOfDefinition(toolboxWindow->procID);
  }
  fResizable = fNativeWindow && fNativeWindow->resizableStyle;
  fHasTitleBar = fKind == 0 || fKind == 2 || fKind == 5;
  if (VString* title = GetTitle()) {
    VFrame::SetTitle(*title);
    delete title;
  }
  Link();
}

VWindow::VWindow(VWindowHandler* handler, sWORD kind, bool grow, bool zoom, bool closeBox) : VView(nullptr) {
  Construct();
  CreateToolboxWindow(kind, grow, zoom, closeBox);
  SetHandler(handler);
  Link();
}

VWindow::VWindow(VFrame* supervisor, sWORD kind, bool grow, bool zoom, bool closeBox) : VView(nullptr) {
  Construct();
  fSupervisor = supervisor;
  CreateToolboxWindow(kind, grow, zoom, closeBox);
  Link();
}

void VWindow::CreateToolboxWindow(sWORD kind, bool grow, bool zoom, bool closeBox) {
  fWrapsForeignWindow = false;
  fKind = kind;
  const bool framed = kind == 2 || kind == 5 || kind == 6;
  fHasTitleBar = framed;
  fHasCloseBox = framed && closeBox;
  fResizable = (kind == 5 || kind == 6) && grow;
  fHasZoomBox = (kind == 5 || kind == 6) && zoom;
  const uint8_t noTitle[1] = {0};
  // Off screen until the creator places it.
  fWindowRecord = vuzorere::NewWindow(nullptr, vuzorere::QDRect{-500, -500, -400, -400}, noTitle, true,
                                      DefinitionOfKind(kind, fResizable, fHasZoomBox),
                                      reinterpret_cast<vuzorere::WindowPtr>(-1), fHasCloseBox, this);
  fNativeWindow = vuzorere::GetNativeWindow(fWindowRecord);
  if (fNativeWindow) fNativeWindow->resizableStyle = fResizable;
  UpdateGlobalPosition(false);
  fShown = false;
  if (fWindowRecord) {
    fWindowRecord->paint = [](vuzorere::WindowRecord* record, win32::HDC dc, const vuzorere::QDRect& area) {
      PaintToolboxWindow(record, dc, &area);
    };
    fWindowRecord->closeRequest = [](vuzorere::WindowRecord* record) {
      return record->refCon && static_cast<VWindow*>(record->refCon)->CloseRequested();
    };
    // Made shown, as the layer makes every window; hidden on the window server too until the
    // creator shows it, so that a window never shown is never mapped.
    vuzorere::HideWindow(fWindowRecord);
    vuzorere::SetPort(&fWindowRecord->port);
    vuzorere::ClipRect(fWindowRecord->port.portRect);
  }
}

VWindow::~VWindow() {
  Close();
  delete fPainter;
  fPainter = nullptr;
  if (fFocusManager) {
    if (fFocusManager->GetUserCount() <= 1) delete fFocusManager;
    else fFocusManager->HandleNotify(this, kMsgFocusUsers, nullptr);
    fFocusManager = nullptr;
  }
  Unlink();
  if (!fWrapsForeignWindow) vuzorere::DisposeWindow(fWindowRecord);
  if (fHandler) fHandler->Detach(this);
  delete fNativeTitle;
}

void VWindow::Link() {
  auto& list = WindowList();
  if (VWindow* older = FindWindow(fNativeWindow)) {
    fOlderWindow = older;
    older->fNewerWindow = this;
    list.erase(std::find(list.begin(), list.end(), older));
  }
  list.push_back(this);
}

void VWindow::Unlink() {
  auto& list = WindowList();
  if (fNewerWindow) {
    fNewerWindow->fOlderWindow = fOlderWindow;
    if (fOlderWindow) fOlderWindow->fNewerWindow = fNewerWindow;
  } else if (fOlderWindow) {
    fOlderWindow->fNewerWindow = nullptr;
    list.push_back(fOlderWindow);
  }
  auto at = std::find(list.begin(), list.end(), this);
  if (at != list.end()) list.erase(at);
}

VWindow* VWindow::FindWindow(const void* nativeWindow) {
  for (VWindow* window : WindowList())
    if (window->fNativeWindow == nativeWindow) return window;
  return nullptr;
}

sLONG VWindow::CountWindows() { return sLONG(WindowList().size()); }

VWindow* VWindow::GetWindow(sLONG index) {
  auto& list = WindowList();
  return index >= 1 && index <= sLONG(list.size()) ? list[size_t(index - 1)] : nullptr;
}

void VWindow::SetHandler(VWindowHandler* handler) {
  if (fHandler) fHandler->Detach(this);
  fHandler = handler;
  if (fHandler) fHandler->Attach(this);
}

// ---- Geometry

void VWindow::UpdateGlobalPosition(bool) {
  fWindowX = fWindowY = 0;
  if (!fNativeWindow) return;
  fX = fNativeWindow->x;
  fY = fNativeWindow->y;
  fWidth = fNativeWindow->width;
  fHeight = fNativeWindow->height;
  // The layer's native windows are client areas only: the window manager draws the rest.
  std::fill(std::begin(fMargins), std::end(fMargins), 0);
  fShown = fNativeWindow->visible;
  for (VFrame* child : fChildren) child->UpdateGlobalPosition(false);
}

void VWindow::GetFrameMargins(sLONG& left, sLONG& top, sLONG& right, sLONG& bottom) const {
  left = fMargins[0], right = fMargins[1], top = fMargins[2], bottom = fMargins[3];
}

void VWindow::SetPosition(sLONG x, sLONG y, sLONG mode) {
  if (fWrapsForeignWindow) {
    UpdateGlobalPosition(false);
    return;
  }
  vuzorere::MoveWindow(fWindowRecord, int16_t(x), int16_t(y), false);
  VView::SetPosition(x, y, mode);
  fWindowX = fWindowY = 0;
}

void VWindow::SetSize(sLONG width, sLONG height, sLONG mode) {
  if (fWrapsForeignWindow) {
    UpdateGlobalPosition(false);
    return;
  }
  vuzorere::SizeWindow(fWindowRecord, int16_t(width), int16_t(height), false);
  if (CountChildren() > 1) {
    VView::SetSize(width, height, mode);
    return;
  }
  VFrame::SetSize(width, height, mode);
  // A window with one child makes it fill the window.
  if (VFrame* child = GetChild(1)) {
    child->SetPosition(0, 0, 1);
    child->SetSize(width, height, 1);
  }
}

// ---- Title, visibility, activation

void VWindow::SetTitle(const VString& title) {
  VFrame::SetTitle(title);
  if (!fNativeWindow) return;
  std::u16string text;
  for (sLONG i = 1; i <= title.GetLength() && i <= 255; ++i) text.push_back(char16_t(title.GetCharAt(i)));
  vuzorere::SetNativeWindowText(fNativeWindow, text);
}

VString* VWindow::GetTitle() {
  if (!fNativeWindow) return nullptr;
  auto* text = new VStr<255>;
  const std::u16string& native = fNativeWindow->text;
  text->FromUniBlock(reinterpret_cast<const UniChar*>(native.data()), 0, sLONG(std::min<size_t>(native.size(), 255)));
  return text;
}

void VWindow::SetVisible(bool flag) {
  if (flag == fShown) return;
  VFrame::SetVisible(flag);
  if (flag) {
    vuzorere::ShowWindow(fWindowRecord);
    TakeFocus();
  } else {
    if (fFocused) LoseFocus(nullptr);
    vuzorere::HideWindow(fWindowRecord);
  }
}

bool VWindow::IsActive() const { return fWindowRecord && fWindowRecord->hilited; }

void VWindow::TakeFocus() {
  if (fFocused) return;
  fFocused = true;
  vuzorere::HiliteWindow(fWindowRecord, true);
  if (fFocusManager) fFocusManager->Activate();
  ActivateAll(true);
}

void VWindow::LoseFocus(VFrame*) {
  if (!fFocused) return;
  ActivateAll(false);
  if (fFocusManager) fFocusManager->Deactivate();
  vuzorere::HiliteWindow(fWindowRecord, false);
  fFocused = false;
}

void VWindow::SetEnabled(bool flag) { fEnabled = flag; }

void VWindow::SetFocusManager(VFocusMgr* manager) {
  if (!manager || manager == fFocusManager) return;
  manager->HandleNotify(reinterpret_cast<VFrame*>(fFocusManager), kMsgTakeOverFocusChain, fFocusManager);
  if (fFocusManager) {
    if (fFocusManager->GetUserCount() <= 1) delete fFocusManager;
    else fFocusManager->HandleNotify(this, kMsgFocusUsers, nullptr);
  }
  fFocusManager = manager;
  manager->HandleNotify(this, kMsgFocusUsers, reinterpret_cast<void*>(intptr_t(1)));
}

void VWindow::Close() {
  if (fFocusManager && fFocused) fFocusManager->Deactivate();
  VView::Close();
}

void VWindow::IdleAll(bool mouseDown) {
  if (!mouseDown && fFocused && fFocusManager) fFocusManager->Idle();
  VView::IdleAll(mouseDown);
}

// ---- Notifications and keys

VCommand* VWindow::FindCommand(sLONG number) {
  if (fSupervisor) return fSupervisor->FindCommand(number);
  return fHandler ? fHandler->FindCommand(number) : nullptr;
}

VShortcut* VWindow::FindShortcut(sLONG number) {
  if (fSupervisor) return fSupervisor->FindShortcut(number);
  return fHandler ? fHandler->FindShortcut(number) : nullptr;
}

intptr_t VWindow::Notify(VFrame* sender, sLONG message, void* data) {
  if (message >= kMsgGetFocusManager && message <= kMsgLoseFocus)
    return fFocusManager ? fFocusManager->HandleNotify(sender, message, data) : 0;
  switch (message) {
    case kMsgFrameGoes:
      if (fHoveredFrame == sender) fHoveredFrame = nullptr;
      if (fTextFrame == sender) fTextFrame = nullptr;
      return fFocusManager ? fFocusManager->HandleNotify(sender, message, data) : 0;
    case kMsgDeactivate:
      LoseFocus(nullptr);
      ActivateAll(false);
      return 1;
    case kMsgActivate:
      ActivateAll(true);
      TakeFocus();
      return 1;
    case kMsgIsWindowActive: return fFocused;
    case kMsgHoveredFrame:
      *static_cast<VFrame**>(data) = fHoveredFrame;
      return 1;
    case kMsgDrawSizeBox: return 1;
    case kMsgTextFrameActive: fTextFrame = sender; return 1;
    case kMsgTextFrameInactive: fTextFrame = nullptr; return 1;
    case kMsgGetTextFrame:
      *static_cast<VFrame**>(data) = fTextFrame;
      return 1;
    default: break;
  }
  if (fSupervisor) return fSupervisor->Notify(sender, message, data);
  if (fHandler) return fHandler->HandleNotify(sender, message, data);
  return 0;
}

sLONG VWindow::KeyDown(VKeySwitch& key) {
  return fFocusManager ? fFocusManager->DispatchKey(key, true) : 1;
}

// ---- Mouse

VFrame* VWindow::FindFrameAt(sLONG x, sLONG y) {
  if (!IsVisible()) return nullptr;
  for (auto it = fChildren.rbegin(); it != fChildren.rend(); ++it) {
    VFrame* child = *it;
    if (!child->IsVisible()) continue;
    sLONG cx = child->GetX(), cy = child->GetY();
    if (!child->IsWindow()) child->GetWindowPosition(cx, cy);
    if (VFrame* found = child->FindFrameAt(x - cx, y - cy)) return found;
  }
  return ContainsLocal(x, y) ? this : nullptr;
}

bool VWindow::DispatchClick(VClic& click) {
  if (fGuardFocusOnClick && !click.fButtonUp && fFocusManager) {
    if (VFrame* focus = fFocusManager->GetFocus()) {
      sLONG fx = 0, fy = 0;
      focus->GetWindowPosition(fx, fy);
      const bool inside = focus->GetNativeWindow() == GetNativeWindow() && click.GetX() >= fx &&
                          click.GetY() >= fy && click.GetX() < fx + focus->GetWidth() &&
                          click.GetY() < fy + focus->GetHeight();
      if (!inside && !focus->CanLoseFocus()) return true;
    }
  }
  return VView::DispatchClick(click);
}

void VWindow::DispatchWheel(VClic& click) { DispatchWheelToChild(click); }

void VWindow::TrackMouseOver(VClic& click) {
  // The button is asked last: asking takes a press that came and went since the last question.
  if (fHoveredFrame && fHoveredFrame->TracksStillDown() && VMouseTracker::Get().IsButtonDown()) {
    VClic copy(click);
    sLONG hx = 0, hy = 0;
    fHoveredFrame->GetWindowPosition(hx, hy);
    copy.SetCoords(fLastMouseX - hx, fLastMouseY - hy);
    IdleAll(true);
    fHoveredFrame->DispatchStillDown(copy);
    sLONG mx = 0, my = 0;
    GetMousePosition(mx, my);
    click.SetCoords(mx, my);
  }
  fLastMouseX = click.GetX();
  fLastMouseY = click.GetY();
  VFrame* target = nullptr;
  if (fLastMouseX >= 0 && fLastMouseX <= fWidth && fLastMouseY >= 0 && fLastMouseY <= fHeight)
    target = FindClickTarget(click.GetX(), click.GetY(), false);
  if (!target) {
    if (fHoveredFrame) fHoveredFrame->MouseLeave();
    fHoveredFrame = nullptr;
    return;
  }
  sLONG tx = 0, ty = 0;
  target->GetWindowPosition(tx, ty);
  click.Offset(-tx, -ty);
  if (target == fHoveredFrame) {
    target->MouseOver(click, false);
    return;
  }
  if (fHoveredFrame) fHoveredFrame->MouseLeave();
  fHoveredFrame = target;
  target->MouseOver(click, true);
}

void VWindow::ToggleZoom() {
  if (fZoomed) {
    SetVisible(false);
    SetPosition(fUnzoomed[0], fUnzoomed[1], 1);
    SetSize(fUnzoomed[2] - fUnzoomed[0], fUnzoomed[3] - fUnzoomed[1], 1);
    SetVisible(true);
    fZoomed = false;
    return;
  }
  fUnzoomed[0] = fX, fUnzoomed[1] = fY, fUnzoomed[2] = fX + fWidth, fUnzoomed[3] = fY + fHeight;
  const sLONG right = VSystem::GetScreenRight() + 1, bottom = VSystem::GetScreenBottom() + 1;
  const sLONG left = 10, top = 20 + (fHasTitleBar ? 30 : 10);
  SetVisible(false);
  SetPosition(left, top, 1);
  SetSize(right - 10 - left, bottom - 10 - top, 1);
  SetVisible(true);
  fZoomed = true;
}

// ---- Painter, port, native window

VPainter* VWindow::GetPainter() {
  if (fPainterUseCount > 0) return nullptr;
  if (fPainter) {
    fPainter->Reset();
  } else {
    win32::HDC dc = fWindowRecord ? vuzorere::GetPortDC(&fWindowRecord->port) : nullptr;
    if (!dc) return nullptr;
    fPainter = new VScreenPainter(dc);
  }
  fPainter->SetLook(-1);
  fPainter->SetLook(fLookKind);
  ++fPainterUseCount;
  return fPainter;
}

void VWindow::ReleasePainter() {
  if (fPainterUseCount == 0) return;
  --fPainterUseCount;
  if (fWrapsForeignWindow) {
    delete fPainter;
    fPainter = nullptr;
  } else if (fPainter) {
    fPainter->Reset();
  }
}

// ---- The event loop's part

void VWindow::PaintToolboxWindow(vuzorere::WindowRecord* record, win32::HDC dc, const void*) {
  auto* window = record ? static_cast<VWindow*>(record->refCon) : nullptr;
  if (!window || !dc || FindWindow(&record->native) == nullptr) return;
  window->IdleAll(true);
  VScreenPainter painter(dc);
  painter.SetLook(window->fLookKind);
  painter.BeginOffscreen(window);
  window->Update(painter);
  painter.EndOffscreen(false);
}

namespace {

VClic ClickOf(const vuzorere::EventRecord& e, const VWindow& window) {
  VClic click(e.whereH - window.GetX(), e.whereV - window.GetY(), e.what == vuzorere::mouseUp, sLONG(e.message));
  click.fScreenX = e.whereH;
  click.fScreenY = e.whereV;
  click.fTicks = e.when;
  click.fShift = e.modifiers & vuzorere::shiftKey;
  click.fCommand = e.modifiers & vuzorere::cmdKey;
  click.fOption = e.modifiers & vuzorere::optionKey;
  click.fContext = e.modifiers & vuzorere::controlKey;
  return click;
}

}  // namespace

bool VWindow::ProcessEvent(const vuzorere::EventRecord& e) {
  VWindow* window = e.window ? FindWindow(&e.window->native) : nullptr;
  VTip* tip = VTip::GetProcessTip();
  switch (e.what) {
    case vuzorere::mouseDown: {
      if (tip) tip->SetUserActed(true);
      for (sLONG i = 1; i <= CountWindows(); ++i) GetWindow(i)->IdleAll(true);
      if (!window) return false;
      if (!window->IsWindowActive()) {
        window->TakeFocus();
        return true;
      }
      vuzorere::WindowPtr hit = nullptr;
      const int16_t part = vuzorere::FindWindow(e.whereH, e.whereV, &hit);
      if (window->IsResizable() && part == vuzorere::inGrow && hit == e.window) {
        window->TrackSizeBox(e.whereH, e.whereV);
        return true;
      }
      if (part == vuzorere::inDrag && hit == e.window) {
        DragWindow(window);
        return true;
      }
      VClic click = ClickOf(e, *window);
      window->DispatchClick(click);
      return true;
    }
    case vuzorere::mouseUp: {
      if (tip) tip->SetUserActed(true);
      if (!window) return false;
      VClic click = ClickOf(e, *window);
      window->DispatchClick(click);
      return true;
    }
    case vuzorere::keyDown:
    case vuzorere::autoKey: {
      if (tip) tip->SetUserActed(true);
      // The active window takes keys; without one, the window the key came from.
      VWindow* target = nullptr;
      for (sLONG i = 1; i <= CountWindows() && !target; ++i)
        if (GetWindow(i)->IsWindowActive()) target = GetWindow(i);
      if (!target) target = window;
      if (!target) return false;
      auto character = UniChar(e.message >> 16);
      const auto code = sWORD(uBYTE(e.message >> 8));
      // A letter typed with Control comes as its control character (the keys that have their own
      // code carry it): frames see the letter with the command key, as the toolbox's command
      // keys are.
      const bool controlLetter = character >= 1 && character <= 26 && code == 0;
      if (controlLetter) character = UniChar('a' + character - 1);
      VKeySwitch key(character >= 32 && (character < 127 || character > 159) ? character : 0, code,
                     controlLetter || (e.modifiers & vuzorere::cmdKey), e.modifiers & vuzorere::optionKey,
                     e.modifiers & vuzorere::shiftKey);
      target->KeyDown(key);
      return true;
    }
    case vuzorere::wheelEvt: {
      if (!window) return false;
      VClic click = ClickOf(e, *window);
      click.fWheel = sWORD(-intptr_t(e.message));  // notches away from the user are positive
      window->DispatchWheel(click);
      return true;
    }
    case vuzorere::activateEvt:
      if (!window) return false;
      window->Notify(window, (e.modifiers & vuzorere::activeFlag) ? kMsgActivate : kMsgDeactivate, nullptr);
      return true;
    case vuzorere::nullEvent: {
      if (!window) return false;
      VClic click = ClickOf(e, *window);
      window->TrackMouseOver(click);
      return true;
    }
    default: return false;
  }
}

void VWindow::TrackSizeBox(sLONG startX, sLONG startY) {
  VMouseTracker& tracker = VMouseTracker::Get();
  const sLONG width = fWidth, height = fHeight;
  sLONG mx = startX, my = startY;
  while (tracker.IsButtonDown() && !tracker.QuitOrdered()) {
    tracker.GetMouse(mx, my);
    tracker.Pass();
  }
  tracker.GetMouse(mx, my);
  // Never smaller than the size box itself.
  const sLONG newWidth = std::max<sLONG>(width + mx - startX, 32), newHeight = std::max<sLONG>(height + my - startY, 32);
  if (newWidth != width || newHeight != height) SetSize(newWidth, newHeight, 1);
}

void VWindow::DragWindow(VWindow* window) {
  if (!window) return;
  VMouseTracker& tracker = VMouseTracker::Get();
  if (!tracker.IsControlDown()) window->TakeFocus();
  if (!tracker.IsButtonDown()) return;
  sLONG startX = 0, startY = 0;
  tracker.GetMouse(startX, startY);
  sLONG mx = startX, my = startY;
  while (tracker.IsButtonDown() && !tracker.QuitOrdered()) {
    tracker.Pass();
    tracker.GetMouse(mx, my);
  }
  // Dropped off the screens (without a window server, off the screen the toolbox is given): the
  // drag ended outside its limits.
  const bool onScreen = VSystem::CountScreens() > 0 ? VSystem::FindScreenAt(mx, my) >= 0
                                                    : mx >= 0 && my >= 0 && mx <= VSystem::GetScreenRight() &&
                                                          my <= VSystem::GetScreenBottom();
  if (!onScreen) return;
  if (mx != startX || my != startY) window->SetPosition(window->GetX() + mx - startX, window->GetY() + my - startY, 1);
}

sLONG VWindow::ProcessPendingEvents(sLONG timeoutMs) {
  vuzorere::PumpWindowEvents(timeoutMs);
  sLONG handled = 0;
  vuzorere::EventRecord e;
  while (vuzorere::GetNextEvent(vuzorere::everyEvent, &e)) handled += ProcessEvent(e);
  for (sLONG i = 1; i <= CountWindows(); ++i) GetWindow(i)->IdleAll(false);
  return handled;
}

bool VWindow::ProcessPendingKey() {
  vuzorere::EventRecord e;
  if (!vuzorere::GetNextEvent(uint16_t(1u << vuzorere::keyDown | 1u << vuzorere::autoKey), &e)) return false;
  ProcessEvent(e);
  return true;
}

void* VWindow::GetPort() { return fWindowRecord ? &fWindowRecord->port : nullptr; }

void* VWindow::GetNativeWindow() { return fNativeWindow; }

}  // namespace oldbox
