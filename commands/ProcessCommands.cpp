// Commands that start language processes running a project method, find them by name, and
// delay them. A process keeps running while it shows forms.
#include <algorithm>
#include <memory>
#include <vector>

#include "app/base/LanguageProcessTable.h"
#include "app/process/QzLanguageProcess.h"
#include "commands/CommandHandlers.h"
#include "commands/CommandParameters.h"
#include "database/VQzDatabase.h"
#include "forms/input/InputForms.h"
#include "forms/input/VQzEventDispatcher.h"
#include "language/interpreter/IInterpreterContext.h"
#include "language/interpreter/calcblock.h"
#include "platform/fundus/VSystem.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "runtime/VQzScheduler.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr sLONG kLocalProcessKind = 14;  // a name that begins with "$"
constexpr sLONG kProcessKind = 15;
constexpr sLONG kNewProcessOptions = 0x40;
constexpr nexa::sWORD kNoSuchMethod = 21;
constexpr nexa::sLONG kProcessCreationIndex = 96;
// Stack sizes given by methods were sized for another machine; recursion needs far more here,
// and pages are only taken as they are touched.
constexpr size_t kDefaultProcessStack = 64 * 1024 * 1024;

struct NewProcessData {
  VString method;
  std::vector<ValueCell> arguments;  // [0] receives the method's result, unused
  ~NewProcessData() {
    for (ValueCell& cell : arguments) ClearValueCell(&cell);
  }
};

void NewProcessEntry(taskuser* record) {
  std::unique_ptr<NewProcessData> data(static_cast<NewProcessData*>(record->GetEntryData()));
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  if (!data || !database) return;
  if (!record->GetLanguageContext() && !database->InitProcessLanguage(record)) return;
  database->RunProjectMethodByName(record->GetLanguageContext(), data->method, sLONG(data->arguments.size()) - 1,
                                   data->arguments.data());
  // Forms the method left open keep the process alive until they close.
  RunFormWindowsLoop();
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
  auto data = std::make_unique<NewProcessData>();
  data->method = method;
  sLONG last = unique ? call.parameterCount - 1 : call.parameterCount;
  data->arguments.resize(size_t(std::max<sLONG>(last - 3, 0) + 1));
  for (ValueCell& cell : data->arguments) cell.type = VT_UNDEFINED;
  for (sLONG n = 4; n <= last; ++n) CopyParameterValue(call, n, &data->arguments[size_t(n - 3)]);
  sLONG kind = name.GetLength() > 0 && name.GetCPointer()[0] == '$' ? kLocalProcessKind : kProcessKind;
  size_t stack = std::max<size_t>(requested > 0 ? size_t(requested) : 0, kDefaultProcessStack);
  sLONG number = CreateLanguageProcess(NewProcessEntry, name, kind, kind + kNewProcessOptions, stack, data.get());
  if (number < 1) {
    ReportIndexedLanguageError(call.block, kProcessCreationIndex, -108);
    return;
  }
  data.release();  // the process owns it now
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
  // The process sleeps in its event wait: the forms it shows meanwhile get their events in order.
  const nexa::uLONG start = nexa::VSystem::GetCurrentTicks();
  for (;;) {
    const nexa::uLONG waited = nexa::VSystem::GetCurrentTicks() - start;
    if (ticks <= 0 || waited >= nexa::uLONG(ticks)) break;
    nexa::VRefPtr<VQzEvent> event = WaitNextProcessEvent(nexa::uLONG(ticks) - waited, 0xFFFF);
    if (event && !HandleFormWindowEvent(nullptr, event.Get())) event->HandleOnce();
    IdleProcessFormWindows();
  }
}

// Process state.
void Command_330(CommandCall& call, sLONG) {
  sLONG process = GetLongParameter(call, 1);
  SetLongResult(call, process <= 0 ? -100 : GetProcessState(process));
}

// Process number: the process with that name, 0 when none.
void Command_372(CommandCall& call, sLONG) {
  VString name;
  GetTextParameter(call, 1, name);
  SetLongResult(call, FindProcessByName(name));
}
