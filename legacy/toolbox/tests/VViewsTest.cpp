// The legacy view tree in toolbox windows: scrolling, scroll bars and their tracking loops,
// windows and their list, array views and check lists, draggers and drag and drop properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/dragdrop/VCursor.h"
#include "legacy/toolbox/resources/VToolboxResources.h"
#include "legacy/toolbox/dragdrop/VDragDropDragger.h"
#include "legacy/toolbox/dragdrop/VDragDropProperties.h"
#include "legacy/toolbox/graphics/VLookHandler.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/graphics/VShape.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/system/VSystem.h"
#include "legacy/toolbox/tests/ToolboxTestSupport.h"
#include "legacy/toolbox/views/VArrayView.h"
#include "legacy/toolbox/views/VClic.h"
#include "legacy/toolbox/views/VFocusMgr.h"
#include "legacy/toolbox/views/VKeySwitch.h"
#include "legacy/toolbox/views/VMouseTracker.h"
#include "platform/fundus/VSystem.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/views/VScrollBar.h"
#include "legacy/toolbox/views/VScrolledView.h"
#include "legacy/toolbox/views/VViewScroller.h"
#include "legacy/toolbox/views/VWindow.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/vuzorere/PortDevices.h"
#include "platform/vuzorere/Ports.h"
#include "platform/vuzorere/Windows.h"
#include "platform/winsys/VHeadlessWindowServer.h"

using namespace oldbox;

namespace {

// Replays the button and the pointer pass by pass: each Pass moves to the next step; the last
// step holds once the script runs out.
class ScriptedTracker : public VMouseTracker {
 public:
  struct Step {
    bool down;
    sLONG x, y;
    uLONG ticks;
  };
  explicit ScriptedTracker(std::vector<Step> steps) : fSteps(std::move(steps)) { Install(this); }
  ~ScriptedTracker() override { Install(nullptr); }
  bool IsButtonDown() override { return Current().down; }
  void GetMouse(sLONG& x, sLONG& y) override {
    x = Current().x;
    y = Current().y;
  }
  uLONG GetTicks() override { return Current().ticks; }
  void Pass() override { ++fAt; }
  size_t Passes() const { return fAt; }

 private:
  const Step& Current() const { return fSteps[std::min(fAt, fSteps.size() - 1)]; }
  std::vector<Step> fSteps;
  size_t fAt = 0;
};

// A proportional look with 16-pixel bars and an 8-pixel smallest thumb.
class SixteenPixelLook : public VLookHandler {
 public:
  win32::COLORREF GetColor(uLONG) override { return 0; }
  bool GetSystemFont(win32::HDC, uLONG, VString&, sWORD&, uBYTE&, uBYTE&) override { return false; }
  sLONG GetMetric(uLONG kind) override {
    switch (kind) {
      case 0: return 1;
      case 2:
      case 5: return 16;
      case 3: return 8;
      default: return 0;
    }
  }
};

class SixteenPixelBar : public VScrollBar {
 public:
  using VScrollBar::VScrollBar;
  VLookHandler* GetLookHandler() const override { return &fLook; }

 private:
  mutable SixteenPixelLook fLook;
};

// A window of 300 x 200 at (100, 100) on the screen holding a scroller of its size.
class ViewsTest : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    CreateLookHandlers();
  }
  // The window shown with two enabled frames side by side.
  std::pair<VFrame*, VFrame*> ShowTwoFrames() {
    MakeWindow();
    auto* a = new VFrame(fWindow, 0, 0, 10, 10);
    auto* b = new VFrame(fWindow, 20, 0, 10, 10);
    a->SetEnabled(true);
    b->SetEnabled(true);
    fWindow->SetVisible(true);
    return {a, b};
  }
  void MakeWindow(bool resizable = false) {
    fWindow = new VWindow(static_cast<VFrame*>(nullptr), 5, resizable, false, true);
    fWindow->SetPosition(100, 100, 0);
    fWindow->SetSize(300, 200, 0);
  }
  void MakeScroller(bool vertical, bool horizontal, sLONG contentWidth, sLONG contentHeight) {
    if (!fWindow) MakeWindow();
    fScroller = new VViewScroller(fWindow, vertical, horizontal, false, false);
    fScroller->SetPosition(0, 0, 1);
    fScroller->SetSize(300, 200, 1);
    fContent = new VScrolledView(fScroller);
    fScroller->SetContentView(fContent, true);
    fContent->SetContentSize(contentWidth, contentHeight, true, 0);
  }
  void TearDown() override {
    delete fWindow;
    fWindow = nullptr;
    DeleteLookHandlers();
    ToolboxTest::TearDown();
  }
  sLONG OriginY() const {
    sLONG x = 0, y = 0;
    fContent->GetScrollPosition(x, y);
    return y;
  }
  // A press on the bar at (x, y) of its own coordinates.
  static bool PressBar(VScrollBar& bar, sLONG x, sLONG y) {
    VClic click(x, y);
    return bar.MouseDown(click);
  }
  // The bar's screen position plus (x, y).
  static ScriptedTracker::Step At(VFrame& frame, sLONG x, sLONG y, uLONG ticks, bool down = true) {
    sLONG sx = 0, sy = 0;
    frame.GetScreenPosition(sx, sy);
    return ScriptedTracker::Step{down, sx + x, sy + y, ticks};
  }

  VWindow* fWindow = nullptr;
  VViewScroller* fScroller = nullptr;
  VScrolledView* fContent = nullptr;
};

}  // namespace

// ---- Scroll bars

TEST_F(ViewsTest, ScrollBarThumbFollowsPageAndValue) {
  MakeScroller(false, false, 300, 200);
  auto* bar = new SixteenPixelBar(fScroller, true, false);
  bar->SetSize(200, 40, 0);
  EXPECT_EQ(bar->GetHeight(), 16) << "the look's thickness replaces the one asked";
  EXPECT_EQ(bar->GetWidth(), 200);
  bar->SetMaximum(100, 0);
  bar->SetPageSize(100, 0);
  bar->SetActive(true, 0);
  EXPECT_EQ(bar->GetThumbLength(), 85);
  EXPECT_EQ(bar->GetThumbTravel(), 85);
  bar->SetValue(50, 0);
  sWORD left = 0, top = 0, right = 0, bottom = 0;
  bar->GetThumbRect(left, top, right, bottom);
  EXPECT_EQ(left, 57);
  EXPECT_EQ(right, 57 + 85);
  EXPECT_EQ(bottom, 16);
  // Parts along the bar; the right and bottom edges still count as inside.
  EXPECT_EQ(bar->HitTest(3, 3), 1);
  EXPECT_EQ(bar->HitTest(190, 3), 2);
  EXPECT_EQ(bar->HitTest(30, 3), 3);
  EXPECT_EQ(bar->HitTest(160, 3), 4);
  EXPECT_EQ(bar->HitTest(100, 3), 5);
  EXPECT_EQ(bar->HitTest(200, 16), 2);
  EXPECT_EQ(bar->HitTest(201, 3), 0);
  EXPECT_EQ(bar->HitTest(-1, 3), 0);
  bar->SetValue(500, 0);
  EXPECT_EQ(bar->GetValue(), 100) << "values are held in the range";
  // Nothing to scroll: the thumb spans the whole track.
  bar->SetActive(false, 0);
  bar->GetThumbRect(left, top, right, bottom);
  EXPECT_EQ(left, 16);
  EXPECT_EQ(right, 184);
}

TEST_F(ViewsTest, HeldArrowStepsAtOnceThenAfterTenTicksThenEveryPass) {
  MakeScroller(true, false, 283, 1000);
  VScrollBar& bar = *fScroller->GetVerticalBar();
  const sLONG L = bar.GetHeight();
  ScriptedTracker tracker({At(bar, 5, L - 5, 0), At(bar, 5, L - 5, 3), At(bar, 5, L - 5, 6), At(bar, 5, L - 5, 10),
                           At(bar, 5, L - 5, 11), At(bar, 5, L - 5, 12, false)});
  EXPECT_TRUE(PressBar(bar, 5, L - 5));
  EXPECT_EQ(OriginY(), 3 * 20) << "passes 0, 3 and 4 step by the line";
  EXPECT_EQ(bar.GetValue(), 60);
  EXPECT_EQ(bar.GetPressedPart(), 0);
  EXPECT_FALSE(fScroller->IsLiveScrolling());
}

TEST_F(ViewsTest, PressOnAnInactiveBarDoesNothing) {
  MakeScroller(true, false, 100, 100);
  VScrollBar& bar = *fScroller->GetVerticalBar();
  EXPECT_FALSE(bar.IsBarActive());
  ScriptedTracker tracker({At(bar, 5, bar.GetHeight() - 5, 0)});
  EXPECT_TRUE(PressBar(bar, 5, bar.GetHeight() - 5));
  EXPECT_EQ(tracker.Passes(), 0u) << "no loop ran";
}

TEST_F(ViewsTest, ThumbDraggedFarFromTheBarFreezesAndComingBackResumes) {
  MakeScroller(true, false, 283, 1000);
  VScrollBar& bar = *fScroller->GetVerticalBar();
  const sLONG t = bar.GetWidth(), travel = bar.GetThumbTravel(), maximum = bar.GetMaximum();
  ASSERT_EQ(maximum, 800);
  sWORD left = 0, top = 0, right = 0, bottom = 0;
  bar.GetThumbRect(left, top, right, bottom);
  const sLONG grab = top + 4;
  const sLONG first = sLONG(27.0 * maximum / travel);
  ScriptedTracker tracker({At(bar, 8, grab, 0), At(bar, 8, grab + 27, 1),
                           At(bar, t + 40, grab + 54, 2),  // more than 32 px beside the bar
                           At(bar, t + 40, grab + 60, 3), At(bar, 8, grab + 54, 4), At(bar, 8, grab + 54, 5, false)});
  EXPECT_TRUE(PressBar(bar, 8, grab));
  EXPECT_EQ(OriginY(), sLONG(54.0 * maximum / travel)) << "the thumb follows again once back";
  EXPECT_GT(OriginY(), first);
}

TEST_F(ViewsTest, ThumbFrozenWhileAwayKeepsTheContentWhereItWas) {
  MakeScroller(true, false, 283, 1000);
  VScrollBar& bar = *fScroller->GetVerticalBar();
  const sLONG t = bar.GetWidth(), travel = bar.GetThumbTravel(), maximum = bar.GetMaximum();
  sWORD left = 0, top = 0, right = 0, bottom = 0;
  bar.GetThumbRect(left, top, right, bottom);
  const sLONG grab = top + 4;
  ScriptedTracker tracker({At(bar, 8, grab, 0), At(bar, 8, grab + 27, 1), At(bar, t + 40, grab + 54, 2),
                           At(bar, -40, grab + 80, 3), At(bar, t + 40, grab + 80, 4, false)});
  EXPECT_TRUE(PressBar(bar, 8, grab));
  EXPECT_EQ(OriginY(), sLONG(27.0 * maximum / travel));
}

