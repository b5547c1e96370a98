#include "design/deploy/ResourceFolderNotifications.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "database/VQzDatabase.h"
#include "design/deploy/FolderSync.h"
#include "design/deploy/ResourceFolderSettings.h"
#include "network/protocol/QzChangeNotices.h"
#include "network/protocol/QzServiceRequestIDs.h"
#include "network/transport/VQzRemoteClient.h"
#include "platform/fundus/VMessage.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VTaskMgr.h"
#include "platform/tagwork/VPreferences.h"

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
          // A question answered before it returns has closed already: it is not waited for.
          if (!fAsking && fHooks.confirm) {
            fAsking = true;
            if (!fHooks.confirm()) fAsking = false;
          }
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

bool VResourceFolderUpdateAttempts::Attempt(VResourceFolderUpdateTask& task, const std::function<VError()>& synchronise,
                                            const std::function<void()>& done) {
  constexpr VError kNotReady = MakeVError(kCOMPONENT_NEXA, 5);
  task.SetState(VResourceFolderUpdateTask::kSynchronising);
  fResult = synchronise();
  if (fResult == VE_OK) {
    if (done) done();
    return true;
  }
  if (fResult != kNotReady && ++fFailures >= fRetry.failures) {
    const OsType component = ErrorComponent(fResult);
    const char code[5] = {char(component >> 24), char(component >> 16), char(component >> 8), char(component), 0};
    std::cerr << "qzdeskrun: the folder \"Resources\" could not be brought up to date (error " << ErrorCode(fResult)
              << " of '" << code << "', " << fFailures << " attempts); given up\n";
    return true;
  }
  // A notice (a change on the server) cuts either wait short.
  task.SetState(VResourceFolderUpdateTask::kWaitingForServer);
  if (fResult == kNotReady) {
    fDelay = 10000;
  } else {
    fDelay = fPause;
    fPause = std::min(fPause * 2, fRetry.longestPause);
  }
  return false;
}

