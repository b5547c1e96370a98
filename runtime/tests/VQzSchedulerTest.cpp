#include "runtime/VQzScheduler.h"

#include <algorithm>

#include "SchedulerFixture.h"
#include "app/base/taskuser.h"
#include "platform/fundus/VTaskMgr.h"
#include "runtime/LegacyHandles.h"
#include "runtime/QzSchedulerSettings.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::VTask;

namespace {
constexpr nexa::uLONG kDone = nexa::MakeOsType('D', 'O', 'N', 'E');
constexpr nexa::uLONG kWake = nexa::MakeOsType('W', 'A', 'K', 'E');
}  // namespace

TEST_F(SchedulerTest, ProcessesRunInTurnAndEnd) {
  sLONG a = Spawn([&] {
    log.push_back("a1");
    YieldToScheduler();
    log.push_back("a2");
  });
  sLONG b = Spawn([&] { log.push_back("b" + std::to_string(CurrentProcessNumber())); });
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_TRUE(log.empty());  // a process starts when a round resumes it
  EXPECT_EQ(CurrentProcessNumber(), 0);
  Rounds(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "b2"}));
  EXPECT_FALSE(ProcessExists(b));
  Rounds(1);
  EXPECT_EQ(log.back(), "a2");
  EXPECT_FALSE(ProcessExists(a));
  EXPECT_EQ(GetHighestProcessNumber(), 2);  // the table never shrinks
}

TEST_F(SchedulerTest, TheProcessesOfOneRoundSeeItsNumberAndTheNextRoundAHigherOne) {
  std::vector<nexa::uLONG8> seen;
  std::vector<bool> inRound;
  auto note = [&] {
    seen.push_back(Scheduler().GetRoundNumber());
    inRound.push_back(Scheduler().IsInRound());
  };
  Spawn([&] {
    note();
    YieldToScheduler();
    note();
  });
  Spawn([&] { note(); });
  const nexa::uLONG8 before = Scheduler().GetRoundNumber();
  Rounds(2);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], before + 1);
  EXPECT_EQ(seen[1], seen[0]) << "both processes ran in the first round";
  EXPECT_EQ(seen[2], before + 2);
  EXPECT_EQ(inRound, (std::vector<bool>{true, true, true}));
  EXPECT_FALSE(Scheduler().IsInRound());
}

TEST_F(SchedulerTest, NumbersAreReusedFromTheLowestFreeSlot) {
  int release = 0;
  auto waitForRelease = [&](int mine) {
    return [&, mine] {
      while (release != mine) YieldToScheduler();
    };
  };
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(Spawn(waitForRelease(i)), i);
  Rounds(1);
  release = 3;
  Rounds(1);
  EXPECT_FALSE(ProcessExists(3));
  EXPECT_EQ(GetProcessState(3), -1);
  EXPECT_EQ(Spawn(waitForRelease(9)), 3);
  EXPECT_EQ(Spawn(waitForRelease(9)), 5);
  release = 9;
  Rounds(2);
  for (int i : {1, 2, 4}) {
    release = i;
    Rounds(1);
  }
}

