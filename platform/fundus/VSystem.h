#pragma once
#include <string>
#include <vector>

#include "platform/fundus/Kernel.h"

namespace nexa {

class VString;

// The one source of elapsed time. Tests install a VVirtualClock in its place.
class IClock {
 public:
  virtual ~IClock() = default;
  virtual uLONG8 GetMilliseconds() const = 0;  // monotonic, since an arbitrary origin
  virtual uLONG8 GetMicroseconds() const { return GetMilliseconds() * 1000; }
  // The same time read cheaply, a few milliseconds behind at most: for checks made very often
  // that only need to know when a slice of time has gone by.
  virtual uLONG8 GetCoarseMilliseconds() const { return GetMilliseconds(); }
};

class VSteadyClock final : public IClock {
 public:
  uLONG8 GetMilliseconds() const override;
  uLONG8 GetMicroseconds() const override;
  uLONG8 GetCoarseMilliseconds() const override;
};

class VVirtualClock final : public IClock {
 public:
  explicit VVirtualClock(uLONG8 startMs = 1000) : fNowUs(startMs * 1000) {}
  uLONG8 GetMilliseconds() const override { return fNowUs / 1000; }
  uLONG8 GetMicroseconds() const override { return fNowUs; }
  void AdvanceMilliseconds(uLONG8 ms) { fNowUs += ms * 1000; }
  // Rounded up, so that the tick count moves by exactly this many ticks.
  void AdvanceTicks(uLONG ticks) { fNowUs += (uLONG8(ticks) * 1000000 + 59) / 60; }

 private:
  uLONG8 fNowUs;
};

class VSystem {
 public:
  // Ticks of 1/60 second, wrapping at 32 bits.
  static uLONG GetCurrentTicks();
  // The same read cheaply, a few milliseconds behind at most.
  static uLONG GetCoarseCurrentTicks();
  // Milliseconds, wrapping at 32 bits.
  static uLONG GetTickCount();
  // The tick count read cheaply, a few milliseconds behind at most (IClock::GetCoarseMilliseconds).
  static uLONG GetCoarseTickCount();
  static uLONG8 GetMilliseconds();
  static uLONG8 GetMicroseconds();
  // Installs a clock (not owned); null restores the steady clock. Returns the previous one.
  static IClock* SetClock(IClock* clock);
  static IClock* GetClock();
  static void Sleep(sLONG milliseconds);
  // The machine's name, and the name of the user the program runs as.
  static void GetHostName(VString& out);
  static void GetLoginUserName(VString& out);
  // Memory figures in bytes (0 when the system does not tell): the machine's physical memory and
  // what of it is free, the program's resident memory, and the virtual memory in use.
  static sLONG8 GetPhysicalMemSize();
  static sLONG8 GetPhysicalFreeMemSize();
  static sLONG8 GetApplicationPhysicalMemSize();
  static sLONG8 VirtualMemoryUsedSize();
  // The system ("Linux 6.1.0 x86_64") and the processor ("Intel(R) ... x 8" with the count).
  static void GetOSVersionString(VString& out);
  static void GetProcessorTypeString(VString& out, bool withCount);
  // Whether the figures of the machine (memory, processors, network) can be read.
  static bool AllowedToGetSystemInfo();
  // Processor use as a fraction of the whole machine since the previous call (the first call
  // measures from the boot); false when /proc/stat cannot be read.
  static bool GetProcessorsPercentageUse(Real& outFraction);
  // The same for this program alone; negative when it cannot be measured.
  static Real GetApplicationProcessorsPercentageUse();
  // Bytes per second received and sent by the machine's interfaces (loopback left out) since
  // the previous call.
  static bool GetInOutNetworkStats(std::vector<Real>& out);
  // The addresses of the machine's interfaces that are up, IPv4 first, loopback left out.
  static void GetHostIPs(std::vector<VString>& out);
  // Free and total bytes of the volume holding the path.
  static bool GetVolumeFreeSpace(const std::string& path, sLONG8& outFree, sLONG8& outTotal);
};

// Installs a clock for the life of a scope.
class StClockInstaller {
 public:
  explicit StClockInstaller(IClock* clock) : fPrevious(VSystem::SetClock(clock)) {}
  ~StClockInstaller() { VSystem::SetClock(fPrevious); }
  StClockInstaller(const StClockInstaller&) = delete;
  StClockInstaller& operator=(const StClockInstaller&) = delete;

 private:
  IClock* fPrevious;
};

}  // namespace nexa
