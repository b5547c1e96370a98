#include "design/deploy/ResourceFolderNotifications.h"

#include <chrono>

#include "platform/fundus/VTask.h"

using namespace nexa;

void VResourceFolderUpdateTask::WakeUp() {
  if (GetState() == kWaitingForServer) fWoken.store(true);
}

void VResourceFolderUpdateTask::Wait(sLONG milliseconds) {
  // In slices, each one a sleep of the process: the manager that wakes it runs meanwhile.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!fWoken.load() && std::chrono::steady_clock::now() < end) VTask::Sleep(10);
  fWoken.store(false);
}

sLONG VResourceFolderNotificationManager::GetUpdatePolicy() const {
  if (fPolicyOverride != -1) return fPolicyOverride;
  return fPolicySetting ? fPolicySetting() : 1;
}

void VResourceFolderNotificationManager_Remote::NotifyChange(bool now) {
  if (fHooks.sendChange) fHooks.sendChange(now);
}

void VResourceFolderNotificationManager_Remote::StartUpdate() {
  fTask.SetState(VResourceFolderUpdateTask::kStarting);
  if (!fHooks.startUpdate || !fHooks.startUpdate(fTask)) fTask.ResetState();
}

void VResourceFolderNotificationManager_Remote::Idle() {
  if (fForce) {
    switch (fTask.GetState()) {
      case VResourceFolderUpdateTask::kIdle:
        StartUpdate();
        break;
      case VResourceFolderUpdateTask::kFinished:
        fPending = 0;
        fForce = false;
        if (fHooks.announceUpdated) fHooks.announceUpdated();
        fTask.ResetState();
        break;
      default:
        break;
    }
  }
  if (fPending == 0) return;
  switch (fTask.GetState()) {
    case VResourceFolderUpdateTask::kIdle:
      switch (GetUpdatePolicy()) {
        case 0:
          fPending = 0;
          break;
        case 1:
          fForce = true;
          break;
        case 2:
          // One question for every change pending; without a dialog it is asked on the next pass.
          if (!fAsking && fHooks.confirm && fHooks.confirm()) fAsking = true;
          break;
        default:
          break;
      }
      break;
    case VResourceFolderUpdateTask::kWaitingForServer:
      fPending = 0;
      fTask.WakeUp();
      break;
    default:
      break;
  }
}

void RunResourceFolderUpdate(VResourceFolderUpdateTask& task, const std::function<VError()>& synchronise,
                             const std::function<bool()>& stopped, const std::function<void()>& done) {
  constexpr VError kNotReady = MakeVError(kCOMPONENT_NEXA, 5);
  while (!stopped || !stopped()) {
    task.SetState(VResourceFolderUpdateTask::kSynchronising);
    const VError result = synchronise();
    if (result == VE_OK) {
      if (done) done();
      break;
    }
    if (result == kNotReady) {
      task.SetState(VResourceFolderUpdateTask::kWaitingForServer);
      VTask::Yield();
      task.Wait(10000);
      VTask::Yield();
    }
  }
  task.SetState(VResourceFolderUpdateTask::kFinished);
}
