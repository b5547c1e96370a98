// Legacy tasks as processes of the real scheduler, reached through a host of the test's own:
// start order, plain tasks, delays, refused and silent process creations, and messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/base/QzEventSource.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/engine/VEngineTaskRunner.h"
#include "legacy/toolbox/engine/VTask.h"
#include "legacy/toolbox/events/VKeySwitch.h"
#include "legacy/toolbox/views/VFrame.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/system/VSystem.h"
#include "legacy/toolbox/tests/ToolboxTestSupport.h"
#include "platform/fundus/VSystem.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzScheduler.h"

using namespace oldbox;

namespace {

// The host's process services over the test's scheduler.
struct ProcessHost {
  std::vector<sLONG> delays;
  std::vector<std::string> created;
  bool refuse = false;       // 158 answers -1
  bool silent = false;       // 158 answers a number but makes no process
  std::vector<sLONG> slow;   // per process made, in order: ticks 158 takes before answering
  std::vector<sLONG> late;   // per process made, in order: ticks before it first runs
  std::vector<sLONG> after;  // per process made, in order: ticks 158 yields once it is made
  // With the event service: what 361 answers, in order (kind and message of the 16-byte
  // record), then the quit event. Without it 361 and 360 answer an error.
  bool eventService = false;
  std::vector<std::pair<uWORD, uLONG>> events;
  int yields = 0;
  nexa::VVirtualClock* clock = nullptr;
};

ProcessHost* gProcessHost = nullptr;

void RunEntry(void* data) { reinterpret_cast<VEngine::ProcessEntryProc>(data)(); }

int32_t ClassicEntry(int16_t selector, QzHostCallBlock* block) {
  block->error = 0;
  switch (-selector) {
    case 89:
      gProcessHost->delays.push_back(block->long2);
      if (ProcessExists(block->long1)) DelayProcess(block->long1, block->long2);
      break;
    case 87: PauseProcess(block->long1); break;
    case 88: ResumeProcess(block->long1); break;
    case 414: block->flag = 0; break;
    case 361: {
      if (!gProcessHost->eventService) {
        block->error = -1;
        break;
      }
      std::pair<uWORD, uLONG> next{33, 0};
      if (!gProcessHost->events.empty()) {
        next = gProcessHost->events.front();
        gProcessHost->events.erase(gProcessHost->events.begin());
      }
      auto* record = static_cast<uBYTE*>(block->handle);
      std::memset(record, 0, 16);
      std::memcpy(record, &next.first, 2);
      std::memcpy(record + 2, &next.second, 4);
      block->flag = 1;
      break;
    }
    case 360:
      block->flag = 0;
      if (!gProcessHost->eventService) block->error = -1;
      break;
    default: block->error = -1; break;
  }
  return block->error;
}

int32_t UnicodeEntry(int16_t selector, QzHostCallBlockUni* block) {
  block->legacy.error = -1;
  if (selector != -158) return -1;
  std::u16string name;
  for (const uint16_t* c = block->name; *c; ++c) name.push_back(char16_t(*c));
  gProcessHost->created.emplace_back(name.begin(), name.end());
  if (gProcessHost->refuse) return -1;
  block->legacy.error = 0;
  if (gProcessHost->silent) {
    block->legacy.longValue = 99;
    return 0;
  }
  const auto next = [](std::vector<sLONG>& list) {
    if (list.empty()) return sLONG(0);
    const sLONG ticks = list.front();
    list.erase(list.begin());
    return ticks;
  };
  const sLONG slow = next(gProcessHost->slow), late = next(gProcessHost->late), after = next(gProcessHost->after);
  for (const uLONG start = VSystem::GetTicks(); VSystem::GetTicks() - start < uLONG(slow);) YieldToScheduler();
  const sLONG n = NewProcess(nexa::VString(name.c_str()), RunEntry, 1, size_t(-block->legacy.long1) * 16, 0,
                             block->objects[0]);
  if (n > 0 && late > 0) DelayProcess(n, late);
  for (const uLONG start = VSystem::GetTicks(); VSystem::GetTicks() - start < uLONG(after);) YieldToScheduler();
  block->legacy.longValue = n;
  if (n <= 0) block->legacy.error = -1;
  return block->legacy.error;
}

class SchedulerDelegate : public IEngineDelegate {
 public:
  VResourceFile* GetResourceFile() override { return GetHostResourceFile(); }
  bool GetConverterTables(sLONG, VConverterDescriptor*) override { return false; }
  void YieldIfDue() override { Yield(); }
  void Yield() override {
    ++gProcessHost->yields;
    if (CurrentProcessNumber() > 0)
      YieldToScheduler();
    else if (gProcessHost->clock)
      gProcessHost->clock->AdvanceTicks(60);  // the main task waits out a second
  }
  sLONG GetCurrentProcess() override { return CurrentProcessNumber(); }
  bool ProcessExists(sLONG process) override { return ::ProcessExists(process); }
};

class TasksTest : public ToolboxTest {
 protected:
  // The scheduler keeps a block of the layer from its first process on for the rest of the run:
  // that process runs before the tests count their blocks.
  static void SetUpTestSuite() {
    NoEvents none;
    SetEventSource(&none);
    InstallScheduler();
    std::function<void()> nothing = [] {};
    NewProcess(nexa::VString("warm-up"), RunBody, 1, 256 * 1024, 0, &nothing);
    RunUntilIdle();
    UninstallScheduler();
    SetEventSource(nullptr);
  }
  void SetUp() override {
    ToolboxTest::SetUp();
    gProcessHost = &host;
    host.clock = &clock;
    fHostFile = GetHostResourceFile();
    SetEventSource(&fNoEvents);
    InstallScheduler();
    VToolboxInitRecord init;
    init.callbackEntry = ClassicEntry;
    init.entryPoint = UnicodeEntry;
    fEngine = new VEngine(init, &fDelegate);
  }
  void TearDown() override {
    EXPECT_FALSE(AnyProcess());
    delete fEngine;
    VEngine::SetCallbackEntry(nullptr);
    VEngine::SetEntryPoint(nullptr);
    VEngine::SetEngineDelegate(nullptr);
    SetHostResourceFile(fHostFile);
    UninstallScheduler();
    SetEventSource(nullptr);
    gProcessHost = nullptr;
    ToolboxTest::TearDown();
  }
  static void RunBody(void* data) { (*static_cast<std::function<void()>*>(data))(); }
  // A process of the test whose body is the function.
  sLONG Spawn(std::function<void()>& body) { return NewProcess(nexa::VString("creator"), RunBody, 1, 256 * 1024, 0, &body); }
  static bool AnyProcess() {
    for (sLONG n = 1; n <= GetHighestProcessNumber(); ++n)
      if (::ProcessExists(n)) return true;
    return false;
  }
  // Rounds of the scheduler, the clock moving on 10 ticks before each, until the condition
  // holds (at most a minute of the clock).
  void RunWhileClockMoves(const std::function<bool()>& done) {
    for (int i = 0; i < 360 && !done(); ++i) {
      clock.AdvanceTicks(10);
      SchedulerRound(false, true);
    }
  }
  // A and B started by creators of their own, one after the other, until both returned and
  // every process ended.
  void StartFromTwoCreators(VTask& a, VTask& b) {
    bool doneA = false, doneB = false;
    std::function<void()> first = [&] {
      a.Start();
      doneA = true;
    };
    std::function<void()> second = [&] {
      b.Start();
      doneB = true;
    };
    Spawn(first);
    Spawn(second);
    RunWhileClockMoves([&] { return doneA && doneB && !AnyProcess(); });
    EXPECT_TRUE(doneA && doneB);
  }
  static void RunUntilIdle() {
    for (int i = 0; i < 200 && AnyProcess(); ++i) SchedulerRound(false, true);
    // The round after a process ended frees what it held.
    SchedulerRound(false, true);
  }

