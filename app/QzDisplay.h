#pragma once
// The windows of a run: opens the window server the command line asks for, sets the drawing
// layer up, makes the scheduler wait on the server, shows dialogs as windows when someone can
// answer them (a display, or an event script), plays the event script and writes snapshots.
// Closed in reverse order at the end of the run.
#include <memory>
#include <string>

#include "app/QzCommandLine.h"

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
