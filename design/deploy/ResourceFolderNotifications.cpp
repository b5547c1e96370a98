#include "design/deploy/ResourceFolderNotifications.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>

#include "design/deploy/FolderSync.h"
#include "network/protocol/QzChangeNotices.h"
#include "network/protocol/QzServiceRequestIDs.h"
#include "network/transport/VQzRemoteClient.h"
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
  VResourceFolderClient* client = nullptr;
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

VResourceFolderClient* VResourceFolderClient::Get(const VQzDatabase* database) { return SignalsOf(database).client; }

VResourceFolderClient::VResourceFolderClient(VQzDatabase* database, const IStandardFolderDatabase* local,
                                             std::unique_ptr<VQzRemoteClient> connection)
    : fDatabase(database), fLocal(local), fConnection(std::move(connection)) {
  ResourceFolderNotificationHooks hooks;
  hooks.startUpdate = [this](VResourceFolderUpdateTask& task) {
    // The update runs to its end in this pass: it is the only user of this connection.
    ++fUpdates;
    fLastResult = RunResourceFolderUpdate(
        task,
        [this] {
          FolderSyncRun run;
          return SyncFolderWithServer(fConnection.get(), fConnection->GetProcessConnection(), fLocal, 40, &run);
        },
        nullptr, nullptr);
    return true;
  };
  hooks.announceUpdated = [this] {
    if (ResourceFolderSignal* updated = GetResourceFolderSignal(fDatabase, VString("res_folder_updated")))
      updated->Trigger(fDatabase, VRefPtr<VValueBag>::Adopt(new VValueBag()));
  };
  hooks.sendChange = [this](bool) {
    VResourceFolderChangeNotification notice(VResourceFolderChangeNotification::kModified, VString());
    sWORD status = 0;
    fConnection->Request(kQzRequest_ResourcesFolderChange, [&](VStream* out) { notice.WriteToStream(out); }, nullptr,
                         &status);
  };
  fManager = std::make_unique<VResourceFolderNotificationManager_Remote>(std::move(hooks));
  fManager->Start();
  GetResourceFolderSignal(fDatabase, VString("res_folder_change"))
      ->Connect(this, VTask::GetCurrent(), [this](VQzDatabase*, VRefPtr<VValueBag>) { fManager->OnFolderChange(); });
  GetResourceFolderSignal(fDatabase, VString("res_folder_forcesync"))
      ->Connect(this, VTask::GetCurrent(), [this](VQzDatabase*, VRefPtr<VValueBag>) { fManager->OnForceSync(); });
  fConnection->SetMessageHandler([this](VValueBag* bag) {
    VString kind;
    if (bag && bag->GetString(VString("kind"), kind) && kind.ToUTF8() == kQzMessage_ResourcesFolderChanged)
      GetResourceFolderSignal(fDatabase, VString("res_folder_change"))->Trigger(fDatabase, VRefPtr<VValueBag>(bag));
  });
  fConnection->OpenMessageConnection();
  SetResourceFolderNotificationManager(fDatabase, fManager.get());
  SignalsOf(fDatabase).client = this;
}

VResourceFolderClient::~VResourceFolderClient() {
  if (SignalsOf(fDatabase).client == this) SignalsOf(fDatabase).client = nullptr;
  SetResourceFolderNotificationManager(fDatabase, nullptr);
  for (const char* name : {"res_folder_change", "res_folder_forcesync"})
    GetResourceFolderSignal(fDatabase, VString(name))->Disconnect(this);
  fConnection->SetMessageHandler(nullptr);
  fManager->Stop();
}

void VResourceFolderClient::Step(sLONG waitMs) {
  fConnection->PollMessages(waitMs);
  // A notice gives the force flag on one pass and the update on the next.
  fManager->Idle();
  fManager->Idle();
  fManager->Idle();
}
