#include <cmath>
#include <string>
#include <vector>

#include "FenestraTestSupport.h"
#include "platform/fenestra/VFrameDragger.h"
#include "platform/fenestra/VListHeader.h"
#include "platform/fenestra/VPaneSplitter.h"
#include "platform/fenestra/VScrollView.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/WindowServerKeys.h"

namespace nexa {
namespace {

// Presses at a point of the window, then moves through the points (window coordinates) and
// releases at the last one, or presses Escape there instead.
class DraggingTest : public HeadlessWindowsTest {
 protected:
  void Drag(const VWindow& w, VPoint from, std::vector<VPoint> moves, bool escape = false) {
    const WindowID id = w.GetNativeWindow();
    for (const VPoint& p : moves) fUser.Then([=, this] { fServer.InjectMouseMove(id, sLONG(p.GetX()), sLONG(p.GetY())); });
    const VPoint last = moves.back();
    if (escape) fUser.Then([this] { fServer.InjectKey(kKeyEscape, 0); });
    fUser.Then([=, this] { fServer.InjectMouseButton(id, sLONG(last.GetX()), sLONG(last.GetY()), kWSButtonLeft, false, 0); });
    fServer.InjectMouseButton(id, sLONG(from.GetX()), sLONG(from.GetY()), kWSButtonLeft, true, 0);
    while (!fUser.IsEmpty() || VApplication::ProcessWindowEvents(0)) VApplication::RunIdleHook();
    PumpUntilIdle();
  }
  QueuedUserActions fUser;
};

// Writes down what a drag hears.
class LoggingDragger : public VFrameDragger {
 public:
  LoggingDragger(VFrame* frame, std::vector<std::string>* log) : VFrameDragger(frame), fLog(log) {}

 protected:
  bool DoStart(VMouseEvent*) override {
    fLog->push_back("start");
    return true;
  }
  bool DoMove(VMouseEvent*) override {
    const VPoint d = GetMouseDelta();
    const VPoint at = GetMouseInFrame();
    fLog->push_back("move " + std::to_string(int(d.GetX())) + "," + std::to_string(int(d.GetY())) + " at " +
                    std::to_string(int(at.GetX())) + "," + std::to_string(int(at.GetY())));
    return true;
  }
  void DoComplete(VMouseEvent*) override { fLog->push_back("complete"); }
  void DoCancel() override { fLog->push_back("cancel"); }

 private:
  std::vector<std::string>* fLog;
};

// Starts a logging drag at each press.
class DragPad : public VUserFrame {
 public:
  DragPad(const VRect& bounds, std::vector<std::string>* log) : VUserFrame(bounds), fLog(log) {}
  bool DoMouseDown(const VPoint&, VMouseEvent* event) override {
    VRefPtr<LoggingDragger> dragger = VRefPtr<LoggingDragger>::Adopt(new LoggingDragger(this, fLog));
    fLog->push_back(dragger->Run(event) ? "completed" : "cancelled");
    return true;
  }
  std::vector<std::string>* fLog;
};

TEST_F(DraggingTest, AFrameDraggerHearsEachMoveAndTheReleaseOrEscape) {
  VWindow window = OpenWindow(VRect(100, 100, 300, 200));
  std::vector<std::string> log;
  window.GetContentView()->AddChild(VRefPtr<DragPad>::Adopt(new DragPad(VRect(50, 50, 100, 100), &log)).Get());
  Drag(window, VPoint(60, 60), {VPoint(70, 65), VPoint(40, 65)});
  EXPECT_EQ(log, (std::vector<std::string>{"start", "move 10,5 at 20,15", "move -30,0 at -10,15", "move 0,0 at -10,15",
                                           "complete", "completed"}));
  log.clear();
  Drag(window, VPoint(60, 60), {VPoint(80, 60)}, true);
  EXPECT_EQ(log, (std::vector<std::string>{"start", "move 20,0 at 30,10", "cancel", "cancelled"}));
  EXPECT_EQ(fServer.GetMouseCapture(), 0u);
}

// Notes each press that reaches it.
class ClickPad : public VUserFrame {
 public:
  ClickPad(const VRect& bounds, std::vector<std::string>* log) : VUserFrame(bounds), fLog(log) {}
  bool DoMouseDown(const VPoint&, VMouseEvent*) override {
    fLog->push_back("pad pressed");
    return true;
  }
  std::vector<std::string>* fLog;
};

// Clicks queued behind one another (as a script or a quick hand gives them): each press's drag
// takes its own release and nothing after it, so the next click reaches its frame.
TEST_F(DraggingTest, ADragTakesItsOwnReleaseAndLeavesTheNextClickToTheWindow) {
  VWindow window = OpenWindow(VRect(100, 100, 300, 200));
  std::vector<std::string> log;
  window.GetContentView()->AddChild(VRefPtr<DragPad>::Adopt(new DragPad(VRect(50, 50, 100, 100), &log)).Get());
  window.GetContentView()->AddChild(VRefPtr<ClickPad>::Adopt(new ClickPad(VRect(200, 50, 50, 50), &log)).Get());
  const WindowID id = window.GetNativeWindow();
  fServer.InjectClick(id, 60, 60, kWSButtonLeft, 2, 0);
  fServer.InjectClick(id, 210, 60, kWSButtonLeft, 1, 0);
  PumpUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"start", "move 0,0 at 10,10", "complete", "completed", "start",
                                           "move 0,0 at 10,10", "complete", "completed", "pad pressed"}));
  EXPECT_EQ(fServer.GetMouseCapture(), 0u);
}

