#pragma once
#include <memory>
#include <string>

#include "app/QzCommandLine.h"
#include "app/QzDisplay.h"
#include "app/base/VQzCoreApplication.h"

// The runtime's application object: start-up, the run loop and the ordered shutdown.
class QzDebugScript;

class VQzApplication : public VQzCoreApplication {
 public:
  explicit VQzApplication(QzCommandLine commandLine);
  ~VQzApplication() override;
  static VQzApplication* Get();

  bool Init() override;
  void DoRun() override;
  void DoQuit() override;

  const QzCommandLine& GetCommandLine() const { return fCommandLine; }
  // The server chosen once the run's windows were up (the connect dialog).
  void SetConnectAddress(const std::string& address) { fCommandLine.connectAddress = address; }
  // Ends the windows of the run; an event script that failed makes the run fail.
  void CloseDisplay();

 private:
  QzCommandLine fCommandLine;
  QzDisplay fDisplay;
  std::unique_ptr<QzDebugScript> fDebugScript;
};

// The start routine: builds the application from the command line, runs it, returns the exit
// status. Errors are reported on standard error as one line each.
int QzStart(int argc, char** argv);
// The entry of qzserver: the same start-up, serving the opened database to clients.
int QzServerStart(int argc, char** argv);
