#include "runtime/QzProcessAPI.h"

#include <algorithm>
#include <vector>

#include "app/base/LanguageProcessTable.h"
#include "app/base/VQzEventQueue.h"
#include "app/base/VQzWindowManager.h"
#include "app/base/taskuser.h"
#include "platform/fundus/VSystem.h"
#include "runtime/QzProcessEvents.h"
#include "runtime/VQzLegacyGlobals.h"
#include "runtime/VQzScheduler.h"
#include "runtime/processinfo.h"

using nexa::sLONG;
using nexa::VTask;

namespace {
processinfo* Record(sLONG n) {
  VQzScheduler* s = VQzScheduler::Get();
  return s ? s->GetRecord(n) : nullptr;
}
}  // namespace

sLONG ProcessNumberOfTask(VTask* task) {
  if (!task) return -1;
  VQzScheduler* s = VQzScheduler::Get();
  VTask* main = s ? s->GetMainTask() : VTask::GetMain();
  if (task == main) return 0;
  if (task->GetKind() == kQzProcessTaskKind) return sLONG(task->GetKindData());
  return -1;
}

sLONG CurrentProcessNumber() { return ProcessNumberOfTask(VTask::GetCurrent()); }

VTask* ProcessTask(sLONG n) {
  processinfo* p = Record(n);
  return p ? p->task.Get() : nullptr;
}

bool ProcessExists(sLONG n) { return Record(n) != nullptr; }

sLONG GetHighestProcessNumber() {
  VQzScheduler* s = VQzScheduler::Get();
  return s ? s->GetSlotCount() - 1 : -1;
}

sLONG NewProcess(const nexa::VString& name, QzProcessProc procedure, sLONG sliceUnits, size_t stackSize,
                 nexa::uWORD resFile, void* data) {
  VQzScheduler* s = VQzScheduler::Get();
  return s ? s->NewProcess(name, procedure, sliceUnits, stackSize, resFile, data) : -1;
}

void SchedulerRound(bool pollEvents, bool runTaskMessages) {
  VQzScheduler* s = VQzScheduler::Get();
  if (s && s->IsOnMainTask()) s->Round(pollEvents, runTaskMessages);
}

bool IsAnotherProcessBusy() {
  VQzScheduler* s = VQzScheduler::Get();
  if (!s) return false;
  for (sLONG n = 1; n < s->GetSlotCount(); ++n) {
    processinfo* p = s->GetRecord(n);
    if (!p || n == s->currentProcess || p->paused || p->finished || p->waitingForEvent) continue;
    if (!p->watchedValue && !p->ioCounter && p->delayTicks == 0) return true;
  }
  return false;
}

bool AreAllProcessesWaitingForEvents() {
  VQzScheduler* s = VQzScheduler::Get();
  if (!s) return false;
  for (sLONG n = 1; n < s->GetSlotCount(); ++n) {
    processinfo* p = s->GetRecord(n);
    if (!p || p->paused || p->finished) continue;
    // An event queued for it (a command another process posted: a compilation's end) is work.
    if (p->pendingMessage || (p->eventQueue && p->eventQueue->GetCount() > 0)) return false;
    // A value another process would set waits for the event that sets it, as the others do.
    const bool valueWait = p->watchedValue && !p->IsValueWaitSatisfied();
    if ((!p->waitingForEvent && !valueWait) || p->delaying || p->ioCounter) return false;
  }
  return true;
}

void YieldToSchedulerIfDue() {
  if (VQzScheduler* s = VQzScheduler::Get()) s->YieldIfDue();
}

bool IsSchedulerYieldDue() {
  VQzScheduler* s = VQzScheduler::Get();
  return !s || s->IsYieldDue();
}

void YieldToScheduler() {
  if (VQzScheduler* s = VQzScheduler::Get()) s->Yield();
}

void EnterExclusiveSection(bool end) {
  if (VQzScheduler* s = VQzScheduler::Get()) s->EnterExclusive(end);
}

