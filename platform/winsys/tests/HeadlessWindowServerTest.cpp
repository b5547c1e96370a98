#include <gtest/gtest.h>

#include <thread>

#include "WinsysTestSupport.h"
#include "platform/fundus/VSystem.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/VHeadlessWindowServer.h"
#include "platform/winsys/WindowServerKeys.h"

namespace nexa {
namespace {

class HeadlessServerTest : public ::testing::Test {
 protected:
  VVirtualClock fClock;
  StClockInstaller fClockInstaller{&fClock};
  VHeadlessWindowServer fServer;

  WindowID OpenShown(const VRect& bounds, EWindowKind kind = EWindowKind::Document) {
    WindowID w = fServer.CreateWindow(kind, bounds, VString("W"), 0);
    fServer.ShowWindow(w, true);
    return w;
  }
  std::vector<WSEvent> Drain(const std::vector<EWSEventType>& kinds) {
    std::vector<WSEvent> out;
    WSEvent e;
    while (fServer.WaitEvent(e, 0))
      if (std::find(kinds.begin(), kinds.end(), e.type) != kinds.end()) out.push_back(e);
    return out;
  }
};

TEST_F(HeadlessServerTest, WindowsKeepTheirStateAndOrder) {
  WindowID a = fServer.CreateWindow(EWindowKind::Document, VRect(10, 20, 200, 100), VString("Invoices"), 0);
  ASSERT_NE(a, 0u);
  EXPECT_FALSE(fServer.IsWindowVisible(a));
  VDrawSurface* surface = fServer.GetBackSurface(a);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->GetPixelWidth(), 200);
  EXPECT_EQ(surface->GetPixelHeight(), 100);
  EXPECT_PIXEL(*surface, 0, 0, VColor(255, 255, 255));
  EXPECT_EQ(fServer.GetWindowTitle(a).ToUTF8(), "Invoices");
  fServer.SetWindowTitle(a, VString("Factures é"));
  EXPECT_EQ(fServer.GetWindowTitle(a).ToUTF8(), "Factures é");

  WindowID b = OpenShown(VRect(50, 50, 100, 100));
  fServer.ShowWindow(a, true);
  std::vector<WindowID> order;
  fServer.GetWindowsFrontToBack(order);
  EXPECT_EQ(order, (std::vector<WindowID>{a, b}));
  fServer.RaiseWindow(b);
  fServer.GetWindowsFrontToBack(order);
  EXPECT_EQ(order, (std::vector<WindowID>{b, a}));

