#pragma once
// What every run of a method's lines does before each line: the clock is read every few lines,
// whichever calls they fall in (a line is far shorter than a slice, and a line that runs long, a
// query or a dialog, yields within itself), and a pause asked is taken.
#include <algorithm>
#include <cstddef>

#include "language/interpreter/calcblock.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/processinfo.h"

constexpr unsigned kLinesPerClockRead = 16;
constexpr nexa::sWORD kProcessAborted = -1000;  // the pending code of an aborted run
extern constinit thread_local unsigned gLinesBeforeClockRead;
// The main loop's replacement for checks of the code that calls it (SetMethodLinesExecutor).
extern MethodLinesExecutor gLinesExecutor;

// The look a line takes every few lines, or at once when a pause was asked.
inline void CheckBeforeLine(processinfo* process) {
  YieldToSchedulerIfDue();
  if (process && process->pauseRequested) PauseIfRequested(process);
}

// True when other processes may have run meanwhile (and changed what the lines read).
inline bool BeforeLine(processinfo* process) {
  if (process) [[likely]] {
    if (--process->linesBeforeCheck >= 0) [[likely]]
      return false;
    process->linesBeforeCheck = kLinesPerClockRead - 1;
  } else {
    // A run outside any process counts for its thread.
    if (gLinesBeforeClockRead-- != 0) [[likely]]
      return false;
    gLinesBeforeClockRead = kLinesPerClockRead - 1;
  }
  CheckBeforeLine(process);
  return true;
}

// The room left on the stack here, measured from a base a run found, and kept as the process's
// lowest room seen as asking the task keeps it.
inline nexa::sLONG FreeStackFromBase(const char* base, processinfo* process) {
  const char* here = static_cast<const char*>(__builtin_frame_address(0));
  const nexa::sLONG free = here < base ? 0 : nexa::sLONG(std::min<size_t>(size_t(here - base), 0x7FFFFFFF));
  if (process && (process->minFreeStack == -1 || free < process->minFreeStack)) [[unlikely]]
    process->minFreeStack = free;
  return free;
}
