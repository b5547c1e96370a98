// Commands that start language processes running a project method, find them by name, delay,
// pause, hide and show them, and move variables between them. A process keeps running while it
// shows forms.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "language/interpreter/DebugHooks.h"
#include "app/base/LanguageProcessTable.h"
#include "app/base/VWindowStack.h"
#include "app/process/QzLanguageProcess.h"
#include "commands/ClientOfServerCommands.h"
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "database/IQzRemoteEngine.h"
#include "database/VQzDatabase.h"
#include "forms/input/InputForms.h"
#include "forms/input/LanguageProcessStart.h"
#include "forms/input/VQzEventDispatcher.h"
#include "language/interpreter/IInterpreterContext.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/values/VDataSource.h"
#include "network/protocol/QzServiceRequestIDs.h"
#include "network/protocol/QzTransport.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VStream.h"
#include "platform/fundus/VSystem.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "runtime/VQzScheduler.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr nexa::sWORD kNoSuchMethod = 21;
constexpr nexa::sLONG kProcessCreationIndex = 96;

struct NewProcessData {
  VString method;
  bool trace = false;  // the debugger asked to trace the next new process
  std::vector<ValueCell> arguments;  // [0] receives the method's result, unused
  ~NewProcessData() {
    for (ValueCell& cell : arguments) ClearValueCell(&cell);
  }
};

void RunNewProcessMethod(NewProcessData& data, taskuser& record, VQzDatabase& database) {
  if (data.trace) record.GetLanguageContext()->StartTracing(0, nullptr);
  database.RunProjectMethodByName(record.GetLanguageContext(), data.method, sLONG(data.arguments.size()) - 1,
                                  data.arguments.data());
}

// Names compare ignoring case; 0 when no running process has the name. The table of language
// processes is read, not the scheduler's records, whose record of the calling process is only
// brought up to date when it gives way.
sLONG FindProcessByName(VString name) {
  name.ToUpperCase();
  const LanguageProcessTable& table = LanguageProcessTable::Get();
  for (nexa::sWORD i = 0; i < table.GetCount(); ++i) {
    taskuser* record = table.GetAt(i);
    if (!record || record->GetProcessNumber() <= 0) continue;
    VString other = record->GetName();
    other.ToUpperCase();
    if (other.EqualToStringRaw(name)) return record->GetProcessNumber();
  }
  return 0;
}

}  // namespace

// New process: method, stack size, process name, then the method's parameters; a last `*` asks
// for one process of that name only.
void Command_317(CommandCall& call, sLONG) {
  SetLongResult(call, 0);
  VString method, name;
  GetTextParameter(call, 1, method);
  sLONG requested = call.parameterCount >= 2 ? GetLongParameter(call, 2) : 0;
  if (call.parameterCount >= 3) GetTextParameter(call, 3, name);
  if (GetPendingLanguageErrorCode() != 0) return;
  bool unique = call.parameterCount >= 4 && IsStarParameter(call, call.parameterCount);
  if (unique) {
    if (sLONG existing = FindProcessByName(name)) return SetLongResult(call, existing);
  }
  IInterpreterContext* context = call.block ? call.block->GetInterpreterContext() : nullptr;
  if (!context || !context->HasProjectMethod(method)) {
    VString text("The method \"");
    text.AppendString(method).AppendCString("\" does not exist");
    return RaiseCallErrorWithText(kNoSuchMethod, call, text);
  }
  auto data = std::make_shared<NewProcessData>();
  data->trace = TakeTraceNextNewProcess();
  data->method = method;
  sLONG last = unique ? call.parameterCount - 1 : call.parameterCount;
  data->arguments.resize(size_t(std::max<sLONG>(last - 3, 0) + 1));
  for (ValueCell& cell : data->arguments) cell.type = VT_UNDEFINED;
  for (sLONG n = 4; n <= last; ++n) CopyParameterValue(call, n, &data->arguments[size_t(n - 3)]);
  sLONG kind = ProcessKindForName(name);
  size_t stack = std::max<size_t>(requested > 0 ? size_t(requested) : 0, kLanguageProcessStack);
  sLONG number = StartLanguageProcess(name, kind, kind + kNewProcessOptions, stack,
                                      [data = std::move(data)](taskuser& record, VQzDatabase& database) {
                                        RunNewProcessMethod(*data, record, database);
                                      });
  if (number < 1) {
    ReportIndexedLanguageError(call.block, kProcessCreationIndex, -108);
    return;
  }
  SetLongResult(call, number);
}