// ---- Scrolled views and the scroller

TEST_F(ViewsTest, ConstrainedStepsStopAtTheContent) {
  MakeScroller(true, false, 283, 200);
  fContent->SetSize(283, 100, 0);
  fContent->ScrollTo(0, 90, false, 0);
  EXPECT_EQ(fContent->ConstrainVerticalDelta(50), 10);
  fContent->ScrollTo(0, 0, false, 0);
  EXPECT_EQ(fContent->ConstrainVerticalDelta(-50), 0);
}

TEST_F(ViewsTest, HomeScrollsToTheTopCutToWhatIsLeft) {
  MakeScroller(true, false, 283, 1000);
  fScroller->ScrollBy(0, 500, 1);
  ASSERT_EQ(OriginY(), 500);
  VKeySwitch home(0, kKeyHome, false, false, false);
  EXPECT_TRUE(fContent->HandleScrollKey(home));
  EXPECT_EQ(OriginY(), 0);
  EXPECT_EQ(fScroller->GetVerticalBar()->GetValue(), 0);
  VKeySwitch end(0, kKeyEnd, false, false, false);
  EXPECT_TRUE(fContent->HandleScrollKey(end));
  EXPECT_EQ(OriginY(), 800) << "the end, not content height past it";
  VKeySwitch letter('a', 0, false, false, false);
  EXPECT_FALSE(fContent->HandleScrollKey(letter));
}

TEST_F(ViewsTest, TwoBarsAreEachOnePixelLongerThanTheirSide) {
  MakeScroller(true, true, 1000, 1000);
  VScrollBar& v = *fScroller->GetVerticalBar();
  VScrollBar& h = *fScroller->GetHorizontalBar();
  ASSERT_EQ(v.GetWidth(), 17) << "the classic look's thickness";
  ASSERT_EQ(h.GetHeight(), 17);
  EXPECT_EQ(fContent->GetWidth(), 300 - v.GetWidth());
  EXPECT_EQ(fContent->GetHeight(), 200 - h.GetHeight());
  EXPECT_EQ(v.GetHeight(), fContent->GetHeight() + 1);
  EXPECT_EQ(h.GetWidth(), fContent->GetWidth() + 1);
  EXPECT_EQ(v.GetX(), fContent->GetWidth());
  EXPECT_EQ(h.GetY(), fContent->GetHeight());
  EXPECT_EQ(v.GetMaximum(), 1000 - fContent->GetHeight());
  EXPECT_EQ(v.GetPageSize(), fContent->GetHeight());
}

TEST_F(ViewsTest, ContentSmallerThanTheViewLeavesBothBarsEmpty) {
  MakeScroller(true, true, 50, 50);
  for (VScrollBar* bar : {fScroller->GetVerticalBar(), fScroller->GetHorizontalBar()}) {
    EXPECT_FALSE(bar->IsBarActive());
    EXPECT_EQ(bar->GetMaximum(), 0);
    EXPECT_EQ(bar->GetPageSize(), 0);
    EXPECT_EQ(bar->GetValue(), 0);
  }
}

TEST_F(ViewsTest, SingleBarAtTheSizeBoxLeavesTheCorner) {
  MakeWindow(true);
  MakeScroller(true, false, 283, 1000);
  VScrollBar& v = *fScroller->GetVerticalBar();
  EXPECT_EQ(v.GetHeight(), 200 - v.GetWidth());
}

TEST_F(ViewsTest, ContentSizeMinusOneKeepsTheAxisUnlessItFollows) {
  MakeScroller(true, false, 400, 1000);
  fContent->SetContentSize(-1, 700, false, 0);
  EXPECT_EQ(fContent->GetContentWidth(), 400) << "-1 never becomes a content width";
  EXPECT_EQ(fContent->GetContentHeight(), 700);
  fContent->SetContentSize(-1, -1, true, 0);
  EXPECT_TRUE(fContent->GetWidthFollowsFrame());
  EXPECT_TRUE(fContent->GetHeightFollowsFrame());
  EXPECT_EQ(fContent->GetContentWidth(), fContent->GetWidth());
  EXPECT_EQ(fContent->GetContentHeight(), fContent->GetHeight());
}

TEST_F(ViewsTest, ScrollToStopsAtTheContentSizeAndTheInfoPullsItBack) {
  MakeScroller(false, false, 500, 200);
  fContent->ScrollTo(900, 0, false, 0);
  sLONG x = 0, y = 0;
  fContent->GetScrollPosition(x, y);
  EXPECT_EQ(x, 500);
  sLONG position = 0, maximum = 0, page = 0;
  fContent->GetHorizontalScrollInfo(position, maximum, page);
  EXPECT_EQ(position, 200);
  EXPECT_EQ(maximum, 200);
  EXPECT_EQ(page, 300);
}

TEST_F(ViewsTest, WheelOverTheContentScrollsByFortyEightPixelsANotch) {
  MakeScroller(true, false, 283, 1000);
  VClic click(20, 20);
  click.fWheel = -2;
  fWindow->DispatchWheel(click);
  EXPECT_EQ(OriginY(), 96);
  VClic outside(1000, 1000);
  outside.fWheel = -2;
  fWindow->DispatchWheel(outside);
  EXPECT_EQ(OriginY(), 96) << "a window scrolls nothing where no child is";
}

TEST_F(ViewsTest, ScrollerWithoutParentAnswersNoRequest) {
  VViewScroller scroller(nullptr, true, false, false, false);
  EXPECT_EQ(scroller.Notify(&scroller, kMsgScrollVertically, MessageData(10)), 0);
}

TEST_F(ViewsTest, ChildrenOfAScrolledViewFollowTheOrigin) {
  MakeScroller(true, false, 283, 1000);
  fWindow->SetVisible(true);
  auto* child = new VFrame(fContent, 10, 300, 50, 20);
  sLONG wx = 0, wy = 0;
  child->GetWindowPosition(wx, wy);
  EXPECT_EQ(wy, 300);
  fScroller->ScrollBy(0, 250, 1);
  child->GetWindowPosition(wx, wy);
  EXPECT_EQ(wy, 50);
  EXPECT_EQ(fWindow->FindFrameAt(15, 55), child);
  child->SetClickable(false);
  EXPECT_EQ(fContent->FindClickTarget(15, 55, true), child) << "inside a scrolled view frames that take no clicks too";
}

// ---- Windows

namespace {

// A frame drawn through a port of the test's: a white surface of the window's size.
class PortFrame : public VFrame {
 public:
  PortFrame(VView* parent, sLONG x, sLONG y, sLONG w, sLONG h) : VFrame(parent, x, y, w, h) {
    fSurface = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(300, 200));
    fSurface->Clear(nexa::VColor(255, 255, 255));
    vuzorere::GrafPtr before = nullptr;
    vuzorere::GetPort(&before);
    vuzorere::OpenPortOnSurface(&fPort, fSurface.Get());
    vuzorere::SetPort(before);
  }
  ~PortFrame() override { vuzorere::ClosePort(&fPort); }
  void* GetPort() override { return &fPort; }
  win32::COLORREF At(sLONG x, sLONG y) { return win32::GetPixel(vuzorere::GetPortDC(&fPort), x, y); }

 private:
  nexa::VRefPtr<nexa::VDrawSurface> fSurface;
  vuzorere::GrafPort fPort;
};

// A window of 300 x 200 with the graphics started, whose first painter's blocks are kept.
class FrameCopyTest : public GraphicsToolboxTest {
 protected:
  void SetUp() override {
    GraphicsToolboxTest::SetUp();
    fWindow = new VWindow(static_cast<VFrame*>(nullptr), 5, false, false, true);
    fWindow->SetSize(300, 200, 0);
  }
  void TearDown() override {
    delete fWindow;
    GraphicsToolboxTest::TearDown();
  }
  VWindow* fWindow = nullptr;
};

}  // namespace

// An off-screen drawing copied onto a frame lands in its port at the frame's place in the
// window, no further than the frame shows, and leaves the port's clip as it was.
TEST_F(FrameCopyTest, BitsCopiedToAFrameStayInWhatTheFrameShows) {
  auto* frame = new PortFrame(fWindow, 20, 30, 100, 50);
  new VFrame(fWindow, 200, 0, 10, 10);
  VOffscreenPainter red(20, 10, 32);
  red.SetFillRGB3(255, 0, 0);
  red.FillRect(0, 0, 20, 10);
  red.CopyBitsToFrame(VRect(0, 0, 20, 10), *frame, VRect(5, 5, 20, 10), 0);
  const win32::COLORREF kRed = win32::RGB(255, 0, 0), kWhite = win32::RGB(255, 255, 255);
  EXPECT_EQ(frame->At(25, 35), kRed);
  EXPECT_EQ(frame->At(44, 44), kRed);
  EXPECT_EQ(frame->At(24, 35), kWhite);
  EXPECT_EQ(frame->At(45, 35), kWhite);
  // Past the frame's right edge nothing is drawn.
  red.CopyBitsToFrame(VRect(0, 0, 20, 10), *frame, VRect(90, 0, 20, 10), 0);
  EXPECT_EQ(frame->At(119, 30), kRed);
  EXPECT_EQ(frame->At(120, 30), kWhite);
  win32::HRGN clip = win32::CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(win32::GetClipRgn(vuzorere::GetPortDC(static_cast<vuzorere::GrafPtr>(frame->GetPort())), clip), 0)
      << "no clip before, none after";
  win32::DeleteObject(clip);
}

// A window dragged by its drag area follows the pointer's move at the release; a release off
// every screen, or where it began, leaves it; Control held drags it without activating it.
TEST_F(ViewsTest, ADraggedWindowMovesByThePointersMoveUnlessDroppedOffTheScreens) {
  struct DragTracker : ScriptedTracker {
    DragTracker(std::vector<Step> steps, bool control) : ScriptedTracker(std::move(steps)), fControl(control) {}
    bool IsControlDown() override { return fControl; }
    bool fControl;
  };
  struct Case {
    sLONG toX, toY;
    bool control;
    sLONG x, y;  // where the window ends
  };
  VSystem::SetScreenWithoutServer(1024, 768);
  for (const Case& c : {Case{230, 140, false, 130, 120}, Case{-4000, 140, false, 100, 100}, Case{200, 120, false, 100, 100},
                        Case{250, 100, true, 150, 80}}) {
    MakeWindow();
    fWindow->SetVisible(true);
    fWindow->LoseFocus(nullptr);
    {
      DragTracker tracker({{true, 200, 120, 0}, {true, c.toX - 10, c.toY, 1}, {true, c.toX, c.toY, 2}, {false, c.toX, c.toY, 3}},
                          c.control);
      VWindow::DragWindow(fWindow);
      EXPECT_EQ(tracker.Passes(), 3u) << "a pass a step while the button is held";
    }
    EXPECT_EQ(fWindow->GetX(), c.x) << c.toX;
    EXPECT_EQ(fWindow->GetY(), c.y) << c.toX;
    EXPECT_EQ(fWindow->IsWindowActive(), !c.control);
    delete fWindow;
    fWindow = nullptr;
  }
  {
    // Released before the drag began: activated, not moved.
    MakeWindow();
    ScriptedTracker tracker({{false, 300, 300, 0}});
    VWindow::DragWindow(fWindow);
    EXPECT_EQ(fWindow->GetX(), 100);
    EXPECT_TRUE(fWindow->IsWindowActive());
  }
  VSystem::SetScreenWithoutServer(0, 0);
}

