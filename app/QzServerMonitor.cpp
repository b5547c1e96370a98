#include "app/QzServerMonitor.h"

#include <filesystem>

#include "database/DatabaseFileHelpers.h"
#include "database/VQzDatabase.h"
#include "maintenance/VerifyDataTools.h"
#include "server/monitor/QzMonitorServices.h"
#include "server/monitor/VQzMonitor.h"
#include "server/monitor/VQzMonitorLocalDelegate.h"
#include "server/monitor/data/VMonitorLists.h"
#include "server/monitor/data/VQzServerDataController.h"

using namespace nexa;

namespace {

VQzDatabase* gMonitoredDatabase = nullptr;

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

 private:
  std::string fLastLog;
};

class ServerMonitorHost : public IQzMonitorHost {
 public:
  VString GetMaintenanceLogPath(VQzDatabase*, sLONG kind) const override { return fMaintenance.GetLogPath(kind); }
  IQzMonitorDelegate* NewLocalDelegate(VQzMonitor* monitor) const override { return new VQzMonitorLocalDelegate(monitor); }
  mutable ServerMonitorMaintenance fMaintenance;
};

ServerMonitorHost gServerMonitorHost;

}  // namespace

void StartServerMonitor(VQzDatabase* database) {
  gMonitoredDatabase = database;
  VQzMonitor::InstallHost(&gServerMonitorHost);
  VQzMonitorLocalDelegate::InstallMaintenance(&gServerMonitorHost.fMaintenance);
  InstallMonitorServices();
  AttachMonitorToDatabase(database);
  StepMonitor();
  // The console's first line: what the server serves.
  VQzMonitor* monitor = VQzMonitor::Peek();
  VQzServerDataController* data = monitor ? monitor->GetDataController() : nullptr;
  if (data && database) {
    VString name;
    database->GetName(name);
    VString line("Serving ");
    line += name;
    VTime now;
    VTime::Now(now);
    auto* entry = new VObjectController_Console(now, kMonitorConsoleServer, line);
    static_cast<VObjectsArrayController*>(data->GetConsoleList())->AddObject(entry, data->GetDataVersion() + 1);
    entry->Release();
  }
}

void StepServerMonitor() { StepMonitor(); }

void StopServerMonitor() {
  ShutdownMonitor();
  ReleaseMonitor();
  VQzMonitorLocalDelegate::InstallMaintenance(nullptr);
  VQzMonitor::InstallHost(nullptr);
  gMonitoredDatabase = nullptr;
}
