#include "runtime/VQzScheduler.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "app/base/QzApplicationFlags.h"
#include "app/base/VQzEventQueue.h"
#include "app/base/VQzMenuBar.h"
#include "app/base/taskuser.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VTaskMgr.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "runtime/QzSchedulerSettings.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uLONG;
using nexa::VRefPtr;
using nexa::VSystem;
using nexa::VTask;

namespace {

VQzScheduler* gScheduler = nullptr;
nexa::IFiberScheduler* gPreviousScheduler = nullptr;
QzTransportHooks gTransport;

// Is the millisecond clock before the deadline (stamps wrap at 32 bits)?
bool IsBefore(uLONG now, uLONG deadline) { return sLONG(now - deadline) < 0; }

}  // namespace

// The fiber of a language process.
class VQzProcessTask : public VTask {
 public:
  explicit VQzProcessTask(size_t stackSize) : VTask(nullptr, stackSize, nexa::eTaskStyleFiber, nullptr) {}
  processinfo* record = nullptr;

 protected:
  sLONG DoRun() override {
    if (gScheduler && record) gScheduler->ProcessEntry(record);
    return 0;
  }
};

VQzScheduler::VQzScheduler() {
  QzSchedulerSettings settings = ReadSchedulerSettingsFromIni();
  ticksBetween = settings.ticksBetween;
  maxTime = settings.maxTime;
  minTime = settings.minTime;
  stepTime = settings.stepTime;
  auto* main = new processinfo(VTask::GetCurrent(), nullptr, nullptr, 1, VQzLegacyGlobals::GetResFile());
  main->number = 0;
  processTable.push_back(main);
}

VQzScheduler::~VQzScheduler() {
  for (processinfo*& record : processTable) {
    delete record;
    record = nullptr;
  }
  for (processinfo* record : pendingProcesses) {
    record->task->Kill();
    delete record;
  }
}

VQzScheduler* VQzScheduler::Get() { return gScheduler; }

VTask* VQzScheduler::GetMainTask() const { return processTable[0]->task.Get(); }

bool VQzScheduler::IsOnMainTask() const { return VTask::GetCurrent() == GetMainTask(); }

processinfo* VQzScheduler::GetCurrentProcessRecord() {
  if (!gScheduler) return nullptr;
  sLONG n = CurrentProcessNumber();
  processinfo* record = gScheduler->GetRecord(n);
  return record && record->number == n ? record : nullptr;
}

void VQzScheduler::FreezeProcesses(sLONG n, bool unfreeze) {
  if (!gScheduler) return;
  sLONG* count = nullptr;
  if (n == -1) {
    count = &gScheduler->globalFreezeCount;
  } else if (processinfo* record = gScheduler->GetRecord(n)) {
    count = &record->freezeCount;
  }
  if (!count) return;
  if (unfreeze) {
    if (*count > 0) --*count;
  } else {
    ++*count;
  }
}

sLONG VQzScheduler::GetCurrentWeight() {
  processinfo* record = GetCurrentProcessRecord();
  return record ? record->weight : 0;
}

void VQzScheduler::SetCurrentWeight(sLONG weight) {
  processinfo* record = GetCurrentProcessRecord();
  if (!record) return;
  gScheduler->totalWeight += weight - record->weight;
  record->weight = weight;
}

sLONG VQzScheduler::GetCurrentExclusiveCount() {
  processinfo* record = GetCurrentProcessRecord();
  return record ? record->exclusiveCount : 0;
}

void VQzScheduler::SetCurrentExclusiveCount(sLONG count) {
  processinfo* record = GetCurrentProcessRecord();
  if (!record) return;
  gScheduler->exclusiveTotal += count - record->exclusiveCount;
  record->exclusiveCount = count;
}

// --- The fiber scheduler interface ---------------------------------------------------------