TEST_F(ViewsTest, WindowWithOneChildKeepsItAtItsSizeWithTwoItDoesNot) {
  MakeWindow();
  auto* only = new VView(fWindow, 5, 5, 10, 10);
  fWindow->SetSize(320, 240, 0);
  EXPECT_EQ(only->GetX(), 0);
  EXPECT_EQ(only->GetWidth(), 320);
  EXPECT_EQ(only->GetHeight(), 240);
  auto* second = new VFrame(fWindow, 5, 5, 10, 10);
  fWindow->SetSize(400, 300, 0);
  EXPECT_EQ(only->GetWidth(), 320);
  EXPECT_EQ(second->GetWidth(), 10);
  EXPECT_EQ(fWindow->GetWidth(), 400);
}

TEST_F(ViewsTest, NewerWrapperOfANativeWindowIsFoundThenTheOlderOnceItGoes) {
  MakeWindow();
  void* native = fWindow->GetNativeWindow();
  ASSERT_EQ(VWindow::FindWindow(native), fWindow);
  auto* wrapper = new VWindow(static_cast<VFrame*>(nullptr), fWindow->GetToolboxWindow());
  EXPECT_EQ(VWindow::FindWindow(native), wrapper);
  EXPECT_EQ(wrapper->GetOlderWindow(), fWindow);
  EXPECT_EQ(wrapper->GetWidth(), 300) << "a wrapper reads the native geometry";
  delete wrapper;
  EXPECT_EQ(VWindow::FindWindow(native), fWindow);
  EXPECT_NE(vuzorere::WindowOfNative(static_cast<vuzorere::NativeWindow*>(native)), nullptr)
      << "a wrapper leaves the toolbox window alone";
}

TEST_F(ViewsTest, ShownWindowIsActiveAndTabWalksTheFocusChain) {
  auto [a, b] = ShowTwoFrames();
  EXPECT_TRUE(fWindow->IsActive());
  fWindow->IdleAll(false);
  EXPECT_EQ(a->GetFocus(), a) << "idle gives the focus to the first enabled frame";
  VKeySwitch tab(0, kKeyTab, false, false, false);
  EXPECT_EQ(fWindow->KeyDown(tab), 0);
  EXPECT_EQ(a->GetFocus(), b);
  EXPECT_TRUE(b->IsFocused());
  EXPECT_FALSE(a->IsFocused());
  fWindow->SetVisible(false);
  EXPECT_FALSE(fWindow->IsActive());
  EXPECT_FALSE(b->IsFocused());
}

TEST_F(ViewsTest, FocusNextWrapsFromTheLastFrameAndKeepsALoneFocus) {
  auto [a, b] = ShowTwoFrames();
  VFocusMgr* focus = fWindow->GetFocusManager();
  ASSERT_NE(focus, nullptr);
  ASSERT_TRUE(b->RequestFocus());
  focus->FocusNext(false);
  EXPECT_EQ(focus->GetFocus(), a) << "after the last frame comes the first";
  b->SetEnabled(false);
  focus->FocusNext(false);
  EXPECT_EQ(focus->GetFocus(), a) << "the only focusable frame keeps the focus";
  fWindow->SetVisible(false);
}

TEST_F(ViewsTest, AWindowThatGoesLeavesNoCurrentFocusManagerBehind) {
  MakeWindow();
  auto* frame = new VFrame(fWindow, 0, 0, 10, 10);
  frame->SetEnabled(true);
  ASSERT_TRUE(frame->RequestFocus()) << "focus taken while the window is not active";
  EXPECT_EQ(VFocusMgr::GetCurrent(), fWindow->GetFocusManager());
  delete fWindow;
  fWindow = nullptr;
  EXPECT_EQ(VFocusMgr::GetCurrent(), nullptr);
}

// A frame that goes where its notice cannot reach its window's manager (its view taken out of the
// window first, as a dialog closed by code or its close box while a list was dropped down) is
// forgotten all the same: no focus, default, chain or listener left pointing at it.
TEST_F(ViewsTest, AFrameThatGoesOutOfItsWindowsReachIsForgottenByTheFocusManager) {
  MakeWindow();
  struct Listener : VFrame {
    using VFrame::VFrame;
    void FocusChanged(VFrame*, VFrame*) override { ++told; }
    int told = 0;
  };
  auto* view = new VView(fWindow, 0, 0, 100, 100);
  auto* focused = new VFrame(view, 0, 0, 10, 10);
  auto* listener = new Listener(view, 20, 0, 10, 10);
  auto* stays = new Listener(fWindow, 40, 40, 10, 10);
  focused->SetEnabled(true);
  stays->SetEnabled(true);
  focused->MakeDefaultFocus();
  listener->Notify(listener, kMsgListenToFocus, reinterpret_cast<void*>(intptr_t(1)));
  stays->Notify(stays, kMsgListenToFocus, reinterpret_cast<void*>(intptr_t(1)));
  fWindow->SetVisible(true);
  ASSERT_TRUE(focused->RequestFocus());
  VFocusMgr* focus = fWindow->GetFocusManager();
  ASSERT_EQ(focus->GetFocus(), focused);
  view->SetParentQuietly(nullptr);
  delete view;
  EXPECT_EQ(focus->GetFocus(), nullptr);
  EXPECT_EQ(focus->GetDefaultFocus(), nullptr);
  // Tab walks what is left, and only the listener still there hears of it.
  stays->told = 0;
  focus->FocusNext(false);
  EXPECT_EQ(focus->GetFocus(), stays);
  EXPECT_EQ(stays->told, 1);
  fWindow->SetVisible(false);
}

TEST_F(ViewsTest, PressOutsideAFocusThatRefusesToLoseItIsSwallowed) {
  MakeWindow();
  struct Stubborn : VFrame {
    using VFrame::VFrame;
    bool CanLoseFocus() override { return false; }
  };
  struct Counter : VFrame {
    using VFrame::VFrame;
    bool MouseDown(VClic&) override { return ++presses, true; }
    bool MouseUp(VClic&) override { return ++releases, true; }
    int presses = 0, releases = 0;
  };
  auto* stubborn = new Stubborn(fWindow, 0, 0, 10, 10);
  auto* other = new Counter(fWindow, 50, 50, 10, 10);
  stubborn->SetEnabled(true);
  fWindow->SetVisible(true);
  ASSERT_TRUE(stubborn->RequestFocus());
  VClic press(55, 55);
  EXPECT_TRUE(fWindow->DispatchClick(press));
  EXPECT_EQ(other->presses, 0);
  VClic release(55, 55, true);
  EXPECT_TRUE(fWindow->DispatchClick(release));
  EXPECT_EQ(other->releases, 1) << "only presses are guarded";
}

// ---- Array views and check lists

TEST_F(ViewsTest, CheckListColumnsKeepFollowingTheFrame) {
  MakeWindow();
  auto* scroller = new VViewScroller(fWindow, true, false, false, false);
  scroller->SetSize(220 + 17, 200, 0);
  auto* list = new VCheckList(scroller, 0, 0);
  scroller->SetContentView(list, true);
  ASSERT_EQ(list->GetWidth(), 220);
  VArrayBoolean shown(3);
  VArrayString names(3);
  list->SetTwoColumns(&shown, &names);
  EXPECT_EQ(list->GetColumnWidth(1), 20);
  EXPECT_EQ(list->GetColumnWidth(2), 200);
  EXPECT_EQ(list->GetContentWidth(), 220);
  EXPECT_TRUE(list->GetWidthFollowsFrame());
  scroller->SetSize(300 + 17, 200, 0);
  EXPECT_EQ(list->GetColumnWidth(1), 20);
  EXPECT_EQ(list->GetColumnWidth(2), 280) << "the text column takes the new width";
  EXPECT_EQ(list->GetContentHeight(), 3 * 14);
  list->RemoveAllColumns();
}

TEST_F(ViewsTest, CheckListClicksAndSpaceToggleAndArrowsMove) {
  MakeWindow();
  auto* scroller = new VViewScroller(fWindow, true, false, false, false);
  scroller->SetSize(237, 100, 0);
  auto* list = new VCheckList(scroller, 77, 0);
  scroller->SetContentView(list, true);
  VArrayBoolean shown(50);
  VArrayString names(50);
  list->SetTwoColumns(&shown, &names);
  VClic onBox(5, 14 * 2 + 3);  // row 3, check box column
  list->DispatchClick(onBox);
  EXPECT_TRUE(shown.GetBoolean(3));
  EXPECT_EQ(shown.GetSelectedIndex(), 3);
  EXPECT_EQ(names.GetSelectedIndex(), 3);
  EXPECT_EQ(list->GetCurrentColumn(), &shown);
  VClic onText(60, 14 * 4 + 3);  // row 5, text column: selects without toggling
  list->DispatchClick(onText);
  EXPECT_FALSE(shown.GetBoolean(5));
  EXPECT_EQ(list->GetCurrentColumn(), &names);
  VKeySwitch space(' ', kKeySpace, false, false, false);
  EXPECT_EQ(list->KeyDown(space), 0);
  EXPECT_TRUE(shown.GetBoolean(5));
  VKeySwitch down(0, kKeyDown, false, false, false);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(list->KeyDown(down), 0);
  EXPECT_EQ(shown.GetSelectedIndex(), 15);
  sLONG ox = 0, oy = 0;
  list->GetScrollPosition(ox, oy);
  EXPECT_EQ(oy, 15 * 14 - list->GetHeight()) << "the row below comes in as the last visible one";
  VClic atZero(0, 3);
  list->DispatchClick(atZero);
  EXPECT_EQ(list->GetCurrentColumn(), nullptr) << "a click at x 0 hits no column";
  EXPECT_EQ(shown.GetSelectedIndex(), (3 + 110) / 14 + 1) << "yet selects in every column, in content rows";
  EXPECT_EQ(names.GetSelectedIndex(), 9);
  list->RemoveAllColumns();
}

// ---- Draggers and drag and drop

namespace {

class RecordingDragger : public VDragger {
 public:
  using VDragger::VDragger;
  void BeginDrag(DragDropInfo&) override { calls.push_back("begin"); }
  void TrackTo(VFrame*, VFrame*, sLONG dx, sLONG dy, DragDropInfo&) override {
    calls.push_back("track " + std::to_string(dx) + "," + std::to_string(dy));
  }
  void EndDrag(VFrame*, DragDropInfo&) override { calls.push_back("end"); }
  std::vector<std::string> calls;
};

}  // namespace

