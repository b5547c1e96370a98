// Runs on a private X server (scripts/with-xvfb sets QZ_X11_TESTS); skipped elsewhere.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <unistd.h>

#include "WinsysTestSupport.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/VHeadlessWindowServer.h"
#include "platform/winsys/VX11WindowServer.h"
#include "platform/winsys/WindowServerKeys.h"

namespace nexa {
namespace {

class X11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* enabled = std::getenv("QZ_X11_TESTS");
    if (!enabled || std::string(enabled) != "1") GTEST_SKIP() << "no private X server (run through scripts/with-xvfb)";
    std::string problem;
    fX11 = VX11WindowServer::Open(std::string(), &problem);
    ASSERT_TRUE(fX11) << problem;
  }
  // The same window on both servers, shown and mapped.
  void OpenBoth(const VRect& bounds) {
    fXWindow = fX11->CreateWindow(EWindowKind::Document, bounds, VString("Scene"), 0);
    fHWindow = fHeadless.CreateWindow(EWindowKind::Document, bounds, VString("Scene"), 0);
    fX11->ShowWindow(fXWindow, true);
    fHeadless.ShowWindow(fHWindow, true);
    ASSERT_TRUE(fX11->WaitUntilMapped(fXWindow, 5000));
    // Focus and crossing events settle first.
    CollectEvents(*fX11, 100, 200, {});
    CollectEvents(fHeadless, 100, 0, {});
  }
  std::vector<std::string> Describe(const std::vector<WSEvent>& events) {
    std::vector<std::string> out;
    for (const WSEvent& e : events) out.push_back(DescribeEvent(e));
    return out;
  }
  // Runs a shell command while this process answers the display (an outside client may be
  // waiting on our clipboard); its standard output.
  std::string RunWhilePumping(const std::string& command) {
    std::atomic<bool> done{false};
    std::string output;
    std::thread runner([&] {
      if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[256];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
        ::pclose(p);
      }
      done = true;
        });
    // Queues what arrives meanwhile without taking it.
    while (!done) {
      fX11->ProcessPendingXEvents();
      ::usleep(5000);
    }
    runner.join();
    return output;
  }

  std::unique_ptr<VX11WindowServer> fX11;
  VHeadlessWindowServer fHeadless;
  WindowID fXWindow = 0, fHWindow = 0;
};

TEST_F(X11Test, BothBackendsShowTheSamePixels) {
  OpenBoth(VRect(40, 40, 200, 100));
  DrawTestScene(fX11->GetBackSurface(fXWindow));
  DrawTestScene(fHeadless.GetBackSurface(fHWindow));
  EXPECT_GT(fX11->Present(fXWindow), 0);
  EXPECT_GT(fHeadless.Present(fHWindow), 0);
  const VDrawSurface& xSurface = *fX11->GetBackSurface(fXWindow);
  EXPECT_EQ(VDrawSurface::CountDifferentPixels(xSurface, *fHeadless.GetBackSurface(fHWindow), 0), 0);
  // What the display shows is what the surface holds.
  VRefPtr<VDrawSurface> shown = VRefPtr<VDrawSurface>::Adopt(fX11->CaptureWindowPixels(fXWindow));
  ASSERT_TRUE(shown);
  EXPECT_EQ(VDrawSurface::CountDifferentPixels(*shown, xSurface, 0), 0);
  EXPECT_PIXEL(*shown, 20, 20, VColor(220, 30, 30));
  EXPECT_PIXEL(*shown, 105, 35, VColor(20, 40, 200));
}

TEST_F(X11Test, APartOfTheSurfaceIsPresentedAlone) {
  OpenBoth(VRect(40, 40, 120, 80));
  VDrawSurface* surface = fX11->GetBackSurface(fXWindow);
  surface->Clear(VColor(0, 200, 0));
  surface->TakeDamage(*std::make_unique<VRegion>());
  EXPECT_EQ(fX11->Present(fXWindow), 0);
  surface->AddDamage(VRect(0, 0, 10, 10));
  EXPECT_EQ(fX11->Present(fXWindow), 1);
  VRefPtr<VDrawSurface> shown = VRefPtr<VDrawSurface>::Adopt(fX11->CaptureWindowPixels(fXWindow));
  ASSERT_TRUE(shown);
  EXPECT_PIXEL(*shown, 5, 5, VColor(0, 200, 0));
  EXPECT_PIXEL(*shown, 50, 50, VColor(255, 255, 255));  // not presented yet
}

TEST_F(X11Test, AnInjectedClickArrivesAsTheHeadlessOne) {
  OpenBoth(VRect(40, 40, 200, 100));
  const std::vector<EWSEventType> kinds = {EWSEventType::MouseDown, EWSEventType::MouseUp};
  for (IWindowServer* server : {static_cast<IWindowServer*>(fX11.get()), static_cast<IWindowServer*>(&fHeadless)}) {
    const WindowID w = server == fX11.get() ? fXWindow : fHWindow;
    server->InjectClick(w, 30, 40, kWSButtonLeft, 2, kWSModShift);
    server->InjectClick(w, 60, 45, kWSButtonRight, 1, 0);
  }
  const auto x = Describe(CollectEvents(*fX11, 6, 5000, kinds));
  const auto h = Describe(CollectEvents(fHeadless, 6, 0, kinds));
  ASSERT_EQ(h.size(), 6u);
  EXPECT_EQ(h[2], "MouseDown at 30,40 button 1 clicks 2 mods 1 key 0 text '' wheel 0");
  EXPECT_EQ(x, h);
}

