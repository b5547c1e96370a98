#include "language/interpreter/VQzSemaphoreList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LanguageTestSupport.h"
#include "app/base/LanguageProcessTable.h"
#include "app/process/QzLanguageProcess.h"
#include "language/interpreter/QzProcessLanguage.h"
#include "platform/fundus/VSystem.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzScheduler.h"

using nexa::sLONG;
using nexa::VString;

TEST(VQzSemaphoreList, EachSemaphoreBelongsToOneProcess) {
  auto* list = new VQzSemaphoreList;
  VString name("lock");
  EXPECT_TRUE(list->TryAcquire(name, 5));
  EXPECT_TRUE(list->TryAcquire(name, 5));  // the holder asks again
  EXPECT_FALSE(list->TryAcquire(name, 6));
  EXPECT_FALSE(list->Acquire(name, 6, 0));  // no time to wait
  sLONG owner = 0;
  EXPECT_TRUE(list->Test(name, &owner));
  EXPECT_EQ(owner, 5);
  EXPECT_FALSE(list->Release(name, 6));
  EXPECT_EQ(list->GetChangeCount(), 1);
  EXPECT_TRUE(list->Release(name, 5));
  EXPECT_EQ(list->GetChangeCount(), 2);
  EXPECT_FALSE(list->Test(name, &owner));
  EXPECT_EQ(owner, -1);
  ASSERT_NE(list->GetLastReleased(), nullptr);
  EXPECT_TRUE(list->GetLastReleased()->GetEvent()->IsUnlocked());

  EXPECT_TRUE(list->TryAcquire(VString("a"), 7));
  EXPECT_TRUE(list->TryAcquire(VString("b"), 7));
  EXPECT_TRUE(list->TryAcquire(VString("c"), 8));
  list->ReleaseAllOf(7);
  EXPECT_EQ(list->GetCount(), 1);
  EXPECT_TRUE(list->Test(VString("c"), &owner));
  list->Release();
}

namespace {

// Language processes of one database on the scheduler, on a virtual clock.
class SemaphoreProcessTest : public ::testing::Test {
 protected:
  nexa::VVirtualClock clock;
  nexa::StClockInstaller installer{&clock};
  language_test::TestDatabase* database = nullptr;
  std::vector<std::string> log;

  struct Body {
    SemaphoreProcessTest* test;
    std::function<void(VDBLanguageContext*, sLONG)> run;
  };
  std::vector<std::unique_ptr<Body>> bodies;

  void SetUp() override {
    InstallScheduler();
    SetLanguageProcessEndHook(ReleaseProcessLanguage);
    database = new language_test::TestDatabase;
    ASSERT_TRUE(database->Init_LanguageRuntime());
  }
  void TearDown() override {
    EXPECT_EQ(LanguageProcessTable::Get().GetCount(), 0);
    SetLanguageProcessEndHook(nullptr);
    UninstallScheduler();
    database->Release();
  }

  static void Entry(taskuser* record) {
    auto* body = static_cast<Body*>(record->GetEntryData());
    ASSERT_TRUE(body->test->database->InitProcessLanguage(record));
    body->run(record->GetLanguageContext(), record->GetProcessNumber());
  }
  sLONG Start(std::function<void(VDBLanguageContext*, sLONG)> run) {
    bodies.push_back(std::make_unique<Body>(Body{this, std::move(run)}));
    return CreateLanguageProcess(Entry, VString("semaphores"), 0, 0, 256 * 1024, bodies.back().get());
  }
  // Scheduling rounds, the clock moving on by `ms` before each.
  void Run(int rounds, nexa::uLONG ms) {
    for (int i = 0; i < rounds; ++i) {
      clock.AdvanceTicks(ms * 60 / 1000);
      SchedulerRound(false, true);
    }
  }
  void Say(const std::string& line) { log.push_back(line); }
};

}  // namespace

TEST_F(SemaphoreProcessTest, WaitersTimeOutOrTakeWhatTheHolderLetsGo) {
  bool holderMayEnd = false;
  sLONG holder = Start([&](VDBLanguageContext* context, sLONG self) {
    Say(VQzSemaphore::Try(context, VString("$lock"), self) ? "holder took it" : "holder refused");
    Say(VQzSemaphore::Try(context, VString("lock"), self) ? "holder again" : "holder blocked");
    while (!holderMayEnd) YieldToScheduler();
    Say("holder ends holding it");
  });
  sLONG waiter = Start([&](VDBLanguageContext* context, sLONG self) {
    sLONG owner = 0;
    Say(VQzSemaphore::Test(context, VString("$lock"), &owner) ? "held by " + std::to_string(owner) : "free");
    Say(VQzSemaphore::Try(context, VString("$lock"), self) ? "waiter took it" : "waiter refused");
    nexa::uLONG start = nexa::VSystem::GetTickCount();
    Say(VQzSemaphore::Wait(context, VString("$lock"), self, 500) ? "waiter took it" : "waiter timed out");
    Say(nexa::VSystem::GetTickCount() - start >= 500 ? "after the time-out" : "too early");
    Say(VQzSemaphore::Wait(context, VString("$lock"), self, 60000) ? "waiter took it at last" : "waiter timed out");
    Say(VQzSemaphore::Test(context, VString("lock"), &owner) ? "held by " + std::to_string(owner) : "free");
    Say(VQzSemaphore::Clear(context, VString("$lock"), self) ? "waiter cleared it" : "not cleared");
  });
  ASSERT_EQ(holder, 1);
  ASSERT_EQ(waiter, 2);
  Run(20, 100);  // 2 s: the first wait has run out, the holder still holds
  EXPECT_EQ(log, (std::vector<std::string>{"holder took it", "holder again", "held by 1", "waiter refused",
                                           "waiter timed out", "after the time-out"}));
  holderMayEnd = true;
  Run(10, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"holder took it", "holder again", "held by 1", "waiter refused",
                                           "waiter timed out", "after the time-out", "holder ends holding it",
                                           "waiter took it at last", "held by 2", "waiter cleared it"}));
  EXPECT_EQ(database->GetLanguageRoot()->GetSemaphoreList()->GetCount(), 0);
}

TEST_F(SemaphoreProcessTest, AnEndingProcessReleasesEverythingItHeld) {
  Start([&](VDBLanguageContext* context, sLONG self) {
    for (const char* name : {"$a", "$b", "global"}) VQzSemaphore::Try(context, VString(name), self);
    Say("took three");
  });
  Run(3, 10);
  ASSERT_EQ(log, std::vector<std::string>{"took three"});
  VQzSemaphoreList* list = database->GetLanguageRoot()->GetSemaphoreList();
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_EQ(list->GetChangeCount(), 6);  // three taken, three released
}
