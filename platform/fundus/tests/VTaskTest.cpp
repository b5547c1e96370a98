#include "platform/fundus/VTask.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/fundus/VCriticalSection.h"
#include "platform/fundus/VMessage.h"
#include "platform/fundus/VRefCountedImpl.h"
#include "platform/fundus/VSyncEvent.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VTaskMgr.h"
#include "platform/fundus/VThreadTask.h"

#ifdef QZ_SANITIZE
#include <sanitizer/asan_interface.h>
#endif

using namespace nexa;

namespace {

std::vector<std::string> gLog;

// A fiber that records its steps and yields back to the main task between them.
class StepTask : public VTask {
 public:
  StepTask(const char* name, int steps) : VTask(nullptr, 256 * 1024, eTaskStyleFiber, nullptr), fName(name), fSteps(steps) {}
  sLONG DoRun() override {
    for (int i = 0; i < fSteps; ++i) {
      gLog.push_back(fName + std::to_string(i));
      VTask::YieldToFiber(VTask::GetMain());
    }
    gLog.push_back(fName + "-end");
    Exit(VTask::GetMain());
    return 0;
  }

 private:
  std::string fName;
  int fSteps;
};

// Round-robin over the fibers it knows; every yield of a fiber goes back to the main task.
class TestScheduler : public VRefCountedImpl<IFiberScheduler> {
 public:
  std::vector<VTask*> fibers;
  void RunOnce() {
    for (VTask* t : fibers)
      if (t->GetState() == TS_RUNNING) VTask::YieldToFiber(t);
  }
  void YieldIfDue() override { Yield(); }
  void Yield() override {
    if (VTask::GetCurrent() != VTask::GetMain())
      VTask::YieldToFiber(VTask::GetMain());
    else
      RunOnce();
  }
  void WaitWhileEqual(const sLONG* value, sLONG reference) override {
    while (*value == reference) Yield();
  }
  void WaitWhileEqualFor(const sLONG* value, sLONG reference, sLONG) override { WaitWhileEqual(value, reference); }
  void EnterExclusive(bool) override {}
  void DispatchPendingUpdate() override {}
  void SuspendDrawing(bool) override {}
  void AcceptMessagesWhileWaiting(bool) override {}
};

class StSchedulerInstaller {
 public:
  explicit StSchedulerInstaller(IFiberScheduler* s) { VTaskMgr::Get()->SetFiberScheduler(s); }
  ~StSchedulerInstaller() { VTaskMgr::Get()->SetFiberScheduler(nullptr); }
};

// Permissions of the mapping that holds an address, from /proc/self/maps.
std::string PermissionsAt(const void* address) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  auto a = reinterpret_cast<uintptr_t>(address);
  while (std::getline(maps, line)) {
    uintptr_t from = 0, to = 0;
    char perms[5] = {0};
    if (std::sscanf(line.c_str(), "%lx-%lx %4s", &from, &to, perms) == 3 && a >= from && a < to) return perms;
  }
  return "";
}

}  // namespace

TEST(VTask, FibersInterleaveWithTheMainTaskAndEndIntoIt) {
  gLog.clear();
  auto* a = new StepTask("a", 2);
  auto* b = new StepTask("b", 1);
  EXPECT_EQ(a->GetState(), TS_CREATED);
  ASSERT_TRUE(a->Run());  // runs until its first yield
  ASSERT_TRUE(b->Run());
  EXPECT_EQ(gLog, (std::vector<std::string>{"a0", "b0"}));
  EXPECT_EQ(a->GetState(), TS_RUNNING);
  EXPECT_FALSE(a->Run());  // only once

  EXPECT_TRUE(VTask::YieldToFiber(a));
  EXPECT_TRUE(VTask::YieldToFiber(b));
  EXPECT_EQ(b->GetState(), TS_DEAD);
  EXPECT_FALSE(VTask::YieldToFiber(b));  // ended fibers cannot be resumed
  EXPECT_TRUE(VTask::YieldToFiber(a));
  EXPECT_EQ(a->GetState(), TS_DEAD);
  EXPECT_EQ(gLog, (std::vector<std::string>{"a0", "b0", "a1", "b-end", "a-end"}));
  EXPECT_EQ(VTask::GetCurrent(), VTask::GetMain());
  a->Release();
  b->Release();
}

