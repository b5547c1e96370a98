#pragma once
// Scratch files of the targets that read files: a path of this process under the temporary
// folder, removed with all it holds when the run ends.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

inline std::vector<std::filesystem::path>& QzFuzzScratchPaths() {
  static std::vector<std::filesystem::path>* paths = new std::vector<std::filesystem::path>;
  return *paths;
}

inline void QzFuzzRemoveScratchPaths() {
  std::error_code ec;
  for (const std::filesystem::path& path : QzFuzzScratchPaths()) std::filesystem::remove_all(path, ec);
}

// "qz-fuzz-NAME-PID": the same path for every call with the name.
inline std::filesystem::path QzFuzzScratchPath(const std::string& name) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("qz-fuzz-" + name + "-" + std::to_string(::getpid()));
  std::vector<std::filesystem::path>& paths = QzFuzzScratchPaths();
  for (const std::filesystem::path& known : paths)
    if (known == path) return path;
  if (paths.empty()) std::atexit(QzFuzzRemoveScratchPaths);
  paths.push_back(path);
  return path;
}
