#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "design/deploy/ResourceFolderNotifications.h"

using nexa::sLONG;

namespace {

// A manager whose update process is played by the test: it counts what the manager asked for.
struct NoticesRun {
  int updates = 0, questions = 0, announcements = 0;
  bool dialogShows = true;
  VResourceFolderUpdateTask* task = nullptr;
  VResourceFolderNotificationManager_Remote manager{ResourceFolderNotificationHooks{
      [this](VResourceFolderUpdateTask& t) {
        ++updates;
        task = &t;
        return true;
      },
      [this] {
        ++questions;
        return dialogShows;
      },
      [this] { ++announcements; },
      nullptr}};
  explicit NoticesRun(sLONG policy) {
    manager.SetUpdatePolicy(policy);
    manager.Start();
  }
};

}  // namespace

TEST(ResourceFolderNotices, PolicyZeroDropsThem) {
  NoticesRun run(0);
  run.manager.OnFolderChange();
  EXPECT_EQ(run.manager.GetPendingChanges(), 1);
  run.manager.Idle();
  EXPECT_EQ(run.manager.GetPendingChanges(), 0);
  run.manager.Idle();
  EXPECT_EQ(run.updates, 0);
  EXPECT_EQ(run.questions, 0);
}

TEST(ResourceFolderNotices, PolicyOneUpdatesOnTheNextPassAndAnnouncesOnce) {
  NoticesRun run(1);
  run.manager.OnFolderChange();
  run.manager.Idle();  // the force flag
  EXPECT_EQ(run.updates, 0);
  run.manager.Idle();  // the update starts
  ASSERT_EQ(run.updates, 1);
  EXPECT_EQ(run.task->GetState(), VResourceFolderUpdateTask::kStarting);
  // A change while it runs starts no second process.
  run.task->SetState(VResourceFolderUpdateTask::kSynchronising);
  run.manager.OnFolderChange();
  run.manager.Idle();
  run.manager.Idle();
  EXPECT_EQ(run.updates, 1);
  EXPECT_EQ(run.announcements, 0);
  run.task->SetState(VResourceFolderUpdateTask::kFinished);
  run.manager.Idle();
  EXPECT_EQ(run.announcements, 1);
  EXPECT_EQ(run.task->GetState(), VResourceFolderUpdateTask::kIdle);
  EXPECT_EQ(run.manager.GetPendingChanges(), 0);
  run.manager.Idle();
  EXPECT_EQ(run.announcements, 1);
}

TEST(ResourceFolderNotices, PolicyTwoAsksOnceForTwoNotices) {
  NoticesRun run(2);
  run.manager.OnFolderChange();
  run.manager.OnFolderChange();
  run.manager.Idle();
  run.manager.Idle();
  EXPECT_EQ(run.questions, 1);
  // No: both are dropped.
  run.manager.DialogCancelled();
  run.manager.DialogClosed();
  EXPECT_EQ(run.manager.GetPendingChanges(), 0);
  run.manager.Idle();
  EXPECT_EQ(run.updates, 0);
  // Yes: the update starts on the next pass.
  run.manager.OnFolderChange();
  run.manager.Idle();
  EXPECT_EQ(run.questions, 2);
  run.manager.DialogAccepted();
  run.manager.DialogClosed();
  run.manager.Idle();
  EXPECT_EQ(run.updates, 1);
  // No dialog could be shown: asked again on the next pass.
  NoticesRun noDialog(2);
  noDialog.dialogShows = false;
  noDialog.manager.OnFolderChange();
  noDialog.manager.Idle();
  noDialog.manager.Idle();
  EXPECT_EQ(noDialog.questions, 2);
  EXPECT_EQ(noDialog.manager.GetPendingChanges(), 1);
}

TEST(ResourceFolderNotices, ANoticeWakesAnUpdateWaitingForTheServer) {
  NoticesRun run(1);
  VResourceFolderUpdateTask& task = run.manager.GetTask();
  int attempts = 0;
  std::thread update([&] {
    RunResourceFolderUpdate(
        task, [&] { return ++attempts == 1 ? nexa::MakeVError(nexa::kCOMPONENT_NEXA, 5) : nexa::VE_OK; }, nullptr, nullptr);
  });
  while (task.GetState() != VResourceFolderUpdateTask::kWaitingForServer) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const auto start = std::chrono::steady_clock::now();
  run.manager.OnFolderChange();
  run.manager.Idle();
  update.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(task.GetState(), VResourceFolderUpdateTask::kFinished);
  EXPECT_EQ(run.manager.GetPendingChanges(), 0);
  // Notices before Start, or after Stop, are not counted.
  run.manager.Stop();
  run.manager.OnFolderChange();
  EXPECT_EQ(run.manager.GetPendingChanges(), 0);
}

