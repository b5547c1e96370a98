#include "runtime/QzService.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <thread>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "app/base/VQzCoreApplication.h"
#include "platform/win32/ServiceControl.h"
#include "runtime/StandardFolder.h"

namespace fs = std::filesystem;
using nexa::sLONG;

namespace {

constexpr const char* kServicePrefix = "QZS ";
// The name of the dispatcher's one entry; the manager knows the service by its unit.
constexpr const char* kDispatchName = "coucou";
constexpr auto kDispatcherWait = std::chrono::milliseconds(15000);

std::atomic<bool> gServiceMode{false};
std::atomic<bool> gManagerAccessible{false};
std::atomic<bool> gInteractive{true};
std::atomic<sLONG> gInstalledState{0};  // 0 unknown, 1 yes, 2 no
std::atomic<win32::SERVICE_STATUS_HANDLE> gStatusHandle{nullptr};
std::atomic<sLONG> gLastStateCode{2};
std::atomic<VServiceMessageQueue*> gController{nullptr};
std::mutex gStatusLock;

// The dispatcher event: auto-reset, dropped by the first wait.
std::mutex gEventLock;
std::condition_variable gEventSignal;
bool gEventExists = false;
bool gEventSignalled = false;
std::thread* gControlThread = nullptr;  // never destroyed: a thread left running at exit stays harmless

void SignalDispatcherEvent() {
  std::lock_guard<std::mutex> lock(gEventLock);
  gEventSignalled = true;
  gEventSignal.notify_all();
}

void WaitForServiceDispatcher() {
  std::unique_lock<std::mutex> lock(gEventLock);
  if (!gEventExists) return;
  if (gServiceMode) gEventSignal.wait_for(lock, kDispatcherWait, [] { return gEventSignalled; });
  gEventExists = false;
  gEventSignalled = false;
}

win32::DWORD StateOfCode(sLONG code) {
  switch (code) {
    case 0: return win32::SERVICE_RUNNING;
    case 2: return win32::SERVICE_START_PENDING;
    case 3: return win32::SERVICE_STOP_PENDING;
    case 4: return win32::SERVICE_PAUSED;
    default: return win32::SERVICE_STOPPED;
  }
}

void ReportServiceStatus(win32::DWORD exitCode, sLONG stateCode) {
  std::lock_guard<std::mutex> lock(gStatusLock);
  win32::SERVICE_STATUS_HANDLE handle = gStatusHandle;
  if (!handle) return;
  if (stateCode == 2 && gLastStateCode == 0) return;
  win32::SERVICE_STATUS status;
  status.serviceType = win32::SERVICE_WIN32;
  status.currentState = StateOfCode(stateCode);
  status.controlsAccepted = win32::SERVICE_ACCEPT_STOP | win32::SERVICE_ACCEPT_SHUTDOWN;
  status.win32ExitCode = exitCode;
  status.serviceSpecificExitCode = exitCode;
  win32::SetServiceStatus(handle, status);
  gLastStateCode = stateCode;
}

void ServiceControlHandler(win32::DWORD control) {
  switch (control) {
    case win32::SERVICE_CONTROL_STOP: HandleServiceControl(2); break;
    case win32::SERVICE_CONTROL_PAUSE: HandleServiceControl(3); break;
    case win32::SERVICE_CONTROL_CONTINUE: HandleServiceControl(4); break;
    case win32::SERVICE_CONTROL_INTERROGATE: HandleServiceControl(5); break;
    case win32::SERVICE_CONTROL_SHUTDOWN: HandleServiceControl(6); break;
    default: break;
  }
}

void ServiceMain(win32::DWORD argc, char** argv) {
  gServiceMode = true;
  std::string name = argc > 0 ? argv[0] : kDispatchName;
  gStatusHandle = win32::RegisterServiceCtrlHandler(name, ServiceControlHandler);
  gInteractive = IsServiceInteractive(name);
  // Reported before the waiting operations go on, so that start pending never follows running.
  ReportServiceStatus(0, gLastStateCode);
  SignalDispatcherEvent();
}

void ServiceControlThread() {
  if (!win32::StartServiceCtrlDispatcher(kDispatchName, ServiceMain)) {
    gServiceMode = false;
    SignalDispatcherEvent();
  }
}

std::string ExecutablePath() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).string();
}

bool HasServicePrefix(const std::string& name) { return name.rfind(kServicePrefix, 0) == 0; }

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

}  // namespace

