#pragma once
// Shell commands of the benchmarks that drive whole programs: a word quoted for the shell, a
// command run with its standard output captured, and the best time of three runs.
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <string>

inline std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a shell command; its standard output, and whether it ended with status 0.
inline bool Capture(const std::string& command, std::string& out) {
  out.clear();
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return false;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  int status = ::pclose(pipe);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The best wall time of three runs of a command, in milliseconds; -1 when one fails.
inline double BestOfThree(const std::string& command, std::string& out) {
  double best = -1;
  for (int round = 0; round < 3; ++round) {
    const auto start = std::chrono::steady_clock::now();
    if (!Capture(command, out)) return -1;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (best < 0 || ms < best) best = ms;
  }
  return best;
}
