#include "legacy/toolbox/engine/VEngineTaskRunner.h"

#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/engine/VEngine.h"

namespace oldbox {

namespace {

VEngineTaskRunner* gPendingRunner = nullptr;
// The process that made the pending runner, kept apart: a creator that is gone took its runner
// with it, and only the number may be read then.
sLONG gPendingCreator = 0;
// The process the host made for the pending start, kept here for the same reason: a late
// process compares it before it may touch the runner.
sLONG gPendingProcess = 0;

void ClearPending() { gPendingRunner = nullptr, gPendingCreator = 0, gPendingProcess = 0; }

}  // namespace

VEngineTaskRunner::VEngineTaskRunner(VTask_Root* task) : fTask(task) {
  if (VEngine* engine = VEngine::Get()) {
    const sLONG self = engine->GetCurrentProcess();
    // A creator is blocked in its own start until it ends: when its number is gone, or is now
    // this process's, the start it left will never end.
    engine->YieldUntil(
        [engine, self] {
          IEngineDelegate* delegate = engine->GetDelegate();
          return gPendingRunner == nullptr || (gPendingCreator > 0 && gPendingCreator == self) ||
                 (gPendingCreator > 0 && delegate && !delegate->ProcessExists(gPendingCreator));
        },
        VEngine::kNoTimeLimit);
    gPendingCreator = self;
  }
  gPendingRunner = this;
  gPendingProcess = 0;
}

VEngineTaskRunner::~VEngineTaskRunner() {
  if (gPendingRunner == this) ClearPending();
}

VEngineTaskRunner* VEngineTaskRunner::GetPending() { return gPendingRunner; }

VEngineTaskRunner* VEngineTaskRunner::GetPendingFor(sLONG process) {
  if (!gPendingRunner || process <= 0 || gPendingProcess != process) return nullptr;
  // The runner lives on its creator's stack: once the creator is gone, so is the runner.
  if (gPendingCreator > 0) {
    VEngine* engine = VEngine::Get();
    IEngineDelegate* delegate = engine ? engine->GetDelegate() : nullptr;
    if (delegate && !delegate->ProcessExists(gPendingCreator)) {
      ClearPending();
      return nullptr;
    }
  }
  return gPendingRunner;
}

VEngineTaskRunner* VEngineTaskRunner::AwaitPendingFor(sLONG process) {
  if (VEngine* engine = VEngine::Get())
    engine->YieldUntil(
        [engine] {
          if (!gPendingRunner || gPendingProcess != 0) return true;
          // A creator that is gone will never hear the host's answer.
          IEngineDelegate* delegate = engine->GetDelegate();
          return gPendingCreator > 0 && delegate && !delegate->ProcessExists(gPendingCreator);
        },
        kStartTimeoutTicks);
  return GetPendingFor(process);
}

void VEngineTaskRunner::SignalStarted() {
  fStarted = 1;
  if (VEngine* engine = VEngine::Get())
    engine->YieldUntil([this] { return gPendingRunner != this || !fStarted; }, kStartTimeoutTicks);
}

bool VEngineTaskRunner::WaitForStart(sLONG process) {
  fStarted = 0;
  fProcess = process;
  if (gPendingRunner == this) gPendingProcess = process;
  // No process: nobody will ever signal.
  if (process <= 0) return false;
  VEngine* engine = VEngine::Get();
  if (!engine) return false;
  static const uBYTE kNoStart[] = "\x2C" "legacy task: its process never took the task";
  if (!engine->YieldUntil([this] { return fStarted != 0; }, kStartTimeoutTicks, kNoStart)) return false;
  fStarted = 0;
  return true;
}

}  // namespace oldbox
