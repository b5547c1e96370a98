#include "app/QzDisplay.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <functional>
#include <list>

#include "app/base/VQzWindowManager.h"
#include "app/base/taskuser.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VMenuTracker.h"
#include "platform/fenestra/VFrame.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VSystem.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/VHeadlessWindowServer.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzScheduler.h"

using namespace nexa;

namespace {

// A parked loop that nobody wakes looks again after its wait's time-out, one second: what is
// answered sooner was handed to it.
constexpr uLONG kLoopTimeoutTicks = 60;

// A modal window of a process, answered by its close box, and what its answer saw.
struct ModalWindow {
  VWindow window;
  bool shown = false;
  bool answered = false;
  bool ended = false;    // its loop is over
  sLONG process = -1;     // the one that shows it
  sLONG answeredIn = -1;  // the process whose handler took the answer
  uLONG answeredAt = 0;
};

// A frame that counts the clicks it gets.
class ClickFrame : public VUserFrame {
 public:
  using VUserFrame::VUserFrame;
  std::function<void()> fClicked;
  bool DoMouseUp(const VPoint&, VMouseEvent*) override {
    if (fClicked) fClicked();
    return true;
  }
};

// Language processes on the scheduler, each showing its modal windows through the modal loop
// and the wait a run installs, on a headless window server and a virtual clock; the main task
// waits for events as the program's event loop does.
class ModalLoopsOfProcessesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetWindowServer(&fServer);
    SetEventSource(&fSource);
    InstallScheduler();
    VApplication::SetModalWaitHook(WaitModallyThroughScheduler, CanModalLoopRun);
    fDispatcher = VApplication::GetEventDispatcher();
  }
  void TearDown() override {
    EXPECT_FALSE(AnyProcess());
    VApplication::SetModalWaitHook(nullptr);
    VWindowMgr::Get()->CloseAll();
    UninstallScheduler();
    SetEventSource(nullptr);
    VQzWindowManager::Get().DisposeAll();
    SetWindowServer(nullptr);
  }

  static void RunBody(void* data) { (*static_cast<std::function<void()>*>(data))(); }
  sLONG Spawn(std::function<void()> body) {
    fBodies.push_back(std::move(body));
    return NewProcess(VString("modal"), RunBody, 1, 512 * 1024, 0, &fBodies.back());
  }
  static bool AnyProcess() {
    for (sLONG n = 1; n <= GetHighestProcessNumber(); ++n)
      if (ProcessExists(n)) return true;
    return false;
  }
  // The main task's event wait, until the condition holds; false when it does not in time.
  static bool WaitUntil(const std::function<bool()>& condition, int rounds = 400) {
    for (int i = 0; i < rounds && !condition(); ++i) VQzScheduler::Get()->WaitForEvent(1);
    return condition();
  }

  // A modal window of the process running this, at x, until answered or closed.
  ModalWindow& ShowModal(sLONG x, std::function<void(ModalWindow&)> fill = nullptr) {
    ModalWindow& m = fModals.emplace_back();
    m.process = Spawn([&m, x, fill] {
      m.window = VWindow::Create(EWindowKind::Dialog, VRect(x, 100, 200, 100), VString("modal"));
      m.window.SetCloseHandler([&m](VWindow&) { Answer(m); });
      if (fill) fill(m);
      m.window.Show();
      m.shown = true;
      VWindow window = m.window;
      VApplication::RunModalLoop([&m, window] { return m.answered || window.IsNull(); });
      m.window.Close();
      m.ended = true;
    });
    return m;
  }
  static void Answer(ModalWindow& m) {
    m.answered = true;
    m.answeredIn = CurrentProcessNumber();
    m.answeredAt = VSystem::GetCurrentTicks();
  }
  // Asks for the window's answer (its close box) and waits for it: answered by its own process,
  // before its loop's time-out.
  void ExpectAnsweredInItsProcess(ModalWindow& m) {
    const uLONG asked = VSystem::GetCurrentTicks();
    fServer.InjectCloseRequest(m.window.GetNativeWindow());
    ASSERT_TRUE(WaitUntil([&m] { return m.answered; }));
    EXPECT_EQ(m.answeredIn, m.process);
    EXPECT_LT(m.answeredAt - asked, kLoopTimeoutTicks);
  }

  VVirtualClock fClock;
  StClockInstaller fClockInstaller{&fClock};
  VHeadlessWindowServer fServer;
  QzWindowServerEventSource fSource;
  std::list<std::function<void()>> fBodies;
  std::deque<ModalWindow> fModals;
  IEventDispatcher* fDispatcher = nullptr;  // the program's, before any menu opens
};