// A press handled by a modal loop that was handed the press with its release (a process's loop
// under the scheduler): the drag it starts takes that release from the loop, and gives back what
// came after.
TEST_F(DraggingTest, ADragStartedInAModalLoopTakesTheReleaseTheLoopHeld) {
  VWindow window = OpenWindow(VRect(100, 100, 300, 200));
  std::vector<std::string> log;
  window.GetContentView()->AddChild(VRefPtr<DragPad>::Adopt(new DragPad(VRect(50, 50, 100, 100), &log)).Get());
  window.GetContentView()->AddChild(VRefPtr<ClickPad>::Adopt(new ClickPad(VRect(200, 50, 50, 50), &log)).Get());
  const WindowID id = window.GetNativeWindow();
  fServer.InjectClick(id, 60, 60, kWSButtonLeft, 1, 0);
  fServer.InjectClick(id, 210, 60, kWSButtonLeft, 1, 0);
  sLONG parks = 0;
  VApplication::SetModalWaitHook([&](const sLONG&, sLONG, sLONG) {
    ++parks;
    // Another process's turn: the scheduler's wait hands the events to the parked loop.
    while (VApplication::DispatchWindowEvents(0)) {
    }
    return VApplication::EModalWait::kWaited;
  });
  VApplication::RunModalLoop([&] { return log.size() >= 5 || parks > 20; });
  VApplication::SetModalWaitHook(nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"start", "move 0,0 at 10,10", "complete", "completed", "pad pressed"}));
}

TEST(VAutoScrollDragger, TheStepGrowsWithTheDistancePastTheEdge) {
  struct Case {
    GReal beyond, step;
  } cases[] = {{0, 0}, {31, 0}, {32, 11}, {55, 11}, {56, 22}, {80, 45}, {103, 45}, {104, 90}, {500, 90}};
  for (const Case& c : cases) EXPECT_EQ(VAutoScrollDragger::AutoScrollStep(c.beyond, 100), c.step) << c.beyond;
}

// A tall frame in a scroll view: a drag that starts in it and leaves the view below scrolls it.
class AutoScrollPad : public VUserFrame {
 public:
  AutoScrollPad(const VRect& bounds, VScrollView* host) : VUserFrame(bounds), fHost(host) {}
  bool DoMouseDown(const VPoint&, VMouseEvent* event) override {
    VRefPtr<VFrameDragger> dragger = VRefPtr<VFrameDragger>::Adopt(new VFrameDragger(this));
    dragger->SetHost(fHost);
    dragger->Run(event);
    return true;
  }
  VScrollView* fHost;
};

