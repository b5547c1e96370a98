#include "platform/fundus/VSyncEvent.h"

#include "platform/fundus/VTaskMgr.h"

namespace nexa {

bool VSyncEvent::Lock(sLONG timeoutMs) {
  std::unique_lock<std::mutex> lock(fMutex);
  return VTaskMgr::Get()->WaitUntil(lock, fCondition, [this] { return fUnlocked; }, timeoutMs);
}

bool VSyncEvent::TryToLock() { return Lock(0); }

void VSyncEvent::Unlock() {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fUnlocked = true;
  }
  fCondition.notify_all();
}

void VSyncEvent::ResetAndLock() {
  std::lock_guard<std::mutex> lock(fMutex);
  fUnlocked = false;
}

bool VSyncEvent::IsUnlocked() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fUnlocked;
}

}  // namespace nexa
