#include "design/deploy/ResourceFolderNotifications.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>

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

VError RunResourceFolderUpdate(VResourceFolderUpdateTask& task, const std::function<VError()>& synchronise,
                               const std::function<bool()>& stopped, const std::function<void()>& done,
                               const ResourceFolderUpdateRetry& retry) {
  constexpr VError kNotReady = MakeVError(kCOMPONENT_NEXA, 5);
  VError result = VE_OK;
  int failures = 0;
  sLONG pause = retry.firstPause;
  while (!stopped || !stopped()) {
    task.SetState(VResourceFolderUpdateTask::kSynchronising);
    result = synchronise();
    if (result == VE_OK) {
      if (done) done();
      break;
    }
    if (result != kNotReady && ++failures >= retry.failures) {
      const OsType component = ErrorComponent(result);
      const char code[5] = {char(component >> 24), char(component >> 16), char(component >> 8), char(component), 0};
      std::cerr << "qzdeskrun: the folder \"Resources\" could not be brought up to date (error " << ErrorCode(result)
                << " of '" << code << "', " << failures << " attempts); given up\n";
      break;
    }
    // A notice (a change on the server) cuts either wait short.
    task.SetState(VResourceFolderUpdateTask::kWaitingForServer);
    VTask::Yield();
    if (result == kNotReady) {
      task.Wait(10000);
    } else {
      task.Wait(pause);
      pause = std::min(pause * 2, retry.longestPause);
    }
    VTask::Yield();
  }
  task.SetState(VResourceFolderUpdateTask::kFinished);
  return result;
}

namespace {

struct ResourceFolderSignals {
  ResourceFolderSignal change, updated, forceSync;
  VResourceFolderNotificationManager* manager = nullptr;
};

std::mutex& SignalsLock() {
  static std::mutex lock;
  return lock;
}

ResourceFolderSignals& SignalsOf(const VQzDatabase* database) {
  static std::map<const VQzDatabase*, std::unique_ptr<ResourceFolderSignals>> all;
  std::lock_guard<std::mutex> lock(SignalsLock());
  std::unique_ptr<ResourceFolderSignals>& signals = all[database];
  if (!signals) signals = std::make_unique<ResourceFolderSignals>();
  return *signals;
}

}  // namespace

ResourceFolderSignal* GetResourceFolderSignal(const VQzDatabase* database, const VString& name) {
  ResourceFolderSignals& signals = SignalsOf(database);
  if (name == VString("res_folder_change")) return &signals.change;
  if (name == VString("res_folder_updated")) return &signals.updated;
  if (name == VString("res_folder_forcesync")) return &signals.forceSync;
  return nullptr;
}

void SetResourceFolderNotificationManager(const VQzDatabase* database, VResourceFolderNotificationManager* manager) {
  SignalsOf(database).manager = manager;
}

VResourceFolderNotificationManager* GetResourceFolderNotificationManager(const VQzDatabase* database) {
  return SignalsOf(database).manager;
}
