#include "platform/win32/ServiceControl.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/win32/KnownFolders.h"

extern char** environ;

namespace win32 {

struct ServiceStatusRecord {
  std::string serviceName;
};

namespace fs = std::filesystem;

namespace {

// The dispatcher: the signal handler writes the control code into a pipe that the dispatcher's
// thread reads, the only safe way out of a signal handler. Code 0 ends the dispatcher. The pipe
// is made once and never closed, so that a late signal never writes to a reused descriptor.
std::mutex gDispatcherLock;
int gControlPipe[2] = {-1, -1};
bool gDispatcherRunning = false;
bool gStopBeforeStart = false;
std::map<std::string, HandlerFunction> gHandlers;
std::map<std::string, ServiceStatusRecord*> gStatusRecords;

void OnStopSignal(int) {
  int saved = errno;
  uint8_t code = uint8_t(SERVICE_CONTROL_STOP);
  ssize_t ignored = ::write(gControlPipe[1], &code, 1);
  (void)ignored;
  errno = saved;
}

// Under gDispatcherLock: the pipe, made on first use, emptied of what an earlier run left in it.
bool PrepareControlPipe() {
  if (gControlPipe[0] < 0) {
    if (::pipe2(gControlPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
      gControlPipe[0] = gControlPipe[1] = -1;
      return false;
    }
    return true;
  }
  uint8_t stale[64];
  while (::read(gControlPipe[0], stale, sizeof stale) > 0) {
  }
  return true;
}

// Blocks until a control code arrives (the read end is non-blocking: a burst of signals must
// never block the handler on the write end).
uint8_t NextControl() {
  for (;;) {
    pollfd p{gControlPipe[0], POLLIN, 0};
    if (::poll(&p, 1, -1) < 0 && errno != EINTR) return 0;
    uint8_t code;
    ssize_t n = ::read(gControlPipe[0], &code, 1);
    if (n == 1) return code;
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) return 0;
  }
}

HandlerFunction FindHandler(const std::string& name) {
  std::lock_guard<std::mutex> lock(gDispatcherLock);
  auto it = gHandlers.find(name);
  return it == gHandlers.end() ? nullptr : it->second;
}

std::mutex gCommandLock;
ServiceManagerCommand gCommand;

int RunSystemctl(const std::vector<std::string>& args) {
  std::vector<std::string> words{"systemctl", "--user"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd <= 2; ++fd)
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  pid_t pid;
  int rc = ::posix_spawnp(&pid, "systemctl", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunManagerCommand(const std::vector<std::string>& args) {
  ServiceManagerCommand command;
  {
    std::lock_guard<std::mutex> lock(gCommandLock);
    command = gCommand;
  }
  return command ? command(args) : RunSystemctl(args);
}

bool HasControlCharacters(const std::string& text) {
  for (char c : text)
    if (uint8_t(c) < 0x20 || c == 0x7F) return true;
  return false;
}

// '%' starts a specifier in every unit value, '$' a variable in a command line.
std::string EscapeUnitValue(const std::string& text, bool commandLine) {
  std::string out;
  for (char c : text) {
    if (c == '%' || (commandLine && c == '$')) out.push_back(c);
    out.push_back(c);
  }
  return out;
}

std::string UnescapeUnitValue(const std::string& text, bool commandLine) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if ((c == '%' || (commandLine && c == '$')) && i + 1 < text.size() && text[i + 1] == c) ++i;
    out.push_back(c);
  }
  return out;
}

bool IsUnitNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' || c == '_' ||
         c == '.';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string ServiceNameOfUnit(const std::string& unit) {
  const std::string suffix = ".service";
  if (unit.size() <= suffix.size() || unit.compare(unit.size() - suffix.size(), suffix.size(), suffix) != 0)
    return {};
  std::string escaped = unit.substr(0, unit.size() - suffix.size());
  std::string name;
  for (size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] == '\\' && i + 3 < escaped.size() && escaped[i + 1] == 'x' && HexValue(escaped[i + 2]) >= 0 &&
        HexValue(escaped[i + 3]) >= 0) {
      name.push_back(char(HexValue(escaped[i + 2]) * 16 + HexValue(escaped[i + 3])));
      i += 3;
    } else {
      name.push_back(escaped[i]);
    }
  }
  return name;
}

