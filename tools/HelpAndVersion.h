#pragma once
// The tools' own two questions: --help (or -h) prints the usage and --version the version line,
// each alone on the command line, on standard output.
#include <iostream>
#include <string>

// True when the arguments asked one of them, answered.
inline bool AnswerHelpOrVersion(int argc, char** argv, const char* usage, const char* versionLine) {
  if (argc != 2) return false;
  const std::string asked = argv[1];
  if (asked == "--help" || asked == "-h") {
    std::cout << usage;
    return true;
  }
  if (asked == "--version") {
    std::cout << versionLine << "\n";
    return true;
  }
  return false;
}
