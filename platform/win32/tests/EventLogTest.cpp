#include "platform/win32/EventLog.h"
#include "platform/win32/tests/OwnSyslog.h"

#include <gtest/gtest.h>

#include <syslog.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>

namespace {

TEST(EventLog, EventsBecomeOneCleanSyslogLineEach) {
  std::vector<win32::EventLogLine> lines;
  win32::EventLogSink previous =
      win32::SetEventLogSink([&lines](const win32::EventLogLine& line) { lines.push_back(line); });
  win32::InstallEventMessages("Test Source", {{9, "%2 then %1, %3 missing, 100%"}});
  win32::EventSourceHandle source = win32::RegisterEventSource("Test Source");
  ASSERT_NE(source, nullptr);
  const uint8_t data[70] = {0xDE, 0xAD};
  struct Case {
    uint16_t type;
    win32::DWORD id;
    std::vector<std::string> strings;
    win32::DWORD dataSize;
    int priority;
    std::string text;
  } cases[] = {
      {win32::EVENTLOG_ERROR_TYPE, 9, {"one", "two"}, 0, LOG_ERR, "Test Source: [error 0x00000009] two then one,  missing, 100%"},
      {win32::EVENTLOG_SUCCESS, 1, {"a", "b\r\nforged"}, 0, LOG_NOTICE, "Test Source: [success 0x00000001] a b  forged"},
      {win32::EVENTLOG_WARNING_TYPE, 2, {}, 2, LOG_WARNING, "Test Source: [warning 0x00000002]  data: DE AD"},
      {win32::EVENTLOG_INFORMATION_TYPE, 3, {"x"}, 0, LOG_INFO, "Test Source: [information 0x00000003] x"},
  };
  for (const Case& c : cases) {
    lines.clear();
    ASSERT_TRUE(win32::ReportEvent(source, c.type, 0, c.id, c.strings, c.dataSize, data));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].priority, c.priority);
    EXPECT_EQ(lines[0].text, c.text);
  }
  // Long raw data is cut.
  lines.clear();
  ASSERT_TRUE(win32::ReportEvent(source, win32::EVENTLOG_INFORMATION_TYPE, 0, 4, {}, sizeof data, data));
  EXPECT_EQ(lines[0].text.substr(lines[0].text.size() - 7), " 00 ...");
  EXPECT_TRUE(win32::DeregisterEventSource(source));
  EXPECT_EQ(win32::RegisterEventSource(""), nullptr);
  EXPECT_FALSE(win32::ReportEvent(nullptr, 0, 0, 1, {}, 0, nullptr));
  win32::SetEventLogSink(previous);
}

TEST(EventLog, WithoutASinkLinesReachTheSyslogSocket) {
  const std::string previousPath = win32::GetSyslogSocketPath();
  win32::EventSourceHandle source = win32::RegisterEventSource("Own Source");
  ASSERT_NE(source, nullptr);
  // A datagram log, and one on a stream socket (a NUL ends each message there).
  for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
    OwnSyslog log(type);
    ASSERT_TRUE(log.IsBound()) << type;
    win32::SetSyslogSocketPath(log.Path());
    EXPECT_EQ(win32::GetSyslogSocketPath(), log.Path());
    ASSERT_TRUE(win32::ReportEvent(source, win32::EVENTLOG_WARNING_TYPE, 0, 5, {"checked"}, 0, nullptr));
    const std::string message = log.Receive();
    const std::regex form("<12>[A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d [^\\[]+\\[" + std::to_string(::getpid()) +
                          "\\]: Own Source: \\[warning 0x00000005\\] checked" + (type == SOCK_STREAM ? std::string(1, '\0') : "") );
    EXPECT_TRUE(std::regex_match(message, form)) << type << ": " << message;
  }
  // A log that is not there loses the line; reporting still succeeds.
  win32::SetSyslogSocketPath("/tmp/qz-no-such-folder/log");
  EXPECT_TRUE(win32::ReportEvent(source, win32::EVENTLOG_ERROR_TYPE, 0, 6, {"lost"}, 0, nullptr));
  // The environment names the socket when nothing else does.
  win32::SetSyslogSocketPath("");
  ::setenv("QZ_SYSLOG_SOCKET", "/tmp/qz-env/log", 1);
  EXPECT_EQ(win32::GetSyslogSocketPath(), "/tmp/qz-env/log");
  ::unsetenv("QZ_SYSLOG_SOCKET");
  EXPECT_EQ(win32::GetSyslogSocketPath(), "/dev/log");
  win32::SetSyslogSocketPath(previousPath == "/dev/log" ? "" : previousPath);
  EXPECT_TRUE(win32::DeregisterEventSource(source));
}

}  // namespace
