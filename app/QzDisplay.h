#pragma once
// The windows of a run: opens the window server the command line asks for, sets the drawing
// layer up, makes the scheduler wait on the server, shows dialogs as windows when someone can
// answer them (a display, or an event script), plays the event script and writes snapshots.
// Closed in reverse order at the end of the run.
#include <memory>
#include <string>

#include "app/QzCommandLine.h"
#include "app/base/QzEventSource.h"
#include "platform/fenestra/VApplication.h"

class QzDisplay {
 public:
  QzDisplay();
  ~QzDisplay();

  // False, with one line on standard error and the exit status to use, when the run cannot go on:
  // --x11 without a display (2), a bad event script (2).
  bool Open(const QzCommandLine& commandLine, int& exitStatus);
  void Close();
  // Whether the event script stopped on an action that could not be played.
  bool ScriptFailed() const;
  bool IsX11() const;

 private:
  struct State;
  std::unique_ptr<State> fState;
  bool fScriptFailed = false;
};

// The scheduler's wait between rounds: the window server's, which also hands out the window
// events that came (to the modal loops parked meanwhile, VApplication::DispatchWindowEvents).
// Events the program posts itself come first.
class QzWindowServerEventSource : public IQzEventSource {
 public:
  bool GetNextEvent(nexa::uLONG sleepTicks, QzEventRecord& event) override;
  void FlushEvents(nexa::uWORD mask) override;
  void Wake() override;
};

// The modal loops' wait of a run with language processes (VApplication::SetModalWaitHook),
// which Open installs, and whether the loop of a task can run (its process is neither paused,
// nor frozen, nor borrowed).
nexa::VApplication::EModalWait WaitModallyThroughScheduler(const nexa::sLONG& deliveries, nexa::sLONG seen,
                                                           nexa::sLONG timeoutMs);
bool CanModalLoopRun(nexa::VTaskID task);
// Gives a mouse or key event to the process of the task, through its queue
// (VApplication::SetHandToTaskHook, which Open installs); false when the task runs no process.
bool HandWindowEventToProcessOf(nexa::VTaskID task, const nexa::WSEvent& event);
