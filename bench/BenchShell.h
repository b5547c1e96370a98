#pragma once
// Shell commands of the benchmarks that drive whole programs: a word quoted for the shell, a
// command run with its standard output captured, the best time of three runs, and the scratch
// folder and application a run starts from.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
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

// A new folder of its own under the temporary folder, named from PREFIX; empty (and said) when
// none can be made.
inline std::filesystem::path MakeBenchFolder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return {};
  }
  return pattern;
}

// Builds the application whose sources are SOURCE into STRUCTURE with QZBUILD; on failure prints
// qzbuild's output and removes FOLDER, the run's scratch folder.
inline bool BuildBenchApplication(const std::string& qzbuild, const std::string& source, const std::string& structure,
                                  const std::filesystem::path& folder) {
  std::string out;
  if (Capture(Quote(qzbuild) + " " + Quote(source) + " " + Quote(structure) + " 2>&1", out)) return true;
  std::fprintf(stderr, "qzbuild failed:\n%s", out.c_str());
  std::filesystem::remove_all(folder);
  return false;
}
