#include "platform/fundus/VSystem.h"

#include <time.h>

#include <chrono>
#include <thread>

namespace nexa {

namespace {
VSteadyClock gSteadyClock;
IClock* gClock = &gSteadyClock;
}  // namespace

uLONG8 VSteadyClock::GetMilliseconds() const { return GetMicroseconds() / 1000; }
uLONG8 VSteadyClock::GetMicroseconds() const {
  using namespace std::chrono;
  return uLONG8(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

uLONG8 VSteadyClock::GetCoarseMilliseconds() const {
  timespec now;
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0) return GetMilliseconds();
  return uLONG8(now.tv_sec) * 1000 + uLONG8(now.tv_nsec) / 1000000;
}

uLONG VSystem::GetCurrentTicks() { return uLONG(gClock->GetMicroseconds() * 60 / 1000000); }
uLONG VSystem::GetTickCount() { return uLONG(gClock->GetMilliseconds()); }
uLONG VSystem::GetCoarseTickCount() { return uLONG(gClock->GetCoarseMilliseconds()); }
uLONG8 VSystem::GetMilliseconds() { return gClock->GetMilliseconds(); }
uLONG8 VSystem::GetMicroseconds() { return gClock->GetMicroseconds(); }

IClock* VSystem::SetClock(IClock* clock) {
  IClock* previous = gClock;
  gClock = clock ? clock : &gSteadyClock;
  return previous == &gSteadyClock ? nullptr : previous;
}

IClock* VSystem::GetClock() { return gClock; }

void VSystem::Sleep(sLONG milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace nexa
