#pragma once
// The program's run as a service (`qzdeskrun -s`): the start-up check, the service manager's
// controls executed on the application's thread, and the stopped report at the end. Outside
// service mode all of it does nothing.
#include <memory>

class VQzCoreApplication;
class VServiceMessageQueue;

// Lives for the whole run, from before the application exists until after it quit.
class StServiceHost {
 public:
  explicit StServiceHost(bool serviceRequested);
  ~StServiceHost();
  StServiceHost(const StServiceHost&) = delete;
  StServiceHost& operator=(const StServiceHost&) = delete;

 private:
  std::unique_ptr<VServiceMessageQueue> fController;
};

// At the end of the application's run: in service mode, reports running and executes the
// manager's controls until one of them asks the application to quit.
void RunServiceUntilStopped(VQzCoreApplication& app);
