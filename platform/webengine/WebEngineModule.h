#pragma once
// Between the program and the browser engine's library (libqzwebengine.so): its two entry
// points, and what the program lends it. The program opens the library (dlopen) when a web area
// first needs it, so these are looked up by name: keep the names and the types below together.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "platform/webengine/VWebEngineView.h"

struct QzWebEngineHost {
  // Waits until ready() (the condition notified on each change) or the time is up (-1: none),
  // letting the program's other processes run; false on time up.
  std::function<bool(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                     const std::function<bool()>& ready, nexa::sLONG timeoutMs)>
      wait;
};

#define QZ_WEBENGINE_ENTRY extern "C" __attribute__((visibility("default")))

// Opens GTK on the display (once); false when pages cannot be shown. The host lives as long as
// the program.
QZ_WEBENGINE_ENTRY bool QzWebEngineOpen(const QzWebEngineHost* host);
// A new view (deleted by the caller), the callbacks taken from it; null when not open.
QZ_WEBENGINE_ENTRY nexa::VWebEngineView* QzWebEngineCreate(nexa::VWebEngineView::Callbacks* callbacks,
                                                           const std::string* bridgeName,
                                                           const std::string* bridgeScript);

using QzWebEngineOpenEntry = bool (*)(const QzWebEngineHost* host);
using QzWebEngineCreateEntry = nexa::VWebEngineView* (*)(nexa::VWebEngineView::Callbacks* callbacks,
                                                         const std::string* bridgeName,
                                                         const std::string* bridgeScript);
