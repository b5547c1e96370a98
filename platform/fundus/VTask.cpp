#include "platform/fundus/VTask.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <boost/context/fiber.hpp>
#include <cstddef>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VMessage.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VTaskMgr.h"
#include "platform/fundus/VThreadTask.h"

#ifdef QZ_SANITIZE
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace nexa {

namespace {

constexpr size_t kDefaultStackSize = 512 * 1024;
constexpr size_t kMinimumStackSize = 32 * 1024;

size_t PageSize() {
  static const size_t size = size_t(::sysconf(_SC_PAGESIZE));
  return size;
}

// A fiber stack: one inaccessible guard page at the low end, so that an overflow faults
// instead of writing over whatever lies below.
struct GuardedStack {
  char* mapBase = nullptr;
  size_t mapSize = 0;
  char* Base() const { return mapBase + PageSize(); }
  size_t Size() const { return mapSize - PageSize(); }
};

// Stacks of ended fibers, kept for the next ones of the same size: mapping a stack, faulting its
// first pages in and unmapping it again cost more than a short process's whole run (a web
// request's). Only small stacks are kept, as many as the web sessions ended in a burst while as
// many new ones start (a few hundred): what their pages hold stays committed.
class StackCache {
 public:
  bool Take(size_t mapSize, GuardedStack& out) {
    std::lock_guard<std::mutex> lock(fLock);
    for (size_t i = fFree.size(); i-- > 0;)
      if (fFree[i].mapSize == mapSize) {
        out = fFree[i];
        fFree.erase(fFree.begin() + std::ptrdiff_t(i));
        return true;
      }
    return false;
  }
  // False when the stack is not kept; a full cache hands back its oldest in `evicted`.
  bool Give(const GuardedStack& stack, GuardedStack& evicted) {
    if (stack.mapSize > kLargest) return false;
    std::lock_guard<std::mutex> lock(fLock);
    if (fFree.size() >= kKept) {
      evicted = fFree.front();
      fFree.erase(fFree.begin());
    }
    fFree.push_back(stack);
    return true;
  }

 private:
  static constexpr size_t kLargest = size_t(2) << 20;
  static constexpr size_t kKept = 256;
  std::mutex fLock;
  std::vector<GuardedStack> fFree;
};

StackCache& Stacks() {
  static StackCache* cache = new StackCache();  // lives for the whole run: fibers end until the last moment
  return *cache;
}

bool AllocateGuardedStack(size_t size, GuardedStack& out) {
  size_t page = PageSize();
  size = (size + page - 1) / page * page;
  if (Stacks().Take(size + page, out)) return true;
  // Reserved, not committed: a stack sized for deep recursion costs only the pages it touches.
  void* p = ::mmap(nullptr, size + page, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return false;
  if (::mprotect(p, page, PROT_NONE) != 0) {
    ::munmap(p, size + page);
    return false;
  }
  out.mapBase = static_cast<char*>(p);
  out.mapSize = size + page;
  return true;
}

#ifdef QZ_SANITIZE
// Frames left on the stack keep their red zones poisoned; a later mapping at the same address must
// not inherit them. Clearing the shadow byte by byte would commit all of it (32 MB for a process's
// 256 MB stack, most of it never used): the shadow pages wholly under the stack are given back
// instead, to read as zero (unpoisoned) again, as the sanitizer's runtime does for large ranges.
void UnpoisonStack(const GuardedStack& stack) {
  size_t scale = 0, offset = 0;
  __asan_get_shadow_mapping(&scale, &offset);
  const uintptr_t begin = uintptr_t(stack.Base()), end = begin + stack.Size();
  const uintptr_t span = uintptr_t(PageSize()) << scale;  // the stack bytes one shadow page covers
  const uintptr_t innerBegin = (begin + span - 1) / span * span, innerEnd = end / span * span;
  if (innerBegin >= innerEnd ||
      ::madvise(reinterpret_cast<void*>((innerBegin >> scale) + offset), (innerEnd - innerBegin) >> scale,
                MADV_DONTNEED) != 0) {
    __asan_unpoison_memory_region(stack.Base(), stack.Size());
    return;
  }
  __asan_unpoison_memory_region(stack.Base(), innerBegin - begin);
  __asan_unpoison_memory_region(reinterpret_cast<void*>(innerEnd), end - innerEnd);
}
#endif

// The stack of a fiber that ended may serve the next one; one dropped while suspended is unmapped.
void FreeGuardedStack(const GuardedStack& stack, bool reuse) {
#ifdef QZ_SANITIZE
  UnpoisonStack(stack);
#endif
  GuardedStack evicted;
  if (!reuse || !Stacks().Give(stack, evicted)) evicted = stack;
  if (evicted.mapBase) ::munmap(evicted.mapBase, evicted.mapSize);
}

// Hands boost the stack the task has already mapped; boost gives it back when the fiber ends.
struct PreparedStackAllocator {
  GuardedStack stack;
  boost::context::stack_context allocate() {
    boost::context::stack_context sctx;
    sctx.size = stack.Size();
    sctx.sp = stack.mapBase + stack.mapSize;
    return sctx;
  }
  void deallocate(boost::context::stack_context&) noexcept { FreeGuardedStack(stack, true); }
};

void QueryThreadStack(char*& base, size_t& size) {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  void* addr = nullptr;
  size_t length = 0;
  size_t guard = 0;
  if (pthread_attr_getstack(&attr, &addr, &length) == 0) {
    pthread_attr_getguardsize(&attr, &guard);
    base = static_cast<char*>(addr) + guard;
    size = length > guard ? length - guard : 0;
  }
  pthread_attr_destroy(&attr);
}

bool IsMainThread() { return ::syscall(SYS_gettid) == ::getpid(); }

uLONG8 ThreadCPUNanoseconds() {
  timespec now{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return 0;
  return uLONG8(now.tv_sec) * 1000000000ull + uLONG8(now.tv_nsec);
}

uLONG8 MonotonicNanoseconds() {
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return 0;
  return uLONG8(now.tv_sec) * 1000000000ull + uLONG8(now.tv_nsec);
}

constexpr uLONG8 kProcessorClockPeriod = 2000000;  // ns between two reads of the thread's clock

struct ThreadState {
  VTask* current = nullptr;
  VTask* home = nullptr;  // the thread's own task, the one fibers end into by default
  bool ownsHome = false;  // adopted: released when the thread ends
  VTask* switchFrom = nullptr;
  // Fibers are charged the time they ran by the monotonic clock (no system call); the thread's
  // processor clock, a system call, is read at most every couple of milliseconds, and the slice
  // that ends then gets what that clock says is left, so waits and preemptions are not counted.
  uLONG8 switchMark = 0;     // monotonic time when the running task took the thread
  uLONG8 cpuMark = 0;        // the thread's processor time at the last read
  uLONG8 cpuReadMark = 0;    // monotonic time of that read
  uLONG8 chargedSince = 0;   // charged to slices since that read
  ~ThreadState();
};

thread_local ThreadState tThread;
std::atomic<VTask*> gMainTask{nullptr};
// A task's name is read by whoever lists the tasks while its own thread may name it.
std::mutex gNameLock;

}  // namespace

const void* CurrentThreadKey() { return &tThread; }

struct VTask::FiberData {
  // The saved context of the task while it is suspended. Kept in a union so that a context
  // still suspended when the task goes is dropped without boost unwinding it (which would
  // throw through the fiber's frames): the stack is unmapped instead.
  union {
    boost::context::fiber context;
  };
  GuardedStack stack;
  bool stackLive = false;
  const void* sanitizerBottom = nullptr;
  size_t sanitizerSize = 0;

  FiberData() { new (&context) boost::context::fiber(); }
  ~FiberData() {
    if (!context) context.~fiber();
  }
};

// Every switch between fibers goes through here, bracketed for AddressSanitizer.
struct VTaskSwitch {
  static void StartSwitch(void** fakeStackSave, VTask* target) {
#ifdef QZ_SANITIZE
    __sanitizer_start_switch_fiber(fakeStackSave, target->fFiber->sanitizerBottom, target->fFiber->sanitizerSize);
#else
    (void)fakeStackSave;
    (void)target;
#endif
  }

  static void FinishSwitch(void* fakeStack) {
#ifdef QZ_SANITIZE
    const void* bottom = nullptr;
    size_t size = 0;
    __sanitizer_finish_switch_fiber(fakeStack, &bottom, &size);
    // A thread's own stack becomes known the first time a fiber is entered from it.
    VTask* from = tThread.switchFrom;
    if (from && !from->fFiber->sanitizerBottom) {
      from->fFiber->sanitizerBottom = bottom;
      from->fFiber->sanitizerSize = size;
    }
#else
    (void)fakeStack;
#endif
  }

  // The context handed over by the task that switched to us is that task's saved context;
  // none means that task's fiber has just ended.
  static void Receive(boost::context::fiber&& from) {
    VTask* previous = tThread.switchFrom;
    tThread.switchFrom = nullptr;
    if (!previous) return;
    if (from)
      previous->fFiber->context = std::move(from);
    else if (previous->fState == TS_DEAD)
      previous->Release();  // the reference its running fiber held
  }

  // The fibers of a thread share its processor clock: each is charged what passed while it ran.
  static void ChargeProcessorTime(VTask* leaving) {
    ThreadState& t = tThread;
    uLONG8 now = MonotonicNanoseconds();
    uLONG8 slice = t.switchMark != 0 && now > t.switchMark ? now - t.switchMark : 0;
    t.switchMark = now;
    if (t.cpuReadMark != 0 && now - t.cpuReadMark < kProcessorClockPeriod) {
      leaving->fCPUNanoseconds += slice;
      t.chargedSince += slice;
      return;
    }
    uLONG8 cpu = ThreadCPUNanoseconds();
    if (t.cpuReadMark != 0 && cpu > t.cpuMark + t.chargedSince)
      leaving->fCPUNanoseconds += std::min(slice, cpu - t.cpuMark - t.chargedSince);
    t.cpuMark = cpu;
    t.cpuReadMark = now;
    t.chargedSince = 0;
  }

  // What the running task has used of the thread since it took it, by the same rule.
  static uLONG8 RunningProcessorTime() {
    const ThreadState& t = tThread;
    if (t.cpuReadMark == 0) return 0;
    uLONG8 now = MonotonicNanoseconds();
    uLONG8 slice = now > t.switchMark ? now - t.switchMark : 0;
    uLONG8 cpu = ThreadCPUNanoseconds();
    return cpu > t.cpuMark + t.chargedSince ? std::min(slice, cpu - t.cpuMark - t.chargedSince) : 0;
  }

  static void SwitchTo(VTask* self, VTask* target) {
    ChargeProcessorTime(self);
    tThread.switchFrom = self;
    tThread.current = target;
    void* fakeStack = nullptr;
    StartSwitch(&fakeStack, target);
    boost::context::fiber from = std::move(target->fFiber->context).resume();
    FinishSwitch(fakeStack);
    Receive(std::move(from));
  }

  // An adopted thread that describes itself: its processor time is its own clock.
  static void TakeThreadClock(VTask* task) {
    std::lock_guard<std::mutex> lock(task->fClockLock);
    if (task->fHasThread.load()) return;
    task->fThread = pthread_self();
    task->fHasThread = pthread_getcpuclockid(task->fThread, &task->fThreadClock) == 0;
  }

  // The thread of an adopted task ends: its last time is kept and no one asks its clock again.
  static void ThreadEnded(VTask* task) {
    {
      std::lock_guard<std::mutex> lock(task->fClockLock);
      if (task->fHasThread.load()) task->fCPUNanoseconds = ThreadCPUNanoseconds();
      task->fHasThread = false;
    }
    task->fState = TS_DEAD;
  }

  static boost::context::fiber EndFiber(VTask* task) {
    VTask* next = task->fExitTarget;
    if (!next || next == task || !next->fFiber || !next->fFiber->context) next = tThread.home;
    ChargeProcessorTime(task);
    task->fState = TS_DEAD;
    task->fFiber->stackLive = false;  // boost unmaps it once we are off it
    tThread.switchFrom = task;
    tThread.current = next;
    StartSwitch(nullptr, next);
    return std::move(next->fFiber->context);
  }
};

namespace {

ThreadState::~ThreadState() {
  if (ownsHome && home) {
    if (gMainTask.load() == home) gMainTask.store(nullptr);
    VTask* task = home;
    home = nullptr;
    current = nullptr;
    // Whoever still holds the task (a list of the tasks) sees it ended.
    VTaskSwitch::ThreadEnded(task);
    task->Release();
  }
}

}  // namespace

VTask::VTask(VTask*, size_t stackSize, ETaskStyle style, TaskRunProcPtr runProc)
    : fStyle(style), fRunProc(runProc), fStackSize(stackSize ? std::max(stackSize, kMinimumStackSize) : kDefaultStackSize) {
  fID = VTaskMgr::Get()->RegisterTask(this);
  if (fStyle == eTaskStyleFiber) fFiber = std::make_unique<FiberData>();
}

VTask::VTask(bool) : fState(TS_RUNNING), fStyle(eTaskStylePreemptive), fAdopted(true) {
  fID = VTaskMgr::Get()->RegisterTask(this);
  fFiber = std::make_unique<FiberData>();
  fThreadKey = CurrentThreadKey();
  QueryThreadStack(fStackBase, fStackSize);
  fName = IsMainThread() ? "Main" : "Thread";
}

VTask::~VTask() {
  VTaskMgr::Get()->UnregisterTask(fID);
  if (fFiber && fFiber->stackLive) FreeGuardedStack(fFiber->stack, false);
}

VTask* VTask::GetCurrent() {
  if (!tThread.current) {
    VTask* task = new VTask(true);
    tThread.current = tThread.home = task;
    tThread.ownsHome = true;
    if (IsMainThread()) gMainTask.store(task);
  }
  return tThread.current;
}

VTask* VTask::GetMain() {
  if (!gMainTask.load() && IsMainThread()) GetCurrent();
  return gMainTask.load();
}

VTaskID VTask::GetCurrentID() { return GetCurrent()->GetID(); }

void VTask::Yield() {
  VTaskMgr* mgr = VTaskMgr::Get();
  if (mgr->IsCooperative()) {
    mgr->GetFiberScheduler()->Yield();
  } else {
    std::this_thread::yield();
  }
}

void VTask::Sleep(sLONG milliseconds) {
  VTaskMgr* mgr = VTaskMgr::Get();
  if (mgr->IsCooperative()) {
    const sLONG unchanging = 0;
    mgr->GetFiberScheduler()->WaitWhileEqualFor(&unchanging, 0, milliseconds);
  } else {
    VSystem::Sleep(milliseconds);
  }
}

bool VTask::YieldToFiber(VTask* target) {
  VTask* self = GetCurrent();
  if (!target || target == self || !target->fFiber || !target->fFiber->context) return false;
  if (target->fThreadKey != CurrentThreadKey() || target->fState == TS_DEAD) return false;
  VTaskSwitch::SwitchTo(self, target);
  return true;
}

void VTask::SetName(const VString& name) {
  std::lock_guard<std::mutex> lock(gNameLock);
  fName = name;
}

void VTask::GetName(VString& name) const {
  std::lock_guard<std::mutex> lock(gNameLock);
  name = fName;
}

void DescribeCurrentThread(OsType kind, const char* name) {
  VTask* task = VTask::GetCurrent();
  if (task != tThread.home || !task->IsAdopted()) return;
  if (task->GetKind() == kind) return;
  task->SetName(VString(name));
  VTaskSwitch::TakeThreadClock(task);
  task->SetKind(kind);
}

bool VTask::Run() {
  if (fState != TS_CREATED || fAdopted) return false;
  return fStyle == eTaskStyleFiber ? StartFiber() : StartThread();
}

bool VTask::StartFiber() {
  VTask* self = GetCurrent();
  GuardedStack stack;
  if (!AllocateGuardedStack(fStackSize, stack)) return false;
  fStackBase = stack.Base();
  fStackSize = stack.Size();
  fThreadKey = CurrentThreadKey();
  fFiber->stack = stack;
  fFiber->stackLive = true;
  fFiber->sanitizerBottom = fStackBase;
  fFiber->sanitizerSize = fStackSize;
  VTask* task = this;
  fFiber->context = boost::context::fiber(std::allocator_arg, PreparedStackAllocator{stack},
                                          [task](boost::context::fiber&& from) -> boost::context::fiber {
                                            VTaskSwitch::FinishSwitch(nullptr);
                                            VTaskSwitch::Receive(std::move(from));
                                            task->EnterFiber();
                                            return VTaskSwitch::EndFiber(task);
                                          });
  fState = TS_RUNNING;
  Retain();  // held by the running fiber, dropped by the task it ends into
  VTaskSwitch::SwitchTo(self, this);
  return true;
}

void VTask::EnterFiber() { DoRun(); }

bool VTask::StartThread() {
  fState = TS_RUNNING;
  Retain();
  std::thread([this] {
    tThread.current = tThread.home = this;
    fThread = pthread_self();
    {
      std::lock_guard<std::mutex> lock(fClockLock);
      fHasThread = pthread_getcpuclockid(fThread, &fThreadClock) == 0;
    }
    fThreadKey = CurrentThreadKey();
    QueryThreadStack(fStackBase, fStackSize);
    DoRun();
    {
      std::lock_guard<std::mutex> lock(fClockLock);
      fCPUNanoseconds = ThreadCPUNanoseconds();
      fHasThread = false;
    }
    fState = TS_DEAD;
    tThread.current = tThread.home = nullptr;
    Release();
  }).detach();
  return true;
}

sLONG VTask::DoRun() { return fRunProc ? fRunProc(this) : 0; }

bool VTask::GetCPUTimes(Real& outUser, Real& outKernel) const {
  outKernel = 0;
  std::unique_lock<std::mutex> clockLock(fClockLock);
  uLONG8 nanoseconds = fCPUNanoseconds.load();
  if (fHasThread.load()) {
    // A thread of its own: the kernel's clock of that thread, alive while the lock is held.
    timespec now{};
    if (clock_gettime(fThreadClock, &now) != 0) return false;
    nanoseconds = uLONG8(now.tv_sec) * 1000000000ull + uLONG8(now.tv_nsec);
  } else if (tThread.current == this) {
    nanoseconds += VTaskSwitch::RunningProcessorTime();
  }
  outUser = Real(nanoseconds) / 1e9;
  return true;
}

void VTask::Exit(VTask* next) {
  if (fState == TS_CREATED) {
    fState = TS_DEAD;
    return;
  }
  if (this == tThread.current) fExitTarget = next;
  if (fState < TS_DYING) fState = TS_DYING;
}

void VTask::Kill() {
  if (fState == TS_CREATED) {
    fState = TS_DEAD;
  } else if (fState < TS_DYING) {
    fState = TS_DYING;
  }
}

void VTask::AbandonFiber() {
  if (fStyle != eTaskStyleFiber || fState == TS_CREATED || fState == TS_DEAD || this == tThread.current) return;
  fState = TS_DEAD;
  Release();
}

sLONG VTask::GetFreeStackSize() const {
  if (this != tThread.current || !fStackBase) return -1;
  char* sp = static_cast<char*>(__builtin_frame_address(0));
  if (sp < fStackBase) return 0;
  size_t free = size_t(sp - fStackBase);
  return free > 0x7FFFFFFF ? 0x7FFFFFFF : sLONG(free);
}

void VTask::PostMessage(VMessage* message) {
  if (!message) return;
  {
    std::lock_guard<std::mutex> lock(fMessagesMutex);
    fMessages.emplace_back(message);
    fPendingMessages.store(fMessages.size(), std::memory_order_release);
  }
  // From another thread the target's thread may be asleep in its event wait.
  if (fThreadKey != CurrentThreadKey()) VTaskMgr::Get()->WakeForMessage();
}

bool VTask::HasPendingMessages() const {
  return fPendingMessages.load(std::memory_order_acquire) != 0;
}

void VTask::ExecuteMessages(bool idle) {
  size_t budget;
  {
    std::lock_guard<std::mutex> lock(fMessagesMutex);
    budget = fMessages.size();
  }
  while (idle || budget > 0) {
    VRefPtr<VMessage> message;
    {
      std::lock_guard<std::mutex> lock(fMessagesMutex);
      if (fMessages.empty()) break;
      message = std::move(fMessages.front());
      fMessages.pop_front();
      fPendingMessages.store(fMessages.size(), std::memory_order_release);
    }
    if (budget > 0) --budget;
    message->Execute();
  }
}

VErrorContext* VTask::GetErrorContext(bool create) {
  if (fErrorContexts.empty()) {
    if (!create) return nullptr;
    fErrorContexts.push_back(VRefPtr<VErrorContext>::Adopt(new VErrorContext()));
  }
  return fErrorContexts.back().Get();
}

void VTask::PushErrorContext(VErrorContext* context) {
  if (context) fErrorContexts.emplace_back(context);
}

void VTask::PopErrorContext(VErrorContext* context) {
  for (size_t i = fErrorContexts.size(); i-- > 0;) {
    if (fErrorContexts[i].Get() == context) {
      fErrorContexts.erase(fErrorContexts.begin() + long(i));
      return;
    }
  }
}

bool VTask::IsErrorContextSilent() const {
  for (const auto& context : fErrorContexts)
    if (context->IsSilent()) return true;
  return false;
}

void VTask::PushRetainedError(VErrorBase* error) {
  if (!error) return;
  GetErrorContext(true)->PushRetainedError(error);
}

void VTask::FlushErrors() {
  if (VErrorContext* context = GetErrorContext(false)) context->Flush();
}

VError VTask::GetLastError() const {
  return fErrorContexts.empty() ? VE_OK : fErrorContexts.back()->GetLastError();
}

}  // namespace nexa