  fServer.DestroyWindow(b);
  EXPECT_FALSE(fServer.IsWindow(b));
  EXPECT_EQ(fServer.GetBackSurface(b), nullptr);
  fServer.GetWindowsFrontToBack(order);
  EXPECT_EQ(order, (std::vector<WindowID>{a}));
}

TEST_F(HeadlessServerTest, AWindowTooLargeForASurfaceIsRefused) {
  EXPECT_EQ(fServer.CreateWindow(EWindowKind::Document, VRect(0, 0, 40000, 10), VString("W"), 0), 0u);
}

TEST_F(HeadlessServerTest, EventsOfADestroyedWindowAreDropped) {
  WindowID w = OpenShown(VRect(0, 0, 100, 100));
  fServer.InjectClick(w, 5, 5);
  fServer.DestroyWindow(w);
  EXPECT_TRUE(Drain({EWSEventType::MouseDown, EWSEventType::MouseUp}).empty());
}

TEST_F(HeadlessServerTest, PresentShowsOnlyTheDamagedRectangles) {
  WindowID w = OpenShown(VRect(0, 0, 300, 200));
  std::vector<VRect> presented;
  EXPECT_EQ(fServer.Present(w), 1);  // the whole window, the first time
  fServer.TakePresentedRects(presented);
  ASSERT_EQ(presented.size(), 1u);
  EXPECT_EQ(presented[0], VRect(0, 0, 300, 200));

  VDrawSurface* surface = fServer.GetBackSurface(w);
  surface->AddDamage(VRect(10, 10, 20, 20));
  surface->AddDamage(VRect(200, 150, 10, 10));
  EXPECT_EQ(fServer.Present(w), 2);
  fServer.TakePresentedRects(presented);
  EXPECT_EQ(presented, (std::vector<VRect>{VRect(10, 10, 20, 20), VRect(200, 150, 10, 10)}));
  EXPECT_EQ(fServer.Present(w), 0);  // nothing new

  fServer.ShowWindow(w, false);
  surface->AddDamage(VRect(0, 0, 5, 5));
  EXPECT_EQ(fServer.Present(w), 0);  // a hidden window shows nothing
}

TEST_F(HeadlessServerTest, ResizingKeepsThePixelsAndTellsTheWindow) {
  WindowID w = OpenShown(VRect(0, 0, 100, 100));
  fServer.GetBackSurface(w)->Clear(VColor(0, 128, 0));
  Drain({});
  fServer.SetWindowBounds(w, VRect(5, 5, 150, 60));
  const VDrawSurface* surface = fServer.GetBackSurface(w);
  EXPECT_EQ(surface->GetPixelWidth(), 150);
  EXPECT_EQ(surface->GetPixelHeight(), 60);
  EXPECT_PIXEL(*surface, 50, 50, VColor(0, 128, 0));
  EXPECT_PIXEL(*surface, 140, 10, VColor(255, 255, 255));  // the new part
  auto resized = Drain({EWSEventType::Resized});
  ASSERT_EQ(resized.size(), 1u);
  EXPECT_EQ(resized[0].width, 150);
  EXPECT_EQ(resized[0].height, 60);
  fServer.SetWindowBounds(w, VRect(50, 50, 150, 60));  // a move only
  EXPECT_TRUE(Drain({EWSEventType::Resized}).empty());
  EXPECT_EQ(fServer.GetWindowBounds(w), VRect(50, 50, 150, 60));
}

// Clicks count as double and triple only at the same place, with the same button, in time.
TEST_F(HeadlessServerTest, ClicksAreCounted) {
  struct Case {
    const char* name;
    uLONG8 pauseMs;
    sLONG secondX;
    sLONG secondButton;
    sLONG expected;
  };
  const Case cases[] = {
      {"quick, same place", 100, 20, kWSButtonLeft, 2},
      {"at the limit of the time", 500, 20, kWSButtonLeft, 2},
      {"too slow", 501, 20, kWSButtonLeft, 1},
      {"within the slop", 100, 24, kWSButtonLeft, 2},
      {"too far", 100, 25, kWSButtonLeft, 1},
      {"another button", 100, 20, kWSButtonRight, 1},
  };
  for (const Case& c : cases) {
    VHeadlessWindowServer server;
    WindowID w = server.CreateWindow(EWindowKind::Document, VRect(0, 0, 100, 100), VString("W"), 0);
    server.ShowWindow(w, true);
    server.InjectClick(w, 20, 20);
    fClock.AdvanceMilliseconds(c.pauseMs);
    server.InjectClick(w, c.secondX, 20, c.secondButton);
    std::vector<sLONG> counts;
    WSEvent e;
    while (server.WaitEvent(e, 0))
      if (e.type == EWSEventType::MouseDown || e.type == EWSEventType::MouseUp) counts.push_back(e.clickCount);
    EXPECT_EQ(counts, (std::vector<sLONG>{1, 1, c.expected, c.expected})) << c.name;
  }
}

TEST_F(HeadlessServerTest, TripleClickAndItsLimit) {
  WindowID w = OpenShown(VRect(0, 0, 100, 100));
  fServer.InjectClick(w, 20, 20, kWSButtonLeft, 4);
  std::vector<sLONG> downs;
  for (const WSEvent& e : Drain({EWSEventType::MouseDown})) downs.push_back(e.clickCount);
  EXPECT_EQ(downs, (std::vector<sLONG>{1, 2, 3, 3}));
}

TEST_F(HeadlessServerTest, MouseGoesToTheWindowUnderItOrToTheCapture) {
  WindowID back = OpenShown(VRect(0, 0, 200, 200));
  WindowID front = OpenShown(VRect(100, 100, 200, 200));
  // A click on the back window where the front one covers it reaches the front one.
  fServer.InjectMouseButton(back, 150, 150, kWSButtonLeft, true, kWSModShift);
  auto downs = Drain({EWSEventType::MouseDown});
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].window, front);
  EXPECT_EQ(downs[0].x, 50);
  EXPECT_EQ(downs[0].y, 50);
  EXPECT_EQ(downs[0].globalX, 150);
  EXPECT_EQ(downs[0].modifiers, kWSModShift);

  fServer.CaptureMouse(front);
  fServer.InjectMouseMove(back, 10, 10);
  auto moves = Drain({EWSEventType::MouseMove});
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].window, front);
  EXPECT_EQ(moves[0].x, -90);
  fServer.ReleaseMouse();
  fServer.InjectMouseMove(back, 12, 10);
  moves = Drain({EWSEventType::MouseMove});
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].window, back);
}