TEST_F(X11Test, AClickOfAnOutsideToolArrivesAsTheHeadlessOne) {
  OpenBoth(VRect(40, 40, 200, 100));
  const std::vector<EWSEventType> kinds = {EWSEventType::MouseDown, EWSEventType::MouseUp};
  RunWhilePumping("xdotool mousemove --window " + std::to_string(fX11->GetNativeWindow(fXWindow)) +
                  " 25 35 click 1");
  fHeadless.InjectClick(fHWindow, 25, 35);
  const auto x = Describe(CollectEvents(*fX11, 2, 5000, kinds));
  EXPECT_EQ(x, Describe(CollectEvents(fHeadless, 2, 0, kinds)));
  EXPECT_EQ(x.size(), 2u);
}

TEST_F(X11Test, TypedCharactersArriveAsTheHeadlessOnes) {
  OpenBoth(VRect(40, 40, 200, 100));
  const std::vector<EWSEventType> kinds = {EWSEventType::KeyDown};
  const std::string text = "Qz é€ 7";
  // xdotool binds a spare key to a character the keyboard lacks and unbinds it a moment later;
  // the delay gives this process the time to read the key while it is bound.
  RunWhilePumping("xdotool type --delay 250 '" + text + "'");
  fX11->InjectText(text);
  fHeadless.InjectText(text);
  fHeadless.InjectText(text);
  auto typed = [](const std::vector<WSEvent>& events) {
    std::vector<std::string> out;
    for (const WSEvent& e : events) out.push_back(std::to_string(e.keyCode) + " '" + e.text + "'");
    return out;
  };
  const auto x = typed(CollectEvents(*fX11, 14, 5000, kinds));
  const auto h = typed(CollectEvents(fHeadless, 14, 0, kinds));
  ASSERT_EQ(h.size(), 14u);
  EXPECT_EQ(h[3], "0 'é'");
  EXPECT_EQ(h[4], "0 '€'");
  EXPECT_EQ(x, h);
}

TEST_F(X11Test, NamedKeysAndWheelArriveAsHeadless) {
  OpenBoth(VRect(40, 40, 200, 100));
  const std::vector<EWSEventType> kinds = {EWSEventType::KeyDown, EWSEventType::Wheel};
  for (IWindowServer* server : {static_cast<IWindowServer*>(fX11.get()), static_cast<IWindowServer*>(&fHeadless)}) {
    const WindowID w = server == fX11.get() ? fXWindow : fHWindow;
    server->InjectKey(kKeyTab, kWSModShift);
    server->InjectKey(kKeyF1, 0);
    server->InjectKey(kKeyA + 2, kWSModControl);
    server->InjectWheel(w, 10, 10, 2);
  }
  const auto x = Describe(CollectEvents(*fX11, 5, 5000, kinds));
  const auto h = Describe(CollectEvents(fHeadless, 5, 0, kinds));
  ASSERT_EQ(h.size(), 5u);
  EXPECT_EQ(x, h);
}

TEST_F(X11Test, CloseRequestAndResize) {
  OpenBoth(VRect(40, 40, 200, 100));
  fX11->InjectCloseRequest(fXWindow);
  EXPECT_EQ(CollectEvents(*fX11, 1, 5000, {EWSEventType::CloseRequest}).size(), 1u);
  fX11->SetWindowBounds(fXWindow, VRect(40, 40, 250, 120));
  EXPECT_EQ(fX11->GetBackSurface(fXWindow)->GetPixelWidth(), 250);
  auto resized = CollectEvents(*fX11, 2, 300, {EWSEventType::Resized});
  ASSERT_EQ(resized.size(), 1u);  // once, though the display confirms the size too
  EXPECT_EQ(resized[0].height, 120);
}

TEST_F(X11Test, ClipboardTextReachesAnotherClientAndBack) {
  ASSERT_TRUE(fX11->SetClipboard({{"text/plain;charset=utf-8", {'c', 'a', 'f', 0xC3, 0xA9}}}));
  EXPECT_EQ(RunWhilePumping("xclip -o -selection clipboard"), "café");
  EXPECT_NE(RunWhilePumping("xclip -o -selection clipboard -t TARGETS").find("UTF8_STRING"), std::string::npos);

  RunWhilePumping("printf 'from xclip €' | xclip -i -selection clipboard -quiet -loops 3 >/dev/null 2>&1 &");
  // xclip takes the selection in the background; ours is gone once it has.
  std::vector<uint8_t> out;
  for (int i = 0; i < 100 && !(fX11->GetClipboard("text/plain;charset=utf-8", out) &&
                               std::string(out.begin(), out.end()) == "from xclip €");
       ++i) {
    WSEvent e;
    fX11->WaitEvent(e, 20);
  }
  EXPECT_EQ(std::string(out.begin(), out.end()), "from xclip €");
  std::vector<std::string> types;
  fX11->GetClipboardTypes(types);
  EXPECT_NE(std::find(types.begin(), types.end(), "text/plain;charset=utf-8"), types.end());
}

}  // namespace
}  // namespace nexa
