#include "app/QzServerMonitor.h"

#include <filesystem>

#include "app/QzServerRun.h"
#include "app/VQzServerApplication.h"
#include "database/DatabaseFileHelpers.h"
#include "database/VQzDatabase.h"
#include "maintenance/VBackupPref.h"
#include "maintenance/VBackupProcess.h"
#include "maintenance/VBackupRun.h"
#include "maintenance/VBackupScheduler.h"
#include "maintenance/VBackupSettings.h"
#include "maintenance/VerifyDataTools.h"
#include "network/server/VQzServer.h"
#include "network/server/VQzServerShutdown.h"
#include "network/server/VRequestLogger.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/components/VHTTPServer.h"
#include "sql/SQLServerControl.h"
#include "web/SOAPServer.h"
#include "web/VWebServer.h"
#include "server/monitor/QzMonitorServices.h"
#include "server/monitor/VQzMonitor.h"
#include "server/monitor/VQzMonitorLocalDelegate.h"
#include "server/monitor/data/VMonitorLists.h"
#include "server/monitor/data/VMonitorValues.h"
#include "server/monitor/data/VQzServerDataController.h"

using namespace nexa;

namespace {

VQzDatabase* gMonitoredDatabase = nullptr;
constexpr VError kRefused = MakeVError(kCOMPONENT_NEXA, 3);

class ServerMonitorMaintenance : public VQzMonitorLocalDelegate::Maintenance {
 public:
  VError StartVerify(bool application) override {
    if (!gMonitoredDatabase) return VE_UNIMPLEMENTED;
    // No files: the tool works on the served database, open as it is.
    VerifyDataTools tool("", "");
    tool.SetVerifyRecords(!application);
    tool.SetVerifyIndexes(!application);
    tool.SetStructureMode(application);
    tool.SetWriteLog(true);
    VError err = tool.Execute(nullptr);
    // A failed verify leaves the earlier log as the one to bring.
    if (err == VE_OK) fLastLog = tool.GetLogPath();
    return err;
  }
  VString GetLogPath(sLONG kind) override {
    if (!gMonitoredDatabase) return {};
    if (kind == 1 && !fLastLog.empty()) return VString(fLastLog);
    return VString(GetDatabaseLogFile(kind, *gMonitoredDatabase));
  }

  // The data file needs the engine to itself: the server shuts down (the clients are told and
  // leave), the data are compacted once the database closed, and the server comes back on them.
  VError StartCompaction(const VValueBag* bag) override {
    VQzServerApplication* app = VQzServerApplication::Get();
    if (!gMonitoredDatabase || !app || !app->GetServer()) return VE_UNIMPLEMENTED;
    bool remote = false;
    if (bag && bag->GetBool(VString("IsRemoteAction"), remote) && remote && CheckRemoteCompaction(bag) != VE_OK)
      return kRefused;
    if (!ScheduleServedDataCompaction(gMonitoredDatabase->GetDataFile().ToUTF8())) return kRefused;
    // A client's compaction runs inside the shutdown it began: nothing more to ask.
    if (remote) return VE_OK;
    VString message;
    sLONG timeout = 0;
    if (bag) {
      bag->GetString(VString("message"), message);
      bag->GetLong(VString("timeout"), timeout);
    }
    app->QuitAfter(timeout > 0 ? timeout : 0, message.IsEmpty() ? nullptr : &message, nullptr);
    return VE_OK;
  }

  // Only inside a shutdown the asking client began itself (request 91 names its session), once it
  // is the last one connected: no other session loses the data under it.
  VError CheckRemoteCompaction(const VValueBag* bag) override {
    VQzServerApplication* app = VQzServerApplication::Get();
    VQzServer* server = app ? app->GetServer() : nullptr;
    VString asking;
    if (!server || !bag || !bag->GetString(VString("RemoteUserUUID"), asking) || !server->GetShutdown().IsPending())
      return kRefused;
    VString requester;
    server->GetShutdown().GetRequester().GetString(requester);
    if (requester != asking) return kRefused;
    // Its program's own helper connections stay to the end; they are no other session.
    VUUID user;
    user.FromString(asking);
    return server->IsOnlyClientProgram(user) ? VE_OK : kRefused;
  }

  VError Restart(const VString& message, sLONG timeoutSeconds) override {
    VQzServerApplication* app = VQzServerApplication::Get();
    if (!app || !app->GetServer()) return VE_UNIMPLEMENTED;
    auto operation = VRefPtr<VValueBag>::Adopt(new VValueBag());
    operation->SetString(VString("which_operation"), VString(kServerRestartOperation));
    app->QuitAfter(timeoutSeconds > 0 ? timeoutSeconds : 0, message.IsEmpty() ? nullptr : &message, operation.Get());
    return VE_OK;
  }

