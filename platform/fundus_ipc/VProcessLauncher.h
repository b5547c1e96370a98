#pragma once
// Starts a program as a child process with its own arguments and environment, tells whether it
// still runs and ends it. A launcher ends its child when it is destroyed, so no child outlives
// its owner.
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/fundus/VString.h"

namespace nexa {

class VProcessLauncher {
 public:
  VProcessLauncher() = default;
  virtual ~VProcessLauncher();
  VProcessLauncher(const VProcessLauncher&) = delete;
  VProcessLauncher& operator=(const VProcessLauncher&) = delete;

  void SetBinaryPath(const VString& path) { fBinaryPath = path.ToUTF8(); }
  void ClearArguments() { fArguments.clear(); }
  void AddArgument(const VString& argument) { fArguments.push_back(argument.ToUTF8()); }
  // Added to the inherited environment, replacing variables of the same name.
  void SetEnvironmentVariables(const std::map<std::string, std::string>& variables) { fEnvironment = variables; }
  // A descriptor the child gets as its standard input (-1: the parent's own).
  void SetStandardInput(int fd) { fStandardInput = fd; }

  // Starts the child without waiting for it; false when it cannot be started.
  bool Start();
  bool IsRunning();
  // Asks the child and its process group to end (SIGTERM), waits for it a moment, then kills it; with `wait` it is
  // reaped before this returns.
  void Shutdown(bool wait);
  pid_t GetPid() const { return fPid; }

 private:
  std::string fBinaryPath;
  std::vector<std::string> fArguments;
  std::map<std::string, std::string> fEnvironment;
  int fStandardInput = -1;
  pid_t fPid = -1;
};

}  // namespace nexa
