// Named semaphores: processes exclude each other by taking one, testing it and clearing it. A
// name that begins with "$" is this machine's own.
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VQzSemaphoreList.h"
#include "language/interpreter/calcblock.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::VString;

namespace {

VDBLanguageContext* CallContext(const CommandCall& call) {
  return call.block ? call.block->GetLanguageContext() : nullptr;
}

// The owner of a semaphore taken on the main task is 0, like its process number.
sLONG Owner() { return CurrentProcessNumber() < 0 ? 0 : CurrentProcessNumber(); }

}  // namespace

// Semaphore: name, then the ticks to wait for it; true when it was not obtained.
void Command_143(CommandCall& call, sLONG) {
  VString name;
  GetTextParameter(call, 1, name);
  sLONG ticks = call.parameterCount >= 2 ? GetLongParameter(call, 2) : 0;
  if (GetPendingLanguageErrorCode() != 0) return;
  bool obtained = false;
  if (ticks <= 0) {
    obtained = VQzSemaphore::Try(CallContext(call), name, Owner());
  } else {
    // Ticks to milliseconds in 64 bits: a long wait times 1000 passes 32 bits.
    nexa::sLONG8 milliseconds = nexa::sLONG8(ticks) * 1000 / 60;
    if (milliseconds > 0x7FFFFFFF) milliseconds = 0x7FFFFFFF;
    obtained = VQzSemaphore::Wait(CallContext(call), name, Owner(), sLONG(milliseconds));
  }
  SetBooleanResult(call, !obtained);
}

void Command_144(CommandCall& call, sLONG) {
  VString name;
  GetTextParameter(call, 1, name);
  if (GetPendingLanguageErrorCode() == 0) VQzSemaphore::Clear(CallContext(call), name, Owner());
}

// Test semaphore: true when it exists and a process holds it.
void Command_652(CommandCall& call, sLONG) {
  VString name;
  GetTextParameter(call, 1, name);
  if (GetPendingLanguageErrorCode() != 0) return;
  sLONG owner = -1;
  bool exists = VQzSemaphore::Test(CallContext(call), name, &owner);
  SetBooleanResult(call, exists && owner != 0);
}
