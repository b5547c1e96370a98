#include "runtime/QzProcessEvents.h"

#include "SchedulerFixture.h"
#include "app/base/VQzCommand.h"
#include "platform/fenestra/VToolTipsManager.h"
#include "platform/fenestra/VWindow.h"
#include "platform/winsys/VHeadlessWindowServer.h"

using nexa::sLONG;
using nexa::uLONG;
using nexa::VRefPtr;

namespace {

constexpr uLONG kDone = nexa::MakeOsType('D', 'O', 'N', 'E');
constexpr uLONG kTest = nexa::MakeOsType('T', 'E', 'S', 'T');

QzEventRecord Record(nexa::sWORD what, uLONG message = 0, nexa::uWORD modifiers = 0, nexa::sWORD h = 0, nexa::sWORD v = 0) {
  QzEventRecord r;
  r.what = what;
  r.message = message;
  r.modifiers = modifiers;
  r.h = h;
  r.v = v;
  return r;
}

// Draws by noting which process it was drawn in.
class NotingView : public IQzProcessView {
 public:
  explicit NotingView(QzWindowRef window) : fWindow(window) {}
  std::vector<sLONG> drawnIn;
  QzWindowRef GetWindow() const override { return fWindow; }
  bool DrawsAnywhere() const override { return false; }
  void Draw(void*, void*) override { drawnIn.push_back(CurrentProcessNumber()); }

 private:
  QzWindowRef fWindow;
};

// A message that only has to be there.
class EmptyMessage : public nexa::VMessage {
 protected:
  void DoExecute() override {}
};

}  // namespace

class ProcessEventsTest : public SchedulerTest {
 protected:
  bool done = false;
  std::vector<nexa::sWORD> kinds;  // what the event loop took, in order
  std::vector<uLONG> codes;
  std::function<void(VQzEvent*)> onEvent;

  // A process that takes events with a mask until told to stop.
  sLONG SpawnEventLoop(nexa::uWORD mask = 0xFFFF) {
    return Spawn([this, mask] {
      while (!done) {
        VRefPtr<VQzEvent> e = WaitNextProcessEvent(100000, mask);
        if (!e) continue;
        kinds.push_back(e->GetKind());
        if (e->GetCommand()) codes.push_back(e->GetCommand()->code);
        if (onEvent) onEvent(e.Get());
      }
    });
  }
  void StopAll() {
    done = true;
    for (sLONG n = 1; n <= GetHighestProcessNumber(); ++n) {
      if (!ProcessExists(n)) continue;
      PostCommandToProcess(n, kDone, 0, 0);
      ResumeProcess(n);  // ends the wait of a process whose mask ignores commands
    }
    Rounds(2);
  }
  static VQzEventQueue& Queue(sLONG n) { return *VQzScheduler::Get()->GetRecord(n)->eventQueue; }
};

TEST_F(ProcessEventsTest, ACommandForTheFrontProcessGoesToTheOwnerOfTheFrontWindow) {
  SpawnEventLoop();
  sLONG second = SpawnEventLoop();
  Rounds(1);
  VQzWindowManager::Get().NewWindow(second, 8, {0, 0, 100, 100});
  EXPECT_EQ(CurrentFrontProcess(), -1);
  PostCommandToProcess(-1, kTest, 1, 2);
  EXPECT_EQ(CurrentFrontProcess(), second);
  Rounds(1);
  EXPECT_EQ(codes, std::vector<uLONG>{kTest});
  EXPECT_EQ(VQzMenuBar::GetInstalledProcess(), second);
  StopAll();
}