TEST_F(HeadlessServerTest, AHiddenWindowKeepsNoCapture) {
  WindowID popup = OpenShown(VRect(100, 100, 50, 50), EWindowKind::Popup);
  WindowID other = OpenShown(VRect(300, 0, 100, 100));
  fServer.CaptureMouse(popup);
  fServer.ShowWindow(popup, false);
  EXPECT_EQ(fServer.GetMouseCapture(), 0u);
  fServer.InjectMouseMove(other, 10, 10);
  auto moves = Drain({EWSEventType::MouseMove});
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].window, other);
}

TEST_F(HeadlessServerTest, ThePointerEntersAndLeavesWindows) {
  WindowID a = OpenShown(VRect(0, 0, 100, 100));
  WindowID b = OpenShown(VRect(200, 0, 100, 100));
  fServer.InjectMouseMove(a, 10, 10);
  fServer.InjectMouseMove(b, 10, 10);
  std::vector<std::pair<EWSEventType, WindowID>> seen;
  for (const WSEvent& e : Drain({EWSEventType::MouseEnter, EWSEventType::MouseLeave}))
    seen.emplace_back(e.type, e.window);
  EXPECT_EQ(seen, (std::vector<std::pair<EWSEventType, WindowID>>{
                      {EWSEventType::MouseEnter, a}, {EWSEventType::MouseLeave, a}, {EWSEventType::MouseEnter, b}}));
}

TEST_F(HeadlessServerTest, TypedTextArrivesCharacterByCharacter) {
  WindowID w = OpenShown(VRect(0, 0, 100, 100));
  OpenShown(VRect(0, 0, 10, 10), EWindowKind::Tooltip);  // a tooltip never takes keys
  fServer.InjectText("aZ é€5\n");
  std::vector<std::string> lines;
  for (const WSEvent& e : Drain({EWSEventType::KeyDown})) {
    EXPECT_EQ(e.window, w);
    lines.push_back(DescribeEvent(e));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "KeyDown at 0,0 button 0 clicks 0 mods 0 key 65 text 'a' wheel 0",
                       "KeyDown at 0,0 button 0 clicks 0 mods 1 key 90 text 'Z' wheel 0",
                       "KeyDown at 0,0 button 0 clicks 0 mods 0 key 32 text ' ' wheel 0",
                       "KeyDown at 0,0 button 0 clicks 0 mods 0 key 0 text 'é' wheel 0",
                       "KeyDown at 0,0 button 0 clicks 0 mods 0 key 0 text '€' wheel 0",
                       "KeyDown at 0,0 button 0 clicks 0 mods 0 key 53 text '5' wheel 0",
                       "KeyDown at 0,0 button 0 clicks 0 mods 0 key 13 text '' wheel 0",
                   }));
  EXPECT_EQ(Drain({EWSEventType::KeyUp}).size(), 0u);  // already drained with the downs
}

TEST_F(HeadlessServerTest, KeysTypeTextOnlyWithoutCommandModifiers) {
  OpenShown(VRect(0, 0, 100, 100));
  fServer.InjectKey(kKeyA + 2, 0);
  fServer.InjectKey(kKeyA + 2, kWSModShift);
  fServer.InjectKey(kKeyA + 2, kWSModControl);
  fServer.InjectKey(kKeyF1, 0);
  std::vector<std::string> texts;
  std::vector<uLONG> codes;
  for (const WSEvent& e : Drain({EWSEventType::KeyDown})) {
    texts.push_back(e.text);
    codes.push_back(e.keyCode);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"c", "C", "", ""}));
  EXPECT_EQ(codes, (std::vector<uLONG>{67, 67, 67, 112}));
  EXPECT_FALSE(fServer.InjectKey(0, 0));
}