  class NoEvents : public IQzEventSource {
   public:
    bool GetNextEvent(nexa::uLONG, QzEventRecord&) override { return false; }
    void FlushEvents(nexa::uWORD) override {}
  } fNoEvents;
  nexa::VVirtualClock clock;
  nexa::StClockInstaller clockInstaller{&clock};
  ProcessHost host;
  SchedulerDelegate fDelegate;
  VEngine* fEngine = nullptr;
  VResourceFile* fHostFile = nullptr;
};

// A plain task that logs its life and takes a number of steps.
class LoggingTask : public VTask {
 public:
  LoggingTask(const char* name, std::vector<std::string>& log, int steps)
      : VTask(nullptr, name, 0, false), fLog(log), fSteps(steps) {
    SetEventDriven(false);
  }
  void DoInit() override { fLog.push_back(GetText() + " started"); }
  bool DoRun() override {
    fLog.push_back(GetText() + " step");
    return --fSteps > 0;
  }
  void DoDeInit() override { fLog.push_back(GetText() + " finished"); }
  std::string GetText() const {
    VStr<255> name;
    name.AssignValue(GetName());
    std::string out;
    for (sLONG i = 1; i <= name.GetLength(); ++i) out.push_back(char(name.GetCharAt(i)));
    return out;
  }