TEST_F(ProcessEventsTest, QueuingCoalescesRepeatsAndDropsTheOldestInputWhenFull) {
  sLONG n = SpawnEventLoop(0);  // takes nothing
  Rounds(1);
  PostEventRecordToProcess(Record(kQzAutoKey, 'a'), n);
  PostEventRecordToProcess(Record(kQzAutoKey, 'b'), n);
  EXPECT_EQ(Queue(n).GetCount(), 1);
  EXPECT_EQ(Queue(n).GetAt(0)->GetRecord().message, uLONG('a'));

  PostEventRecordToProcess(Record(44), n);  // not an input kind: never dropped
  for (int i = 0; i < 198; ++i) PostEventRecordToProcess(Record(kQzKeyDown, uLONG(i)), n);
  EXPECT_EQ(Queue(n).GetCount(), 200);
  PostEventRecordToProcess(Record(kQzKeyDown, 1000), n);
  EXPECT_EQ(Queue(n).GetCount(), 200);
  EXPECT_EQ(Queue(n).GetAt(0)->GetKind(), 44);  // the auto-key went first
  EXPECT_EQ(Queue(n).GetAt(1)->GetRecord().message, 0u);
  PostEventRecordToProcess(Record(kQzKeyDown, 1001), n);
  EXPECT_EQ(Queue(n).GetAt(1)->GetRecord().message, 1u);
  Queue(n).Clear();
  StopAll();
}

TEST_F(ProcessEventsTest, OppositeActivationsOfOneWindowVanishTogether) {
  sLONG n = SpawnEventLoop(0);
  Rounds(1);
  QzWindowRef w = VQzWindowManager::Get().NewWindow(n, 8, {0, 0, 100, 100});
  sLONG number = VQzWindowManager::Get().FindWindowState(w)->number;
  PostEventRecordToProcess(Record(kQzActivateByNumber, uLONG(number), 1), n);
  PostEventRecordToProcess(Record(kQzActivateByNumber, uLONG(number), 0), n);
  EXPECT_EQ(Queue(n).GetCount(), 0);

  // A deactivation then an activation of the front window: neither is delivered.
  SetApplicationInBackground(true);
  PostEventRecordToProcess(Record(kQzActivateEvent, uLONG(w), 0), n);
  SetApplicationInBackground(false);
  PostEventRecordToProcess(Record(kQzActivateEvent, uLONG(w), 1), n);
  EXPECT_FALSE(HasEventForProcess(0xFFFF, n));
  StopAll();
}

TEST_F(ProcessEventsTest, PendingDeactivationComesBeforeActivationAndUpdatesDoNotRepeat) {
  sLONG n = SpawnEventLoop(0x140 | 62);
  Rounds(1);
  VQzWindowManager& wm = VQzWindowManager::Get();
  QzWindowRef back = wm.NewWindow(n, 8, {0, 0, 50, 50});
  QzWindowRef front = wm.NewWindow(n, 8, {100, 100, 200, 200});
  PostEventRecordToProcess(Record(kQzActivateEvent, uLONG(back), 0), n);   // not the front one
  PostEventRecordToProcess(Record(kQzActivateEvent, uLONG(front), 1), n);  // the front one
  PostEventRecordToProcess(Record(kQzKeyDown, 'x'), n);
  PostEventRecordToProcess(Record(kQzKeyDown, 'y'), n);
  wm.FindWindowState(front)->needsUpdate = true;
  wm.FindWindowState(back)->needsUpdate = true;
  std::vector<std::string> seen;
  onEvent = [&](VQzEvent* e) {
    // Update events handle themselves; what is left to update shows where they came.
    std::string s = std::to_string(e->GetKind()) + "/" + std::to_string(e->GetRecord().modifiers);
    s += wm.FindWindowState(front)->needsUpdate ? " front" : "";
    s += wm.FindWindowState(back)->needsUpdate ? " back" : "";
    seen.push_back(s);
  };
  Rounds(1);
  // The deactivation (128) before the activation (129); one update ahead of each key.
  EXPECT_EQ(seen, (std::vector<std::string>{"8/128 front back", "8/129 front back", "3/0 back", "3/0"}));
  onEvent = nullptr;
  StopAll();
}

