#pragma once
// What the window server's tests share: a scene drawn alike on any backend, a pump that
// gathers the events a server gives within a time, and the set-up of the tests on X.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/winsys/VX11WindowServer.h"
#include "platform/winsys/WindowServer.h"

namespace nexa {

// Tests on a private X server (scripts/with-xvfb sets QZ_X11_TESTS), skipped elsewhere: each
// opens the program's window server on it.
class X11ServerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  std::unique_ptr<VX11WindowServer> fX11;
};

// A white window with a red block, a blue oval and a line of text.
void DrawTestScene(VDrawSurface* surface);

// The events of the kinds given (all when none are) until `count` came or waitMs went by;
// with waitMs 0, those already queued.
std::vector<WSEvent> CollectEvents(IWindowServer& server, size_t count, sLONG waitMs,
                                   const std::vector<EWSEventType>& kinds);

// One line per event, for comparing the events of two backends.
std::string DescribeEvent(const WSEvent& event);

}  // namespace nexa
