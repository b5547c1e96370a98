#pragma once
// Wall and CPU time of stretches of work, summed over the runs of a benchmark. On a shared
// machine the CPU time is the steadier figure to compare: waiting for a core counts in wall time
// only (waiting for the disk does too, which is why both are shown).
#include <time.h>

#include <chrono>

struct TimeSum {
  double wall = 0;
  double cpu = 0;
};

class StTimed {
 public:
  explicit StTimed(TimeSum& sum) : fSum(sum), fWall(std::chrono::steady_clock::now()), fCpu(ThreadSeconds()) {}
  ~StTimed() {
    fSum.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - fWall).count();
    fSum.cpu += ThreadSeconds() - fCpu;
  }
  StTimed(const StTimed&) = delete;
  StTimed& operator=(const StTimed&) = delete;

 private:
  static double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  }

  TimeSum& fSum;
  std::chrono::steady_clock::time_point fWall;
  double fCpu;
};