fs::path UnitPath(const std::string& serviceName) {
  std::string unit = GetServiceUnitName(serviceName);
  std::string folder = GetUserUnitFolder();
  if (unit.empty() || folder.empty()) return {};
  return fs::path(folder) / unit;
}

}  // namespace

bool StartServiceCtrlDispatcher(const std::string& serviceName, ServiceMainFunction serviceMain) {
  struct sigaction oldTerm {}, oldInt {};
  {
    std::lock_guard<std::mutex> lock(gDispatcherLock);
    if (gDispatcherRunning) {
      SetLastError(ERROR_SERVICE_EXISTS);
      return false;
    }
    if (gStopBeforeStart) {
      gStopBeforeStart = false;
      return true;
    }
    if (!PrepareControlPipe()) {
      SetLastErrorFromErrno();
      return false;
    }
    gDispatcherRunning = true;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &oldTerm);
    ::sigaction(SIGINT, &action, &oldInt);
  }
  std::string name = serviceName;
  char* argv[] = {name.data(), nullptr};
  serviceMain(1, argv);
  for (uint8_t code; (code = NextControl()) != 0;)
    if (HandlerFunction handler = FindHandler(serviceName)) handler(code);
  std::lock_guard<std::mutex> lock(gDispatcherLock);
  ::sigaction(SIGTERM, &oldTerm, nullptr);
  ::sigaction(SIGINT, &oldInt, nullptr);
  gHandlers.erase(serviceName);
  gDispatcherRunning = false;
  return true;
}

void StopServiceCtrlDispatcher() {
  std::lock_guard<std::mutex> lock(gDispatcherLock);
  if (!gDispatcherRunning) {
    gStopBeforeStart = true;
    return;
  }
  // The dispatcher is draining the pipe, so there is room for this byte soon enough.
  uint8_t code = 0;
  while (::write(gControlPipe[1], &code, 1) < 0 && (errno == EINTR || errno == EAGAIN)) {
    pollfd p{gControlPipe[1], POLLOUT, 0};
    ::poll(&p, 1, -1);
  }
}

SERVICE_STATUS_HANDLE RegisterServiceCtrlHandler(const std::string& serviceName, HandlerFunction handler) {
  std::lock_guard<std::mutex> lock(gDispatcherLock);
  gHandlers[serviceName] = handler;
  ServiceStatusRecord*& record = gStatusRecords[serviceName];
  if (!record) record = new ServiceStatusRecord{serviceName};  // lives as long as the program
  return record;
}

bool SetServiceStatus(SERVICE_STATUS_HANDLE handle, const SERVICE_STATUS& status) {
  if (!handle) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  const char* socketPath = std::getenv("NOTIFY_SOCKET");
  if (!socketPath || !*socketPath) return true;
  std::string message;
  switch (status.currentState) {
    case SERVICE_RUNNING: message = "READY=1\nSTATUS=Running"; break;
    case SERVICE_STOP_PENDING: message = "STOPPING=1\nSTATUS=Stopping"; break;
    case SERVICE_START_PENDING: message = "STATUS=Starting"; break;
    case SERVICE_PAUSED: message = "STATUS=Paused"; break;
    default: message = "STATUS=Stopped"; break;
  }
  if (status.win32ExitCode) message += "\nERRNO=" + std::to_string(status.win32ExitCode);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  size_t length = std::strlen(socketPath);
  if ((socketPath[0] != '/' && socketPath[0] != '@') || length >= sizeof address.sun_path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::memcpy(address.sun_path, socketPath, length);
  if (socketPath[0] == '@') address.sun_path[0] = 0;  // abstract namespace
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    SetLastErrorFromErrno();
    return false;
  }
  ssize_t sent = ::sendto(fd, message.data(), message.size(), MSG_NOSIGNAL,
                          reinterpret_cast<const sockaddr*>(&address), socklen_t(offsetof(sockaddr_un, sun_path) + length));
  if (sent < 0) SetLastErrorFromErrno();
  ::close(fd);
  return sent == ssize_t(message.size());
}