sLONG GetProcessState(sLONG n) {
  if (n < 0 || n > GetHighestProcessNumber()) return -100;
  processinfo* p = Record(n);
  if (!p) return -1;
  if (p->paused) return 5;
  if (p->waitingForEvent) return p->hidden ? 6 : 2;
  if (p->ioCounter) return 3;
  if (p->watchedValue) return 4;
  if (p->delayTicks != 0) return 1;
  return 0;
}

sLONG GetLanguageProcessState(sLONG n) {
  sLONG state = GetProcessState(n);
  processinfo* p = state < 0 ? nullptr : Record(n);
  if (!p) return state;
  if (p->paused) return p->pausedItself ? 5 : p->hidden ? 6 : 2;
  if (p->delaying) return 1;
  return state;
}

sLONG PauseProcess(sLONG n) {
  if (processinfo* p = Record(n)) p->paused = true;
  return GetHighestProcessNumber() + 1;
}

void RequestProcessPause(sLONG n) {
  if (processinfo* p = Record(n)) {
    p->pauseRequested = true;
    p->linesBeforeCheck = 0;
  }
}

void PauseIfRequested() { PauseIfRequested(VQzScheduler::GetCurrentProcessRecord()); }

void PauseIfRequested(processinfo* p) {
  if (!p || !p->pauseRequested) return;
  p->paused = true;
  YieldToScheduler();
}

namespace {
sLONG gDesignProcess = -1;
}

sLONG GetDesignProcessNumber() { return gDesignProcess; }
void SetDesignProcessNumber(sLONG n) { gDesignProcess = n > 0 ? n : -1; }

void ResumeProcess(sLONG n) {
  bool keepDelay = n < 0;
  processinfo* p = Record(keepDelay ? -n : n);
  if (!p) return;
  p->pauseRequested = false;
  p->paused = false;
  p->pausedItself = false;
  if (!keepDelay && !p->watchedValue) p->delayTicks = 0;
}

void DelayProcess(sLONG n, sLONG ticks) {
  processinfo* p = Record(n);
  if (!p) return;
  p->delayTicks = nexa::uLONG(ticks);
  p->delayStart = nexa::VSystem::GetCurrentTicks();
}

processinfo* SetCurrentIOWait(sLONG* counter) {
  processinfo* p = VQzScheduler::GetCurrentProcessRecord();
  if (p) p->ioCounter = counter;
  return p;
}

void SetCurrentValueWait(const sLONG* value, sLONG reference) {
  processinfo* p = VQzScheduler::GetCurrentProcessRecord();
  if (!p) return;
  p->watchedValue = value;
  p->referenceValue = reference;
  p->waitUntilChanged = false;
}

void AbortProcessIOWait(sLONG n) {
  processinfo* p = Record(n);
  if (p && p->ioCounter) *p->ioCounter = -10052;
}

void HideProcessWindows(sLONG n) {
  nexa::sWORD error = 0;
  processinfo* p = Record(n);
  if (p && n >= 2) {
    error = nexa::sWORD(HideWindowsOfProcess(n));
    if (error == 0) p->hidden = true;
  }
  VQzLegacyGlobals::SetMemError(error);
}

void ShowProcessWindows(sLONG n) {
  processinfo* p = Record(n);
  if (!p || n == 0) return;
  p->hidden = false;
  ShowWindowsOfProcess(n);
}

bool IsProcessHidden(sLONG n) {
  processinfo* p = Record(n);
  return p && p->hidden;
}

sLONG BringProcessToFront(sLONG n) {
  if (n < 0) return 0;
  if (n > GetHighestProcessNumber()) return 1;
  processinfo* p = Record(n);
  if (!p) return 0;
  if (p->hidden) return 1;
  SelectWindowsOfProcess(n);
  return 0;
}

namespace {
std::vector<QzProcessEndHook>& ProcessEndHooks() {
  static std::vector<QzProcessEndHook> hooks;
  return hooks;
}
}  // namespace