TEST_F(DraggingTest, ADragPastTheHostsEdgeScrollsItByTheDistance) {
  VWindow window = OpenWindow(VRect(100, 100, 300, 400));
  VRefPtr<VScrollView> view = VRefPtr<VScrollView>::Adopt(new VScrollView(VRect(0, 0, 200, 110)));
  window.GetContentView()->AddChild(view.Get());
  view->SetScrolledFrame(VRefPtr<AutoScrollPad>::Adopt(new AutoScrollPad(VRect(0, 0, 184, 2000), view.Get())).Get());
  std::vector<GReal> positions;
  fUser.Then([&] { positions.push_back(view->GetScrollPosition()); });
  Drag(window, VPoint(50, 50), {VPoint(50, 100), VPoint(50, 150), VPoint(50, 300)});
  // 40 past the edge: an eighth of the page (100 / 8 = 12); 190 past: a page (100), at each step.
  ASSERT_FALSE(positions.empty());
  EXPECT_EQ(positions.front(), 0);
  EXPECT_GE(view->GetScrollPosition(), 112);
  EXPECT_EQ(std::fmod(view->GetScrollPosition() - 12, 100), 0) << view->GetScrollPosition();
}

TEST_F(DraggingTest, APaneSplitterMovesItsBarWithinTheMarginsAndEscapePutsItBack) {
  VWindow window = OpenWindow(VRect(100, 100, 300, 200));
  VRefPtr<VPaneSplitter> splitter = VRefPtr<VPaneSplitter>::Adopt(new VPaneSplitter(VRect(0, 0, 300, 200), true));
  VRefPtr<VFrame> left = VRefPtr<VFrame>::Adopt(new VFrame()), right = VRefPtr<VFrame>::Adopt(new VFrame());
  splitter->SetPanes(left.Get(), right.Get());
  std::vector<GReal> moved;
  splitter->SetOnSplitMoved([&](GReal p) { moved.push_back(p); });
  window.GetContentView()->AddChild(splitter.Get());
  PumpUntilIdle();
  EXPECT_EQ(splitter->GetSplitPosition(), 147);
  EXPECT_EQ(left->GetBounds(), VRect(0, 0, 147, 200));
  EXPECT_EQ(right->GetBounds(), VRect(153, 0, 147, 200));

  Drag(window, VPoint(150, 100), {VPoint(100, 100), VPoint(60, 120)});
  EXPECT_EQ(splitter->GetSplitPosition(), 57);
  EXPECT_EQ(right->GetBounds(), VRect(63, 0, 237, 200));
  Drag(window, VPoint(60, 100), {VPoint(2, 100)});
  EXPECT_EQ(splitter->GetSplitPosition(), 16) << "the left pane keeps its margin";
  Drag(window, VPoint(19, 100), {VPoint(299, 100)});
  EXPECT_EQ(splitter->GetSplitPosition(), 300 - 6 - 16);
  Drag(window, VPoint(280, 100), {VPoint(150, 100)}, true);
  EXPECT_EQ(splitter->GetSplitPosition(), 278);
  EXPECT_EQ(moved, (std::vector<GReal>{57, 16, 278}));

  splitter->SetBounds(VRect(0, 0, 200, 200));
  EXPECT_EQ(splitter->GetSplitPosition(), 178) << "kept within the margins as the view shrinks";
  splitter->SetBounds(VRect(0, 0, 30, 200));
  EXPECT_EQ(splitter->GetSplitPosition(), 12) << "too small for both margins: halved";
  PumpUntilIdle();
  ExpectSameAsAFreshDrawing(window);
}

class ListHeaderTest : public DraggingTest, public IListHeaderDelegate {
 protected:
  void SetUp() override {
    fWindow = OpenWindow(VRect(100, 100, 400, 100));
    fHeader = VRefPtr<VListHeader>::Adopt(new VListHeader(VRect(0, 0, 400, 20)));
    fHeader->SetDelegate(this);
    fName = fHeader->AppendItem(VString("Name"), 100, true, false, 40, 150);
    fCity = fHeader->AppendItem(VString("City"), 80, true, true);
    fAge = fHeader->AppendItem(VString("Age"), 60, false, true);
    fWindow.GetContentView()->AddChild(fHeader.Get());
    PumpUntilIdle();
  }
  void DoHeaderItemClicked(sLONG id, VMouseEvent*) override { fHeard.push_back("click " + std::to_string(id)); }
  void DoHeaderItemResized(sLONG id, GReal w) override {
    fHeard.push_back("resize " + std::to_string(id) + " to " + std::to_string(int(w)));
  }
  void DoHeaderItemMoved(sLONG id, sLONG to) override { fHeard.push_back("move " + std::to_string(id) + " to " + std::to_string(to)); }
  std::vector<std::string> Order() const {
    std::vector<std::string> order;
    for (sLONG i = 0; i < fHeader->CountItems(); ++i) order.push_back(fHeader->GetItemAt(i)->title.ToUTF8());
    return order;
  }
  VWindow fWindow;
  VRefPtr<VListHeader> fHeader;
  sLONG fName = 0, fCity = 0, fAge = 0;
  std::vector<std::string> fHeard;
};