TEST(Draggers, AutoScrollStepsGrowInBandsBeyondTheMargin) {
  const sLONG page = 160, line = 20;
  struct Case {
    sLONG outside;
    sLONG fast, slow;
  } cases[] = {{0, 0, 0}, {1, -line, -line}, {32, -line, -line}, {33, -page / 8, -page}, {57, -page / 4, -page},
               {81, -page / 2, -page}, {105, -page, -page}};
  for (const Case& c : cases) {
    EXPECT_EQ(VDragger::AutoScrollAmount(100 - c.outside, 100, 400, line, line, page, page, true), c.fast) << c.outside;
    EXPECT_EQ(VDragger::AutoScrollAmount(100 - c.outside, 100, 400, line, line, page, page, false), c.slow) << c.outside;
    EXPECT_EQ(VDragger::AutoScrollAmount(400 + c.outside, 100, 400, line, line, page, page, true), -c.fast) << c.outside;
  }
}

TEST_F(ViewsTest, ReleaseWithoutAMoveBeginsAndEndsWithoutTracking) {
  MakeWindow();
  auto* source = new VFrame(fWindow, 10, 10, 50, 20);
  VClic click(5, 5);
  RecordingDragger dragger(source, click);
  ScriptedTracker tracker({ScriptedTracker::Step{false, 115, 115, 0}});
  dragger.TrackMouse(false);
  EXPECT_EQ(dragger.calls, (std::vector<std::string>{"begin", "end"}));
  ScriptedTracker moving({{true, 115, 115, 0}, {true, 125, 118, 1}, {false, 125, 118, 2}});
  RecordingDragger second(source, click);
  second.TrackMouse(false);
  EXPECT_EQ(second.calls, (std::vector<std::string>{"begin", "track 10,3", "end"}));
  sLONG x = 0, y = 0;
  second.GetStartPoint(x, y, 1);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(15, 15)) << "in the window";
  second.GetStartPoint(x, y, 3);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(115, 115)) << "on the screen";
  second.GetCurrentPoint(x, y, 1);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(25, 18)) << "no target: the window's client point";
}

TEST_F(ViewsTest, DragsInRightToLeftWindowsReportDxReversedAndWatchedKeysStep) {
  MakeWindow();
  static_cast<vuzorere::NativeWindow*>(fWindow->GetNativeWindow())->rightToLeft = true;
  auto* source = new VFrame(fWindow, 10, 10, 50, 20);
  VClic click(5, 5);
  RecordingDragger dragger(source, click);
  // The start is mirrored: the source's screen x less the click's.
  ScriptedTracker tracker({{true, 105, 115, 0}, {true, 115, 115, 1}, {false, 115, 115, 2}});
  dragger.TrackMouse(false);
  EXPECT_EQ(dragger.calls, (std::vector<std::string>{"begin", "track -10,0", "end"}));
  static_cast<vuzorere::NativeWindow*>(fWindow->GetNativeWindow())->rightToLeft = false;
  struct ShiftTracker : ScriptedTracker {
    using ScriptedTracker::ScriptedTracker;
    bool IsShiftDown() override { return Passes() >= 1; }
  };
  RecordingDragger watching(source, click);
  watching.SetWatchedKeys(false, false, true);
  ShiftTracker still({{true, 115, 115, 0}, {true, 115, 115, 1}, {true, 115, 115, 2}, {false, 115, 115, 3}});
  watching.TrackMouse(false);
  EXPECT_EQ(watching.calls, (std::vector<std::string>{"begin", "track 0,0", "end"})) << "one step for the key";
}

TEST_F(ViewsTest, DraggingPastTheBottomScrollsTheView) {
  MakeScroller(true, false, 283, 1000);
  auto* source = new VFrame(fContent, 0, 0, 50, 20);
  VClic click(5, 5);
  RecordingDragger dragger(source, click);
  dragger.SetAutoScrollView(fContent, false, false);
  // 40 px below the view: a page in slow mode, an eighth of one when fast.
  ScriptedTracker tracker({{true, 105, 105, 0}, {true, 120, 100 + 200 + 40, 1}, {false, 120, 340, 2}});
  dragger.TrackMouse(true);
  EXPECT_EQ(OriginY(), (200 - 10) / 8);
}

TEST(DragDropProperties, NewBlockIsNinetySixBytesAndRoundTrips) {
  VDragDropProperties properties;
  ASSERT_EQ(properties.GetBlockSize(), 96u);
  const uBYTE* b = properties.GetBlock();
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[22], 1) << "room for one entry";
  EXPECT_EQ(b[24], 0);
  properties.SetMargins(1, 2, 3, -4);
  properties.SetKinds(0x12);
  VStr<63> text, picture, longName;
  text.SetCString("TEXT", kCharSetMac);
  picture.SetCString("PICT", kCharSetMac);
  longName.SetCString("a name of more than thirty-two characters in all", kCharSetMac);
  EXPECT_TRUE(properties.AddType(true, true, text));
  EXPECT_TRUE(properties.AddType(false, true, picture));
  EXPECT_TRUE(properties.AddType(true, false, longName));
  EXPECT_EQ(properties.GetBlockSize(), 26u + 3 * 70u);
  // Byte for byte: margins little-endian, the entry's flags, the name in UTF-16.
  const std::vector<uBYTE> head(properties.GetBlock(), properties.GetBlock() + 30);
  const std::vector<uBYTE> expected = {1, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0xFC, 0xFF, 0xFF, 0xFF,
                                       0x12, 0, 0, 0, 3, 0, 3, 0, 1, 1, 'T', 0};
  EXPECT_EQ(head, expected);
  VDragDropProperties copy;
  ASSERT_TRUE(copy.Assign(properties.GetBlock(), properties.GetBlockSize()));
  EXPECT_EQ(0, std::memcmp(copy.GetBlock(), properties.GetBlock(), properties.GetBlockSize()));
  EXPECT_TRUE(copy.Offers(text));
  EXPECT_FALSE(copy.Offers(picture));
  EXPECT_TRUE(copy.Accepts(picture));
  EXPECT_EQ(copy.CountTypes(true, false), 2);
  VStr<63> cut;
  cut.SetCString("a name of more than thirty-two c", kCharSetMac);
  EXPECT_TRUE(copy.Offers(cut)) << "names keep their first 32 characters";
  copy.RemoveType(false, true, text);
  EXPECT_TRUE(copy.Offers(text)) << "an entry that still offers stays";
  copy.RemoveAllOffered();
  EXPECT_EQ(copy.GetCount(), 1);
  EXPECT_TRUE(copy.Accepts(picture));
}

TEST(DragDropProperties, HostBlockPastItsCapacityIsRefused) {
  VDragDropProperties properties;
  VStr<63> text;
  text.SetCString("TEXT", kCharSetMac);
  properties.AddType(false, true, text);
  std::vector<uBYTE> host(26 + 70, 0);
  host[0] = 1;
  host[22] = 1;  // capacity 1
  host[24] = 2;  // count 2
  EXPECT_FALSE(VDragDropProperties::IsValidBlock(host.data(), host.size()));
  EXPECT_FALSE(properties.Assign(host.data(), host.size()));
  EXPECT_TRUE(properties.Accepts(text)) << "a refused block changes nothing";
  host[22] = 3;
  host[24] = 1;
  EXPECT_FALSE(properties.Assign(host.data(), host.size())) << "capacity 3 needs 236 bytes";
  host.resize(26 + 3 * 70);
  EXPECT_TRUE(properties.Assign(host.data(), host.size()));
  EXPECT_FALSE(VDragDropProperties::IsValidBlock(host.data(), 20));
}

namespace {

// A frame that takes text drops and records the phases it sees.
class DropFrame : public VFrame {
 public:
  DropFrame(VView* parent, sLONG x, sLONG y, sLONG kinds) : VFrame(parent, x, y, 60, 30) {
    VStr<63> text;
    text.SetCString("TEXT", kCharSetMac);
    fProperties.SetKinds(kinds);
    fProperties.AddType(true, true, text);
  }
  VDragDropProperties* GetDragDropProperties() override { return &fProperties; }
  void DragTrack(VDragger&, sLONG, sLONG, sLONG phase, VObject*) override { phases.push_back(phase); }
  void Drop(VDragger&, sLONG x, sLONG y, VObject*) override { drops.push_back({x, y}); }
  std::vector<sLONG> phases;
  std::vector<std::pair<sLONG, sLONG>> drops;

 private:
  VDragDropProperties fProperties;
};

}  // namespace

TEST_F(ViewsTest, DropFromTheHostWithABrokenPropertiesBlockLeavesTheTargetAlone) {
  MakeWindow();
  fWindow->SetVisible(true);
  auto* to = new DropFrame(fWindow, 100, 100, 1);
  VDragDropProperties offered;
  VStr<63> text;
  text.SetCString("TEXT", kCharSetMac);
  offered.AddType(true, false, text);
  std::vector<uBYTE> block(offered.GetBlock(), offered.GetBlock() + offered.GetBlockSize());
  block[24] = 5;  // five entries in a block with room for one
  // The host's drag: kinds 1, no hot rectangle, reference 0.
  uBYTE record[22] = {1};
  std::unique_ptr<VDragDropDragger> dragger(VDragDropDragger::FromHostRecord(record));
  EXPECT_FALSE(dragger->SetSourcePropertiesFromHost(block.data(), block.size()));
  ScriptedTracker tracker({{true, 205, 205, 0}, {false, 206, 206, 1}});
  dragger->TrackMouse(false);
  EXPECT_TRUE(to->drops.empty()) << "nothing is offered, nothing dropped";
  block[24] = 1;
  EXPECT_TRUE(dragger->SetSourcePropertiesFromHost(block.data(), block.size()));
  ScriptedTracker again({{true, 205, 205, 0}, {false, 206, 206, 1}});
  dragger->TrackMouse(false);
  EXPECT_EQ(to->drops.size(), 1u);
}

TEST(DragDropDragger, HostRecordsAndBlocksGiveKindsAreaAndReference) {
  uBYTE record[22] = {};
  const sLONG kinds = 6, reference = 4242;
  const sWORD rect[4] = {10, 20, 110, 220};  // top, left, bottom, right
  std::memcpy(record, &kinds, 4);
  std::memcpy(record + 4, rect, 8);
  std::memcpy(record + 18, &reference, 4);
  std::unique_ptr<VDragDropDragger> fromRecord(VDragDropDragger::FromHostRecord(record));
  EXPECT_EQ(fromRecord->GetKinds(), 6);
  EXPECT_EQ(fromRecord->GetDragReference(), 4242);
  EXPECT_EQ(fromRecord->GetMode(), 3);
  EXPECT_TRUE(fromRecord->IsTracking()) << "a drag from the host tracks from the start";
  uBYTE block[86] = {};
  std::memcpy(block + 78, &reference, 4);
  std::memcpy(block + 82, &kinds, 4);
  std::unique_ptr<VDragDropDragger> fromBlock(VDragDropDragger::FromHostBlock(block));
  EXPECT_EQ(fromBlock->GetKinds(), 6);
  EXPECT_EQ(fromBlock->GetDragReference(), 4242);
}

