#include "app/QzDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "app/base/LanguageProcessTable.h"
#include "app/base/VQzWindowManager.h"
#include "app/base/taskuser.h"
#include "app/process/QzLanguageProcess.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/debugger/VDebugStop.h"
#include "design/debugger/VDebugWindowDelegate.h"
#include "design/debugger/VDebugger.h"
#include "forms/VFormList.h"
#include "forms/input/InputForms.h"
#include "forms/input/VQzEventDispatcher.h"
#include "forms/objects/FormObjectDragging.h"
#include "forms/objects/controls/PictureCells.h"
#include "forms/objects/controls/PictureMenuPopup.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VDropDown.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VMenuTracker.h"
#include "platform/fenestra/VFrame.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VSystem.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/WindowServerKeys.h"
#include "platform/winsys/VHeadlessWindowServer.h"
#include "language/interpreter/QzProcessLanguage.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzScheduler.h"
#include "tools/MethodSourceTokens.h"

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

// A frame that tells the clicks and the moves it gets.
class ClickFrame : public VUserFrame {
 public:
  using VUserFrame::VUserFrame;
  std::function<void()> fClicked, fMoved;
  std::function<void(VMouseEvent*)> fPressed;
  bool DoMouseDown(const VPoint& pos, VMouseEvent* event) override {
    if (!fPressed) return VUserFrame::DoMouseDown(pos, event);
    fPressed(event);
    return true;
  }
  bool DoMouseUp(const VPoint&, VMouseEvent*) override {
    if (fClicked) fClicked();
    return true;
  }
  bool DoMouseMoved(const VPoint&, VMouseEvent*) override {
    if (fMoved) fMoved();
    return true;
  }
};

// The program's own dispatcher: sees what nothing in front of it took.
struct ProgramDispatcher : IEventDispatcher {
  std::vector<uLONG> kinds;
  bool DispatchEvent(VEvent* event) override {
    kinds.push_back(event->GetKind());
    return false;
  }
};

// A main-task window (the runtime explorer's) with a button that counts its clicks.
struct MainWindow {
  VWindow window;
  int clicks = 0;
  sLONG clickedIn = -1;
  explicit MainWindow(sLONG y) {
    window = VWindow::Create(EWindowKind::Document, VRect(100, y, 200, 100), VString("explorer"));
    auto button = VRefPtr<ClickFrame>::Adopt(new ClickFrame(VRect(10, 10, 60, 20)));
    button->fClicked = [this] {
      ++clicks;
      clickedIn = CurrentProcessNumber();
    };
    window.GetContentView()->AddChild(button.Get());
    window.Show();
  }
  ~MainWindow() { window.Close(); }
};

