#pragma once
#include <condition_variable>
#include <deque>
#include <mutex>

#include "app/base/VQzEvent.h"

// The system's event queue as the compatibility layer gives it: the next event of any kind,
// waiting at most a number of ticks.
class IQzEventSource {
 public:
  virtual ~IQzEventSource() = default;
  // False when no event came (the wait ran out); a null event (kind 0) counts as one.
  virtual bool GetNextEvent(nexa::uLONG sleepTicks, QzEventRecord& event) = 0;
  // Removes the events of the kinds the mask selects.
  virtual void FlushEvents(nexa::uWORD mask) = 0;
  // Ends a wait of GetNextEvent early (from any thread): a message arrived for a task.
  virtual void Wake() {}
};

// The headless event queue: events are injected (by tests, or by the program itself); with none
// waiting it sleeps for the time asked, advancing the clock instead when that is a virtual one.
class VQzHeadlessEventSource : public IQzEventSource {
 public:
  void Inject(const QzEventRecord& event) { fEvents.push_back(event); }
  bool GetNextEvent(nexa::uLONG sleepTicks, QzEventRecord& event) override;
  void FlushEvents(nexa::uWORD mask) override;
  nexa::sLONG GetPendingCount() const { return nexa::sLONG(fEvents.size()); }
  void Wake() override;

 private:
  void WaitForWake(nexa::sLONG milliseconds);
  std::deque<QzEventRecord> fEvents;
  std::mutex fWakeLock;
  std::condition_variable fWakeCondition;
  bool fWoken = false;
};

// A wait of that many ticks (1/60 s) in milliseconds, computed in 64 bits: a wait of more than
// about 24 days is the longest a millisecond timeout can hold.
nexa::sLONG TicksToWaitMilliseconds(nexa::uLONG ticks);

// The source in use; the headless one by default. Not owned.
IQzEventSource* GetEventSource();
VQzHeadlessEventSource* GetHeadlessEventSource();
void SetEventSource(IQzEventSource* source);  // null restores the headless one
// Lets messages posted from other threads wake the event wait of the program's thread.
void InstallMessageWakeHook();