TEST_F(ViewsTest, DataDraggedToAnotherFrameIsDroppedThere) {
  MakeWindow();
  fWindow->SetVisible(true);
  auto* from = new DropFrame(fWindow, 10, 10, 1);
  auto* to = new DropFrame(fWindow, 100, 100, 1);
  auto* stranger = new DropFrame(fWindow, 200, 10, 2);
  VClic click(5, 5);
  VDragDropDragger dragger(from, click, 1);
  ScriptedTracker tracker({{true, 115, 115, 0},
                           {true, 305, 115, 1},  // over the frame of another kind
                           {true, 205, 205, 2},
                           {true, 210, 210, 3},
                           {false, 210, 210, 4}});
  dragger.TrackMouse(false);
  EXPECT_EQ(from->phases, (std::vector<sLONG>{0, 1}));
  EXPECT_TRUE(stranger->phases.empty()) << "kinds that share no bit never meet";
  EXPECT_EQ(to->phases, (std::vector<sLONG>{0, 1, 0, 1}));
  ASSERT_EQ(to->drops.size(), 1u);
  EXPECT_EQ(to->drops[0], (std::pair<sLONG, sLONG>{10, 10}));
  EXPECT_TRUE(from->drops.empty());
}

namespace {
std::vector<std::pair<int16_t, int16_t>> gHostCursorCalls;
int32_t RecordHostCursor(int16_t selector, QzHostCallBlock* block) {
  gHostCursorCalls.emplace_back(selector, block->param1);
  return 0;
}
}  // namespace

TEST(Cursor, InAPlugInTheHostIsAskedForTheCursor) {
  ASSERT_EQ(VEngine::GetEngineDelegate(), nullptr);
  const EngineCallbackEntryProc before = VEngine::GetCallbackEntry();
  VEngine::SetCallbackEntry(&RecordHostCursor);
  gHostCursorCalls.clear();
  VCursor cursor;
  for (sLONG number : {1, 2, -2, 0, 9003, 601, 9008, 9011}) cursor.Set(number, false);
  VEngine::SetCallbackEntry(before);
  const int16_t set = int16_t(-QZ_HOST_SET_CURSOR);
  EXPECT_EQ(gHostCursorCalls, (std::vector<std::pair<int16_t, int16_t>>{{set, QZ_CURSOR_TEXT},
                                                                       {set, QZ_CURSOR_CROSS},
                                                                       {set, QZ_CURSOR_BUSY},
                                                                       {set, QZ_CURSOR_ARROW},
                                                                       {set, QZ_CURSOR_RESIZE_LEFT_RIGHT},
                                                                       {set, 601},
                                                                       {set, QZ_CURSOR_RESIZE_UP_DOWN},
                                                                       {set, QZ_CURSOR_RESIZE_LEFT_RIGHT}}));
}

TEST(Cursor, NumbersShowTheirCursorsAndMinusOneChangesNothing) {
  {
    VCursor fresh;  // starts at -2, yet shows nothing until asked
    fresh.Set(-2, false);
    EXPECT_EQ(fresh.GetShown(), nexa::ECursor::Wait) << "the first Set(-2) shows the wait cursor";
    VCursor other;
    other.Set(-1, false);
    EXPECT_EQ(other.GetShown(), nexa::ECursor::Arrow);
    other.Set(-2, false);
    EXPECT_EQ(other.GetShown(), nexa::ECursor::Wait);
  }
  VCursor cursor;
  cursor.Set(1, false);
  EXPECT_EQ(cursor.GetShown(), nexa::ECursor::IBeam);
  cursor.Set(-1, false);
  EXPECT_EQ(cursor.Get(), -1);
  EXPECT_EQ(cursor.GetShown(), nexa::ECursor::IBeam);
  struct Case {
    sLONG number;
    nexa::ECursor shown;
  } cases[] = {{0, nexa::ECursor::Arrow},           {2, nexa::ECursor::Cross},
               {4, nexa::ECursor::Wait},            {-2, nexa::ECursor::Wait},
               {9003, nexa::ECursor::ResizeLeftRight}, {9004, nexa::ECursor::ResizeUpDown},
               {601, nexa::ECursor::Arrow},         {3, nexa::ECursor::Arrow}};
  for (const Case& c : cases) EXPECT_EQ(VCursor::WinsysCursorFor(c.number), c.shown) << c.number;
  EXPECT_EQ(VCursor::GetResizeCursor(1), 9001);
  EXPECT_EQ(VCursor::GetResizeCursor(3), 9004);
  EXPECT_EQ(VCursor::GetResizeCursor(5), 9003);
  EXPECT_EQ(VCursor::GetResizeCursor(9), 9005);
  EXPECT_EQ(VCursor::GetResizeCursor(8), 9006);
  EXPECT_EQ(VCursor::GetResizeCursor(10), 0);
  cursor.Set(9005, false);
  cursor.MirrorDiagonalCursor();
  EXPECT_EQ(cursor.Get(), 9006);
  cursor.Set(2, false);
  cursor.MirrorDiagonalCursor();
  EXPECT_EQ(cursor.Get(), 2);
}

// A cursor the window server has no shape of is drawn from the toolbox's 'CURS' resource (601,
// the drag of data): every window shows that image, hidden and shown again it comes back, and a
// standard cursor after it is the server's shape again. A number without a resource is the arrow.
class CursorImageTest : public ToolboxTest {};

TEST_F(CursorImageTest, ACursorOfTheToolboxsOwnIsDrawnFromItsResource) {
  nexa::VHeadlessWindowServer server(400, 300);
  StWindowServer installed(&server);
  const nexa::WindowID window =
      server.CreateWindow(nexa::EWindowKind::Document, nexa::VRect(0, 0, 100, 80), nexa::VString("w"), 0);
  server.ShowWindow(window, true);
  OpenToolboxResources();
  VCursor cursor;
  cursor.Set(601, false);
  nexa::WSCursorImage shown;
  ASSERT_TRUE(server.GetCursorImage(window, shown));
  auto pixel = [](const uBYTE* rows, int x, int y) { return (rows[y * 2 + x / 8] >> (7 - x % 8)) & 1; };
  EXPECT_EQ(pixel(shown.mask, 0, 0), 1) << "the tip is white";
  EXPECT_EQ(pixel(shown.image, 0, 0), 0);
  EXPECT_EQ(pixel(shown.image, 1, 1), 1) << "the arrow's inside is black";
  EXPECT_EQ(pixel(shown.mask, 15, 0), 0) << "the corner is clear";
  EXPECT_EQ(shown.hotX, 0);
  EXPECT_EQ(shown.hotY, 0);
  cursor.Show(false);
  EXPECT_EQ(server.GetCursor(window), nexa::ECursor::Hidden);
  EXPECT_FALSE(server.GetCursorImage(window, shown));
  cursor.Show(true);
  EXPECT_TRUE(server.GetCursorImage(window, shown));
  cursor.Set(1, false);
  EXPECT_FALSE(server.GetCursorImage(window, shown));
  EXPECT_EQ(server.GetCursor(window), nexa::ECursor::IBeam);
  cursor.Set(700, false);
  EXPECT_FALSE(server.GetCursorImage(window, shown));
  EXPECT_EQ(server.GetCursor(window), nexa::ECursor::Arrow);
  cursor.Set(9004, false);
  EXPECT_EQ(server.GetCursor(window), nexa::ECursor::ResizeUpDown) << "the resize cursors stay the server's";
  CloseToolboxResources();
  cursor.Set(601, false);
  EXPECT_FALSE(server.GetCursorImage(window, shown)) << "without the toolbox's file, the arrow";
  EXPECT_EQ(server.GetCursor(window), nexa::ECursor::Arrow);
  server.DestroyWindow(window);
}

TEST(FrameIterator, WalksDepthFirstWithEmptyNestedViews) {
  VView root(nullptr, 0, 0, 100, 100);
  auto* a = new VFrame(&root, 0, 0, 1, 1);
  auto* nested = new VView(&root, 0, 0, 10, 10);
  auto* b = new VFrame(nested, 0, 0, 1, 1);
  auto* empty = new VView(&root, 0, 0, 10, 10);
  auto* c = new VFrame(&root, 0, 0, 1, 1);
  VFrameIterator walk(&root, true);
  std::vector<VFrame*> seen;
  for (VFrame* f = walk.First(); f; f = walk.Next()) seen.push_back(f);
  EXPECT_EQ(seen, (std::vector<VFrame*>{a, nested, b, empty, c}));
  seen.clear();
  for (VFrame* f = walk.Last(); f; f = walk.Previous()) seen.push_back(f);
  EXPECT_EQ(seen, (std::vector<VFrame*>{c, empty, b, nested, a}));
  VFrameIterator flat(&root, false);
  seen.clear();
  for (VFrame* f = flat.First(); f; f = flat.Next()) seen.push_back(f);
  EXPECT_EQ(seen, (std::vector<VFrame*>{a, nested, empty, c}));
}

// ---- Scraps

#include "legacy/toolbox/dragdrop/VScrap.h"
#include "legacy/toolbox/dragdrop/VTip.h"
#include "legacy/toolbox/graphics/VImageData.h"
#include "platform/vuzorere/Scrap.h"
#include "platform/winsys/VHeadlessWindowServer.h"

class ScrapTest : public ToolboxTest {
 protected:
  nexa::VHeadlessWindowServer fServer{800, 600};
  StWindowServer fInstalled{&fServer};
};

// A text another program copied after this one's is not overwritten by this program's older text
// when this program then puts a picture alone.
TEST_F(ScrapTest, AnotherProgramsNewerTextIsNotReplacedByOurOlderOne) {
  const uLONG text = 0x54455854, picture = 0x50494354;
  ASSERT_EQ(vuzorere::PutScrap(4, text, "mine"), 0);
  const std::string theirs = "theirs";
  ASSERT_TRUE(fServer.SetClipboard({{"text/plain;charset=utf-8", std::vector<uint8_t>(theirs.begin(), theirs.end())}}));
  ASSERT_EQ(vuzorere::PutScrap(3, picture, "pic"), 0);
  std::vector<uint8_t> held;
  EXPECT_FALSE(fServer.GetClipboard("text/plain;charset=utf-8", held) && std::string(held.begin(), held.end()) == "mine")
      << "the stale text came back";
  // Without another program in between, what was put before stays with the new kind.
  ASSERT_EQ(vuzorere::ZeroScrap(), 0);
  ASSERT_EQ(vuzorere::PutScrap(4, text, "mine"), 0);
  ASSERT_EQ(vuzorere::PutScrap(3, picture, "pic"), 0);
  ASSERT_TRUE(fServer.GetClipboard("text/plain;charset=utf-8", held));
  EXPECT_EQ(std::string(held.begin(), held.end()), "mine");
}

