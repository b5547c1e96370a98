#include "app/process/QzLanguageProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/LanguageProcessTable.h"
#include "app/process/VTaskSwitcher.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VTask.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzScheduler.h"

using nexa::sLONG;

namespace {

std::vector<std::string> gLog;
std::vector<taskuser*> gEnded;

class LanguageProcessTest : public ::testing::Test {
 protected:
  nexa::VVirtualClock clock;
  nexa::StClockInstaller install{&clock};
  void SetUp() override {
    gLog.clear();
    gEnded.clear();
    InstallScheduler();
    SetLanguageProcessEndHook([](taskuser* record) { gEnded.push_back(record); });
  }
  void TearDown() override {
    SetLanguageProcessEndHook(nullptr);
    EXPECT_EQ(LanguageProcessTable::Get().GetCount(), 0);
    UninstallScheduler();
  }
  static void Rounds(int n) {
    for (int i = 0; i < n; ++i) SchedulerRound(false, true);
  }
};

void Report(taskuser* record) {
  gLog.push_back("process " + std::to_string(CurrentProcessNumber()) + " record " +
                 std::to_string(record->GetProcessNumber()) + (GetCurrentTaskUser() == record ? " current" : ""));
  sLONG free = nexa::VTask::GetCurrent()->GetFreeStackSize();
  if (free > 64 * 1024) gLog.push_back("stack above the request");
}

void Parent(taskuser* record) {
  sLONG child = CreateLanguageProcess(Report, nexa::VString("child"), 0, 0, 64 * 1024);
  gLog.push_back("child " + std::to_string(child) + (GetCurrentTaskUser() == record ? " parent current" : ""));
}

}  // namespace

TEST_F(LanguageProcessTest, AProcessRunsWithItsRecordAndEndsWithIt) {
  sLONG n = CreateLanguageProcess(Report, nexa::VString("worker"), 3, 0, 64 * 1024);
  ASSERT_EQ(n, 1);
  taskuser* record = LanguageProcessTable::Get().FindByProcessNumber(1);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetKind(), 3);
  EXPECT_EQ(GetProcessTaskUser(1), record);
  EXPECT_EQ(GetProcessSerial(1), record->GetSerial());
  EXPECT_EQ(GetCurrentTaskUser(), nullptr);  // only during the creation
  Rounds(1);
  EXPECT_EQ(gLog, (std::vector<std::string>{"process 1 record 1 current", "stack above the request"}));
  EXPECT_EQ(gEnded, std::vector<taskuser*>{record});
  EXPECT_FALSE(ProcessExists(1));
  EXPECT_EQ(GetProcessTaskUser(1), nullptr);
  EXPECT_EQ(GetProcessSerial(1), 0);
}

TEST_F(LanguageProcessTest, AProcessCreatedByAProcessGetsItsOwnRecord) {
  CreateLanguageProcess(Parent, nexa::VString("parent"), 0, 0, 64 * 1024);
  Rounds(3);
  EXPECT_EQ(gLog, (std::vector<std::string>{"child 2 parent current", "process 2 record 2 current", "stack above the request"}));
  EXPECT_EQ(gEnded.size(), 2u);
}

TEST_F(LanguageProcessTest, ABorrowedProcessWaits) {
  sLONG n = CreateLanguageProcess(Report, nexa::VString("worker"), 0, 0, 0);
  {
    VTaskSwitcher lend(n);
    Rounds(2);
    EXPECT_TRUE(gLog.empty());
  }
  Rounds(1);
  EXPECT_FALSE(gLog.empty());
}

TEST_F(LanguageProcessTest, TheRunLoopEndsWithTheLastProcessOrTheQuit) {
  CreateLanguageProcess(Report, nexa::VString("a"), 0, 0, 0);
  CreateLanguageProcess(Report, nexa::VString("b"), 0, 0, 0);
  RunLanguageProcesses([] { return false; });
  EXPECT_EQ(gLog.size(), 2u);  // one line each: 40960 bytes of stack are below the mark
  EXPECT_EQ(LanguageProcessTable::Get().GetCount(), 0);

  CreateLanguageProcess(Report, nexa::VString("c"), 0, 0, 0);
  RunLanguageProcesses([] { return true; });
  EXPECT_EQ(gLog.size(), 2u);  // quitting: no round ran
  Rounds(1);
}
