#pragma once
#include <cstddef>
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
  // A compilation of several structures (--design --compile A B ...): the next one, built first
  // when asked, becomes the one to open, the quit of the last undone. False once none is left (or
  // the program is asked to stop); one that cannot be built is passed over, the exit status 1.
  bool TakeNextCompilation();

  QzCommandLine fCommandLine;
  std::size_t fNextCompilation = 0;  // of fCommandLine.nextCompilations
  QzDisplay fDisplay;
  std::unique_ptr<QzDebugScript> fDebugScript;
};

// The start routine: builds the application from the command line, runs it, returns the exit
// status. Errors are reported on standard error as one line each.
int QzStart(int argc, char** argv);
// The entry of qzserver: the same start-up, serving the opened database to clients.
int QzServerStart(int argc, char** argv);