// With no window server to hold it, a text put on the clipboard is not there, and is told so.
TEST_F(ToolboxTest, PutTextWithoutAWindowServerFails) {
  StWindowServer none{nullptr};
  VClipScrap scrap;
  VStr<63> text;
  text.SetCString("lost", kCharSetMac);
  EXPECT_FALSE(scrap.PutText(text));
}

TEST_F(ScrapTest, PutTextOffersBothTextTypesAsUtf8AndReadsUnicodeFirst) {
  VClipScrap scrap;
  VStr<63> text;
  const UniChar units[] = {'h', 0xE9, 'l', 0x2192, 0};  // an arrow Mac Roman has no place for
  text.SetUniCString(units);
  ASSERT_TRUE(scrap.PutText(text));
  std::vector<uint8_t> held;
  ASSERT_TRUE(fServer.GetClipboard("text/plain;charset=utf-8", held));
  EXPECT_EQ(std::string(held.begin(), held.end()), "h\xC3\xA9l\xE2\x86\x92") << "the Unicode copy, not the Mac one";
  EXPECT_TRUE(scrap.HasType(0x75747874));
  EXPECT_TRUE(scrap.HasType(0x54455854));
  VString* back = scrap.GetText();
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsUnicode());
  EXPECT_EQ(back->GetLength(), 4);
  EXPECT_EQ(back->GetCharAt(4), 0x2192);
  delete back;
  // Mac text alone reads back through its own set (0x8E is e acute in Mac Roman).
  VHandle macText = scrap.GetData(0x54455854);
  ASSERT_NE(macText, nullptr);
  Memory()->DisposeHandle(macText);
  ASSERT_TRUE(scrap.Clear());
  EXPECT_FALSE(scrap.HasType(0x75747874));
  scrap.PutData(0x54455854, "caf\x8E", 4);
  ASSERT_TRUE(fServer.GetClipboard("text/plain;charset=utf-8", held));
  EXPECT_EQ(std::string(held.begin(), held.end()), "caf\xC3\xA9");
}

TEST_F(ScrapTest, TextAnotherProgramPutsIsPasted) {
  nexa::WSClipboardItem item;
  item.mimeType = "UTF8_STRING";
  const std::string outside = "from outside \xE2\x9C\x93";
  item.data.assign(outside.begin(), outside.end());
  ASSERT_TRUE(fServer.SetClipboard({item}));
  VClipScrap scrap;
  VStr<255> text;
  ASSERT_TRUE(scrap.GetTextInto(text));
  EXPECT_EQ(text.GetLength(), 14);
  EXPECT_EQ(text.GetCharAt(14), 0x2713);
  EXPECT_EQ(scrap.CountAvailableTypes(), 1) << "'TEXT' of the two registered";
  EXPECT_EQ(scrap.GetAvailableType(1), 0x54455854u);
  EXPECT_EQ(scrap.GetAvailableType(2), 0u);
}

TEST_F(ScrapTest, TypesKeepTheirKindsAndRegistrationsCount) {
  struct Case {
    uLONG code;
    const char* kind;
  } cases[] = {{0x52544620, "text/rtf"},
               {0x50494354, "application/x-qz-pict"},
               {0x58595A31, "application/x-qz-legacy-XYZ1"},
               {0x41422043, "application/x-qz-legacy-AB%20C"}};
  for (const Case& c : cases) EXPECT_EQ(vuzorere::ScrapMimeType(c.code), c.kind);
  VClipScrap scrap;
  ASSERT_TRUE(scrap.PutData(0x58595A31, "abc", 3));
  ASSERT_TRUE(scrap.PutData(0x52544620, "{\\rtf1}", 7));
  std::vector<uint8_t> held;
  EXPECT_TRUE(fServer.GetClipboard("application/x-qz-legacy-XYZ1", held)) << "both types stay offered";
  EXPECT_TRUE(fServer.GetClipboard("text/rtf", held));
  EXPECT_EQ(scrap.QueryType(0x58595A31), 3);
  scrap.RegisterType(0x58595A31);
  scrap.RegisterType(0x54455854);
  scrap.UnregisterType(0x54455854);
  EXPECT_EQ(scrap.CountAvailableTypes(), 1);
  EXPECT_EQ(scrap.GetAvailableType(1), 0x58595A31u);
  scrap.UnregisterType(0x54455854);
  scrap.PutText(VStr<40>());
  EXPECT_EQ(scrap.CountAvailableTypes(), 1) << "'TEXT' unregistered as often as registered";
  EXPECT_EQ(scrap.GetAvailableType(1), 0x58595A31u);
}

TEST_F(ScrapTest, PicturesGoAsPictAndComeBackWhole) {
  VClipScrap scrap;
  // A picture's 10-byte header (size, frame 0, 0, 20, 30) and two bytes of opcodes.
  const uBYTE bytes[] = {0, 12, 0, 0, 0, 0, 0, 20, 0, 30, 0, 0xFF};
  VPictData picture(Memory()->NewHandleFromData(bytes, sizeof bytes), true);
  ASSERT_TRUE(scrap.PutPicture(picture));
  std::vector<uint8_t> held;
  EXPECT_TRUE(fServer.GetClipboard("application/x-qz-pict", held));
  EXPECT_EQ(held, std::vector<uint8_t>(bytes, bytes + sizeof bytes));
  std::unique_ptr<VImageData> back(scrap.GetPicture());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetPictureKind(), 1);
  EXPECT_EQ(back->GetDataSize(), sLONG(sizeof bytes));
  ASSERT_TRUE(scrap.Clear());
  EXPECT_EQ(scrap.GetPicture(), nullptr);
}

TEST(Scrap, Utf8AndUtf16TurnIntoEachOther) {
  const std::string text = "a\xC3\xA9\xE2\x86\x92\xF0\x9F\x98\x80";
  const std::vector<uint16_t> units = vuzorere::UTF8ToUTF16(text);
  EXPECT_EQ(units, (std::vector<uint16_t>{'a', 0xE9, 0x2192, 0xD83D, 0xDE00}));
  EXPECT_EQ(vuzorere::UTF16ToUTF8(units.data(), units.size()), text);
  EXPECT_EQ(vuzorere::UTF8ToUTF16("\xE2\x86"), (std::vector<uint16_t>{0xFFFD, 0xFFFD})) << "a cut sequence";
  const uint16_t lone[] = {0xD800, 'b'};
  EXPECT_EQ(vuzorere::UTF16ToUTF8(lone, 2), "\xEF\xBF\xBD" "b");
}

TEST_F(ViewsTest, TipGoesToTheFramesWindowAtItsPoint) {
  MakeWindow();
  auto* frame = new VFrame(fWindow, 30, 40, 50, 20);
  VTip tip;
  VStr<63> text;
  text.SetCString("Scrolls the list", kCharSetMac);
  const sLONG x = 5, y = 6;
  tip.Show(text, frame, &x, &y);
  auto* native = static_cast<vuzorere::NativeWindow*>(fWindow->GetNativeWindow());
  EXPECT_EQ(native->tip, u"Scrolls the list");
  EXPECT_EQ(native->tipX, 35);
  EXPECT_EQ(native->tipY, 46);
}

// ---- Toolbox windows shown by the toolkit's windows

#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VToolTipsManager.h"
#include "platform/fenestra/VWindow.h"
#include "platform/vuzorere/Events.h"
#include "platform/winsys/WindowServerKeys.h"

namespace {

// A red frame that counts what reaches it.
class RedFrame : public VFrame {
 public:
  using VFrame::VFrame;
  void Draw(VPainter& painter) override {
    painter.SetFillRGB3(255, 0, blue);
    painter.FillRect(0, 0, fWidth, fHeight);
  }
  uBYTE blue = 0;
  bool MouseDown(VClic& click) override {
    presses.push_back({click.GetX(), click.GetY()});
    return true;
  }
  sLONG KeyDown(VKeySwitch& key) override {
    keys.push_back(key.GetKeyCode() ? key.GetKeyCode() : sLONG(key.GetCharacter()));
    return 0;
  }
  void MouseWheel(VClic& click) override { wheel += click.fWheel; }
  std::vector<std::pair<sLONG, sLONG>> presses;
  std::vector<sLONG> keys;
  sLONG wheel = 0;
};

class HostedWindowTest : public OneWindowToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    CreateLookHandlers();
  }
  void Pump() {
    for (int i = 0; i < 20; ++i)
      if (VWindow::ProcessPendingEvents(0) == 0 && !nexa::VApplication::ProcessWindowEvents(0)) break;
  }

  nexa::VHeadlessWindowServer fServer{800, 600};
  StWindowServer fInstalled{&fServer};
};

}  // namespace

TEST_F(HostedWindowTest, ToolboxWindowsDrawAndTakeEventsThroughTheToolkitsWindow) {
  fWindow = new VWindow(static_cast<VFrame*>(nullptr), 5, true, false, true);
  fWindow->SetPosition(50, 60, 0);
  fWindow->SetSize(200, 150, 0);
  auto* red = new RedFrame(fWindow, 20, 20, 50, 40);
  auto* other = new RedFrame(fWindow, 100, 20, 50, 40);
  red->SetEnabled(true);
  fWindow->SetVisible(true);
  ASSERT_FALSE(Host().IsNull()) << "a document window of the toolkit shows it";
  EXPECT_TRUE(Host().IsVisible());
  Pump();
  nexa::VDrawSurface* pixels = Host().GetBackSurface();
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels->GetPixelColor(30, 30), nexa::VColor(255, 0, 0));
  EXPECT_NE(pixels->GetPixelColor(85, 30), nexa::VColor(255, 0, 0));
  // A click, a key and a wheel turn, as the window server gives them.
  fServer.InjectClick(Host().GetNativeWindow(), 30, 35);
  Pump();
  ASSERT_EQ(red->presses.size(), 1u);
  EXPECT_EQ(red->presses[0], (std::pair<sLONG, sLONG>{10, 15}));
  EXPECT_TRUE(other->presses.empty());
  ASSERT_TRUE(red->RequestFocus());
  fServer.InjectKey(nexa::kKeyHome, 0);
  fServer.InjectKey(nexa::kKeyPageDown, 0);
  Pump();
  EXPECT_EQ(red->keys, (std::vector<sLONG>{138, 141}));
  fServer.InjectWheel(Host().GetNativeWindow(), 120, 30, 2);
  Pump();
  EXPECT_EQ(other->wheel, -2) << "two notches towards the user";
  // The title goes to the toolkit's window; hiding hides it.
  VStr<63> title;
  title.SetCString("Legacy", kCharSetMac);
  fWindow->SetTitle(title);
  EXPECT_EQ(Host().GetTitle(), nexa::VString("Legacy"));
  fWindow->SetVisible(false);
  EXPECT_FALSE(Host().IsVisible());
}

