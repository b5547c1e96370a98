#pragma once
// Who hears that a window became the active window or stopped being it: one handler per window,
// forgotten when the window closes.
#include <functional>

#include "platform/winsys/WindowServer.h"

namespace nexa {

class VWindow;

// A null handler forgets the window's.
void SetWindowActivationHandler(WindowID window, std::function<void(VWindow&, bool active)> handler);
// The window's handler, when it has one and the window is still open; first the application's
// observer, which hears every window of the program become active or stop being it.
void NotifyWindowActivation(WindowID window, bool active);
using ApplicationActivationObserver = void (*)(WindowID window, bool active);
void SetApplicationActivationObserver(ApplicationActivationObserver observer);

}  // namespace nexa