// A failure that is not a busy server (a name refused, a full disk, a lost connection) is tried
// again after a growing pause, then given up, rather than asked of the server without end.
TEST(ResourceFolderNotices, AnUpdateThatKeepsFailingPausesAndGivesUp) {
  const nexa::VError refused = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 1);
  VResourceFolderUpdateTask task;
  int calls = 0;
  bool done = false;
  // Succeeds only after very many attempts, so that even a loop without pause ends.
  auto synchronise = [&] { return ++calls >= 100000 ? nexa::VE_OK : refused; };
  const auto start = std::chrono::steady_clock::now();
  const nexa::VError result =
      RunResourceFolderUpdate(task, synchronise, nullptr, [&] { done = true; }, ResourceFolderUpdateRetry{20, 40, 4});
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(result, refused);
  EXPECT_FALSE(done);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20 + 40 + 40));
  EXPECT_EQ(task.GetState(), VResourceFolderUpdateTask::kFinished);

  // With the program's pauses, a short time sees one attempt; a notice cuts the pause short.
  VResourceFolderUpdateTask second;
  std::atomic<int> attempts{0};
  std::atomic<bool> stop{false};
  std::thread update([&] {
    RunResourceFolderUpdate(
        second, [&] { return ++attempts >= 100000 ? nexa::VE_OK : refused; }, [&] { return stop.load(); }, nullptr);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(attempts.load(), 1);
  while (second.GetState() != VResourceFolderUpdateTask::kWaitingForServer)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  second.WakeUp();
  while (attempts.load() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  stop = true;
  while (second.GetState() != VResourceFolderUpdateTask::kFinished) {
    second.WakeUp();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  update.join();
  EXPECT_EQ(attempts.load(), 2);
}

// For a loop that must not block: each attempt returns at once with the wait before the next.
TEST(ResourceFolderNotices, AttemptsOnAServerNotReadyReturnAtOnceWithTheirWait) {
  const nexa::VError notReady = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 5);
  const nexa::VError refused = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 1);
  VResourceFolderUpdateTask task;
  VResourceFolderUpdateAttempts attempts(ResourceFolderUpdateRetry{20, 40, 3});
  std::vector<nexa::VError> answers = {notReady, notReady, refused, refused, nexa::VE_OK};
  size_t asked = 0;
  auto synchronise = [&] { return answers[asked++]; };
  bool done = false;
  // Not ready never counts as a failure: it waits 10 s for the server, or for a notice.
  for (int i = 0; i < 2; ++i) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(attempts.Attempt(task, synchronise, [&] { done = true; }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(attempts.GetDelay(), 10000);
    EXPECT_EQ(task.GetState(), VResourceFolderUpdateTask::kWaitingForServer);
    task.WakeUp();
    EXPECT_TRUE(task.TakeWoken());
    EXPECT_FALSE(task.TakeWoken()) << "taken once";
  }
  EXPECT_FALSE(attempts.Attempt(task, synchronise, nullptr));
  EXPECT_EQ(attempts.GetDelay(), 20);
  EXPECT_FALSE(attempts.Attempt(task, synchronise, nullptr));
  EXPECT_EQ(attempts.GetDelay(), 40);
  EXPECT_EQ(attempts.GetResult(), refused);
  EXPECT_TRUE(attempts.Attempt(task, synchronise, [&] { done = true; }));
  EXPECT_TRUE(done);
  EXPECT_EQ(attempts.GetResult(), nexa::VE_OK);
  EXPECT_EQ(asked, answers.size());
}

TEST(ResourceFolderNotices, ThePolicyIsTheSettingUnlessOverridden) {
  VResourceFolderNotificationManager manager;
  EXPECT_EQ(manager.GetUpdatePolicy(), 1);
  manager.SetPolicySetting([] { return sLONG(2); });
  EXPECT_EQ(manager.GetUpdatePolicy(), 2);
  manager.SetUpdatePolicy(0);
  EXPECT_EQ(manager.GetUpdatePolicy(), 0);
}
