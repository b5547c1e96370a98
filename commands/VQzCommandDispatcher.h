#pragma once
// The command dispatcher: language commands registered by number, run with the call record the
// interpreter fills. The built-in commands register at installation.
#include <vector>

#include "language/interpreter/CommandCall.h"

// A command's implementation: reads its parameters from the record, writes its result cell,
// and reports failures as language errors on the record's block.
using CommandProc = void (*)(CommandCall& call);

class VQzCommandDispatcher {
 public:
  static VQzCommandDispatcher& Get();

  // Replaces any implementation registered under the number; null removes it.
  void Register(nexa::sLONG command, CommandProc proc);
  CommandProc Find(nexa::sLONG command) const;
  // Runs the command: the pending language error code afterwards, 0 on success. A command with
  // no implementation raises the language error kErrCommandNotAvailable.
  nexa::sWORD Execute(CommandCall& call);

 private:
  std::vector<CommandProc> fTable;
};


// Connects the dispatcher to the interpreter and registers the built-in commands.
void InstallCommandDispatcher();