TEST_F(ModalLoopsOfProcessesTest, TwoProcessesWindowsAreAnsweredInTheirOwnProcessesInEitherOrder) {
  for (const std::array<int, 2> order : {std::array<int, 2>{0, 1}, std::array<int, 2>{1, 0}}) {
    SCOPED_TRACE(order[0]);
    ModalWindow* m[2] = {&ShowModal(100), &ShowModal(400)};
    ASSERT_TRUE(WaitUntil([&] { return m[0]->shown && m[1]->shown; }));
    for (int k : order) ExpectAnsweredInItsProcess(*m[k]);
    ASSERT_TRUE(WaitUntil([&] { return m[0]->ended && m[1]->ended && !AnyProcess(); }));
  }
}

TEST_F(ModalLoopsOfProcessesTest, APausedProcessKeepsItsWindowsEventsAndTheOthersGoOn) {
  ModalWindow& other = ShowModal(100);
  ModalWindow& paused = ShowModal(400);  // the innermost loop
  const sLONG pausedProcess = paused.process;
  ASSERT_TRUE(WaitUntil([&] { return other.shown && paused.shown; }));
  PauseProcess(pausedProcess);
  // A window of the main task (the runtime explorer's, with its Resume button) still works.
  VWindow explorer = VWindow::Create(EWindowKind::Document, VRect(100, 300, 200, 100), VString("explorer"));
  bool explorerClosed = false;
  explorer.SetCloseHandler([&](VWindow&) { explorerClosed = true; });
  explorer.Show();
  fServer.InjectCloseRequest(explorer.GetNativeWindow());
  EXPECT_TRUE(WaitUntil([&] { return explorerClosed; }));
  // The paused process's own answer waits for it, holding nobody up meanwhile.
  fServer.InjectCloseRequest(paused.window.GetNativeWindow());
  EXPECT_FALSE(WaitUntil([&] { return paused.answered; }, 20));
  EXPECT_FALSE(VApplication::HasUnhandledModalEvents());
  ExpectAnsweredInItsProcess(other);
  ResumeProcess(pausedProcess);
  ASSERT_TRUE(WaitUntil([&] { return paused.answered; }));
  EXPECT_EQ(paused.answeredIn, pausedProcess);
  ASSERT_TRUE(WaitUntil([] { return !AnyProcess(); }));
  explorer.Close();
}

TEST_F(ModalLoopsOfProcessesTest, ALoopStartedByAHandlerTakesWhatTheOuterLoopWasStillToHandle) {
  // The outer window's answer opens an inner one, whose answer came with it (as a click's
  // release comes with its press).
  VWindow inner;
  bool innerAnswered = false, innerEnded = false;
  ModalWindow& outer = ShowModal(100, [&](ModalWindow& m) {
    inner = VWindow::Create(EWindowKind::Dialog, VRect(400, 100, 200, 100), VString("inner"));
    inner.SetCloseHandler([&](VWindow&) { innerAnswered = true; });
    inner.Show();
    m.window.SetCloseHandler([&](VWindow&) {
      VApplication::RunModalLoop([&] { return innerAnswered; });
      innerEnded = true;
    });
  });
  ASSERT_TRUE(WaitUntil([&] { return outer.shown; }));
  const uLONG asked = VSystem::GetCurrentTicks();
  fServer.InjectCloseRequest(outer.window.GetNativeWindow());
  fServer.InjectCloseRequest(inner.GetNativeWindow());
  ASSERT_TRUE(WaitUntil([&] { return innerEnded; }));
  EXPECT_LT(VSystem::GetCurrentTicks() - asked, kLoopTimeoutTicks);
  EXPECT_TRUE(innerAnswered);
  // The outer one is answered as usual afterwards.
  outer.window.SetCloseHandler([&](VWindow&) { Answer(outer); });
  ExpectAnsweredInItsProcess(outer);
  ASSERT_TRUE(WaitUntil([] { return !AnyProcess(); }));
  inner.Close();
}

