#include <gtest/gtest.h>

#include "app/base/QzDataFileDialog.h"
#include "app/base/QzEventSource.h"
#include "app/base/VQzCommand.h"
#include "app/base/VQzControllerTask.h"
#include "app/base/VQzDialogResponder.h"
#include "app/base/VQzEventQueue.h"
#include "app/base/VQzWindowManager.h"
#include "platform/fundus/VSystem.h"

using nexa::sLONG;
using nexa::VRefPtr;

namespace {
VRefPtr<VQzEvent> Event(nexa::sWORD what, nexa::uLONG message = 0) {
  QzEventRecord r;
  r.what = what;
  r.message = message;
  return VRefPtr<VQzEvent>::Adopt(new VQzEvent(r));
}
}  // namespace

TEST(VQzEventQueue, MasksSelectKindsAndTheIteratorRemovesWhatItStandsOn) {
  struct Case {
    nexa::uWORD mask;
    nexa::sWORD kind;
    bool selected;
  } cases[] = {{0xFFFF, 47, true}, {0x40, 6, true}, {0x40, 8, false}, {0x100, 8, true}, {62, 1, true},
               {62, 6, false},     {0x400, 23, true}, {0x400, 10, true}, {0x7FFF, 38, false}, {0, 0, false}};
  for (const Case& c : cases) EXPECT_EQ(EventMaskSelects(c.mask, c.kind), c.selected) << c.mask << " " << c.kind;

  VQzEventQueue queue;
  for (nexa::sWORD kind : {1, 6, 3, 8, 3}) queue.Append(Event(kind).Get());
  auto command = VRefPtr<VQzCommand>::Adopt(new VQzCommand(nexa::MakeOsType('S', 'A', 'V', 'E'), 0, 2, 1));
  queue.Append(VRefPtr<VQzEvent>::Adopt(new VQzEvent(command.Get())).Get());
  VQzEventIterator keys(queue, 1 << 3);
  int seen = 0;
  while (keys.Next()) {
    ++seen;
    keys.RemoveCurrent();
  }
  EXPECT_EQ(seen, 2);
  ASSERT_EQ(queue.GetCount(), 4);
  EXPECT_EQ(queue.GetAt(2)->GetKind(), 8);
  VQzEventIterator commands(queue, 0x400);
  VQzEvent* posted = commands.Next();
  ASSERT_NE(posted, nullptr);
  EXPECT_EQ(posted->GetTag(), kQzCommandTag);
  EXPECT_EQ(posted->GetCommand()->value2, 2);
  EXPECT_EQ(commands.Next(), nullptr);
}

TEST(VQzWindowManager, WindowsAreHiddenShownSelectedAndClosedByProcess) {
  VQzWindowManager& wm = VQzWindowManager::Get();
  wm.DisposeAll();
  QzWindowRef a1 = wm.NewWindow(1, 8, {0, 0, 10, 10});
  QzWindowRef b = wm.NewWindow(2, 8, {0, 0, 10, 10});
  QzWindowRef a2 = wm.NewWindow(1, 8, {20, 0, 30, 10});
  EXPECT_EQ(wm.GetFrontProcess(), 1);
  EXPECT_EQ(HideWindowsOfProcess(1), 0);
  EXPECT_EQ(wm.GetFrontWindow(), b);
  EXPECT_EQ(wm.GetFrontProcess(), 2);
  wm.FindWindowState(a2)->keptHidden = true;
  ShowWindowsOfProcess(1);
  EXPECT_TRUE(wm.FindWindowState(a1)->visible);
  EXPECT_FALSE(wm.FindWindowState(a2)->visible);
  SelectWindowsOfProcess(2);
  EXPECT_EQ(wm.GetFrontWindow(), b);
  SelectWindowsOfProcess(1);
  EXPECT_EQ(wm.GetFrontWindow(), a1);
  AdjustWindowDisableCount(a1, false);
  EXPECT_EQ(wm.FindWindowState(a1)->disableCount, 1);
  wm.SetFocusWindow(a1);
  CloseWindowsOfProcess(1);
  EXPECT_EQ(wm.FindWindowState(a1), nullptr);
  EXPECT_EQ(wm.GetFocusWindow(), 0);
  EXPECT_EQ(wm.GetWindowProcess(a1), -1);
  EXPECT_EQ(wm.GetNthManagedWindow(wm.FindWindowState(b)->number), b);
  wm.DisposeAll();
}

