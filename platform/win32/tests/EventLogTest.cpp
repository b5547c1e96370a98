#include "platform/win32/EventLog.h"

#include <gtest/gtest.h>

#include <syslog.h>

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

}  // namespace