namespace {

Real FiberCPUSeconds(VTask* task) {
  Real user = 0, kernel = 0;
  EXPECT_TRUE(task->GetCPUTimes(user, kernel));
  return user + kernel;
}

// A fiber that spends processor time or sleeps (the thread blocked, its processor clock still)
// in each of its slices, yielding back to the main task between them.
class SliceTask : public VTask {
 public:
  SliceTask(bool spin, int slices) : VTask(nullptr, 256 * 1024, eTaskStyleFiber, nullptr), fSpin(spin), fSlices(slices) {}
  sLONG DoRun() override {
    for (int i = 0; i < fSlices; ++i) {
      if (fSpin) {
        timespec start{}, now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        do clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        while ((now.tv_sec - start.tv_sec) * 1000000000L + (now.tv_nsec - start.tv_nsec) < 100000);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      VTask::YieldToFiber(VTask::GetMain());
    }
    Exit(VTask::GetMain());
    return 0;
  }

 private:
  bool fSpin;
  int fSlices;
};

}  // namespace

// Fibers of one thread are each charged the processor time they used: many short slices add up,
// and slices spent blocked in a wait count (almost) nothing, even when long.
TEST(VTask, FibersAreChargedTheProcessorTimeOfTheirSlices) {
  auto* spinner = new SliceTask(true, 400);  // 40 ms of processor time in 0.1 ms slices
  auto* sleeper = new SliceTask(false, 8);   // 40 ms asleep in 5 ms slices
  ASSERT_TRUE(spinner->Run());
  ASSERT_TRUE(sleeper->Run());
  while (spinner->GetState() != TS_DEAD || sleeper->GetState() != TS_DEAD) {
    for (int i = 0; i < 50 && spinner->GetState() != TS_DEAD; ++i) VTask::YieldToFiber(spinner);
    if (sleeper->GetState() != TS_DEAD) VTask::YieldToFiber(sleeper);
  }
  EXPECT_GE(FiberCPUSeconds(spinner), 0.030);
  EXPECT_LT(FiberCPUSeconds(sleeper), 0.010);
  spinner->Release();
  sleeper->Release();
}

TEST(VTask, KindAndKindDataAreKeptForTheScheduler) {
  auto* t = new VTask(nullptr, 0, eTaskStyleFiber, nullptr);
  t->SetKind(MakeOsType('q', 'z', 'u', 't'));
  t->SetKindData(7);
  EXPECT_EQ(t->GetKind(), 0x717A7574u);
  EXPECT_EQ(t->GetKindData(), 7);
  VTask* found = VTaskMgr::Get()->RetainTaskByID(t->GetID());
  EXPECT_EQ(found, t);
  found->Release();
  t->Release();
}

namespace {

struct StackProbe {
  sLONG atEntry = 0;
  sLONG deepest = 0;
  sLONG stackSize = 0;
  char* base = nullptr;
};
StackProbe gProbe;

// Recurses while more than 16 KB remain: the query, not the guard page, stops it.
sLONG Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = char(depth);
  sLONG free = VTask::GetCurrent()->GetFreeStackSize();
  if (free < gProbe.deepest || gProbe.deepest == 0) gProbe.deepest = free;
  if (free > 16 * 1024) return Recurse(depth + 1) + frame[0];
  return frame[0];
}

sLONG ProbeStack(VTask* task) {
  gProbe.atEntry = task->GetFreeStackSize();
  gProbe.stackSize = sLONG(task->GetStackSize());
  gProbe.base = task->GetStackBase();
  Recurse(0);
  return 0;
}

}  // namespace

