#include "plugins/host/PluginHostTracking.h"

#include <algorithm>
#include <vector>

#include "app/base/VWindowStack.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VSystem.h"
#include "platform/winsys/WindowServer.h"
#include "platform/winsys/WindowServerKeys.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "legacy/compat/MacCharset.h"
#include "plugins/host/VQzExternalAreaWindow.h"
#include "plugins/host/VQzPluginArea.h"

using namespace nexa;

uint16_t PluginModifiers(uint32_t modifiers) {
  uint16_t out = 0;
  if (modifiers & kWSModShift) out |= QZ_AREA_MOD_SHIFT;
  // The command key of the chart's keys is the control key here.
  if (modifiers & kWSModControl) out |= QZ_AREA_MOD_CONTROL | QZ_AREA_MOD_COMMAND;
  if (modifiers & kWSModAlt) out |= QZ_AREA_MOD_OPTION;
  return out;
}

namespace {

constexpr int kQuietPassesToRelease = 5;

// Takes the turn's mouse and key events before any window: the first of the mask is the
// pass's event, every move updates the mouse, and nothing reaches the form below while the
// plug-in tracks.
class TrackingDispatcher final : public IEventDispatcher {
 public:
  TrackingDispatcher(QzTrackPass& pass, WindowID window) : fPass(pass), fWindow(window) {}
  bool DispatchEvent(VEvent* event) override {
    if (auto* mouse = dynamic_cast<VMouseEvent*>(event)) {
      if (fWindow && mouse->GetNativeWindow() != fWindow) return true;
      const VPoint& at = mouse->GetPosition();
      fPass.whereV = int16_t(std::clamp<GReal>(at.GetY(), INT16_MIN, INT16_MAX));
      fPass.whereH = int16_t(std::clamp<GReal>(at.GetX(), INT16_MIN, INT16_MAX));
      fPass.modifiers = PluginModifiers(mouse->GetModifiers());
      ++fSeen;
      const uLONG kind = mouse->GetKind();
      if (kind == kEventMouseUp) fPass.buttonDown = 0;
      if (kind == kEventMouseDown) fPass.buttonDown = 1;
      const uint16_t what = kind == kEventMouseDown ? QZ_TRACK_MOUSE_DOWN : kind == kEventMouseUp ? QZ_TRACK_MOUSE_UP : 0;
      if (what) Take(what, 0, mouse->GetModifiers(), fPass.whereV, fPass.whereH);
      return true;
    }
    if (auto* key = dynamic_cast<VKeyEvent*>(event)) {
      ++fSeen;
      fPass.modifiers = PluginModifiers(key->GetModifiers());
      const VString& text = key->GetText();
      const int32_t code = PluginKeyCharacter(key->GetKeyCode(), text.GetLength() > 0 ? uint32_t(text[0]) : 0);
      Take(key->IsKeyDown() ? QZ_TRACK_KEY_DOWN : QZ_TRACK_KEY_UP, code, key->GetModifiers(), 0, 0);
      return true;
    }
    return false;
  }
  int Seen() const { return fSeen; }

