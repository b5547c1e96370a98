#include "platform/fundus_ipc/VProcessLauncher.h"

#include <chrono>
#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace nexa {

namespace {

// Children left running by Detach, reaped when they have ended.
std::mutex gDetachedLock;
std::vector<pid_t> gDetached;

void ReapDetached() {
  std::lock_guard<std::mutex> lock(gDetachedLock);
  for (auto it = gDetached.begin(); it != gDetached.end();) {
    pid_t done = ::waitpid(*it, nullptr, WNOHANG);
    it = done == 0 ? it + 1 : gDetached.erase(it);
  }
}

int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// fork and exec by hand: posix_spawn cannot ask for a parent-death signal. Between the fork and
// the exec only async-signal-safe calls; a failed exec reports its errno through a pipe that
// closes on a successful one. Returns the errno of the failure, 0 on success.
int ForkWithDeathSignal(pid_t& pid, int deathSignal, const char* path, bool searchPath, char** argv, char** envp,
                        int in, int out, int err, const char* directory) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;
  pid_t parent = ::getpid();
  pid = ::fork();
  if (pid < 0) {
    int failure = errno;
    ::close(report[0]);
    ::close(report[1]);
    return failure;
  }
  if (pid == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, deathSignal);
    // The parent may have ended before the request took effect.
    if (::getppid() != parent) ::_exit(127);
    if ((in >= 0 && ::dup2(in, STDIN_FILENO) < 0) || (out >= 0 && ::dup2(out, STDOUT_FILENO) < 0) ||
        (err >= 0 && ::dup2(err, STDERR_FILENO) < 0) || (directory && ::chdir(directory) != 0)) {
      int failure = errno;
      (void)!::write(report[1], &failure, sizeof failure);
      ::_exit(127);
    }
    if (searchPath)
      ::execvpe(path, argv, envp);
    else
      ::execve(path, argv, envp);
    int failure = errno;
    (void)!::write(report[1], &failure, sizeof failure);
    ::_exit(127);
  }
  ::close(report[1]);
  int failure = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == ssize_t(sizeof failure)) {
    ::waitpid(pid, nullptr, 0);
    pid = -1;
    return failure;
  }
  return 0;
}

}  // namespace

VProcessLauncher::~VProcessLauncher() { Shutdown(true); }

bool VProcessLauncher::Start() {
  if (fBinaryPath.empty()) return false;
  ReapDetached();
  std::vector<std::string> environment;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string text = *entry;
    std::string name = text.substr(0, text.find('='));
    if (!fEnvironment.count(name)) environment.push_back(text);
  }
  for (const auto& [name, value] : fEnvironment) environment.push_back(name + "=" + value);
  std::vector<char*> argv{const_cast<char*>(fBinaryPath.c_str())};
  for (std::string& argument : fArguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  bool searchPath = fBinaryPath.find('/') == std::string::npos;
  if (fParentDeathSignal != 0) {
    if (ForkWithDeathSignal(pid, fParentDeathSignal, fBinaryPath.c_str(), searchPath, argv.data(), envp.data(),
                            fStandardInput, fStandardOutput, fStandardError,
                            fCurrentDirectory.empty() ? nullptr : fCurrentDirectory.c_str()) != 0)
      return false;
    fPid = pid;
    return true;
  }
  // Its own process group, so that ending it also ends the workers it starts.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (fStandardInput >= 0) posix_spawn_file_actions_adddup2(&actions, fStandardInput, STDIN_FILENO);
  if (fStandardOutput >= 0) posix_spawn_file_actions_adddup2(&actions, fStandardOutput, STDOUT_FILENO);
  if (fStandardError >= 0) posix_spawn_file_actions_adddup2(&actions, fStandardError, STDERR_FILENO);
  if (!fCurrentDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions, fCurrentDirectory.c_str());
  int failed = searchPath ? posix_spawnp(&pid, fBinaryPath.c_str(), &actions, &attributes, argv.data(), envp.data())
                          : posix_spawn(&pid, fBinaryPath.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) return false;
  fPid = pid;
  return true;
}

bool VProcessLauncher::IsRunning() {
  if (fPid <= 0) return false;
  int status = 0;
  pid_t done = ::waitpid(fPid, &status, WNOHANG);
  if (done == fPid || (done < 0 && errno == ECHILD)) {
    fPid = -1;
    return false;
  }
  return true;
}

bool VProcessLauncher::HasExited(int* outStatus) {
  if (fPid <= 0) return true;
  int status = 0;
  pid_t done = ::waitpid(fPid, &status, WNOHANG);
  if (done == 0) return false;
  if (outStatus) *outStatus = done == fPid ? DecodeStatus(status) : -1;
  fPid = -1;
  return true;
}

void VProcessLauncher::Detach() {
  if (fPid <= 0) return;
  std::lock_guard<std::mutex> lock(gDetachedLock);
  gDetached.push_back(fPid);
  fPid = -1;
}

std::vector<VString> VProcessLauncher::SplitCommandLine(const VString& line) {
  std::vector<VString> words;
  VString word;
  bool inWord = false;
  UniChar quote = 0;
  for (sLONG i = 0; i < line.GetLength(); ++i) {
    UniChar c = line[i];
    if (quote) {
      if (c == quote) {
        quote = 0;
      } else if (c == '\\' && quote == '"' && i + 1 < line.GetLength()) {
        word.AppendUniChar(line[++i]);
      } else {
        word.AppendUniChar(c);
      }
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (inWord) words.push_back(word);
      word.Clear();
      inWord = false;
    } else if (c == '"' || c == '\'') {
      quote = c;
      inWord = true;
    } else if (c == '\\' && i + 1 < line.GetLength()) {
      word.AppendUniChar(line[++i]);
      inWord = true;
    } else {
      word.AppendUniChar(c);
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

void VProcessLauncher::Shutdown(bool wait) {
  if (fPid <= 0) return;
  ::kill(-fPid, SIGTERM);
  // A FastCGI server ends its own workers on SIGTERM; give it a moment before insisting.
  for (int i = 0; i < 200; ++i) {
    int status = 0;
    pid_t done = ::waitpid(fPid, &status, WNOHANG);
    if (done == fPid || done < 0) {
      ::kill(-fPid, SIGKILL);  // workers that outlived their parent
      fPid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(-fPid, SIGKILL);
  if (wait) ::waitpid(fPid, nullptr, 0);
  fPid = -1;
}

bool LaunchDesktopOpener(const std::string& target, const std::string& program) {
  const char* chosen = program.empty() ? std::getenv("QZ_URL_OPENER") : program.c_str();
  VProcessLauncher launcher;
  launcher.SetBinaryPath(VString(chosen && *chosen ? chosen : "xdg-open"));
  launcher.AddArgument(VString(target.c_str()));
  if (!launcher.Start()) return false;
  launcher.Detach();
  return true;
}

}  // namespace nexa
