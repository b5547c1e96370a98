#pragma once
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/fundus/VCriticalSection.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus/VUUID.h"
#include "platform/fundus/VValueBag.h"
#include "server/monitor/IQzMonitorDelegate.h"

namespace nexa {
class VStream;
class VTask;
}  // namespace nexa

class IQzMonitorDelegate;
class VQzDatabase;
class VQzServerDataController;

// The errors of the monitor's actions: a maintenance operation already runs.
constexpr nexa::OsType kCOMPONENT_MONI = nexa::MakeOsType('M', 'O', 'N', 'I');
constexpr nexa::VError kMonitorVerifyRunning = nexa::MakeVError(kCOMPONENT_MONI, 2);
constexpr nexa::VError kMonitorCompactRunning = nexa::MakeVError(kCOMPONENT_MONI, 3);
constexpr nexa::VError kMonitorBackupRunning = nexa::MakeVError(kCOMPONENT_MONI, 4);
constexpr nexa::VError kMonitorRestartRunning = nexa::MakeVError(kCOMPONENT_MONI, 5);
// The error of a maintenance action asked while the one of this code (7-11) runs; VE_OK for others.
constexpr nexa::VError MaintenanceRunningError(nexa::sLONG running) {
  return running == 7 || running == 8 ? kMonitorVerifyRunning
         : running == 9               ? kMonitorCompactRunning
         : running == 10              ? kMonitorBackupRunning
         : running == 11              ? kMonitorRestartRunning
                                      : nexa::VE_OK;
}
// A command to a remote server's monitor got no reply.
constexpr nexa::VError kMonitorRequestFailed = nexa::MakeVError(kCOMPONENT_MONI, 6);
// The connection to the server is another process's for now and the caller cannot wait for it:
// nothing was sent, the command goes again at a later step.
constexpr nexa::VError kMonitorConnectionBusy = nexa::MakeVError(kCOMPONENT_MONI, 7);
// The status SendMonitorRequest answers then (no server status is this one).
constexpr nexa::sWORD kMonitorRequestBusy = -32001;

// The monitor's action id: what the window passes, and what the monitor's own commands carry.
constexpr nexa::sLONG kMonitorOwnActionID = 2147483647;

// What the monitor asks of the database it is attached to and of the application, installed by
// the program (the monitor sits below the application).
class IQzMonitorHost {
 public:
  virtual ~IQzMonitorHost() = default;
  // 0 open, else still being opened.
  virtual nexa::sLONG GetOpeningState(VQzDatabase* /*database*/) const { return 0; }
  virtual bool IsRemoteDatabase(VQzDatabase* /*database*/) const { return false; }
  virtual bool IsMonitorAllowed() const { return true; }
  virtual bool IsQuitRequested() const { return false; }
  virtual bool IsBackupInProgress(VQzDatabase* /*database*/) const { return false; }
  // The maintenance log of kind 1 (verify) or 2 (compact): its full path, empty without one.
  virtual nexa::VString GetMaintenanceLogPath(VQzDatabase* /*database*/, nexa::sLONG /*kind*/) const { return {}; }
  // The request log's files (name, modification time, data size); false without a request log.
  struct LogFile {
    nexa::VString name;
    nexa::VTime modified;
    nexa::sLONG8 size = 0;
  };
  virtual bool ListRequestLogFiles(VQzDatabase* /*database*/, std::vector<LogFile>& /*out*/) const { return false; }
  // A remote database's request 84 or 85: the body written, the reply read back; the request's
  // status (0 when the reply came), kMonitorRequestBusy when it could not be sent yet.
  virtual nexa::sWORD SendMonitorRequest(VQzDatabase* /*database*/, nexa::sWORD /*id*/, nexa::VStream& /*body*/,
                                         nexa::VStream& /*reply*/) const {
    return -1;
  }
  // A remote database's file of its "Logs" folder brought into the local "Logs" folder (written
  // under a temporary name, then renamed); its local path. The name is a bare one.
  virtual bool FetchRemoteLogFile(VQzDatabase* /*database*/, const nexa::VString& /*name*/,
                                  nexa::VString& /*outLocalPath*/) const {
    return false;
  }
  // Where FetchRemoteLogFile puts a remote database's logs, on this machine; empty without one.
  virtual nexa::VString GetLocalLogsFolder(VQzDatabase* /*database*/) const { return {}; }
  // The remote compaction's exchange around the server's shutdown, and the restart request.
  virtual void StartRemoteCompaction(VQzDatabase* /*database*/, nexa::VValueBag* /*bag*/) const {}
  virtual void RequestServerRestart(VQzDatabase* /*database*/, nexa::VValueBag* /*bag*/) const {}
  // The delegate that acts on what this program serves; null when it serves nothing.
  virtual IQzMonitorDelegate* NewLocalDelegate(class VQzMonitor* /*monitor*/) const { return nullptr; }
  virtual IQzMonitorDelegate* NewRemoteDelegate(class VQzMonitor* monitor) const;
};