 private:
  std::vector<std::string>& fLog;
  int fSteps;
};

}  // namespace

TEST_F(TasksTest, TwoTasksStartedBackToBackStartInThatOrder) {
  std::vector<std::string> log;
  LoggingTask a("A", log, 1), b("B", log, 1);
  std::function<void()> first = [&] {
    a.Start();
    log.push_back("A returned");
  };
  std::function<void()> second = [&] {
    b.Start();
    log.push_back("B returned");
  };
  Spawn(first);
  Spawn(second);
  RunUntilIdle();
  ASSERT_FALSE(log.empty());
  const auto at = [&](const char* entry) { return std::find(log.begin(), log.end(), entry) - log.begin(); };
  EXPECT_LT(at("A started"), at("A returned"));
  EXPECT_LT(at("A returned"), at("B started")) << "the second start waits for the first";
  EXPECT_LT(at("B started"), at("B returned"));
  EXPECT_EQ(host.created, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(a.GetProcess(), 0) << "the body ended";
}

TEST_F(TasksTest, APlainTaskWhoseFirstStepIsFalseIsStillStartedAndFinished) {
  std::vector<std::string> log;
  LoggingTask task("T", log, 1);
  std::function<void()> creator = [&] { task.Start(); };
  Spawn(creator);
  RunUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"T started", "T step", "T finished"}));
}

TEST_F(TasksTest, SleepTurnsMillisecondsIntoTicks) {
  std::vector<std::string> log;
  LoggingTask task("T", log, 1);
  task.Sleep(5);
  task.Sleep(1000);
  EXPECT_EQ(host.delays, (std::vector<sLONG>{0, 60}));
}

TEST_F(TasksTest, ARefusedProcessReturnsTheCreatorAtOnce) {
  host.refuse = true;
  std::vector<std::string> log;
  LoggingTask task("T", log, 1);
  task.Start();
  EXPECT_EQ(task.GetProcess(), 0);
  EXPECT_EQ(host.yields, 0);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(VEngineTaskRunner::GetPending(), nullptr);
}

TEST_F(TasksTest, AProcessThatNeverSignalsReleasesItsCreatorAfterTenSeconds) {
  host.silent = true;
  std::vector<std::string> log;
  LoggingTask task("T", log, 1);
  const uLONG before = VSystem::GetTicks();
  task.Start();
  EXPECT_GE(VSystem::GetTicks() - before, VEngineTaskRunner::kStartTimeoutTicks);
  EXPECT_LT(VSystem::GetTicks() - before, VEngineTaskRunner::kStartTimeoutTicks + 120);
  EXPECT_EQ(task.GetProcess(), 0);
  EXPECT_EQ(VEngineTaskRunner::GetPending(), nullptr);
}