VError RunResourceFolderUpdate(VResourceFolderUpdateTask& task, const std::function<VError()>& synchronise,
                               const std::function<bool()>& stopped, const std::function<void()>& done,
                               const ResourceFolderUpdateRetry& retry) {
  VResourceFolderUpdateAttempts attempts(retry);
  while (!stopped || !stopped()) {
    if (attempts.Attempt(task, synchronise, done)) break;
    VTask::Yield();
    task.Wait(attempts.GetDelay());
    VTask::Yield();
  }
  task.SetState(VResourceFolderUpdateTask::kFinished);
  return attempts.GetResult();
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

// Posts a Step to the client's task every interval, one at a time, until the client goes. The
// client is destroyed from another task (the quit's) than the one its Steps run in: a Step under
// way is counted, and the destructor waits for it before anything it uses goes.
struct VResourceFolderClient::Ticker {
  VResourceFolderClient* client = nullptr;  // under lock; null once the client is going
  std::atomic<bool> queued{false};
  VRefPtr<VTask> task;
  std::mutex lock;
  std::condition_variable wake;     // the thread's interval, cut short by stop
  std::condition_variable stepEnd;  // a Step under way ended
  bool stop = false;
  int stepping = 0;
  VTask* steppingTask = nullptr;
  std::thread thread;
};

namespace {

// What runs in the client's task on its behalf (a Step, a signal's receiver posted from another
// task) runs only while the client is not going, and is counted while it runs.
template <typename F>
void RunGuarded(const std::shared_ptr<VResourceFolderClient::Ticker>& guard, F&& f) {
  VResourceFolderClient::Ticker& ticker = *guard;
  VResourceFolderClient* client = nullptr;
  {
    std::lock_guard<std::mutex> hold(ticker.lock);
    if (ticker.stop || !ticker.client) return;
    client = ticker.client;
    ++ticker.stepping;
    ticker.steppingTask = VTask::GetCurrent();
  }
  f(*client);
  {
    std::lock_guard<std::mutex> hold(ticker.lock);
    if (--ticker.stepping == 0) ticker.steppingTask = nullptr;
  }
  ticker.stepEnd.notify_all();
}

}  // namespace

VResourceFolderClient* VResourceFolderClient::Get(const VQzDatabase* database) { return SignalsOf(database).client; }

VResourceFolderClient::VResourceFolderClient(VQzDatabase* database, const IStandardFolderDatabase* local,
                                             std::unique_ptr<VQzRemoteClient> connection)
    : fDatabase(database), fLocal(local), fConnection(std::move(connection)), fTicker(std::make_shared<Ticker>()) {
  fTicker->client = this;
  ResourceFolderNotificationHooks hooks;
  hooks.startUpdate = [this](VResourceFolderUpdateTask&) {
    // Its attempts are made by the Steps that follow, on this connection, which is theirs alone.
    ++fUpdates;
    fAttempts = std::make_unique<VResourceFolderUpdateAttempts>(fRetry);
    fNextAttempt = std::chrono::steady_clock::now();
    return true;
  };
  hooks.announceUpdated = [this] { AnnounceUpdated(); };
  hooks.sendChange = [this](bool) {
    VResourceFolderChangeNotification notice(VResourceFolderChangeNotification::kModified, VString());
    sWORD status = 0;
    const VError err = fConnection->Request(kQzRequest_ResourcesFolderChange,
                                            [&](VStream* out) { notice.WriteToStream(out); }, nullptr, &status);
    // Unsaid, the other clients would never hear of the change, and nobody would know.
    if (err != VE_OK || status != 0)
      std::cerr << "qzdeskrun: the server was not told of the change to the folder \"Resources\" (error "
                << ErrorCode(err) << ", status " << status << "): the other clients keep their copy\n";
  };
  fManager = std::make_unique<VResourceFolderNotificationManager_Remote>(std::move(hooks));
  fManager->Start();
  // A trigger from another task posts to this one: the receiver may run after the client went.
  std::shared_ptr<Ticker> guard = fTicker;
  GetResourceFolderSignal(fDatabase, VString("res_folder_change"))
      ->Connect(this, VTask::GetCurrent(), [guard](VQzDatabase*, VRefPtr<VValueBag>) {
        RunGuarded(guard, [](VResourceFolderClient& client) { client.GetManager().OnFolderChange(); });
      });
  GetResourceFolderSignal(fDatabase, VString("res_folder_forcesync"))
      ->Connect(this, VTask::GetCurrent(), [guard](VQzDatabase*, VRefPtr<VValueBag>) {
        RunGuarded(guard, [](VResourceFolderClient& client) { client.GetManager().OnForceSync(); });
      });
  fConnection->SetMessageHandler([this](VValueBag* bag) {
    VString kind;
    if (!bag || !bag->GetString(VString("kind"), kind)) return;
    if (kind.ToUTF8() == kQzMessage_ResourcesFolderChanged)
      GetResourceFolderSignal(fDatabase, VString("res_folder_change"))->Trigger(fDatabase, VRefPtr<VValueBag>(bag));
    // The design tools of this client follow the structure changes the other clients made.
    else if (kind.ToUTF8() == kQzMessage_StructureChanged)
      fDatabase->PostNamedSignal(bag);
  });
  fConnection->OpenMessageConnection();
  SetResourceFolderNotificationManager(fDatabase, fManager.get());
  SignalsOf(fDatabase).client = this;
}

namespace {

class ResourceFolderStepMessage final : public VMessage {
 public:
  explicit ResourceFolderStepMessage(std::shared_ptr<VResourceFolderClient::Ticker> ticker)
      : fTicker(std::move(ticker)) {}

 protected:
  void DoExecute() override {
    fTicker->queued.store(false);
    RunGuarded(fTicker, [](VResourceFolderClient& client) { client.Step(0); });
  }

 private:
  std::shared_ptr<VResourceFolderClient::Ticker> fTicker;
};

}  // namespace

void VResourceFolderClient::StepFromRunLoop(sLONG intervalMs) {
  if (!fTicker || fTicker->thread.joinable()) return;
  fTicker->task = VRefPtr<VTask>(VTask::GetCurrent());
  std::shared_ptr<Ticker> ticker = fTicker;
  fTicker->thread = std::thread([ticker, intervalMs] {
    std::unique_lock<std::mutex> hold(ticker->lock);
    while (!ticker->wake.wait_for(hold, std::chrono::milliseconds(intervalMs), [&] { return ticker->stop; }))
      if (!ticker->queued.exchange(true))
        VRefPtr<VMessage>::Adopt(new ResourceFolderStepMessage(ticker))->PostTo(ticker->task.Get());
  });
}

void VResourceFolderClient::StopTicker() {
  if (!fTicker) return;
  std::shared_ptr<Ticker> ticker = std::move(fTicker);
  std::unique_lock<std::mutex> hold(ticker->lock);
  // No Step starts from now on, and the thread posts no more.
  ticker->stop = true;
  ticker->client = nullptr;
  hold.unlock();
  ticker->wake.notify_all();
  if (ticker->thread.joinable()) ticker->thread.join();
  hold.lock();
  // A Step of this very task is below on its stack: it cannot end while this waits for it.
  if (ticker->steppingTask != VTask::GetCurrent())
    VTaskMgr::Get()->WaitUntil(hold, ticker->stepEnd, [&] { return ticker->stepping == 0; }, -1);
  // Steps still queued hold the ticker, not the task.
  ticker->task = nullptr;
}

VResourceFolderClient::~VResourceFolderClient() {
  StopTicker();
  if (SignalsOf(fDatabase).client == this) SignalsOf(fDatabase).client = nullptr;
  SetResourceFolderNotificationManager(fDatabase, nullptr);
  for (const char* name : {"res_folder_change", "res_folder_forcesync"})
    GetResourceFolderSignal(fDatabase, VString(name))->Disconnect(this);
  fConnection->SetMessageHandler(nullptr);
  fManager->Stop();
}

void VResourceFolderClient::Step(sLONG waitMs) {
  // An update's download may run the task's messages: a Step queued meanwhile waits its turn.
  if (fStepping) return;
  fStepping = true;
  fConnection->PollMessages(waitMs);
  // A notice gives the force flag on one pass and the update's start on the next; an attempt
  // that ends it is announced by the last.
  fManager->Idle();
  fManager->Idle();
  AdvanceUpdate();
  fManager->Idle();
  fStepping = false;
}

void VResourceFolderClient::AnnounceUpdated() {
  if (ResourceFolderSignal* updated = GetResourceFolderSignal(fDatabase, VString("res_folder_updated")))
    updated->Trigger(fDatabase, VRefPtr<VValueBag>::Adopt(new VValueBag()));
}

VError VResourceFolderClient::Synchronize() {
  if (fStepping) {
    fManager->OnForceSync();
    return VE_OK;
  }
  fStepping = true;
  ++fUpdates;
  VResourceFolderUpdateTask task;
  // One failure ends it: the caller is told, and the loop's next notice tries anew.
  ResourceFolderUpdateRetry once = fRetry;
  once.failures = 1;
  fLastResult = RunResourceFolderUpdate(
      task,
      [this] {
        FolderSyncRun run;
        return SyncFolderWithServer(fConnection.get(), fConnection->GetProcessConnection(), fLocal, 40, &run);
      },
      [] { return false; }, [this] { AnnounceUpdated(); }, once);
  fStepping = false;
  return fLastResult;
}

void VResourceFolderClient::AdvanceUpdate() {
  if (!fAttempts) return;
  VResourceFolderUpdateTask& task = fManager->GetTask();
  const auto now = std::chrono::steady_clock::now();
  if (!task.TakeWoken() && now < fNextAttempt) return;
  const bool over = fAttempts->Attempt(
      task,
      [this] {
        FolderSyncRun run;
        return SyncFolderWithServer(fConnection.get(), fConnection->GetProcessConnection(), fLocal, 40, &run);
      },
      nullptr);
  fLastResult = fAttempts->GetResult();
  if (!over) {
    fNextAttempt = now + std::chrono::milliseconds(fAttempts->GetDelay());
    return;
  }
  fAttempts.reset();
  task.SetState(VResourceFolderUpdateTask::kFinished);
}

std::unique_ptr<VResourceFolderClient> StartResourceFolderClient(VQzDatabase* database,
                                                                 std::unique_ptr<VQzRemoteClient> connection,
                                                                 sLONG intervalMs) {
  if (!database || !connection) return nullptr;
  auto client = std::make_unique<VResourceFolderClient>(database, database, std::move(connection));
  client->GetManager().SetPolicySetting([database]() -> sLONG {
    const VPreferences* settings = database->GetPreferences();
    return settings ? settings->GetLongPref(kResourceFolderUpdatePolicy) : kResourceFolderUpdateDefault;
  });
  client->StepFromRunLoop(intervalMs);
  return client;
}
