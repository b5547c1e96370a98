#pragma once
#include <condition_variable>
#include <mutex>

#include "platform/fundus/VObject.h"

namespace nexa {

// An event that lets waiters through once it is unlocked and stays so until reset. It starts
// locked. Waits on the scheduler's thread let the other fibers run.
class VSyncEvent : public VRefCountable {
 public:
  VSyncEvent() = default;

  // Waits until the event is unlocked (time-out in milliseconds, -1 none); false on time-out.
  bool Lock(sLONG timeoutMs = -1);
  // Does not wait.
  bool TryToLock();
  void Unlock();
  void ResetAndLock();
  bool IsUnlocked() const;

 protected:
  ~VSyncEvent() override = default;

 private:
  mutable std::mutex fMutex;
  std::condition_variable fCondition;
  bool fUnlocked = false;
};

}  // namespace nexa