// Current process.
void Command_322(CommandCall& call, sLONG) { SetLongResult(call, CurrentProcessNumber()); }

// Delay process: the process and the delay in ticks; the current process gives way at once.
void Command_323(CommandCall& call, sLONG) {
  sLONG process = GetLongParameter(call, 1);
  sLONG ticks = GetLongParameter(call, 2);
  if (GetPendingLanguageErrorCode() != 0) return;
  if (process <= 0 || !ProcessExists(process)) return;
  if (process != CurrentProcessNumber()) return DelayProcess(process, ticks);
  if (!VQzScheduler::GetCurrentProcessRecord()) {
    DelayProcess(process, ticks);
    YieldToScheduler();
    return;
  }
  // No delay still gives the other processes their turn.
  if (ticks <= 0) return YieldToScheduler();
  // The process sleeps in its event wait: the forms it shows meanwhile get their events in order.
  processinfo* record = VQzScheduler::GetCurrentProcessRecord();
  struct Delaying {
    processinfo* record;
    ~Delaying() { record->delaying = false; }
  } delaying{record};
  record->delaying = true;
  const nexa::uLONG start = nexa::VSystem::GetCurrentTicks();
  // An abort (a quit's, or another process's) wakes the sleeper within a few ticks rather than at
  // the delay's end: quitting closes the database once the processes have ended.
  constexpr nexa::uLONG kAbortLookTicks = 15;
  taskuser* self = GetCurrentTaskUser();
  IInterpreterContext* context = call.block ? call.block->GetInterpreterContext() : nullptr;
  for (;;) {
    const nexa::uLONG waited = nexa::VSystem::GetCurrentTicks() - start;
    if (ticks <= 0 || waited >= nexa::uLONG(ticks)) break;
    if ((self && self->IsAbortRequested()) || (context && context->IsAborting())) break;
    nexa::VRefPtr<VQzEvent> event =
        WaitNextProcessEvent(std::min(nexa::uLONG(ticks) - waited, kAbortLookTicks), 0xFFFF);
    if (event && !HandleFormWindowEvent(nullptr, event.Get())) event->HandleOnce();
    IdleProcessFormWindows();
  }
}

// Process state.
void Command_330(CommandCall& call, sLONG) {
  sLONG process = GetLongParameter(call, 1);
  SetLongResult(call, process <= 0 ? -100 : GetLanguageProcessState(process));
}

// Process number: the process with that name, 0 when none.
void Command_372(CommandCall& call, sLONG) {
  VString name;
  GetTextParameter(call, 1, name);
  SetLongResult(call, FindProcessByName(name));
}

