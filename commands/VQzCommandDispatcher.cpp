#include "commands/VQzCommandDispatcher.h"

#include <string>

#include "app/base/taskuser.h"
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/CommandTable.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/calcblock.h"
#include "platform/fundus/VTask.h"
#include "platform/pictor/VPictureCodec.h"
#include "runtime/VErrorQz_generic.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

// The reason a trace asked by the language gives the debugger.
constexpr sLONG kTraceReasonCommand = 1;

// Names the command as methods write it, with its number.
void RaiseNotAvailable(const CommandCall& call) {
  nexa::VString name;
  GetCommandName(call.command, name);
  nexa::VString action("Command ");
  action.AppendLong(call.command).AppendCString(": ").AppendString(name);
  if (!call.block) {
    SetPendingLanguageErrorCode(kErrCommandNotAvailable);
    return;
  }
  nexa::VTask::GetCurrent()->PushRetainedError(
      new VErrorQz_generic(kErrCommandNotAvailable, action, nexa::VString(), nexa::VString()));
  SetPendingLanguageErrorCode(call.block->CheckPushedError());
}

void RunTableEntry(CommandCall& call) {
  const CommandTableEntry* entry = GetCommandTableEntry(call.command);
  if (!entry) {
    RaiseCallError(kCmdErrNoSuchCommand, call);
    return;
  }
  switch (entry->form) {
    case kCommandRefused:
      RaiseCallError(kCmdErrNoSuchCommand, call);
      break;
    case kCommandNoOperation:
      break;
    case kCommandInline:
      if (IsInlineCommandBuilt(call.command))
        RunInlineCommand(call);
      else
        RaiseNotAvailable(call);
      break;
    case kCommandHandler:
      if (CommandHandler handler = GetCommandHandler(call.command))
        handler(call, entry->selector);
      else
        RaiseNotAvailable(call);
      break;
  }
}

}  // namespace

VQzCommandDispatcher& VQzCommandDispatcher::Get() {
  static VQzCommandDispatcher dispatcher;
  return dispatcher;
}

void VQzCommandDispatcher::Register(sLONG command, CommandProc proc) {
  if (command < 0) return;
  if (sLONG(fOverrides.size()) <= command) fOverrides.resize(size_t(command) + 1, nullptr);
  fOverrides[size_t(command)] = proc;
}

CommandProc VQzCommandDispatcher::Find(sLONG command) const {
  return command >= 0 && command < sLONG(fOverrides.size()) ? fOverrides[size_t(command)] : nullptr;
}

sWORD VQzCommandDispatcher::Execute(CommandCall& call) {
  SetPendingLanguageErrorCode(0);
  if (CommandProc proc = Find(call.command))
    proc(call);
  else
    RunTableEntry(call);
  // An error the command left on the task's stack is its failure, reported at its own line (to
  // the error method, or shown), whether or not the command also stored its code.
  if (call.block && nexa::VTask::GetCurrent()->GetLastError() != nexa::VE_OK)
    SetPendingLanguageErrorCode(call.block->CheckPushedError());
  return GetPendingLanguageErrorCode();
}

bool IsInlineCommandBuilt(sLONG command) {
  switch (command) {
    case 156: case 157: case 158: case 175: case 181:
    case 214: case 215: case 671: case 692:
      return true;
    default:
      return false;
  }
}

void RunInlineCommand(CommandCall& call) {
  VDBLanguageContext* context = call.block ? call.block->GetLanguageContext() : nullptr;
  switch (call.command) {
    case 156:
      // The process stops as an abort asked from outside stops it: callers too, no error method.
      if (context) context->AbortExecution(false);
      break;
    case 157:
      if (context) context->StartTracing(kTraceReasonCommand, nullptr);
      break;
    case 158:
      if (context) {
        context->HideDebugWindow();
        context->StopTracing();
      }
      break;
    case 175:
    case 181:
      if (taskuser* process = GetCurrentTaskUser()) process->SetProgressHidden(call.command == 175);
      break;
    case 214:
    case 215:
      // Written straight into the cell, whatever it held.
      if (call.result) {
        DisposeValueCellContent(call.result);
        call.result->type = VT_BOOLEAN;
        call.result->u.boolean = call.command == 214 ? 1 : 0;
      }
      break;
    case 671: PictureToBlobCommand(call, nexa::VString(nexa::sCodec_gif)); break;
    case 692: PictureToBlobCommand(call, nexa::VString()); break;
    default:
      break;
  }
}

namespace {

sWORD ExecuteThroughDispatcher(CommandCall& call) { return VQzCommandDispatcher::Get().Execute(call); }

}  // namespace

void InstallCommandDispatcher() { SetCommandExecutor(ExecuteThroughDispatcher); }