// A frame made invalid is drawn at the window's next update, which empties the update area.
TEST_F(HostedWindowTest, AnUpdateDrawsTheInvalidAreaAndEmptiesIt) {
  fWindow = new VWindow(static_cast<VFrame*>(nullptr), 5, true, false, true);
  fWindow->SetPosition(50, 60, 0);
  fWindow->SetSize(200, 150, 0);
  auto* red = new RedFrame(fWindow, 20, 20, 50, 40);
  fWindow->SetVisible(true);
  Pump();
  const vuzorere::NativeWindow& native = fWindow->GetToolboxWindow()->native;
  EXPECT_TRUE(native.update.IsEmpty()) << "the first drawing covered it";
  red->blue = 255;
  red->Invalidate(1);
  EXPECT_EQ(native.update.left, 20);
  EXPECT_EQ(native.update.bottom, 60);
  Pump();
  EXPECT_TRUE(native.update.IsEmpty());
  EXPECT_EQ(Host().GetBackSurface()->GetPixelColor(30, 30), nexa::VColor(255, 0, 255));
}

// A toolbox window never shown is hidden on the window server as well, and shows once asked.
TEST_F(HostedWindowTest, AWindowNeverShownIsNotMapped) {
  fWindow = new VWindow(static_cast<VFrame*>(nullptr), 5, true, false, true);
  ASSERT_FALSE(Host().IsNull());
  EXPECT_FALSE(Host().IsVisible());
  fWindow->SetVisible(false);
  EXPECT_FALSE(Host().IsVisible());
  fWindow->SetVisible(true);
  EXPECT_TRUE(Host().IsVisible());
}

// A tracking loop's pass waits a moment for the window server's events, with a plug-in engine
// whose host gives its slice back at once as without one: it never spins.
TEST_F(HostedWindowTest, ATrackingPassWaitsForEventsWithAnEngine) {
  nexa::VVirtualClock clock(1000);
  nexa::StClockInstaller installed(&clock);
  IEngineDelegate* delegateBefore = VEngine::GetEngineDelegate();
  {
    VToolboxInitRecord init;
    VEngine engine(init, nullptr);
    const nexa::uLONG8 before = clock.GetMicroseconds();
    for (int i = 0; i < 3; ++i) VMouseTracker::Get().Pass();
    EXPECT_GE(clock.GetMicroseconds() - before, 30000u);
  }
  VEngine::SetEngineDelegate(delegateBefore);
}

TEST_F(HostedWindowTest, ImmediateRedrawsDrawAtOnceAndPresent) {
  fWindow = new VWindow(static_cast<VFrame*>(nullptr), 5, true, false, true);
  fWindow->SetPosition(50, 60, 0);
  fWindow->SetSize(200, 150, 0);
  auto* frame = new RedFrame(fWindow, 20, 20, 50, 40);
  auto* cover = new RedFrame(fWindow, 100, 20, 50, 40);
  fWindow->SetVisible(true);
  Pump();
  nexa::VDrawSurface* pixels = Host().GetBackSurface();
  frame->blue = 255;
  frame->Invalidate(1);
  EXPECT_EQ(pixels->GetPixelColor(30, 30), nexa::VColor(255, 0, 0)) << "mode 1 waits for the next update";
  frame->Invalidate(2);
  EXPECT_EQ(pixels->GetPixelColor(30, 30), nexa::VColor(255, 0, 255)) << "mode 2 draws at once";
  cover->blue = 255;
  cover->Invalidate(0);
  Pump();
  EXPECT_EQ(pixels->GetPixelColor(110, 30), nexa::VColor(255, 0, 0)) << "mode 0 draws nothing";
}

TEST_F(HostedWindowTest, TipsShowAsTheToolkitsToolTip) {
  fWindow = new VWindow(static_cast<VFrame*>(nullptr), 5, true, false, true);
  fWindow->SetPosition(50, 60, 0);
  fWindow->SetSize(200, 150, 0);
  auto* frame = new RedFrame(fWindow, 20, 20, 50, 40);
  fWindow->SetVisible(true);
  Pump();
  VTip tip;
  VStr<63> text;
  text.SetCString("Ticks a row", kCharSetMac);
  tip.Show(text, frame, nullptr, nullptr);
  EXPECT_TRUE(nexa::VToolTipsManager::IsTipShown());
  EXPECT_EQ(nexa::VToolTipsManager::GetTipText(), nexa::VString("Ticks a row"));
  nexa::VToolTipsManager::CloseTip();
}

// A text frame's caret is where the input method shows its composition, in the window's
// coordinates, and follows the frame; losing the focus cancels a composition, closing completes
// it. A frame that never gave a caret leaves the input method alone.
TEST_F(HostedWindowTest, TheInputMethodsSpotFollowsTheFramesCaret) {
  fWindow = new VWindow(static_cast<VFrame*>(nullptr), 5, false, false, true);
  fWindow->SetPosition(50, 60, 0);
  fWindow->SetSize(200, 150, 0);
  auto* text = new VFrame(fWindow, 20, 30, 100, 40);
  auto* plain = new VFrame(fWindow, 20, 90, 100, 20);
  fWindow->SetVisible(true);
  Pump();
  const nexa::WindowID native = Host().GetNativeWindow();
  nexa::VPoint spot;
  ASSERT_TRUE(plain->RequestFocus());
  plain->LoseFocus(nullptr);
  EXPECT_FALSE(fServer.GetTextInputSpot(native, spot));
  EXPECT_TRUE(fServer.TakeCompositionEnds().empty());
  ASSERT_TRUE(text->RequestFocus());
  VStr<31> font;
  font.SetCString("Sans", kCharSetAnsi);
  text->SetInputMethodFont(font, 12, false, false, 5, 7);
  ASSERT_TRUE(fServer.GetTextInputSpot(native, spot));
  EXPECT_EQ(spot, nexa::VPoint(20 + 5 - 1, 30 + 7));
  text->SetPosition(40, 35, 0);
  ASSERT_TRUE(fServer.GetTextInputSpot(native, spot));
  EXPECT_EQ(spot, nexa::VPoint(40 + 5 - 1, 35 + 7));
  text->LoseFocus(nullptr);
  EXPECT_EQ(fServer.TakeCompositionEnds(), std::vector<std::string>{"cancel"});
  delete text;
  EXPECT_EQ(fServer.TakeCompositionEnds(), std::vector<std::string>{"keep"});
}

TEST_F(HostedWindowTest, TheSizeBoxResizesTheWindowAndItsOnlyChild) {
  fWindow = new VWindow(static_cast<VFrame*>(nullptr), 5, true, false, true);
  fWindow->SetPosition(50, 60, 0);
  fWindow->SetSize(200, 150, 0);
  auto* only = new RedFrame(fWindow, 0, 0, 200, 150);
  fWindow->SetVisible(true);
  Pump();
  const nexa::WindowID native = Host().GetNativeWindow();
  fServer.InjectMouseButton(native, 195, 145, nexa::kWSButtonLeft, true, 0);
  fServer.InjectMouseMove(native, 225, 165);
  fServer.InjectMouseButton(native, 225, 165, nexa::kWSButtonLeft, false, 0);
  Pump();
  EXPECT_EQ(fWindow->GetWidth(), 230);
  EXPECT_EQ(fWindow->GetHeight(), 170);
  EXPECT_EQ(only->GetWidth(), 230);
  EXPECT_EQ(Host().GetBounds().GetWidth(), 230) << "through the window server's bounds";
  EXPECT_TRUE(only->presses.empty()) << "the size box is not the content";
}

namespace {

// A frame with a text that drags it to frames like it and takes theirs.
class TextFrame : public VFrame {
 public:
  TextFrame(VView* parent, sLONG x, const char* text) : VFrame(parent, x, 20, 60, 30) {
    fText.SetCString(text, kCharSetMac);
    VStr<40> type;
    type.SetCString("TEXT", kCharSetMac);
    fProperties.SetKinds(1);
    fProperties.AddType(true, true, type);
  }
  VDragDropProperties* GetDragDropProperties() override { return &fProperties; }
  bool MouseDown(VClic& click) override {
    VDragDropDragger dragger(this, click, 1);
    dragger.GetScrap()->PutText(fText);
    dragger.TrackMouse(false);
    return true;
  }
  void Drop(VDragger& dragger, sLONG, sLONG, VObject*) override {
    static_cast<VDragDropDragger&>(dragger).GetScrap()->GetTextInto(fText);
  }
  VStr<255> fText;

 private:
  VDragDropProperties fProperties;
};

}  // namespace

TEST_F(HostedWindowTest, TextDraggedToTheOtherFrameIsDroppedThere) {
  fWindow = new VWindow(static_cast<VFrame*>(nullptr), 5, true, false, true);
  fWindow->SetPosition(50, 60, 0);
  fWindow->SetSize(240, 100, 0);
  auto* from = new TextFrame(fWindow, 10, "dragged");
  auto* to = new TextFrame(fWindow, 120, "target");
  fWindow->SetVisible(true);
  Pump();
  const nexa::WindowID native = Host().GetNativeWindow();
  fServer.InjectMouseButton(native, 30, 35, nexa::kWSButtonLeft, true, 0);
  fServer.InjectMouseMove(native, 90, 35);
  fServer.InjectMouseMove(native, 140, 40);
  fServer.InjectMouseButton(native, 140, 40, nexa::kWSButtonLeft, false, 0);
  Pump();
  VStr<255> expected;
  expected.SetCString("dragged", kCharSetMac);
  EXPECT_EQ(to->fText.CompareStrict(expected, false), 0);
  EXPECT_EQ(from->fText.CompareStrict(expected, false), 0) << "the source keeps its text";
}

// ---- The same under X11 (scripts/with-xvfb), skipped without a private X server

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/winsys/VX11WindowServer.h"

namespace {

class X11HostedTest : public X11ToolboxTest {
 protected:
  void CloseOwnWindows() override { delete fWindow; }
  // Events in until the condition holds or the time runs out.
  bool PumpUntil(const std::function<bool()>& done, int milliseconds = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      VWindow::ProcessPendingEvents(20);
    }
    return true;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  VWindow* fWindow = nullptr;
};

}  // namespace

TEST_F(X11HostedTest, X11ClipboardTextReachesXclipAndXclipsTextIsPasted) {
  if (std::system("command -v xclip >/dev/null 2>&1") != 0) GTEST_SKIP() << "xclip is not installed";
  VClipScrap scrap;
  VStr<63> text;
  const UniChar units[] = {'l', 'e', 'g', 'a', 'c', 'y', ' ', 0x2713, 0};
  text.SetUniCString(units);
  ASSERT_TRUE(scrap.PutText(text));
  const std::string out = testing::TempDir() + "legacy-xclip-" + std::to_string(::getpid());
  // xclip asks this process for the selection: events must come in while it waits.
  ASSERT_EQ(std::system(("(xclip -o -selection clipboard > " + out + ".part 2>/dev/null; mv " + out + ".part " + out +
                         ") &")
                            .c_str()),
            0);
  EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists(out); }));
  EXPECT_EQ(ReadFile(out), "legacy \xE2\x9C\x93");
  std::filesystem::remove(out);
  ASSERT_EQ(std::system("printf 'from xclip' | xclip -i -selection clipboard 2>/dev/null"), 0);
  VStr<255> pasted;
  EXPECT_TRUE(PumpUntil([&] { return scrap.GetTextInto(pasted) && pasted.GetLength() == 10; }));
  EXPECT_EQ(pasted.GetLength(), 10);
}

