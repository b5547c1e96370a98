#include "platform/fundus/VMessage.h"

#include "platform/fundus/VTask.h"
#include "platform/fundus/VTaskMgr.h"

namespace nexa {

VMessage::VMessage() = default;
VMessage::~VMessage() = default;

void VMessage::ActivateContext(VTask* task) { fTarget.Set(task); }

void VMessage::PostTo(VTask* task) {
  if (!task) return;
  ActivateContext(task);
  task->PostMessage(this);
}

bool VMessage::CanWaitFor(VTask* task) const {
  // A fiber of this thread only executes its messages when the scheduler lets it run.
  return VTaskMgr::Get()->IsCooperative() || task->GetThreadKey() != CurrentThreadKey();
}

bool VMessage::SendTo(VTask* task) { return SendTo(task, -1); }

bool VMessage::WaitExecuted(sLONG timeoutMs) {
  std::unique_lock<std::mutex> lock(fMutex);
  return VTaskMgr::Get()->WaitUntil(lock, fDone, [this] { return fExecuted; }, timeoutMs);
}

bool VMessage::SendTo(VTask* task, sLONG timeoutMs) {
  if (!task) return false;
  if (task == VTask::GetCurrent()) {
    ActivateContext(task);
    Execute();
    return true;
  }
  PostTo(task);
  if (!CanWaitFor(task)) return false;
  std::unique_lock<std::mutex> lock(fMutex);
  return VTaskMgr::Get()->WaitUntil(lock, fDone, [this] { return fExecuted; }, timeoutMs);
}

bool VMessage::PostToAndWaitExecutingMessages(VTask* task) {
  if (!task) return false;
  VTask* self = VTask::GetCurrent();
  if (task == self) return SendTo(task);
  PostTo(task);
  if (!CanWaitFor(task)) return false;
  std::unique_lock<std::mutex> lock(fMutex);
  while (!fExecuted) {
    lock.unlock();
    self->ExecuteMessages();
    lock.lock();
    VTaskMgr::Get()->WaitUntil(lock, fDone, [this, self] { return fExecuted || self->HasPendingMessages(); }, -1);
  }
  return true;
}

void VMessage::Execute() {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    if (fExecuted || fExecuting) return;
    fExecuting = true;
  }
  VRefPtr<VMessage> keep(this);
  DoExecute();
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fExecuting = false;
    fExecuted = true;
  }
  DidExecute();
}

bool VMessage::Cancel() {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    if (fExecuting) return false;
    if (fExecuted) return false;
    fExecuted = true;
  }
  fDone.notify_all();
  return true;
}

bool VMessage::IsExecuted() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fExecuted;
}

}  // namespace nexa