TEST_F(SchedulerTest, ProcessStatesAreTestedInOrder) {
  sLONG counter = 1;
  sLONG watched = 0;
  bool done = false;
  sLONG event = Spawn([&] {
    while (!done) WaitNextProcessEvent(100000, 0xFFFF);
  });
  sLONG hidden = Spawn([&] {
    while (!done) WaitNextProcessEvent(100000, 0xFFFF);
  });
  sLONG io = Spawn([&] {
    SetCurrentIOWait(&counter);
    YieldToScheduler();
    SetCurrentIOWait(nullptr);
  });
  sLONG value = Spawn([&] { Scheduler().WaitWhileEqual(&watched, 0); });
  sLONG delayed = Spawn([&] {
    DelayProcess(CurrentProcessNumber(), 600);
    YieldToScheduler();
  });
  sLONG ready = Spawn([&] {
    while (!done) YieldToScheduler();
  });
  Rounds(1);
  HideProcessWindows(hidden);
  struct Case {
    sLONG n;
    sLONG state;
  } cases[] = {{event, 2}, {hidden, 6}, {io, 3}, {value, 4}, {delayed, 1}, {ready, 0},
               {GetHighestProcessNumber() + 1, -100}, {-1, -100}};
  for (const Case& c : cases) EXPECT_EQ(GetProcessState(c.n), c.state) << "process " << c.n;
  PauseProcess(event);
  EXPECT_EQ(GetProcessState(event), 5);  // paused comes before the event wait
  ResumeProcess(event);
  EXPECT_EQ(GetProcessState(event), 2);

  // Each wait ends on its own condition.
  counter = 0;
  watched = 1;
  clock.AdvanceTicks(601);
  done = true;
  PostCommandToProcess(event, kDone, 0, 0);
  PostCommandToProcess(hidden, kDone, 0, 0);
  Rounds(2);
  EXPECT_FALSE(AnyProcess());
  EXPECT_EQ(GetProcessState(event), -1);
}

// Nothing runs until someone acts (an event script's judgement that an expected window cannot
// come) only while every process waits for an event, or for a value not yet set: the process that
// asks counts too, and one that yielded in the middle of its work (a compilation) is at work.
TEST_F(SchedulerTest, AllProcessesWaitForEventsOnlyWhileNoneIsAtWork) {
  bool done = false;
  sLONG watched = 0;
  std::vector<bool> askedAtWork;
  const sLONG event = Spawn([&] {
    while (!done) WaitNextProcessEvent(100000, 0xFFFF);
  });
  Spawn([&] { Scheduler().WaitWhileEqual(&watched, 0); });
  Spawn([&] {
    askedAtWork.push_back(AreAllProcessesWaitingForEvents());
    YieldToScheduler();
    askedAtWork.push_back(AreAllProcessesWaitingForEvents());
  });
  Rounds(1);
  EXPECT_FALSE(AreAllProcessesWaitingForEvents()) << "the worker yielded mid-work";
  Rounds(1);
  EXPECT_EQ(askedAtWork, (std::vector<bool>{false, false}));
  EXPECT_TRUE(AreAllProcessesWaitingForEvents()) << "an event wait and a value wait, the worker over";
  // A command posted and not yet handled (a compilation's end, which opens its message).
  PostCommandToProcess(event, kWake, 0, 0);
  EXPECT_FALSE(AreAllProcessesWaitingForEvents()) << "a command waits to be handled";
  Rounds(1);
  EXPECT_TRUE(AreAllProcessesWaitingForEvents()) << "the command handled";
  const sLONG delayed = Spawn([&] {
    DelayProcess(CurrentProcessNumber(), 600);
    YieldToScheduler();
  });
  Rounds(1);
  EXPECT_FALSE(AreAllProcessesWaitingForEvents()) << "a delay ends on its own";
  clock.AdvanceTicks(601);
  watched = 1;
  done = true;
  PostCommandToProcess(event, kDone, 0, 0);
  Rounds(3);
  EXPECT_FALSE(ProcessExists(delayed));
  EXPECT_FALSE(AnyProcess());
}

TEST_F(SchedulerTest, ResumeClearsTheDelayUnlessAskedToKeepIt) {
  sLONG watched = 0;
  bool done = false;
  sLONG n = Spawn([&] {
    while (!done) YieldToScheduler();
  });
  Rounds(1);
  processinfo* p = Scheduler().GetRecord(n);
  DelayProcess(n, 50);
  ResumeProcess(-n);
  EXPECT_EQ(p->delayTicks, 50u);
  ResumeProcess(n);
  EXPECT_EQ(p->delayTicks, 0u);
  DelayProcess(n, 50);
  p->watchedValue = &watched;  // in a value wait the delay is its time-out
  ResumeProcess(n);
  EXPECT_EQ(p->delayTicks, 50u);
  p->watchedValue = nullptr;
  p->delayTicks = 0;
  done = true;
  Rounds(1);
}