  // The backup runs in its own process, as a scheduled one; the scheduler's signals keep the
  // delegate busy until it ended.
  VError StartBackup() override {
    if (!gMonitoredDatabase) return VE_UNIMPLEMENTED;
    SetBackupStatus(0);
    return StartBackupProcess() > 0 ? VE_OK : kRefused;
  }

  VError StartStopRequestLog() override { return SwitchServerRequestLog(GetServerRequestLogger()); }

  VError StartStopSQLServer() override {
    return IsApplicationSQLServerRunning() ? StopApplicationSQLServer() : StartApplicationSQLServer();
  }

  VError StartStopHTTPServer() override {
    if (IsWebServerRunning()) {
      StopWebServer(false);
      return VE_OK;
    }
    return StartWebServer() ? VE_OK : kRefused;
  }

  // Web services answer once published; the web server that carries them starts first.
  VError StartStopSOAPServer() override {
    VWebSettings& settings = VWebServer::Get().GetSettings();
    if (settings.GetAllowWebServiceRequests()) {
      settings.SetAllowWebServiceRequests(false);
      return VE_OK;
    }
    if (!IsWebServerRunning() && !StartWebServer()) return kRefused;
    settings.SetAllowWebServiceRequests(true);
    return VE_OK;
  }

  VError ClearHTTPCache() override {
    if (!IsWebServerRunning()) return kRefused;
    nexa::VHTTPServer::Get()->ClearCache();
    return VE_OK;
  }

 private:
  std::string fLastLog;
};

// What the server runs besides the client/server: its SQL and web servers, its request log,
// its backups.
class ServerMonitorSources : public VQzMonitorLocalSources {
 public:
  void GetSQLServer(ServiceInfo& out) const override {
    out.exists = true;
    out.running = IsApplicationSQLServerRunning();
    out.port = GetApplicationSQLServerPort();
  }
  void GetWebServer(ServiceInfo& out) const override {
    VWebServer& web = VWebServer::Get();
    out.exists = true;
    out.running = IsWebServerRunning();
    if (out.running) out.startTime.FromUnixMilliseconds(GetWebServerStartTime() * 1000);
    out.port = web.GetListeningPort();
    out.securePort = web.GetListeningSSLPort();
    out.hits = GetWebServerHits();
    out.webServicesHits = GetWebServiceHits();
    GetWebProcessCounts(&out.processesNow, &out.processesMost);
    out.soapPublished = web.GetSettings().GetAllowWebServiceRequests();
  }
  bool GetBackupInProgress() const override { return GetBackupScheduler().IsBackupRunning(); }
  bool GetCacheMemory(Real& size, Real& used) const override { return ReadEngineCacheMemory(size, used); }
  void GetMaintenance(MaintenanceInfo& out) const override {
    VQzMonitorLocalSources::GetMaintenance(out);
    out.lastBackup = GetScheduledBackupSettings().lastBackupTime;
    out.lastBackupStatus = GetBackupStatus();
    if (VRequestLogger* log = GetServerRequestLogger()) {
      out.hasRequestLog = true;
      out.requestLogRunning = log->IsRunning();
      out.requestLogHasFiles = log->LogPartExists(1);
    }
  }
};

ServerMonitorSources gServerMonitorSources;

// A backup that the scheduler starts keeps the delegate busy as one asked for.
VQzMonitorLocalDelegate* ServedLocalDelegate() {
  VQzMonitor* monitor = VQzMonitor::Peek();
  return monitor && monitor->HasLocalDelegate() ? static_cast<VQzMonitorLocalDelegate*>(monitor->GetDelegate()) : nullptr;
}

void FollowBackups() {
  static bool followed = false;
  if (followed) return;
  followed = true;
  VBackupScheduler& scheduler = GetBackupScheduler();
  scheduler.backupStartedSignal.push_back([] {
    if (VQzMonitorLocalDelegate* delegate = gMonitoredDatabase ? ServedLocalDelegate() : nullptr)
      delegate->MaintenanceStarted(kMonitorMaintenanceBackup);
  });
  scheduler.backupEndedSignal.push_back([] {
    if (VQzMonitorLocalDelegate* delegate = gMonitoredDatabase ? ServedLocalDelegate() : nullptr)
      delegate->MaintenanceFinished();
  });
}

class ServerMonitorHost : public IQzMonitorHost {
 public:
  VString GetMaintenanceLogPath(VQzDatabase*, sLONG kind) const override { return fMaintenance.GetLogPath(kind); }
  IQzMonitorDelegate* NewLocalDelegate(VQzMonitor* monitor) const override { return new VQzMonitorLocalDelegate(monitor); }
  bool IsBackupInProgress(VQzDatabase*) const override {
    return GetBackupScheduler().IsBackupRunning() || GetBackupProcessNumber() > 0;
  }
  mutable ServerMonitorMaintenance fMaintenance;
};

ServerMonitorHost gServerMonitorHost;

}  // namespace

