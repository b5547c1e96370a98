#pragma once
#include <condition_variable>
#include <mutex>

#include "platform/fundus/Kernel.h"

namespace nexa {

class VTask;

// A lock owned by a task (a fiber or a thread), taken again by its owner without blocking.
// Fibers of one thread exclude each other like threads do.
class VCriticalSection {
 public:
  VCriticalSection() = default;
  VCriticalSection(const VCriticalSection&) = delete;
  VCriticalSection& operator=(const VCriticalSection&) = delete;

  // Time-out in milliseconds, -1 none; false when it passes.
  bool Lock(sLONG timeoutMs = -1);
  bool TryToLock() { return Lock(0); }
  // False when the current task does not hold it.
  bool Unlock();
  bool IsLockedByCurrentTask() const;

 private:
  mutable std::mutex fMutex;
  std::condition_variable fReleased;
  VTask* fOwner = nullptr;
  sLONG fCount = 0;
};

// Holds a critical section for a scope.
class StCriticalSectionLocker {
 public:
  explicit StCriticalSectionLocker(VCriticalSection& section) : fSection(section) { fSection.Lock(); }
  ~StCriticalSectionLocker() { fSection.Unlock(); }
  StCriticalSectionLocker(const StCriticalSectionLocker&) = delete;
  StCriticalSectionLocker& operator=(const StCriticalSectionLocker&) = delete;

 private:
  VCriticalSection& fSection;
};

}  // namespace nexa