// An action carried over to the monitor task: its error once it ran there (or could not run).
struct VQzMonitorActionOutcome {
  std::atomic<bool> taken{false};  // the monitor task began it: a long verification may run for hours
  std::atomic<bool> done{false};
  std::atomic<nexa::VError> error{nexa::VE_OK};
  void Finish(nexa::VError err) {
    error = err;
    done = true;
  }
};
using VQzMonitorActionTicket = std::shared_ptr<VQzMonitorActionOutcome>;

// The monitor of the served application's figures: one per program, stepped from the idle
// processing, sampling and acting on the task that started it.
class VQzMonitor : public nexa::VRefCountable {
 public:
  enum EState : nexa::sLONG { kIdle = 1, kActive = 2, kPaused = 3, kStopRequested = 4 };

  static VQzMonitor* Get();  // not retained; created on first use
  static VQzMonitor* Peek();  // null when there is none
  // For a request a session answers: the monitor retained with the request counted in flight, or
  // null once the monitor is going (its shutdown waits for the counted ones). Pair with EndRequest.
  static nexa::VRefPtr<VQzMonitor> EnterRequest();
  static void InstallHost(IQzMonitorHost* host);  // not owned
  static IQzMonitorHost& GetHost();

  bool Start();
  bool Step();
  bool Stop();
  bool IsStarted() const { return fStarted; }
  VQzDatabase* GetDatabase() const { return fDatabase; }
  VQzServerDataController* GetDataController() const { return fStarted ? fData : nullptr; }
  bool IsMonitorTask() const;
  void SetDatabase(VQzDatabase* database);
  void RefreshAvailability(VQzDatabase* database);
  bool IsAvailable();
  bool IsRemote() const;
  nexa::sLONG GetState() const { return fState; }
  void SetState(nexa::sLONG state) { fState = state; }
  void SetPaused() { fState = kPaused; }
  void RequestSample(bool wait);
  void WaitForPendingRequests(nexa::sLONG ms);

  void RegisterViewer(const nexa::VUUID& uuid);
  void UnregisterViewer(const nexa::VUUID& uuid);
  void WatchKind(const nexa::VUUID& uuid, nexa::sLONG kind);
  void UnwatchKind(const nexa::VUUID& uuid, nexa::sLONG kind);
  void SetViewerVersion(const nexa::VUUID& uuid, nexa::sLONG8 version);
  nexa::sLONG8 GetOldestViewerVersion() const;
  bool IsViewer(const nexa::VUUID& uuid) const;
  size_t CountViewers() const;
  const nexa::VUUID& GetMonitorUUID() const { return fUUID; }

  nexa::sLONG GetUpdateInterval();
  void SetUpdateInterval(nexa::sLONG ms);
  bool IsAutomaticInterval() const { return fAutomaticInterval; }
  nexa::sLONG GetCleanupFrequency() const { return fCleanupFrequency; }
  void SetCleanupFrequency(nexa::sLONG samples);
  void SetGraphDisplay(nexa::sLONG kind, nexa::sLONG length, nexa::sLONG step);
  nexa::sLONG GetRemoteUpdateInterval() const { return fRemoteInterval; }
  void SetRemoteUpdateInterval(nexa::sLONG ms);
  nexa::sLONG8 GetSampleCount() const { return fSampleCount; }
  // The local sampling interval the automatic mode takes for that many figures.
  static nexa::sLONG AutomaticIntervalFor(nexa::sLONG values);

  nexa::sLONG GetRunningMaintenance();
  bool CanExecuteAction(nexa::sLONG code, nexa::VError* outError = nullptr);
  // Off the monitor task the action is queued (VE_OK); outTicket, when given, then learns its
  // error once it ran.
  nexa::VError ExecuteAction(nexa::sLONG code, nexa::sLONG actionID, nexa::VValueBag* in, nexa::VValueBag* out,
                             VQzMonitorActionTicket* outTicket = nullptr);
  // The same, waiting (at most ms) for a queued action to have run: its own error, or VE_OK when
  // it still runs; not performed when the monitor stopped before it.
  nexa::VError ExecuteActionAndWait(nexa::sLONG code, nexa::sLONG actionID, nexa::VValueBag* in, nexa::VValueBag* out,
                                    nexa::sLONG ms);
  void RequestAction(nexa::sLONG code, nexa::sLONG actionID, const nexa::VValueBag* bag,
                     VQzMonitorActionTicket ticket = nullptr);
  IQzMonitorDelegate* GetDelegate() const { return fDelegate; }
  bool HasLocalDelegate() const { return fLocalDelegate; }
  // The maintenance operations (7 to 11) a client's session asks for are answered once accepted,
  // not when done: the ticket is kept for that client, which learns how it ended when it next
  // asks what runs (TakeRemoteOutcomes). At most kKeptOutcomesPerClient per client, the oldest
  // going first; one kept longer than kKeptOutcomeLifetimeMs is forgotten if it never began or has
  // ended (one still running is kept, as a long verification must still tell how it ended).
  static constexpr size_t kKeptOutcomesPerClient = 16;
  static constexpr nexa::uLONG kKeptOutcomeLifetimeMs = 3600000;
  void KeepRemoteOutcome(const nexa::VUUID& client, nexa::sLONG code, VQzMonitorActionTicket ticket);
  // Those of the client that ended, taken out; answers how many are still to end.
  nexa::sLONG TakeRemoteOutcomes(const nexa::VUUID& client, std::vector<QzEndedMonitorAction>& out);
  // On a client: what its server told of the maintenance it had accepted, taken by the window.
  void NoteEndedActions(const std::vector<QzEndedMonitorAction>& ended);
  void TakeEndedActions(std::vector<QzEndedMonitorAction>& out);
  // After actions 23 and 25: the log's path; after 27: reveal the request log folder.
  nexa::VString GetLastMaintenanceLog() const;
  bool TakeShowRequestLog();

