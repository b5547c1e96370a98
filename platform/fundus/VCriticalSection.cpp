#include "platform/fundus/VCriticalSection.h"

#include "platform/fundus/VTaskMgr.h"

namespace nexa {

bool VCriticalSection::Lock(sLONG timeoutMs) {
  VTask* self = VTask::GetCurrent();
  std::unique_lock<std::mutex> lock(fMutex);
  if (!VTaskMgr::Get()->WaitUntil(lock, fReleased, [this, self] { return fOwner == nullptr || fOwner == self; },
                                  timeoutMs))
    return false;
  fOwner = self;
  ++fCount;
  return true;
}

bool VCriticalSection::Unlock() {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    if (fOwner != VTask::GetCurrent() || fCount == 0) return false;
    if (--fCount > 0) return true;
    fOwner = nullptr;
  }
  fReleased.notify_all();
  return true;
}

bool VCriticalSection::IsLockedByCurrentTask() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fOwner == VTask::GetCurrent();
}

}  // namespace nexa