 private:
  void Take(uint16_t what, int32_t message, uLONG modifiers, int16_t v, int16_t h) {
    if (fPass.eventWhat != QZ_TRACK_NONE || !(fPass.eventMask & (1 << what))) return;
    fPass.eventWhat = what;
    fPass.eventMessage = message;
    fPass.eventModifiers = PluginModifiers(modifiers);
    fPass.eventV = v;
    fPass.eventH = h;
  }
  QzTrackPass& fPass;
  WindowID fWindow;
  int fSeen = 0;
};

void SetCursor(QzHostCallBlock& b) {
  IWindowServer* server = GetWindowServer();
  const VWindow window = VWindowMgr::Get()->GetFrontWindow();
  if (!server || window.IsNull()) {
    b.error = -1;
    return;
  }
  ECursor cursor = ECursor::Arrow;
  switch (b.param1) {
    case QZ_CURSOR_TEXT: cursor = ECursor::IBeam; break;
    case QZ_CURSOR_CROSS: cursor = ECursor::Cross; break;
    case QZ_CURSOR_BUSY: cursor = ECursor::Wait; break;
    case QZ_CURSOR_RESIZE_LEFT_RIGHT: cursor = ECursor::ResizeLeftRight; break;
    case QZ_CURSOR_RESIZE_UP_DOWN: cursor = ECursor::ResizeUpDown; break;
    default:
      // A plug-in's own cursors: the drawing tools' are cross hairs, its hand a hand.
      if (b.param1 > 14500 && b.param1 <= 14509) cursor = b.param1 == 14501 ? ECursor::Move : ECursor::Cross;
      break;
  }
  server->SetCursor(window.GetNativeWindow(), cursor);
}

// One turn: first the window's events already posted to the process the plug-in runs in (a
// form's process gets its window's events through its queue) or held by its loop, then the
// window server's, up to
// the first event the pass takes (a release), so that a press and its release never go by in
// one pass. A turn that began with the button up waits for a press instead. Answers how many
// events of the window it saw.
int Turn(IWindowServer& server, QzTrackPass& pass, WindowID native) {
  TrackingDispatcher dispatcher(pass, native);
  const bool startedDown = pass.buttonDown;
  auto ends = [&] { return pass.eventWhat != QZ_TRACK_NONE || (startedDown && !pass.buttonDown); };
  TakeQueuedToolboxEvents([&](VEvent* event, bool& done) {
    if (event->GetNativeWindow() != native || (!dynamic_cast<VMouseEvent*>(event) && !dynamic_cast<VKeyEvent*>(event)))
      return false;
    dispatcher.DispatchEvent(event);
    done = ends();
    return true;
  });
  if (ends()) return dispatcher.Seen();
  // A window of its own runs a loop of the process the plug-in runs in: that loop took the
  // release with the press and holds it. A loop started here takes over what it holds, hands it
  // to the pass, and gives back what is left when it ends.
  if (VApplication::HasUnhandledModalEvents()) {
    int looks = 0;
    VApplication::RunModalLoop([&] { return looks++ > 0 || ends(); }, &dispatcher);
    if (ends()) return dispatcher.Seen();
  }
  {
    StEventDispatcher inFront(&dispatcher);
    VWindowMgr::Get()->UpdateAll();
    // Event scripts play their next action here: a scripted drag goes on while the plug-in tracks.
    const sLONG timeout = VApplication::ShortenByIdleHook(std::clamp<sLONG>(pass.waitTicks, 0, 60) * 1000 / 60);
    WSEvent e;
    for (bool first = true; GetWindowServer() == &server && server.WaitEvent(e, first ? timeout : 0); first = false) {
      VApplication::HandleWindowEvent(e);
      if (ends()) break;
    }
  }
  if (GetWindowServer() == &server) VWindowMgr::Get()->UpdateAll();
  return dispatcher.Seen();
}

void TrackPass(QzHostCallBlock& b) {
  auto* pass = static_cast<QzTrackPass*>(b.handle);
  if (!pass) {
    b.error = -1;
    return;
  }
  pass->eventWhat = QZ_TRACK_NONE;
  pass->eventMessage = 0;
  pass->ticks = VSystem::GetCurrentTicks();
  pass->doubleClickTicks = uint32_t((VEventMgr::GetDoubleClickTime() * 60 + 999) / 1000);
  VQzPluginArea* area = VQzPluginArea::Find(pass->area);
  IWindowServer* server = GetWindowServer();
  // Only the area whose event is running: the release it waits for may otherwise never come.
  if (!area || !area->IsInEvent() || !server) {
    pass->ended = 1;
    pass->buttonDown = 0;
    b.error = -1;
    return;
  }
  if (pass->pixels) area->Present(*pass->pixels);
  // Where things stood at the end of the last pass (at the press for the first), in the window
  // of the press.
  VQzPluginArea::TrackState& state = area->Tracking();
  const VWindow window =
      state.window ? VWindow::FindByNativeWindow(WindowID(state.window)) : VWindowMgr::Get()->GetFrontWindow();
  if (window.IsNull()) {
    pass->ended = 1;
    pass->buttonDown = 0;
    return;
  }
  const WindowID native = window.GetNativeWindow();
  pass->whereV = state.v;
  pass->whereH = state.h;
  pass->buttonDown = state.down ? 1 : 0;
  pass->modifiers = state.modifiers;
  // A negative wait only asks where things stand: no turn. With the button up, only a pass that
  // waits for the next press has one.
  const bool waitsForPress = !state.down && (pass->eventMask & QZ_TRACK_WAIT_PRESS);
  if (waitsForPress) pass->eventMask |= 1 << QZ_TRACK_MOUSE_DOWN;
  if (pass->waitTicks >= 0 && state.down) {
    const int seen = Turn(*server, *pass, native);
    // A release that reached no pass (taken by another window) must not hold the plug-in: with
    // the button up and nothing coming, a few quiet passes end the press.
    const bool quiet = seen == 0 && !VEventMgr::IsButtonDown(kWSButtonLeft) && !server->HasPendingEvents();
    state.quietPasses = quiet ? state.quietPasses + 1 : 0;
    if (state.quietPasses >= kQuietPassesToRelease) pass->buttonDown = 0;
  } else if (pass->waitTicks >= 0 && waitsForPress) {
    Turn(*server, *pass, native);
    state.quietPasses = 0;
  }
  // The release the pass took never reached the window's own handling, which lets the mouse go:
  // the window of the press would keep every later click, those on other windows too.
  if (state.down && !pass->buttonDown && server->GetMouseCapture() == native) server->ReleaseMouse();
  state.v = pass->whereV;
  state.h = pass->whereH;
  state.down = pass->buttonDown != 0;
  state.modifiers = pass->modifiers;
  if (!pass->buttonDown) area->NoteTrackedRelease();
  pass->ticks = VSystem::GetCurrentTicks();
  if (GetWindowServer() != server || VWindow::FindByNativeWindow(native).IsNull()) {
    pass->ended = 1;
    pass->buttonDown = 0;
  }
}

// The window server knows no size limits: a window made smaller than the area's chrome needs
// grows back, from its top-left corner, as soon as the session sees it.
void KeepMinimumSize(VWindow& window, sLONG minWidth, sLONG minHeight) {
  const VRect bounds = window.GetBounds();
  if (bounds.GetWidth() >= minWidth && bounds.GetHeight() >= minHeight) return;
  window.SetBounds(VRect(bounds.GetX(), bounds.GetY(), std::max<GReal>(bounds.GetWidth(), minWidth),
                         std::max<GReal>(bounds.GetHeight(), minHeight)));
}

// The shown windows of the current process (its forms' and its own) but the one given, hidden;
// in the order they opened.
std::vector<VWindow> HideOtherWindowsOfProcess(WindowID kept) {
  std::vector<VWindow> hidden;
  for (const VWindowStack::Entry& entry : VWindowStack::OfProcess(CurrentProcessNumber()).GetEntries()) {
    VWindow window = entry.window;
    if (!window.IsNull() && window.GetNativeWindow() != kept && window.IsVisible()) hidden.push_back(window);
  }
  for (VWindow& window : hidden) window.Hide();
  return hidden;
}

// A window of its own for the plug-in's area, run until the user closes it. The loop waits for
// the window server between events: an idle session costs nothing.
void AreaSession(QzHostCallBlock& b) {
  VString name, title;
  MacStringToVString(b.name + 1, b.name[0], name);
  MacStringToVString(b.variableArea + 1, b.variableArea[0], title);
  const sLONG left = b.long1, top = b.long2;
  const sLONG width = std::max<sLONG>(b.long3 - left, std::max<sLONG>(b.param1, 1));
  const sLONG height = std::max<sLONG>(b.long4 - top, std::max<sLONG>(b.param2, 1));
  const sLONG reference = OpenExternalWindow(name, {int16_t(left), int16_t(top), int16_t(left + width), int16_t(top + height)},
                                             title, ExternalWindowStyleOfType(8));
  if (reference == 0) {
    b.error = -1;
    return;
  }
  IWindowServer* server = GetWindowServer();
  const sLONG minWidth = std::max<sLONG>(b.param1, 1), minHeight = std::max<sLONG>(b.param2, 1);
  // The window holds the user until it closes: the process's other windows (the form the area
  // was opened from) are hidden meanwhile, so that nothing clicked there acts once it is gone.
  const std::vector<VWindow> hidden = HideOtherWindowsOfProcess(WindowID(reference));
  const bool closed = VApplication::RunModalWhileSomeoneActs([&] {
    if (GetWindowServer() != server) return true;
    VWindow window = VWindow::FindByNativeWindow(WindowID(reference));
    if (window.IsNull()) return true;
    KeepMinimumSize(window, minWidth, minHeight);
    return false;
  });
  if (GetWindowServer() != server) return;
  // Nobody is left to close it (an event script ended with it open): it closes as the user would.
  if (!closed) {
    if (VWindow window = VWindow::FindByNativeWindow(WindowID(reference)); !window.IsNull()) window.Close();
  }
  // In their order, so that the one on top before is on top again.
  for (VWindow window : hidden) {
    if (window.IsNull()) continue;
    window.Show();
    window.Raise();
  }
}

}  // namespace