TEST_F(SchedulerTest, ADelayedProcessWaitsForItsTicks) {
  sLONG n = Spawn([&] {
    VTask::Sleep(100);  // 6 ticks
    log.push_back("woke");
  });
  Rounds(2);
  EXPECT_EQ(GetProcessState(n), 4);  // a sleep waits on a value with a time-out
  clock.AdvanceTicks(6);
  Rounds(1);
  EXPECT_TRUE(log.empty());  // more than 6 ticks must pass
  clock.AdvanceTicks(1);
  Rounds(1);
  EXPECT_EQ(log, std::vector<std::string>{"woke"});
}

TEST_F(SchedulerTest, AValueWaitEndsOnlyWhenTheValueChanges) {
  sLONG value = 7;
  Spawn([&] {
    Scheduler().WaitWhileEqual(&value, 7);
    log.push_back("changed");
  });
  Rounds(3);
  EXPECT_TRUE(log.empty());
  clock.AdvanceTicks(10000);
  Rounds(1);
  EXPECT_TRUE(log.empty());
  value = 8;
  Rounds(1);
  EXPECT_EQ(log, std::vector<std::string>{"changed"});
}

TEST_F(SchedulerTest, AbortingAnIOWaitWritesTheAbortCode) {
  sLONG counter = 1;
  sLONG n = Spawn([&] {
    SetCurrentIOWait(&counter);
    YieldToScheduler();
    SetCurrentIOWait(nullptr);
  });
  Rounds(2);
  EXPECT_EQ(GetProcessState(n), 3);
  AbortProcessIOWait(n);
  EXPECT_EQ(counter, -10052);
  Rounds(1);
  EXPECT_FALSE(ProcessExists(n));
}

TEST_F(SchedulerTest, TheSliceGrowsWhileIdleAndDropsToMinTimeWhenAProcessIsReady) {
  Scheduler().maxTime = 2048;
  Scheduler().stepTime = 128;
  Scheduler().minTime = 0;
  Scheduler().ticksBetween = 0;
  bool done = false;
  sLONG n = Spawn([&] {
    while (!done) WaitNextProcessEvent(100000, 0xFFFF);
  });
  Rounds(1);  // now in its event wait
  source.sleeps.clear();
  for (int i = 0; i < 20; ++i) SchedulerRound(true, true);
  ASSERT_EQ(source.sleeps.size(), 20u);
  for (int round = 1; round <= 20; ++round)
    EXPECT_EQ(source.sleeps[size_t(round - 1)], nexa::uLONG(std::min(round * 128, 2048) >> 8)) << "round " << round;
  EXPECT_EQ(source.sleeps[15], 8u);  // 8 ticks after 16 idle rounds, never more
  EXPECT_EQ(Scheduler().sliceAccumulator, 2048);

  PostCommandToProcess(n, kWake, 0, 0);
  source.sleeps.clear();
  SchedulerRound(true, true);
  ASSERT_FALSE(source.sleeps.empty());
  EXPECT_EQ(source.sleeps[0], 0u);  // MINTIME >> 8
  EXPECT_EQ(Scheduler().sliceAccumulator, 0);
  done = true;
  PostCommandToProcess(n, kDone, 0, 0);
  Rounds(1);
}

TEST_F(SchedulerTest, ANearDelayRestartsTheSliceGrowth) {
  bool done = false;
  Spawn([&] {
    while (!done) WaitNextProcessEvent(100000, 0xFFFF);
  });
  Rounds(1);
  Scheduler().sliceAccumulator = 2048 - 128;  // the next idle slice would be 8 ticks
  sLONG delayed = Spawn([&] {
    DelayProcess(CurrentProcessNumber(), 3);
    YieldToScheduler();
  });
  Rounds(1);
  VQzScheduler::TimeSlice slice = Scheduler().ComputeTimeSlice(1);
  EXPECT_EQ(slice.slice, 8u);                   // this round keeps its slice
  EXPECT_EQ(Scheduler().sliceAccumulator, 8);  // the growth starts again almost from 0
  clock.AdvanceTicks(4);
  Rounds(1);
  EXPECT_FALSE(ProcessExists(delayed));
  done = true;
  PostCommandToProcess(1, kDone, 0, 0);
  Rounds(1);
}

