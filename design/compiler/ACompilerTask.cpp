#include "design/compiler/ACompilerTask.h"

#include <chrono>

#include "app/base/taskuser.h"
#include "design/compiler/ACompiler.h"
#include "design/compiler/DQzCtoQz.h"
#include "platform/fundus/IFiberScheduler.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VTaskMgr.h"
#include "resources/VQzUserLockManager.h"
#include "runtime/QzProcessAPI.h"

using namespace nexa;

namespace {

// Sleeping and paused processes look again this often.
constexpr sLONG kCompilerTaskNapMs = 20;
constexpr sLONG kCompilerTaskPauseMs = 250;

// Sleeps until a requester clears the flag (the scheduler's wake-flag wait), looking again now
// and then for the end of the process.
void CompilerTaskWaitForWake(const sLONG* flag) {
  VTaskMgr* mgr = VTaskMgr::Get();
  if (mgr->IsCooperative() && mgr->GetFiberScheduler()) {
    mgr->GetFiberScheduler()->WaitWhileEqualFor(flag, 1, 500);
  } else {
    VTask::Sleep(kCompilerTaskNapMs);
  }
}

}  // namespace

ACompilerTask::~ACompilerTask() {
  if (fRequest) fRequest->Release();
  if (fLock) fLock->Release();
}

void ACompilerTask::SetRequest(qzcompiler::IQzCompilerOptions* options, sLONG kind, bool interactive,
                               VQzUserLock* lock) {
  if (options) options->Retain();
  if (lock) lock->Retain();
  fRequest = options;
  fRunKind = kind;
  fInteractive = interactive;
  fLock = lock;
  fSleeping = 0;
}

bool ACompilerTask::IsProcessAlive() const {
  if (fProcess <= 0) return false;
  // Any state of a process in the table (waiting for a request included); gone: -1 or -100.
  return GetProcessState(fProcess) >= 0;
}

bool ACompilerTask::CanContinue() {
  taskuser* me = GetCurrentTaskUser();
  if (fAbort || (me && me->IsAbortRequested())) return false;
  // The window shows the pause before the run waits in it.
  if (fPause && !fAbort && fOwner) fOwner->RefreshWindow();
  if (fPause && !fAbort) {
    const auto pausedFrom = std::chrono::steady_clock::now();
    bool dying = false;
    while (fPause && !fAbort && !dying) {
      VTask::Sleep(kCompilerTaskPauseMs);
      dying = me && me->IsAbortRequested();
    }
    fPausedSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - pausedFrom).count();
    if (dying) return false;
  }
  if (fAbort) return false;
  // The window follows the run every 10 ticks.
  uLONG now = VSystem::GetCurrentTicks();
  if (fOwner && uLONG(now - fLastRefresh) >= 10) {
    fLastRefresh = now;
    fOwner->RefreshWindow();
  }
  YieldToScheduler();
  return !fAbort;
}

void ACompilerTask::ResetProgress() {
  // Only the window's pause outlives the reset: any other waits for no one.
  fAbort = false;
  fPause = fPauseAsked;
  fPauseAsked = false;
  fPausedSeconds = 0;
  if (fOwner && fOwner->GetHost()) fOwner->GetHost()->GetProgress() = ACompilerProgress();
}

void ACompilerTask::RunRequest() {
  ResetProgress();
  bool success = fOwner && fOwner->RunRequest(*fRequest, fRunKind);
  if (fOwner && fInteractive) fOwner->RunFinished(fRunKind, success);
  if (fOwner && fOwner->GetHost()) {
    ACompilerProgress& progress = fOwner->GetHost()->GetProgress();
    progress.itemText.Clear();
    progress.phase = 0;
  }
  Resume();
  fAbort = false;
  if (fLock) {
    fLock->Release();
    fLock = nullptr;
  }
}

void ACompilerTask::WaitLoop(sLONG process) {
  Retain();
  fProcess = process;
  taskuser* me = GetCurrentTaskUser();
  while (!(me && me->IsAbortRequested()) && fOwner) {
    if (!fRequest) {
      fSleeping = 1;
      while (fSleeping && !(me && me->IsAbortRequested()) && fOwner) CompilerTaskWaitForWake(&fSleeping);
      YieldToScheduler();
    }
    if (!fRequest || !fOwner || (me && me->IsAbortRequested())) continue;
    RunRequest();
    fRequest->Release();
    fRequest = nullptr;
    // The window left open gets no timer of its own while its process waits in its menu bar:
    // the end of the run is shown from here.
    if (fOwner) fOwner->RefreshWindow();
  }
  if (fRequest) {
    fRequest->Release();
    fRequest = nullptr;
  }
  if (fOwner) fOwner->TaskEnded(this);
  fProcess = 0;
  Release();
}