sLONG CheckServiceMode(bool serviceRequested) {
  gServiceMode = serviceRequested;
  gManagerAccessible = win32::CanManageServices();
  // A foreground service may run under any supervisor, so neither an installed unit nor access
  // to the unit folder is asked of service mode here.
  if (!gServiceMode) return (!gManagerAccessible && CountServices() > 0) ? -1 : 0;
  if (gControlThread) return 0;  // the dispatcher runs already
  {
    std::lock_guard<std::mutex> lock(gEventLock);
    gEventExists = true;
    gEventSignalled = false;
  }
  try {
    gControlThread = new std::thread(ServiceControlThread);
  } catch (const std::system_error& e) {
    gServiceMode = false;
    std::lock_guard<std::mutex> lock(gEventLock);
    gEventExists = false;
    return sLONG(win32::ErrnoToWinError(e.code().value()));
  }
  return 0;
}

bool IsRunningAsService() {
  WaitForServiceDispatcher();
  return gServiceMode;
}

bool MayShowUserInterface() {
  WaitForServiceDispatcher();
  return !gServiceMode || gInteractive;
}

bool IsServiceManagerAccessible() { return gManagerAccessible; }

bool CanManageServices() { return win32::CanManageServices(); }

bool IsServiceInteractive(const std::string&) {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

std::string GetServiceName(const fs::path& structureFile) {
  std::string stem = structureFile.stem().string();
  if (stem.empty()) return {};
  std::string lower;
  icu::UnicodeString::fromUTF8(stem).toLower(icu::Locale::getRoot()).toUTF8String(lower);
  return kServicePrefix + lower;
}

std::string GetServiceDisplayName(const fs::path& structureFile) {
  std::string stem = structureFile.stem().string();
  return stem.empty() ? std::string() : "Qz Server: " + stem;
}

std::string GetServiceCommandLine(const std::string& executablePath, const std::string& structurePath) {
  return Quote(executablePath) + " -s " + Quote(structurePath);
}

bool GetServiceExecutablePath(const std::string& commandLine, std::string* path) {
  if (!commandLine.empty() && commandLine[0] == '"') {
    std::string out;
    for (size_t i = 1; i < commandLine.size(); ++i) {
      char c = commandLine[i];
      if (c == '\\' && i + 1 < commandLine.size()) {
        out.push_back(commandLine[++i]);
      } else if (c == '"') {
        *path = out;
        return true;
      } else {
        out.push_back(c);
      }
    }
    return false;
  }
  size_t at = commandLine.find(" -s \"");
  if (at == std::string::npos) return false;
  *path = commandLine.substr(0, at);
  return true;
}

sLONG CountServices() {
  sLONG count = 0;
  for (const std::string& name : win32::EnumServices())
    if (HasServicePrefix(name)) ++count;
  return count;
}

sLONG InstallService(const std::string& name, const std::string& displayName, const std::string& structurePath) {
  if (!win32::CanManageServices()) return sLONG(win32::ERROR_ACCESS_DENIED);
  std::string executable = ExecutablePath();
  // One program serves through one service: its stopped services go, a running one blocks.
  for (const std::string& other : win32::EnumServices()) {
    if (!HasServicePrefix(other)) continue;
    win32::ServiceConfig config;
    std::string otherExecutable;
    if (win32::QueryServiceConfig(other, &config) != win32::ERROR_SUCCESS ||
        !GetServiceExecutablePath(config.commandLine, &otherExecutable) || otherExecutable != executable)
      continue;
    if (win32::IsServiceRunning(other)) return -2;
    if (win32::DWORD error = win32::DeleteService(other); error != win32::ERROR_SUCCESS) return sLONG(error);
  }
  win32::ServiceConfig config{name, displayName, GetServiceCommandLine(executable, structurePath)};
  win32::DWORD error = win32::CreateService(config);
  if (error == win32::ERROR_SERVICE_EXISTS) {
    win32::DeleteService(name);
    error = win32::CreateService(config);
  }
  return sLONG(error);
}

sLONG DeleteServiceByName(const std::string& name) {
  if (!win32::CanManageServices()) return sLONG(win32::ERROR_ACCESS_DENIED);
  win32::DWORD error = win32::DeleteService(name);
  return error == win32::ERROR_SERVICE_DOES_NOT_EXIST ? 0 : sLONG(error);
}

bool IsServiceInstalled(const fs::path& structureFile) {
  WaitForServiceDispatcher();
  if (gServiceMode) return true;
  if (gInstalledState == 1) return true;
  if (gInstalledState == 2) return false;
  std::string name = GetServiceName(structureFile);
  if (name.empty()) return false;
  win32::ServiceConfig config;
  win32::DWORD error = win32::QueryServiceConfig(name, &config);
  if (error == win32::ERROR_SUCCESS)
    gInstalledState = 1;
  else if (error == win32::ERROR_SERVICE_DOES_NOT_EXIST || error == win32::ERROR_INVALID_NAME)
    gInstalledState = 2;
  return gInstalledState == 1;
}

bool InstallServiceForFile(const fs::path& structureFile) {
  WaitForServiceDispatcher();
  if (gServiceMode) return true;
  std::string name = GetServiceName(structureFile);
  std::string displayName = GetServiceDisplayName(structureFile);
  if (name.empty() || displayName.empty()) return false;
  std::error_code ec;
  fs::path full = fs::absolute(structureFile, ec);
  sLONG result = InstallService(name, displayName, (ec ? structureFile : full).string());
  gInstalledState = 0;
  return result == 0;
}

bool UninstallServiceForFile(const fs::path& structureFile) {
  WaitForServiceDispatcher();
  std::string name = GetServiceName(structureFile);
  if (gServiceMode || name.empty()) return false;
  sLONG result = DeleteServiceByName(name);
  gInstalledState = 0;
  return result == 0;
}

bool DeleteStoppedServices() {
  WaitForServiceDispatcher();
  if (!win32::CanManageServices()) return false;
  for (const std::string& name : win32::EnumServices())
    if (HasServicePrefix(name) && !win32::IsServiceRunning(name)) win32::DeleteService(name);
  gInstalledState = 0;
  return true;
}

void ReportServiceRunning() {
  WaitForServiceDispatcher();
  ReportServiceStatus(0, 0);
}

void ReportServiceStopped() {
  WaitForServiceDispatcher();
  // The dispatcher ends with the service, and first: a control it is still handling reports its
  // state before the last one.
  if (gControlThread) {
    win32::StopServiceCtrlDispatcher();
    gControlThread->join();
    delete gControlThread;
    gControlThread = nullptr;
  }
  ReportServiceStatus(0, 1);
}

void GetServiceRestartMarkerPath(const fs::path& structureFile, fs::path* path) {
  fs::path folder = GetProductSystemFolder(6);
  *path = folder.empty() ? fs::path() : folder / (structureFile.stem().string() + "_svcrestart.QzLink");
}

void HandleServiceControl(sLONG code) {
  sLONG state = gLastStateCode;
  if (code != 5) {
    VServiceMessage message(code);
    if (VServiceMessageQueue* controller = gController) {
      if (controller->SendTo(&message)) state = message.GetResultState();
    } else {
      message.DoExecute();
      state = message.GetResultState();
    }
  }
  ReportServiceStatus(0, state);
}

void VServiceMessage::DoExecute() {
  if (fControlCode == 2 || fControlCode == 6) {
    if (VQzCoreApplication* app = VQzCoreApplication::Get()) app->RequestQuit(0, 0, nullptr);
    fResultState = 3;
  } else {
    fResultState = 0;
  }
}

struct VServiceMessageQueue::Entry {
  VServiceMessage* message;
  bool finished = false;
  bool executed = false;
};

VServiceMessageQueue::VServiceMessageQueue() = default;
VServiceMessageQueue::~VServiceMessageQueue() { Close(); }

bool VServiceMessageQueue::SendTo(VServiceMessage* message) {
  Entry entry{message};
  std::unique_lock<std::mutex> lock(fLock);
  if (fClosed) return false;
  fPending.push_back(&entry);
  fChanged.notify_all();
  fChanged.wait(lock, [&] { return entry.finished; });
  return entry.executed;
}

void VServiceMessageQueue::ExecuteUntil(const std::function<bool()>& done) { ExecuteUntil(done, nullptr, 0); }

void VServiceMessageQueue::ExecuteUntil(const std::function<bool()>& done, const std::function<void()>& idle,
                                        nexa::sLONG idleMs) {
  for (;;) {
    if (done()) return;
    std::unique_lock<std::mutex> lock(fLock);
    auto ready = [&] { return fClosed || !fPending.empty(); };
    if (!idle) {
      fChanged.wait(lock, ready);
    } else if (!fChanged.wait_for(lock, std::chrono::milliseconds(idleMs), ready)) {
      lock.unlock();
      idle();
      continue;
    }
    if (fPending.empty()) return;
    Entry* entry = fPending.front();
    fPending.pop_front();
    lock.unlock();
    entry->message->DoExecute();
    lock.lock();
    entry->finished = entry->executed = true;
    fChanged.notify_all();
  }
}

void VServiceMessageQueue::Close() {
  std::lock_guard<std::mutex> lock(fLock);
  fClosed = true;
  for (Entry* entry : fPending) entry->finished = true;
  fPending.clear();
  fChanged.notify_all();
}

void SetServiceController(VServiceMessageQueue* controller) { gController = controller; }
