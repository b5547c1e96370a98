#pragma once
// The debug window's stand-in for a run without one (qzdeskrun --debug-script FILE): the script's
// `break METHOD LINE [if FORMULA] [skip N]` and `catch TEXT` lines are set before the start-up
// method runs; at each stop it prints "stop METHOD LINE REASON" and carries out the next of its
// stepping lines (into, over, out, process, run, run-shift, cursor LINE, next LINE, abort; chain prints
// the call chain, `watch` the standard watch tree of the stopped level and `watch FORMULA` the
// row of that formula with the rows it opens onto, and each goes on with the next). When they run
// out a stop runs on.
#include <deque>
#include <string>
#include <vector>

#include "design/debugger/VDebugStop.h"

class VQzDatabase;

class QzDebugScript : public IDebugWindow {
 public:
  // False, with the error (its line), for a file that cannot be read or a line that is not one.
  bool Load(const std::string& path, std::string& error);
  bool Parse(const std::string& text, std::string& error);
  // Sets the break points and catches in the database's debugger; the ones it cannot are told on
  // standard error.
  void Apply(VQzDatabase* database);
  void RunModalLoop(VDebugStop& stop) override;

 private:
  struct Break {
    std::string method;
    long line = 0;
    std::string condition;
    long skip = 0;
  };
  struct Step {
    std::string command;
    long line = 0;
    std::string text;
  };
  void PrintWatches(VDebugStop& stop, const std::string& formula);
  // Under compiled code, the methods the stopped line calls that run compiled: `into` cannot stop
  // in them, and the script says so.
  void TellCompiledCallees(VDebugStop& stop);
  VQzDatabase* fDatabase = nullptr;
  std::vector<Break> fBreaks;
  std::vector<std::string> fCatches;
  std::deque<Step> fSteps;
};

// The script a run plays at its stops (null: none); it must outlive the run.
void SetDebugScriptAtStart(QzDebugScript* script);
QzDebugScript* GetDebugScriptAtStart();