TEST_F(HeadlessServerTest, NoKeysWithoutAWindowToTakeThem) {
  EXPECT_FALSE(fServer.InjectText("a"));
  EXPECT_FALSE(fServer.InjectKey(kKeyTab, 0));
}

TEST_F(HeadlessServerTest, ShowingAndClosingWindowsMovesTheActivation) {
  WindowID a = OpenShown(VRect(0, 0, 100, 100));
  WindowID b = OpenShown(VRect(0, 0, 100, 100));
  fServer.DestroyWindow(b);
  std::vector<std::pair<EWSEventType, WindowID>> seen;
  for (const WSEvent& e : Drain({EWSEventType::Activated, EWSEventType::Deactivated})) seen.emplace_back(e.type, e.window);
  EXPECT_EQ(seen, (std::vector<std::pair<EWSEventType, WindowID>>{{EWSEventType::Activated, a},
                                                                   {EWSEventType::Deactivated, a},
                                                                   {EWSEventType::Activated, a}}));
}

TEST_F(HeadlessServerTest, WheelGivesOneEventAStep) {
  WindowID w = OpenShown(VRect(0, 0, 100, 100));
  fServer.InjectWheel(w, 10, 10, 3);
  fServer.InjectWheel(w, 10, 10, -1);
  fServer.InjectHorizontalWheel(w, 10, 10, -2);
  std::vector<std::pair<sLONG, sLONG>> steps;  // x, y
  for (const WSEvent& e : Drain({EWSEventType::Wheel})) steps.emplace_back(e.wheelX, e.wheelY);
  EXPECT_EQ(steps, (std::vector<std::pair<sLONG, sLONG>>{{0, 1}, {0, 1}, {0, 1}, {0, -1}, {-1, 0}, {-1, 0}}));
  EXPECT_FALSE(fServer.InjectHorizontalWheel(w + 100, 10, 10, 1)) << "no such window";
}

TEST_F(HeadlessServerTest, AWaitAdvancesTheVirtualClock) {
  const uLONG8 before = VSystem::GetMilliseconds();
  WSEvent e;
  EXPECT_FALSE(fServer.WaitEvent(e, 250));
  EXPECT_EQ(VSystem::GetMilliseconds(), before + 250);
}

TEST(HeadlessServerWake, AWakeFromAnotherThreadEndsTheWait) {
  VHeadlessWindowServer server;
  std::thread waker([&server] { server.Wake(); });
  const uLONG8 before = VSystem::GetMilliseconds();
  WSEvent e;
  EXPECT_FALSE(server.WaitEvent(e, 20000));
  EXPECT_LT(VSystem::GetMilliseconds() - before, 10000u);
  waker.join();
}

TEST_F(HeadlessServerTest, TheClipboardKeepsEachKind) {
  std::vector<uint8_t> out;
  EXPECT_FALSE(fServer.GetClipboard("text/plain;charset=utf-8", out));
  ASSERT_TRUE(fServer.SetClipboard({{"text/plain;charset=utf-8", {'h', 'i'}}, {"image/png", {1, 2, 3}}}));
  ASSERT_TRUE(fServer.GetClipboard("image/png", out));
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));
  std::vector<std::string> types;
  fServer.GetClipboardTypes(types);
  EXPECT_EQ(types, (std::vector<std::string>{"text/plain;charset=utf-8", "image/png"}));
  EXPECT_FALSE(fServer.GetClipboard("application/pdf", out));
  EXPECT_TRUE(out.empty());
}