TEST_F(TasksTest, AMessageNeverAnsweredGivesUpAndMessagesPopOldestFirst) {
  std::vector<std::string> log;
  LoggingTask task("T", log, 1);
  EXPECT_EQ(task.PopMessage(), nullptr);
  VMessage one(nullptr, 1, 0), two(nullptr, 2, 0), three(nullptr, 3, 0);
  for (VMessage* m : {&one, &two, &three}) task.PostMessage(m);
  EXPECT_EQ(task.PopMessage(), &one);
  EXPECT_EQ(task.PopMessage(), &two);
  EXPECT_EQ(task.PopMessage(), &three);
  EXPECT_EQ(task.PopMessage(), nullptr);
  const uLONG before = VSystem::GetTicks();
  EXPECT_FALSE(one.WaitUntilDone());
  EXPECT_GE(VSystem::GetTicks() - before, VMessage::kWaitTimeoutTicks);
  one.SetResult(7);
  EXPECT_TRUE(one.WaitUntilDone());
  EXPECT_EQ(one.GetResult(), 7);
}

TEST_F(TasksTest, IdleIfDueIdlesOncePerPeriod) {
  struct Idler : LoggingTask {
    using LoggingTask::LoggingTask;
    void DoIdle() override { ++idles; }
    int idles = 0;
  };
  std::vector<std::string> log;
  Idler task("T", log, 1);
  clock.AdvanceTicks(1000);
  EXPECT_TRUE(task.IdleIfDue());
  EXPECT_FALSE(task.IdleIfDue());
  EXPECT_EQ(task.idles, 1);
}
TEST_F(TasksTest, ATaskDeletedInFinishedIsLeftAloneAndStopFromItselfOnlyMarksIt) {
  struct SelfDeleting : LoggingTask {
    SelfDeleting(const char* name, std::vector<std::string>& out, int steps) : LoggingTask(name, out, steps), log(out) {}
    std::vector<std::string>& log;
    bool DoRun() override {
      Stop();  // from its own process: no wait
      log.push_back("state " + std::to_string(GetState()) + (GetProcess() > 0 ? " running" : " ended"));
      return true;
    }
    void DoDeInit() override {
      LoggingTask::DoDeInit();
      delete this;
    }
  };
  std::vector<std::string> log;
  auto* task = new SelfDeleting("S", log, 3);
  std::function<void()> creator = [&] { task->Start(); };
  Spawn(creator);
  RunUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"S started", "state 5 running", "S finished"}));
}

// A creator whose Stop gives up deletes the task while the task's body is still inside one of
// its steps: the body must leave the deleted task alone when the step returns.
TEST_F(TasksTest, ATaskDeletedAfterItsStopGaveUpIsLeftAloneByItsBody) {
  struct Stubborn : LoggingTask {
    Stubborn(std::vector<std::string>& log, const bool* gate, bool* holding, bool eventDriven)
        : LoggingTask("S", log, 1), fGate(gate), fHolding(holding) {
      SetEventDriven(eventDriven);
    }
    // Through a copy of the gate: the task may be gone when it opens.
    void Hold() {
      const bool* gate = fGate;
      *fHolding = true;
      while (!*gate) VEngine::Get()->YieldToHost(0);
    }
    bool DoRun() override {
      Hold();
      return true;
    }
    void DoIdle() override { Hold(); }
    const bool* fGate;
    bool* fHolding;
  };
  for (const bool eventDriven : {false, true}) {
    SCOPED_TRACE(eventDriven ? "event loop" : "steps");
    std::vector<std::string> log;
    bool open = false, holding = false, deleted = false;
    uLONG waited = 0;
    auto* task = new Stubborn(log, &open, &holding, eventDriven);
    std::function<void()> creator = [&] {
      task->Start();
      while (!holding) YieldToScheduler();
      const uLONG before = VSystem::GetTicks();
      task->Stop();
      waited = VSystem::GetTicks() - before;
      delete task;
      deleted = true;
    };
    Spawn(creator);
    RunWhileClockMoves([&] { return deleted; });
    ASSERT_TRUE(deleted);
    EXPECT_GE(waited, VTask::kStopTimeoutTicks);
    open = true;
    RunUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"S started"})) << "a deleted task is not finished";
  }
}

