#pragma once
#include "platform/fundus/VCriticalSection.h"
#include "server/monitor/IQzMonitorDelegate.h"
#include "server/monitor/data/IQzMonitorSources.h"

class VQzServer;

// Acts on the server this program runs: its publication, its users and processes, its
// maintenance through the operations the program installs.
class VQzMonitorLocalDelegate : public IQzMonitorDelegate {
 public:
  explicit VQzMonitorLocalDelegate(VQzMonitor* monitor);

  // What the program does for the maintenance operations: each answers VE_OK once it ran (the
  // verification runs to its end; the others start), its error, or VE_UNIMPLEMENTED when the
  // program has no such operation.
  struct Maintenance {
    virtual ~Maintenance() = default;
    virtual nexa::VError StartVerify(bool /*application*/) { return nexa::VE_UNIMPLEMENTED; }
    virtual nexa::VError StartCompaction(const nexa::VValueBag* /*bag*/) { return nexa::VE_UNIMPLEMENTED; }
    virtual nexa::VError Restart(const nexa::VString& /*message*/, nexa::sLONG /*timeoutSeconds*/) {
      return nexa::VE_UNIMPLEMENTED;
    }
    virtual nexa::VError StartBackup() { return nexa::VE_UNIMPLEMENTED; }
    virtual nexa::VError StartStopRequestLog() { return nexa::VE_UNIMPLEMENTED; }
    virtual nexa::VError StartStopSQLServer() { return nexa::VE_UNIMPLEMENTED; }
    virtual nexa::VError StartStopHTTPServer() { return nexa::VE_UNIMPLEMENTED; }
    virtual nexa::VError StartStopSOAPServer() { return nexa::VE_UNIMPLEMENTED; }
    virtual nexa::VError ClearHTTPCache() { return nexa::VE_UNIMPLEMENTED; }
    // Whether a compaction a client asks for may run now (VE_OK), else why not.
    virtual nexa::VError CheckRemoteCompaction(const nexa::VValueBag* /*bag*/) { return nexa::VE_UNIMPLEMENTED; }
    // The verify (1) or compact (2) log's path.
    virtual nexa::VString GetLogPath(nexa::sLONG /*kind*/) { return {}; }
  };
  static void InstallMaintenance(Maintenance* maintenance);  // not owned
  static nexa::VError CheckRemoteCompaction(const nexa::VValueBag* bag);
  // A maintenance operation began outside the delegate (a scheduled backup).
  void MaintenanceStarted(nexa::sLONG code);
  // A maintenance operation the program started ended (verify, compact, backup).
  void MaintenanceFinished();
  // The shutdown that was to make room for the compaction was cancelled: the delegate is idle again.
  void CompactionCancelled();

  void SetMonitor(VQzMonitor* monitor) override;
  void TogglePublish(nexa::sLONG, Progress*, nexa::VTask*) override;
  void StartStopSQLServer(nexa::sLONG, Progress*, nexa::VTask*) override;
  void StartStopHTTPServer(nexa::sLONG, Progress*, nexa::VTask*) override;
  void StartStopWebServer(nexa::sLONG, Progress*, nexa::VTask*) override { Failed(nexa::VE_UNIMPLEMENTED); }
  void StartStopSOAPServer(nexa::sLONG, Progress*, nexa::VTask*) override;
  void ClearHTTPCache(nexa::sLONG, Progress*, nexa::VTask*) override;
  void VerifyRecords(nexa::VTask* task) override;
  void VerifyApplication(nexa::VTask* task) override;
  void GetVerifyLogFile(nexa::sLONG, Progress*, nexa::VTask*, nexa::VString& outPath) override;
  void CompactRecords(nexa::VTask* task, nexa::VValueBag* bag) override;
  void GetCompactLogFile(nexa::sLONG, Progress*, nexa::VTask*, nexa::VString& outPath) override;
  void RestartServer(nexa::VValueBag* bag) override;
  void BackupRecords(nexa::sLONG, Progress*, nexa::VTask*) override;
  void StartStopRequestLog(nexa::sLONG, Progress*, nexa::VTask*) override;
  void GetRequestLog(nexa::sLONG, Progress*, nexa::VTask*) override { Failed(nexa::VE_UNIMPLEMENTED); }
  void SendMessageToUsers(nexa::VValueBag* bag) override;
  void DisconnectUsers(nexa::VValueBag* bag) override;
  void KillProcesses(nexa::VValueBag* bag) override;
  void PauseProcesses(nexa::VValueBag* bag) override;
  void ResumeProcesses(nexa::VValueBag* bag) override;
  void DebugProcesses(nexa::VValueBag*) override { Failed(nexa::VE_UNIMPLEMENTED); }
  bool IsLocal() const override { return true; }
  bool IsRemote() const override { return false; }
  bool GetRunningMaintenance(nexa::sLONG* outCode) override;
  nexa::VError TakeActionError() override;

 protected:
  ~VQzMonitorLocalDelegate() override;

 private:
  void Begin(nexa::sLONG code) {
    fBusy = true;
    fCode = code;
  }
  void End() {
    fBusy = false;
    fCode = 0;
  }
  void Failed(nexa::VError err) {
    if (err != nexa::VE_OK) fActionError = err;
  }
  // Two actions queued in one turn both passed the monitor's check; the second is refused here
  // with the running one's error, not answered as done.
  bool RefusedWhileBusy();
  void Verify(nexa::sLONG code, bool application);
  template <class Each>
  void ForEachSelected(nexa::VValueBag* bag, Each each);

  bool fBusy = false;
  nexa::sLONG fCode = 0;
  nexa::VError fActionError = nexa::VE_OK;
  VQzMonitor* fMonitor = nullptr;  // the owner
  nexa::VCriticalSection fLock;
};

// The figures of what this program serves: its database, its server's users, its processes.
class VQzMonitorLocalSources : public IQzMonitorSources {
 public:
  bool GetDatabaseInfo(DatabaseInfo& out) const override;
  nexa::sLONG GetServerPort() const override;
  bool IsClientServerSecured() const override;
  bool IsServerApplication() const override;
  bool IsPublished() const override;
  bool HasUserManager() const override;
  nexa::sLONG GetNextUserID() const override;
  nexa::sLONG GetRemovalCount() const override;
  void GetUsersAfter(nexa::sLONG id, std::vector<nexa::VUUID>& out) const override;
  bool GetUser(const nexa::VUUID& uuid, UserInfo& out) const override;
  bool GetUserOfTask(const nexa::VTask* task, nexa::VUUID& out) const override;
  bool GetProcessInfo(const nexa::VTask* task, ProcessInfo& out) const override;
  bool GetWorkerSpareStamp(const nexa::VTask* task, nexa::uLONG& out) const override;
  bool IsWorkerBetweenJobs(const nexa::VTask* task) const override;
  void GetMaintenance(MaintenanceInfo& out) const override;
  bool PostServerMessage(const nexa::VUUID& user, nexa::VValueBag* bag) const override;
  bool DisconnectUser(const nexa::VUUID& user) const override;
};
