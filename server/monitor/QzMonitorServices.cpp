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

// A client that leaves, however it left, is no longer waited for by the history's purge.
void MonitorClientLeft(const VUUID& client) {
  VRefPtr<VQzMonitor> monitor = VQzMonitor::EnterRequest();
  if (!monitor) return;
  monitor->UnregisterViewer(client);
  monitor->EndRequest();
}

}  // namespace

void InstallMonitorServices() {
  static VQzMonitorLocalSources sources;
  IQzMonitorSources::Install(&sources);
  SetMonitorRequestHandlers(AnswerMonitorDataRequest, HandleMonitorCommandRequest);
  SetClientLeftHandler(MonitorClientLeft);
  SetMonitorDatabaseModeQuery(MonitorDatabaseMode);
  SetMonitorQuitQuery(MonitorQuitting);
}