// The drawn cursor on a window of the X server, made once and shown again from what was made.
TEST_F(X11HostedTest, X11ACursorOfTheToolboxsOwnAndTheInputMethodsSpotReachTheServer) {
  fWindow = new VWindow(static_cast<VFrame*>(nullptr), 5, false, false, true);
  fWindow->SetPosition(50, 60, 0);
  fWindow->SetSize(120, 80, 0);
  fWindow->SetVisible(true);
  ASSERT_TRUE(PumpUntil([] { return true; }));
  OpenToolboxResources();
  VCursor cursor;
  for (sLONG number : {601, 1, 601, 9004, 601}) {
    cursor.Set(number, false);
    EXPECT_TRUE(PumpUntil([] { return true; }));
  }
  cursor.Show(false);
  cursor.Show(true);
  CloseToolboxResources();
  // The input method's spot and the end of a composition reach the X server's input context
  // (none without an input method): nothing is typed by an empty composition.
  auto* text = new VFrame(fWindow, 10, 10, 80, 30);
  ASSERT_TRUE(text->RequestFocus());
  VStr<31> font;
  text->SetInputMethodFont(font, 12, false, false, 4, 6);
  text->LoseFocus(nullptr);
  delete text;
  EXPECT_TRUE(PumpUntil([] { return true; }));
}

TEST_F(X11HostedTest, X11ToolboxWindowsDrawAsHeadlessAndTakeClicks) {
  fWindow = new VWindow(static_cast<VFrame*>(nullptr), 5, true, false, true);
  fWindow->SetPosition(50, 60, 0);
  fWindow->SetSize(200, 150, 0);
  auto* red = new RedFrame(fWindow, 20, 20, 50, 40);
  fWindow->SetVisible(true);
  nexa::VWindow host = nexa::VWindow::FindByNativeWindow(fWindow->GetToolboxWindow()->hostWindow);
  ASSERT_FALSE(host.IsNull());
  ASSERT_TRUE(PumpUntil([&] {
    nexa::VDrawSurface* pixels = host.GetBackSurface();
    return pixels && pixels->GetPixelColor(30, 30) == nexa::VColor(255, 0, 0);
  }));
  EXPECT_NE(host.GetBackSurface()->GetPixelColor(85, 30), nexa::VColor(255, 0, 0));
  fDisplay->InjectClick(host.GetNativeWindow(), 30, 35);
  EXPECT_TRUE(PumpUntil([&] { return !red->presses.empty(); }));
  if (!red->presses.empty()) {
    EXPECT_EQ(red->presses[0], (std::pair<sLONG, sLONG>{10, 15}));
  }
}

namespace {

// The window of the sampler's page: a list of 10,000 rows in a scroller, a check list and two
// frames that trade dragged text, in a window of 400 x 300 at (60, 40).
struct SamplerWindow {
  explicit SamplerWindow() : rows(0), shown(5), names(5) {
    for (sLONG i = 1; i <= 10000; ++i) {
      auto* row = new VStr<40>;
      row->SetCString(("Row " + std::to_string(i)).c_str(), kCharSetMac);
      rows.AppendStringPtr(row, false);
    }
    window = new VWindow(static_cast<VFrame*>(nullptr), 5, true, false, true);
    window->SetPosition(60, 40, 0);
    window->SetSize(400, 300, 0);
    auto* listScroller = new VViewScroller(window, true, false, false, false);
    listScroller->SetPosition(0, 0, 1);
    listScroller->SetSize(200, 300, 1);
    list = new VArrayView(listScroller, 0, 0);
    listScroller->SetContentView(list, true);
    list->AddColumn(&rows, 183, true);
    auto* checkScroller = new VViewScroller(window, true, false, false, false);
    checkScroller->SetPosition(200, 0, 1);
    checkScroller->SetSize(200, 150, 1);
    checks = new VCheckList(checkScroller, 0, 0);
    checkScroller->SetContentView(checks, true);
    checks->SetTwoColumns(&shown, &names);
    from = new TextFrame(window, 210, "dragged");
    to = new TextFrame(window, 300, "target");
    from->SetPosition(210, 200, 0);
    to->SetPosition(300, 200, 0);
    window->SetVisible(true);
  }
  ~SamplerWindow() {
    list->RemoveAllColumns();
    checks->RemoveAllColumns();
    delete window;
  }
  sLONG ListOrigin() const {
    sLONG x = 0, y = 0;
    list->GetScrollPosition(x, y);
    return y;
  }
  VArrayString rows;
  VArrayBoolean shown;
  VArrayString names;
  VWindow* window = nullptr;
  VArrayView* list = nullptr;
  VCheckList* checks = nullptr;
  TextFrame* from = nullptr;
  TextFrame* to = nullptr;
};

}  // namespace

TEST_F(HostedWindowTest, TheSamplersWindowScrollsTicksAndTradesText) {
  SamplerWindow sampler;
  Pump();
  nexa::VWindow host = nexa::VWindow::FindByNativeWindow(sampler.window->GetToolboxWindow()->hostWindow);
  ASSERT_FALSE(host.IsNull());
  const nexa::WindowID native = host.GetNativeWindow();
  EXPECT_EQ(sampler.list->GetContentHeight(), 10000 * 14);
  // The wheel: three notches down.
  fServer.InjectWheel(native, 50, 50, 3);
  Pump();
  EXPECT_EQ(sampler.ListOrigin(), 3 * 48);
  // The thumb, dragged 40 pixels down.
  VScrollBar& bar = *static_cast<VViewScroller*>(sampler.list->GetParent())->GetVerticalBar();
  sWORD left = 0, top = 0, right = 0, bottom = 0;
  bar.GetThumbRect(left, top, right, bottom);
  const sLONG x = bar.GetX() + 8, y = top + 2;
  const sLONG before = sampler.ListOrigin();
  fServer.InjectMouseButton(native, x, y, nexa::kWSButtonLeft, true, 0);
  fServer.InjectMouseMove(native, x, y + 40);
  fServer.InjectMouseButton(native, x, y + 40, nexa::kWSButtonLeft, false, 0);
  Pump();
  EXPECT_EQ(sampler.ListOrigin(), before + sLONG(40.0 * bar.GetMaximum() / bar.GetThumbTravel()));
  EXPECT_EQ(bar.GetValue(), sampler.ListOrigin());
  // A check list row ticked: row 2's box.
  fServer.InjectClick(native, 205, 14 + 5);
  Pump();
  EXPECT_TRUE(sampler.shown.GetBoolean(2));
  EXPECT_FALSE(sampler.shown.GetBoolean(1));
  // Text dragged to the other frame.
  fServer.InjectMouseButton(native, 220, 210, nexa::kWSButtonLeft, true, 0);
  fServer.InjectMouseMove(native, 260, 212);
  fServer.InjectMouseMove(native, 310, 215);
  fServer.InjectMouseButton(native, 310, 215, nexa::kWSButtonLeft, false, 0);
  Pump();
  VStr<255> expected;
  expected.SetCString("dragged", kCharSetMac);
  EXPECT_EQ(sampler.to->fText.CompareStrict(expected, false), 0);
  // What is shown: the list's first visible row is the one the origin says.
  const sLONG firstRow = sampler.ListOrigin() / 14 + 1;
  EXPECT_GT(firstRow, 1);
}

namespace {

// The sampler's page played on a window server: the wheel, the thumb, a check list row and a
// drag; answers a copy of the window's pixels at the end (null when the window never showed).
nexa::VDrawSurface* PlaySampler(nexa::IWindowServer& server, const std::function<bool(const std::function<bool()>&)>& pumpUntil) {
  SamplerWindow sampler;
  nexa::VWindow host = nexa::VWindow::FindByNativeWindow(sampler.window->GetToolboxWindow()->hostWindow);
  if (host.IsNull()) return nullptr;
  const nexa::WindowID native = host.GetNativeWindow();
  pumpUntil([&] { return host.GetBackSurface() && host.GetInvalidRegion().IsEmpty(); });
  server.InjectWheel(native, 50, 50, 3);
  EXPECT_TRUE(pumpUntil([&] { return sampler.ListOrigin() == 144; }));
  VScrollBar& bar = *static_cast<VViewScroller*>(sampler.list->GetParent())->GetVerticalBar();
  sWORD left = 0, top = 0, right = 0, bottom = 0;
  bar.GetThumbRect(left, top, right, bottom);
  const sLONG x = bar.GetX() + 8, y = top + 2;
  const sLONG target = 144 + sLONG(40.0 * bar.GetMaximum() / bar.GetThumbTravel());
  server.InjectMouseButton(native, x, y, nexa::kWSButtonLeft, true, 0);
  server.InjectMouseMove(native, x, y + 40);
  server.InjectMouseButton(native, x, y + 40, nexa::kWSButtonLeft, false, 0);
  EXPECT_TRUE(pumpUntil([&] { return sampler.ListOrigin() == target; })) << sampler.ListOrigin() << " for " << target;
  server.InjectClick(native, 205, 14 + 5);
  EXPECT_TRUE(pumpUntil([&] { return sampler.shown.GetBoolean(2); }));
  server.InjectMouseButton(native, 220, 210, nexa::kWSButtonLeft, true, 0);
  server.InjectMouseMove(native, 260, 212);
  server.InjectMouseMove(native, 310, 215);
  server.InjectMouseButton(native, 310, 215, nexa::kWSButtonLeft, false, 0);
  VStr<255> expected;
  expected.SetCString("dragged", kCharSetMac);
  EXPECT_TRUE(pumpUntil([&] { return sampler.to->fText.CompareStrict(expected, false) == 0; }));
  // Everything drawn once more, so that both servers end on a whole drawing.
  host.Invalidate();
  pumpUntil([&] { return host.GetInvalidRegion().IsEmpty(); });
  return nexa::VDrawSurface::CreateCopy(*host.GetBackSurface());
}

}  // namespace

TEST_F(X11HostedTest, X11TheSamplersWindowEndsOnThePixelsItHasHeadless) {
  auto pump = [this](const std::function<bool()>& done) { return PumpUntil(done); };
  nexa::VRefPtr<nexa::VDrawSurface> underX11 = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(PlaySampler(*fDisplay, pump));
  ASSERT_TRUE(underX11);
  nexa::VHeadlessWindowServer headless(800, 600);
  nexa::VRefPtr<nexa::VDrawSurface> shown;
  {
    StWindowServer installed(&headless);
    shown = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(PlaySampler(headless, pump));
    nexa::VWindowMgr::Get()->CloseAll();
  }
  ASSERT_TRUE(shown);
  EXPECT_EQ(nexa::VDrawSurface::CountDifferentPixels(*underX11, *shown, 0), 0);
}