// A pop-up menu tracked by a process, the tracker seen from outside.
struct TrackedMenu {
  VMenuTracker* tracker = nullptr;
  bool ended = false;
  VRefPtr<VMenuItem> chosen;
  sLONG process = -1;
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
  // A pop-up menu tracked by a new process, once its loop waits.
  TrackedMenu& OpenMenu(const VPoint& where) {
    TrackedMenu& menu = fMenus.emplace_back();
    menu.process = Spawn([&menu, where] {
      VRefPtr<VMenu> items = VRefPtr<VMenu>::Adopt(new VMenu(VString("menu")));
      items->AppendItem(VString("One"));
      VMenuTracker tracker(items.Get(), 0, false);
      menu.tracker = &tracker;
      menu.chosen = tracker.Run(where);
      menu.tracker = nullptr;
      menu.ended = true;
    });
    EXPECT_TRUE(WaitUntil([&menu] { return menu.tracker != nullptr; }));
    return menu;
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
  std::deque<TrackedMenu> fMenus;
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
  sLONG closedIn = -1;
  explorer.SetCloseHandler([&](VWindow&) {
    explorerClosed = true;
    closedIn = CurrentProcessNumber();
  });
  explorer.Show();
  fServer.InjectCloseRequest(explorer.GetNativeWindow());
  EXPECT_TRUE(WaitUntil([&] { return explorerClosed; }));
  // Handled by the loop in front that can run, in its process: the main task waits in the
  // scheduler meanwhile, and handling them there would hold every process again.
  EXPECT_EQ(closedIn, other.process);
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

TEST_F(ModalLoopsOfProcessesTest, APressInADialogOpensAMenuThatTakesTheReleaseAndTheNextClickChooses) {
  VMenuTracker* tracker = nullptr;
  VRefPtr<VMenuItem> chosen;
  sLONG chosenIn = -1;
  int releasesInDialog = 0;
  ModalWindow& m = ShowModal(100, [&](ModalWindow& w) {
    auto button = VRefPtr<ClickFrame>::Adopt(new ClickFrame(VRect(10, 10, 60, 20)));
    ModalWindow* self = &w;
    button->fClicked = [&releasesInDialog] { ++releasesInDialog; };
    button->fPressed = [&, self](VMouseEvent* press) {
      VRefPtr<VMenu> items = VRefPtr<VMenu>::Adopt(new VMenu(VString("menu")));
      items->AppendItem(VString("One"));
      items->AppendItem(VString("Two"));
      VMenuTracker menu(items.Get(), self->window.GetNativeWindow(), true);
      tracker = &menu;
      chosen = menu.Run(press->GetGlobalPosition());
      chosenIn = CurrentProcessNumber();
      tracker = nullptr;
      Answer(*self);
    };
    w.window.GetContentView()->AddChild(button.Get());
  });
  ASSERT_TRUE(WaitUntil([&] { return m.shown; }));
  // The press opens the menu; its release, come with it, leaves the menu open.
  fServer.InjectClick(m.window.GetNativeWindow(), 20, 20);
  ASSERT_TRUE(WaitUntil([&] { return tracker && !VApplication::HasUnhandledModalEvents(); }));
  ASSERT_EQ(tracker->CountLevels(), 1);
  const VRect item = tracker->GetItemBounds(0, 1);
  fServer.InjectClick(tracker->GetWindow(0).GetNativeWindow(), sLONG(item.GetX() + 5), sLONG(item.GetY() + 5));
  ASSERT_TRUE(WaitUntil([&] { return m.answered; }));
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->GetTitle(), VString("Two"));
  EXPECT_EQ(chosenIn, m.process);
  EXPECT_EQ(releasesInDialog, 0);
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
  // Stopped from outside (the monitor's kill only marks it): its loop ends at once, not at its
  // time-out.
  auto user = std::make_unique<taskuser>(false, VString("stopped"), 0, 0);
  SetCurrentTaskUser(user.get());
  ModalWindow& m = ShowModal(100);
  SetCurrentTaskUser(nullptr);
  ASSERT_TRUE(WaitUntil([&] { return m.shown; }));
  const uLONG asked = VSystem::GetCurrentTicks();
  user->SetAbortRequested(true);
  ASSERT_TRUE(WaitUntil([&] { return m.ended; }));
  EXPECT_LT(VSystem::GetCurrentTicks() - asked, kLoopTimeoutTicks);
  EXPECT_FALSE(m.answered);
  ASSERT_TRUE(WaitUntil([] { return !AnyProcess(); }));
}

TEST_F(ModalLoopsOfProcessesTest, AStoppedProcessRunningAloneLeavesItsModalWindowToo) {
  auto user = std::make_unique<taskuser>(false, VString("stopped"), 0, 0);
  SetCurrentTaskUser(user.get());
  ModalWindow& m = ShowModal(100, [&user](ModalWindow&) {
    VQzScheduler::SetCurrentExclusiveCount(1);
    user->SetAbortRequested(true);
  });
  SetCurrentTaskUser(nullptr);
  ASSERT_TRUE(WaitUntil([&] { return m.ended && !AnyProcess(); }));
  EXPECT_FALSE(m.answered);
}

TEST_F(ModalLoopsOfProcessesTest, APausedOrFrozenProcesssOpenMenuLeavesTheProgramItsInput) {
  for (bool frozen : {false, true}) {
    SCOPED_TRACE(frozen);
    TrackedMenu& menu = OpenMenu(VPoint(500, 400));
    ASSERT_EQ(VApplication::GetEventDispatcher(), menu.tracker);
    // The debugger freezes the others while a stopped process shows its window.
    if (frozen)
      VQzScheduler::FreezeProcesses(-1, false);
    else
      PauseProcess(menu.process);
    EXPECT_EQ(VApplication::GetEventDispatcher(), fDispatcher);
    // The runtime explorer's Resume button can be reached.
    MainWindow explorer(300);
    fServer.InjectClick(explorer.window.GetNativeWindow(), 20, 20);
    EXPECT_TRUE(WaitUntil([&] { return explorer.clicks == 1; }));
    EXPECT_FALSE(menu.ended);
    // The menu keeps the mouse meanwhile, to hear a press anywhere once it runs again.
    EXPECT_EQ(fServer.GetMouseCapture(), menu.tracker->GetWindow(0).GetNativeWindow());
    if (frozen)
      VQzScheduler::FreezeProcesses(-1, true);
    else
      ResumeProcess(menu.process);
    // Running again, its menu takes every event again: a click elsewhere closes it.
    EXPECT_EQ(VApplication::GetEventDispatcher(), menu.tracker);
    fServer.InjectClick(explorer.window.GetNativeWindow(), 20, 20);
    ASSERT_TRUE(WaitUntil([&] { return menu.ended && !AnyProcess(); }));
    EXPECT_EQ(explorer.clicks, 1);
    EXPECT_EQ(VApplication::GetEventDispatcher(), fDispatcher);
  }
}

TEST_F(ModalLoopsOfProcessesTest, AMenuResumedEndsAtAPressOutsideEveryWindow) {
  TrackedMenu& menu = OpenMenu(VPoint(500, 400));
  PauseProcess(menu.process);
  // Clicked while the menu's process is paused: the explorer's click leaves the menu the mouse.
  MainWindow explorer(300);
  fServer.InjectClick(explorer.window.GetNativeWindow(), 20, 20);
  ASSERT_TRUE(WaitUntil([&] { return explorer.clicks == 1; }));
  ResumeProcess(menu.process);
  fServer.InjectClick(explorer.window.GetNativeWindow(), -50, -50);
  ASSERT_TRUE(WaitUntil([&] { return menu.ended && !AnyProcess(); }));
  EXPECT_FALSE(menu.chosen);
  EXPECT_EQ(explorer.clicks, 1);
  EXPECT_EQ(fServer.GetMouseCapture(), 0u);
}

TEST_F(ModalLoopsOfProcessesTest, AnotherProcesssMenuInFrontTakesTheMouseAndTheKeysButNotAWindowsCloseBox) {
  ModalWindow& alert = ShowModal(100);
  ASSERT_TRUE(WaitUntil([&] { return alert.shown; }));
  TrackedMenu& menu = OpenMenu(VPoint(500, 400));
  ASSERT_EQ(VApplication::GetEventDispatcher(), menu.tracker);
  ExpectAnsweredInItsProcess(alert);
  EXPECT_FALSE(menu.ended);
  menu.tracker->Cancel();
  ASSERT_TRUE(WaitUntil([&] { return menu.ended && alert.ended && !AnyProcess(); }));
}

TEST_F(ModalLoopsOfProcessesTest, AListOpenedOverAnotherProcesssMenuOutlivesItAndLeavesTheProgramsDispatcher) {
  ProgramDispatcher program;
  VApplication::SetEventDispatcher(&program);
  TrackedMenu& menu = OpenMenu(VPoint(500, 400));
  struct Quiet : IDropDownListener {
    void DropDownClosed() override {}
    void DropDownItemSelected(sLONG) override {}
    void GetDropDownWindow(VWindow&) override {}
  } listener;
  {
    VDropDown list(&listener, {VString("a"), VString("b")}, VString("a"), VRect(100, 100, 80, 20), true, false);
    ASSERT_TRUE(list.Show(VPoint(100, 120), 0));
    EXPECT_EQ(VApplication::GetEventDispatcher(), &list);
    // The menu, under the list, ends first; its tracker goes with its process.
    menu.tracker->Cancel();
    ASSERT_TRUE(WaitUntil([&] { return menu.ended && !AnyProcess(); }));
    EXPECT_EQ(VApplication::GetEventDispatcher(), &list);
    // A key the list does not use goes on to what is below it now.
    MainWindow focused(300);
    fServer.InjectKey(kKeyF1, 0);
    ASSERT_TRUE(WaitUntil([&] { return !program.kinds.empty(); }));
    EXPECT_EQ(program.kinds.front(), uLONG(kEventKeyDown));
    list.Cancel();
  }
  EXPECT_EQ(VApplication::GetEventDispatcher(), &program);
  VApplication::SetEventDispatcher(fDispatcher);
}

TEST_F(ModalLoopsOfProcessesTest, AListLeftOpenInOneProcesssDialogTellsItsOwnerInThatProcess) {
  // The keys go to the window in front, another process's alert; what the list makes of them
  // is told to its owner, the first process's form object.
  struct Case {
    const char* name;
    std::vector<uLONG> keys;
    bool chooses;
  };
  const Case cases[] = {{"escape", {kKeyEscape}, false}, {"down and return", {kKeyDown, kKeyReturn}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct Owner : IDropDownListener {
      sLONG toldIn = -1;
      bool chose = false;
      void DropDownClosed() override { toldIn = CurrentProcessNumber(); }
      void DropDownItemSelected(sLONG) override {
        toldIn = CurrentProcessNumber();
        chose = true;
      }
      void GetDropDownWindow(VWindow&) override {}
    } owner;
    std::unique_ptr<VDropDown> list;
    ModalWindow& dialog = ShowModal(100, [&](ModalWindow& m) {
      m.window.Show();
      list = std::make_unique<VDropDown>(&owner, std::vector<VString>{VString("a"), VString("b")}, VString("a"),
                                         VRect(110, 120, 80, 20), true, false);
      ASSERT_TRUE(list->Show(VPoint(110, 140), 0));
    });
    ASSERT_TRUE(WaitUntil([&] { return dialog.shown; }));
    ModalWindow& alert = ShowModal(400);
    ASSERT_TRUE(WaitUntil([&] { return alert.shown; }));
    ASSERT_EQ(VApplication::GetEventDispatcher(), list.get());
    for (uLONG key : c.keys) fServer.InjectKey(key, 0);
    ASSERT_TRUE(WaitUntil([&] { return owner.toldIn != -1; }));
    EXPECT_EQ(owner.toldIn, dialog.process);
    EXPECT_EQ(owner.chose, c.chooses);
    EXPECT_FALSE(list->IsDropped());
    EXPECT_FALSE(alert.answered);
    ExpectAnsweredInItsProcess(alert);
    ExpectAnsweredInItsProcess(dialog);
    ASSERT_TRUE(WaitUntil([] { return !AnyProcess(); }));
    EXPECT_EQ(VApplication::GetEventDispatcher(), fDispatcher);
  }
}

TEST_F(ModalLoopsOfProcessesTest, OneDispatcherPutInFrontByTwoProcessesLeavesWithEachFromItsOwnEntry) {
  // One object in front for two processes at once, each for its own time (as one set of keys
  // for the stops of two processes would be).
  struct Shared : IEventDispatcher {
    int seen = 0;
    bool DispatchEvent(VEvent* event) override {
      ++seen;
      return VApplication::PassEventBelow(this, event);
    }
  } shared;
  ProgramDispatcher program;
  VApplication::SetEventDispatcher(&program);
  struct Holder {
    bool pushed = false, release = false, done = false;
    sLONG process = -1;
  } holders[2];
  for (Holder& h : holders) {
    h.process = Spawn([&h, &shared] {
      VApplication::PushEventDispatcher(&shared);
      h.pushed = true;
      while (!h.release) {
        DelayProcess(CurrentProcessNumber(), 1);
        YieldToScheduler();
      }
      VApplication::RemoveEventDispatcher(&shared);
      h.done = true;
    });
    ASSERT_TRUE(WaitUntil([&h] { return h.pushed; }));
  }
  // A key it does not take goes below both of its entries.
  MainWindow focused(300);
  fServer.InjectKey(kKeyF1, 0);
  ASSERT_TRUE(WaitUntil([&] { return !program.kinds.empty(); }));
  EXPECT_EQ(program.kinds.front(), uLONG(kEventKeyDown));
  EXPECT_EQ(size_t(shared.seen), program.kinds.size());  // each once, not again from its lower entry
  // The first one's end takes its own entry: the second's stays, and goes with it while it is
  // paused.
  holders[0].release = true;
  ASSERT_TRUE(WaitUntil([&] { return holders[0].done; }));
  EXPECT_EQ(VApplication::GetEventDispatcher(), &shared);
  PauseProcess(holders[1].process);
  EXPECT_EQ(VApplication::GetEventDispatcher(), &program);
  ResumeProcess(holders[1].process);
  EXPECT_EQ(VApplication::GetEventDispatcher(), &shared);
  holders[1].release = true;
  ASSERT_TRUE(WaitUntil([&] { return holders[1].done && !AnyProcess(); }));
  EXPECT_EQ(VApplication::GetEventDispatcher(), &program);
  VApplication::SetEventDispatcher(fDispatcher);
}

TEST_F(ModalLoopsOfProcessesTest, AHookTakenAwayLeavesNoTrackerOfItsParkedLoopsInFront) {
  TrackedMenu& menu = OpenMenu(VPoint(500, 400));
  ASSERT_EQ(VApplication::GetEventDispatcher(), menu.tracker);
  VApplication::SetModalWaitHook(nullptr);
  EXPECT_EQ(VApplication::GetEventDispatcher(), fDispatcher);
  // The process ends all the same once its loop looks again.
  VApplication::SetModalWaitHook(WaitModallyThroughScheduler, CanModalLoopRun);
  menu.tracker->Cancel();
  ASSERT_TRUE(WaitUntil([&] { return menu.ended && !AnyProcess(); }));
  EXPECT_EQ(VApplication::GetEventDispatcher(), fDispatcher);
}

// Language processes showing real forms, with the hooks a run installs.
class FormsOfProcessesTest : public ModalLoopsOfProcessesTest {
 protected:
  static void SetUpTestSuite() {
    UseFixedInternationalSettings();
    InstallFormListServices();
  }
  void SetUp() override {
    ModalLoopsOfProcessesTest::SetUp();
    InstallInputForms();
    fDispatcher = VApplication::GetEventDispatcher();
    VApplication::SetHandToTaskHook(HandWindowEventToProcessOf);
    SetLanguageProcessEndHook(ReleaseProcessLanguage);
    SetFormUserPresence([] { return true; });
    // Before the database: its language takes the debugger installed when it opens.
    InstallDebugger();
    db = std::make_unique<DatabaseCommandRunner>(
        R"(<base name="Lists"><table name="Item"><field name="name" type="10"/></table></base>)",
        std::map<std::string, std::string>{
            {"forms/Choices.json",
             R"({"name": "Choices", "width": 300, "height": 200, "pages": [{"objects": [
                  {"class": "hierarchicalPopup", "name": "pChoice", "rect": [10, 10, 30, 150], "variable": "vChoices",
                   "events": ["clicked"]}]}]})"},
            // The list's object method notes the process it runs in and the item chosen.
            {"forms/Choices.pChoice.txt", "<>vLog:=<>vLog+String(Current process)+\":\"+String(Selected list items(vChoices))+\" \""},
            // Stops at once, notes its step, waits for the go ahead and stops again.
            {"methods/Traced.txt",
             "Process properties(Current process;$name;$state;$time)\rTrace on\r<>vLog:=<>vLog+$name+\":1 \"\r"
             "While (Not(<>vGo))\rDelay process(Current process;1)\rEnd while\r"
             "Trace on\r<>vLog:=<>vLog+$name+\":2 \""},
            {"methods/ShowChoices.txt",
             "vChoices:=New list\rAppend list item(vChoices;\"One\";1)\rAppend list item(vChoices;\"Two\";2)\r"
             "Append list item(vChoices;\"Three\";3)\rForm dialog(\"Choices\")"},
        });
    ASSERT_TRUE(db->IsOpen()) << db->Problems();
  }
  void TearDown() override {
    EXPECT_TRUE(WaitUntil([] { return LanguageProcessTable::Get().GetCount() == 0; }));
    db.reset();
    SetFormUserPresence(nullptr);
    SetLanguageProcessEndHook(nullptr);
    VApplication::SetHandToTaskHook(nullptr);
    VApplication::SetEventDispatcher(nullptr);
    ModalLoopsOfProcessesTest::TearDown();
  }
  // The form window a new process shows; a null window when none came.
  VWindow ShowChoicesInAProcess(sLONG& process) {
    EXPECT_EQ(db->Run("<>vLog:=\"\"\rvP:=New process(\"ShowChoices\";0;\"form\")"), 0);
    process = sLONG(db->Number("vP"));
    VWindow form;
    WaitUntil([&] {
      std::vector<VWindow> windows;
      VWindowMgr::Get()->GetWindows(windows);
      for (const VWindow& w : windows)
        if (GetWindowFormController(w.GetNativeWindow())) form = w;
      return !form.IsNull();
    });
    return form;
  }
  // What the list's object method noted, a run at a time.
  std::string ObjectMethodLog() {
    EXPECT_EQ(db->Run("vRead:=<>vLog"), 0);
    return db->Text("vRead");
  }

  std::unique_ptr<DatabaseCommandRunner> db;
};

