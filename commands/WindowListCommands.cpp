// The application's windows as methods see them: their order, kinds, owners, titles and
// rectangles, shown, hidden, maximized, moved and resized through the window layer, and the
// window of the form a method runs for.
#include <map>
#include <vector>

#include "app/base/VWindowStack.h"
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "runtime/VQzLegacyGlobals.h"
#include "commands/FormObjectDesignation.h"
#include "commands/WindowReferences.h"
#include "forms/input/VQzEventDispatcher.h"
#include "forms/saisierec.h"
#include "platform/fenestra/VMenuBar.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/winsys/WindowServer.h"
#include "runtime/QzProcessAPI.h"
#include "ui/ApplicationMenuBar.h"

using nexa::sLONG;
using nexa::VRect;
using nexa::VString;
using nexa::VWindow;
using nexa::WindowID;

VWindow WindowFromReference(sLONG reference) {
  return reference > 0 ? VWindow::FindByNativeWindow(WindowID(reference)) : VWindow();
}

sLONG ReferenceOfWindow(const VWindow& window) { return window.IsNull() ? 0 : sLONG(window.GetNativeWindow()); }

VWindow GetCommandFormWindow(const CommandCall& call) {
  saisierec* controller = GetCommandFormController(call);
  return controller ? WindowFromReference(controller->GetNativeWindow()) : VWindow();
}

VWindow ReadWindowParameter(const CommandCall& call, sLONG n) {
  if (n <= call.parameterCount && !IsStarParameter(call, n)) return WindowFromReference(GetLongParameter(call, n));
  VWindow window = GetCommandFormWindow(call);
  return window.IsNull() ? VWindowStack::OfProcess(CurrentProcessNumber()).GetTopWindow() : window;
}

sLONG FindWindowOwnerProcess(const VWindow& window) {
  if (window.IsNull()) return 0;
  if (saisierec* controller = GetWindowFormController(window.GetNativeWindow())) return controller->ownerProcess;
  return VWindowStack::FindProcessOfWindow(window);
}

bool IsListedWindow(const VWindow& window) {
  const nexa::EWindowKind kind = window.GetKind();
  return !window.IsNull() && kind != nexa::EWindowKind::Popup && kind != nexa::EWindowKind::Tooltip;
}

namespace {

constexpr sLONG kKindDocument = 8, kKindDialog = 9;

// The windows the language lists, front first.
std::vector<VWindow> ListedWindows() {
  std::vector<VWindow> all, listed;
  nexa::VWindowMgr::Get()->GetWindows(all);
  for (const VWindow& w : all)
    if (IsListedWindow(w)) listed.push_back(w);
  return listed;
}

// Restored rectangles of maximized windows.
std::map<WindowID, VRect>& MaximizedWindows() {
  static std::map<WindowID, VRect> windows;
  return windows;
}

VRect MainScreenBounds() {
  std::vector<VRect> screens;
  if (nexa::IWindowServer* server = nexa::GetWindowServer()) server->GetScreenBounds(screens);
  return screens.empty() ? VRect(0, 0, 1024, 768) : screens.front();
}

}  // namespace

// 213: the window's title (the form's window without a window).
void Command_213(CommandCall& call, sLONG) {
  VString title;
  GetTextParameter(call, 1, title);
  VWindow window = ReadWindowParameter(call, 2);
  if (!window.IsNull() && GetPendingLanguageErrorCode() == 0) window.SetTitle(title);
}

// 450
void Command_450(CommandCall& call, sLONG) {
  VWindow window = ReadWindowParameter(call, 1);
  SetTextResult(call, window.IsNull() ? VString() : window.GetTitle());
}

// 435, 436
// 452: the current form's window follows the mouse while the press that the form received last is
// held (a method run on a mouse-down); nothing after the release.
void Command_452(CommandCall& call, sLONG) {
  if (saisierec* controller = GetCommandFormController(call)) controller->BeginWindowDragFromLastMouse();
}

void Command_435(CommandCall& call, sLONG) {
  VWindow window = ReadWindowParameter(call, 1);
  if (!window.IsNull()) window.Show();
}

void Command_436(CommandCall& call, sLONG) {
  VWindow window = ReadWindowParameter(call, 1);
  if (!window.IsNull()) window.Hide();
}

// 442: the windows front to back.
void Command_442(CommandCall& call, sLONG) {
  auto* references = new nexa::VJSONArray();
  for (const VWindow& w : ListedWindows()) references->Push(nexa::VJSONValue(double(ReferenceOfWindow(w))));
  SetArrayParameterFromJSON(call, 1, VT_ARRAY_LONGINT, references);
  references->Release();
}

// 447: the front-most window.
void Command_447(CommandCall& call, sLONG) {
  std::vector<VWindow> windows = ListedWindows();
  SetLongResult(call, windows.empty() ? 0 : ReferenceOfWindow(windows.front()));
}

