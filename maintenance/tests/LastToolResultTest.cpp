// The last verification or compaction as the end of the data tools' log tells it, and the
// answer kept until the log changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "maintenance/center/VLastToolResult.h"
#include "platform/fundus/VValueBag.h"
#include "platform/storex/tests/StorexTestSupport.h"

namespace {

using namespace nexa;

const char* const kStart = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<verifylog operation=\"Verify\" name=\"Shop\">\n"
                           "<start_timer time=\"2025-03-01T08:00:00Z\"/>\n<table name=\"Customers\"><stop_timer time=\"1999-01-01T00:00:00Z\" success=\"true\"/></table>\n";

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary | std::ios::trunc) << text; }

// A later modification time than the one the file has, as a new run would leave.
void Touch(const std::string& path) {
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
}

TEST(LastToolResult, TheEndOfTheLogGivesTheStatus) {
  struct Case {
    const char* what;
    std::string text;
    sLONG status;
    bool endTime;  // the time is the log's, else the file's modification time
  };
  const std::string end = "</verifylog>\n";
  const Case cases[] = {
      {"cut before stop_timer", std::string(kStart), 1, false},
      {"no success", std::string(kStart) + "<stop_timer time=\"2025-03-01T08:05:07Z\"/>\n" + end, 2, true},
      {"success", std::string(kStart) + "<stop_timer time=\"2025-03-01T08:05:07Z\" success=\"true\" user_canceled=\"false\"/>\n" + end, 3, true},
      {"problems found", std::string(kStart) + "<stop_timer time=\"2025-03-01T08:05:07Z\" success=\"false\"/>\n" + end, 4, true},
      {"cancelled failed run", std::string(kStart) + "<stop_timer time=\"2025-03-01T08:05:07Z\" success=\"false\" user_canceled=\"true\"/>\n" + end,
       4 + 0x1000000, true},
      {"cut inside stop_timer", "<verifylog><stop_timer time=\"2025-03-01T08:05:07Z\" succ", 1, false},
      {"cut after stop_timer", std::string(kStart) + "<stop_timer time=\"2025-03-01T08:05:07Z\" success=\"true\"/>\n", 3, true},
      {"not XML", "\x01\x02 no log", 5, false},
      {"another root", "<other><stop_timer time=\"2025-03-01T08:05:07Z\" success=\"true\"/></other>", 1, false},
  };
  storex_test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string log = dir.File(std::string(c.what) + ".xml");
    Write(log, c.text);
    VTime time, modified;
    sLONG status = -1;
    ASSERT_EQ(ReadLastToolResultOfLog(log, true, 1, time, status), VE_OK);
    EXPECT_EQ(status, c.status);
    VTime expected;
    if (c.endTime) {
      expected.FromUTCTime(2025, 3, 1, 8, 5, 7);
    } else {
      const auto since = std::chrono::file_clock::to_sys(std::filesystem::last_write_time(log)).time_since_epoch();
      expected.FromUnixMilliseconds(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
    }
    EXPECT_EQ(time.GetStamp(), expected.GetStamp());
  }
}

TEST(LastToolResult, NoLogOrNoDataFileGivesZeroAndNoTime) {
  storex_test::TempDir dir;
  VTime time(12345);
  sLONG status = -1;
  ASSERT_EQ(ReadLastToolResultOfLog(dir.File("none.xml"), true, 1, time, status), VE_OK);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(time.GetStamp(), 0);
  const std::string log = dir.File("log.xml");
  Write(log, std::string(kStart) + "<stop_timer time=\"2025-03-01T08:05:07Z\" success=\"true\"/></verifylog>");
  time = VTime(12345);
  ASSERT_EQ(ReadLastToolResultOfLog(log, false, 1, time, status), VE_OK);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(time.GetStamp(), 0);
}