  // Request 84 on a client, and its answer on the server.
  nexa::sWORD RequestRemoteData();
  nexa::VError AnswerDataRequest(nexa::VStream* body, nexa::VStream* reply, const nexa::VUUID* session);

  // The requests in flight (shutdown waits for them).
  void BeginRequest() { ++fRequestsInFlight; }
  void EndRequest() { --fRequestsInFlight; }

 protected:
  VQzMonitor();
  ~VQzMonitor() override;

 private:
  friend bool ShutdownMonitor();
  friend void ReleaseMonitor();
  friend void AttachMonitorToDatabase(VQzDatabase* database);
  void SampleTick();
  void CreateDelegate();
  void UpdateDetailCollection();
  void RunPendingActions();
  // The actions that will not run now: told so.
  void DropPendingActions();
  nexa::sWORD PostViewerCommand(nexa::sLONG subCommand, nexa::sLONG kind);
  void SendRemoteViewerCommand(nexa::sLONG subCommand, nexa::sLONG kind);
  // False while the connection is still busy.
  bool SendDeferredViewerCommands();
  nexa::VError RunAction(nexa::sLONG code, nexa::sLONG actionID, nexa::VValueBag* in);

  VQzServerDataController* fData = nullptr;
  nexa::sLONG fState = kIdle;
  IQzMonitorDelegate* fDelegate = nullptr;  // retained
  bool fSampled = false;
  nexa::sLONG fLocalInterval = 1000;
  nexa::uLONG fNextLocalSample = 0;
  bool fAutomaticInterval = true;
  nexa::sLONG8 fSampleCount = 0;
  nexa::sLONG fCleanupFrequency = 30;
  nexa::sLONG fRemoteInterval = 1000;
  nexa::uLONG fNextRemoteSample = 0;
  nexa::sLONG fSavedRemoteInterval = 1000;
  std::atomic<bool> fStarted{false};  // read by the sessions that wait for an action
  nexa::VTask* fMonitorTask = nullptr;
  nexa::VUUID fUUID;
  bool fSampleRequested = false;
  bool fAvailable = false;
  bool fAvailabilityComputed = false;
  nexa::VCriticalSection fActionLock;
  VQzDatabase* fDatabase = nullptr;
  bool fLocalDelegate = false;
  bool fSampling = false;
  std::atomic<nexa::sLONG> fRequestsInFlight{0};
  std::map<nexa::VUUID, nexa::sLONG8> fViewers;
  std::map<nexa::sLONG, std::vector<nexa::VUUID>> fWatchers;
  bool fStopRequested = false;
  std::atomic<bool> fClosing{false};  // set under the monitor lock: no request enters any more

  struct PendingAction {
    nexa::sLONG code;
    nexa::sLONG actionID;
    nexa::VRefPtr<nexa::VValueBag> bag;
    VQzMonitorActionTicket ticket;
  };
  mutable std::mutex fPendingLock;
  std::deque<PendingAction> fPending;
  bool fRunningQueued = false;  // a queued action runs: a busy connection leaves it queued
  // Viewer commands to a remote server that found the connection busy, sent at the next step.
  std::deque<std::pair<nexa::sLONG, nexa::sLONG>> fDeferredViewerCommands;  // under fPendingLock
  struct KeptOutcome {
    nexa::VUUID client;
    nexa::sLONG code;
    VQzMonitorActionTicket ticket;
    nexa::uLONG kept;  // GetTickCount
  };
  static bool IsKeptOutcomeStale(const KeptOutcome& kept, nexa::uLONG now);
  std::deque<KeptOutcome> fKeptOutcomes;  // under fPendingLock
  std::vector<QzEndedMonitorAction> fEndedActions;  // under fPendingLock
  nexa::VString fLastMaintenanceLog;
  bool fShowRequestLog = false;
};

bool IsMonitorActive(bool activeOnly);
bool CanOpenMonitorWindow(VQzDatabase* database);
void AttachMonitorToDatabase(VQzDatabase* database);
void StepMonitor();
bool ShutdownMonitor();
void ReleaseMonitor();
nexa::sLONG GetRunningMaintenanceKind();