TEST_F(ListHeaderTest, TheEdgeOfAnItemResizesItWithinItsLimits) {
  Drag(fWindow, VPoint(101, 10), {VPoint(130, 10)});
  EXPECT_EQ(fHeader->GetItem(fName)->width, 129);
  Drag(fWindow, VPoint(129, 10), {VPoint(300, 10)});
  EXPECT_EQ(fHeader->GetItem(fName)->width, 150) << "the maximum";
  Drag(fWindow, VPoint(150, 10), {VPoint(10, 10)});
  EXPECT_EQ(fHeader->GetItem(fName)->width, 40) << "the minimum";
  Drag(fWindow, VPoint(40, 10), {VPoint(90, 10)}, true);
  EXPECT_EQ(fHeader->GetItem(fName)->width, 40) << "Escape puts it back";
  EXPECT_EQ(fHeard, (std::vector<std::string>{"resize 1 to 129", "resize 1 to 150", "resize 1 to 40"}));
  EXPECT_EQ(fHeader->GetItemBounds(fCity), VRect(40, 0, 80, 20));
  EXPECT_EQ(fHeader->HitResizeEdge(180), -1) << "Age is not resizable";
}

TEST_F(ListHeaderTest, MovableItemsMoveAmongThemselvesAndAPressWithoutMoveClicks) {
  Drag(fWindow, VPoint(140, 10), {VPoint(160, 10), VPoint(210, 10)});  // City onto Age
  EXPECT_EQ(Order(), (std::vector<std::string>{"Name", "Age", "City"}));
  Drag(fWindow, VPoint(200, 10), {VPoint(30, 10)});  // City onto Name: fixed, stays
  EXPECT_EQ(Order(), (std::vector<std::string>{"Name", "Age", "City"}));
  Click(fWindow, 50, 10);
  Click(fWindow, 130, 10);
  EXPECT_EQ(fHeard, (std::vector<std::string>{"move 2 to 2", "click 1", "click 3"}));
}

TEST_F(ListHeaderTest, ItemsChangeByIdAndAGoneItemIsLeftAlone) {
  fHeader->SetItemVisible(fCity, false);
  EXPECT_EQ(fHeader->GetItemBounds(fAge), VRect(100, 0, 60, 20));
  EXPECT_TRUE(fHeader->GetItemBounds(fCity).IsEmpty());
  EXPECT_EQ(fHeader->HitItem(120), 2);
  fHeader->SetItemLimits(fName, 10, 50);
  EXPECT_EQ(fHeader->GetItem(fName)->width, 50);
  fHeader->DeleteItem(fCity);
  fHeader->SetItemTitle(fCity, VString("gone"));
  fHeader->SetItemSortIndicator(fAge, kHeaderSortDescending);
  fHeader->SetItemSelected(fName, true);
  EXPECT_EQ(fHeader->GetItem(fCity), nullptr);
  EXPECT_EQ(fHeader->CountItems(), 2);
  EXPECT_EQ(fHeader->GetItem(fAge)->sort, kHeaderSortDescending);
  PumpUntilIdle();
  // The sort arrow is drawn near the right end of its item.
  const VRect age = fHeader->GetItemBounds(fAge);
  EXPECT_PIXEL(*fWindow.GetBackSurface(), sLONG(age.GetRight() - 10), 8, VColor(90, 90, 90));
  ExpectSameAsAFreshDrawing(fWindow);
}

}  // namespace
}  // namespace nexa
