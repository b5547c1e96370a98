#include "platform/webengine/VWebEngineView.h"

#include <X11/Xlib.h>

#include <cstdlib>

#include "platform/fundus/VTaskMgr.h"
#include "platform/webengine/WebEngineModule.h"

namespace nexa {

namespace {

// The program's display connection and the engine's are used from two threads: Xlib must lock
// them, which it does only when told before the first connection opens.
[[maybe_unused]] const Status gXThreads = XInitThreads();

bool Open() {
#ifdef QZ_WEBENGINE
  static const bool open = [] {
    // Without a display there is nothing to show pages on: GTK is not even opened.
    const char* display = getenv("DISPLAY");
    if (!display || !*display) return false;
    static const QzWebEngineHost host{[](std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                                         const std::function<bool()>& ready, sLONG timeoutMs) {
      return VTaskMgr::Get()->WaitUntil(lock, changed, ready, timeoutMs);
    }};
    return QzWebEngineOpen(&host);
  }();
  return open;
#else
  return false;
#endif
}

}  // namespace

bool VWebEngineView::IsAvailable() { return Open(); }

std::unique_ptr<VWebEngineView> VWebEngineView::Create([[maybe_unused]] Callbacks callbacks,
                                                       [[maybe_unused]] const std::string& bridgeName,
                                                       [[maybe_unused]] const std::string& bridgeScript) {
#ifdef QZ_WEBENGINE
  if (Open()) return std::unique_ptr<VWebEngineView>(QzWebEngineCreate(&callbacks, &bridgeName, &bridgeScript));
#endif
  return nullptr;
}

}  // namespace nexa
