#pragma once
#include <string>
#include <vector>

// What the program was asked to do on its command line.
struct QzCommandLine {
  enum class Action { Run, Help, Version, Error };
  Action action = Action::Run;
  std::string structurePath;
  std::string dataPath;
  bool serviceMode = false;  // -s: run under a service manager
  bool headless = true;
  std::string error;  // for Action::Error

  static QzCommandLine Parse(const std::vector<std::string>& args);
  static std::string Usage();
  static std::string VersionText();
};
