#pragma once
// A client's answer to its server's Resources folder changing: the change notices counted, and by
// the policy ("update_resources_folder": 0 ignore, 1 update at once, 2 ask) dropped, or the update
// started (one at a time), or the user asked once for all those pending. The update is a process
// of its own that mirrors the folder (SyncFolderWithServer); once it ended, "res_folder_updated"
// is announced. Everything but the update runs in the task that calls Idle, so nothing is locked
// but the update task's state.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "platform/fundus/Kernel.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VValueBag.h"
#include "platform/fundus_ipc/VSignal.h"

class VQzDatabase;

// The state an update is in, shared by the manager and the update process.
class VResourceFolderUpdateTask {
 public:
  enum : nexa::sLONG { kIdle = 0, kStarting = 1, kSynchronising = 2, kWaitingForServer = 3, kFinished = 4 };
  nexa::sLONG GetState() const { return fState.load(); }
  void SetState(nexa::sLONG state) { fState.store(state); }
  void ResetState() { SetState(kIdle); }
  // Wakes an update waiting for the server's cache (state 3).
  void WakeUp();
  // Whether it was woken since the last look (the flag is cleared).
  bool TakeWoken() { return fWoken.exchange(false); }
  // The update's wait for the server: at most the time given, less when woken.
  void Wait(nexa::sLONG milliseconds);

 private:
  std::atomic<nexa::sLONG> fState{kIdle};
  std::atomic<bool> fWoken{false};
};

class VResourceFolderNotificationManager {
 public:
  virtual ~VResourceFolderNotificationManager() = default;
  virtual void Start() {}
  virtual void Stop() {}
  virtual void NotifyChange(bool /*now*/) {}
  virtual void Idle() {}
  void SetUpdatePolicy(nexa::sLONG policy) { fPolicyOverride = policy; }
  // The override when set, else the setting (default 1).
  nexa::sLONG GetUpdatePolicy() const;
  void SetPolicySetting(std::function<nexa::sLONG()> setting) { fPolicySetting = std::move(setting); }

 private:
  nexa::sLONG fPolicyOverride = -1;
  std::function<nexa::sLONG()> fPolicySetting;
};

// What the manager does outside itself: start the update process (which runs the task to state 4),
// ask the user (the answer comes back through DialogAccepted or DialogCancelled, then DialogClosed),
// announce an update done, send request 90.
struct ResourceFolderNotificationHooks {
  std::function<bool(VResourceFolderUpdateTask& task)> startUpdate;
  std::function<bool()> confirm;
  std::function<void()> announceUpdated;
  std::function<void(bool now)> sendChange;
};

class VResourceFolderNotificationManager_Remote : public VResourceFolderNotificationManager {
 public:
  explicit VResourceFolderNotificationManager_Remote(ResourceFolderNotificationHooks hooks) : fHooks(std::move(hooks)) {}
  void Start() override { fStarted = true; }
  void Stop() override { fStarted = false; }
  void NotifyChange(bool now) override;
  void Idle() override;
  // "res_folder_change" and "res_folder_forcesync" as they arrive.
  void OnFolderChange() {
    if (fStarted) ++fPending;
  }
  void OnForceSync() {
    if (fStarted) fForce = true;
  }
  // The confirmation's answers.
  void DialogAccepted() { fForce = true; }
  void DialogCancelled() {
    fForce = false;
    fPending = 0;
  }
  void DialogClosed() { fAsking = false; }
  // The question of policy 2: true when it was put (its answer comes through the three above,
  // perhaps before it returns); false when it could not be, to be asked on a later pass.
  void SetConfirm(std::function<bool()> confirm) { fHooks.confirm = std::move(confirm); }

  nexa::sLONG GetPendingChanges() const { return fPending; }
  bool IsForced() const { return fForce; }
  VResourceFolderUpdateTask& GetTask() { return fTask; }

 private:
  void StartUpdate();

  ResourceFolderNotificationHooks fHooks;
  VResourceFolderUpdateTask fTask;
  bool fStarted = false;
  bool fForce = false;
  bool fAsking = false;
  nexa::sLONG fPending = 0;
};

// How an update that fails for another reason than a busy server tries again: after a pause
// that doubles from the first up to the longest, and not after the given number of failures.
struct ResourceFolderUpdateRetry {
  nexa::sLONG firstPause = 500;     // milliseconds
  nexa::sLONG longestPause = 10000;
  int failures = 6;
};

// One update, an attempt at a time, for a loop that must not block: Attempt synchronises once;
// true when the update is over (a success, told to done, or given up after the last failure),
// else the task waits for the server (state 3) and the next attempt is due after GetDelay ms,
// or as soon as a notice wakes the task.
class VResourceFolderUpdateAttempts {
 public:
  explicit VResourceFolderUpdateAttempts(const ResourceFolderUpdateRetry& retry = {})
      : fRetry(retry), fPause(retry.firstPause) {}
  bool Attempt(VResourceFolderUpdateTask& task, const std::function<nexa::VError()>& synchronise,
               const std::function<void()>& done);
  nexa::sLONG GetDelay() const { return fDelay; }
  // The last failure; VE_OK after a success.
  nexa::VError GetResult() const { return fResult; }

