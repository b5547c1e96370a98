#include "runtime/YieldHook.h"

namespace {
ProcessYieldHook gYieldHook = nullptr;
}

void SetProcessYieldHook(ProcessYieldHook hook) { gYieldHook = hook; }

void YieldToOtherProcesses() {
  if (gYieldHook) gYieldHook();
}
