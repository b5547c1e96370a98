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
  // Descriptors the child gets as its standard input, output and error (-1: the parent's own).
  void SetStandardInput(int fd) { fStandardInput = fd; }
  void SetStandardOutput(int fd) { fStandardOutput = fd; }
  void SetStandardError(int fd) { fStandardError = fd; }
  // The child's current directory (empty: the parent's).
  void SetCurrentDirectory(const VString& path) { fCurrentDirectory = path.ToUTF8(); }
  // The signal the child gets when this program ends, however it ends (0: none). The kernel
  // sends it when the thread that started the child ends, so start such children from a thread
  // that lives as long as the program.
  void SetParentDeathSignal(int signal) { fParentDeathSignal = signal; }

  // Starts the child without waiting for it; false when it cannot be started. A binary path
  // without a slash is looked for in the PATH.
  bool Start();
  bool IsRunning();
  // Asks the child and its process group to end (SIGTERM), waits for it a moment, then kills it; with `wait` it is
  // reaped before this returns.
  void Shutdown(bool wait);
  pid_t GetPid() const { return fPid; }
  // Whether the child has ended, without waiting; its status then goes to outStatus: the exit
  // code, or 128 + the signal that ended it.
  bool HasExited(int* outStatus);
  // Lets the child run on after the launcher is gone; it is reaped by a later launch.
  void Detach();

  // A command line cut into its words: blanks separate them; double and single quotes keep
  // blanks in a word and are removed; a backslash outside single quotes keeps the next
  // character as it is. Nothing else is special: no shell reads it.
  static std::vector<VString> SplitCommandLine(const VString& line);

 private:
  std::string fBinaryPath;
  std::vector<std::string> fArguments;
  std::map<std::string, std::string> fEnvironment;
  int fStandardInput = -1;
  int fStandardOutput = -1;
  int fStandardError = -1;
  std::string fCurrentDirectory;
  int fParentDeathSignal = 0;
  pid_t fPid = -1;
};

// Starts the desktop's opener with the target (a URL or a path) as its one argument, never through a
// shell: the program given, else QZ_URL_OPENER, else xdg-open. It is not waited for: the desktop's
// program lives on by itself. False when it could not start.
bool LaunchDesktopOpener(const std::string& target, const std::string& program = std::string());

}  // namespace nexa
