#include "legacy/toolbox/engine/VEngineTaskRunner.h"

#include "legacy/toolbox/engine/VEngine.h"

namespace oldbox {

namespace {

VEngineTaskRunner* gPendingRunner = nullptr;

}  // namespace

VEngineTaskRunner::VEngineTaskRunner(VTask_Root* task) : fTask(task) {
  if (VEngine* engine = VEngine::Get()) engine->YieldUntil([] { return gPendingRunner == nullptr; }, VEngine::kNoTimeLimit);
  gPendingRunner = this;
}

VEngineTaskRunner::~VEngineTaskRunner() {
  if (gPendingRunner == this) gPendingRunner = nullptr;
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