// A pop-up menu tracked by a process, the tracker seen from outside.
struct TrackedMenu {
  VMenuTracker* tracker = nullptr;
  bool ended = false;
  VRefPtr<VMenuItem> chosen;
};

TEST_F(ModalLoopsOfProcessesTest, MenusOfTwoProcessesEndInEitherOrderAndLeaveNoTrackerBehind) {
  for (bool firstEndsFirst : {true, false}) {
    SCOPED_TRACE(firstEndsFirst);
    TrackedMenu menus[2];
    for (int k = 0; k < 2; ++k) {
      TrackedMenu& menu = menus[k];
      Spawn([&menu, k] {
        VRefPtr<VMenu> items = VRefPtr<VMenu>::Adopt(new VMenu(VString("menu")));
        items->AppendItem(VString("One"));
        items->AppendItem(VString("Two"));
        VMenuTracker tracker(items.Get(), 0, false);
        menu.tracker = &tracker;
        menu.chosen = tracker.Run(VPoint(100 + 300 * k, 100));
        menu.tracker = nullptr;
        menu.ended = true;
      });
      ASSERT_TRUE(WaitUntil([&menu] { return menu.tracker != nullptr; }));
    }
    EXPECT_EQ(VMenuTracker::GetCurrent(), menus[1].tracker);
    TrackedMenu& first = menus[firstEndsFirst ? 0 : 1];
    TrackedMenu& second = menus[firstEndsFirst ? 1 : 0];
    VMenuTracker* stillOpen = second.tracker;
    // Ended from outside (as the event script's failure does): its parked loop sees it at once.
    const uLONG asked = VSystem::GetCurrentTicks();
    first.tracker->Cancel();
    ASSERT_TRUE(WaitUntil([&] { return first.ended; }));
    EXPECT_LT(VSystem::GetCurrentTicks() - asked, kLoopTimeoutTicks);
    EXPECT_EQ(VMenuTracker::GetCurrent(), stillOpen);
    EXPECT_EQ(VApplication::GetEventDispatcher(), stillOpen);
    second.tracker->Cancel();
    ASSERT_TRUE(WaitUntil([&] { return second.ended && !AnyProcess(); }));
    EXPECT_EQ(VMenuTracker::GetCurrent(), nullptr);
    EXPECT_EQ(VApplication::GetEventDispatcher(), fDispatcher);
    EXPECT_FALSE(menus[0].chosen || menus[1].chosen);
  }
}

