#include "platform/winsys/VHeadlessWindowServer.h"

#include <utility>

#include <chrono>

#include "platform/fundus/VSystem.h"
#include "platform/winsys/WindowServerKeys.h"

namespace nexa {

VHeadlessWindowServer::VHeadlessWindowServer(sLONG screenWidth, sLONG screenHeight)
    : fScreenWidth(screenWidth), fScreenHeight(screenHeight) {}

VHeadlessWindowServer::~VHeadlessWindowServer() = default;

WindowID VHeadlessWindowServer::CreateWindow(EWindowKind kind, const VRect& bounds, const VString& title,
                                             WindowID parent) {
  WindowRecord* record = NewRecord(kind, bounds, title, parent);
  return record ? record->id : 0;
}

void VHeadlessWindowServer::DestroyWindow(WindowID window) {
  if (!Find(window)) return;
  const bool wasActive = fActive == window;
  if (fPointerWindow == window) fPointerWindow = 0;
  fCursorImages.erase(window);
  fInputSpots.erase(window);
  DeleteRecord(window);
  if (wasActive) {
    fActive = 0;
    SetActive(FocusWindow());
  }
}

WindowID VHeadlessWindowServer::FocusWindow() const {
  for (WindowID id : fStack) {
    const WindowRecord* r = Find(id);
    if (r && r->visible && (r->kind == EWindowKind::Document || r->kind == EWindowKind::Dialog)) return id;
  }
  return 0;
}

void VHeadlessWindowServer::SetActive(WindowID window) {
  if (window == fActive) return;
  if (fActive && Find(fActive)) PushEvent(MakeEvent(EWSEventType::Deactivated, fActive));
  fActive = window;
  if (fActive) PushEvent(MakeEvent(EWSEventType::Activated, fActive));
}

void VHeadlessWindowServer::ShowWindow(WindowID window, bool show) {
  WindowRecord* r = Find(window);
  if (!r || r->visible == show) return;
  r->visible = show;
  if (show) {
    MoveToFront(window);
    // The whole window is shown the first time.
    r->surface->AddDamage(VRegion(0, 0, r->surface->GetPixelWidth(), r->surface->GetPixelHeight()));
  } else if (fCapture == window) {
    // As a display ends the grab of a window it unmaps: the mouse is not kept by a hidden window.
    fCapture = 0;
  }
  SetActive(FocusWindow());
}

void VHeadlessWindowServer::SetWindowBounds(WindowID window, const VRect& bounds) {
  if (WindowRecord* r = Find(window)) ApplyBounds(*r, bounds);
}

void VHeadlessWindowServer::SetWindowTitle(WindowID window, const VString& title) {
  if (WindowRecord* r = Find(window)) r->title = title;
}

void VHeadlessWindowServer::RaiseWindow(WindowID window) {
  if (!Find(window)) return;
  MoveToFront(window);
  SetActive(FocusWindow());
}

sLONG VHeadlessWindowServer::Present(WindowID window) {
  WindowRecord* r = Find(window);
  if (!r) return 0;
  VRegion damage;
  r->surface->TakeDamage(damage);
  std::vector<VRect> rects;
  damage.GetRects(rects);
  if (r->visible) fPresented.insert(fPresented.end(), rects.begin(), rects.end());
  return r->visible ? sLONG(rects.size()) : 0;
}

void VHeadlessWindowServer::TakePresentedRects(std::vector<VRect>& out) {
  out.swap(fPresented);
  fPresented.clear();
}

bool VHeadlessWindowServer::WaitEvent(WSEvent& out, sLONG timeoutMs) {
  if (PopEvent(out)) return true;
  if (timeoutMs <= 0) return false;
  if (auto* clock = dynamic_cast<VVirtualClock*>(VSystem::GetClock())) {
    clock->AdvanceMilliseconds(uLONG8(timeoutMs));
  } else {
    std::unique_lock<std::mutex> lock(fWakeLock);
    fWakeCondition.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return fWoken; });
    fWoken = false;
  }
  return PopEvent(out);
}

void VHeadlessWindowServer::Wake() {
  {
    std::lock_guard<std::mutex> lock(fWakeLock);
    fWoken = true;
  }
  fWakeCondition.notify_all();
}

void VHeadlessWindowServer::SetCursor(WindowID window, ECursor cursor) {
  fCursorImages.erase(window);
  if (WindowRecord* r = Find(window)) r->cursor = cursor;
}

void VHeadlessWindowServer::SetCursorImage(WindowID window, const WSCursorImage& image) {
  WindowRecord* r = Find(window);
  if (!r) return;
  r->cursor = ECursor::Arrow;
  fCursorImages[window] = image;
}

void VHeadlessWindowServer::SetTextInputSpot(WindowID window, sLONG x, sLONG y) {
  if (Find(window)) fInputSpots[window] = VPoint(x, y);
}

bool VHeadlessWindowServer::GetTextInputSpot(WindowID window, VPoint& out) const {
  auto it = fInputSpots.find(window);
  if (it == fInputSpots.end()) return false;
  out = it->second;
  return true;
}

