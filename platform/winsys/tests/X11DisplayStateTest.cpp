// Runs on a private X server (scripts/with-xvfb sets QZ_X11_TESTS); skipped elsewhere. What the
// display holds now: its monitors, the keys and buttons held, and windows a window manager
// minimised.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include "WinsysTestSupport.h"
#include "platform/winsys/VX11WindowServer.h"

namespace nexa {
namespace {

class X11DisplayState : public X11ServerTest {
 protected:
  void SetUp() override {
    X11ServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // A second client, as a window manager or another program would be.
    fOther = XOpenDisplay(nullptr);
    ASSERT_NE(fOther, nullptr);
  }
  void TearDown() override {
    if (fOther) XCloseDisplay(fOther);
  }
  void Press(KeySym sym, bool down) {
    XTestFakeKeyEvent(fOther, XKeysymToKeycode(fOther, sym), down ? True : False, CurrentTime);
    XSync(fOther, False);
  }
  Display* fOther = nullptr;
};

TEST_F(X11DisplayState, TheMonitorsOfTheDisplayAreItsScreens) {
  std::vector<VRect> screens;
  fX11->GetScreenBounds(screens);
  ASSERT_EQ(screens.size(), 1u);
  const VRect whole = screens[0];
  int major = 0, minor = 0;
  if (!XRRQueryVersion(fOther, &major, &minor) || major < 1 || (major == 1 && minor < 5))
    GTEST_SKIP() << "the server has no RandR monitors";
  // Two monitors side by side over the screen, the right one primary (xrandr --setmonitor).
  const Window root = DefaultRootWindow(fOther);
  const int half = int(whole.GetWidth()) / 2;
  const char* names[] = {"QZ-LEFT", "QZ-RIGHT"};
  for (int i = 0; i < 2; ++i) {
    XRRMonitorInfo* monitor = XRRAllocateMonitor(fOther, 0);
    monitor->name = XInternAtom(fOther, names[i], False);
    monitor->primary = i == 1;
    monitor->x = i * half;
    monitor->y = 0;
    monitor->width = half;
    monitor->height = int(whole.GetHeight()) - 24 * i;
    monitor->mwidth = 300;
    monitor->mheight = 200;
    XRRSetMonitor(fOther, root, monitor);
    XRRFreeMonitors(monitor);
  }
  XSync(fOther, False);
  fX11->GetScreenBounds(screens);
  for (const char* name : names) XRRDeleteMonitor(fOther, root, XInternAtom(fOther, name, False));
  XSync(fOther, False);
  ASSERT_GE(screens.size(), 2u);
  EXPECT_EQ(screens[0], VRect(half, 0, half, whole.GetHeight() - 24)) << "the primary monitor first";
  EXPECT_NE(std::find(screens.begin(), screens.end(), VRect(0, 0, half, whole.GetHeight())), screens.end());
}

// The screen shows the root window's depth and no client can change it: only that depth is taken.
TEST_F(X11DisplayState, AScreensDepthIsTheRootsAndStays) {
  const sLONG root = sLONG(DefaultDepth(fOther, DefaultScreen(fOther)));
  EXPECT_EQ(fX11->GetScreenDepth(0), root);
  EXPECT_EQ(fX11->GetScreenDepth(1), 0) << "no second screen";
  EXPECT_TRUE(fX11->SetScreenDepth(0, root));
  EXPECT_FALSE(fX11->SetScreenDepth(0, root == 8 ? 16 : 8));
  EXPECT_EQ(fX11->GetScreenDepth(0), root);
}

TEST_F(X11DisplayState, KeysAndButtonsHeldNow) {
  WSInputState state;
  ASSERT_TRUE(fX11->GetInputState(state));
  EXPECT_EQ(state.buttons, 0u);
  EXPECT_TRUE(state.keys.empty());
  Press(XK_Shift_L, true);
  Press(XK_a, true);
  XTestFakeButtonEvent(fOther, 1, True, CurrentTime);
  XSync(fOther, False);
  // Released before any assertion: a key left held on the shared server spoils later tests.
  const bool read = fX11->GetInputState(state);
  Press(XK_a, false);
  Press(XK_Shift_L, false);
  XTestFakeButtonEvent(fOther, 1, False, CurrentTime);
  XSync(fOther, False);
  ASSERT_TRUE(read);
  EXPECT_EQ(state.buttons, 1u << kWSButtonLeft);
  EXPECT_TRUE(state.modifiers & kWSModShift);
  std::vector<uLONG> keys = state.keys;
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<uLONG>{16, 65, 160})) << "shift as both its codes, and A";
  ASSERT_TRUE(fX11->GetInputState(state));
  EXPECT_TRUE(state.keys.empty()) << "all released";
  EXPECT_EQ(state.buttons, 0u);
  // Num Lock is a toggle: on after one press, off after the next.
  const bool before = state.numLock;
  Press(XK_Num_Lock, true);
  Press(XK_Num_Lock, false);
  ASSERT_TRUE(fX11->GetInputState(state));
  const bool after = state.numLock;
  Press(XK_Num_Lock, true);
  Press(XK_Num_Lock, false);
  EXPECT_NE(after, before);
}