TEST(VQzControllerTask, TheErrorDialogNeedsTheShutdownNoticesEvent) {
  EXPECT_EQ(VQzControllerTask::Get(), nullptr);
  VQzControllerTask* controller = VQzControllerTask::Start(nullptr);
  bool abort = true;
  EXPECT_TRUE(controller->AcquireErrorDialog(false, abort));  // no notice yet
  EXPECT_FALSE(abort);
  controller->BeginShutdownNotice();
  EXPECT_FALSE(controller->AcquireErrorDialog(false, abort));  // locked, not waiting
  EXPECT_TRUE(abort);
  controller->GetSyncEvent()->Unlock();
  EXPECT_TRUE(controller->AcquireErrorDialog(true, abort));
  EXPECT_FALSE(abort);
  VQzControllerTask::Stop();
}

TEST(QzEventSource, TheHeadlessSourceAdvancesAVirtualClockInsteadOfSleeping) {
  nexa::VVirtualClock clock;
  nexa::StClockInstaller install(&clock);
  VQzHeadlessEventSource source;
  QzEventRecord event;
  nexa::uLONG before = nexa::VSystem::GetCurrentTicks();
  EXPECT_FALSE(source.GetNextEvent(8, event));
  EXPECT_EQ(nexa::VSystem::GetCurrentTicks() - before, 8u);
  QzEventRecord key;
  key.what = kQzKeyDown;
  source.Inject(key);
  source.Inject(QzEventRecord{kQzMouseDown});
  source.FlushEvents(1 << kQzKeyDown);
  ASSERT_TRUE(source.GetNextEvent(8, event));
  EXPECT_EQ(event.what, kQzMouseDown);
  EXPECT_EQ(event.when, nexa::VSystem::GetCurrentTicks());
  EXPECT_EQ(nexa::VSystem::GetCurrentTicks() - before, 8u);  // an event waiting: no sleep
}

TEST(QzEventSource, TicksBecomeMillisecondsWithoutOverflow) {
  struct Case {
    nexa::uLONG ticks;
    sLONG milliseconds;
  } cases[] = {
      {0, 0},
      {1, 16},
      {60, 1000},
      {4294968, 71582800},            // past 2^32 once multiplied by 1000
      {128849018, 2147483633},        // the last that fits
      {128849019, 2147483647},        // and beyond: the longest wait
      {0xFFFFFFFFu, 2147483647},      // "wait for ever"
  };
  for (const Case& c : cases) EXPECT_EQ(TicksToWaitMilliseconds(c.ticks), c.milliseconds) << c.ticks;
}

// The data file dialog of a first run says what it asks before the paths it shows.
TEST(ChooseDataFileDialog, SaysWhatItAsksAndProposesTheFileBesideTheStructure) {
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  responder.PushHit("bCreate");
  nexa::VString path;
  bool create = false;
  ASSERT_TRUE(ChooseDataFileDialog(nexa::VString("/apps/Shop.QZB"), path, create));
  EXPECT_TRUE(create);
  EXPECT_EQ(path.ToUTF8(), "/apps/Shop.QZD");
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  const QzDialogRequest& request = responder.GetRequests().front();
  ASSERT_FALSE(request.texts.empty());
  EXPECT_EQ(request.texts.front().first, "message");
  EXPECT_NE(request.Text("message").ToUTF8().find("\"Shop.QZB\""), std::string::npos) << request.Text("message").ToUTF8();
}
