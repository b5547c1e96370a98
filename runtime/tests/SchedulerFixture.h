#pragma once
// A scheduler on a virtual clock, with processes whose bodies are lambdas.
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>
#include <vector>

#include "app/base/QzEventSource.h"
#include "app/base/VQzWindowManager.h"
#include "platform/fundus/VSystem.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "runtime/VQzScheduler.h"

// Records the sleep the scheduler asks of each event fetch, and hands out injected events.
class RecordingEventSource : public IQzEventSource {
 public:
  explicit RecordingEventSource(nexa::VVirtualClock& clock) : fClock(clock) {}
  std::vector<nexa::uLONG> sleeps;
  std::vector<QzEventRecord> events;
  bool GetNextEvent(nexa::uLONG sleepTicks, QzEventRecord& event) override {
    sleeps.push_back(sleepTicks);
    if (events.empty()) {
      fClock.AdvanceTicks(sleepTicks);
      return false;
    }
    event = events.front();
    events.erase(events.begin());
    return true;
  }
  void FlushEvents(nexa::uWORD) override {}

 private:
  nexa::VVirtualClock& fClock;
};

class SchedulerTest : public ::testing::Test {
 protected:
  nexa::VVirtualClock clock;
  nexa::StClockInstaller clockInstaller{&clock};
  RecordingEventSource source{clock};
  std::list<std::function<void()>> bodies;
  std::vector<std::string> log;

  void SetUp() override {
    SetEventSource(&source);
    InstallScheduler();
  }
  void TearDown() override {
    // Tests end their processes; any left (a failed test) are abandoned with the scheduler,
    // without running again on a test frame that is gone.
    EXPECT_FALSE(AnyProcess());
    UninstallScheduler();
    SetEventSource(nullptr);
    VQzWindowManager::Get().DisposeAll();
  }

  static void RunBody(void* data) { (*static_cast<std::function<void()>*>(data))(); }

  nexa::sLONG Spawn(std::function<void()> body, size_t stack = 256 * 1024) {
    bodies.push_back(std::move(body));
    return NewProcess(nexa::VString("test"), RunBody, 1, stack, 0, &bodies.back());
  }

  static bool AnyProcess() {
    for (nexa::sLONG n = 1; n <= GetHighestProcessNumber(); ++n)
      if (ProcessExists(n)) return true;
    return false;
  }

  static void Rounds(int count, bool poll = false) {
    for (int i = 0; i < count; ++i) SchedulerRound(poll, true);
  }

  static VQzScheduler& Scheduler() { return *VQzScheduler::Get(); }
};
