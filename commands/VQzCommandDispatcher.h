#pragma once
// The command dispatcher: runs a command number through the command table. Numbers outside
// 1..1312 and those without a command raise error 33; commands whose implementation is not built
// yet raise kErrCommandNotAvailable with a text naming the command.
#include <vector>

#include "language/interpreter/CommandCall.h"

// An implementation that takes precedence over the table for one number (plug-ins, tests).
using CommandProc = void (*)(CommandCall& call);

class VQzCommandDispatcher {
 public:
  static VQzCommandDispatcher& Get();

  // Replaces any override registered under the number; null removes it.
  void Register(nexa::sLONG command, CommandProc proc);
  CommandProc Find(nexa::sLONG command) const;
  // Runs the command; the pending language error code afterwards, 0 on success.
  nexa::sWORD Execute(CommandCall& call);

 private:
  std::vector<CommandProc> fOverrides;
};

// Connects the dispatcher to the interpreter.
void InstallCommandDispatcher();