void VQzScheduler::YieldIfDue() {
  // Asked before every line of a method: the cheap clock does, a slice lasting a few
  // milliseconds more at most.
  if (IsBefore(VSystem::GetCoarseTickCount(), yieldDeadline)) return;
  if (!IsOnMainTask()) {
    Yield();  // the next switch to this process sets the deadline
    return;
  }
  Yield();
  yieldDeadline = VSystem::GetTickCount() + 16;
}

bool VQzScheduler::IsYieldDue() const { return !IsBefore(VSystem::GetCoarseTickCount(), yieldDeadline); }

std::atomic<nexa::uLONG8> gSchedulerYields{0};

void VQzScheduler::Yield() {
  gSchedulerYields.fetch_add(1, std::memory_order_relaxed);
  if (!IsOnMainTask()) {
    if (GetCurrentProcessRecord()) YieldToMainTask();
    return;
  }
  if (GetMainTaskSectionDepth() > 0) {
    Round(false, false);
  } else {
    sLONG category = LeaveAccountedSection();
    ResumeReadyProcesses();
    EnterAccountedSection(category);
  }
}

void VQzScheduler::WaitWhileEqual(const sLONG* value, sLONG reference) {
  if (!value || *value != reference) return;
  processinfo* record = GetCurrentProcessRecord();
  if (!record) return;
  if (!IsOnMainTask()) {
    // Resumed only once the value differs; pending direct messages are not executed here.
    while (*value == reference) {
      record->watchedValue = value;
      record->referenceValue = reference;
      record->waitUntilChanged = true;
      VTask::YieldToFiber(GetMainTask());
      record->watchedValue = nullptr;
      if (record->messageWaitCount > 0) VTask::GetCurrent()->ExecuteMessages();
    }
    return;
  }
  bool inSection = GetMainTaskSectionDepth() == 0;
  sLONG category = inSection ? LeaveAccountedSection() : 0;
  while (*value == reference) Round(false, false);
  if (inSection) EnterAccountedSection(category);
}

void VQzScheduler::WaitWhileEqualFor(const sLONG* value, sLONG reference, sLONG milliseconds) {
  if (!value || *value != reference) return;
  processinfo* record = GetCurrentProcessRecord();
  if (!record) return;
  uLONG timeout = uLONG(std::max<sLONG>(milliseconds, 0)) * 60 / 1000;
  if (!IsOnMainTask()) {
    // The value is tested first: a delay set for a wait that does not happen would hold the
    // process back at its next yield.
    DelayProcess(record->number, sLONG(std::max<uLONG>(timeout, 1)));
    record->watchedValue = value;
    record->referenceValue = reference;
    record->waitUntilChanged = true;
    VTask::YieldToFiber(GetMainTask());
    record->watchedValue = nullptr;
    record->delayTicks = 0;
    return;
  }
  bool inSection = GetMainTaskSectionDepth() == 0;
  sLONG category = inSection ? LeaveAccountedSection() : 0;
  uLONG start = VSystem::GetCurrentTicks();
  do {
    Round(false, false);
  } while (*value == reference && TickDifference(VSystem::GetCurrentTicks(), start) < timeout);
  if (inSection) EnterAccountedSection(category);
}

void VQzScheduler::EnterExclusive(bool end) {
  sLONG delta = end ? -1 : 1;
  if (processinfo* record = GetCurrentProcessRecord()) record->exclusiveCount += delta;
  exclusiveTotal += delta;
}

void VQzScheduler::DispatchPendingUpdate() {
  if (VRefPtr<VQzEvent> update = MakeUpdateEvent(CurrentProcessNumber())) update->HandleOnce();
}

void VQzScheduler::SuspendDrawing(bool end) {
  sLONG delta = end ? -1 : 1;
  if (processinfo* record = GetCurrentProcessRecord())
    record->drawSuspendCount += delta;
  else
    drawingSuspensionCount += delta;
}

void VQzScheduler::AcceptMessagesWhileWaiting(bool end) {
  if (processinfo* record = GetCurrentProcessRecord()) record->messageWaitCount += end ? -1 : 1;
}