void AddProcessEndHook(QzProcessEndHook hook) {
  auto& hooks = ProcessEndHooks();
  if (hook && std::find(hooks.begin(), hooks.end(), hook) == hooks.end()) hooks.push_back(hook);
}

void NoteProcessStopped() {
  if (processinfo* record = Record(CurrentProcessNumber())) record->stopped = true;
}

bool IsProcessStopped() {
  const processinfo* record = Record(CurrentProcessNumber());
  return record && record->stopped;
}

void RunProcessEndHooks() {
  for (QzProcessEndHook hook : std::vector<QzProcessEndHook>(ProcessEndHooks())) hook();
}

void DisposeProcess(sLONG n) {
  VQzScheduler* s = VQzScheduler::Get();
  if (!s || n <= 0 || n == CurrentProcessNumber() || !s->GetRecord(n)) return;
  if (GetEventCaptureProcess() == n) SetEventCaptureProcess(-1);
  CloseWindowsOfProcess(n);
  s->DisposeRecord(n);
}

taskuser* GetProcessTaskUser(sLONG n) {
  processinfo* p = Record(n);
  if (p && p->number == n && p->taskUser) return p->taskUser;
  return LanguageProcessTable::Get().FindByProcessNumber(n);
}

taskuser* GetTaskTaskUser(VTask* task) {
  sLONG n = ProcessNumberOfTask(task);
  return n < 0 ? nullptr : GetProcessTaskUser(n);
}

sLONG GetProcessSerial(sLONG n) {
  taskuser* record = GetProcessTaskUser(n);
  return record ? record->GetSerial() : 0;
}

void AdjustProcessBorrowCount(sLONG n, bool up) {
  if (processinfo* p = Record(n)) p->borrowCount += up ? 1 : -1;
}

sLONG GetProcessTicks(sLONG n, sLONG* recent) {
  processinfo* p = Record(n);
  if (!p) return 0;
  if (recent && *recent != -1) {
    bool reset = *recent != -2;
    *recent = p->recentTicks;
    if (reset) p->recentTicks = 0;
  }
  return p->totalTicks;
}

namespace {
void ResetRecentTicks() {
  for (sLONG n = 0; n <= GetHighestProcessNumber(); ++n)
    if (processinfo* p = Record(n)) p->recentTicks = 0;
}
}  // namespace

sLONG GetTotalProcessTicks() {
  sLONG total = 0;
  for (sLONG n = 0; n <= GetHighestProcessNumber(); ++n)
    if (processinfo* p = Record(n)) total += p->totalTicks;
  ResetRecentTicks();
  return total;
}

sLONG GetProcessRunTicks(sLONG n) {
  processinfo* p = Record(n);
  float ticks = p ? float(p->totalTicks) : 0.0f;  // reported with single precision
  ResetRecentTicks();
  return sLONG(ticks);
}

sLONG GetProcessMinFreeStack(sLONG n) {
  processinfo* p = Record(n);
  return p ? p->minFreeStack : VTask::GetCurrent()->GetFreeStackSize();
}

sLONG GetCurrentFreeStackSize() { return GetCurrentFreeStackSize(VQzScheduler::GetCurrentProcessRecord()); }

sLONG GetCurrentFreeStackSize(processinfo* p) {
  sLONG free = VTask::GetCurrent()->GetFreeStackSize();
  if (p && free >= 0 && (p->minFreeStack == -1 || free < p->minFreeStack)) p->minFreeStack = free;
  return free;
}

processinfo* SuspendProcessDrawing(sLONG n, bool end) {
  VQzScheduler* s = VQzScheduler::Get();
  if (!s) return nullptr;
  sLONG delta = end ? -1 : 1;
  if (n == -1) {
    s->drawingSuspensionCount += delta;
    return nullptr;
  }
  processinfo* p = s->GetRecord(n);
  if (p) p->drawSuspendCount += delta;
  return p;
}

void SetSchedulerSyncEvent(nexa::VSyncEvent* event) {
  if (VQzScheduler* s = VQzScheduler::Get()) s->syncEvent.Set(event);
}