TEST_F(SchedulerTest, NetworkActivityKeepsTheSliceAtMinTime) {
  Scheduler().minTime = 256;
  Scheduler().ticksBetween = 0;
  EXPECT_EQ(Scheduler().CheckActivity(), 1);
  CountNetworkActivity();
  EXPECT_EQ(Scheduler().CheckActivity(), 2);
  VQzScheduler::TimeSlice slice = Scheduler().ComputeTimeSlice(2);
  EXPECT_EQ(slice.slice, 1u);
  EXPECT_EQ(Scheduler().sliceAccumulator, 256);
  clock.AdvanceTicks(3);  // with MINTIME set only the last 2 ticks count
  EXPECT_EQ(Scheduler().CheckActivity(), 1);
}

TEST_F(SchedulerTest, AProcessCreatedByAProcessIsStartedBeforeItsCreatorGoesOn) {
  sLONG child = -2;
  Spawn([&] {
    log.push_back("creating");
    child = Spawn([&] { log.push_back("child runs"); });
    VTask* task = ProcessTask(child);
    log.push_back("created " + std::to_string(child) + (task && task->GetState() >= nexa::TS_RUNNING ? " started" : ""));
  });
  Rounds(1);  // the creator asks, the main task registers at the end of the round
  EXPECT_EQ(log, std::vector<std::string>{"creating"});
  EXPECT_TRUE(ProcessExists(2));
  Rounds(1);
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[1], "created 2 started");
  EXPECT_EQ(child, 2);
  Rounds(1);
  EXPECT_EQ(log.back(), "child runs");
}

TEST_F(SchedulerTest, LegacyStateIsCarriedPerProcess) {
  taskuser record(false, nexa::VString("p"), 0, 0);
  SetCurrentTaskUser(&record);
  sLONG n = Spawn([&] {
    EXPECT_EQ(GetCurrentTaskUser(), &record);
    SetPendingLanguageErrorCode(-1000);
    VQzLegacyGlobals::SetMemError(-108);
    YieldToScheduler();
    EXPECT_EQ(GetPendingLanguageErrorCode(), -1000);
    EXPECT_EQ(VQzLegacyGlobals::GetMemError(), -108);
  });
  SetCurrentTaskUser(nullptr);
  SetPendingLanguageErrorCode(0);
  Rounds(1);
  EXPECT_EQ(GetCurrentTaskUser(), nullptr);
  EXPECT_EQ(GetPendingLanguageErrorCode(), 0);  // the main task keeps its own
  EXPECT_EQ(VQzLegacyGlobals::GetMemError(), 0);
  EXPECT_EQ(GetProcessTaskUser(n), &record);
  SetPendingLanguageErrorCode(5);
  Rounds(1);
  EXPECT_EQ(GetPendingLanguageErrorCode(), 5);
}

TEST_F(SchedulerTest, EachProcessSeesItsOwnLastMemoryError) {
  // Each process fails a different handle operation; switches never mix the results.
  std::vector<nexa::sWORD> seen;
  auto body = [&](std::function<void()> fail) {
    return [&, fail] {
      fail();
      nexa::sWORD mine = GetLastMemoryError();
      for (int turn = 0; turn < 3; ++turn) {
        YieldToScheduler();
        seen.push_back(GetLastMemoryError() == mine ? mine : 1);
      }
    };
  };
  Spawn(body([] { EXPECT_EQ(NewHandleChecked(nexa::sLONG8(1) << 40), nullptr); }));         // memFullErr
  Spawn(body([] { EXPECT_EQ(SetHandleSizeChecked(nullptr, 8), vuzorere::nilHandleErr); }));
  SetLastMemoryError(0);
  for (int i = 0; i < 5 && AnyProcess(); ++i) {
    Rounds(1);
    EXPECT_EQ(GetLastMemoryError(), 0);  // the main task keeps its own
  }
  EXPECT_FALSE(AnyProcess());
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<nexa::sWORD>{vuzorere::nilHandleErr, vuzorere::nilHandleErr, vuzorere::nilHandleErr,
                                            vuzorere::memFullErr, vuzorere::memFullErr, vuzorere::memFullErr}));
}