// --- Creation --------------------------------------------------------------------------

sLONG VQzScheduler::NewProcess(const nexa::VString& name, QzProcessProc procedure, sLONG sliceUnits,
                               size_t stackSize, nexa::uWORD resFile, void* data) {
  auto* task = new (std::nothrow) VQzProcessTask(stackSize);
  if (!task) return -1;
  task->SetName(name);
  auto* record = new processinfo(task, procedure, data, sliceUnits, resFile);
  record->taskUser = GetCurrentTaskUser();
  task->record = record;
  VRefPtr<VTask> keep = VRefPtr<VTask>::Adopt(task);
  if (IsOnMainTask()) return Register(record);
  if (!GetCurrentProcessRecord()) {
    // Only processes can wait for the main task to start the new one.
    keep->Kill();
    delete record;
    return -1;
  }
  pendingProcesses.push_back(record);
  // A failed registration ends the task, so this wait always ends.
  while (keep->GetState() < nexa::TS_RUNNING) Yield();
  if (keep->GetKind() != kQzProcessTaskKind) return -1;
  return sLONG(keep->GetKindData());
}

sLONG VQzScheduler::Register(processinfo* record) {
  VRefPtr<VTask> task = record->task;
  auto slot = std::find(processTable.begin(), processTable.end(), nullptr);
  size_t index = size_t(slot - processTable.begin());
  try {
    if (slot == processTable.end()) processTable.push_back(nullptr);
  } catch (const std::bad_alloc&) {
    task->Kill();
    delete record;
    return -1;
  }
  record->number = sLONG(index);
  processTable[index] = record;
  totalWeight += record->weight;
  task->SetKind(kQzProcessTaskKind);
  task->SetKindData(record->number);
  if (!task->Run()) {
    processTable[index] = nullptr;
    task->SetKind(0);
    task->Kill();
    delete record;
    return -1;
  }
  return sLONG(index);
}

void VQzScheduler::RegisterPendingProcesses() {
  std::vector<processinfo*> pending;
  pending.swap(pendingProcesses);
  for (processinfo* record : pending) Register(record);
}

void VQzScheduler::ProcessEntry(processinfo* record) {
  VTask::YieldToFiber(GetMainTask());  // starts for real when a round resumes it
  if (processTable.size() == 2 && record->number == 1) record->GetMenuBar()->Install(1);
  if (record->procedure) record->procedure(record->procedureData);
  RunProcessEndHooks();
  if (CurrentFrontProcess() == record->number) ClearFrontProcess();
  record->finished = true;
  record->task->Exit(GetMainTask());
}

void VQzScheduler::DisposeRecord(sLONG n) {
  processinfo* record = GetRecord(n);
  if (!record || n == 0) return;
  processTable[size_t(n)] = nullptr;
  totalWeight -= record->weight;
  delete record;
}

// --- Rounds ----------------------------------------------------------------------------

namespace {
std::atomic<void (*)()> gRoundEndHook{nullptr};
}

void VQzScheduler::SetRoundEndHook(void (*hook)()) { gRoundEndHook.store(hook); }

void VQzScheduler::Round(bool pollEvents, bool runTaskMessages) {
  ++fRoundDepth;
  ++fRoundNumber;
  RunRound(pollEvents, runTaskMessages);
  --fRoundDepth;
  if (auto hook = gRoundEndHook.load()) hook();
}