TEST(VTask, FreeStackIsStackPointerMinusBaseAndAGuardPageLiesBelow) {
  gProbe = {};
  auto* t = new VTask(nullptr, 128 * 1024, eTaskStyleFiber, ProbeStack);
  ASSERT_TRUE(t->Run());
  EXPECT_EQ(t->GetState(), TS_DEAD);
  EXPECT_GT(gProbe.atEntry, 100 * 1024);
  EXPECT_LE(gProbe.atEntry, gProbe.stackSize);
  EXPECT_GT(gProbe.deepest, 0);
  EXPECT_LE(gProbe.deepest, 16 * 1024);
  EXPECT_EQ(t->GetFreeStackSize(), -1);  // not the current task
  t->Release();

  // The page below a live fiber's stack is mapped without any access.
  auto* live = new StepTask("g", 1);
  ASSERT_TRUE(live->Run());
  char* base = live->GetStackBase();
  EXPECT_EQ(PermissionsAt(base - 1).substr(0, 3), "---");
  EXPECT_EQ(PermissionsAt(base).substr(0, 2), "rw");
  VTask::YieldToFiber(live);
  live->Release();
  // The main task has a stack too.
  EXPECT_GT(VTask::GetMain()->GetFreeStackSize(), 0);
}

namespace {
sLONG ThrowAndCatch(VTask*) {
  gLog.push_back("in");
  try {
    throw std::runtime_error("inside the fiber");
  } catch (const std::exception& e) {
    gLog.push_back(e.what());
  }
  VTask::YieldToFiber(VTask::GetMain());
  gLog.push_back("back");
  return 0;
}
}  // namespace

TEST(VTask, ExceptionsStayInsideTheirFiber) {
  gLog.clear();
  auto* t = new VTask(nullptr, 0, eTaskStyleFiber, ThrowAndCatch);
  ASSERT_TRUE(t->Run());
  VTask::YieldToFiber(t);
  EXPECT_EQ(gLog, (std::vector<std::string>{"in", "inside the fiber", "back"}));
  t->Release();
}

TEST(VTask, ATaskDroppedWhileSuspendedFreesItsStack) {
  auto* t = new StepTask("s", 3);
  ASSERT_TRUE(t->Run());
  char* base = t->GetStackBase();
  t->Release();  // still held by its suspended fiber
  EXPECT_EQ(t->GetRefCount(), 1);
  EXPECT_EQ(PermissionsAt(base).substr(0, 2), "rw");
  // Abandoned, it goes with its stack, without running again.
  VTaskMgr::Get()->FiberStoppedBeingScheduled(t);
  EXPECT_EQ(PermissionsAt(base), "");
}

namespace {
sLONG ReturnAtOnce(VTask*) { return 0; }
}  // namespace

// A fiber that ended hands its stack, guard page and all, to the next one of its size; stacks of
// other sizes and large ones are not kept.
TEST(VTask, AnEndedFibersStackServesTheNextFiberOfItsSize) {
  auto run = [](size_t size) {
    auto* t = new VTask(nullptr, size, eTaskStyleFiber, ReturnAtOnce);
    EXPECT_TRUE(t->Run());
    EXPECT_EQ(t->GetState(), TS_DEAD);
    char* base = t->GetStackBase();
    t->Release();
    return base;
  };
  const size_t size = 160 * 1024;
  char* first = run(size);
  EXPECT_EQ(PermissionsAt(first).substr(0, 2), "rw") << "the ended fiber's stack was not kept";
  char* again = run(size);
  EXPECT_EQ(again, first);
  EXPECT_EQ(PermissionsAt(again - 1).substr(0, 3), "---");
  auto* live = new StepTask("r", 1);
  ASSERT_TRUE(live->Run());
  EXPECT_NE(live->GetStackBase(), first);  // another size
  VTask::YieldToFiber(live);
  live->Release();
  char* large = run(16 * 1024 * 1024);
  EXPECT_EQ(PermissionsAt(large), "") << "a large stack stayed mapped";
}