// The engine's budget for the data caches, and what it holds in them now.
bool ReadEngineCacheMemory(Real& size, Real& used) {
  const sLONG8 current = CDBQzManager::GetCacheUsed();
  if (current < 0) return false;
  size = Real(CDBQzManager::RetainManager()->GetCacheSize());
  used = Real(current);
  return true;
}

VError SwitchServerRequestLog(VRequestLogger* log) {
  if (!log) return VE_UNIMPLEMENTED;
  if (log->IsRunning()) {
    log->StopLogging();
    return VE_OK;
  }
  // The log's file could not be made: a write error, not a missing log.
  return log->StartLogging() ? VE_OK : VE_FILE_CANNOT_WRITE;
}

namespace {

// The SQL and web servers start and stop by the monitor, by methods and by requests: their
// figures follow each change seen between two steps.
struct ServiceStates {
  bool sql = false, web = false, soap = false;
  bool operator==(const ServiceStates&) const = default;
};
ServiceStates gServiceStates;

ServiceStates ReadServiceStates() {
  return {IsApplicationSQLServerRunning(), IsWebServerRunning(), VWebServer::Get().GetSettings().GetAllowWebServiceRequests()};
}

void FollowServiceStates() {
  const ServiceStates now = ReadServiceStates();
  VQzMonitor* monitor = VQzMonitor::Peek();
  VQzServerDataController* data = monitor ? monitor->GetDataController() : nullptr;
  if (now == gServiceStates || !data) return;
  gServiceStates = now;
  for (sLONG kind = 53; kind <= 79; ++kind) {
    VValueController* value = data->FindValueByKind(kind);
    if (!value) continue;
    if (auto* sql = dynamic_cast<VValueController_SQLInfoProxy*>(value))
      sql->SetRunning(now.sql);
    else if (auto* web = dynamic_cast<VValueController_WebServerProxy*>(value))
      web->SetRunning(now.web);
    else
      value->Invalidate(true);
    value->Release();
  }
}

// A compaction waits inside a shutdown; once that shutdown is cancelled (by the operator or a
// client) while the server goes on serving, nothing is to be compacted and the next plain quit
// stays a quit.
void FollowWaitingCompaction() {
  if (!IsServedDataCompactionWaiting()) return;
  VQzServerApplication* app = VQzServerApplication::Get();
  VQzServer* server = app ? app->GetServer() : nullptr;
  if (!server || app->IsQuitRequested() || server->IsShutdownRequested() || server->GetShutdown().IsPending()) return;
  CancelServedDataCompaction();
  if (VQzMonitorLocalDelegate* delegate = ServedLocalDelegate()) delegate->CompactionCancelled();
}

// A line of the server's own in the monitor's console.
void AddServerConsoleLine(const VString& line) {
  VQzMonitor* monitor = VQzMonitor::Peek();
  VQzServerDataController* data = monitor ? monitor->GetDataController() : nullptr;
  if (!data) return;
  VTime now;
  VTime::Now(now);
  auto* entry = new VObjectController_Console(now, kMonitorConsoleServer, line);
  static_cast<VObjectsArrayController*>(data->GetConsoleList())->AddObject(entry, data->GetDataVersion() + 1);
  entry->Release();
}

// The console tells when a shutdown begins (by whom) and when it is called off.
bool gShutdownPending = false;

void FollowShutdown() {
  VQzServerApplication* app = VQzServerApplication::Get();
  VQzServer* server = app ? app->GetServer() : nullptr;
  const bool pending = server && server->GetShutdown().IsPending();
  if (pending == gShutdownPending) return;
  gShutdownPending = pending;
  if (pending)
    AddServerConsoleLine(VString(server->GetShutdown().GetRequester().IsNull() ? "Shutdown asked at the server"
                                                                               : "Shutdown asked by a client"));
  else if (server && !app->IsQuitRequested() && !server->IsShutdownRequested())
    AddServerConsoleLine(VString("Shutdown cancelled"));
}

}  // namespace

void StartServerMonitor(VQzDatabase* database) {
  gMonitoredDatabase = database;
  VQzMonitor::InstallHost(&gServerMonitorHost);
  VQzMonitorLocalDelegate::InstallMaintenance(&gServerMonitorHost.fMaintenance);
  InstallMonitorServices();
  IQzMonitorSources::Install(&gServerMonitorSources);
  FollowBackups();
  gServiceStates = ReadServiceStates();
  AttachMonitorToDatabase(database);
  StepMonitor();
  // The console's first line: what the server serves.
  if (database) {
    VString name;
    database->GetName(name);
    VString line("Serving ");
    line += name;
    AddServerConsoleLine(line);
  }
  gShutdownPending = false;
}

void StepServerMonitor() {
  FollowServiceStates();
  FollowShutdown();
  StepMonitor();
  FollowWaitingCompaction();
}

void StopServerMonitor() {
  ShutdownMonitor();
  ReleaseMonitor();
  VQzMonitorLocalDelegate::InstallMaintenance(nullptr);
  VQzMonitor::InstallHost(nullptr);
  gMonitoredDatabase = nullptr;
}