void VQzScheduler::RunRound(bool pollEvents, bool runTaskMessages) {
  bool firstIdle = false;
  if (pollEvents) {
    bool first = true;
    for (;;) {
      sLONG activity = CheckActivity();
      if (exclusiveTotal != 0 || eventWaiters <= 0) break;
      TimeSlice slice = ComputeTimeSlice(activity);
      if (!slice.fetchDue) break;
      bool handled = DispatchNextEvent(slice.slice);
      if (first) firstIdle = !handled;
      first = false;
      if (!handled) break;
      do {
        CheckActivity();
      } while (exclusiveTotal == 0 && eventWaiters > 0 && DispatchNextEvent(0));
    }
  } else {
    CheckActivity();
  }
  if (runTaskMessages) {
    EnterAccountedSection(2);
    VTask::GetCurrent()->ExecuteMessages(firstIdle);
    LeaveAccountedSection();
  }
  // The size is read again each time: processes created meanwhile take their turn.
  uLONG now = VSystem::GetCurrentTicks();
  for (sLONG n = 1; n < GetSlotCount(); ++n) ResumeProcessIfReady(n, 0, now);
  RegisterPendingProcesses();
}

void VQzScheduler::ResumeReadyProcesses() {
  EnterExclusive(false);
  uLONG now = VSystem::GetCurrentTicks();
  for (sLONG n = 1; n < GetSlotCount(); ++n) ResumeProcessIfReady(n, 1, now);
  EnterExclusive(true);
  CheckActivity();
}

VQzScheduler::TimeSlice VQzScheduler::ComputeTimeSlice(sLONG activity) {
  uLONG now = VSystem::GetCurrentTicks();
  uLONG nearest = 100;
  sLONG ready = FindReadyProcess(now, nearest);
  nexa::uWORD effective;
  uLONG slice;
  if (activity == 2 || ready == 2) {
    effective = std::max<nexa::uWORD>(nexa::uWORD(ticksBetween), 1);
    sliceAccumulator = minTime;
    slice = uLONG(sLONG(minTime) >> 8);
  } else {
    sliceAccumulator = std::min<sLONG>(sliceAccumulator + stepTime, maxTime);
    slice = uLONG(sliceAccumulator) >> 8;
    // A delay ends sooner than the slice: restart the growth (this round keeps its slice).
    if (slice > nearest) sliceAccumulator = sLONG(slice);
    effective = nexa::uWORD(ticksBetween);
  }
  return {slice, TickDifference(now, lastEventCheckTicks) >= effective};
}

sLONG VQzScheduler::FindReadyProcess(uLONG now, uLONG& nearestWakeUp) {
  nearestWakeUp = 100;
  if (VTask::GetCurrent()->HasPendingMessages()) return 2;
  if (processinfo* front = GetRecord(VQzWindowManager::Get().GetFrontProcess()))
    if (front->paused && front->waitingForEvent && !DatabaseOpeningFlag) return 2;
  sLONG first = GetSlotCount() == 1 ? 0 : 1;
  for (sLONG n = first; n < GetSlotCount(); ++n) {
    processinfo* p = GetRecord(n);
    if (!p || p->paused || IsFrozen(p)) continue;
    if (p->IsValueWaitSatisfied()) return 2;
    if (p->ioCounter && *p->ioCounter < 1) return 2;
    if (!p->watchedValue && !p->ioCounter) {
      if (p->delayTicks == 0) return 2;
      if (p->waitingForEvent && (!p->eventQueue->IsEmpty() || p->task->HasPendingMessages())) return 2;
    }
    if (p->delayTicks != 0) {
      uLONG elapsed = TickDifference(now, p->delayStart);
      if (elapsed > p->delayTicks) return 2;
      nearestWakeUp = std::min(nearestWakeUp, p->delayTicks - elapsed + 1);
    }
  }
  return 0;
}

sLONG VQzScheduler::CheckActivity() {
  if (fInActivityCheck) return 2;
  fInActivityCheck = true;
  EnterAccountedSection(3);
  bool unlock = false;
  if (gTransport.poll) gTransport.poll(unlock);
  if (unlock && syncEvent) syncEvent->Unlock();
  if (gTransport.pendingOutput && gTransport.flush && gTransport.pendingOutput() > 0) gTransport.flush();
  LeaveAccountedSection();
  sLONG slot = sLONG(VSystem::GetCurrentTicks() % 60);
  if (slot != fActivitySlot) {
    for (sLONG i = 1; i <= 30; ++i) fActivityRing[(slot + i) % 60] = 0;
    fActivitySlot = slot;
  }
  sLONG window = minTime != 0 ? 2 : 20;
  sLONG answer = 1;
  for (sLONG k = 0; k < window && answer == 1; ++k)
    if (fActivityRing[(slot - k + 60) % 60] >= 1) answer = 2;
  fInActivityCheck = false;
  return answer;
}

