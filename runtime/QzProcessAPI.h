#pragma once
// The process API: processes by number. A number below 0 or beyond the table, or an empty slot,
// gives the neutral result and changes nothing.
#include <atomic>

#include "platform/fundus/VString.h"
#include "platform/fundus/VSyncEvent.h"
#include "platform/fundus/VTask.h"
#include "runtime/processinfo.h"

class taskuser;

// The kind of a language process's task; its kind data is the process number.
constexpr nexa::OsType kQzProcessTaskKind = nexa::MakeOsType('q', 'z', 'u', 't');

// 0 on the main task, the number of a process task, -1 for any other task.
nexa::sLONG CurrentProcessNumber();
nexa::sLONG ProcessNumberOfTask(nexa::VTask* task);
nexa::VTask* ProcessTask(nexa::sLONG n);
bool ProcessExists(nexa::sLONG n);
nexa::sLONG GetHighestProcessNumber();  // slots - 1

// A new process in the lowest free slot from 1 up; its number, or -1.
nexa::sLONG NewProcess(const nexa::VString& name, QzProcessProc procedure, nexa::sLONG sliceUnits, size_t stackSize,
                       nexa::uWORD resFile, void* data);
void SchedulerRound(bool pollEvents, bool runTaskMessages);
// Whether a process other than the running one is in the middle of its work (it yielded while
// running, rather than waiting for an event, a delay, a value or input).
bool IsAnotherProcessBusy();
// Whether every process is over, paused, or waits for an event or a value not yet set (not a
// delay or input), the running one too (one that yielded in the middle of its work does not):
// until someone acts, none of them runs. False without a scheduler.
bool AreAllProcessesWaitingForEvents();
void YieldToSchedulerIfDue();
// Whether YieldToSchedulerIfDue would yield now; true without a scheduler.
bool IsSchedulerYieldDue();
void YieldToScheduler();
void EnterExclusiveSection(bool end);

// -100 outside the table, -1 empty slot, 5 paused, 2 event wait, 6 event wait while hidden,
// 3 I/O wait, 4 value wait, 1 delayed, 0 running or ready.
nexa::sLONG GetProcessState(nexa::sLONG n);
// The state the language's process state command answers: 5 paused by itself, 2 paused by
// another process (6 when hidden), 1 delayed (also while waiting out its delay in its event
// wait), otherwise as GetProcessState.
nexa::sLONG GetLanguageProcessState(nexa::sLONG n);
nexa::sLONG PauseProcess(nexa::sLONG n);  // the number of slots
void RequestProcessPause(nexa::sLONG n);
void PauseIfRequested();
// The same for the running process's record, found once by a caller that asks often.
void PauseIfRequested(processinfo* current);

// Counts the scheduler's yields (YieldToScheduler, and YieldToSchedulerIfDue when due): a run
// that keeps what it found across lines knows by it whether other processes, or messages, may
// have run since.
extern std::atomic<nexa::uLONG8> gSchedulerYields;

// Lines a language run takes between looks at the clock: a line is far shorter than a slice, and
// a line that runs long (a query, a dialog) yields within itself.
constexpr nexa::sLONG kLinesPerClockRead = 16;
// Before each line a language run of the process takes: every few lines, whichever methods they
// fall in, or at the next line once a pause was asked (RequestProcessPause), the clock is looked
// at and a pause asked is taken. True when it looked (other processes may have run meanwhile).
inline bool CountProcessLine(processinfo* process) {
  if (--process->linesBeforeCheck >= 0) [[likely]]
    return false;
  process->linesBeforeCheck = kLinesPerClockRead - 1;
  YieldToSchedulerIfDue();
  if (process->pauseRequested) PauseIfRequested(process);
  return true;
}
// Clears the pause and the delay (unless in a value wait); -n resumes n keeping its delay.
void ResumeProcess(nexa::sLONG n);
void DelayProcess(nexa::sLONG n, nexa::sLONG ticks);
processinfo* SetCurrentIOWait(nexa::sLONG* counter);
void SetCurrentValueWait(const nexa::sLONG* value, nexa::sLONG reference);
void AbortProcessIOWait(nexa::sLONG n);  // writes -10052 into the counter

// The design process: the one process where the design tools (the explorer, its lists, the
// editors) run; other processes post their changes to it. -1 when there is none.
nexa::sLONG GetDesignProcessNumber();
void SetDesignProcessNumber(nexa::sLONG n);

void HideProcessWindows(nexa::sLONG n);
void ShowProcessWindows(nexa::sLONG n);
bool IsProcessHidden(nexa::sLONG n);
nexa::sLONG BringProcessToFront(nexa::sLONG n);  // 0 when done or nothing to do
void DisposeProcess(nexa::sLONG n);
// Run on a process's own task when its procedure has returned, before its task ends (the
// layers above give back what the process held). At most a few, each added once.
using QzProcessEndHook = void (*)();
void AddProcessEndHook(QzProcessEndHook hook);
void RunProcessEndHooks();
// The current process ends because it was asked to stop (what it left unfinished is dropped, not
// completed): noted while its language record still says so, for the end hooks that run after.
void NoteProcessStopped();
bool IsProcessStopped();

taskuser* GetProcessTaskUser(nexa::sLONG n);
taskuser* GetTaskTaskUser(nexa::VTask* task);
nexa::sLONG GetProcessSerial(nexa::sLONG n);
void AdjustProcessBorrowCount(nexa::sLONG n, bool up);

// Total ticks; *recent -2: receives the recent ticks; -1: nothing; else receives and resets them.
nexa::sLONG GetProcessTicks(nexa::sLONG n, nexa::sLONG* recent);
nexa::sLONG GetTotalProcessTicks();
nexa::sLONG GetProcessRunTicks(nexa::sLONG n);
nexa::sLONG GetProcessMinFreeStack(nexa::sLONG n);
nexa::sLONG GetCurrentFreeStackSize();
// The same, with the running process's record (null: none) found once by a caller that asks often.
nexa::sLONG GetCurrentFreeStackSize(processinfo* current);
processinfo* SuspendProcessDrawing(nexa::sLONG n, bool end);
void SetSchedulerSyncEvent(nexa::VSyncEvent* event);
