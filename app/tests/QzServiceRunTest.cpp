#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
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
const fs::path kBuilder = fs::path(QZ_BINARY_DIR) / "bin" / "qzbuild";

// What a run needs beyond a bare structure: its users (a users.xml, and the structure built from
// it by qzbuild), files beside it (FOLDER/ in an argument names that folder), more environment,
// and standard error in the output.
struct ServiceSetup {
  std::string users;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> environment;
  bool withErrors = false;
};

// The program started as a service manager starts it: in the foreground, its state expected on a
// notification socket, its output collected.
struct ServiceProcess {
  fs::path folder;
  int notify = -1;
  int output = -1;
  pid_t pid = -1;

  explicit ServiceProcess(const std::vector<std::string>& arguments, const ServiceSetup& setup = {}) {
    char pattern[] = "/tmp/qz_service_run_XXXXXX";
    if (!::mkdtemp(pattern)) return;
    folder = pattern;
    if (setup.users.empty()) {
      CreateStructureFromDefinition((folder / "Base.QZB").string(), std::string());
    } else {
      fs::create_directories(folder / "source");
      std::ofstream(folder / "source" / "structure.xml")
          << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<base>\n<table name=\"T\"><field name=\"a\" type=\"4\"/></table>\n</base>\n";
      std::ofstream(folder / "source" / "users.xml") << setup.users;
      const std::string build = "'" + kBuilder.string() + "' '" + (folder / "source").string() + "' '" +
                                (folder / "Base.QZB").string() + "' >/dev/null 2>&1";
      if (std::system(build.c_str()) != 0) return;
    }
    for (const auto& [name, text] : setup.files) std::ofstream(folder / name) << text;
    fs::path socketPath = folder / "notify";
    notify = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    if (::bind(notify, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;

    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "NOTIFY_SOCKET=", 14) != 0 && std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0 &&
          std::strncmp(*e, "QZ_PASSWORD=", 12) != 0)
        environment.emplace_back(*e);
    environment.push_back("NOTIFY_SOCKET=" + socketPath.string());
    environment.push_back("XDG_CONFIG_HOME=" + folder.string());
    environment.insert(environment.end(), setup.environment.begin(), setup.environment.end());
    std::vector<std::string> words{kProgram.string()};
    for (const std::string& a : arguments)
      words.push_back(a == "STRUCTURE"              ? (folder / "Base.QZB").string()
                      : a.rfind("FOLDER/", 0) == 0 ? (folder / a.substr(7)).string()
                                                    : a);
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
    if (setup.withErrors) posix_spawn_file_actions_adddup2(&actions, pipe[1], 2);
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

// A service has nobody at a login dialog: a structure whose Designer has a password opens as
// --user with the password of --password-file or QZ_PASSWORD, and one that cannot log in says why.
TEST(QzServiceRun, AServiceOfADatabaseWithPasswordsLogsInAsTheUserGivenOrSaysWhyItCannot) {
  const ServiceSetup users{"<users>\n<user name=\"Designer\" password=\"s3cret\"/>\n</users>\n",
                           {{"right", "s3cret\n"}, {"wrong", "guess\n"}},
                           {},
                           true};
  const std::string nobody = "qzdeskrun: the database's users have passwords and nobody is there to answer the login "
                             "dialog: a service (-s) or a run without a display logs in as --user NAME, the password "
                             "read from --password-file FILE or QZ_PASSWORD, or by the database's shortcut\n";
  const std::string refused = "qzdeskrun: the user \"Designer\" and the password given do not log in\n";
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::string said;  // empty: the service runs
  } cases[] = {
      {{"-s", "STRUCTURE"}, {}, nobody},
      {{"-s", "--user", "Designer", "--password-file", "FOLDER/wrong", "STRUCTURE"}, {}, refused},
      {{"-s", "--user", "Designer", "STRUCTURE"}, {}, "qzdeskrun: the user \"Designer\" was given no password: it is read from --password-file FILE or QZ_PASSWORD\n"},
      {{"-s", "--user", "Designer", "--password-file", "FOLDER/right", "STRUCTURE"}, {}, ""},
      {{"-s", "--user", "Designer", "STRUCTURE"}, {"QZ_PASSWORD=s3cret"}, ""},
  };
  for (const auto& c : cases) {
    ServiceSetup setup = users;
    setup.environment = c.environment;
    ServiceProcess service(c.arguments, setup);
    ASSERT_GT(service.pid, 0);
    SCOPED_TRACE(c.arguments[c.arguments.size() - 2] + " " + (c.environment.empty() ? "" : c.environment[0]));
    EXPECT_EQ(service.NextState(), "STATUS=Starting");
    std::string text;
    if (c.said.empty()) {
      ASSERT_EQ(service.NextState(), "READY=1\nSTATUS=Running");
      ASSERT_EQ(::kill(service.pid, SIGTERM), 0);
      EXPECT_EQ(service.Wait(&text), 0) << text;
      EXPECT_EQ(text.find("could not be opened"), std::string::npos) << text;
    } else {
      EXPECT_EQ(service.Wait(&text), 1) << text;
      EXPECT_NE(text.find(c.said), std::string::npos) << text;
      EXPECT_NE(text.find("qzdeskrun: the database \"" + (service.folder / "Base.QZB").string() + "\" could not be opened\n"),
                std::string::npos)
          << text;
    }
  }
  // The password file named but not there: nothing opens.
  ServiceProcess missing({"-s", "--user", "Designer", "--password-file", "FOLDER/none", "STRUCTURE"}, users);
  ASSERT_GT(missing.pid, 0);
  std::string text;
  EXPECT_EQ(missing.Wait(&text), 2) << text;
  EXPECT_NE(text.find("qzdeskrun: cannot read the password file " + (missing.folder / "none").string() + "\n"),
            std::string::npos)
      << text;
}

}  // namespace