void VQzScheduler::CountNetworkActivity() {
  nexa::uBYTE& counter = fActivityRing[VSystem::GetCurrentTicks() % 60];
  if (counter < 255) ++counter;
}

bool VQzScheduler::ResumeProcessIfReady(sLONG n, sLONG flags, uLONG& now) {
  processinfo* p = GetRecord(n);
  if (!p || p->borrowCount != 0 || (p->paused && !ApplicationQuitFlag) || IsFrozen(p)) return false;
  bool runOut = p->HasDelayRunOut(now);
  if (!p->watchedValue && !p->ioCounter) {
    if (p->delayTicks != 0) {
      if (flags & 1) {
        if (p->waitingForEvent || !runOut) return false;
      } else {
        if (!runOut && !(p->waitingForEvent && HasWork(p))) return false;
        p->delayTicks = 0;
      }
    }
  } else {
    bool ioDone = p->ioCounter && *p->ioCounter <= 0;
    // A value wait that accepts messages is woken to execute them.
    bool messages = p->watchedValue && p->messageWaitCount > 0 && p->task->HasPendingMessages();
    if (!p->IsValueWaitSatisfied() && !ioDone && !runOut && !messages) return false;
    p->delayTicks = 0;
  }
  SwitchToProcess(n);
  now = VSystem::GetCurrentTicks();
  return true;
}

bool VQzScheduler::HasWork(processinfo* p) const {
  // Asked at every round of every process waiting for an event: the cheap looks first.
  return p->pendingMessage || p->task->HasPendingMessages() || HasEventForProcess(p->eventMask, p->number);
}

void VQzScheduler::RunUntilMessageDone(sLONG n) {
  auto done = [this, n] {
    processinfo* p = GetRecord(n);
    return !p || !p->pendingMessage;
  };
  EnterExclusive(false);
  for (sLONG start = n; !done(); start = 1) {
    uLONG now = VSystem::GetCurrentTicks();
    for (sLONG k = start; k < GetSlotCount() && !done(); ++k) ResumeProcessIfReady(k, k == n ? 0 : 1, now);
    if (done()) break;
    CheckActivity();
    EnterAccountedSection(2);
    GetMainTask()->ExecuteMessages();
    LeaveAccountedSection();
    RegisterPendingProcesses();
  }
  EnterExclusive(true);
}

// --- Switching -------------------------------------------------------------------------

void VQzScheduler::SaveLegacyState(processinfo* record) const {
  record->taskUser = record->number == 0 ? nullptr : GetCurrentTaskUser();
  record->memError = VQzLegacyGlobals::GetMemError();
  record->legacyCode = GetPendingLanguageErrorCode();
  record->legacyFlag = VQzLegacyGlobals::GetFlag();
  record->resFile = VQzLegacyGlobals::GetResFile();
  record->port = VQzLegacyGlobals::GetPort();
}

void VQzScheduler::LoadLegacyState(const processinfo* record) const {
  SetCurrentTaskUser(record->taskUser);
  VQzLegacyGlobals::SetMemError(record->memError);
  VQzLegacyGlobals::SetFlag(record->legacyFlag);
  SetPendingLanguageErrorCode(record->legacyCode);
  if (VQzLegacyGlobals::GetResFile() != record->resFile) VQzLegacyGlobals::SetResFile(record->resFile);
  if (VQzLegacyGlobals::GetPort() != record->port) VQzLegacyGlobals::SetPort(record->port);
}

