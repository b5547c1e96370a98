#include "platform/fundus/VSystem.h"

#include "platform/fundus/VString.h"

#include <pwd.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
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

void VSystem::GetHostName(VString& out) {
  char name[256] = {};
  out = ::gethostname(name, sizeof name - 1) == 0 ? VString(name) : VString();
}

void VSystem::GetLoginUserName(VString& out) {
  // The account the program runs as; the environment only when the system has no entry for it.
  struct passwd entry;
  struct passwd* found = nullptr;
  std::string buffer(16384, '\0');
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name) {
    out = VString(found->pw_name);
    return;
  }
  const char* user = std::getenv("USER");
  out = VString(user ? user : "");
}

}  // namespace nexa

namespace nexa {

namespace {

// A "Key:  123 kB" figure of a procfs file, in bytes; -1 when absent.
sLONG8 ReadProcKilobytes(const char* path, const char* key) {
  std::ifstream in(path);
  std::string line;
  const std::string wanted = std::string(key) + ":";
  while (std::getline(in, line)) {
    if (line.compare(0, wanted.size(), wanted) != 0) continue;
    std::istringstream fields(line.substr(wanted.size()));
    sLONG8 kilobytes = -1;
    fields >> kilobytes;
    return kilobytes < 0 ? -1 : kilobytes * 1024;
  }
  return -1;
}

sLONG8 ProcFigureOrZero(const char* path, const char* key) {
  const sLONG8 bytes = ReadProcKilobytes(path, key);
  return bytes < 0 ? 0 : bytes;
}

}  // namespace

sLONG8 VSystem::GetPhysicalMemSize() { return ProcFigureOrZero("/proc/meminfo", "MemTotal"); }

sLONG8 VSystem::GetPhysicalFreeMemSize() {
  const sLONG8 available = ReadProcKilobytes("/proc/meminfo", "MemAvailable");
  return available >= 0 ? available : ProcFigureOrZero("/proc/meminfo", "MemFree");
}

sLONG8 VSystem::GetApplicationPhysicalMemSize() { return ProcFigureOrZero("/proc/self/status", "VmRSS"); }

sLONG8 VSystem::VirtualMemoryUsedSize() { return ProcFigureOrZero("/proc/self/status", "VmSize"); }

}  // namespace nexa
