#include "app/QzWebServerRun.h"

#include <csignal>
#include <iostream>

#include "app/base/VQzCoreApplication.h"
#include "app/process/QzLanguageProcess.h"
#include "runtime/QzProcessEvents.h"
#include "web/VQzWebSessionManager.h"
#include "web/VWebServer.h"

namespace {

// The number of the signal that asked for the quit, 0 while none has.
volatile std::sig_atomic_t gStopSignal = 0;
bool gStopReported = false;
int gCommandLinePort = -1;

void OnStopSignal(int signal) { gStopSignal = signal; }

}  // namespace

void SetCommandLineWebPort(int port) { gCommandLinePort = port; }

void InstallStopSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

bool IsStopSignalled() { return gStopSignal != 0; }

void ReportStopSignal() {
  if (gStopSignal == 0 || gStopReported) return;
  gStopReported = true;
  std::cerr << "qzdeskrun: " << (gStopSignal == SIGINT ? "SIGINT" : "SIGTERM") << " received: the application quits"
            << std::endl;
}

void AttachWebServerAtOpening() {
  VWebServer& server = VWebServer::Get();
  server.AttachToEngine();
  if (gCommandLinePort > 0) server.GetSettings().SetPort(gCommandLinePort);
  if (gCommandLinePort >= 0 || server.GetSettings().GetPublishAtStart()) server.StartServer();
}

void RunWhileWebServerListens(VQzCoreApplication& app) {
  if (!IsWebServerRunning()) return;
  std::cerr << "qzdeskrun: serving the web until SIGTERM" << std::endl;
  // The wait of each round is at most a second, so a signal is seen within one.
  while (!gStopSignal && !app.IsQuitRequested() && IsWebServerRunning()) WaitNextProcessEvent(60, 0xFFFF);
  ReportStopSignal();
  std::cerr << "qzdeskrun: stopping the web server" << std::endl;
  StopWebServer(true, true);
  // The web processes end after their current message; the run goes on until they are gone.
  VQzWebSessionManager::Get().DisableWebProcesses();
  RunLanguageProcesses([] { return false; });
}