TEST_F(SchedulerTest, ProcessTicksAreReadAsAsked) {
  bool done = false;
  sLONG n = Spawn([&] {
    while (!done) {
      clock.AdvanceTicks(5);  // this process runs for 5 ticks each turn
      YieldToScheduler();
    }
  });
  Rounds(2);
  sLONG recent = -1;
  EXPECT_EQ(GetProcessTicks(n, &recent), 10);
  EXPECT_EQ(recent, -1);  // -1 changes nothing
  recent = -2;
  GetProcessTicks(n, &recent);
  EXPECT_EQ(recent, 10);  // read, not reset
  recent = 0;
  GetProcessTicks(n, &recent);
  EXPECT_EQ(recent, 10);
  recent = -2;
  GetProcessTicks(n, &recent);
  EXPECT_EQ(recent, 0);  // read and reset
  EXPECT_EQ(GetTotalProcessTicks(), 10);
  EXPECT_EQ(GetProcessRunTicks(n), 10);
  EXPECT_EQ(GetProcessTicks(99, &recent), 0);
  done = true;
  Rounds(1);
}

TEST_F(SchedulerTest, FreeStackIsMeasuredInTheProcess) {
  sLONG free = -2;
  sLONG n = Spawn(
      [&] {
        free = GetCurrentFreeStackSize();
        YieldToScheduler();
      },
      128 * 1024);
  Rounds(1);
  EXPECT_GT(free, 64 * 1024);
  EXPECT_LE(free, 128 * 1024);
  EXPECT_EQ(GetProcessMinFreeStack(n), free);
  EXPECT_GT(GetProcessMinFreeStack(999), 0);  // without a record: the current task's
  Rounds(1);
}

TEST_F(SchedulerTest, BorrowedOrPausedProcessesAreNotResumed) {
  int turns = 0;
  bool done = false;
  sLONG n = Spawn([&] {
    while (!done) {
      ++turns;
      YieldToScheduler();
    }
  });
  Rounds(1);
  AdjustProcessBorrowCount(n, true);
  Rounds(2);
  EXPECT_EQ(turns, 1);
  AdjustProcessBorrowCount(n, false);
  PauseProcess(n);
  Rounds(2);
  EXPECT_EQ(turns, 1);
  RequestProcessPause(n);  // the pause request waits for the process's own check
  ResumeProcess(n);
  Rounds(1);
  EXPECT_EQ(turns, 2);
  done = true;
  Rounds(1);
}

// While the debugger freezes the processes only the one stopped in it runs; a process's own
// freeze count holds it alone. Weights are summed over the table.
TEST_F(SchedulerTest, FrozenProcessesAreNotResumedButTheOneInTheDebugger) {
  int turnsA = 0, turnsB = 0;
  bool done = false;
  sLONG a = Spawn([&] {
    while (!done) {
      ++turnsA;
      YieldToScheduler();
    }
  });
  sLONG b = Spawn([&] {
    while (!done) {
      ++turnsB;
      YieldToScheduler();
    }
  });
  Rounds(1);
  const int startA = turnsA, startB = turnsB;
  VQzScheduler* scheduler = VQzScheduler::Get();
  const sLONG weights = scheduler->totalWeight;
  VQzScheduler::FreezeProcesses(-1, false);
  scheduler->GetRecord(b)->inDebugger = true;
  Rounds(2);
  EXPECT_EQ(turnsA, startA) << "frozen";
  EXPECT_GT(turnsB, startB) << "the process stopped in the debugger goes on";
  VQzScheduler::FreezeProcesses(-1, true);
  scheduler->GetRecord(b)->inDebugger = false;
  VQzScheduler::FreezeProcesses(a, false);
  Rounds(1);
  EXPECT_EQ(turnsA, startA) << "its own freeze count holds it";
  VQzScheduler::FreezeProcesses(a, true);
  VQzScheduler::FreezeProcesses(a, true);
  EXPECT_EQ(scheduler->GetRecord(a)->freezeCount, 0) << "never below 0";
  Rounds(1);
  EXPECT_GT(turnsA, startA);
  EXPECT_EQ(VQzScheduler::GetCurrentWeight(), scheduler->GetRecord(0) ? scheduler->GetRecord(0)->weight : 0);
  scheduler->GetRecord(a)->weight = 1;
  EXPECT_EQ(scheduler->totalWeight, weights);
  done = true;
  Rounds(2);
}