void VHeadlessWindowServer::EndComposition(WindowID window, bool keep) {
  if (Find(window)) fCompositionEnds.push_back(keep ? "keep" : "cancel");
}

std::vector<std::string> VHeadlessWindowServer::TakeCompositionEnds() { return std::exchange(fCompositionEnds, {}); }

bool VHeadlessWindowServer::GetCursorImage(WindowID window, WSCursorImage& out) const {
  auto it = fCursorImages.find(window);
  if (it == fCursorImages.end()) return false;
  out = it->second;
  return true;
}

ECursor VHeadlessWindowServer::GetCursor(WindowID window) const {
  const WindowRecord* r = Find(window);
  return r ? r->cursor : ECursor::Arrow;
}

void VHeadlessWindowServer::GetScreenBounds(std::vector<VRect>& out) const {
  out.assign(1, VRect(0, 0, fScreenWidth, fScreenHeight));
  out.insert(out.end(), fOtherScreens.begin(), fOtherScreens.end());
}

sLONG VHeadlessWindowServer::GetScreenDepth(size_t screen) const {
  return screen < fScreenDepths.size() ? fScreenDepths[screen] : 0;
}

bool VHeadlessWindowServer::SetScreenDepth(size_t screen, sLONG depth) {
  if (screen >= fScreenDepths.size() || !(depth == 1 || depth == 8 || depth == 16 || depth == 24 || depth == 32))
    return false;
  fScreenDepths[screen] = depth;
  return true;
}

void VHeadlessWindowServer::SetOtherScreens(const std::vector<VRect>& screens) {
  fOtherScreens = screens;
  fScreenDepths.resize(screens.size() + 1, 32);
}

bool VHeadlessWindowServer::SetClipboard(const std::vector<WSClipboardItem>& items) {
  fClipboard = items;
  return true;
}

bool VHeadlessWindowServer::GetClipboard(const std::string& mimeType, std::vector<uint8_t>& out) {
  out.clear();
  for (const WSClipboardItem& item : fClipboard) {
    if (item.mimeType == mimeType) {
      out = item.data;
      return true;
    }
  }
  return false;
}

void VHeadlessWindowServer::GetClipboardTypes(std::vector<std::string>& out) {
  out.clear();
  for (const WSClipboardItem& item : fClipboard) out.push_back(item.mimeType);
}

WSEvent VHeadlessWindowServer::MakeEvent(EWSEventType type, WindowID window) const {
  WSEvent e;
  e.type = type;
  e.window = window;
  e.time = VSystem::GetMilliseconds();
  return e;
}

void VHeadlessWindowServer::PushMouse(EWSEventType type, WindowID window, sLONG x, sLONG y, sLONG button,
                                      uLONG modifiers) {
  const WindowRecord* given = Find(window);
  if (given) {
    fPointerX = sLONG(given->bounds.GetX()) + x;
    fPointerY = sLONG(given->bounds.GetY()) + y;
  }
  const WindowID under = WindowAtPoint(fPointerX, fPointerY);
  if (under != fPointerWindow) {
    if (fPointerWindow && Find(fPointerWindow)) PushEvent(MakeEvent(EWSEventType::MouseLeave, fPointerWindow));
    fPointerWindow = under;
    if (under) {
      WSEvent enter = MakeEvent(EWSEventType::MouseEnter, under);
      enter.x = fPointerX - sLONG(Find(under)->bounds.GetX());
      enter.y = fPointerY - sLONG(Find(under)->bounds.GetY());
      enter.globalX = fPointerX;
      enter.globalY = fPointerY;
      PushEvent(enter);
    }
  }
  const WindowID target = fCapture ? fCapture : under;
  const WindowRecord* r = Find(target);
  if (!r) return;
  WSEvent e = MakeEvent(type, target);
  e.globalX = fPointerX;
  e.globalY = fPointerY;
  e.x = fPointerX - sLONG(r->bounds.GetX());
  e.y = fPointerY - sLONG(r->bounds.GetY());
  e.button = button;
  e.modifiers = modifiers;
  PushEvent(e);
}

bool VHeadlessWindowServer::InjectMouseMove(WindowID window, sLONG x, sLONG y) {
  if (!Find(window)) return false;
  PushMouse(EWSEventType::MouseMove, window, x, y, 0, 0);
  return true;
}

bool VHeadlessWindowServer::InjectMouseButton(WindowID window, sLONG x, sLONG y, sLONG button, bool down,
                                              uLONG modifiers) {
  if (!Find(window)) return false;
  const WindowRecord* r = Find(window);
  if (fPointerX != sLONG(r->bounds.GetX()) + x || fPointerY != sLONG(r->bounds.GetY()) + y)
    PushMouse(EWSEventType::MouseMove, window, x, y, 0, modifiers);
  PushMouse(down ? EWSEventType::MouseDown : EWSEventType::MouseUp, window, x, y, button, modifiers);
  return true;
}

bool VHeadlessWindowServer::InjectWheel(WindowID window, sLONG x, sLONG y, sLONG stepsY) {
  return PushWheel(window, x, y, 0, stepsY);
}

