#include "platform/fundus_ipc/VProcessLauncher.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

using nexa::VProcessLauncher;
using nexa::VString;

namespace {

std::vector<std::string> Split(const char* line) {
  std::vector<std::string> words;
  for (const VString& word : VProcessLauncher::SplitCommandLine(VString(line))) words.push_back(word.ToUTF8());
  return words;
}

struct SplitCase {
  const char* line;
  std::vector<std::string> words;
};

TEST(ProcessLauncherTest, SplitsCommandLinesAsWordsWithoutAShell) {
  const SplitCase cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"ls -l  /tmp", {"ls", "-l", "/tmp"}},
      {"echo \"; rm -rf /\"", {"echo", "; rm -rf /"}},
      {"echo 'a \"b\" c' d", {"echo", "a \"b\" c", "d"}},
      {"echo \"say \\\"hi\\\"\"", {"echo", "say \"hi\""}},
      {"echo 'back\\slash'", {"echo", "back\\slash"}},
      {"echo a\\ b c", {"echo", "a b", "c"}},
      {"echo \"\" ''", {"echo", "", ""}},
      {"echo x\"y z\"w", {"echo", "xy zw"}},
      {"echo $HOME `id` *", {"echo", "$HOME", "`id`", "*"}},
      {"echo \"unclosed quote", {"echo", "unclosed quote"}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(Split(c.line), c.words) << c.line;
}

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[256];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, size_t(n));
  return bytes;
}

int WaitExit(VProcessLauncher& launcher) {
  int status = -1;
  while (!launcher.HasExited(&status)) ::poll(nullptr, 0, 5);
  return status;
}

// Started plainly and started to end with its parent, a child behaves the same.
TEST(ProcessLauncherTest, RunsInADirectoryWithOutputAndExitCode) {
  for (int deathSignal : {0, SIGTERM}) {
    SCOPED_TRACE(deathSignal);
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    VProcessLauncher launcher;
    launcher.SetParentDeathSignal(deathSignal);
    launcher.SetBinaryPath(VString("sh"));  // found in the PATH
    launcher.AddArgument(VString("-c"));
    launcher.AddArgument(VString("pwd; echo \"$QZ_LAUNCH_TEST\"; exit 3"));
    launcher.SetEnvironmentVariables({{"QZ_LAUNCH_TEST", "one; two"}});
    launcher.SetCurrentDirectory(VString("/"));
    launcher.SetStandardOutput(out[1]);
    ASSERT_TRUE(launcher.Start());
    ::close(out[1]);
    EXPECT_EQ(ReadAll(out[0]), "/\none; two\n");
    ::close(out[0]);
    EXPECT_EQ(WaitExit(launcher), 3);
    EXPECT_FALSE(launcher.IsRunning());
  }
}

TEST(ProcessLauncherTest, AProgramThatCannotStartIsRefused) {
  for (int deathSignal : {0, SIGTERM}) {
    SCOPED_TRACE(deathSignal);
    VProcessLauncher launcher;
    launcher.SetParentDeathSignal(deathSignal);
    launcher.SetBinaryPath(VString("/no/such/program"));
    EXPECT_FALSE(launcher.Start());
    VProcessLauncher missingDirectory;
    missingDirectory.SetParentDeathSignal(deathSignal);
    missingDirectory.SetBinaryPath(VString("sh"));
    missingDirectory.SetCurrentDirectory(VString("/no/such/folder"));
    EXPECT_FALSE(missingDirectory.Start());
  }
  VProcessLauncher empty;
  EXPECT_FALSE(empty.Start());
}

// Whether a process is gone (or only a zombie waiting for its new parent to reap it).
bool ProcessIsGone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// A parent killed outright cannot end its children: the child asked for the signal itself.
TEST(ProcessLauncherTest, AChildAskedToEndWithItsParentEndsWhenTheParentIsKilled) {
  for (int deathSignal : {SIGTERM, 0}) {
    SCOPED_TRACE(deathSignal);
    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    pid_t parent = ::fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
      auto* launcher = new VProcessLauncher();  // never destroyed: its parent is killed
      launcher->SetParentDeathSignal(deathSignal);
      launcher->SetBinaryPath(VString("sleep"));
      launcher->AddArgument(VString("30"));
      pid_t child = launcher->Start() ? launcher->GetPid() : -1;
      (void)!::write(report[1], &child, sizeof child);
      ::pause();
      ::_exit(0);
    }
    ::close(report[1]);
    pid_t child = -1;
    ASSERT_EQ(::read(report[0], &child, sizeof child), ssize_t(sizeof child));
    ::close(report[0]);
    ASSERT_GT(child, 0);
    ::kill(parent, SIGKILL);
    ::waitpid(parent, nullptr, 0);
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
      gone = ProcessIsGone(child);
      if (!gone) ::poll(nullptr, 0, 10);
    }
    EXPECT_EQ(gone, deathSignal != 0);
    if (!gone) ::kill(child, SIGKILL);
  }
}

TEST(ProcessLauncherTest, ADetachedProgramRunsOnAfterItsLauncher) {
  int out[2], in[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
  {
    VProcessLauncher launcher;
    launcher.SetBinaryPath(VString("sh"));
    launcher.AddArgument(VString("-c"));
    launcher.AddArgument(VString("read line; echo \"got $line\""));
    launcher.SetStandardInput(in[0]);
    launcher.SetStandardOutput(out[1]);
    ASSERT_TRUE(launcher.Start());
    launcher.Detach();
  }
  ::close(in[0]);
  // The launcher is gone before the program has its input: it must still be running.
  ASSERT_EQ(::write(in[1], "late\n", 5), 5);
  ::close(in[1]);
  ::close(out[1]);
  EXPECT_EQ(ReadAll(out[0]), "got late\n");
  ::close(out[0]);
}

}  // namespace