// With nothing queued, a process has an event only when one of its own windows waits to be updated
// (and drawing may happen) or to be activated, each as its mask asks; a message for its task counts
// only for a mask of every kind.
TEST_F(ProcessEventsTest, AProcessWithNothingQueuedHasAnEventForAWindowToUpdateOrActivate) {
  sLONG n = SpawnEventLoop(0);
  sLONG other = SpawnEventLoop(0);
  Rounds(1);
  VQzWindowManager& wm = VQzWindowManager::Get();
  QzWindowRef own = wm.NewWindow(n, 8, {0, 0, 50, 50});
  QzWindowRef others = wm.NewWindow(other, 8, {100, 100, 200, 200});
  constexpr nexa::uWORD kAll = 0xFFFF, kUpdate = 1 << kQzUpdateEvent, kActivate = 1 << kQzActivateEvent;
  struct Case {
    const char* what;
    std::function<void()> set, clear;
    std::vector<std::pair<nexa::uWORD, bool>> expected;  // mask, whether n has an event
  };
  const std::vector<Case> cases = {
      {"nothing", [] {}, [] {}, {{kAll, false}, {kUpdate | kActivate, false}}},
      {"its window to update", [&] { wm.FindWindowState(own)->needsUpdate = true; },
       [&] { wm.FindWindowState(own)->needsUpdate = false; }, {{kAll, true}, {kUpdate, true}, {kActivate, false}}},
      {"its window to update while drawing waits",
       [&] {
         wm.FindWindowState(own)->needsUpdate = true;
         ++Scheduler().drawingSuspensionCount;
       },
       [&] {
         wm.FindWindowState(own)->needsUpdate = false;
         --Scheduler().drawingSuspensionCount;
       },
       {{kAll, false}}},
      {"another's window to update", [&] { wm.FindWindowState(others)->needsUpdate = true; },
       [&] { wm.FindWindowState(others)->needsUpdate = false; }, {{kAll, false}}},
      {"a message for its task",
       [&] { VRefPtr<EmptyMessage>::Adopt(new EmptyMessage())->PostTo(Scheduler().GetRecord(n)->task.Get()); },
       [&] { Scheduler().GetRecord(n)->task->ExecuteMessages(); }, {{kAll, true}, {kUpdate | kActivate, false}}},
      // Last: the deactivation stays pending until the process takes it.
      {"its window to deactivate", [&] { PostEventRecordToProcess(Record(kQzActivateEvent, uLONG(own), 0), n); },
       [] {}, {{kAll, true}, {kActivate, true}, {kUpdate, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    ASSERT_EQ(Queue(n).GetCount(), 0);
    for (const auto& [mask, has] : c.expected) EXPECT_EQ(HasEventForProcess(mask, n), has) << "mask " << mask;
    c.clear();
  }
  StopAll();
}

TEST_F(ProcessEventsTest, AClickInTheGrowBoxOfABackgroundWindowDoesNotBringItForward) {
  sLONG n = SpawnEventLoop();
  Rounds(1);
  VQzWindowManager& wm = VQzWindowManager::Get();
  QzWindowRef back = wm.NewWindow(n, 8, {0, 0, 100, 100});
  QzWindowRef front = wm.NewWindow(n, 8, {200, 0, 300, 100});
  source.events.push_back(Record(kQzMouseDown, 0, 0, 95, 95));  // grow box of the back window
  SchedulerRound(true, true);
  EXPECT_EQ(wm.GetFrontWindow(), front);
  source.events.push_back(Record(kQzMouseDown, 0, 0, 50, 50));  // its content
  SchedulerRound(true, true);
  EXPECT_EQ(wm.GetFrontWindow(), back);
  EXPECT_EQ(wm.GetActiveWindow(), back);
  Rounds(1);
  EXPECT_EQ(kinds, (std::vector<nexa::sWORD>{kQzMouseDown, kQzMouseDown}));
  StopAll();
}

TEST_F(ProcessEventsTest, AKeyGoesToTheProcessOfTheFocusWindowAtOnce) {
  SpawnEventLoop();
  sLONG second = SpawnEventLoop();
  Rounds(1);
  QzWindowRef w = VQzWindowManager::Get().NewWindow(second, 8, {0, 0, 10, 10});
  VQzWindowManager::Get().SetFocusWindow(w);
  source.events.push_back(Record(kQzKeyDown, 'k'));
  // The event fetch switches to the waiting process directly, inside the round's polling.
  Scheduler().Round(true, false);
  EXPECT_EQ(kinds, std::vector<nexa::sWORD>{kQzKeyDown});
  EXPECT_EQ(ProcessForEvent(nullptr), -1);
  StopAll();
}

TEST_F(ProcessEventsTest, DrawingHappensInTheOwningProcessOrWaitsForItsUpdate) {
  sLONG paused = Spawn([this] {
    while (!done) YieldToScheduler();
  });
  sLONG waiting = SpawnEventLoop();
  Rounds(1);
  VQzWindowManager& wm = VQzWindowManager::Get();
  NotingView inWaiting(wm.NewWindow(waiting, 8, {0, 0, 10, 10}));
  EXPECT_TRUE(DrawInOwnerProcess(&inWaiting, nullptr, nullptr));
  EXPECT_EQ(inWaiting.drawnIn, std::vector<sLONG>{waiting});
  EXPECT_FALSE(HasPendingMessage(waiting));
  EXPECT_EQ(Scheduler().drawingSuspensionCount, 0);
  EXPECT_TRUE(kinds.empty());  // woken only to draw, it went back to its wait

  QzWindowRef pausedWindow = wm.NewWindow(paused, 8, {0, 0, 10, 10});
  NotingView inPaused(pausedWindow);
  PauseProcess(paused);
  EXPECT_FALSE(CanDrawInProcess(paused, false));
  EXPECT_FALSE(DrawInOwnerProcess(&inPaused, nullptr, nullptr));
  EXPECT_TRUE(inPaused.drawnIn.empty());
  // The paint handler keeps the region invalid: an update event follows once it runs again.
  wm.FindWindowState(pausedWindow)->needsUpdate = true;
  ResumeProcess(paused);
  VRefPtr<VQzEvent> update = MakeUpdateEvent(paused);
  ASSERT_TRUE(update);
  EXPECT_EQ(update->GetKind(), kQzUpdateEvent);
  EXPECT_TRUE(update->HandleOnce());
  EXPECT_FALSE(wm.FindWindowState(pausedWindow)->needsUpdate);
  StopAll();
}

TEST_F(ProcessEventsTest, ThePostedCommandHandlerConsumesCommands) {
  static std::vector<uLONG> handled;
  handled.clear();
  VQzEvent::SetCommandHandler([](VQzCommand* c) {
    handled.push_back(c->code);
    return c->code == kTest;
  });
  sLONG n = SpawnEventLoop();
  Rounds(1);
  PostCommandToProcess(n, kTest, 0, 0);
  PostCommandToProcess(n, kDone, 0, 0);
  Rounds(1);
  VQzEvent::SetCommandHandler(nullptr);
  EXPECT_EQ(handled, (std::vector<uLONG>{kTest, kDone}));
  EXPECT_EQ(codes, std::vector<uLONG>{kDone});  // only the one the handler left
  StopAll();
}

TEST_F(ProcessEventsTest, AKeyTakenByAProcessMovesTheTipAsTheMouseWhereItIs) {
  nexa::VHeadlessWindowServer server;
  nexa::SetWindowServer(&server);
  nexa::VWindow window = nexa::VWindow::Create(nexa::EWindowKind::Document, nexa::VRect(100, 100, 200, 200),
                                               nexa::VString("Form"));
  window.Show();
  const auto id = window.GetNativeWindow();
  sLONG n = SpawnEventLoop();
  Rounds(1);
  server.InjectMouseMove(id, 20, 20);  // inside the tip's area (global 100,100 to 150,150)
  nexa::VToolTipsManager::CreateTipWithGlobalCoords(window, nexa::VString("Help"), nexa::VRect(100, 100, 50, 50), true,
                                                    0, 0);
  ASSERT_TRUE(nexa::VToolTipsManager::IsTipShown());
  PostEventRecordToProcess(Record(kQzKeyDown, 'k'), n);
  Rounds(1);
  EXPECT_EQ(kinds, std::vector<nexa::sWORD>{kQzKeyDown});
  EXPECT_TRUE(nexa::VToolTipsManager::IsTipShown());  // the pointer is still over its area
  // Out of the area: only the events of a key, the mouse or the wheel tell the tip.
  server.InjectMouseMove(id, 120, 120);
  PostCommandToProcess(n, kTest, 0, 0);
  Rounds(1);
  EXPECT_EQ(codes, std::vector<uLONG>{kTest});
  EXPECT_TRUE(nexa::VToolTipsManager::IsTipShown());
  PostEventRecordToProcess(Record(kQzKeyDown, 'k'), n);
  Rounds(1);
  EXPECT_FALSE(nexa::VToolTipsManager::IsTipShown());
  StopAll();
  nexa::VToolTipsManager::CloseTip();
  window.Close();
  nexa::SetWindowServer(nullptr);
}