std::string GetUserUnitFolder() {
  std::string base = GetUserConfigFolder();
  return base.empty() ? std::string() : base + "/systemd/user";
}

std::string GetServiceUnitName(const std::string& serviceName) {
  if (serviceName.empty()) return {};
  std::string unit;
  for (size_t i = 0; i < serviceName.size(); ++i) {
    char c = serviceName[i];
    if (IsUnitNameChar(c) && !(i == 0 && c == '.')) {
      unit.push_back(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", unsigned(uint8_t(c)));
      unit += hex;
    }
  }
  unit += ".service";
  if (unit.size() > 255) return {};
  return unit;
}

bool CanManageServices() {
  std::error_code ec;
  fs::path folder = GetUserUnitFolder();
  if (folder.empty()) return false;
  while (!fs::exists(folder, ec) && folder != folder.parent_path()) folder = folder.parent_path();
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

DWORD CreateService(const ServiceConfig& config) {
  fs::path path = UnitPath(config.serviceName);
  if (path.empty()) return ERROR_INVALID_NAME;
  if (HasControlCharacters(config.serviceName) || HasControlCharacters(config.displayName) ||
      HasControlCharacters(config.commandLine) || config.commandLine.empty())
    return ERROR_INVALID_PARAMETER;
  std::error_code ec;
  if (fs::exists(path, ec)) return ERROR_SERVICE_EXISTS;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return ErrnoToWinError(ec.value());
  std::string text = "[Unit]\nDescription=" + EscapeUnitValue(config.displayName, false) +
                     "\n\n[Service]\nType=notify\nNotifyAccess=main\nExecStart=" +
                     EscapeUnitValue(config.commandLine, true) + "\n\n[Install]\nWantedBy=default.target\n";
  fs::path temp = path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
      fs::remove(temp, ec);
      return ERROR_ACCESS_DENIED;
    }
  }
  fs::rename(temp, path, ec);
  if (ec) {
    DWORD error = ErrnoToWinError(ec.value());
    fs::remove(temp, ec);
    return error;
  }
  RunManagerCommand({"daemon-reload"});
  return ERROR_SUCCESS;
}

DWORD DeleteService(const std::string& serviceName) {
  fs::path path = UnitPath(serviceName);
  if (path.empty()) return ERROR_INVALID_NAME;
  std::error_code ec;
  if (!fs::remove(path, ec)) return ec ? ErrnoToWinError(ec.value()) : ERROR_SERVICE_DOES_NOT_EXIST;
  RunManagerCommand({"daemon-reload"});
  return ERROR_SUCCESS;
}

DWORD QueryServiceConfig(const std::string& serviceName, ServiceConfig* config) {
  fs::path path = UnitPath(serviceName);
  if (path.empty()) return ERROR_INVALID_NAME;
  std::ifstream in(path, std::ios::binary);
  if (!in) return ERROR_SERVICE_DOES_NOT_EXIST;
  ServiceConfig result;
  result.serviceName = serviceName;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Description=", 0) == 0) result.displayName = UnescapeUnitValue(line.substr(12), false);
    if (line.rfind("ExecStart=", 0) == 0) result.commandLine = UnescapeUnitValue(line.substr(10), true);
  }
  *config = result;
  return ERROR_SUCCESS;
}

std::vector<std::string> EnumServices() {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(GetUserUnitFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = ServiceNameOfUnit(it->path().filename().string());
    if (!name.empty() && it->is_regular_file(ec)) names.push_back(name);
  }
  return names;
}

bool IsServiceRunning(const std::string& serviceName) {
  std::string unit = GetServiceUnitName(serviceName);
  return !unit.empty() && RunManagerCommand({"is-active", "--quiet", unit}) == 0;
}

ServiceManagerCommand SetServiceManagerCommand(ServiceManagerCommand command) {
  std::lock_guard<std::mutex> lock(gCommandLock);
  ServiceManagerCommand previous = std::move(gCommand);
  gCommand = std::move(command);
  return previous;
}

}  // namespace win32