void VQzScheduler::SwitchToProcess(sLONG n) {
  processinfo* p = GetRecord(n);
  if (!p) return;
  nexa::ETaskState state = p->task->GetState();
  if (state == nexa::TS_DEAD || state == nexa::TS_CREATED) {
    FreeEndedProcess(n);
    return;
  }
  processinfo* main = processTable[0];
  // The main task keeps its own legacy state too, so that a process's leaves no trace on it.
  SaveLegacyState(main);
  p->resumeTicks = VSystem::GetCurrentTicks();
  LoadLegacyState(p);
  currentProcess = n;
  yieldDeadline = VSystem::GetTickCount() + uLONG(p->sliceUnits) * 16;
  EnterAccountedSection(1);
  VTask::YieldToFiber(p->task.Get());
  LeaveAccountedSection();
  SaveLegacyState(p);
  currentProcess = 0;
  LoadLegacyState(main);
  uLONG elapsed = TickDifference(VSystem::GetCurrentTicks(), p->resumeTicks);
  p->totalTicks += sLONG(elapsed);
  p->recentTicks += sLONG(elapsed);
  if (p->task->GetState() == nexa::TS_DEAD) FreeEndedProcess(n);
}

void VQzScheduler::FreeEndedProcess(sLONG n) {
  if (GetEventCaptureProcess() == n) SetEventCaptureProcess(-1);
  CloseWindowsOfProcess(n);
  DisposeRecord(n);
}

void VQzScheduler::YieldToMainTask() {
  for (;;) {
    VTask::YieldToFiber(GetMainTask());
    processinfo* p = GetCurrentProcessRecord();
    if (!p || !p->pendingMessage || p->executingPendingMessage) return;
    p->executingPendingMessage = true;
    VRefPtr<nexa::VMessage> message = p->pendingMessage;
    message->Execute();
    p->pendingMessage = nullptr;
    p->executingPendingMessage = false;
  }
}

// --- Waits -----------------------------------------------------------------------------

void VQzScheduler::WaitForEvent(uLONG sleepTicks) {
  processinfo* p = GetCurrentProcessRecord();
  if (!p) return;
  ++eventWaiters;
  p->waitingForEvent = true;
  p->delayTicks = sleepTicks;
  p->delayStart = VSystem::GetCurrentTicks();
  if (!IsOnMainTask()) {
    YieldToMainTask();
  } else if (GetMainTaskSectionDepth() == 0) {
    sLONG category = LeaveAccountedSection();
    Round(true, true);
    EnterAccountedSection(category);
  } else if (GetSlotCount() >= 2) {
    Round(true, true);
  } else {
    DispatchNextEvent(sleepTicks);
  }
  p->delayTicks = 0;
  p->waitingForEvent = false;
  --eventWaiters;
}

// --- Installation ----------------------------------------------------------------------

void InstallScheduler() {
  if (gScheduler) return;
  gScheduler = new VQzScheduler();
  gScheduler->currentProcess = 0;
  ResetTimeAccounting();
  ResetProcessEventState();
  InstallWindowHooks();
  gPreviousScheduler = nexa::VTaskMgr::Get()->RetainFiberScheduler();
  nexa::VTaskMgr::Get()->SetFiberScheduler(gScheduler);
}

void UninstallScheduler() {
  if (!gScheduler) return;
  if (AreWindowHooksInstalled()) RemoveWindowHooks();
  nexa::VTaskMgr::Get()->SetFiberScheduler(gPreviousScheduler);
  if (gPreviousScheduler) gPreviousScheduler->Release();
  gPreviousScheduler = nullptr;
  gScheduler->syncEvent = nullptr;
  ClearFrontProcess();
  VQzScheduler* scheduler = gScheduler;
  gScheduler = nullptr;
  scheduler->Release();
  SetCurrentTaskUser(nullptr);
}

void SetTransportHooks(const QzTransportHooks& hooks) { gTransport = hooks; }

void CountNetworkActivity() {
  if (gScheduler) gScheduler->CountNetworkActivity();
}
