#include "platform/fundus/VTaskMgr.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

#include <poll.h>

#include "platform/fundus/VSystem.h"

namespace nexa {

VTaskMgr* VTaskMgr::Get() {
  // Never destroyed: tasks may unregister during the program's exit.
  static VTaskMgr* manager = new VTaskMgr();
  return manager;
}

VTaskID VTaskMgr::RegisterTask(VTask* task) {
  std::lock_guard<std::mutex> lock(fMutex);
  VTaskID id = fNextID++;
  fTasks[id] = task;
  ++fStamp;
  return id;
}

sLONG VTaskMgr::GetTaskCount() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return sLONG(fTasks.size());
}

void VTaskMgr::GetTasks(std::vector<VRefPtr<VTask>>& out) const {
  out.clear();
  std::lock_guard<std::mutex> lock(fMutex);
  for (const auto& [id, task] : fTasks) {
    // A task whose last reference is going is on its way out of the registry.
    if (task->GetRefCount() <= 0) continue;
    out.emplace_back(task);
  }
}

void VTaskMgr::UnregisterTask(VTaskID id) {
  std::lock_guard<std::mutex> lock(fMutex);
  fTasks.erase(id);
  ++fStamp;
}

VTask* VTaskMgr::RetainTaskByID(VTaskID id) const {
  std::lock_guard<std::mutex> lock(fMutex);
  auto it = fTasks.find(id);
  if (it == fTasks.end() || it->second->GetRefCount() <= 0) return nullptr;
  it->second->Retain();
  return it->second;
}

void VTaskMgr::SetFiberScheduler(IFiberScheduler* scheduler) {
  std::lock_guard<std::mutex> lock(fMutex);
  if (scheduler) scheduler->Retain();
  IFiberScheduler* previous = fScheduler.exchange(scheduler, std::memory_order_acq_rel);
  fSchedulerThread.store(scheduler ? CurrentThreadKey() : nullptr);
  if (previous) previous->Release();
}

IFiberScheduler* VTaskMgr::RetainFiberScheduler() const {
  std::lock_guard<std::mutex> lock(fMutex);
  IFiberScheduler* scheduler = fScheduler.load(std::memory_order_acquire);
  if (scheduler) scheduler->Retain();
  return scheduler;
}

void VTaskMgr::SetMessageWakeHook(void (*hook)()) { fWakeHook.store(hook); }

void VTaskMgr::WakeForMessage() const {
  if (auto hook = fWakeHook.load()) hook();
}

bool VTaskMgr::IsCooperative() const {
  return fScheduler.load(std::memory_order_acquire) && fSchedulerThread.load() == CurrentThreadKey();
}

bool VTaskMgr::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                         const std::function<bool()>& ready, sLONG timeoutMs) const {
  if (ready()) return true;
  if (timeoutMs == 0) return false;
  if (!IsCooperative()) {
    if (timeoutMs < 0) {
      condition.wait(lock, ready);
      return true;
    }
    return condition.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
  }
  // Fibers of this thread may be the ones to satisfy the condition: let them run.
  uLONG start = VSystem::GetTickCount();
  while (!ready()) {
    if (timeoutMs > 0 && VSystem::GetTickCount() - start >= uLONG(timeoutMs)) return false;
    lock.unlock();
    GetFiberScheduler()->Yield();
    std::this_thread::yield();
    lock.lock();
  }
  return true;
}

int VTaskMgr::PollDescriptor(int fd, short events, sLONG timeoutMs, short* outEvents) const {
  pollfd one{fd, events, 0};
  int ready = ::poll(&one, 1, 0);
  IFiberScheduler* scheduler = GetFiberScheduler();
  bool fiber = IsCooperative() && scheduler && VTask::GetCurrent() != VTask::GetMain();
  if (ready == 0 && timeoutMs != 0 && !fiber) {
    do {
      ready = ::poll(&one, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR && timeoutMs < 0);
  }
  if (ready != 0 || timeoutMs == 0 || !fiber) {
    if (outEvents) *outEvents = one.revents;
    return ready;
  }
  struct Waiting {
    std::atomic<sLONG> done{0};
    pollfd descriptor;
    int result = 0;
    int error = 0;
  };
  static_assert(sizeof(std::atomic<sLONG>) == sizeof(sLONG));
  auto waiting = std::make_shared<Waiting>();
  waiting->descriptor = one;
  std::thread waiter([waiting, timeoutMs, this] {
    waiting->result = ::poll(&waiting->descriptor, 1, timeoutMs);
    waiting->error = errno;
    waiting->done.store(1, std::memory_order_release);
    WakeForMessage();
  });
  const sLONG* flag = reinterpret_cast<const sLONG*>(&waiting->done);
  while (!waiting->done.load(std::memory_order_acquire)) {
    auto before = std::chrono::steady_clock::now();
    scheduler->WaitWhileEqualFor(flag, 0, 1000);
    // A fiber without a process record is not parked: give the others a turn.
    if (!waiting->done.load(std::memory_order_acquire) &&
        std::chrono::steady_clock::now() - before < std::chrono::milliseconds(1))
      scheduler->Yield();
  }
  waiter.join();
  if (outEvents) *outEvents = waiting->descriptor.revents;
  errno = waiting->error;
  return waiting->result;
}

void VTaskMgr::FiberStoppedBeingScheduled(VTask* task) {
  if (task) task->AbandonFiber();
}

}  // namespace nexa