#ifdef QZ_SANITIZE
namespace {
std::vector<const char*> gPoisoned;

// Leaves poisoned bytes on its own stack below where it runs, as frames that never returned leave
// their red zones: at its low end, either side of where a page of shadow ends, and in the middle.
sLONG PoisonOwnStack(VTask* task) {
  char here = 0;
  char* base = task->GetStackBase();
  const size_t span = 4096 * 8;  // the stack bytes a page of shadow covers
  const uintptr_t lowest = uintptr_t(base), aligned = (lowest / span + 1) * span;  // above the low end
  const auto granule = [](const char* p) { return reinterpret_cast<const char*>(uintptr_t(p) / 8 * 8); };
  gPoisoned = {base, reinterpret_cast<char*>(aligned) - 8, reinterpret_cast<char*>(aligned),
               granule(base + task->GetStackSize() / 2), granule(&here - 64 * 1024)};
  for (const char* p : gPoisoned) __asan_poison_memory_region(p, 8);
  for (const char* p : gPoisoned) EXPECT_TRUE(__asan_address_is_poisoned(p));
  return 0;
}
}  // namespace

TEST(VTask, AnEndedFibersStackLeavesNoPoisonBehind) {
  // Large, as a process's: a mapping made later at the same addresses must not find the poison.
  // Sizes a page apart, so that the stacks' ends fall at each place within a page of shadow.
  for (size_t pages = 0; pages < 8; ++pages) {
    auto* t = new VTask(nullptr, 8 * 1024 * 1024 + pages * 4096, eTaskStyleFiber, PoisonOwnStack);
    ASSERT_TRUE(t->Run());
    EXPECT_EQ(t->GetState(), TS_DEAD);
    ASSERT_EQ(gPoisoned.size(), 5u);
    for (const char* p : gPoisoned)
      EXPECT_FALSE(__asan_address_is_poisoned(p)) << static_cast<const void*>(p) << " (a stack " << pages << " pages over 8 MB)";
    t->Release();
  }
}
#endif

namespace {
class RecordMessage : public VMessage {
 public:
  explicit RecordMessage(std::string text) : fText(std::move(text)) {}
  VTask* executedBy = nullptr;
  void DoExecute() override {
    executedBy = VTask::GetCurrent();
    gLog.push_back(fText);
  }
  std::string fText;
};

sLONG ServeMessages(VTask* task) {
  while (!task->IsDying()) {
    task->ExecuteMessages();
    VSystem::Sleep(1);
  }
  return 0;
}
}  // namespace

