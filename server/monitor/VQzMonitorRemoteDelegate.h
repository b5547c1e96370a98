#pragma once
#include <mutex>
#include <vector>

#include "server/monitor/IQzMonitorDelegate.h"

namespace nexa {
class VPtrStream;
}

// Forwards the administrator's actions to a remote server as monitor commands (request 85).
class VQzMonitorRemoteDelegate : public IQzMonitorDelegate {
 public:
  explicit VQzMonitorRemoteDelegate(VQzMonitor* monitor);

  void SetMonitor(VQzMonitor* monitor) override;
  void TogglePublish(nexa::sLONG, Progress* p, nexa::VTask*) override { SendMonitorCommand(1, p); }
  void StartStopSQLServer(nexa::sLONG, Progress* p, nexa::VTask*) override { SendMonitorCommand(6, p); }
  void StartStopHTTPServer(nexa::sLONG, Progress* p, nexa::VTask*) override { SendMonitorCommand(2, p); }
  void StartStopWebServer(nexa::sLONG, Progress* p, nexa::VTask*) override { SendMonitorCommand(3, p); }
  void StartStopSOAPServer(nexa::sLONG, Progress* p, nexa::VTask*) override { SendMonitorCommand(4, p); }
  void ClearHTTPCache(nexa::sLONG, Progress* p, nexa::VTask*) override { SendMonitorCommand(5, p); }
  void VerifyRecords(nexa::VTask*) override { Awaited(SendMonitorCommandWithId(7, 0)); }
  void VerifyApplication(nexa::VTask*) override { Awaited(SendMonitorCommandWithId(8, 0)); }
  void GetVerifyLogFile(nexa::sLONG, Progress* p, nexa::VTask*, nexa::VString& outPath) override;
  void CompactRecords(nexa::VTask* task, nexa::VValueBag* bag) override;
  void GetCompactLogFile(nexa::sLONG, Progress* p, nexa::VTask*, nexa::VString& outPath) override;
  void RestartServer(nexa::VValueBag* bag) override;
  void BackupRecords(nexa::sLONG, Progress* p, nexa::VTask*) override { Awaited(SendMonitorCommand(10, p)); }
  void StartStopRequestLog(nexa::sLONG, Progress* p, nexa::VTask*) override { SendMonitorCommand(26, p); }
  void GetRequestLog(nexa::sLONG, Progress* p, nexa::VTask*) override;
  void SendMessageToUsers(nexa::VValueBag* bag) override { SendMonitorCommandWithBag(30, bag); }
  void DisconnectUsers(nexa::VValueBag* bag) override { SendMonitorCommandWithBag(31, bag); }
  void KillProcesses(nexa::VValueBag* bag) override { SendMonitorCommandWithBag(32, bag); }
  void PauseProcesses(nexa::VValueBag* bag) override { SendMonitorCommandWithBag(33, bag); }
  void ResumeProcesses(nexa::VValueBag* bag) override { SendMonitorCommandWithBag(34, bag); }
  void DebugProcesses(nexa::VValueBag*) override {}
  bool IsLocal() const override { return false; }
  bool IsRemote() const override { return true; }
  bool GetRunningMaintenance(nexa::sLONG* outCode) override;
  nexa::VError TakeActionError() override;
  void TakeEndedActions(std::vector<QzEndedMonitorAction>& out) override;

  bool SendMonitorCommand(nexa::sLONG subCommand, Progress* progress);
  bool SendMonitorCommandWithId(nexa::sLONG subCommand, nexa::sLONG actionID);
  bool SendMonitorCommandWithBag(nexa::sLONG subCommand, const nexa::VValueBag* bag);
  bool AbortRemoteMaintenance();

 protected:
  ~VQzMonitorRemoteDelegate() override;

 private:
  // The request, and its reply read up to its error (true when the reply came with error 0).
  bool Send(nexa::sLONG subCommand, nexa::sLONG actionID, const nexa::VValueBag* bag, nexa::VPtrStream& reply);
  bool FetchOutputBag(nexa::sLONG subCommand, nexa::sLONG actionID, nexa::VValueBag& out);
  void FetchLogFile(nexa::sLONG subCommand, Progress* progress, nexa::VString& outPath);

  // A maintenance operation the server accepted: its end is asked for from now on.
  void Awaited(bool accepted);
  // The answer to 12 after its error: whether maintenance runs and its code; what follows, for
  // the maintenance this client asked for, is noted.
  bool ReadRunningMaintenance(nexa::VPtrStream& reply, nexa::sLONG* outCode);

  // The last action sent: what the server answered, or why no answer came.
  nexa::VError Sent(bool answered);

  VQzMonitor* fMonitor = nullptr;  // the owner
  nexa::VError fLastError = nexa::VE_OK;  // of the last request
  nexa::VError fActionError = nexa::VE_OK;
  std::mutex fEndedLock;
  bool fAwaiting = false;  // under fEndedLock
  std::vector<QzEndedMonitorAction> fEnded;  // under fEndedLock
};

// A log name a server may give: a bare file name, no separator, no "..", no NUL.
bool IsBareMonitorLogName(const nexa::VString& name);