TEST_F(HeadlessServerTest, CloseRequestsAndCursors) {
  WindowID w = OpenShown(VRect(0, 0, 100, 100));
  EXPECT_TRUE(fServer.InjectCloseRequest(w));
  EXPECT_FALSE(fServer.InjectCloseRequest(w + 100));
  EXPECT_EQ(Drain({EWSEventType::CloseRequest}).size(), 1u);
  fServer.SetCursor(w, ECursor::IBeam);
  EXPECT_EQ(fServer.GetCursor(w), ECursor::IBeam);
}

TEST(WindowServerKeys, NamesAndCodes) {
  struct Case {
    const char* name;
    uLONG code;
  };
  const Case cases[] = {{"Tab", 9},    {"enter", 43},  {"Return", 13}, {"Escape", 27}, {"F1", 112}, {"f15", 126},
                        {"F16", 0},    {"Left", 37},   {"Down", 40},   {"Delete", 46}, {"a", 65},   {"7", 55},
                        {"Nope", 0},   {"F", 70},      {"Help", 47},   {"PageDown", 34}, {"+", kKeyAdd},
                        {"plus", kKeyAdd}, {"-", kKeySubtract}, {"Minus", kKeySubtract}};
  for (const Case& c : cases) EXPECT_EQ(KeyCodeFromName(c.name), c.code) << c.name;
  EXPECT_EQ(KeyNameFromCode(9), "Tab");
  EXPECT_EQ(KeyNameFromCode(113), "F2");
  EXPECT_EQ(KeyNameFromCode(0), "");
  EXPECT_EQ(ModifierFromName("ctrl"), kWSModControl);
  EXPECT_EQ(ModifierFromName("Shift"), kWSModShift);
  EXPECT_EQ(ModifierFromName("hyper"), 0u);
}

// The keypad's plus and minus type their signs, and nothing with a command modifier (the key's
// code says which it was), as on the X display.
TEST_F(HeadlessServerTest, TheKeypadsPlusAndMinusTypeTheirSigns) {
  WindowID w = OpenShown(VRect(0, 0, 100, 100));
  (void)w;
  ASSERT_TRUE(fServer.InjectKey(kKeyAdd, 0));
  ASSERT_TRUE(fServer.InjectKey(kKeySubtract, kWSModShift));
  ASSERT_TRUE(fServer.InjectKey(kKeyAdd, kWSModControl | kWSModShift));
  const auto downs = Drain({EWSEventType::KeyDown});
  ASSERT_EQ(downs.size(), 3u);
  EXPECT_EQ(downs[0].text, "+");
  EXPECT_EQ(downs[0].keyCode, kKeyAdd);
  EXPECT_EQ(downs[1].text, "-");
  EXPECT_EQ(downs[2].text, "");
  EXPECT_EQ(downs[2].keyCode, kKeyAdd);
}

TEST(WindowServerKeys, UTF8RoundTripSkipsBadBytes) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  EXPECT_EQ(CodePointsFromUTF8(text), (std::u32string{U'a', U'é', U'€', U'\U0001F600'}));
  std::string back;
  for (char32_t c : CodePointsFromUTF8(text)) back += UTF8FromCodePoint(c);
  EXPECT_EQ(back, text);
  EXPECT_EQ(CodePointsFromUTF8("x\xFFy\xC3"), U"xy");
}

TEST(OpenWindowServer, HeadlessAlwaysOpensAndX11NeedsADisplay) {
  auto headless = OpenWindowServer(EWindowServerKind::Headless);
  ASSERT_TRUE(headless);
  EXPECT_EQ(headless->GetKind(), EWindowServerKind::Headless);
  const char* saved = std::getenv("DISPLAY");
  std::string keep = saved ? saved : "";
  ::setenv("DISPLAY", ":93517", 1);
  std::string problem;
  EXPECT_FALSE(OpenWindowServer(EWindowServerKind::X11, &problem));
  EXPECT_NE(problem.find("\":93517\" cannot be opened"), std::string::npos) << problem;
  auto fallback = OpenWindowServer(EWindowServerKind::Auto, &problem);
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->GetKind(), EWindowServerKind::Headless);
  EXPECT_FALSE(problem.empty());  // the caller says why it is headless
  if (saved)
    ::setenv("DISPLAY", keep.c_str(), 1);
  else
    ::unsetenv("DISPLAY");
}

}  // namespace
}  // namespace nexa
