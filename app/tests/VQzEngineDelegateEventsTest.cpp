// The engine delegate's native events and window activation, over the program's scheduler and
// window manager.
#include <gtest/gtest.h>

#include <vector>

#include "app/VQzEngineDelegate.h"
#include "legacy/toolbox/events/VQzEvent.h"
#include "runtime/tests/SchedulerFixture.h"

using nexa::sLONG;

namespace {

constexpr int32_t kKeyDown = 0x100, kLeftButtonDown = 0x201;

class EngineDelegateEventsTest : public SchedulerTest {
 protected:
  // A process that takes nothing, so that its queue shows what was posted to it.
  sLONG SpawnIdle() {
    return Spawn([this] {
      while (!fDone) WaitNextProcessEvent(100000, 0);
    });
  }
  void StopAll() {
    fDone = true;
    for (sLONG n = 1; n <= GetHighestProcessNumber(); ++n)
      if (ProcessExists(n)) ResumeProcess(n);
    Rounds(2);
  }
  static sLONG Queued(sLONG n) { return VQzScheduler::Get()->GetRecord(n)->eventQueue->GetCount(); }
  static VQzEvent* QueuedAt(sLONG n, sLONG at) { return VQzScheduler::Get()->GetRecord(n)->eventQueue->GetAt(at); }

  VQzEngineDelegate fDelegate;
  bool fDone = false;
};

TEST_F(EngineDelegateEventsTest, KeysGoToTheProcessOfTheirWindowUnlessItCapturesThem) {
  const sLONG first = SpawnIdle();
  const sLONG second = SpawnIdle();
  Rounds(1);
  VQzWindowManager::Get().NewWindow(second, 8, {0, 0, 100, 100});
  oldbox::VNativeMessage key{0, kKeyDown, 'a', 0, 77, 5, 6};
  const oldbox::VNativeMessage extra{1, 2, 3, 4, 5, 6, 7};
  fDelegate.PostNativeEvent(key, extra, 9, -1);
  ASSERT_EQ(Queued(second), 1) << "to the owner of the window";
  EXPECT_EQ(Queued(first), 0);
  const QzEventRecord& record = QueuedAt(second, 0)->GetRecord();
  EXPECT_EQ(record.what, kQzKeyDown);
  EXPECT_EQ(record.message, nexa::uLONG('a'));
  EXPECT_EQ(record.when, 77u);
  EXPECT_EQ(QueuedAt(second, 0)->GetTag(), kQzKeyTag);
  // The capturing process keeps what is posted to it.
  SetEventCaptureProcess(first);
  EXPECT_EQ(fDelegate.GetEventCaptureProcess(), first);
  key.fFirst = 'b';
  fDelegate.PostNativeEvent(key, extra, 0, first);
  EXPECT_EQ(Queued(first), 1);
  EXPECT_EQ(Queued(second), 1);
  SetEventCaptureProcess(-1);
  // Other events go where they are posted.
  const oldbox::VNativeMessage click{0, kLeftButtonDown, 0, 0, 80, 10, 20};
  fDelegate.PostNativeEvent(click, extra, 0, first);
  ASSERT_EQ(Queued(first), 2);
  EXPECT_EQ(QueuedAt(first, 1)->GetRecord().what, kQzMouseDown);
  EXPECT_EQ(QueuedAt(first, 1)->GetRecord().h, 10);
  EXPECT_EQ(QueuedAt(first, 1)->GetRecord().v, 20);
  for (sLONG n : {first, second}) VQzScheduler::Get()->GetRecord(n)->eventQueue->Clear();
  StopAll();
}

TEST_F(EngineDelegateEventsTest, TheEventAProcessHandlesComesBackWithItsMessages) {
  std::vector<oldbox::VNativeMessage> seen;
  std::vector<int> flags;
  const sLONG n = Spawn([&] {
    while (!fDone) {
      nexa::VRefPtr<VQzEvent> e = WaitNextProcessEvent(100000, 0xFFFF);
      if (!e) continue;
      SetCurrentEvent(e.Get());
      void* event = nullptr;
      oldbox::VNativeMessage first, second;
      oldbox::uBYTE flag = 0;
      fDelegate.GetCurrentNativeEvent(&event, &first, &second, &flag);
      if (!event) continue;
      seen.push_back(first);
      seen.push_back(second);
      flags.push_back(flag);
      fDelegate.ReleaseNativeEvent(event);
      SetCurrentEvent(nullptr);
      fDone = true;
    }
  });
  Rounds(1);
  const oldbox::VNativeMessage click{0, kLeftButtonDown, 1, 2, 80, 10, 20};
  const oldbox::VNativeMessage second{11, 12, 13, 14, 15, 16, 17};
  fDelegate.PostNativeEvent(click, second, 3, n);
  Rounds(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].fMessage, kLeftButtonDown);
  EXPECT_EQ(seen[0].fX, 10);
  EXPECT_EQ(seen[1].fWindow, 11);
  EXPECT_EQ(seen[1].fY, 17);
  EXPECT_EQ(flags, std::vector<int>{3});
  StopAll();
}

