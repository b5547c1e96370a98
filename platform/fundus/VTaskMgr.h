#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/fundus/IFiberScheduler.h"
#include "platform/fundus/VTask.h"

namespace nexa {

// The toolbox's task manager: the registry of tasks and the installed fiber scheduler.
class VTaskMgr {
 public:
  static VTaskMgr* Get();

  VTask* GetCurrentTask() const { return VTask::GetCurrent(); }
  VTask* GetMainTask() const { return VTask::GetMain(); }
  VTask* RetainTaskByID(VTaskID id) const;

  // Installs the scheduler of the calling thread's fibers (retained; null removes it).
  void SetFiberScheduler(IFiberScheduler* scheduler);
  IFiberScheduler* RetainFiberScheduler() const;
  IFiberScheduler* GetFiberScheduler() const { return fScheduler.load(std::memory_order_acquire); }
  // True on the thread whose fibers the installed scheduler runs.
  bool IsCooperative() const;
  // No scheduler resumes this fiber any more: a suspended one is abandoned (see VTask).
  void FiberStoppedBeingScheduled(VTask* task);
  bool IsFibersThreadingModel() const { return true; }

  // Waits until ready() answers true (checked with lock held) or the time-out in milliseconds
  // passes (-1: none). On the scheduler's thread the other fibers run meanwhile; elsewhere the
  // thread blocks on the condition. False on time-out.
  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                 const std::function<bool()>& ready, sLONG timeoutMs) const;

  // Waits like poll for `events` on one descriptor, at most timeoutMs (-1: no limit); the
  // descriptor's returned events go to *outEvents. A fiber of the scheduler's thread other than
  // the main task lets the other fibers run meanwhile: a helper thread does the waiting.
  int PollDescriptor(int fd, short events, sLONG timeoutMs, short* outEvents) const;

  // Called after another thread posted a message to a task of the scheduler's thread, so that
  // a thread sleeping in its event wait wakes up to run it.
  void SetMessageWakeHook(void (*hook)());
  void WakeForMessage() const;

  // The tasks there are, their number and a stamp that changes whenever a task comes or goes.
  sLONG GetTaskCount() const;
  sLONG GetStamp() const { return fStamp.load(); }
  void GetTasks(std::vector<VRefPtr<VTask>>& out) const;

  VTaskID RegisterTask(VTask* task);
  void UnregisterTask(VTaskID id);

 private:
  VTaskMgr() = default;
  mutable std::mutex fMutex;
  std::unordered_map<VTaskID, VTask*> fTasks;
  VTaskID fNextID = 1;
  std::atomic<sLONG> fStamp{0};
  std::atomic<IFiberScheduler*> fScheduler{nullptr};
  std::atomic<const void*> fSchedulerThread{nullptr};
  std::atomic<void (*)()> fWakeHook{nullptr};
};

// Key of the calling thread, the same for every fiber it runs.
const void* CurrentThreadKey();

}  // namespace nexa