namespace {

// Origins of processes the language does not count as the user's own.
constexpr sLONG kUncountedOrigins[] = {-31, -25, -15};
constexpr nexa::sLONG kHideWindowsIndex = 101;
constexpr nexa::sWORD kNoVariable = -1;
constexpr uint8_t kProcessAnyValueType = 12;

taskuser* ProcessRecord(sLONG process) {
  return process > 0 ? LanguageProcessTable::Get().FindByProcessNumber(process) : nullptr;
}

// Copies between this process's parameters and the variables of another: pairs from parameter
// 2, the other process's variable first. `intoOther` writes the second of each pair into the
// first; otherwise the first is read into the second.
void TransferProcessVariables(CommandCall& call, bool intoOther) {
  sLONG process = GetLongParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  taskuser* record = ProcessRecord(process);
  VDBLanguageContext* other = record ? record->GetLanguageContext() : nullptr;
  if (!other) return;  // no such local process: nothing to copy
  nexa::VRefPtr<VDBLanguageContext> keep(other);
  for (sLONG n = 2; n + 1 <= call.parameterCount; n += 2) {
    DataSourceRef remote(NewVariableDataSourceForParameter(call, n, other));
    DataSourceRef local(GetParameterDataSource(call, n + 1, intoOther));
    nexa::sWORD code = kNoVariable;
    if (remote && local) {
      VDataSource* from = intoOther ? local.fSource : remote.fSource;
      VDataSource* to = intoOther ? remote.fSource : local.fSource;
      // The value read is the source's own: the target gets a copy of it.
      ValueCell read, copy;
      copy.type = VT_UNDEFINED;
      code = from->GetValue(&read);
      if (code == kValueOK && !CopyValueCell(&read, &copy)) code = kCmdErrMemory;
      if (code == kValueOK) code = to->SetValue(&copy, kDataSourceConvert | kDataSourceTake);
      ClearValueCell(&copy);
    }
    if (!RaiseCommandError(call.block, code, kProcessAnyValueType, true)) return;
  }
}

// The windows of a process: those on its window stack (its own and its forms'), bottom first.
std::vector<nexa::VWindow> ProcessWindows(sLONG process) {
  std::vector<nexa::VWindow> windows;
  if (process > 0 && ProcessExists(process))
    for (const VWindowStack::Entry& entry : VWindowStack::OfProcess(process).GetEntries()) windows.push_back(entry.window);
  return windows;
}

}  // namespace

// Pause process: another process stops at its next turn; the calling one stops now.
void Command_319(CommandCall& call, sLONG) {
  sLONG process = GetLongParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0 || process <= 0 || !ProcessExists(process)) return;
  const bool itself = process == CurrentProcessNumber();
  PauseProcess(process);
  if (processinfo* record = itself ? VQzScheduler::GetCurrentProcessRecord() : nullptr) record->pausedItself = true;
  if (itself) YieldToScheduler();
}

// Resume process; a negative number keeps the process's delay.
void Command_320(CommandCall& call, sLONG) {
  sLONG process = GetLongParameter(call, 1);
  if (GetPendingLanguageErrorCode() == 0) ResumeProcess(process);
}

// Hide process: its windows; the main task and the first process are never hidden.
void Command_324(CommandCall& call, sLONG) {
  sLONG process = GetLongParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0 || process < 2 || !ProcessExists(process)) return;
  VQzLegacyGlobals::SetMemError(0);
  HideProcessWindows(process);
  if (nexa::sWORD error = VQzLegacyGlobals::GetMemError()) {
    ReportIndexedLanguageError(call.block, kHideWindowsIndex, error);
    return;
  }
  for (nexa::VWindow& window : ProcessWindows(process)) window.Hide();
}

void Command_325(CommandCall& call, sLONG) {
  sLONG process = GetLongParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0 || process <= 0 || !ProcessExists(process)) return;
  ShowProcessWindows(process);
  for (nexa::VWindow& window : ProcessWindows(process)) window.Show();
}

// Bring process to front: its windows above the others, in their order; not while it is hidden.
void Command_326(CommandCall& call, sLONG) {
  sLONG process = GetLongParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0 || process <= 0 || !ProcessExists(process)) return;
  if (BringProcessToFront(process) != 0) return;
  for (nexa::VWindow& window : ProcessWindows(process))
    if (window.IsVisible()) window.Raise();
}

// Front window process: the owner of the front window (with a parameter, of the front document
// window); -1 without one.
void Command_327(CommandCall& call, sLONG) {
  std::vector<nexa::VWindow> windows;
  nexa::VWindowMgr::Get()->GetWindows(windows);
  const bool documentOnly = call.parameterCount >= 1;
  sLONG owner = -1;
  for (const nexa::VWindow& window : windows) {
    if (documentOnly && window.GetKind() != nexa::EWindowKind::Document && window.GetKind() != nexa::EWindowKind::Dialog)
      continue;
    for (sLONG process = 1; owner < 0 && process <= GetHighestProcessNumber(); ++process)
      if (ProcessExists(process) && VWindowStack::OfProcess(process).ContainsWindow(window)) owner = process;
    break;
  }
  SetLongResult(call, owner);
}

