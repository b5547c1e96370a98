#pragma once
// The service manager on this system: systemd's user manager for the units, its notification
// socket for the status, and SIGTERM/SIGINT for the stop control.
//
// A service is one unit file "<escaped name>.service" in the user's unit folder; the service name
// may hold any character (spaces too) and is escaped as systemd-escape does. The program runs in
// the foreground under the manager (Type=notify) and reports its state on $NOTIFY_SOCKET.
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/WinError.h"

namespace win32 {

// Controls the dispatcher delivers to the handler.
constexpr DWORD SERVICE_CONTROL_STOP = 1;
constexpr DWORD SERVICE_CONTROL_PAUSE = 2;
constexpr DWORD SERVICE_CONTROL_CONTINUE = 3;
constexpr DWORD SERVICE_CONTROL_INTERROGATE = 4;
constexpr DWORD SERVICE_CONTROL_SHUTDOWN = 5;

// Service states.
constexpr DWORD SERVICE_STOPPED = 1;
constexpr DWORD SERVICE_START_PENDING = 2;
constexpr DWORD SERVICE_STOP_PENDING = 3;
constexpr DWORD SERVICE_RUNNING = 4;
constexpr DWORD SERVICE_PAUSED = 7;

constexpr DWORD SERVICE_WIN32_OWN_PROCESS = 0x10;
constexpr DWORD SERVICE_WIN32 = 0x30;
constexpr DWORD SERVICE_INTERACTIVE_PROCESS = 0x100;
constexpr DWORD SERVICE_ACCEPT_STOP = 0x1;
constexpr DWORD SERVICE_ACCEPT_SHUTDOWN = 0x4;

struct SERVICE_STATUS {
  DWORD serviceType = SERVICE_WIN32;
  DWORD currentState = SERVICE_START_PENDING;
  DWORD controlsAccepted = 0;
  DWORD win32ExitCode = 0;
  DWORD serviceSpecificExitCode = 0;
  DWORD checkPoint = 0;
  DWORD waitHint = 0;
};

using ServiceMainFunction = void (*)(DWORD argc, char** argv);
using HandlerFunction = void (*)(DWORD control);
struct ServiceStatusRecord;
using SERVICE_STATUS_HANDLE = ServiceStatusRecord*;

// Runs the control dispatcher in the calling thread: installs the handlers of SIGTERM and SIGINT,
// calls serviceMain with the service name as its only argument, then delivers each of those
// signals as SERVICE_CONTROL_STOP to the handler registered for the name, until
// StopServiceCtrlDispatcher. Returns true when stopped; false (last error set) when it could not
// start or a dispatcher already runs. The previous signal handlers are restored on return.
bool StartServiceCtrlDispatcher(const std::string& serviceName, ServiceMainFunction serviceMain);
// Ends the dispatcher from any thread; a dispatcher that has not started yet ends at once.
void StopServiceCtrlDispatcher();

SERVICE_STATUS_HANDLE RegisterServiceCtrlHandler(const std::string& serviceName, HandlerFunction handler);
// Tells the manager the state through its notification socket ($NOTIFY_SOCKET); without one
// there is nobody to tell and the call succeeds.
bool SetServiceStatus(SERVICE_STATUS_HANDLE handle, const SERVICE_STATUS& status);

// Units of the user's service manager.
struct ServiceConfig {
  std::string serviceName;
  std::string displayName;
  std::string commandLine;  // the program and its arguments, double-quoted where needed
};

// $XDG_CONFIG_HOME/systemd/user, or ~/.config/systemd/user; empty without a home.
std::string GetUserUnitFolder();
// "<escaped service name>.service"; empty when the name is empty or too long for a unit.
std::string GetServiceUnitName(const std::string& serviceName);
// Whether units can be written (the unit folder, or the folder that would hold it, is writable).
bool CanManageServices();
// Writes the unit (replaced atomically): ERROR_SERVICE_EXISTS when one exists, ERROR_INVALID_NAME
// for a name that makes no unit, ERROR_INVALID_PARAMETER for texts with control characters.
DWORD CreateService(const ServiceConfig& config);
// ERROR_SERVICE_DOES_NOT_EXIST when there is no such unit.
DWORD DeleteService(const std::string& serviceName);
DWORD QueryServiceConfig(const std::string& serviceName, ServiceConfig* config);
// Names of the services that have a unit, in no particular order.
std::vector<std::string> EnumServices();
bool IsServiceRunning(const std::string& serviceName);

// The manager's command line ("systemctl --user" followed by args), run without a shell; returns
// its exit status, or -1 when it cannot run. Replaceable; an empty one restores the default.
using ServiceManagerCommand = std::function<int(const std::vector<std::string>& args)>;
ServiceManagerCommand SetServiceManagerCommand(ServiceManagerCommand command);

}  // namespace win32
