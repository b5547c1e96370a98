#pragma once
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus/VUUID.h"

namespace nexa {
class VTask;
class VValueBag;
}

// What the monitor's figures read of the running server beyond the machine itself: the served
// database, its services, its maintenance, its users and the language processes. The monitor
// installs the implementation that fits the program; every answer defaults to "nothing there",
// which is also what a remote window's copy of the figures sees (it never gathers).
class IQzMonitorSources {
 public:
  virtual ~IQzMonitorSources() = default;

  struct DatabaseInfo {
    nexa::VString structureName;  // file names with extension; empty when unknown
    nexa::VString dataName;
    nexa::VString dataPath;  // full path of the data file
    nexa::VString logName;
    nexa::VTime startTime;
    bool compiled = false;
  };
  // False without a database.
  virtual bool GetDatabaseInfo(DatabaseInfo& /*out*/) const { return false; }
  virtual nexa::sLONG GetServerPort() const { return 0; }
  virtual bool IsClientServerSecured() const { return false; }
  virtual bool IsServerApplication() const { return false; }
  virtual bool IsPublished() const { return false; }
  // The engine's cache: its size and the part in use; false when there is no engine.
  virtual bool GetCacheMemory(nexa::Real& /*size*/, nexa::Real& /*used*/) const { return false; }
  virtual bool GetBackupInProgress() const { return false; }

  struct ServiceInfo {
    bool exists = false;
    bool running = false;
    nexa::VTime startTime;
    nexa::sLONG connections = 0;
    bool launchAtStart = false;
    nexa::sLONG port = 0;
    nexa::sLONG securePort = 0;
    bool secure = false;
    // The web server only.
    nexa::sLONG hits = 0;
    nexa::sLONG webServicesHits = 0;  // SOAP calls answered
    nexa::sLONG processesNow = 0;
    nexa::sLONG processesMost = 0;
    nexa::sLONG cachedPages = 0;
    nexa::sLONG cachePercent = 0;
    nexa::VString logFile;
    nexa::sLONG logFormat = 0;
    nexa::VString address;
    bool soapPublished = false;
  };
  virtual void GetSQLServer(ServiceInfo& /*out*/) const {}
  virtual void GetWebServer(ServiceInfo& /*out*/) const {}

  struct MaintenanceInfo {
    nexa::VTime lastVerification;
    nexa::sLONG lastVerificationStatus = 0;
    nexa::VTime lastCompaction;
    nexa::sLONG lastCompactionStatus = 0;
    nexa::VTime lastBackup;
    nexa::sLONG lastBackupStatus = 0;
    bool backupScheduled = false;
    nexa::VTime nextBackup;
    nexa::sLONG8 backupNeededSpace = 0;
    nexa::VString backupDestination;
    bool hasRequestLog = false;
    bool requestLogRunning = false;
    nexa::VTime requestLogStart;
    bool requestLogHasFiles = false;
  };
  virtual void GetMaintenance(MaintenanceInfo& /*out*/) const {}

  // The server's users: a list that only grows (next user id) and a count of departures.
  struct UserInfo {
    nexa::VUUID uuid;
    nexa::sLONG connectionKind = 0;  // -5, -6 the server's own, -7 a REST session
    nexa::VString name;
    nexa::VString hostName;
    nexa::VString hostIP;
    nexa::VString sessionName;
    nexa::sLONG hostType = 1;
    nexa::VTime loginTime;
  };
  virtual bool HasUserManager() const { return false; }
  virtual nexa::sLONG GetNextUserID() const { return 0; }
  virtual nexa::sLONG GetRemovalCount() const { return 0; }
  virtual void GetUsersAfter(nexa::sLONG /*id*/, std::vector<nexa::VUUID>& /*out*/) const {}
  // False once the user left.
  virtual bool GetUser(const nexa::VUUID& /*uuid*/, UserInfo& /*out*/) const { return false; }
  // Acting on a user: a server message posted to that client; its sessions ended.
  virtual bool PostServerMessage(const nexa::VUUID& /*user*/, nexa::VValueBag* /*bag*/) const { return false; }
  virtual bool DisconnectUser(const nexa::VUUID& /*user*/) const { return false; }
  // The user a task serves; false for none.
  virtual bool GetUserOfTask(const nexa::VTask* /*task*/, nexa::VUUID& /*out*/) const { return false; }

  // The language process a task runs.
  struct ProcessInfo {
    nexa::sLONG number = 0;
    nexa::sLONG origin = 0;  // the kind given at creation
    nexa::VString name;
    bool idle = false;
    nexa::sLONG state = -100;
    nexa::sLONG runTicks = 0;
    nexa::VString sessionUserName;
    bool hasConnection = false;
    nexa::VString connectionDescription;
  };
  // False when the task runs no language process whose record exists.
  virtual bool GetProcessInfo(const nexa::VTask* /*task*/, ProcessInfo& /*out*/) const { return false; }
  virtual nexa::sLONG GetSchedulerTicks() const { return 0; }
  // A pooled worker's spare stamp, which changes each time it takes another job; false for a
  // task that is no pooled worker.
  virtual bool GetWorkerSpareStamp(const nexa::VTask* /*task*/, nexa::uLONG& /*out*/) const { return false; }
  // A pooled worker waiting for its next job, listed as a spare process (never a language
  // process: those are listed as themselves).
  virtual bool IsWorkerBetweenJobs(const nexa::VTask* /*task*/) const { return false; }

  // The installed sources; never null (the default answers nothing).
  static IQzMonitorSources& Get();
  // Not owned; null restores the default.
  static void Install(IQzMonitorSources* sources);
};
