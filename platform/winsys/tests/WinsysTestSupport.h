#pragma once
// What the window server's tests share: a scene drawn alike on any backend, and a pump that
// gathers the events a server gives within a time.
#include <string>
#include <vector>

#include "platform/winsys/WindowServer.h"

namespace nexa {

// A white window with a red block, a blue oval and a line of text.
void DrawTestScene(VDrawSurface* surface);

// The events of the kinds given (all when none are) until `count` came or waitMs went by;
// with waitMs 0, those already queued.
std::vector<WSEvent> CollectEvents(IWindowServer& server, size_t count, sLONG waitMs,
                                   const std::vector<EWSEventType>& kinds);

// One line per event, for comparing the events of two backends.
std::string DescribeEvent(const WSEvent& event);

}  // namespace nexa
