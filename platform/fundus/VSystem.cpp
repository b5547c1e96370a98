#include "platform/fundus/VSystem.h"

#include "platform/fundus/VString.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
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
uLONG VSystem::GetCoarseCurrentTicks() { return uLONG(gClock->GetCoarseMilliseconds() * 60 / 1000); }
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

namespace {

std::mutex gSystemSampleLock;
uLONG8 gLastMachineBusy = 0, gLastMachineTotal = 0;
uLONG8 gLastProgramTicks = 0, gLastProgramWallUs = 0;
uLONG8 gLastNetIn = 0, gLastNetOut = 0, gLastNetUs = 0;

// The jiffies of the whole machine: busy and total, from the first line of /proc/stat.
bool ReadMachineJiffies(uLONG8& busy, uLONG8& total) {
  std::ifstream in("/proc/stat");
  std::string cpu;
  if (!(in >> cpu) || cpu != "cpu") return false;
  uLONG8 value = 0;
  total = 0;
  uLONG8 idle = 0;
  for (int i = 0; i < 10 && (in >> value); ++i) {
    total += value;
    if (i == 3 || i == 4) idle += value;  // idle and waiting for input/output
  }
  busy = total - idle;
  return total > 0;
}

}  // namespace

void VSystem::GetOSVersionString(VString& out) {
  utsname names{};
  if (uname(&names) != 0) {
    out = "Linux";
    return;
  }
  out.FromUTF8(std::string(names.sysname) + " " + names.release + " " + names.machine);
}

void VSystem::GetProcessorTypeString(VString& out, bool withCount) {
  std::ifstream in("/proc/cpuinfo");
  std::string line, model;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) == 0) {
      size_t colon = line.find(':');
      if (colon != std::string::npos) model = line.substr(line.find_first_not_of(' ', colon + 1));
      break;
    }
  }
  if (model.empty()) model = "Processor";
  if (withCount) model += " x " + std::to_string(std::thread::hardware_concurrency());
  out.FromUTF8(model);
}

bool VSystem::AllowedToGetSystemInfo() { return ::access("/proc/stat", R_OK) == 0; }

bool VSystem::GetProcessorsPercentageUse(Real& outFraction) {
  uLONG8 busy = 0, total = 0;
  if (!ReadMachineJiffies(busy, total)) return false;
  std::lock_guard<std::mutex> lock(gSystemSampleLock);
  uLONG8 dBusy = busy - gLastMachineBusy, dTotal = total - gLastMachineTotal;
  gLastMachineBusy = busy;
  gLastMachineTotal = total;
  outFraction = dTotal ? Real(dBusy) / Real(dTotal) : 0.0;
  return true;
}

Real VSystem::GetApplicationProcessorsPercentageUse() {
  std::ifstream in("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  uLONG8 utime = 0, stime = 0;
  // After the name: state is field 3; utime and stime are fields 14 and 15.
  for (int index = 3; index <= 15 && (fields >> field); ++index) {
    if (index == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
    if (index == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
  }
  long hz = sysconf(_SC_CLK_TCK);
  unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
  uLONG8 ticks = utime + stime;
  uLONG8 nowUs = uLONG8(std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now().time_since_epoch()).count());
  std::lock_guard<std::mutex> lock(gSystemSampleLock);
  uLONG8 dTicks = ticks - gLastProgramTicks, dUs = nowUs - gLastProgramWallUs;
  bool first = gLastProgramWallUs == 0;
  gLastProgramTicks = ticks;
  gLastProgramWallUs = nowUs;
  if (first || dUs == 0 || hz <= 0) return 0.0;
  return std::min(1.0, (Real(dTicks) / Real(hz)) / (Real(dUs) / 1e6) / Real(cpus));
}

bool VSystem::GetInOutNetworkStats(std::vector<Real>& out) {
  std::ifstream in("/proc/net/dev");
  if (!in) return false;
  std::string line;
  uLONG8 received = 0, sent = 0;
  while (std::getline(in, line)) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    name.erase(0, name.find_first_not_of(' '));
    if (name == "lo") continue;
    std::istringstream fields(line.substr(colon + 1));
    uLONG8 value = 0;
    for (int i = 0; i < 9 && (fields >> value); ++i) {
      if (i == 0) received += value;
      if (i == 8) sent += value;
    }
  }
  uLONG8 nowUs = uLONG8(std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now().time_since_epoch()).count());
  std::lock_guard<std::mutex> lock(gSystemSampleLock);
  Real seconds = gLastNetUs ? Real(nowUs - gLastNetUs) / 1e6 : 0.0;
  out.clear();
  out.push_back(seconds > 0 ? Real(received - gLastNetIn) / seconds : 0.0);
  out.push_back(seconds > 0 ? Real(sent - gLastNetOut) / seconds : 0.0);
  gLastNetIn = received;
  gLastNetOut = sent;
  gLastNetUs = nowUs;
  return true;
}

void VSystem::GetHostIPs(std::vector<VString>& out) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return;
  std::vector<std::string> v4, v6;
  for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || !(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK)) continue;
    char text[INET6_ADDRSTRLEN] = {};
    if (entry->ifa_addr->sa_family == AF_INET) {
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof text);
      v4.emplace_back(text);
    } else if (entry->ifa_addr->sa_family == AF_INET6) {
      inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(entry->ifa_addr)->sin6_addr, text, sizeof text);
      v6.emplace_back(text);
    }
  }
  freeifaddrs(list);
  for (const std::string& address : v4) out.emplace_back(VString(address));
  for (const std::string& address : v6) out.emplace_back(VString(address));
}

bool VSystem::GetVolumeFreeSpace(const std::string& path, sLONG8& outFree, sLONG8& outTotal) {
  struct statvfs figures{};
  if (statvfs(path.empty() ? "." : path.c_str(), &figures) != 0) return false;
  outFree = sLONG8(figures.f_bavail) * sLONG8(figures.f_frsize);
  outTotal = sLONG8(figures.f_blocks) * sLONG8(figures.f_frsize);
  return true;
}

}  // namespace nexa
