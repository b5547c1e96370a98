#include "platform/win32/EventLog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

namespace win32 {

struct EventSource {
  std::string name;
};

namespace {

std::mutex gLock;
EventLogSink gSink;
std::map<std::string, EventMessageTable> gMessages;
std::string gSocketPath;  // empty: the environment's, else /dev/log

constexpr const char* kDefaultSyslogSocket = "/dev/log";

std::string SocketPathLocked() {
  if (!gSocketPath.empty()) return gSocketPath;
  const char* fromEnvironment = std::getenv("QZ_SYSLOG_SOCKET");
  return fromEnvironment && *fromEnvironment ? fromEnvironment : kDefaultSyslogSocket;
}

// One message to the log's socket: a datagram, or on a stream socket the message and a NUL, as
// syslog(3) sends it. Failures lose the message.
void SendToSyslog(const std::string& path, const std::string& message) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
    const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      const size_t size = message.size() + (type == SOCK_STREAM ? 1 : 0);
      ssize_t sent;
      do {
        sent = ::send(fd, message.c_str(), size, MSG_NOSIGNAL);
      } while (sent < 0 && errno == EINTR);
      ::close(fd);
      return;
    }
    const bool wrongType = errno == EPROTOTYPE;
    ::close(fd);
    if (!wrongType) return;
  }
}

void WriteToSyslog(const EventLogLine& line) {
  std::string path;
  {
    std::lock_guard<std::mutex> lock(gLock);
    path = SocketPathLocked();
  }
  SendToSyslog(path, FormatSyslogMessage(line));
}

const char* TypeName(uint16_t type) {
  switch (type) {
    case EVENTLOG_SUCCESS: return "success";
    case EVENTLOG_ERROR_TYPE: return "error";
    case EVENTLOG_WARNING_TYPE: return "warning";
    case EVENTLOG_INFORMATION_TYPE: return "information";
    default: return "event";
  }
}

// Control characters would let an event's text forge further log lines.
void AppendClean(std::string* out, const std::string& text) {
  for (char c : text) out->push_back((uint8_t(c) < 0x20 || c == 0x7F) ? ' ' : c);
}

std::string FormatMessage(const std::string* pattern, const std::vector<std::string>& strings) {
  std::string out;
  if (!pattern) {
    for (size_t i = 0; i < strings.size(); ++i) {
      if (i) out += ' ';
      AppendClean(&out, strings[i]);
    }
    return out;
  }
  for (size_t i = 0; i < pattern->size(); ++i) {
    char c = (*pattern)[i];
    if (c == '%' && i + 1 < pattern->size() && (*pattern)[i + 1] >= '1' && (*pattern)[i + 1] <= '9') {
      size_t n = size_t((*pattern)[++i] - '1');
      if (n < strings.size()) AppendClean(&out, strings[n]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

void SetSyslogSocketPath(const std::string& path) {
  std::lock_guard<std::mutex> lock(gLock);
  gSocketPath = path;
}

std::string GetSyslogSocketPath() {
  std::lock_guard<std::mutex> lock(gLock);
  return SocketPathLocked();
}

std::string FormatSyslogMessage(const EventLogLine& line) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The time stamp is always in English, whatever the locale.
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char head[64];
  std::snprintf(head, sizeof head, "<%d>%s %2d %02d:%02d:%02d ", LOG_USER | (line.priority & LOG_PRIMASK),
                kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::string message = head;
  message += program_invocation_short_name;
  message += "[" + std::to_string(::getpid()) + "]: ";
  message += line.text;
  return message;
}

EventLogSink SetEventLogSink(EventLogSink sink) {
  std::lock_guard<std::mutex> lock(gLock);
  EventLogSink previous = std::move(gSink);
  gSink = std::move(sink);
  return previous;
}

void InstallEventMessages(const std::string& sourceName, const EventMessageTable& messages) {
  std::lock_guard<std::mutex> lock(gLock);
  gMessages[sourceName] = messages;
}

int EventTypePriority(uint16_t type) {
  switch (type) {
    case EVENTLOG_SUCCESS: return LOG_NOTICE;
    case EVENTLOG_ERROR_TYPE: return LOG_ERR;
    case EVENTLOG_WARNING_TYPE: return LOG_WARNING;
    default: return LOG_INFO;
  }
}

EventSourceHandle RegisterEventSource(const std::string& sourceName) {
  if (sourceName.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return new EventSource{sourceName};
}

bool DeregisterEventSource(EventSourceHandle source) {
  if (!source) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  delete source;
  return true;
}

bool ReportEvent(EventSourceHandle source, uint16_t type, uint16_t /*category*/, DWORD eventId,
                 const std::vector<std::string>& strings, DWORD dataSize, const void* rawData) {
  if (!source) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  std::unique_lock<std::mutex> lock(gLock);
  const std::string* pattern = nullptr;
  if (auto table = gMessages.find(source->name); table != gMessages.end())
    if (auto text = table->second.find(eventId); text != table->second.end()) pattern = &text->second;
  char head[48];
  std::snprintf(head, sizeof head, ": [%s 0x%08X] ", TypeName(type), unsigned(eventId));
  EventLogLine line{EventTypePriority(type), std::string()};
  AppendClean(&line.text, source->name);
  line.text += head;
  line.text += FormatMessage(pattern, strings);
  if (dataSize && rawData) {
    // The raw data follows in hexadecimal, cut to keep the line short.
    constexpr DWORD kMaxData = 64;
    const uint8_t* bytes = static_cast<const uint8_t*>(rawData);
    line.text += " data:";
    for (DWORD i = 0; i < dataSize && i < kMaxData; ++i) {
      char hex[4];
      std::snprintf(hex, sizeof hex, " %02X", bytes[i]);
      line.text += hex;
    }
    if (dataSize > kMaxData) line.text += " ...";
  }
  EventLogSink sink = gSink;
  lock.unlock();
  if (sink)
    sink(line);
  else
    WriteToSyslog(line);
  SetLastError(ERROR_SUCCESS);
  return true;
}

}  // namespace win32