TEST_F(X11DisplayState, AKeypadDigitHeldCountsByTheNumLock) {
  const KeyCode keypad1 = XKeysymToKeycode(fOther, XK_KP_1);
  if (keypad1 == 0) GTEST_SKIP() << "the keyboard map has no keypad";
  WSInputState state;
  ASSERT_TRUE(fX11->GetInputState(state));
  const bool numLockBefore = state.numLock;
  // The keys held while the keypad key is, with Num Lock put in that state first.
  auto heldWith = [&](bool numLock) {
    WSInputState now;
    fX11->GetInputState(now);
    if (now.numLock != numLock) {
      Press(XK_Num_Lock, true);
      Press(XK_Num_Lock, false);
    }
    XTestFakeKeyEvent(fOther, keypad1, True, CurrentTime);
    XSync(fOther, False);
    fX11->GetInputState(now);
    XTestFakeKeyEvent(fOther, keypad1, False, CurrentTime);
    XSync(fOther, False);
    return now.keys;
  };
  const std::vector<uLONG> digit = heldWith(true), movement = heldWith(false);
  if (numLockBefore) heldWith(true);
  EXPECT_EQ(digit, std::vector<uLONG>{97}) << "the keypad's own 1";
  EXPECT_EQ(movement, std::vector<uLONG>{35}) << "End";
  // A function key past F15, where the map has one.
  const KeyCode f20 = XKeysymToKeycode(fOther, XK_F20);
  if (f20 != 0 && XkbKeycodeToKeysym(fOther, f20, 0, 0) == XK_F20) {
    XTestFakeKeyEvent(fOther, f20, True, CurrentTime);
    XSync(fOther, False);
    fX11->GetInputState(state);
    XTestFakeKeyEvent(fOther, f20, False, CurrentTime);
    XSync(fOther, False);
    EXPECT_EQ(state.keys, std::vector<uLONG>{131});
  }
}

TEST_F(X11DisplayState, AClickOnAWindowIsRememberedUntilAsked) {
  const WindowID window = fX11->CreateWindow(EWindowKind::Document, VRect(20, 20, 100, 80), VString("Click"), 0);
  fX11->ShowWindow(window, true);
  ASSERT_TRUE(fX11->WaitUntilMapped(window, 5000));
  const uLONG left = 1u << kWSButtonLeft, right = 1u << kWSButtonRight;
  EXPECT_EQ(fX11->TakeButtonsPressed(left | right), 0u);
  XTestFakeMotionEvent(fOther, -1, 60, 60, CurrentTime);
  XTestFakeButtonEvent(fOther, 1, True, CurrentTime);
  XTestFakeButtonEvent(fOther, 1, False, CurrentTime);
  XSync(fOther, False);
  fX11->Sync();
  WSInputState state;
  ASSERT_TRUE(fX11->GetInputState(state));
  EXPECT_EQ(state.buttons, 0u) << "released already";
  EXPECT_EQ(fX11->TakeButtonsPressed(right), 0u);
  EXPECT_EQ(fX11->TakeButtonsPressed(left | right), left) << "pressed since the last question";
  EXPECT_EQ(fX11->TakeButtonsPressed(left), 0u) << "once";
  fX11->DestroyWindow(window);
}

TEST_F(X11DisplayState, AWindowTheManagerMinimisedIsMinimised) {
  const WindowID window = fX11->CreateWindow(EWindowKind::Document, VRect(20, 20, 100, 80), VString("Icon"), 0);
  fX11->ShowWindow(window, true);
  ASSERT_TRUE(fX11->WaitUntilMapped(window, 5000));
  EXPECT_FALSE(fX11->IsWindowMinimised(window));
  const Window native = Window(fX11->GetNativeWindow(window));
  // As a window manager marks it: WM_STATE iconic, then the desktop's hidden state alone.
  const Atom wmState = XInternAtom(fOther, "WM_STATE", False);
  long iconic[2] = {IconicState, None};
  XChangeProperty(fOther, native, wmState, wmState, 32, PropModeReplace, reinterpret_cast<unsigned char*>(iconic), 2);
  XSync(fOther, False);
  EXPECT_TRUE(fX11->IsWindowMinimised(window));
  long normal[2] = {NormalState, None};
  XChangeProperty(fOther, native, wmState, wmState, 32, PropModeReplace, reinterpret_cast<unsigned char*>(normal), 2);
  const Atom netState = XInternAtom(fOther, "_NET_WM_STATE", False);
  long hidden[2] = {long(XInternAtom(fOther, "_NET_WM_STATE_ABOVE", False)), long(XInternAtom(fOther, "_NET_WM_STATE_HIDDEN", False))};
  XChangeProperty(fOther, native, netState, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(hidden), 2);
  XSync(fOther, False);
  EXPECT_TRUE(fX11->IsWindowMinimised(window));
  XDeleteProperty(fOther, native, netState);
  XSync(fOther, False);
  EXPECT_FALSE(fX11->IsWindowMinimised(window));
  fX11->DestroyWindow(window);
}

}  // namespace
}  // namespace nexa