 private:
  ResourceFolderUpdateRetry fRetry;
  nexa::sLONG fPause;
  nexa::sLONG fDelay = 0;
  int fFailures = 0;
  nexa::VError fResult = nexa::VE_OK;
};

// The update process's loop on its task: synchronise until it succeeds, waiting up to 10 s for
// the server while its cache is not ready (answer 5 of 'nexa'), or until asked to stop; then
// state 4. Any other failure (a name refused, a full disk, a lost connection) is tried again
// after a growing pause and, after the last, logged and given up: the next notice tries anew.
// done() is told of a success (to reload what depends on the folder). The result is the last
// failure, VE_OK after a success or a stop.
nexa::VError RunResourceFolderUpdate(VResourceFolderUpdateTask& task, const std::function<nexa::VError()>& synchronise,
                                     const std::function<bool()>& stopped, const std::function<void()>& done,
                                     const ResourceFolderUpdateRetry& retry = {});

// The named signals of a database's Resources loop: "res_folder_change" (a change on the server),
// "res_folder_updated" (the client's copy was brought up to date: the Resources pages rebuild),
// "res_folder_forcesync" (update now). Null for any other name. They live as long as the program.
using ResourceFolderSignal = nexa::VSignalT_2<VQzDatabase*, nexa::VRefPtr<nexa::VValueBag>>;
ResourceFolderSignal* GetResourceFolderSignal(const VQzDatabase* database, const nexa::VString& name);
// The database's notification manager (not owned); null when it has none.
void SetResourceFolderNotificationManager(const VQzDatabase* database, VResourceFolderNotificationManager* manager);
VResourceFolderNotificationManager* GetResourceFolderNotificationManager(const VQzDatabase* database);

class IStandardFolderDatabase;
class VQzRemoteClient;

// A client's end of the Resources loop, on a connection of its own to the server: the server's
// notices of a change ("resources_folder_changed") become "res_folder_change", the database's
// manager counts them and, by its policy, updates the client's copy (kind 40) on this
// connection, then announces "res_folder_updated"; a change made here is told to the server
// (request 90). Installed as the database's manager for its life. Step runs in the task that made
// it: the manager, the update and the signals' receivers all run there. An update makes one
// attempt per Step, so that a server whose cache is not ready never holds that task. It may be
// destroyed from another task (the quit's): a Step under way there ends first, and what is still
// queued for it then does nothing.
class VResourceFolderClient {
 public:
  // The client of the database, while one lives; null otherwise.
  static VResourceFolderClient* Get(const VQzDatabase* database);
  VResourceFolderClient(VQzDatabase* database, const IStandardFolderDatabase* local,
                        std::unique_ptr<VQzRemoteClient> connection);
  ~VResourceFolderClient();
  VResourceFolderClient(const VResourceFolderClient&) = delete;
  VResourceFolderClient& operator=(const VResourceFolderClient&) = delete;

  VResourceFolderNotificationManager_Remote& GetManager() { return *fManager; }
  VQzRemoteClient* GetConnection() const { return fConnection.get(); }
  // The server's messages read (waiting at most the time given for one), then the manager's pass
  // and, when one is due, an attempt of the update. A Step met within a Step does nothing.
  void Step(nexa::sLONG waitMs);
  // From now on stepped every interval in the task that made it (as its run loop executes the
  // task's messages), until it is destroyed.
  void StepFromRunLoop(nexa::sLONG intervalMs);
  // Whether an update is under way (waiting for its next attempt, or for the server).
  bool IsUpdating() const { return fAttempts != nullptr; }
  // The copy brought up to date now, whatever the policy, in the task that made the client (the
  // main thread's, where the language processes run): waiting for the server while its cache is
  // not ready, announced as an update is; the run's error. Within a Step, whose update holds the
  // connection, the update is forced for that Step to make, and the answer is VE_OK.
  nexa::VError Synchronize();
  void SetRetry(const ResourceFolderUpdateRetry& retry) { fRetry = retry; }
  struct Ticker;
  // How many updates ran, and the last one's result.
  int CountUpdates() const { return fUpdates; }
  nexa::VError GetLastUpdateResult() const { return fLastResult; }

 private:
  VQzDatabase* fDatabase;
  const IStandardFolderDatabase* fLocal;
  std::unique_ptr<VQzRemoteClient> fConnection;
  std::unique_ptr<VResourceFolderNotificationManager_Remote> fManager;
  int fUpdates = 0;
  nexa::VError fLastResult = nexa::VE_OK;
  void AdvanceUpdate();
  void AnnounceUpdated();
  // Ordered: no more Steps posted, the posting thread joined, a Step under way in another task
  // waited for.
  void StopTicker();
  ResourceFolderUpdateRetry fRetry;
  std::unique_ptr<VResourceFolderUpdateAttempts> fAttempts;
  std::chrono::steady_clock::time_point fNextAttempt;
  bool fStepping = false;
  std::shared_ptr<Ticker> fTicker;
};

// The client a remote database keeps for its life, made as it connects: its policy the
// database's setting, stepped by the run loop of the task that made it every interval.
std::unique_ptr<VResourceFolderClient> StartResourceFolderClient(VQzDatabase* database,
                                                                 std::unique_ptr<VQzRemoteClient> connection,
                                                                 nexa::sLONG intervalMs = 250);
