#include "platform/fundus/VTaskMgr.h"

#include <chrono>
#include <thread>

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
  return id;
}

void VTaskMgr::UnregisterTask(VTaskID id) {
  std::lock_guard<std::mutex> lock(fMutex);
  fTasks.erase(id);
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

void VTaskMgr::FiberStoppedBeingScheduled(VTask* task) {
  if (task) task->AbandonFiber();
}

}  // namespace nexa