int32_t PluginKeyCharacter(uint32_t keyCode, uint32_t firstCharacter) {
  // The function keys' codes of the keyboards plug-ins were written for, F1 to F15.
  static constexpr uint8_t kFunctionKeyCodes[] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113};
  if (keyCode >= kKeyF1 && keyCode <= kKeyF15) return QZ_AREA_FUNCTION_KEY_MESSAGE(kFunctionKeyCodes[keyCode - kKeyF1]);
  switch (keyCode) {
    case kKeyHome: return 1;
    case kKeyEnd: return 4;
    case kKeyPageUp: return 11;
    case kKeyPageDown: return 12;
    case kKeyEnter: return 3;
    case kKeyReturn: return 13;
    case kKeyBackspace: return 8;
    case kKeyDelete: return 127;
    case kKeyEscape: return 27;
    case kKeyLeft: return 28;
    case kKeyRight: return 29;
    case kKeyUp: return 30;
    case kKeyDown: return 31;
    // With Ctrl the keypad's signs type nothing: the area gets the sign, as a letter.
    case kKeyAdd: return int32_t(firstCharacter >= 0x20 ? firstCharacter : '+');
    case kKeySubtract: return int32_t(firstCharacter >= 0x20 ? firstCharacter : '-');
    default:
      // With Ctrl a letter key types nothing (or its control code); the area gets the letter
      // and the modifiers say Ctrl, so its shortcuts and Ctrl+letter commands see which key it was.
      if (keyCode >= kKeyA && keyCode < kKeyA + 26 && firstCharacter < 0x20) return int32_t('a' + (keyCode - kKeyA));
      return int32_t(firstCharacter);
  }
}

bool DispatchTrackingSelector(int16_t selector, QzHostCallBlock* block) {
  switch (selector) {
    case QZ_HOST_SET_CURSOR: SetCursor(*block); return true;
    case QZ_HOST_TRACK_PASS: TrackPass(*block); return true;
    case QZ_HOST_AREA_SESSION: AreaSession(*block); return true;
    default: return false;
  }
}