TEST(VMessage, PostedMessagesRunWhenTheTaskExecutesThem) {
  gLog.clear();
  VTask* self = VTask::GetCurrent();
  auto m1 = VRefPtr<RecordMessage>::Adopt(new RecordMessage("one"));
  auto m2 = VRefPtr<RecordMessage>::Adopt(new RecordMessage("two"));
  m1->PostTo(self);
  m2->PostTo(self);
  EXPECT_TRUE(self->HasPendingMessages());
  EXPECT_TRUE(gLog.empty());
  self->ExecuteMessages();
  EXPECT_EQ(gLog, (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(m1->IsExecuted());
  EXPECT_FALSE(self->HasPendingMessages());

  // Sent to the current task, a message runs at once.
  auto m3 = VRefPtr<RecordMessage>::Adopt(new RecordMessage("three"));
  EXPECT_TRUE(m3->SendTo(self));
  EXPECT_EQ(gLog.back(), "three");
}

TEST(VMessage, SendToAThreadWaitsUntilItHasRun) {
  gLog.clear();
  auto* worker = new VTask(nullptr, 0, eTaskStylePreemptive, ServeMessages);
  ASSERT_TRUE(worker->Run());
  auto m = VRefPtr<RecordMessage>::Adopt(new RecordMessage("threaded"));
  EXPECT_TRUE(m->SendTo(worker));
  EXPECT_TRUE(m->IsExecuted());
  EXPECT_EQ(m->executedBy, worker);
  worker->Kill();
  worker->Release();
}

TEST(VMessage, SendToAFiberWithoutSchedulerDoesNotDeadlock) {
  auto* fiber = new StepTask("m", 1);
  ASSERT_TRUE(fiber->Run());
  auto m = VRefPtr<RecordMessage>::Adopt(new RecordMessage("late"));
  EXPECT_FALSE(m->SendTo(fiber));
  EXPECT_TRUE(fiber->HasPendingMessages());
  VTask::YieldToFiber(fiber);
  fiber->Release();
}

namespace {
VCriticalSection gSection;
VSyncEvent* gEvent = nullptr;

sLONG HoldSection(VTask*) {
  EXPECT_TRUE(gSection.Lock());
  EXPECT_TRUE(gSection.Lock());  // again by its owner
  gLog.push_back("holder locked");
  gEvent->Lock();  // waits, letting the others run
  gLog.push_back("holder unlocks");
  gSection.Unlock();
  gSection.Unlock();
  return 0;
}

sLONG WaitForSection(VTask*) {
  EXPECT_FALSE(gSection.TryToLock());
  gLog.push_back("waiter waits");
  gEvent->Unlock();
  gSection.Lock();
  gLog.push_back("waiter locked");
  gSection.Unlock();
  return 0;
}
}  // namespace

TEST(VCriticalSection, FibersOfOneThreadExcludeEachOther) {
  gLog.clear();
  auto scheduler = VRefPtr<TestScheduler>::Adopt(new TestScheduler());
  StSchedulerInstaller install(scheduler.Get());
  gEvent = new VSyncEvent();
  auto* holder = new VTask(nullptr, 0, eTaskStyleFiber, HoldSection);
  auto* waiter = new VTask(nullptr, 0, eTaskStyleFiber, WaitForSection);
  scheduler->fibers = {holder, waiter};
  ASSERT_TRUE(holder->Run());
  ASSERT_TRUE(waiter->Run());
  for (int i = 0; i < 10 && (holder->GetState() != TS_DEAD || waiter->GetState() != TS_DEAD); ++i)
    scheduler->RunOnce();
  EXPECT_EQ(gLog, (std::vector<std::string>{"holder locked", "waiter waits", "holder unlocks", "waiter locked"}));
  EXPECT_TRUE(gEvent->IsUnlocked());
  EXPECT_TRUE(gEvent->TryToLock());
  gEvent->ResetAndLock();
  EXPECT_FALSE(gEvent->TryToLock());
  EXPECT_FALSE(gSection.Unlock());  // not held
  holder->Release();
  waiter->Release();
  gEvent->Release();
}

TEST(VTask, SleepAndYieldGoThroughTheInstalledScheduler) {
  auto scheduler = VRefPtr<TestScheduler>::Adopt(new TestScheduler());
  gLog.clear();
  auto* t = new StepTask("y", 2);
  scheduler->fibers = {t};
  StSchedulerInstaller install(scheduler.Get());
  ASSERT_TRUE(t->Run());
  VTask::Yield();  // the main task's yield runs the fibers once
  EXPECT_EQ(gLog, (std::vector<std::string>{"y0", "y1"}));
  VTask::Yield();
  EXPECT_EQ(t->GetState(), TS_DEAD);
  t->Release();
}

namespace {
sLONG EndAtOnce(VTask*) { return 0; }
}  // namespace

// The CPU time of a thread task read while the thread ends is its own, never the reader's nor a
// failure: it only grows, from the first read to the last after the end.
TEST(VTask, CPUTimeOfAThreadThatEnds) {
  // The reader has spent far more time than any of the short threads.
  auto start = std::chrono::steady_clock::now();
  volatile uLONG8 spin = 0;
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300)) spin = spin + 1;
  for (int round = 0; round < 200; ++round) {
    auto* task = new VTask(nullptr, 0, eTaskStylePreemptive, EndAtOnce);
    ASSERT_TRUE(task->Run());
    Real last = 0;
    for (int i = 0; i < 2000 && task->GetState() != TS_DEAD; ++i) {
      Real user = 0, kernel = 0;
      ASSERT_TRUE(task->GetCPUTimes(user, kernel));
      EXPECT_GE(user, last) << round;
      last = user;
    }
    while (task->GetState() != TS_DEAD) std::this_thread::yield();
    Real user = 0, kernel = 0;
    ASSERT_TRUE(task->GetCPUTimes(user, kernel));
    EXPECT_GE(user, last) << round;
    EXPECT_LT(user, 0.25) << round;
    task->Release();
  }
}

