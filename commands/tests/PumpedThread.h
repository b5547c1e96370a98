#pragma once
// Work that waits on the scheduler, run on a plain thread while the test's own thread runs the
// scheduler's rounds.
#include <atomic>
#include <functional>
#include <thread>

inline void RunOnThreadWhilePumping(const std::function<void()>& work, const std::function<void()>& pump) {
  std::atomic<bool> done{false};
  std::thread thread([&] {
    work();
    done = true;
  });
  while (!done) pump();
  thread.join();
}