// Count processes: the slots of the scheduler but the main task's.
void Command_335(CommandCall& call, sLONG) { SetLongResult(call, GetHighestProcessNumber()); }

// Process properties: process; name, state, time; then optionally visible, unique id, origin.
void Command_336(CommandCall& call, sLONG) {
  sLONG process = GetLongParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  bool known = process > 0 && process <= GetHighestProcessNumber();
  taskuser* record = known ? ProcessRecord(process) : nullptr;
  SetTextParameter(call, 2, record ? record->GetName() : VString());
  SetLongParameter(call, 3, known ? GetLanguageProcessState(process) : -100);
  if (known) SetLongParameter(call, 4, GetProcessTicks(process, nullptr));
  if (call.parameterCount >= 5) SetBooleanParameter(call, 5, known && ProcessExists(process) && !IsProcessHidden(process));
  if (call.parameterCount >= 6) SetLongParameter(call, 6, record ? record->GetSerial() : 0);
  if (call.parameterCount >= 7) SetLongParameter(call, 7, record ? record->GetKind() : 0);
}

namespace {

// A count the server answers to request `id`, 16 or 32 bits wide, as the result. A server that
// does not answer raises its refusal, or the lost connection.
void SetServerCountResult(CommandCall& call, IQzRemoteEngine& server, nexa::sWORD id, bool wide) {
  sLONG count = 0;
  nexa::sWORD status = 0;
  auto read = [&](nexa::VStream* in) { count = wide ? in->GetLong() : in->GetWord(); };
  if (server.Request(id, nullptr, read, &status) != nexa::VE_OK) {
    RaiseCallError(status != 0 ? status : kQzStatus_ConnectionBroken, call);
    return;
  }
  SetLongResult(call, count);
}

}  // namespace

// Count user processes: the processes but those the program runs for itself; on a client of a
// server, the server's, as the server counts them.
void Command_343(CommandCall& call, sLONG) {
  if (IQzRemoteEngine* server = GetCallServer(call)) {
    SetServerCountResult(call, *server, kQzRequest_ProcessCount, false);
    return;
  }
  const LanguageProcessTable& table = LanguageProcessTable::Get();
  sLONG count = 0;
  for (nexa::sWORD i = 0; i < table.GetCount(); ++i) {
    taskuser* record = table.GetAt(i);
    if (!record || record->GetProcessNumber() <= 0) continue;
    const sLONG kind = record->GetKind();
    if (std::find(std::begin(kUncountedOrigins), std::end(kUncountedOrigins), kind) == std::end(kUncountedOrigins))
      ++count;
  }
  SetLongResult(call, count);
}

// Count users: the users connected to the server this program is a client of, as the server
// counts them; a program that is not a client is its only user.
void Command_342(CommandCall& call, sLONG) {
  if (IQzRemoteEngine* server = GetCallServer(call))
    SetServerCountResult(call, *server, kQzRequest_ClientCount, true);
  else
    SetLongResult(call, 1);
}

// Set process variables (and its newer name): process; then pairs (its variable, value here).
void Command_370(CommandCall& call, sLONG) { TransferProcessVariables(call, true); }

// Get process variables: process; then pairs (its variable, variable here).
void Command_371(CommandCall& call, sLONG) { TransferProcessVariables(call, false); }

// New process on server: on a client of a server, a process of the server; without a server, a
// process of this program as New process makes.
void Command_373(CommandCall& call, sLONG selector) {
  if (!StartProcessOnServer(call)) Command_317(call, selector);
}

// Process aborted: the flag on which the process's waits end.
void Command_672(CommandCall& call, sLONG) {
  taskuser* record = GetCurrentTaskUser();
  SetBooleanResult(call, record && record->IsAbortRequested());
}