TEST_F(TasksTest, StopOnATaskWhoseProcessHasEndedReturnsAtOnce) {
  struct Orphan : LoggingTask {
    using LoggingTask::LoggingTask;
    void SetProcess(sLONG process) { fProcess = process; }
  };
  std::function<void()> nothing = [] {};
  const sLONG ended = Spawn(nothing);
  RunUntilIdle();
  ASSERT_FALSE(::ProcessExists(ended));
  std::vector<std::string> log;
  Orphan task("O", log, 1);
  task.SetProcess(ended);
  const uLONG before = VSystem::GetTicks();
  task.Stop();
  EXPECT_LT(VSystem::GetTicks() - before, 60u);
  EXPECT_EQ(task.GetProcess(), 0);
  EXPECT_EQ(task.GetState(), VTask::kStateStop);
}

namespace {
// A task that notes the process its body runs in, against the one its creator was given.
struct WhereTask : LoggingTask {
  using LoggingTask::LoggingTask;
  void DoInit() override {
    LoggingTask::DoInit();
    ranIn = CurrentProcessNumber();
    madeFor = GetProcess();
  }
  sLONG ranIn = 0, madeFor = 0;
};
}  // namespace

TEST_F(TasksTest, AProcessThatComesLateDoesNotTakeAnotherCreatorsTask) {
  // A's process first runs long after its creator gave up; by then B's start is under way.
  host.late = {700, 200};
  std::vector<std::string> log;
  WhereTask a("A", log, 1), b("B", log, 1);
  StartFromTwoCreators(a, b);
  EXPECT_EQ(host.created, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(std::count(log.begin(), log.end(), "A started"), 0) << "A's creator gave up on it";
  ASSERT_EQ(std::count(log.begin(), log.end(), "B started"), 1);
  EXPECT_EQ(b.ranIn, b.madeFor) << "B runs in the process made for it";
  EXPECT_EQ(a.GetProcess(), 0);
  EXPECT_FALSE(AnyProcess());
}

TEST_F(TasksTest, AStartWaitingBehindASlowHostDoesNotTakeItsSlot) {
  // The host takes longer than the time-out to make A's process; B's start waits behind it.
  host.slow = {700, 0};
  std::vector<std::string> log;
  WhereTask a("A", log, 1), b("B", log, 1);
  StartFromTwoCreators(a, b);
  EXPECT_EQ(host.created, (std::vector<std::string>{"A", "B"}));
  const auto at = [&](const char* entry) { return std::find(log.begin(), log.end(), entry) - log.begin(); };
  ASSERT_LT(at("A started"), sLONG(log.size()));
  ASSERT_LT(at("B started"), sLONG(log.size()));
  EXPECT_LT(at("A started"), at("B started"));
  EXPECT_EQ(a.ranIn, a.madeFor);
  EXPECT_EQ(b.ranIn, b.madeFor);
}

// The host lets the others run once it has made the process: the new process is there before
// its creator knows its number, and must still take its task.
TEST_F(TasksTest, AStartSurvivesAHostThatYieldsAfterMakingTheProcess) {
  host.after = {30, 30};
  std::vector<std::string> log;
  WhereTask a("A", log, 1), b("B", log, 1);
  StartFromTwoCreators(a, b);
  EXPECT_EQ(log, (std::vector<std::string>{"A started", "A step", "A finished", "B started", "B step", "B finished"}));
  EXPECT_GT(a.madeFor, 0);
  EXPECT_EQ(a.ranIn, a.madeFor);
  EXPECT_EQ(b.ranIn, b.madeFor);
  EXPECT_EQ(VEngineTaskRunner::GetPending(), nullptr);
}

namespace {
// A window of a task that logs the keys it gets.
struct KeyWindow : VFrame {
  KeyWindow(const char* name, bool active, std::vector<std::string>& log) : fName(name), fLog(log) {
    SetInheritActive(false, active);
  }
  sLONG KeyDown(VKeySwitch&) override {
    fLog.push_back(fName + " key");
    return 0;
  }
  std::string fName;
  std::vector<std::string>& fLog;
};
}  // namespace

// A key goes to the only window when it is active, else to the first active window; the loop
// ends on the host's quit event.
TEST_F(TasksTest, TheEventLoopGivesKeysToTheActiveWindowAndEndsOnQuit) {
  struct Case {
    const char* what;
    std::vector<bool> active;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"one active window", {true}, {"W0 key", "W0 key"}},
      {"one inactive window", {false}, {}},
      {"the second of two is active", {false, true}, {"W1 key", "W1 key"}},
      {"none of two is active", {false, false}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> log;
    LoggingTask task("E", log, 1);
    task.SetEventDriven(true);
    std::vector<std::unique_ptr<KeyWindow>> windows;
    for (size_t i = 0; i < c.active.size(); ++i) {
      windows.push_back(std::make_unique<KeyWindow>(("W" + std::to_string(i)).c_str(), c.active[i], log));
      task.AddWindow(windows.back().get());
    }
    host.eventService = true;
    host.events = {{3, 'x'}, {5, 'x'}};  // a key down, then its repeat
    std::function<void()> creator = [&] { task.Start(); };
    Spawn(creator);
    RunUntilIdle();
    std::vector<std::string> expected = {"E started"};
    expected.insert(expected.end(), c.keys.begin(), c.keys.end());
    expected.push_back("E finished");
    EXPECT_EQ(log, expected);
    EXPECT_EQ(task.GetState(), VTask::kStateStop);
    for (auto& window : windows) task.RemoveWindow(window.get());
  }
}

// A creator whose process went away in the middle of a start (killed, say) left its slot
// taken: the next start may take it instead of waiting for ever.
TEST_F(TasksTest, AStartWhoseCreatorIsGoneDoesNotHoldUpTheNext) {
  std::unique_ptr<VEngineTaskRunner> abandoned;
  std::function<void()> vanishing = [&] { abandoned = std::make_unique<VEngineTaskRunner>(nullptr); };
  Spawn(vanishing);
  RunUntilIdle();
  ASSERT_EQ(VEngineTaskRunner::GetPending(), abandoned.get());
  std::vector<std::string> log;
  LoggingTask task("T", log, 1);
  bool done = false;
  std::function<void()> creator = [&] {
    task.Start();
    done = true;
  };
  Spawn(creator);
  RunWhileClockMoves([&] { return done && !AnyProcess(); });
  EXPECT_TRUE(done);
  EXPECT_EQ(log, (std::vector<std::string>{"T started", "T step", "T finished"}));
  abandoned.reset();
  EXPECT_EQ(VEngineTaskRunner::GetPending(), nullptr);
}

// A creator ended without unwinding its stack leaves a slot whose runner is freed memory: the
// late process of that start only compares the number, and the slot is cleared.
TEST_F(TasksTest, ALateProcessNeverReadsTheRunnerOfAGoneCreator) {
  constexpr sLONG kLate = 77;
  auto* storage = static_cast<unsigned char*>(::operator new(sizeof(VEngineTaskRunner)));
  bool gaveUp = false;
  std::function<void()> vanishing = [&] {
    auto* runner = ::new (storage) VEngineTaskRunner(nullptr);
    gaveUp = !runner->WaitForStart(kLate);
  };
  Spawn(vanishing);
  RunWhileClockMoves([&] { return !AnyProcess(); });
  RunUntilIdle();
  ASSERT_TRUE(gaveUp);
  ASSERT_EQ(static_cast<void*>(VEngineTaskRunner::GetPending()), static_cast<void*>(storage));
  ::operator delete(storage);
  EXPECT_EQ(VEngineTaskRunner::GetPendingFor(kLate + 1), nullptr);
  EXPECT_EQ(VEngineTaskRunner::GetPendingFor(kLate), nullptr);
  EXPECT_EQ(VEngineTaskRunner::GetPending(), nullptr) << "the slot is free for the next start";
}
