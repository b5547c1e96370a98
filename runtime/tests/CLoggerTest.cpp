#include "runtime/CLogger.h"

#include <gtest/gtest.h>

#include <syslog.h>

namespace {

// A length-prefixed string in the Mac character set.
struct MacString {
  std::string bytes;
  explicit MacString(const std::string& text) : bytes(1, char(text.size())) { bytes += text; }
  const uint8_t* get() const { return reinterpret_cast<const uint8_t*>(bytes.data()); }
};

class CLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = win32::SetEventLogSink([this](const win32::EventLogLine& line) { lines.push_back(line); });
    InitEventLog(MacString("Qz Server").get(), MacString("QZMSG.DLL").get());
  }
  void TearDown() override {
    DeleteEventLogger();
    win32::SetEventLogSink(previous);
  }
  win32::EventLogSink previous;
  std::vector<win32::EventLogLine> lines;
};

TEST_F(CLoggerTest, MessageIdsGiveTypesAndTexts) {
  MacString base("Invoices"), text("disk is full"), tcp("TCP/IP"), busy("port in use");
  struct Case {
    uint32_t id;
    std::vector<EventArgument> args;
    int priority;
    std::string text;
  } cases[] = {
      {kEventDatabaseOpened, {base.get()}, LOG_NOTICE, "Qz Server: [success 0x00000002] Database opened: Invoices"},
      {kEventLanguageInformation, {text.get()}, LOG_INFO, "Qz Server: [information 0x40000008] disk is full"},
      {kEventLanguageWarning, {text.get()}, LOG_WARNING, "Qz Server: [warning 0x80000006] disk is full"},
      {kEventLanguageError, {text.get()}, LOG_ERR, "Qz Server: [error 0xC0000007] disk is full"},
      {kEventNetworkStartFailed,
       {tcp.get(), busy.get(), EventNumber(42)},
       LOG_ERR,
       "Qz Server: [error 0xC0000009] The TCP/IP network layer could not start: port in use (error 42)"},
  };
  for (const Case& c : cases) {
    lines.clear();
    std::vector<EventArgument> args = c.args;
    args.push_back(nullptr);
    switch (args.size()) {
      case 2: LogMessage(c.id, args[0], nullptr); break;
      case 4: LogMessage(c.id, args[0], args[1], args[2], nullptr); break;
      default: FAIL();
    }
    ASSERT_EQ(lines.size(), 1u) << c.id;
    EXPECT_EQ(lines[0].priority, c.priority) << c.id;
    EXPECT_EQ(lines[0].text, c.text);
  }
}

TEST_F(CLoggerTest, ArgumentsAreConvertedAndCannotForgeLines) {
  MacString accented("Caf\x8E"), forged("a\nQz Server: [error] b");
  const uint8_t data[] = {0x01, 0xAB};
  LogEvent(win32::EVENTLOG_WARNING_TYPE, 77, sizeof data, data, accented.get(), forged.get(), EventNumber(7),
           nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].priority, LOG_WARNING);
  // An id without a text: the arguments one after the other, then the raw data.
  EXPECT_EQ(lines[0].text, "Qz Server: [warning 0x0000004D] Caf\xC3\xA9 a Qz Server: [error] b 7 data: 01 AB");
}

TEST_F(CLoggerTest, NothingIsReportedWithoutLoggerOrSource) {
  DeleteEventLogger();
  MacString text("x");
  LogMessage(kEventLanguageError, text.get(), nullptr);
  EXPECT_TRUE(lines.empty());

  CLogger logger;
  EXPECT_TRUE(logger.IsAvailable());
  EXPECT_EQ(logger.ReportArgs(win32::EVENTLOG_ERROR_TYPE, 7, 0, nullptr, text.get(), nullptr), -1);
  EXPECT_EQ(logger.OpenSource(MacString("").get()), -1);
  EXPECT_EQ(logger.OpenSource(MacString("Other").get()), 0);
  EXPECT_EQ(logger.ReportArgs(win32::EVENTLOG_ERROR_TYPE, kEventLanguageError, 0, nullptr, text.get(), nullptr), 0);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "Other: [error 0xC0000007] x");  // a source without the program's texts
  EXPECT_EQ(InstallEventSource(MacString("").get(), nullptr), -1);
}

}  // namespace