TEST_F(FormsOfProcessesTest, AListLeftOpenInAProcesssFormRunsItsObjectMethodThereWhileAnotherProcesssAlertHasTheKeys) {
  // The alert comes in front while the list is open (the list goes at the form's next idle
  // step): what the person does meanwhile is the list's, and its choice runs the object's method
  // in the form's process.
  struct Case {
    const char* name;
    std::function<void(ModalWindow&)> act;
    bool chooses;
  };
  const Case cases[] = {
      {"return", [this](ModalWindow&) { fServer.InjectKey(kKeyReturn, 0); }, true},
      {"escape", [this](ModalWindow&) { fServer.InjectKey(kKeyEscape, 0); }, false},
      {"a click on the alert",
       [this](ModalWindow& alert) { fServer.InjectClick(alert.window.GetNativeWindow(), 20, 20); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sLONG process = 0;
    VWindow form = ShowChoicesInAProcess(process);
    ASSERT_FALSE(form.IsNull());
    fServer.InjectClick(form.GetNativeWindow(), 50, 20);
    ASSERT_TRUE(WaitUntil([&] { return VApplication::GetEventDispatcher() != fDispatcher; }));
    ModalWindow& alert = ShowModal(400);
    ASSERT_TRUE(WaitUntil([&] { return alert.shown; }));
    ASSERT_NE(VApplication::GetEventDispatcher(), fDispatcher);
    c.act(alert);
    ASSERT_TRUE(WaitUntil([&] { return VApplication::GetEventDispatcher() == fDispatcher; }));
    ASSERT_TRUE(WaitUntil([&] { return !c.chooses || !ObjectMethodLog().empty(); }));
    EXPECT_EQ(ObjectMethodLog(), c.chooses ? std::to_string(process) + ":1 " : "");
    EXPECT_FALSE(alert.answered);
    ExpectAnsweredInItsProcess(alert);
    fServer.InjectCloseRequest(form.GetNativeWindow());
    ASSERT_TRUE(WaitUntil([] { return !AnyProcess(); }));
  }
}

// With no modal window anywhere, a list left open in a process's form still runs the object's
// method in that process, not in the one that takes the window server's events.
TEST_F(FormsOfProcessesTest, AListLeftOpenInAProcesssFormRunsItsObjectMethodThereWithNoModalWindowAnywhere) {
  sLONG process = 0;
  VWindow form = ShowChoicesInAProcess(process);
  ASSERT_FALSE(form.IsNull());
  fServer.InjectClick(form.GetNativeWindow(), 50, 20);
  ASSERT_TRUE(WaitUntil([&] { return VApplication::GetEventDispatcher() != fDispatcher; }));
  fServer.InjectKey(kKeyReturn, 0);
  ASSERT_TRUE(WaitUntil([&] { return VApplication::GetEventDispatcher() == fDispatcher; }));
  ASSERT_TRUE(WaitUntil([&] { return !ObjectMethodLog().empty(); }));
  EXPECT_EQ(ObjectMethodLog(), std::to_string(process) + ":1 ");
  fServer.InjectCloseRequest(form.GetNativeWindow());
  ASSERT_TRUE(WaitUntil([] { return !AnyProcess(); }));
}

// Two processes stopped at once, each in its own debug window with its own keys in front: once
// the first runs on, Return in the second's window steps the second, and the first stops again
// later in a window of its own.
TEST_F(FormsOfProcessesTest, TwoStoppedProcessesEachStepFromTheirOwnDebugWindow) {
  nexa::VRefPtr<VQzDatabase_dialQz> dialogs = CreateDialogDatabase(QZ_BINARY_DIR "/bin/dialQz.QZB");
  ASSERT_TRUE(dialogs) << "the dialog database is built beside the program";
  SetDialogDatabase(dialogs.Get());
  SetDebugWindow(&GetDebugWindows());
  struct Undo {
    ~Undo() {
      SetDebugWindow(nullptr);
      SetDialogDatabase(nullptr);
    }
  } undo;
  auto debugWindowOf = [](const std::string& process) {
    std::vector<VWindow> windows;
    VWindowMgr::Get()->GetWindows(windows);
    for (const VWindow& w : windows)
      if (const std::string title = w.GetTitle().ToUTF8();
          title.size() > process.size() && title.compare(title.size() - process.size(), process.size(), process) == 0 &&
          title.find("Debugger") != std::string::npos)
        return w;
    return VWindow();
  };
  auto logged = [this] { return ObjectMethodLog(); };
  ASSERT_EQ(db->Run("<>vLog:=\"\"\r<>vGo:=False\r$a:=New process(\"Traced\";0;\"first\")"), 0);
  VWindow first, second;
  ASSERT_TRUE(WaitUntil([&] { return !(first = debugWindowOf("first")).IsNull(); }));
  ASSERT_EQ(db->Run("$b:=New process(\"Traced\";0;\"second\")"), 0);
  ASSERT_TRUE(WaitUntil([&] { return !(second = debugWindowOf("second")).IsNull(); }));
  // The first runs on (Ctrl+R in its window): it waits for the go ahead, out of the debugger.
  first.Raise();
  fServer.InjectKey('R', kWSModControl);
  ASSERT_TRUE(WaitUntil([&] { return logged() == "first:1 "; })) << logged();
  // Return in the second's window steps over its line, in the second.
  second.Raise();
  fServer.InjectKey(kKeyReturn, 0);
  ASSERT_TRUE(WaitUntil([&] { return logged() == "first:1 second:1 "; })) << logged();
  // Let go, the first stops again on its second Trace on, the second still stopped: Return in
  // the first's window steps the first.
  ASSERT_EQ(db->Run("<>vGo:=True"), 0);
  EXPECT_FALSE(WaitUntil([&] { return logged() != "first:1 second:1 "; }, 60)) << logged();
  first.Raise();
  fServer.InjectKey(kKeyReturn, 0);
  ASSERT_TRUE(WaitUntil([&] { return logged() == "first:1 second:1 first:2 "; })) << logged();
  // Nobody left to answer: the stops run on, and the processes end.
  SetFormUserPresence([] { return false; });
  CloseDebugWindows();
  ASSERT_TRUE(WaitUntil([] { return LanguageProcessTable::Get().GetCount() == 0; }));
  EXPECT_EQ(logged(), "first:1 second:1 first:2 second:2 ");
}

namespace {

// Eight cells in four columns and two rows, 25 pixels each.
VPicture EightCells() {
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(100, 50));
  gc->SetFillColor(VColor(200, 0, 0));
  gc->FillRect(VRect(0, 0, 100, 50));
  gc->Flush();
  VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(VPictureData_Bitmap::CreateFromSurface(gc->GetDrawSurface()));
  return VPicture(data.Get());
}

}  // namespace

TEST_F(ModalLoopsOfProcessesTest, APictureMenuOrADragDetectionTakesAClickOnAPausedProcesssWindow) {
  const VPicture picture = EightCells();
  VPictureButtonInfoBlock info;
  info.picture = &picture;
  info.columns = 4;
  info.rows = 2;
  const auto presence = VApplication::SetUserPresence([] { return true; });
  struct Case {
    const char* name;
    std::function<void()> track;
  };
  const Case cases[] = {
      {"picture menu", [&info] { EXPECT_EQ(TrackPictureMenu(info, VPoint(500, 400), 0, 0), 0); }},
      {"drag detection",
       [] {
         WSEvent e;
         e.type = EWSEventType::MouseDown;
         e.button = kWSButtonLeft;
         e.globalX = 500;
         e.globalY = 400;
         VRefPtr<VMouseEvent> press = VRefPtr<VMouseEvent>::Adopt(VMouseEvent::CreateFrom(e));
         VRefPtr<VMouseEvent> release;
         EXPECT_FALSE(DetectDrag(press.Get(), &release));
         EXPECT_TRUE(release);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModalWindow& alert = ShowModal(100);
    ASSERT_TRUE(WaitUntil([&] { return alert.shown; }));
    PauseProcess(alert.process);
    bool ended = false;
    const std::function<void()> track = c.track;
    Spawn([&ended, track] {
      track();
      ended = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return VApplication::GetEventDispatcher() != fDispatcher; }));
    // The tracking in front takes the click, as it would reading the window server itself: it
    // does not wait in the paused process's window.
    const uLONG asked = VSystem::GetCurrentTicks();
    fServer.InjectClick(alert.window.GetNativeWindow(), 20, 20);
    ASSERT_TRUE(WaitUntil([&] { return ended; }));
    EXPECT_LT(VSystem::GetCurrentTicks() - asked, kLoopTimeoutTicks);
    ResumeProcess(alert.process);
    ExpectAnsweredInItsProcess(alert);
    ASSERT_TRUE(WaitUntil([] { return !AnyProcess(); }));
  }
  VApplication::SetUserPresence(presence);
}

TEST_F(ModalLoopsOfProcessesTest, AClickOnAWindowWhoseHandlerIsBusyWaitsForItInItsProcess) {
  int clicks = 0, deepest = 0, depth = 0;
  std::vector<sLONG> handledIn;
  ModalWindow& m = ShowModal(100, [&](ModalWindow& w) {
    auto button = VRefPtr<ClickFrame>::Adopt(new ClickFrame(VRect(10, 10, 60, 20)));
    ModalWindow* self = &w;
    button->fClicked = [&, self] {
      deepest = std::max(deepest, ++depth);
      handledIn.push_back(CurrentProcessNumber());
      // The first click's handler yields a while (a delay, a call to another process).
      if (++clicks == 1) {
        DelayProcess(CurrentProcessNumber(), 20);
        YieldToScheduler();
      }
      if (clicks == 2) Answer(*self);
      --depth;
    };
    w.window.GetContentView()->AddChild(button.Get());
  });
  ASSERT_TRUE(WaitUntil([&] { return m.shown; }));
  fServer.InjectClick(m.window.GetNativeWindow(), 20, 20);
  ASSERT_TRUE(WaitUntil([&] { return depth == 1; }));
  fServer.InjectClick(m.window.GetNativeWindow(), 20, 20);
  ASSERT_TRUE(WaitUntil([&] { return m.answered; }));
  EXPECT_EQ(deepest, 1);  // never entered again meanwhile
  EXPECT_EQ(handledIn, (std::vector<sLONG>{m.process, m.process}));
  ASSERT_TRUE(WaitUntil([] { return !AnyProcess(); }));
}

TEST_F(ModalLoopsOfProcessesTest, AFormOpenedByABusyHandlerGetsItsOwnEvents) {
  // The dialog's button opens a form and waits, yielding, until the form is clicked (as a form
  // shown by a method waits for its events through its process).
  bool formClicked = false, dialogClickedMeanwhile = false, waiting = false;
  VWindow form;
  ModalWindow& m = ShowModal(100, [&](ModalWindow& w) {
    auto button = VRefPtr<ClickFrame>::Adopt(new ClickFrame(VRect(10, 10, 60, 20)));
    ModalWindow* self = &w;
    button->fClicked = [&, self] {
      if (waiting) {
        dialogClickedMeanwhile = true;
        return;
      }
      if (self->answered) return;
      form = VWindow::Create(EWindowKind::Document, VRect(400, 100, 200, 100), VString("form"));
      auto field = VRefPtr<ClickFrame>::Adopt(new ClickFrame(VRect(10, 10, 60, 20)));
      field->fClicked = [&formClicked] { formClicked = true; };
      form.GetContentView()->AddChild(field.Get());
      form.Show();
      waiting = true;
      while (!formClicked) {
        DelayProcess(CurrentProcessNumber(), 1);
        YieldToScheduler();
      }
      waiting = false;
      form.Close();
      Answer(*self);
    };
    w.window.GetContentView()->AddChild(button.Get());
  });
  ASSERT_TRUE(WaitUntil([&] { return m.shown; }));
  fServer.InjectClick(m.window.GetNativeWindow(), 20, 20);
  ASSERT_TRUE(WaitUntil([&] { return waiting; }));
  // A click on the dialog meanwhile waits for the handler; the form's own click is handled.
  fServer.InjectClick(m.window.GetNativeWindow(), 20, 20);
  fServer.InjectClick(form.GetNativeWindow(), 20, 20);
  ASSERT_TRUE(WaitUntil([&] { return m.answered; }));
  EXPECT_TRUE(formClicked);
  EXPECT_FALSE(dialogClickedMeanwhile);
  ASSERT_TRUE(WaitUntil([&] { return m.ended && !AnyProcess(); }));
}

TEST_F(ModalLoopsOfProcessesTest, APausedProcessKeepsItsWindowsClicksButNotEveryMove) {
  int clicks = 0, moves = 0;
  ModalWindow& m = ShowModal(100, [&](ModalWindow& w) {
    auto frame = VRefPtr<ClickFrame>::Adopt(new ClickFrame(VRect(0, 0, 200, 100)));
    frame->fMoved = [&moves] { ++moves; };
    ModalWindow* self = &w;
    frame->fClicked = [&clicks, self] {
      if (++clicks == 2) Answer(*self);
    };
    w.window.GetContentView()->AddChild(frame.Get());
  });
  ASSERT_TRUE(WaitUntil([&] { return m.shown; }));
  PauseProcess(m.process);
  const WindowID window = m.window.GetNativeWindow();
  for (int pass = 0; pass < 2; ++pass) {
    for (sLONG x = 10; x < 110; ++x) {
      fServer.InjectMouseMove(window, x, 50);
      VQzScheduler::Get()->WaitForEvent(1);
    }
    fServer.InjectClick(window, 20, 20);
    VQzScheduler::Get()->WaitForEvent(1);
  }
  EXPECT_EQ(moves, 0);
  ResumeProcess(m.process);
  ASSERT_TRUE(WaitUntil([&] { return m.answered; }));
  EXPECT_EQ(clicks, 2);        // both clicks made while paused count
  EXPECT_LE(moves, 6);  // of the 200 moves only where the mouse went before each click
  ASSERT_TRUE(WaitUntil([] { return !AnyProcess(); }));
}

}  // namespace
