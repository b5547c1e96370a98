#pragma once
// Running the program as a service of the system's service manager (systemd's user manager, see
// platform/win32/ServiceControl.h), and installing the services that run it for a structure file.
//
// `qzdeskrun -s STRUCTURE` runs in the foreground. A control dispatcher on a thread of its own
// turns the manager's stop (SIGTERM, or SIGINT) into a VServiceMessage for the application's
// controller, which asks the application to quit; the state goes to the manager as it changes.
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "platform/fundus/VObject.h"

// The start-up check, made before anything else with what the command line asked (exact "-s").
// 0; -1 when outside service mode the manager is not accessible while services of the program
// exist; the Windows error when the dispatcher's thread cannot start.
nexa::sLONG CheckServiceMode(bool serviceRequested);

bool IsRunningAsService();
bool MayShowUserInterface();
bool IsServiceManagerAccessible();
bool CanManageServices();

bool IsServiceInstalled(const std::filesystem::path& structureFile);
bool InstallServiceForFile(const std::filesystem::path& structureFile);
bool UninstallServiceForFile(const std::filesystem::path& structureFile);
bool DeleteStoppedServices();

void ReportServiceRunning();
// Ends the control dispatcher, then reports stopped.
void ReportServiceStopped();

void GetServiceRestartMarkerPath(const std::filesystem::path& structureFile, std::filesystem::path* path);

// Names of the service of a structure file: "QZS " and the file's name without extension in lower
// case; "Qz Server: " and that name as it is; empty when the file has no name.
std::string GetServiceName(const std::filesystem::path& structureFile);
std::string GetServiceDisplayName(const std::filesystem::path& structureFile);
// The program and the structure file, each double-quoted (backslash and quote escaped):
//   "/opt/qz/qzdeskrun" -s "/data/Invoices.QZB"
std::string GetServiceCommandLine(const std::string& executablePath, const std::string& structurePath);
// The program of a service's command line (quoted, or the text before ` -s "` in older ones).
bool GetServiceExecutablePath(const std::string& commandLine, std::string* path);

// The steps under the operations above.
nexa::sLONG InstallService(const std::string& name, const std::string& displayName, const std::string& structurePath);
nexa::sLONG DeleteServiceByName(const std::string& name);
nexa::sLONG CountServices();
// Whether a service may show windows: on this system, when a display is at hand.
bool IsServiceInteractive(const std::string& name);
// A control of the manager (2 stop, 3 pause, 4 continue, 5 interrogate, 6 shutdown), as the
// dispatcher's thread hands it on.
void HandleServiceControl(nexa::sLONG code);

// What the control handler asks of the application.
class VServiceMessage : public nexa::VObject {
 public:
  explicit VServiceMessage(nexa::sLONG controlCode) : fControlCode(controlCode) {}
  // Stop and shutdown ask the application to quit and answer stop pending (3); others running (0).
  virtual void DoExecute();
  nexa::sLONG GetControlCode() const { return fControlCode; }
  nexa::sLONG GetResultState() const { return fResultState; }

 private:
  nexa::sLONG fControlCode;
  nexa::sLONG fResultState = 0;
};

// The controller's mailbox: the control handler's thread sends a message and waits until the
// application's thread has executed it, so that the application is only touched on its own thread.
class VServiceMessageQueue {
 public:
  VServiceMessageQueue();
  ~VServiceMessageQueue();
  VServiceMessageQueue(const VServiceMessageQueue&) = delete;
  VServiceMessageQueue& operator=(const VServiceMessageQueue&) = delete;

  // From any thread; false when the queue is closed before the message ran.
  bool SendTo(VServiceMessage* message);
  // On the application's thread: executes messages as they come until done() answers true
  // (asked first and after each message) or the queue is closed.
  void ExecuteUntil(const std::function<bool()>& done);
  // The same, running idle() whenever no message came for idleMs milliseconds.
  void ExecuteUntil(const std::function<bool()>& done, const std::function<void()>& idle, nexa::sLONG idleMs);
  // Refuses further messages and fails those still waiting.
  void Close();

 private:
  std::mutex fLock;
  std::condition_variable fChanged;
  struct Entry;
  std::deque<Entry*> fPending;
  bool fClosed = false;
};

// The controller that receives the service's messages; without one they run in place.
void SetServiceController(VServiceMessageQueue* controller);
