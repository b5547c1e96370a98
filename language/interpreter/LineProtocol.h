#pragma once
// What every run of a method's lines does before each line: the clock is read every few lines,
// whichever calls they fall in (a line is far shorter than a slice, and a line that runs long, a
// query or a dialog, yields within itself), and a pause asked is taken.
#include "language/interpreter/calcblock.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/processinfo.h"

constexpr unsigned kLinesPerClockRead = 16;
constexpr nexa::sWORD kProcessAborted = -1000;  // the pending code of an aborted run
extern constinit thread_local unsigned gLinesBeforeClockRead;
// The main loop's replacement for checks of the code that calls it (SetMethodLinesExecutor).
extern MethodLinesExecutor gLinesExecutor;

inline void BeforeLine(processinfo* process) {
  if (gLinesBeforeClockRead-- == 0) {
    gLinesBeforeClockRead = kLinesPerClockRead - 1;
    YieldToSchedulerIfDue();
  }
  if (process && process->pauseRequested) PauseIfRequested(process);
}
