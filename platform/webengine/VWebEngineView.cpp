#include "platform/webengine/VWebEngineView.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fundus/VLibraryOnDemand.h"
#include "platform/fundus/VTaskMgr.h"
#include "platform/webengine/WebEngineModule.h"

namespace nexa {

namespace {

// The program's display connection and the engine's are used from two threads: Xlib must lock
// them, which it does only when told before the first connection opens.
[[maybe_unused]] const Status gXThreads = XInitThreads();

#ifdef QZ_WEBENGINE
struct WebEngineEntries {
  QzWebEngineOpenEntry open = nullptr;
  QzWebEngineCreateEntry create = nullptr;
};

// The engine's library is opened when a web area first needs it, not linked: it brings about a
// hundred of WebKitGTK's libraries, whose loading and relocating was most of the cost of every
// start of the program, and few runs show a page.
void* OpenWebEngineModule() { return OpenProgramModule(QZ_WEBENGINE_MODULE); }

const WebEngineEntries& WebEngineModuleEntries() {
  static const WebEngineEntries entries = [] {
    WebEngineEntries found;
    void* module = OpenWebEngineModule();
    if (module) {
      found.open = reinterpret_cast<QzWebEngineOpenEntry>(dlsym(module, "QzWebEngineOpen"));
      found.create = reinterpret_cast<QzWebEngineCreateEntry>(dlsym(module, "QzWebEngineCreate"));
    }
    if (!found.open || !found.create) {
      const char* error = dlerror();
      fprintf(stderr, "web areas: the browser engine's library did not load: %s\n",
              error ? error : QZ_WEBENGINE_MODULE " lacks its entry points");
      found = {};
    }
    return found;
  }();
  return entries;
}
#endif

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
    const WebEngineEntries& engine = WebEngineModuleEntries();
    return engine.open && engine.open(&host);
  }();
  return open;
#else
  return false;
#endif
}

}  // namespace

}  // namespace nexa

#if defined(QZ_SANITIZE) && defined(QZ_WEBENGINE)
// The sanitizer runtimes of GCC 12 and clang 14 misread the dynamic thread-local blocks of libraries opened after
// start-up on this glibc, and the leak check at exit then crashes: the engine's libraries are such.
// Without its own record of them the check still sees every thread's stack and static blocks (a
// root it misses could only report a leak too many, never hide one). ASAN_OPTIONS still sets it.
// A trapped undefined-behaviour check is reported with its stack (handle_sigill).
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0:handle_sigill=1"; }
#endif

namespace nexa {

bool VWebEngineView::IsAvailable() { return Open(); }

std::unique_ptr<VWebEngineView> VWebEngineView::Create([[maybe_unused]] Callbacks callbacks,
                                                       [[maybe_unused]] const std::string& bridgeName,
                                                       [[maybe_unused]] const std::string& bridgeScript) {
#ifdef QZ_WEBENGINE
  if (Open())
    return std::unique_ptr<VWebEngineView>(WebEngineModuleEntries().create(&callbacks, &bridgeName, &bridgeScript));
#endif
  return nullptr;
}

}  // namespace nexa