namespace {

VRefPtr<VTask> FindTaskOfKind(OsType kind) {
  std::vector<VRefPtr<VTask>> tasks;
  VTaskMgr::Get()->GetTasks(tasks);
  for (VRefPtr<VTask>& task : tasks)
    if (task->GetKind() == kind) return task;
  return nullptr;
}

}  // namespace

// A thread the toolbox did not start, once it says what it does, is listed with its kind and
// name, counts its own processor time, and is dead and gone from the list when it ends.
TEST(VTask, ADescribedThreadIsListedUntilItEnds) {
  const OsType kind = MakeOsType('T', 'S', 'T', 'W');
  std::mutex lock;
  std::condition_variable changed;
  int step = 0;
  std::thread worker([&] {
    DescribeCurrentThread(kind, "Test worker");
    DescribeCurrentThread(kind, "Named again");  // the same kind again changes nothing
    auto start = std::chrono::steady_clock::now();
    volatile uLONG8 spin = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(50)) spin = spin + 1;
    std::unique_lock<std::mutex> held(lock);
    step = 1;
    changed.notify_all();
    changed.wait(held, [&] { return step == 2; });
  });
  {
    std::unique_lock<std::mutex> held(lock);
    changed.wait(held, [&] { return step == 1; });
  }
  VRefPtr<VTask> task = FindTaskOfKind(kind);
  ASSERT_TRUE(task);
  VString name;
  task->GetName(name);
  EXPECT_EQ(name.ToUTF8(), "Test worker");
  EXPECT_EQ(task->GetState(), TS_RUNNING);
  Real user = 0, kernel = 0;
  ASSERT_TRUE(task->GetCPUTimes(user, kernel));
  EXPECT_GT(user, 0.0);
  {
    std::lock_guard<std::mutex> held(lock);
    step = 2;
  }
  changed.notify_all();
  worker.join();
  EXPECT_EQ(task->GetState(), TS_DEAD);
  Real after = 0;
  ASSERT_TRUE(task->GetCPUTimes(after, kernel));
  EXPECT_GE(after, user);
  task = nullptr;  // the last holder: the task leaves the list
  EXPECT_FALSE(FindTaskOfKind(kind));
}

// A fiber is not the thread: describing the thread from inside it leaves its task alone.
TEST(VTask, AFiberCannotDescribeItsThread) {
  const OsType kind = MakeOsType('T', 'S', 'T', 'F');
  auto* task = new VTask(nullptr, 0, eTaskStyleFiber, [](VTask*) -> sLONG {
    DescribeCurrentThread(MakeOsType('T', 'S', 'T', 'F'), "Fiber");
    return 0;
  });
  ASSERT_TRUE(task->Run());
  EXPECT_NE(task->GetKind(), kind);
  EXPECT_NE(VTask::GetCurrent()->GetKind(), kind);
  task->Release();
}
