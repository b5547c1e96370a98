#include "legacy/toolbox/engine/VTask.h"

#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/engine/VEngineTaskRunner.h"
#include "legacy/toolbox/events/VKeySwitch.h"
#include "legacy/toolbox/events/VQzEvent.h"
#include "legacy/toolbox/views/VFrame.h"

namespace oldbox {

namespace {
constexpr uWORD kEventQuit = 33;
}  // namespace

VTask::VTask(VObject* owner, const VString& name, sLONG stackSize, bool local)
    : VTask_Root(owner, stackSize == 0 ? kDefaultStackSize : stackSize, true), fLocal(local) {
  fName.AssignValue(name);
  if (VEngine* engine = VEngine::Get()) fCreatorProcess = engine->GetCurrentProcess();
}

VTask::VTask(VObject* owner, const char* name, sLONG stackSize, bool local)
    : VTask_Root(owner, stackSize == 0 ? kDefaultStackSize : stackSize, true), fLocal(local) {
  fName.SetCString(name ? name : "", kCharSetAnsi);
  if (VEngine* engine = VEngine::Get()) fCreatorProcess = engine->GetCurrentProcess();
}

VTask::~VTask() {
  if (fDeletedFlag) *fDeletedFlag = 1;
}

void VTask::Delay(sLONG milliseconds) {
  if (VEngine* engine = VEngine::Get()) engine->DelayHostProcess(milliseconds * 6 / 100, fProcess);
}

void VTask::Wake() {
  if (VEngine* engine = VEngine::Get()) engine->ResumeHostProcess(fProcess);
}

sLONG VTask::Pause() {
  VEngine::PauseHostProcess(fProcess);
  return 0;
}

void VTask::Start() {
  VEngineTaskRunner runner(this);
  fProcess = VEngine::CreateProcess(&VTask::TaskBody, fName, fStackSize, fLocal);
  // A refused process leaves the creator free at once. One that has not taken its task by the
  // time-out never will (its runner is gone); one that took it but was slow to signal still
  // runs it, and Stop must wait for that process.
  if (!runner.WaitForStart(fProcess) && !runner.IsTaken()) fProcess = 0;
}

void VTask::Stop() {
  fState = kStateStop;
  VEngine* engine = VEngine::Get();
  if (!engine || fProcess <= 0 || engine->GetCurrentProcess() == fProcess) return;
  engine->ResumeHostProcess(fProcess);
  static const uBYTE kNoStop[] = "\x29" "legacy task: its loop did not end in time";
  engine->YieldUntil(
      [this, engine] {
        IEngineDelegate* delegate = engine->GetDelegate();
        // A process that is gone has stopped.
        if (fProcess > 0 && delegate && !delegate->ProcessExists(fProcess)) fProcess = 0;
        return fProcess <= 0;
      },
      kStopTimeoutTicks, kNoStop);
}

void VTask::ShowWindows(bool flag) {
  for (VFrame* window : fWindows) window->SetVisible(flag);
}

void VTask::AddWindow(VFrame* frame) {
  VTask_Root::AddWindow(frame);
  if (VEngine* engine = VEngine::Get()) engine->ActivateWindow(frame);
}

// Every call below may yield, and the task may be deleted meanwhile (a creator whose Stop gave
// up does so): after each one the loop asks the body's byte before it touches the task again.
void VTask::RunEventLoop(const uBYTE& deleted) {
  VEngine* engine = VEngine::Get();
  while (fState < kStateStop) {
    VEventRecord event;
    const bool got = VEngine::WaitNextHostEvent(fWaitTicks, &event);
    if (deleted) return;
    if (!got) {
      // A host without an event service: an idle pass, then the others' turn.
      event = VEventRecord{};
      if (engine) engine->YieldToHost(0);
      if (deleted) return;
    } else {
      const bool taken = VEngine::OfferEventToDialogs(&event);
      if (deleted) return;
      if (taken) continue;
    }
    switch (event.what) {
      case kEventNull:
        DoIdle();
        if (deleted) return;
        IdleWindows();
        break;
      case kEventKeyDown:
      case kEventAutoKey:
        if (VFrame* target = KeyTarget()) {
          VKeySwitch key(event, 0);
          target->PassKey(key);
        }
        break;
      case kEventQuit: fState = kStateStop; break;
      default: break;
    }
    if (deleted) return;
  }
}

VFrame* VTask::KeyTarget() const {
  if (fWindows.size() < 2) return !fWindows.empty() && fWindows.front()->IsActive() ? fWindows.front() : nullptr;
  for (VFrame* window : fWindows)
    if (window->IsActive()) return window;
  return nullptr;
}

void VTask::RunSteps(const uBYTE& deleted) {
  VEngine* engine = VEngine::Get();
  while (fState < kStateStop) {
    if (engine) engine->YieldToHost(1);
    if (deleted) return;
    const bool again = DoRun();
    if (deleted || !again) return;
    if (fState < kStateStop && VEngine::ShouldCurrentProcessStop()) fState = kStateStop;
  }
}

void VTask::TaskBody() {
  VEngine* engine = VEngine::Get();
  if (!engine) return;
  engine->YieldToHost(0);
  const sLONG self = engine->GetCurrentProcess();
  VEngineTaskRunner* runner = VEngineTaskRunner::AwaitPendingFor(self);
  auto* task = runner ? static_cast<VTask*>(runner->TakeTask()) : nullptr;
  if (!task) return;
  // From here on the task tells this byte when it is deleted, for the body's whole life.
  uBYTE deleted = 0;
  task->fDeletedFlag = &deleted;
  task->DoInit();
  // A creator that gave up waiting has taken its runner away.
  if (VEngineTaskRunner::GetPendingFor(self) == runner) runner->SignalStarted();
  if (!deleted && task->fState < kStateStop) {
    if (task->fRunsEventLoop)
      task->RunEventLoop(deleted);
    else
      task->RunSteps(deleted);
  }
  if (!deleted) {
    const bool deleteWhenDone = task->fDeleteWhenFinished;
    task->DoDeInit();
    if (!deleted) {
      task->fDeletedFlag = nullptr;
      task->fProcess = 0;
      if (deleteWhenDone) delete task;
    }
  }
  VEngine::NotifyProcessEnd();
}

VFloaterTask::VFloaterTask(VObject* owner, const VString& ownerName) : VTask(owner, ownerName, kDefaultStackSize, true) {
  fWaitTicks = 10;
}

}  // namespace oldbox
