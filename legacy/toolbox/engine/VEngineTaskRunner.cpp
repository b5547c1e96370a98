#include "legacy/toolbox/engine/VEngineTaskRunner.h"

#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/system/VSystem.h"
#include "platform/vuzorere/MacSystem.h"

namespace oldbox {

namespace {

VEngineTaskRunner* gPendingRunner = nullptr;

bool TimedOut(uLONG start) { return VSystem::GetTicks() - start >= VEngineTaskRunner::kStartTimeoutTicks; }

}  // namespace

VEngineTaskRunner::VEngineTaskRunner(VTask_Root* task) : fTask(task) {
  VEngine* engine = VEngine::Get();
  if (engine) {
    const uLONG start = VSystem::GetTicks();
    while (gPendingRunner && !TimedOut(start)) engine->YieldToHost(0);
  }
  gPendingRunner = this;
}

VEngineTaskRunner::~VEngineTaskRunner() {
  if (gPendingRunner == this) gPendingRunner = nullptr;
}

VEngineTaskRunner* VEngineTaskRunner::GetPending() { return gPendingRunner; }

void VEngineTaskRunner::SignalStarted() {
  fStarted = 1;
  VEngine* engine = VEngine::Get();
  if (!engine) return;
  const uLONG start = VSystem::GetTicks();
  while (gPendingRunner == this && fStarted && !TimedOut(start)) engine->YieldToHost(0);
}

bool VEngineTaskRunner::WaitForStart(sLONG process) {
  fStarted = 0;
  // No process: nobody will ever signal.
  if (process <= 0) return false;
  VEngine* engine = VEngine::Get();
  if (!engine) return false;
  const uLONG start = VSystem::GetTicks();
  while (!fStarted) {
    if (TimedOut(start)) {
      static const uBYTE kNoStart[] = "\x2C" "legacy task: its process never took the task";
      vuzorere::DebugStr(kNoStart);
      return false;
    }
    engine->YieldToHost(0);
  }
  fStarted = 0;
  return true;
}

}  // namespace oldbox
