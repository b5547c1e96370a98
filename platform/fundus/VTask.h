#pragma once
#include <pthread.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

namespace nexa {

class VErrorBase;
class VErrorContext;
class VMessage;
class VTask;

using VTaskID = sLONG;

enum ETaskState : sLONG {
  TS_NONE = 0,
  TS_CREATED = 1,  // made, not started
  TS_RUNNING = 2,  // started
  TS_DYING = 3,    // asked to end
  TS_DEAD = 4,     // ended
};

enum ETaskStyle : sLONG {
  eTaskStyleFiber = 0,       // a fiber of the thread that starts it, switched cooperatively
  eTaskStylePreemptive = 1,  // a thread of its own
};

using TaskRunProcPtr = sLONG (*)(VTask* task);

// A toolbox task. Fiber tasks run on a stack of their own (mmap'd, with a guard page below it)
// and switch only at YieldToFiber; they belong to the thread that started them. The first
// thread that asks for its task gets an adopted task for itself; the program's main thread's
// adopted task is the main task.
class VTask : public VRefCountable {
 public:
  // A new task, not started. stackSize 0 takes the default.
  VTask(VTask* creator, size_t stackSize, ETaskStyle style, TaskRunProcPtr runProc);

  static VTask* GetCurrent();  // never null
  static VTask* GetMain();     // null until the main thread has asked for its task
  static VTaskID GetCurrentID();

  // Lets the other fibers run, through the installed fiber scheduler (nothing without one).
  static void Yield();
  // Waits this long; fibers wait through the scheduler so that the others run meanwhile.
  static void Sleep(sLONG milliseconds);
  // Switches the current thread to the target fiber, which must be suspended on this thread.
  // Returns once some fiber switches back; false when the target cannot be switched to.
  static bool YieldToFiber(VTask* target);

  VTaskID GetID() const { return fID; }
  void SetName(const VString& name);
  void GetName(VString& name) const;
  OsType GetKind() const { return fKind; }
  void SetKind(OsType kind) { fKind = kind; }
  sLONG8 GetKindData() const { return fKindData; }
  void SetKindData(sLONG8 data) { fKindData = data; }
  ETaskState GetState() const { return fState; }
  bool IsDying() const { return fState >= TS_DYING; }
  ETaskStyle GetStyle() const { return fStyle; }
  bool IsAdopted() const { return fAdopted; }
  const void* GetThreadKey() const { return fThreadKey; }

  // Starts the task. A fiber starts at once: the caller continues when it first yields.
  bool Run();
  // Ends this task and hands control to next (the main task when null). For the running fiber
  // it takes effect when its run procedure returns, which must follow; a task not started
  // ends at once; any other task is marked dying and ends when it notices.
  void Exit(VTask* next = nullptr);
  // Asks the task to end (state dying).
  void Kill();
  // Gives up a suspended fiber that will never be resumed: it is dead from now on and drops
  // the reference its fiber held; its stack goes with the task, its frames are not unwound.
  void AbandonFiber();

  // Stack. The free size is the stack pointer minus the stack's lowest usable address; only
  // meaningful for the current task (-1 otherwise).
  sLONG GetFreeStackSize() const;
  // Processor seconds the task has used (a fiber: while it ran; a thread: its own clock). The
  // kernel share is not told apart: it is counted in the user time.
  bool GetCPUTimes(Real& outUser, Real& outKernel) const;
  char* GetStackBase() const { return fStackBase; }
  size_t GetStackSize() const { return fStackSize; }

  // Messages posted to this task, executed by the task itself.
  void PostMessage(VMessage* message);
  bool HasPendingMessages() const;
  // Executes the messages queued now; when idle, also those posted meanwhile.
  void ExecuteMessages(bool idle = false);

  // Error stack: a stack of error contexts, the top one receives the pushed errors.
  VErrorContext* GetErrorContext(bool create);
  void PushErrorContext(VErrorContext* context);
  void PopErrorContext(VErrorContext* context);
  bool IsErrorContextSilent() const;
  // Takes over the caller's reference.
  void PushRetainedError(VErrorBase* error);
  void FlushErrors();
  VError GetLastError() const;

 protected:
  ~VTask() override;
  virtual sLONG DoRun();

 private:
  struct FiberData;
  friend struct VTaskSwitch;
  explicit VTask(bool adopt);  // the calling thread's own task

  bool StartFiber();
  bool StartThread();
  void EnterFiber();

  VTaskID fID;
  VString fName;
  // Written by the task's own thread, read by whoever lists the tasks.
  std::atomic<OsType> fKind = 0;
  std::atomic<sLONG8> fKindData = 0;
  std::atomic<ETaskState> fState = TS_CREATED;
  ETaskStyle fStyle;
  bool fAdopted = false;
  TaskRunProcPtr fRunProc = nullptr;
  VTask* fExitTarget = nullptr;
  char* fStackBase = nullptr;  // lowest usable address
  size_t fStackSize = 0;
  const void* fThreadKey = nullptr;  // the thread the task runs on, once started
  std::unique_ptr<FiberData> fFiber;
  std::atomic<uLONG8> fCPUNanoseconds{0};
  std::atomic<bool> fHasThread{false};
  pthread_t fThread{};
  // The thread's own CPU clock, read only under fClockLock while fHasThread: the thread takes
  // the lock to record its last time and go, so no reader asks the clock of a thread gone.
  clockid_t fThreadClock{};
  mutable std::mutex fClockLock;
  mutable std::mutex fMessagesMutex;
  std::deque<VRefPtr<VMessage>> fMessages;
  // The size of fMessages, written under its lock: the scheduler asks every process at every
  // round, without taking each one's lock.
  std::atomic<size_t> fPendingMessages{0};
  std::vector<VRefPtr<VErrorContext>> fErrorContexts;
};

}  // namespace nexa
