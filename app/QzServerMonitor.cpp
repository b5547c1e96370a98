#include "app/QzServerMonitor.h"

#include <filesystem>

#include "database/DatabaseFileHelpers.h"
#include "database/VQzDatabase.h"
#include "maintenance/VerifyDataTools.h"
#include "server/monitor/QzMonitorServices.h"
#include "server/monitor/VQzMonitor.h"
#include "server/monitor/VQzMonitorLocalDelegate.h"

using namespace nexa;

namespace {

VQzDatabase* gMonitoredDatabase = nullptr;

class ServerMonitorMaintenance : public VQzMonitorLocalDelegate::Maintenance {
 public:
  bool StartVerify(bool application) override {
    if (!gMonitoredDatabase) return false;
    // No files: the tool works on the served database, open as it is.
    VerifyDataTools tool("", "");
    tool.SetVerifyRecords(!application);
    tool.SetVerifyIndexes(!application);
    tool.SetStructureMode(application);
    tool.SetWriteLog(true);
    tool.Execute(nullptr);
    fLastLog = tool.GetLogPath();
    return true;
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
}

void StepServerMonitor() { StepMonitor(); }

void StopServerMonitor() {
  ShutdownMonitor();
  ReleaseMonitor();
  VQzMonitorLocalDelegate::InstallMaintenance(nullptr);
  VQzMonitor::InstallHost(nullptr);
  gMonitoredDatabase = nullptr;
}
