#include "app/QzServiceHost.h"

#include <iostream>

#include "app/base/VQzCoreApplication.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzService.h"
#include "runtime/VQzScheduler.h"

namespace {
VServiceMessageQueue* gController = nullptr;
}

StServiceHost::StServiceHost(bool serviceRequested) {
  if (CheckServiceMode(serviceRequested) != 0 && serviceRequested)
    std::cerr << "qzdeskrun: cannot start the service's control dispatcher\n";
  if (!IsRunningAsService()) return;
  fController = std::make_unique<VServiceMessageQueue>();
  gController = fController.get();
  SetServiceController(gController);
}

StServiceHost::~StServiceHost() {
  if (!fController) return;
  fController->Close();
  ReportServiceStopped();  // ends the dispatcher's thread, the only other user of the controller
  SetServiceController(nullptr);
  gController = nullptr;
  std::cout << "qzdeskrun: service stopped\n";
}

void RunServiceUntilStopped(VQzCoreApplication& app) {
  if (!gController) return;
  ReportServiceRunning();
  std::cout << "qzdeskrun: running as a service until the service manager stops it\n" << std::flush;
  // Between the service manager's messages the language processes run: the SQL server's and the
  // web's threads carry calls into them.
  gController->ExecuteUntil([&app] { return app.IsQuitRequested(); },
                            [] {
                              if (VQzScheduler::Get()) SchedulerRound(true, true);
                            },
                            20);
  std::cout << "qzdeskrun: stop requested by the service manager; quitting\n";
}