// 448: the window behind the one given.
void Command_448(CommandCall& call, sLONG) {
  VWindow window = ReadWindowParameter(call, 1);
  std::vector<VWindow> windows = ListedWindows();
  sLONG next = 0;
  for (size_t i = 0; i + 1 < windows.size(); ++i)
    if (windows[i] == window) next = ReferenceOfWindow(windows[i + 1]);
  SetLongResult(call, next);
}

// 449: the window under a point of the screen, and 3 (its content) in the part code.
void Command_449(CommandCall& call, sLONG) {
  const sLONG x = GetLongParameter(call, 1), y = GetLongParameter(call, 2);
  if (GetPendingLanguageErrorCode() != 0) return;
  VWindow window;
  for (const VWindow& w : ListedWindows())
    if (w.GetBounds().HitTest(nexa::VPoint(x, y))) {
      window = w;
      break;
    }
  if (call.parameterCount >= 3) SetLongParameter(call, 3, window.IsNull() ? 0 : 3);
  SetLongResult(call, ReferenceOfWindow(window));
}

// 443: the window's content rectangle on the screen.
void Command_443(CommandCall& call, sLONG) {
  VWindow window = ReadWindowParameter(call, 5);
  const VRect r = window.IsNull() ? VRect() : window.GetBounds();
  SetLongParameter(call, 1, window.IsNull() ? 0 : sLONG(r.GetLeft()));
  SetLongParameter(call, 2, window.IsNull() ? 0 : sLONG(r.GetTop()));
  SetLongParameter(call, 3, window.IsNull() ? 0 : sLONG(r.GetRight()));
  SetLongParameter(call, 4, window.IsNull() ? 0 : sLONG(r.GetBottom()));
}

// 444: moves and resizes the window; a last `*` leaves it where it is in the window order.
void Command_444(CommandCall& call, sLONG) {
  sLONG edges[4];
  for (sLONG i = 0; i < 4; ++i) edges[i] = GetLongParameter(call, i + 1);
  const bool keepOrder = call.parameterCount >= 5 && IsStarParameter(call, call.parameterCount);
  const sLONG windowAt = call.parameterCount >= 5 && !IsStarParameter(call, 5) ? 5 : call.parameterCount + 1;
  if (GetPendingLanguageErrorCode() != 0) return;
  VWindow window = ReadWindowParameter(call, windowAt);
  if (window.IsNull()) return;
  const VRect wanted(edges[0], edges[1], std::max<sLONG>(edges[2] - edges[0], 1),
                     std::max<sLONG>(edges[3] - edges[1], 1));
  if (!keepOrder) window.Raise();
  if (wanted == window.GetBounds()) return;
  window.SetBounds(wanted);
  MaximizedWindows().erase(window.GetNativeWindow());
}

// 445: 9 a dialog, 8 another window, 0 none.
void Command_445(CommandCall& call, sLONG) {
  VWindow window = ReadWindowParameter(call, 1);
  sLONG kind = 0;
  if (IsListedWindow(window)) kind = window.GetKind() == nexa::EWindowKind::Dialog ? kKindDialog : kKindDocument;
  SetLongResult(call, kind);
}

// 446
void Command_446(CommandCall& call, sLONG) { SetLongResult(call, FindWindowOwnerProcess(ReadWindowParameter(call, 1))); }

// 453, 454: the window fills the main screen, and takes its rectangle back.
void Command_453(CommandCall& call, sLONG) {
  VWindow window = ReadWindowParameter(call, 1);
  if (window.IsNull() || MaximizedWindows().count(window.GetNativeWindow())) return;
  MaximizedWindows()[window.GetNativeWindow()] = window.GetBounds();
  window.SetBounds(MainScreenBounds());
}

void Command_454(CommandCall& call, sLONG) {
  VWindow window = ReadWindowParameter(call, 1);
  auto it = window.IsNull() ? MaximizedWindows().end() : MaximizedWindows().find(window.GetNativeWindow());
  if (it == MaximizedWindows().end()) return;
  const VRect restored = it->second;
  MaximizedWindows().erase(it);
  window.SetBounds(restored);
}

// 456: the whole window draws again.
void Command_456(CommandCall& call, sLONG) {
  VWindow window = ReadWindowParameter(call, 1);
  if (window.IsNull()) return;
  window.Invalidate();
  window.Update();
}

// 827
void Command_827(CommandCall& call, sLONG) { SetLongResult(call, ReferenceOfWindow(GetCommandFormWindow(call))); }

