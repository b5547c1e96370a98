#include "xml/php/VPHPFastCGIHandler.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/base/VQzLocalizationManager.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VTask.h"
#include "xml/php/VCallScriptPHP.h"

namespace fs = std::filesystem;
using nexa::sLONG;

namespace {

void SleepMilliseconds(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

int64_t HandlerNowMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

sLONG Clamp(sLONG value, sLONG low, sLONG high) { return value < low ? low : value > high ? high : value; }

}  // namespace

VFastCGILauncher::VFastCGILauncher(const std::string& binaryPath, const std::string& address, uint16_t port,
                                   sLONG requests)
    : fRequestLimit(requests <= 50 ? 500 : requests), fAddress(address), fPort(port), fBinaryPath(binaryPath) {}

bool VFastCGILauncher::SetupAndLaunch(const std::map<std::string, std::string>& environment,
                                      const std::vector<std::string>& arguments) {
  fEnvironment = environment;
  fArguments = arguments;
  return Launch();
}

VFastCGILauncher::~VFastCGILauncher() {
  VProcessLauncher::Shutdown(true);
  if (fListenSocket >= 0) ::close(fListenSocket);
}

bool VFastCGILauncher::ListenOnPort() {
  if (fListenSocket >= 0) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(fAddress.c_str(), std::to_string(fPort).c_str(), &hints, &found) != 0 || !found) return false;
  int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
  int on = 1;
  bool bound = fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
               ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 && ::listen(fd, 128) == 0;
  ::freeaddrinfo(found);
  if (!bound) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  fListenSocket = fd;
  SetStandardInput(fd);
  return true;
}

bool VFastCGILauncher::Launch() {
  if (fRunning && IsRunning()) return true;
  std::error_code error;
  if (!fs::is_regular_file(fBinaryPath, error)) return false;
  if (!ListenOnPort()) return false;
  fBusy = false;
  fRequestCount = 0;
  SetEnvironmentVariables(fEnvironment);
  SetBinaryPath(nexa::VString(fBinaryPath.c_str()));
  ClearArguments();
  for (const std::string& argument : fArguments)
    if (!argument.empty()) AddArgument(nexa::VString(argument.c_str()));
  // Interpreters end with the program even when it is killed outright; SIGTERM lets the
  // FastCGI parent end its workers in turn, which share the listening port.
  SetParentDeathSignal(SIGTERM);
  fRunning = Start();
  if (fRunning) {
    // The interpreter must be up and listening before its first request.
    int64_t deadline = HandlerNowMilliseconds() + 10000;
    while (HandlerNowMilliseconds() < deadline && !IsRunning()) SleepMilliseconds(5);
    fRunning = IsRunning();
  }
  return fRunning;
}

bool VFastCGILauncher::Relaunch() {
  if (fRunning) VProcessLauncher::Shutdown(true);
  fRunning = false;
  fBusy = false;
  fRequestCount = 0;
  return Launch();
}

bool VFastCGILauncher::RestartIfWorn() {
  if (fRunning && fRequestCount > fRequestLimit - 10) return Relaunch();
  return false;
}

void VFastCGILauncher::Shutdown() {
  if (fRunning) VProcessLauncher::Shutdown(true);
  if (fListenSocket >= 0) ::close(fListenSocket);
  fListenSocket = -1;
  SetStandardInput(-1);
  fRunning = false;
  fBusy = false;
  fRequestCount = 0;
}

VPHPFastCGIHandler& VPHPFastCGIHandler::GetHandler() {
  static VPHPFastCGIHandler* handler = new VPHPFastCGIHandler();  // never destroyed: quit stops it
  return *handler;
}

void VPHPFastCGIHandler::SetSetting(sLONG selector, const std::string& value) {
  std::lock_guard<std::recursive_mutex> lock(fLock);
  if (selector <= kPHPExternalInterpreter && selector >= kPHPDynamic && selector != -1001) fOverrides[selector] = value;
}

PHPSettings VPHPFastCGIHandler::GetSettings() {
  std::lock_guard<std::recursive_mutex> lock(fLock);
  PHPSettings settings;
  auto number = [&](sLONG selector, sLONG fallback, sLONG unsetBelow) {
    auto found = fOverrides.find(selector);
    if (found == fOverrides.end()) return fallback;
    sLONG value = sLONG(std::atol(found->second.c_str()));
    return value < unsetBelow ? fallback : value;
  };
  if (auto found = fOverrides.find(kPHPAddress); found != fOverrides.end() && !found->second.empty())
    settings.address = found->second;
  sLONG port = number(kPHPPort, settings.port, 1);
  settings.port = uint16_t(port > 0 && port < 65536 ? port : 8002);
  settings.interpreters = Clamp(number(kPHPInterpreters, settings.interpreters, 1), 1, 100);
  settings.requests = Clamp(number(kPHPRequests, settings.requests, 1), 100, 2000);
  settings.dynamic = number(kPHPDynamic, 0, 0) != 0;
  settings.external = number(kPHPExternalInterpreter, 0, 0) != 0;
  return settings;
}

