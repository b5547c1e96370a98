#pragma once
// A fresh headless window server on a virtual clock for each test, installed as the program's,
// with helpers that act as a user and pump the events until nothing is left.
#include <gtest/gtest.h>

#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VSystem.h"
#include "platform/winsys/VHeadlessWindowServer.h"

namespace nexa {

class HeadlessWindowsTest : public ::testing::Test {
 protected:
  HeadlessWindowsTest() { SetWindowServer(&fServer); }
  ~HeadlessWindowsTest() override {
    VWindowMgr::Get()->CloseAll();
    VApplication::SetEventDispatcher(nullptr);
    SetWindowServer(nullptr);
  }
  // Handles events until none is left.
  void PumpUntilIdle() {
    while (VApplication::ProcessWindowEvents(0)) {
    }
  }
  VWindow OpenWindow(const VRect& bounds, const char* title = "Test") {
    VWindow window = VWindow::Create(EWindowKind::Document, bounds, VString(title));
    window.Show();
    PumpUntilIdle();
    return window;
  }
  void Click(const VWindow& w, sLONG x, sLONG y, sLONG button = kWSButtonLeft, sLONG count = 1, uLONG mods = 0) {
    fServer.InjectClick(w.GetNativeWindow(), x, y, button, count, mods);
    PumpUntilIdle();
  }
  void Type(const std::string& text) {
    fServer.InjectText(text);
    PumpUntilIdle();
  }

  VVirtualClock fClock;
  StClockInstaller fClockInstaller{&fClock};
  VHeadlessWindowServer fServer;
};

}  // namespace nexa