// 890: the form's window grows (or shrinks) by the amounts, within the form's size limits.
void Command_890(CommandCall& call, sLONG) {
  const sLONG across = GetLongParameter(call, 1), down = GetLongParameter(call, 2);
  if (GetPendingLanguageErrorCode() != 0) return;
  saisierec* controller = GetCommandFormController(call);
  VWindow window = GetCommandFormWindow(call);
  if (!controller || window.IsNull() || (across == 0 && down == 0)) return;
  sLONG minWidth = 0, maxWidth = 32000, minHeight = 0, maxHeight = 32000;
  controller->ComputeWindowLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
  VRect bounds = window.GetBounds();
  const sLONG width = std::clamp<sLONG>(sLONG(bounds.GetWidth()) + across, minWidth, std::max(minWidth, maxWidth));
  const sLONG height = std::clamp<sLONG>(sLONG(bounds.GetHeight()) + down, minHeight, std::max(minHeight, maxHeight));
  bounds.SetWidth(width);
  bounds.SetHeight(height);
  window.SetBounds(bounds);
  controller->BeginEventHandling(false);
  controller->CheckWindowSize(true, false);
  controller->LeaveEventHandling(false);
}

// --- screens -----------------------------------------------------------------------------------

namespace {

// The window server's screens; none without one.
std::vector<VRect> Screens() {
  std::vector<VRect> screens;
  if (nexa::IWindowServer* server = nexa::GetWindowServer()) server->GetScreenBounds(screens);
  return screens;
}

// The index of the screen of a 1-based number in parameter n (the main one without a number, or
// for one out of range).
size_t ScreenIndex(const CommandCall& call, sLONG n, size_t count) {
  const sLONG index = n <= call.parameterCount ? GetLongParameter(call, n) - 1 : 0;
  return index < 0 || size_t(index) >= count ? 0 : size_t(index);
}

VRect ScreenBounds(const CommandCall& call, sLONG n) {
  const std::vector<VRect> screens = Screens();
  if (screens.empty()) return MainScreenBounds();
  return screens[ScreenIndex(call, n, screens.size())];
}

}  // namespace

// 187, 188: the width and the height of the main window's content (20 higher), or of the main
// screen with a parameter or without a main window.
void GetScreenSizeCommand(CommandCall& call, sLONG) {
  VRect area = MainScreenBounds();
  VWindow main = call.parameterCount == 0 ? GetApplicationMenuBarWindow() : VWindow();
  if (!main.IsNull()) {
    area = main.GetContentRect();
    area.SetHeight(area.GetHeight() + 20);
  }
  SetRealResult(call, call.command == 187 ? area.GetWidth() : area.GetHeight());
}

// 437
void Command_437(CommandCall& call, sLONG) {
  std::vector<VRect> screens;
  if (nexa::IWindowServer* server = nexa::GetWindowServer()) server->GetScreenBounds(screens);
  SetLongResult(call, std::max<sLONG>(sLONG(screens.size()), 1));
}

// 438: the screen's rectangle.
void Command_438(CommandCall& call, sLONG) {
  const VRect r = ScreenBounds(call, 5);
  SetLongParameter(call, 1, sLONG(r.GetLeft()));
  SetLongParameter(call, 2, sLONG(r.GetTop()));
  SetLongParameter(call, 3, sLONG(r.GetRight()));
  SetLongParameter(call, 4, sLONG(r.GetBottom()));
}

// 439: the screen's depth as the window server gives it; colour above one bit, -1 unread.
void Command_439(CommandCall& call, sLONG) {
  nexa::IWindowServer* server = nexa::GetWindowServer();
  const size_t count = Screens().size();
  const sLONG depth = count ? server->GetScreenDepth(ScreenIndex(call, 3, count)) : 0;
  SetLongParameter(call, 1, depth);
  if (call.parameterCount >= 2) SetLongParameter(call, 2, depth <= 0 ? -1 : depth > 1 ? 1 : 0);
}

// 440: the height of the application's menu bar while it shows.
void Command_440(CommandCall& call, sLONG) {
  nexa::VMenuBar* bar = IsApplicationMenuBarShown() ? GetApplicationMenuBar() : nullptr;
  SetLongResult(call, bar ? sLONG(bar->GetBounds().GetHeight()) : 0);
}

// 441: the screen the application's menu bar is on (the one its window's top left corner lies
// in), else the main one.
void Command_441(CommandCall& call, sLONG) {
  const std::vector<VRect> screens = Screens();
  const VWindow bar = GetApplicationMenuBarWindow();
  sLONG number = 1;
  if (!bar.IsNull()) {
    const nexa::VPoint corner = bar.GetPos();
    for (size_t i = 0; i < screens.size(); ++i) {
      if (screens[i].HitTest(corner)) {
        number = sLONG(i) + 1;
        break;
      }
    }
  }
  SetLongResult(call, number);
}

// 537: OK is 0 when there is no such screen or it cannot take the depth (the colour flag is not
// used).
void Command_537(CommandCall& call, sLONG) {
  const sLONG depth = GetLongParameter(call, 1);
  const size_t count = Screens().size();
  const sLONG number = call.parameterCount >= 3 ? GetLongParameter(call, 3) : 1;
  SetOKVariable(call, number >= 1 && size_t(number) <= count &&
                          nexa::GetWindowServer()->SetScreenDepth(size_t(number - 1), depth));
}
