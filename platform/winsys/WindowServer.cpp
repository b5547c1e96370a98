#include "platform/winsys/WindowServer.h"

#include <cstdlib>

#include "platform/winsys/VHeadlessWindowServer.h"
#include "platform/winsys/VX11WindowServer.h"

namespace nexa {

namespace {
IWindowServer* gServer = nullptr;
}

bool IWindowServer::InjectClick(WindowID window, sLONG x, sLONG y, sLONG button, sLONG clickCount, uLONG modifiers) {
  for (sLONG i = 0; i < clickCount; ++i) {
    if (!InjectMouseButton(window, x, y, button, true, modifiers)) return false;
    if (!InjectMouseButton(window, x, y, button, false, modifiers)) return false;
  }
  return true;
}

std::unique_ptr<IWindowServer> OpenWindowServer(EWindowServerKind kind, std::string* outProblem) {
  if (outProblem) outProblem->clear();
  if (kind == EWindowServerKind::Headless) return std::make_unique<VHeadlessWindowServer>();
  if (kind == EWindowServerKind::X11) return VX11WindowServer::Open(std::string(), outProblem);
  const char* display = std::getenv("DISPLAY");
  if (display && *display) {
    if (auto x11 = VX11WindowServer::Open(std::string(), outProblem)) return x11;
  }
  return std::make_unique<VHeadlessWindowServer>();
}

IWindowServer* GetWindowServer() { return gServer; }
void SetWindowServer(IWindowServer* server) { gServer = server; }

const char* WindowServerKindName(EWindowServerKind kind) {
  switch (kind) {
    case EWindowServerKind::Auto: return "auto";
    case EWindowServerKind::Headless: return "headless";
    case EWindowServerKind::X11: return "x11";
  }
  return "auto";
}

}  // namespace nexa
