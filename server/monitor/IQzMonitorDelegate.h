#pragma once
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VValueBag.h"

namespace nexa {
class VTask;
}
class VQzMonitor;
class VValueController_ProgressIndicator;

// The maintenance operations a delegate may be running.
enum : nexa::sLONG {
  kMonitorMaintenanceNone = 0,
  kMonitorMaintenanceVerifyRecords = 7,
  kMonitorMaintenanceVerifyApplication = 8,
  kMonitorMaintenanceCompact = 9,
  kMonitorMaintenanceBackup = 10,
  kMonitorMaintenanceRestart = 11,
};

// A maintenance operation a server accepted, as it ended: its code and error (0: done).
struct QzEndedMonitorAction {
  nexa::sLONG code = 0;
  nexa::VError error = nexa::VE_OK;
};

// What carries out the administrator's actions: on the server this program runs (local), or by
// monitor commands to a remote server.
class IQzMonitorDelegate : public nexa::VRefCountable {
 public:
  using Progress = VValueController_ProgressIndicator;
  virtual void SetMonitor(VQzMonitor* monitor) = 0;
  virtual void TogglePublish(nexa::sLONG, Progress*, nexa::VTask*) = 0;
  virtual void StartStopSQLServer(nexa::sLONG, Progress*, nexa::VTask*) = 0;
  virtual void StartStopHTTPServer(nexa::sLONG, Progress*, nexa::VTask*) = 0;
  virtual void StartStopWebServer(nexa::sLONG, Progress*, nexa::VTask*) = 0;
  virtual void StartStopSOAPServer(nexa::sLONG, Progress*, nexa::VTask*) = 0;
  virtual void ClearHTTPCache(nexa::sLONG, Progress*, nexa::VTask*) = 0;
  virtual void VerifyRecords(nexa::VTask* task) = 0;
  virtual void VerifyApplication(nexa::VTask* task) = 0;
  // The log's full path into outPath (left alone when there is none).
  virtual void GetVerifyLogFile(nexa::sLONG, Progress*, nexa::VTask*, nexa::VString& outPath) = 0;
  virtual void CompactRecords(nexa::VTask* task, nexa::VValueBag* bag) = 0;
  virtual void GetCompactLogFile(nexa::sLONG, Progress*, nexa::VTask*, nexa::VString& outPath) = 0;
  virtual void RestartServer(nexa::VValueBag* bag) = 0;
  virtual void BackupRecords(nexa::sLONG, Progress*, nexa::VTask*) = 0;
  virtual void StartStopRequestLog(nexa::sLONG, Progress*, nexa::VTask*) = 0;
  virtual void GetRequestLog(nexa::sLONG, Progress*, nexa::VTask*) = 0;
  virtual void SendMessageToUsers(nexa::VValueBag* bag) = 0;
  virtual void DisconnectUsers(nexa::VValueBag* bag) = 0;
  virtual void KillProcesses(nexa::VValueBag* bag) = 0;
  virtual void PauseProcesses(nexa::VValueBag* bag) = 0;
  virtual void ResumeProcesses(nexa::VValueBag* bag) = 0;
  virtual void DebugProcesses(nexa::VValueBag* bag) = 0;
  virtual bool IsLocal() const = 0;
  virtual bool IsRemote() const = 0;
  // True while a maintenance operation runs; its code into outCode when given.
  virtual bool GetRunningMaintenance(nexa::sLONG* outCode) = 0;
  // Why the last action did not run (VE_UNIMPLEMENTED: nothing here carries it out), or VE_OK;
  // reading it clears it.
  virtual nexa::VError TakeActionError() { return nexa::VE_OK; }
  // The maintenance operations the server accepted that ended since the last call; a remote
  // delegate asks its server while some are still awaited.
  virtual void TakeEndedActions(std::vector<QzEndedMonitorAction>& /*out*/) {}
};

// The numbers of an "IDs" text: each followed by one blank ("3 7 ").
std::vector<nexa::sLONG> ParseMonitorIDs(const nexa::VString& ids);
