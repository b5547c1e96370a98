#include "legacy/toolbox/engine/VTask.h"

#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/engine/VEngineTaskRunner.h"
#include "legacy/toolbox/events/VKeySwitch.h"
#include "legacy/toolbox/events/VQzEvent.h"
#include "legacy/toolbox/system/VSystem.h"
#include "legacy/toolbox/views/VFrame.h"
#include "platform/vuzorere/MacSystem.h"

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
  // A refused process leaves the creator free at once.
  if (!runner.WaitForStart(fProcess) && fProcess > 0) {
    // The process never took its task: it finds no runner when it runs, and ends.
    fProcess = 0;
  }
}

void VTask::Stop() {
  fState = kStateStop;
  VEngine* engine = VEngine::Get();
  if (!engine || fProcess <= 0 || engine->GetCurrentProcess() == fProcess) return;
  engine->ResumeHostProcess(fProcess);
  const uLONG start = VSystem::GetTicks();
  while (fProcess > 0) {
    IEngineDelegate* delegate = engine->GetDelegate();
    // A process that is gone has stopped.
    if (delegate && !delegate->ProcessExists(fProcess)) {
      fProcess = 0;
      break;
    }
    if (VSystem::GetTicks() - start >= kStopTimeoutTicks) {
      static const uBYTE kNoStop[] = "\x29" "legacy task: its loop did not end in time";
      vuzorere::DebugStr(kNoStop);
      break;
    }
    engine->YieldToHost(0);
  }
}

void VTask::ShowWindows(bool flag) {
  for (VFrame* window : fWindows) window->SetVisible(flag);
}

void VTask::AddWindow(VFrame* frame) {
  VTask_Root::AddWindow(frame);
  if (VEngine* engine = VEngine::Get()) engine->ActivateWindow(frame);
}

void VTask::RunEventLoop() {
  VEngine* engine = VEngine::Get();
  while (fState < kStateStop) {
    VEventRecord event;
    if (!VEngine::WaitNextHostEvent(fWaitTicks, &event)) {
      // A host without an event service: an idle pass, then the others' turn.
      event = VEventRecord{};
      if (engine) engine->YieldToHost(0);
    } else if (VEngine::OfferEventToDialogs(&event)) {
      continue;
    }
    switch (event.what) {
      case kEventNull:
        DoIdle();
        IdleWindows();
        break;
      case kEventKeyDown:
      case kEventAutoKey:
        if (!fWindows.empty()) {
          VKeySwitch key(event, 0);
          fWindows.front()->PassKey(key);
        }
        break;
      case kEventQuit: fState = kStateStop; break;
      default: break;
    }
  }
}

void VTask::RunSteps() {
  VEngine* engine = VEngine::Get();
  while (fState < kStateStop) {
    if (engine) engine->YieldToHost(1);
    if (!DoRun()) break;
    if (fState < kStateStop && VEngine::ShouldCurrentProcessStop()) fState = kStateStop;
  }
}

void VTask::TaskBody() {
  VEngine* engine = VEngine::Get();
  if (engine) engine->YieldToHost(0);
  VEngineTaskRunner* runner = VEngineTaskRunner::GetPending();
  auto* task = runner ? static_cast<VTask*>(runner->GetTask()) : nullptr;
  if (!task) return;
  task->DoInit();
  runner->SignalStarted();
  if (task->fState < kStateStop) {
    if (task->fRunsEventLoop)
      task->RunEventLoop();
    else
      task->RunSteps();
  }
  const bool deleteWhenDone = task->fDeleteWhenFinished;
  uBYTE deleted = 0;
  task->fDeletedFlag = &deleted;
  task->DoDeInit();
  if (!deleted) {
    task->fDeletedFlag = nullptr;
    task->fProcess = 0;
    if (deleteWhenDone) delete task;
  }
  VEngine::NotifyProcessEnd();
}

VFloaterTask::VFloaterTask(VObject* owner, const VString& ownerName) : VTask(owner, ownerName, kDefaultStackSize, true) {
  fWaitTicks = 10;
}

}  // namespace oldbox