// A pause asked while a process's line waits within itself is taken before its next line, however
// many lines were left before its next look at the clock.
TEST_F(SchedulerTest, APauseAskedIsTakenBeforeTheNextLine) {
  int lines = 0;
  bool done = false;
  sLONG n = Spawn([&] {
    processinfo* self = VQzScheduler::GetCurrentProcessRecord();
    while (!done) {
      CountProcessLine(self);
      if (++lines == 3) YieldToScheduler();  // the third line yields within itself
    }
  });
  Rounds(1);
  ASSERT_EQ(lines, 3);
  RequestProcessPause(n);
  Rounds(3);
  EXPECT_EQ(lines, 3);
  EXPECT_EQ(GetProcessState(n), 5);
  done = true;
  ResumeProcess(n);
  Rounds(1);
  EXPECT_FALSE(ProcessExists(n));
}

TEST_F(SchedulerTest, DisposingAProcessAbandonsItsFiber) {
  sLONG n = Spawn([&] {
    for (;;) YieldToScheduler();
  });
  Rounds(1);
  nexa::VRefPtr<VTask> task(ProcessTask(n));
  DisposeProcess(n);
  EXPECT_FALSE(ProcessExists(n));
  EXPECT_EQ(task->GetState(), nexa::TS_DEAD);
  DisposeProcess(0);  // never the main task
  EXPECT_TRUE(ProcessExists(0));
}

TEST_F(SchedulerTest, ExclusiveSectionsAreCountedPerProcess) {
  sLONG n = Spawn([&] {
    EnterExclusiveSection(false);
    EnterExclusiveSection(false);
    YieldToScheduler();
    EXPECT_EQ(VQzScheduler::GetCurrentExclusiveCount(), 2);
    VQzScheduler::SetCurrentExclusiveCount(0);
    YieldToScheduler();
    VQzScheduler::SetCurrentExclusiveCount(2);
    EnterExclusiveSection(true);
    EnterExclusiveSection(true);
  });
  Rounds(1);
  EXPECT_EQ(Scheduler().exclusiveTotal, 2);
  EXPECT_EQ(Scheduler().GetRecord(n)->exclusiveCount, 2);
  Rounds(1);
  EXPECT_EQ(Scheduler().exclusiveTotal, 0);
  Rounds(1);
  EXPECT_EQ(Scheduler().exclusiveTotal, 0);
}

TEST(Scheduler, InstallingMakesItTheTaskManagersFiberScheduler) {
  EXPECT_EQ(VQzScheduler::Get(), nullptr);
  EXPECT_EQ(CurrentProcessNumber(), 0);  // the main task is process 0 with or without it
  EXPECT_EQ(GetProcessState(0), -100);
  InstallScheduler();
  EXPECT_EQ(nexa::VTaskMgr::Get()->GetFiberScheduler(), VQzScheduler::Get());
  EXPECT_EQ(GetHighestProcessNumber(), 0);
  EXPECT_EQ(GetProcessState(0), 0);
  UninstallScheduler();
  EXPECT_EQ(nexa::VTaskMgr::Get()->GetFiberScheduler(), nullptr);
}
