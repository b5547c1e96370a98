#pragma once
#include "platform/fundus/Kernel.h"

class taskuser;

// The record of a language process that is neither ended nor being ended; null otherwise.
taskuser* GetLiveProcessTaskUser(nexa::sLONG processNumber);

// Lends a language process's context to another task for a scope: while it lives, the process's
// record is the current one (the variables, selections and forms looked up are that process's)
// and the process is borrowed, so the scheduler does not resume it. A process being ended is not
// switched to; process 0 switches to no process (the main task's state). The previous record
// comes back at the end of the scope.
class VTaskSwitcher {
 public:
  explicit VTaskSwitcher(nexa::sLONG processNumber);
  ~VTaskSwitcher();
  VTaskSwitcher(const VTaskSwitcher&) = delete;
  VTaskSwitcher& operator=(const VTaskSwitcher&) = delete;

  bool IsSwitched() const { return fSwitched; }

 private:
  nexa::sLONG fProcessNumber;
  taskuser* fPrevious = nullptr;
  bool fSwitched = false;
};
