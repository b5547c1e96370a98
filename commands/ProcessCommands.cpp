// Processes started from methods: each runs a project method in a language process of its own,
// beside the others under the scheduler, and keeps running while it shows forms.
#include <memory>
#include <vector>

#include "app/base/taskuser.h"
#include "app/process/QzLanguageProcess.h"
#include "commands/CommandHandlers.h"
#include "commands/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "database/VQzDatabase.h"
#include "forms/input/InputForms.h"
#include "forms/input/VQzEventDispatcher.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/VSystem.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "runtime/VQzScheduler.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr size_t kDefaultProcessStack = 512 * 1024;

// What the new process runs: the method and its arguments (owned until the method has them).
struct NewProcessData {
  nexa::VRefPtr<VQzDatabase> database;
  VString method;
  std::vector<ValueCell> arguments;
  ~NewProcessData() {
    for (ValueCell& cell : arguments) ClearValueCell(&cell);
  }
};

void RunNewProcess(taskuser* record) {
  std::unique_ptr<NewProcessData> data(static_cast<NewProcessData*>(record->GetEntryData()));
  if (!data->database || !data->database->InitProcessLanguage(record)) return;
  data->database->RunProjectMethodByName(record->GetLanguageContext(), data->method, sLONG(data->arguments.size()),
                                         data->arguments.empty() ? nullptr : data->arguments.data());
  // Forms the method left open keep the process alive until they close.
  RunFormWindowsLoop();
}

}  // namespace

// 317: a new process running the method with the arguments; its number (0 when none started).
void Command_317(CommandCall& call, sLONG) {
  auto data = std::make_unique<NewProcessData>();
  data->database = nexa::VRefPtr<VQzDatabase>(GetCallDatabase(call));
  VString name;
  GetTextParameter(call, 1, data->method);
  sLONG stack = GetLongParameter(call, 2);
  GetTextParameter(call, 3, name);
  for (sLONG n = 4; n <= call.parameterCount; ++n) {
    ValueCell cell{};
    CopyParameterValue(call, n, &cell);
    data->arguments.push_back(cell);
  }
  if (!data->database || data->method.IsEmpty()) {
    SetLongResult(call, 0);
    return;
  }
  const size_t stackSize = stack > 0 ? size_t(stack) : kDefaultProcessStack;
  NewProcessData* raw = data.release();
  const sLONG number = CreateLanguageProcess(RunNewProcess, name, 0, 0, stackSize, raw);
  if (number < 0) delete raw;
  SetLongResult(call, number < 0 ? 0 : number);
}

// 323: the process sleeps for the ticks (the calling one lets the others run meanwhile).
void Command_323(CommandCall& call, sLONG) {
  const sLONG process = GetLongParameter(call, 1);
  const sLONG ticks = GetLongParameter(call, 2);
  if (process <= 0 || !ProcessExists(process)) return;
  if (process != CurrentProcessNumber()) {
    DelayProcess(process, ticks);
    return;
  }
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

// 322: the number of the process that runs the method.
void Command_322(CommandCall& call, sLONG) { SetLongResult(call, CurrentProcessNumber()); }