TEST(LastToolResult, AnUnchangedLogIsNotReadAgain) {
  storex_test::TempDir dir;
  const std::string log = dir.File("log.xml");
  Write(log, std::string(kStart) + "<stop_timer time=\"2025-03-01T08:05:07Z\" success=\"false\" user_canceled=\"true\"/></verifylog>");
  VTime time;
  sLONG status = 0;
  ASSERT_EQ(ReadLastToolResultOfLog(log, true, 2, time, status), VE_OK);
  const sLONG8 parses = CountToolLogParses();
  EXPECT_EQ(status, 4 + 0x1000000);
  VTime again;
  ASSERT_EQ(ReadLastToolResultOfLog(log, true, 2, again, status), VE_OK);
  EXPECT_EQ(CountToolLogParses(), parses);
  EXPECT_EQ(status, 4 + 0x1000000);
  EXPECT_EQ(again.GetStamp(), time.GetStamp());
  // Each kind keeps its own answer.
  ASSERT_EQ(ReadLastToolResultOfLog(log, true, 1, again, status), VE_OK);
  EXPECT_EQ(CountToolLogParses(), parses + 1);
  // A new run changes the log: it is read again, and nothing of the earlier run stays.
  Write(log, std::string(kStart) + "<stop_timer time=\"2025-03-02T08:05:07Z\"/></verifylog>");
  Touch(log);
  ASSERT_EQ(ReadLastToolResultOfLog(log, true, 2, time, status), VE_OK);
  EXPECT_EQ(CountToolLogParses(), parses + 2);
  EXPECT_EQ(status, 2);
}

TEST(LastToolResult, ADamagedLogAnswersTheSameWhenAskedAgain) {
  storex_test::TempDir dir;
  const std::string log = dir.File("log.xml");
  Write(log, std::string(kStart) + "<stop_timer time=\"2025-03-01T08:05:07Z\" success=\"true\"/></verifylog>");
  VTime time;
  sLONG status = 0;
  ASSERT_EQ(ReadLastToolResultOfLog(log, true, 1, time, status), VE_OK);
  EXPECT_EQ(status, 3);
  Write(log, "PK\x03\x04 not a log");
  Touch(log);
  ASSERT_EQ(ReadLastToolResultOfLog(log, true, 1, time, status), VE_OK);
  EXPECT_EQ(status, 5);
  const sLONG8 parses = CountToolLogParses();
  ASSERT_EQ(ReadLastToolResultOfLog(log, true, 1, time, status), VE_OK);
  EXPECT_EQ(status, 5);  // not the success an earlier run stored
  EXPECT_EQ(CountToolLogParses(), parses);
}

TEST(LastToolResult, TheCachedAnswerIsTheFirstOneWhateverTheLogSaysOfCancelling) {
  storex_test::TempDir dir;
  const std::string log = dir.File("log.xml");
  // A cancel mark without success: the end is known, its outcome is not, and nothing is added.
  Write(log, std::string(kStart) + "<stop_timer time=\"2025-03-01T08:05:07Z\" user_canceled=\"true\"/></verifylog>");
  VTime time;
  sLONG status = 0;
  for (int call = 0; call < 3; ++call) {
    SCOPED_TRACE(call);
    ASSERT_EQ(ReadLastToolResultOfLog(log, true, 1, time, status), VE_OK);
    EXPECT_EQ(status, 2);
  }
}

TEST(LastToolResult, TheHandlerReadsOnlyTheStopTimerOfTheRoot) {
  VValueBag bag;
  VLogFileXMLHandler handler(&bag);
  const std::string text = std::string(kStart) + "<stop_timer time=\"2025-03-01T08:05:07Z\" success=\"false\" extra=\"x\"/></verifylog>";
  ASSERT_EQ(VXMLParser::Parse(text.data(), text.size(), &handler), VE_OK);
  EXPECT_TRUE(handler.SawTime());
  EXPECT_TRUE(handler.SawSuccess());
  bool success = true;
  EXPECT_TRUE(bag.GetBool(VString("success"), success));
  EXPECT_FALSE(success);
  EXPECT_FALSE(bag.AttributeExists(VString("extra")));
  EXPECT_FALSE(bag.AttributeExists(VString("user_canceled")));
  VTime time;
  ASSERT_TRUE(bag.GetTime(VString("time"), time));
  VTime expected;
  expected.FromUTCTime(2025, 3, 1, 8, 5, 7);
  EXPECT_EQ(time.GetStamp(), expected.GetStamp());  // not the table's stop_timer, which is skipped
}

}  // namespace
