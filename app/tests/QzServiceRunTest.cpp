#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "database/DatabaseFileHelpers.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const fs::path kProgram = fs::path(QZ_BINARY_DIR) / "bin" / "qzdeskrun";

// The program started as a service manager starts it: in the foreground, its state expected on a
// notification socket, its output collected.
struct ServiceProcess {
  fs::path folder;
  int notify = -1;
  int output = -1;
  pid_t pid = -1;

  explicit ServiceProcess(const std::vector<std::string>& arguments) {
    char pattern[] = "/tmp/qz_service_run_XXXXXX";
    if (!::mkdtemp(pattern)) return;
    folder = pattern;
    CreateStructureFromDefinition((folder / "Base.QZB").string(), std::string());
    fs::path socketPath = folder / "notify";
    notify = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    if (::bind(notify, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;

    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "NOTIFY_SOCKET=", 14) != 0 && std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0)
        environment.emplace_back(*e);
    environment.push_back("NOTIFY_SOCKET=" + socketPath.string());
    environment.push_back("XDG_CONFIG_HOME=" + folder.string());
    std::vector<std::string> words{kProgram.string()};
    for (const std::string& a : arguments) words.push_back(a == "STRUCTURE" ? (folder / "Base.QZB").string() : a);
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(w.data());
    for (std::string& e : environment) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    output = pipe[0];
  }

  ~ServiceProcess() {
    if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (notify >= 0) ::close(notify);
    if (output >= 0) ::close(output);
    if (!folder.empty()) fs::remove_all(folder);
  }

  // The next state message, waiting for it (a minute at most, should the program hang).
  std::string NextState() const {
    timeval limit{60, 0};
    ::setsockopt(notify, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char buffer[256];
    ssize_t n = ::recv(notify, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
  }

  // Waits for the end; the exit status, or -1 when ended by a signal.
  int Wait(std::string* text) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
    char buffer[512];
    for (ssize_t n; (n = ::read(output, buffer, sizeof buffer)) > 0;) text->append(buffer, size_t(n));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST(QzServiceRun, StopSignalEndsTheRunThroughTheOrderedQuit) {
  for (int signal : {SIGTERM, SIGINT}) {
    ServiceProcess service({"-s", "STRUCTURE"});
    ASSERT_GT(service.pid, 0);
    EXPECT_EQ(service.NextState(), "STATUS=Starting");
    ASSERT_EQ(service.NextState(), "READY=1\nSTATUS=Running");
    EXPECT_EQ(::waitpid(service.pid, nullptr, WNOHANG), 0);  // running, as a service does, until stopped

    ASSERT_EQ(::kill(service.pid, signal), 0);
    EXPECT_EQ(service.NextState(), "STOPPING=1\nSTATUS=Stopping");
    EXPECT_EQ(service.NextState(), "STATUS=Stopped");
    std::string text;
    EXPECT_EQ(service.Wait(&text), 0) << strsignal(signal);
    std::string expected = "qzdeskrun: running as a service until the service manager stops it\n"
                           "qzdeskrun: stop requested by the service manager; quitting\n"
                           "qzdeskrun: service stopped\n";
    EXPECT_EQ(text, expected) << strsignal(signal);
  }
}

TEST(QzServiceRun, ServiceThatCannotOpenItsStructureStopsAtOnce) {
  ServiceProcess service({"-s", "/no/such.QZB"});
  ASSERT_GT(service.pid, 0);
  std::string text;
  EXPECT_EQ(service.Wait(&text), 1);
  EXPECT_EQ(text, "qzdeskrun: service stopped\n");
  EXPECT_EQ(service.NextState(), "STATUS=Starting");
  EXPECT_EQ(service.NextState(), "STATUS=Stopped");
}

TEST(QzServiceRun, WithoutServiceModeTheRunEndsByItself) {
  ServiceProcess run({"STRUCTURE"});
  ASSERT_GT(run.pid, 0);
  std::string text;
  EXPECT_EQ(run.Wait(&text), 0);
  EXPECT_EQ(text, "");  // standard output is the application's: the banner goes to standard error
}

}  // namespace
