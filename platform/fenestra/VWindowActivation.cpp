#include "platform/fenestra/VWindowActivation.h"

#include <map>

#include "platform/fenestra/VWindow.h"

namespace nexa {

namespace {

std::map<WindowID, std::function<void(VWindow&, bool)>>& Handlers() {
  static std::map<WindowID, std::function<void(VWindow&, bool)>> handlers;
  return handlers;
}

ApplicationActivationObserver gObserver = nullptr;

}  // namespace

void SetApplicationActivationObserver(ApplicationActivationObserver observer) { gObserver = observer; }

void SetWindowActivationHandler(WindowID window, std::function<void(VWindow&, bool)> handler) {
  if (handler)
    Handlers()[window] = std::move(handler);
  else
    Handlers().erase(window);
}

void NotifyWindowActivation(WindowID window, bool active) {
  if (gObserver) gObserver(window, active);
  auto it = Handlers().find(window);
  if (it == Handlers().end()) return;
  VWindow target = VWindow::FindByNativeWindow(window);
  if (target.IsNull()) {
    // Closed: its number may come back for another window.
    Handlers().erase(it);
    return;
  }
  auto handler = it->second;  // the handler may close the window and forget itself
  handler(target, active);
}

}  // namespace nexa
