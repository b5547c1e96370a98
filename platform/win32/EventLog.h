#pragma once
// The event log over syslog. A source is registered by name; each event it reports becomes one
// syslog line "<source>: [<type> <id>] <message>", the message built from the text installed for
// the id (insertions %1..%9 replaced by the event's strings) or, without one, from the strings
// themselves. A replaceable sink receives the finished line, so tests need no syslog daemon.
//
// Without a sink the line goes to the system log's socket as one datagram in the traditional
// form "<PRI>Mmm dd hh:mm:ss PROGRAM[PID]: LINE" (facility user). The socket is /dev/log unless
// the environment's QZ_SYSLOG_SOCKET or SetSyslogSocketPath names another: a daemon of one's own,
// or a test's. A log that cannot be reached loses the line, as syslog(3) does.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/WinError.h"

namespace win32 {

// Event types.
constexpr uint16_t EVENTLOG_SUCCESS = 0;
constexpr uint16_t EVENTLOG_ERROR_TYPE = 1;
constexpr uint16_t EVENTLOG_WARNING_TYPE = 2;
constexpr uint16_t EVENTLOG_INFORMATION_TYPE = 4;

// A finished event line as it goes to syslog.
struct EventLogLine {
  int priority;  // syslog priority (LOG_ERR, LOG_WARNING...)
  std::string text;
};
using EventLogSink = std::function<void(const EventLogLine&)>;

// Replaces the sink (an empty one restores syslog); returns the previous.
EventLogSink SetEventLogSink(EventLogSink sink);
// The system log's socket for the lines without a sink; an empty path restores the default.
void SetSyslogSocketPath(const std::string& path);
std::string GetSyslogSocketPath();
// The datagram a line becomes (the time is the local time now).
std::string FormatSyslogMessage(const EventLogLine& line);

// The texts of a source's event ids: what a message file holds.
using EventMessageTable = std::map<DWORD, std::string>;
void InstallEventMessages(const std::string& sourceName, const EventMessageTable& messages);

struct EventSource;
using EventSourceHandle = EventSource*;

// Null, with the last error set, for an empty name.
EventSourceHandle RegisterEventSource(const std::string& sourceName);
bool DeregisterEventSource(EventSourceHandle source);
bool ReportEvent(EventSourceHandle source, uint16_t type, uint16_t category, DWORD eventId,
                 const std::vector<std::string>& strings, DWORD dataSize, const void* rawData);

// The syslog priority of an event type.
int EventTypePriority(uint16_t type);

}  // namespace win32
