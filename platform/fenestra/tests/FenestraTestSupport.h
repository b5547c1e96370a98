#pragma once
// A fresh headless window server on a virtual clock for each test, installed as the program's,
// with helpers that act as a user and pump the events until nothing is left.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VSystem.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/winsys/VHeadlessWindowServer.h"

namespace nexa {

// A user whose actions wait in a queue: while a modal loop (a menu, a dialog) has nothing to
// do, the next one is played.
class QueuedUserActions {
 public:
  QueuedUserActions() {
    VApplication::SetIdleHook([this]() -> sLONG {
      if (fActions.empty()) return -1;
      auto action = fActions.front();
      fActions.pop_front();
      action();
      return 0;
    });
  }
  ~QueuedUserActions() { VApplication::SetIdleHook(nullptr); }
  void Then(std::function<void()> action) { fActions.push_back(std::move(action)); }
  void First(std::function<void()> action) { fActions.push_front(std::move(action)); }
  bool IsEmpty() const { return fActions.empty(); }

 private:
  std::deque<std::function<void()>> fActions;
};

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
  // The window's pixels are those a drawing from scratch gives (after a scroll moved them).
  void ExpectSameAsAFreshDrawing(VWindow& window) {
    VRefPtr<VDrawSurface> shown = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::CreateCopy(*window.GetBackSurface()));
    window.Invalidate();
    PumpUntilIdle();
    EXPECT_EQ(VDrawSurface::CountDifferentPixels(*shown, *window.GetBackSurface(), 0), 0);
  }
  // Forgets what the server was given to present so far.
  void ForgetPresented() {
    std::vector<VRect> ignored;
    fServer.TakePresentedRects(ignored);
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
