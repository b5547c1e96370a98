// The request log: its files and their headers, the lines of requests and messages, process
// lines for remote contexts only, numbering across restarts and the split into parts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "network/server/VRequestLogger.h"
#include "platform/storex/CDBQzContext.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

class RequestLog : public testing::Test {
 protected:
  void SetUp() override {
    fFolder = fs::absolute("request-log-" + std::to_string(::getpid())) / "Logs";
    fs::remove_all(fFolder.parent_path());
  }
  void TearDown() override { fs::remove_all(fFolder.parent_path()); }
  fs::path fFolder;
};

constexpr OsType kServerSide = MakeOsType('s', 'r', 'v', 'q');

}  // namespace

TEST_F(RequestLog, RequestsAndMessagesAreTabSeparatedLinesUnderTheHeader) {
  VRequestLogger log(fFolder.string());
  log.LogRequest(kServerSide, nullptr, 13, 1, 2, 3);  // not started: nothing
  EXPECT_FALSE(log.IsEnabled());
  ASSERT_TRUE(log.StartLoggingWithNumber(3));
  EXPECT_TRUE(log.IsEnabled());
  log.LogRequest(kServerSide, nullptr, 10001, 4, 0, 120);
  log.LogMessage(0, nullptr, VString("a\tb\r\nc"), 7, true);
  log.StopLogging();
  EXPECT_TRUE(log.LogPartExists(1));
  EXPECT_FALSE(log.LogPartExists(2));
  std::vector<std::string> lines = Lines(Read(fFolder / "QzRequestsLog_3_1.txt"));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].rfind("Log Session Identifer\t", 0), 0u);
  EXPECT_NE(lines[1].find("3 nth log opened on "), std::string::npos);
  EXPECT_EQ(lines[2], "time\ttask id\tcomponent\tprocess info index\trequest\tbytes in\tbytes out\tduration\ttask kind");
  std::vector<std::string> request = Fields(lines[3]);
  ASSERT_EQ(request.size(), 9u);
  EXPECT_EQ(request[2], "'srvq'");
  EXPECT_EQ(request[3], "-1");  // no context
  EXPECT_EQ(request[4], "10001");
  EXPECT_EQ(request[5], "4");
  EXPECT_EQ(request[7], "120");
  std::vector<std::string> message = Fields(lines[4]);
  ASSERT_EQ(message.size(), 6u);
  EXPECT_EQ(message[2], "'INFO'");
  EXPECT_EQ(message[4], "a b  c");
  EXPECT_EQ(message[5], "7");
  EXPECT_EQ(Lines(Read(fFolder / "QzRequestsLog_ProcessInfo_3_1.txt")).size(), 2u);  // its header alone
}

TEST_F(RequestLog, OnlyRemoteContextsGetAProcessLineAndIndexesOutliveARestart) {
  VRequestLogger log(fFolder.string());
  ASSERT_TRUE(log.StartLogging());
  VRefPtr<CDBQzContext> local = CDBQzContext::New();
  log.LogRequest(kServerSide, local.Get(), 1, 0, 0, 0);
  log.LogRequest(kServerSide, local.Get(), 2, 0, 0, 0);
  std::string processes = Read(fFolder / "QzRequestsLog_ProcessInfo_1_1.txt");
  EXPECT_EQ(Lines(processes).size(), 2u);
  // It turns out remote: one line, once.
  VRefPtr<DBQzBag> owner = DBQzBag::New();
  owner->SetBool("is_remote_context", true);
  owner->SetLong("task_id", 12);
  owner->SetString("task_name", VString("Desk"));
  owner->SetString("user_name", VString("Ada"));
  local->SetLockOwnerDescription(owner.Get());
  log.LogRequest(kServerSide, local.Get(), 3, 0, 0, 0);
  log.LogRequest(kServerSide, local.Get(), 4, 0, 0, 0);
  log.StopLogging();
  std::vector<std::string> lines = Lines(Read(fFolder / "QzRequestsLog_ProcessInfo_1_1.txt"));
  ASSERT_EQ(lines.size(), 3u);
  std::vector<std::string> fields = Fields(lines[2]);
  ASSERT_GE(fields.size(), 11u);
  EXPECT_EQ(fields[0], "1");
  EXPECT_EQ(fields[4], "12");
  EXPECT_EQ(fields[5], "\"Desk\"");
  EXPECT_EQ(fields[10], "Ada");
  EXPECT_EQ(lines[2].substr(lines[2].size() - 2), "\t\r");
  for (const std::string& line : Lines(Read(fFolder / "QzRequestsLog_1_1.txt"))) {
    if (line.find("'srvq'") != std::string::npos) {
      EXPECT_EQ(Fields(line)[3], "1");
    }
  }
  // Another number: new files, and the next context's index goes on from the count.
  ASSERT_TRUE(log.StartLoggingWithNumber(2));
  VRefPtr<CDBQzContext> other = CDBQzContext::New();
  log.LogRequest(kServerSide, other.Get(), 5, 0, 0, 0);
  log.StopLogging();
  std::vector<std::string> second = Lines(Read(fFolder / "QzRequestsLog_2_1.txt"));
  ASSERT_EQ(second.size(), 4u);
  EXPECT_EQ(Fields(second[3])[3], "2");
}

TEST_F(RequestLog, AGrownFileGoesOnInANewPartThatBeginsWithItsHeader) {
  VRequestLogger log(fFolder.string(), 400);
  ASSERT_TRUE(log.StartLogging());
  for (int i = 0; i < 12; ++i) log.LogRequest(kServerSide, nullptr, sLONG(100 + i), 0, 0, 0);
  log.StopLogging();
  ASSERT_TRUE(fs::exists(fFolder / "QzRequestsLog_1_2.txt"));
  std::vector<std::string> part = Lines(Read(fFolder / "QzRequestsLog_1_2.txt"));
  ASSERT_GE(part.size(), 4u);
  EXPECT_EQ(part[0].rfind("Log Session Identifer\t", 0), 0u);
  EXPECT_EQ(part[2].rfind("time\t", 0), 0u);
  // Every request is in one part or the other, once.
  std::string all = Read(fFolder / "QzRequestsLog_1_1.txt");
  for (int k = 2; fs::exists(fFolder / ("QzRequestsLog_1_" + std::to_string(k) + ".txt")); ++k)
    all += Read(fFolder / ("QzRequestsLog_1_" + std::to_string(k) + ".txt"));
  for (int i = 0; i < 12; ++i) {
    std::string id = "\t" + std::to_string(100 + i) + "\t";
    size_t at = all.find(id);
    EXPECT_NE(at, std::string::npos);
    EXPECT_EQ(all.find(id, at + 1), std::string::npos);
  }
}
