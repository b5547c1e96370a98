// The window layer: windows of registered classes, sent and posted messages, focus, capture,
// caret, timers and the keyboard state.
#include <gtest/gtest.h>

#include <vector>

#include "platform/fundus/VSystem.h"
#include "platform/win32/WindowLayer.h"

using namespace win32;

namespace {

std::vector<std::pair<HWND, UINT>>& Log() {
  static std::vector<std::pair<HWND, UINT>> log;
  return log;
}

LRESULT RecordingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  Log().emplace_back(w, m);
  if (m == WM_USER + 1) return LRESULT(wp + lp);
  return DefWindowProcW(w, m, wp, lp);
}

struct Registered {
  Registered() {
    WNDCLASSW wc;
    wc.lpfnWndProc = RecordingProc;
    wc.cbWndExtra = 40;
    wc.lpszClassName = u"LayerTest";
    RegisterClassW(&wc);
    Log().clear();
  }
};

int Count(UINT message) {
  int n = 0;
  for (auto& [w, m] : Log()) n += m == message;
  return n;
}

}  // namespace

TEST(WindowLayer, ClassesWindowsAndTheirMemory) {
  Registered reg;
  WNDCLASSW again;
  again.lpfnWndProc = RecordingProc;
  again.lpszClassName = u"LayerTest";
  EXPECT_EQ(RegisterClassW(&again), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);

  const int before = CountWindows();
  HWND top = CreateWindowExW(0, u"LayerTest", u"", 0, 100, 50, 300, 200, nullptr, nullptr, nullptr, nullptr);
  HWND child = CreateWindowExW(0, u"LayerTest", u"", WS_CHILD, 10, 20, 80, 30, top, nullptr, nullptr, nullptr);
  ASSERT_TRUE(top && child);
  EXPECT_EQ(GetParent(child), top);
  EXPECT_EQ(Count(WM_CREATE), 2);
  SetWindowLongPtrA(child, GWLP_USERDATA, 1234);
  EXPECT_EQ(GetWindowLongPtrA(child, GWLP_USERDATA), 1234);
  SetWindowLongA(top, 34, 7);
  EXPECT_EQ(GetWindowLongA(top, 34), 7);
  EXPECT_EQ(GetWindowLongA(top, 38), 0);  // past the extra bytes: refused
  EXPECT_EQ(SendMessageW(child, WM_USER + 1, 2, 3), 5);

  POINT p{15, 25};
  ClientToScreen(child, &p);
  EXPECT_EQ(p.x, 125);
  EXPECT_EQ(p.y, 95);
  ScreenToClient(top, &p);
  EXPECT_EQ(p.x, 25);

  SetFocus(child);
  SetCapture(child);
  EXPECT_EQ(GetFocus(), child);
  EXPECT_EQ(GetActiveWindow(), top);
  PostMessageW(child, WM_USER, 0, 0);
  Log().clear();
  EXPECT_TRUE(DestroyWindow(top));
  // The child goes first after its parent's WM_DESTROY; focus, capture and posts go with it.
  ASSERT_GE(Log().size(), 4u);
  EXPECT_EQ(Log()[0], std::make_pair(top, UINT(WM_DESTROY)));
  EXPECT_EQ(Log()[1], std::make_pair(child, UINT(WM_DESTROY)));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(PumpPostedMessages(), 0);
  EXPECT_EQ(SendMessageW(child, WM_USER + 1, 2, 3), 0);  // a dead handle is refused
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(CountWindows(), before);
}

TEST(WindowLayer, PostedMessagesGoThroughTheHook) {
  Registered reg;
  HWND w = CreateWindowExW(0, u"LayerTest", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  PostMessageW(w, 0x8320, 1, 2);
  MSG peeked;
  ASSERT_TRUE(PeekMessageW(&peeked, w, 0, 0, false));
  EXPECT_EQ(peeked.message, 0x8320u);
  EXPECT_EQ(PumpPostedMessages(), 1);
  EXPECT_EQ(Count(0x8320), 1);

  static std::vector<MSG> taken;
  taken.clear();
  SetPostHook([](const MSG& m, void*) {
    taken.push_back(m);
    return true;
  }, nullptr);
  PostMessageW(w, WM_CHAR, 'a', 0);
  SetPostHook(nullptr, nullptr);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].wParam, WPARAM('a'));
  EXPECT_FALSE(PeekMessageW(nullptr, nullptr, 0, 0, false));
  DestroyWindow(w);
}

TEST(WindowLayer, FocusCaretTimersAndKeys) {
  Registered reg;
  HWND a = CreateWindowExW(0, u"LayerTest", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExW(0, u"LayerTest", u"", WS_CHILD, 0, 0, 5, 5, a, nullptr, nullptr, nullptr);
  SetFocus(a);
  Log().clear();
  EXPECT_EQ(SetFocus(b), a);
  ASSERT_EQ(Log().size(), 2u);
  EXPECT_EQ(Log()[0], std::make_pair(a, UINT(WM_KILLFOCUS)));
  EXPECT_EQ(Log()[1], std::make_pair(b, UINT(WM_SETFOCUS)));

  ASSERT_TRUE(CreateCaret(b, nullptr, 1, 12));
  EXPECT_EQ(GetCaretState().hideCount, 1);
  ShowCaret(b);
  SetCaretPos(4, 5);
  EXPECT_EQ(GetCaretState().hideCount, 0);
  EXPECT_EQ(GetCaretState().pos.x, 4);

  nexa::VVirtualClock clock;
  nexa::StClockInstaller installed(&clock);
  SetTimer(b, 7, 100, nullptr);
  EXPECT_EQ(FireDueTimers(), 0);
  clock.AdvanceMilliseconds(150);
  EXPECT_EQ(FireDueTimers(), 1);
  Log().clear();
  PumpPostedMessages();
  EXPECT_EQ(Count(WM_TIMER), 1);
  EXPECT_TRUE(KillTimer(b, 7));
  clock.AdvanceMilliseconds(150);
  EXPECT_EQ(FireDueTimers(), 0);

  SetModifierKeys(false, true, false);
  EXPECT_TRUE(GetKeyState(VK_CONTROL) & 0x8000);
  EXPECT_FALSE(GetKeyState(VK_RMENU) & 0x8000);
  SetModifierKeys(false, false, false, true);  // AltGr: left Ctrl and right Alt
  EXPECT_TRUE(GetKeyState(VK_LCONTROL) & 0x8000);
  EXPECT_TRUE(GetKeyState(VK_RMENU) & 0x8000);
  SetModifierKeys(false, false, false);
  EXPECT_FALSE(GetKeyState(VK_CONTROL) & 0x8000);
  DestroyWindow(a);
  EXPECT_EQ(GetCaretState().window, nullptr);
}
