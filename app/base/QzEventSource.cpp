#include "app/base/QzEventSource.h"

#include <limits>

#include "platform/fundus/VSystem.h"
#include "platform/fundus/VTaskMgr.h"

namespace {
VQzHeadlessEventSource gHeadless;
IQzEventSource* gSource = &gHeadless;
}  // namespace

nexa::sLONG TicksToWaitMilliseconds(nexa::uLONG ticks) {
  const nexa::uLONG8 milliseconds = nexa::uLONG8(ticks) * 1000 / 60;
  return milliseconds > nexa::uLONG8(std::numeric_limits<nexa::sLONG>::max()) ? std::numeric_limits<nexa::sLONG>::max()
                                                                             : nexa::sLONG(milliseconds);
}

void VQzHeadlessEventSource::Wake() {
  {
    std::lock_guard<std::mutex> lock(fWakeLock);
    fWoken = true;
  }
  fWakeCondition.notify_all();
}

void VQzHeadlessEventSource::WaitForWake(nexa::sLONG milliseconds) {
  std::unique_lock<std::mutex> lock(fWakeLock);
  fWakeCondition.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return fWoken; });
  fWoken = false;
}

bool VQzHeadlessEventSource::GetNextEvent(nexa::uLONG sleepTicks, QzEventRecord& event) {
  if (fEvents.empty() && sleepTicks > 0) {
    if (auto* clock = dynamic_cast<nexa::VVirtualClock*>(nexa::VSystem::GetClock()))
      clock->AdvanceTicks(sleepTicks);
    else
      WaitForWake(TicksToWaitMilliseconds(sleepTicks));
  }
  if (fEvents.empty()) return false;
  event = fEvents.front();
  fEvents.pop_front();
  if (event.when == 0) event.when = nexa::VSystem::GetCurrentTicks();
  return true;
}

void VQzHeadlessEventSource::FlushEvents(nexa::uWORD mask) {
  for (auto it = fEvents.begin(); it != fEvents.end();)
    it = EventMaskSelects(mask, it->what) ? fEvents.erase(it) : it + 1;
}

IQzEventSource* GetEventSource() { return gSource; }
VQzHeadlessEventSource* GetHeadlessEventSource() { return &gHeadless; }
void SetEventSource(IQzEventSource* source) { gSource = source ? source : &gHeadless; }

void InstallMessageWakeHook() {
  nexa::VTaskMgr::Get()->SetMessageWakeHook([] { GetEventSource()->Wake(); });
}