TEST_F(ModalLoopsOfProcessesTest, AClickOutsideAnotherProcesssMenuClosesItAndTheNextOneAnswers) {
  TrackedMenu menu;
  Spawn([&menu] {
    VRefPtr<VMenu> items = VRefPtr<VMenu>::Adopt(new VMenu(VString("menu")));
    items->AppendItem(VString("One"));
    VMenuTracker tracker(items.Get(), 0, false);
    menu.tracker = &tracker;
    menu.chosen = tracker.Run(VPoint(500, 400));
    menu.tracker = nullptr;
    menu.ended = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return menu.tracker != nullptr; }));
  // Then another process's window waits for a click on its button.
  ModalWindow* clicked = nullptr;
  ModalWindow& alert = ShowModal(100, [&clicked](ModalWindow& m) {
    auto button = VRefPtr<ClickFrame>::Adopt(new ClickFrame(VRect(10, 10, 60, 20)));
    ModalWindow* self = &m;
    button->fClicked = [self, &clicked] {
      clicked = self;
      Answer(*self);
    };
    m.window.GetContentView()->AddChild(button.Get());
  });
  ASSERT_TRUE(WaitUntil([&] { return alert.shown; }));
  uLONG asked = VSystem::GetCurrentTicks();
  fServer.InjectClick(alert.window.GetNativeWindow(), 20, 20);
  ASSERT_TRUE(WaitUntil([&] { return menu.ended; }));
  EXPECT_LT(VSystem::GetCurrentTicks() - asked, kLoopTimeoutTicks);
  EXPECT_FALSE(alert.answered);  // the press that closed the menu was the menu's
  asked = VSystem::GetCurrentTicks();
  fServer.InjectClick(alert.window.GetNativeWindow(), 20, 20);
  ASSERT_TRUE(WaitUntil([&] { return alert.answered; }));
  EXPECT_EQ(clicked, &alert);
  EXPECT_EQ(alert.answeredIn, alert.process);
  EXPECT_LT(alert.answeredAt - asked, kLoopTimeoutTicks);
  ASSERT_TRUE(WaitUntil([] { return !AnyProcess(); }));
}

TEST_F(ModalLoopsOfProcessesTest, AWindowClosedByAnotherProcessEndsItsParkedLoopAtOnce) {
  ModalWindow& m = ShowModal(100);
  ASSERT_TRUE(WaitUntil([&] { return m.shown; }));
  const uLONG asked = VSystem::GetCurrentTicks();
  Spawn([&m] { m.window.Close(); });
  ASSERT_TRUE(WaitUntil([&] { return m.ended; }));
  EXPECT_LT(VSystem::GetCurrentTicks() - asked, kLoopTimeoutTicks);
  EXPECT_FALSE(m.answered);
  ASSERT_TRUE(WaitUntil([] { return !AnyProcess(); }));
}

TEST_F(ModalLoopsOfProcessesTest, ALoopResumedInTheSchedulersOwnSectionLetsItEnd) {
  ModalWindow& m = ShowModal(100);
  ASSERT_TRUE(WaitUntil([&] { return m.shown; }));
  // The loop's wait runs out while the main task resumes the ready processes between two of
  // its own steps (a yield of the main task): the loop only lets that section go on.
  bool inSection = false;
  int looksInSection = 0;
  VApplication::SetIdleHook([&]() -> sLONG {
    // Were the loop to wait for its answer there, the answer would come, the section ending
    // only then.
    if (inSection && ++looksInSection == 3) fServer.InjectCloseRequest(m.window.GetNativeWindow());
    return -1;
  });
  fClock.AdvanceTicks(kLoopTimeoutTicks + 10);
  inSection = true;
  VQzScheduler::Get()->ResumeReadyProcesses();
  inSection = false;
  EXPECT_EQ(looksInSection, 0);
  EXPECT_FALSE(m.answered);
  ExpectAnsweredInItsProcess(m);
  ASSERT_TRUE(WaitUntil([] { return !AnyProcess(); }));
  VApplication::SetIdleHook(nullptr);
}

TEST_F(ModalLoopsOfProcessesTest, AStoppedProcessLeavesItsModalWindowUnanswered) {
  // Stopped from outside (the monitor's kill only marks it): its loop ends at its next look.
  auto* user = new taskuser(false, VString("stopped"), 0, 0);
  SetCurrentTaskUser(user);
  ModalWindow& m = ShowModal(100);
  SetCurrentTaskUser(nullptr);
  ASSERT_TRUE(WaitUntil([&] { return m.shown; }));
  user->SetAbortRequested(true);
  ASSERT_TRUE(WaitUntil([&] { return m.ended; }));
  EXPECT_FALSE(m.answered);
  ASSERT_TRUE(WaitUntil([] { return !AnyProcess(); }));
  delete user;
}

}  // namespace
