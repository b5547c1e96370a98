#pragma once
// What every run of a method's lines does before each line (CountProcessLine), and the stack room
// its calls measure.
#include <algorithm>
#include <cstddef>

#include "language/interpreter/calcblock.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/processinfo.h"

constexpr nexa::sWORD kProcessAborted = -1000;  // the pending code of an aborted run
extern constinit thread_local unsigned gLinesBeforeClockRead;
// The main loop's replacement for checks of the code that calls it (SetMethodLinesExecutor).
extern MethodLinesExecutor gLinesExecutor;

// True when other processes may have run meanwhile (and changed what the lines read).
inline bool BeforeLine(processinfo* process) {
  if (process) [[likely]]
    return CountProcessLine(process);
  // A run outside any process counts for its thread.
  if (gLinesBeforeClockRead-- != 0) [[likely]]
    return false;
  gLinesBeforeClockRead = kLinesPerClockRead - 1;
  YieldToSchedulerIfDue();
  return true;
}

// The room left on the stack here (or at `here`), measured from a base a run found, and kept as
// the process's lowest room seen as asking the task keeps it.
inline nexa::sLONG FreeStackFromBase(const char* base, processinfo* process,
                                     const char* here = static_cast<const char*>(__builtin_frame_address(0))) {
  const nexa::sLONG free = here < base ? 0 : nexa::sLONG(std::min<size_t>(size_t(here - base), 0x7FFFFFFF));
  if (process && (process->minFreeStack == -1 || free < process->minFreeStack)) [[unlikely]]
    process->minFreeStack = free;
  return free;
}
