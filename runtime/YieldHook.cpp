#include "runtime/YieldHook.h"

#include "platform/fundus/VTask.h"
#include "runtime/QzProcessAPI.h"

namespace {
ProcessYieldHook gYieldHook = nullptr;
}

void SetProcessYieldHook(ProcessYieldHook hook) { gYieldHook = hook; }

void YieldToOtherProcesses() {
  if (gYieldHook) {
    gYieldHook();
  } else {
    nexa::VTask::Yield();
  }
}

bool IsYieldToOtherProcessesDue() { return gYieldHook || IsSchedulerYieldDue(); }

void YieldToOtherProcessesIfDue() {
  if (gYieldHook)
    gYieldHook();
  else
    YieldToSchedulerIfDue();
}
