#include "commands/VQzCommandDispatcher.h"

#include "commands/BuiltinCommands.h"
#include "language/interpreter/calcblock.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;

VQzCommandDispatcher& VQzCommandDispatcher::Get() {
  static VQzCommandDispatcher dispatcher;
  return dispatcher;
}

void VQzCommandDispatcher::Register(sLONG command, CommandProc proc) {
  if (command < 0) return;
  if (sLONG(fTable.size()) <= command) fTable.resize(size_t(command) + 1, nullptr);
  fTable[size_t(command)] = proc;
}

CommandProc VQzCommandDispatcher::Find(sLONG command) const {
  return command >= 0 && command < sLONG(fTable.size()) ? fTable[size_t(command)] : nullptr;
}

sWORD VQzCommandDispatcher::Execute(CommandCall& call) {
  CommandProc proc = Find(call.command);
  if (!proc) {
    RaiseLanguageError(call.block, kErrCommandNotAvailable);
    return GetPendingLanguageErrorCode();
  }
  proc(call);
  return GetPendingLanguageErrorCode();
}

namespace {

sWORD ExecuteThroughDispatcher(CommandCall& call) { return VQzCommandDispatcher::Get().Execute(call); }

}  // namespace

void InstallCommandDispatcher() {
  RegisterBuiltinCommands(VQzCommandDispatcher::Get());
  SetCommandExecutor(ExecuteThroughDispatcher);
}