std::string VPHPFastCGIHandler::GetPHPFolder() { return GetApplicationResourcesFolder() + "/php"; }

std::string VPHPFastCGIHandler::GetExecuteScriptPath() { return GetPHPFolder() + "/_Qz_Execute_PHP.php"; }

std::string VPHPFastCGIHandler::GetInterpreterPath() {
  std::error_code error;
  std::string bundled = GetPHPFolder() + "/php-cgi";
  if (fs::is_regular_file(bundled, error)) return bundled;
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin";
  for (size_t start = 0; start <= folders.size();) {
    size_t end = folders.find(':', start);
    std::string candidate = folders.substr(start, end == std::string::npos ? std::string::npos : end - start) + "/php-cgi";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return std::string();
}

// A port someone else listens on is passed over: requests must reach our own interpreter.
uint16_t VPHPFastCGIHandler::NextFreePort(uint16_t from) const {
  for (uint32_t port = from; port < 65536 && port < uint32_t(from) + 200; ++port) {
    if (fLaunchers.count(uint16_t(port))) continue;
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return from;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    if (free) return uint16_t(port);
  }
  return from;
}

VFastCGILauncher* VPHPFastCGIHandler::GetOrMakeLauncher(uint16_t port) {
  auto found = fLaunchers.find(port);
  if (found != fLaunchers.end()) return found->second.get();
  std::string path = GetInterpreterPath();
  if (path.empty() || fRunning.address.empty() || port == 0) return nullptr;
  auto made = std::make_unique<VFastCGILauncher>(path, fRunning.address, port, fRunning.requests);
  VFastCGILauncher* launcher = made.get();
  fLaunchers.emplace(port, std::move(made));
  return launcher;
}

VFastCGI* VPHPFastCGIHandler::GetOrMakeClient(uint16_t port) {
  auto found = fClients.find(port);
  if (found != fClients.end()) return found->second.Get();
  if (fRunning.address.empty() || port == 0) return nullptr;
  auto client = nexa::VRefPtr<VFastCGI>::Adopt(new VFastCGI());
  client->SetAddress(fRunning.address);
  client->SetPort(port);
  client->SetConnectTimeout(fClientTimeout);
  client->SetReadTimeout(fClientTimeout);
  fClients.emplace(port, client);
  return client.Get();
}

bool VPHPFastCGIHandler::LaunchInterpreter(VFastCGILauncher* launcher, bool probe) {
  std::map<std::string, std::string> environment{
      {"PHP_FCGI_CHILDREN", std::to_string(fRunning.interpreters)},
      {"PHP_FCGI_MAX_REQUESTS", std::to_string(fRunning.requests)},
  };
  std::vector<std::string> arguments;
  std::error_code error;
  if (!fIniPath.empty() && fs::is_regular_file(fIniPath, error)) arguments.insert(arguments.end(), {"-c", fIniPath});
  for (const std::string& value : fForcedValues) arguments.insert(arguments.end(), {"-d", value});
  if (!launcher->SetupAndLaunch(environment, arguments)) return false;
  VFastCGI* client = GetOrMakeClient(launcher->GetPort());
  if (!client) return false;
  if (!probe) return true;
  // Probing until it answers; what the probes raise is not the caller's concern.
  nexa::StErrorContextInstaller silent(false, true);
  int64_t deadline = HandlerNowMilliseconds() + 10000;
  client->SetConnectTimeout(250);
  while (!ProbeInterpreter(client) && HandlerNowMilliseconds() < deadline) SleepMilliseconds(50);
  client->SetConnectTimeout(fClientTimeout);
  return true;
}

bool VPHPFastCGIHandler::StartInterpreters(const std::string& iniPath, const std::vector<std::string>& forcedValues) {
  std::lock_guard<std::recursive_mutex> lock(fLock);
  if (!fLaunchers.empty()) return true;
  fRunning = GetSettings();
  fIniPath = iniPath;
  fForcedValues = forcedValues;
  fStartedCount = 0;
  bool started = false;
  uint16_t port = fRunning.port;
  for (sLONG i = 0; i < std::min<sLONG>(fRunning.interpreters, 2); ++i) {
    port = NextFreePort(port);
    VFastCGILauncher* launcher = GetOrMakeLauncher(port);
    if (launcher && LaunchInterpreter(launcher, true)) {
      started = true;
      if (fFreePort == 0) fFreePort = port;
    }
    ++fStartedCount;
    ++port;
  }
  fNextPort = port;
  return started;
}

// Waiting calls are served in the order they came: a process that has just released an
// interpreter and calls again at once would otherwise take it back before a waiting one, whose
// passes come only between other processes' turns, so one process of six would wait until the
// five others had made all their calls.
bool VPHPFastCGIHandler::IsFirstWaiter(uint64_t ticket, int64_t now) {
  fWaiters[ticket] = now;
  // A waiter gone without leaving (its process ended outright) no longer makes passes.
  for (auto each = fWaiters.begin(); each != fWaiters.end();) {
    if (each->first != ticket && now - each->second > kWaiterForgottenAfter)
      each = fWaiters.erase(each);
    else
      ++each;
  }
  return fWaiters.begin()->first == ticket;
}

VFastCGI* VPHPFastCGIHandler::AcquireInterpreter() {
  int64_t deadline = HandlerNowMilliseconds() + 10000;
  uint64_t ticket;
  {
    std::lock_guard<std::recursive_mutex> lock(fLock);
    ticket = ++fLastTicket;
  }
  struct LeaveQueue {
    VPHPFastCGIHandler& pool;
    uint64_t ticket;
    ~LeaveQueue() {
      std::lock_guard<std::recursive_mutex> lock(pool.fLock);
      pool.fWaiters.erase(ticket);
    }
  } leave{*this, ticket};
  while (true) {
    {
      std::lock_guard<std::recursive_mutex> lock(fLock);
      bool first = IsFirstWaiter(ticket, HandlerNowMilliseconds());
      if (first && fFreePort == 0 && fStartedCount < fRunning.interpreters && !fLaunchers.empty()) {
        uint16_t port = NextFreePort(fNextPort);
        VFastCGILauncher* launcher = GetOrMakeLauncher(port);
        // Not probed: the listening socket is already ours, so the call that takes it waits for
        // the interpreter to answer with the other processes running, where a probe would hold
        // every process until the interpreter is up.
        if (launcher && LaunchInterpreter(launcher, false)) fFreePort = port;
        ++fStartedCount;
        fNextPort = uint16_t(port + 1);
      }
      if (first && fFreePort != 0) {
        VFastCGI* client = GetOrMakeClient(fFreePort);
        VFastCGILauncher* launcher = fLaunchers[fFreePort].get();
        ++launcher->fRequestCount;
        launcher->fBusy = true;
        fFreePort = 0;
        for (auto& [port, each] : fLaunchers) {
          if (!each->fBusy && each->IsRunningFlag()) {
            fFreePort = port;
            break;
          }
        }
        return client;
      }
    }
    if (HandlerNowMilliseconds() >= deadline) return nullptr;
    nexa::VTask::Yield();
  }
}

void VPHPFastCGIHandler::ReleaseInterpreter(VFastCGI* client) {
  std::lock_guard<std::recursive_mutex> lock(fLock);
  auto found = fLaunchers.find(client->GetPort());
  if (found == fLaunchers.end()) return;
  found->second->fBusy = false;
  if (found->second->RestartIfWorn()) client->Close();
  if (fFreePort == 0) fFreePort = client->GetPort();
}

bool VPHPFastCGIHandler::ProbeInterpreter(VFastCGI* client) {
  client->BeginRequest(NextRequestId(), 1);
  std::string script = GetExecuteScriptPath();
  client->AddParam("SCRIPT_FILENAME", script);
  client->AddParam("PATH_TRANSLATED", script);
  client->AddParam("_Qz_ScriptPath", "php_command");
  client->AddParam("_Qz_Process", "123456");
  client->AddParam("_Qz_FunctionName", "phpversion");
  client->AddParam("_Qz_FunctionParams", "");
  client->AddParam("_QZ_UTF8_AND_JSON", "true");
  std::string out, err;
  return client->SendRequest(&out, &err, nullptr, nullptr) == 0 && !out.empty() && err.empty();
}

void VPHPFastCGIHandler::StopAll() {
  std::lock_guard<std::recursive_mutex> lock(fLock);
  for (auto& [port, client] : fClients) client->Close();
  fClients.clear();
  for (auto& [port, launcher] : fLaunchers) launcher->Shutdown();
  fLaunchers.clear();
  fFreePort = 0;
  fIniPath.clear();
  fForcedValues.clear();
}

void VPHPFastCGIHandler::SetClientTimeout(sLONG milliseconds) {
  std::lock_guard<std::recursive_mutex> lock(fLock);
  fClientTimeout = milliseconds > 0 ? milliseconds : 30000;
  for (auto& [port, client] : fClients) {
    client->SetConnectTimeout(fClientTimeout);
    client->SetReadTimeout(fClientTimeout);
  }
}

size_t VPHPFastCGIHandler::CountInterpreters() {
  std::lock_guard<std::recursive_mutex> lock(fLock);
  return fLaunchers.size();
}

bool StopPHP(bool force, bool resetOverrides) {
  VPHPFastCGIHandler& handler = VPHPFastCGIHandler::GetHandler();
  if (resetOverrides) {
    for (sLONG selector : {kPHPExternalInterpreter, kPHPPort, kPHPInterpreters, kPHPRequests, kPHPDynamic})
      handler.SetSetting(selector, std::string());
  }
  return VCallScriptPHP::StopAllCalls(force, [&] { handler.StopAll(); });
}
