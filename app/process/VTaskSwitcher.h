#pragma once
#include "platform/fundus/Kernel.h"

// Lends a language process's context to another task for a scope: while it lives, the process
// is borrowed and the scheduler does not resume it.
class VTaskSwitcher {
 public:
  explicit VTaskSwitcher(nexa::sLONG processNumber);
  ~VTaskSwitcher();
  VTaskSwitcher(const VTaskSwitcher&) = delete;
  VTaskSwitcher& operator=(const VTaskSwitcher&) = delete;

 private:
  nexa::sLONG fProcessNumber;
};
