#include "legacy/toolbox/engine/VEngineTaskRunner.h"

#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/engine/VEngine.h"

namespace oldbox {

namespace {

VEngineTaskRunner* gPendingRunner = nullptr;
// The process that made the pending runner, kept apart: a creator that is gone took its runner
// with it, and only the number may be read then.
sLONG gPendingCreator = 0;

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
}

VEngineTaskRunner::~VEngineTaskRunner() {
  if (gPendingRunner == this) gPendingRunner = nullptr, gPendingCreator = 0;
}

VEngineTaskRunner* VEngineTaskRunner::GetPending() { return gPendingRunner; }

VEngineTaskRunner* VEngineTaskRunner::GetPendingFor(sLONG process) {
  return gPendingRunner && process > 0 && gPendingRunner->fProcess == process ? gPendingRunner : nullptr;
}

void VEngineTaskRunner::SignalStarted() {
  fStarted = 1;
  if (VEngine* engine = VEngine::Get())
    engine->YieldUntil([this] { return gPendingRunner != this || !fStarted; }, kStartTimeoutTicks);
}

bool VEngineTaskRunner::WaitForStart(sLONG process) {
  fStarted = 0;
  fProcess = process;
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
