#include "server/monitor/QzMonitorServices.h"

#include "network/server/QzServerServices.h"
#include "network/server/VQzServer.h"
#include "server/monitor/QzMonitorRequests.h"
#include "server/monitor/VQzMonitor.h"
#include "server/monitor/VQzMonitorLocalDelegate.h"
#include "server/monitor/data/IQzMonitorSources.h"
#include "server/monitor/data/VQzServerDataController.h"

using namespace nexa;

namespace {

nexa::sLONG MonitorDatabaseMode() {
  VQzMonitor* monitor = VQzMonitor::Peek();
  if (monitor && monitor->GetDatabase()) return VQzMonitor::GetHost().IsRemoteDatabase(monitor->GetDatabase()) ? 0 : 1;
  return VQzServer::Get() ? 1 : -1;
}

bool MonitorQuitting() { return VQzMonitor::GetHost().IsQuitRequested(); }

}  // namespace

void InstallMonitorServices() {
  static VQzMonitorLocalSources sources;
  IQzMonitorSources::Install(&sources);
  SetMonitorRequestHandlers(AnswerMonitorDataRequest, HandleMonitorCommandRequest);
  SetMonitorDatabaseModeQuery(MonitorDatabaseMode);
  SetMonitorQuitQuery(MonitorQuitting);
}