bool VHeadlessWindowServer::InjectHorizontalWheel(WindowID window, sLONG x, sLONG y, sLONG stepsX) {
  return PushWheel(window, x, y, stepsX, 0);
}

bool VHeadlessWindowServer::PushWheel(WindowID window, sLONG x, sLONG y, sLONG stepsX, sLONG stepsY) {
  const WindowRecord* r = Find(window);
  if (!r) return false;
  if (fPointerX != sLONG(r->bounds.GetX()) + x || fPointerY != sLONG(r->bounds.GetY()) + y)
    PushMouse(EWSEventType::MouseMove, window, x, y, 0, 0);
  // One event a step, as a wheel gives them.
  const sLONG steps = stepsY != 0 ? stepsY : stepsX;
  const sLONG step = steps < 0 ? -1 : 1;
  for (sLONG i = 0; i != steps; i += step) {
    const WindowID under = fCapture ? fCapture : WindowAtPoint(fPointerX, fPointerY);
    const WindowRecord* target = Find(under);
    if (!target) break;
    WSEvent e = MakeEvent(EWSEventType::Wheel, under);
    e.globalX = fPointerX;
    e.globalY = fPointerY;
    e.x = fPointerX - sLONG(target->bounds.GetX());
    e.y = fPointerY - sLONG(target->bounds.GetY());
    (stepsY != 0 ? e.wheelY : e.wheelX) = step;
    PushEvent(e);
  }
  return true;
}

bool VHeadlessWindowServer::InjectKey(uLONG keyCode, uLONG modifiers) {
  const WindowID focus = FocusWindow();
  if (!focus || keyCode == 0) return false;
  WSEvent e = MakeEvent(EWSEventType::KeyDown, focus);
  e.keyCode = keyCode;
  e.modifiers = modifiers;
  // Letters, digits and space type themselves unless a command modifier is held.
  if (!(modifiers & (kWSModControl | kWSModAlt | kWSModMeta))) {
    if (keyCode >= kKeyA && keyCode < kKeyA + 26)
      e.text = std::string(1, char((modifiers & kWSModShift ? 'A' : 'a') + (keyCode - kKeyA)));
    else if ((keyCode >= kKey0 && keyCode < kKey0 + 10) || keyCode == kKeySpace)
      e.text = std::string(1, char(keyCode));
    else if (keyCode == kKeyAdd || keyCode == kKeySubtract)
      e.text = keyCode == kKeyAdd ? "+" : "-";
  }
  PushEvent(e);
  e.type = EWSEventType::KeyUp;
  e.text.clear();
  PushEvent(e);
  return true;
}

bool VHeadlessWindowServer::InjectText(const std::string& utf8) {
  const WindowID focus = FocusWindow();
  if (!focus) return false;
  for (char32_t c : CodePointsFromUTF8(utf8)) {
    WSEvent e = MakeEvent(EWSEventType::KeyDown, focus);
    e.keyCode = KeyCodeForCharacter(c);
    // A capital is typed with shift, as on a keyboard.
    if (c >= 'A' && c <= 'Z') e.modifiers = kWSModShift;
    if (c == '\n' || c == '\r') {
      e.keyCode = kKeyReturn;
    } else if (c == '\t') {
      e.keyCode = kKeyTab;
    } else {
      e.text = UTF8FromCodePoint(c);
    }
    PushEvent(e);
    e.type = EWSEventType::KeyUp;
    e.text.clear();
    PushEvent(e);
  }
  return true;
}

bool VHeadlessWindowServer::InjectComposition(const std::string& utf8, sLONG caret) {
  const WindowID focus = FocusWindow();
  if (!focus) return false;
  WSEvent e = MakeEvent(EWSEventType::Composition, focus);
  e.text = utf8;
  e.x = caret;
  PushEvent(e);
  return true;
}

bool VHeadlessWindowServer::InjectOutsideDrag(EWSEventType type, WindowID window, sLONG x, sLONG y,
                                              const std::vector<WSClipboardItem>& items) {
  const WindowRecord* r = Find(window);
  if (!r) return false;
  WSEvent e = MakeEvent(type, window);
  e.x = x;
  e.y = y;
  e.globalX = sLONG(r->bounds.GetX()) + x;
  e.globalY = sLONG(r->bounds.GetY()) + y;
  e.dragItems = items;
  PushEvent(e);
  return true;
}

void VHeadlessWindowServer::AnswerOutsideDrag(WindowID, bool accepted, bool dropped) {
  fDragAnswers.push_back(dropped ? (accepted ? "dropped" : "not dropped") : (accepted ? "accept" : "refuse"));
}

std::vector<std::string> VHeadlessWindowServer::TakeOutsideDragAnswers() {
  std::vector<std::string> out;
  out.swap(fDragAnswers);
  return out;
}

bool VHeadlessWindowServer::InjectCloseRequest(WindowID window) {
  if (!Find(window)) return false;
  PushEvent(MakeEvent(EWSEventType::CloseRequest, window));
  return true;
}

}  // namespace nexa