// Another task asks for the event a process handles by its number: the key it carries, with its
// record as the toolbox reads it.
TEST_F(EngineDelegateEventsTest, TheEventOfAProcessByItsNumber) {
  bool handling = false;
  const sLONG n = Spawn([&] {
    while (!fDone) {
      nexa::VRefPtr<VQzEvent> e = WaitNextProcessEvent(100000, 0xFFFF);
      if (!e) continue;
      SetCurrentEvent(e.Get());
      handling = true;
      // Handling it: the event stays the process's own until the next wait.
      while (!fDone) YieldToScheduler();
      SetCurrentEvent(nullptr);
    }
  });
  Rounds(1);
  void* event = &event;
  oldbox::VNativeMessage first, second;
  oldbox::uBYTE flag = 9;
  fDelegate.GetProcessNativeEvent(n, &event, &first, &second, &flag);
  EXPECT_EQ(event, nullptr) << "nothing handled yet";
  const oldbox::VNativeMessage key{0, kKeyDown, 0x240D, 0, 80, 0, 0};
  fDelegate.PostNativeEvent(key, oldbox::VNativeMessage{}, 4, n);
  Rounds(2);
  ASSERT_TRUE(handling);
  fDelegate.GetProcessNativeEvent(n, &event, &first, &second, &flag);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(first.fMessage, kKeyDown);
  EXPECT_EQ(first.fFirst, 0x240D);
  EXPECT_EQ(flag, 4);
  oldbox::VEventRecord record;
  ASSERT_TRUE(fDelegate.GetNativeEventRecord(event, &record));
  // A packed record: its fields read as values.
  const unsigned what = record.what, message = record.message, when = record.when;
  EXPECT_EQ(what, unsigned(oldbox::kEventKeyDown));
  EXPECT_EQ(message, 0x240Du);
  EXPECT_EQ(when, 80u);
  fDelegate.ReleaseNativeEvent(event);
  for (sLONG none : {sLONG(-1), n + 100}) {
    event = &event;
    fDelegate.GetProcessNativeEvent(none, &event, &first, &second, &flag);
    EXPECT_EQ(event, nullptr) << none;
  }
  EXPECT_FALSE(fDelegate.GetNativeEventRecord(nullptr, &record));
  StopAll();
}

TEST_F(EngineDelegateEventsTest, ActivatingAKnownWindow) {
  const sLONG n = SpawnIdle();
  Rounds(1);
  VQzWindowManager& windows = VQzWindowManager::Get();
  const QzWindowRef back = windows.NewWindow(n, 8, {0, 0, 50, 50});
  const QzWindowRef front = windows.NewWindow(n, 8, {60, 60, 90, 90});
  windows.ActivateManagedWindow(front);
  fDelegate.ActivateWindow(reinterpret_cast<void*>(intptr_t(back)));
  EXPECT_EQ(windows.GetActiveWindow(), back);
  fDelegate.ActivateWindow(reinterpret_cast<void*>(intptr_t(9999)));
  EXPECT_EQ(windows.GetActiveWindow(), back) << "no such window";
  fDelegate.ActivateWindow(nullptr);
  EXPECT_EQ(windows.GetActiveWindow(), back);
  StopAll();
}

}  // namespace
