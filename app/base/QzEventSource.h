#pragma once
#include <deque>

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
};

// The headless event queue: events are injected (by tests, or by the program itself); with none
// waiting it sleeps for the time asked, advancing the clock instead when that is a virtual one.
class VQzHeadlessEventSource : public IQzEventSource {
 public:
  void Inject(const QzEventRecord& event) { fEvents.push_back(event); }
  bool GetNextEvent(nexa::uLONG sleepTicks, QzEventRecord& event) override;
  void FlushEvents(nexa::uWORD mask) override;
  nexa::sLONG GetPendingCount() const { return nexa::sLONG(fEvents.size()); }

 private:
  std::deque<QzEventRecord> fEvents;
};

// The source in use; the headless one by default. Not owned.
IQzEventSource* GetEventSource();
VQzHeadlessEventSource* GetHeadlessEventSource();
void SetEventSource(IQzEventSource* source);  // null restores the headless one
