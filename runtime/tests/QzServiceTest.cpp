#include "runtime/QzService.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/base/QzApplicationFlags.h"
#include "app/base/VQzCoreApplication.h"
#include "platform/win32/ServiceControl.h"

namespace fs = std::filesystem;

namespace {

fs::path MakeTempFolder() {
  char pattern[] = "/tmp/qz_service_XXXXXX";
  return ::mkdtemp(pattern) ? fs::path(pattern) : fs::path();
}

std::string Executable() { return fs::read_symlink("/proc/self/exe").string(); }

TEST(QzService, NamesOfTheServiceOfAStructureFile) {
  struct Case {
    const char* file;
    const char* name;
    const char* displayName;
  } cases[] = {
      {"/data/My Base.QZB", "QZS my base", "Qz Server: My Base"},
      {"/data/\xC3\x89lan.qzb", "QZS \xC3\xA9lan", "Qz Server: \xC3\x89lan"},
      {"Invoices", "QZS invoices", "Qz Server: Invoices"},
      {"/data/", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetServiceName(c.file), c.name) << c.file;
    EXPECT_EQ(GetServiceDisplayName(c.file), c.displayName) << c.file;
  }
}

TEST(QzService, CommandLineQuotesBothPaths) {
  std::string line = GetServiceCommandLine("/opt/q z/qzdeskrun", "/data/a \"b\\c\".QZB");
  EXPECT_EQ(line, R"("/opt/q z/qzdeskrun" -s "/data/a \"b\\c\".QZB")");
  struct Case {
    std::string commandLine;
    bool found;
    std::string path;
  } cases[] = {
      {line, true, "/opt/q z/qzdeskrun"},
      {R"(/opt/qz/qzdeskrun -s "/x.QZB")", true, "/opt/qz/qzdeskrun"},  // written unquoted by older versions
      {R"("/opt/qz/qzdes)", false, ""},
      {"/usr/bin/other --flag", false, ""},
  };
  for (const Case& c : cases) {
    std::string path;
    EXPECT_EQ(GetServiceExecutablePath(c.commandLine, &path), c.found) << c.commandLine;
    if (c.found) {
      EXPECT_EQ(path, c.path);
    }
  }
}

// The user's service manager, played by the test: records the commands and answers which units run.
class ServiceManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = MakeTempFolder();
    ASSERT_FALSE(folder.empty());
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    CheckServiceMode(false);
    win32::SetServiceManagerCommand([this](const std::vector<std::string>& args) {
      commands.push_back(args);
      if (args.size() == 3 && args[0] == "is-active") return running.count(args[2]) ? 0 : 3;
      return 0;
    });
  }
  void TearDown() override {
    win32::SetServiceManagerCommand(nullptr);
    fs::remove_all(folder);
  }
  fs::path UnitFile(const std::string& name) const {
    return folder / "systemd" / "user" / win32::GetServiceUnitName(name);
  }

  fs::path folder;
  std::vector<std::vector<std::string>> commands;
  std::set<std::string> running;
};

TEST_F(ServiceManagerTest, InstallWritesAUserUnitAndReplacesItsOwnStoppedService) {
  fs::path structure = folder / "Invoices.QZB";
  EXPECT_FALSE(IsServiceInstalled(structure));
  ASSERT_TRUE(InstallServiceForFile(structure));
  EXPECT_TRUE(fs::exists(folder / "systemd" / "user" / "QZS\\x20invoices.service"));
  win32::ServiceConfig config;
  ASSERT_EQ(win32::QueryServiceConfig("QZS invoices", &config), win32::ERROR_SUCCESS);
  EXPECT_EQ(config.displayName, "Qz Server: Invoices");
  EXPECT_EQ(config.commandLine, GetServiceCommandLine(Executable(), structure.string()));
  EXPECT_TRUE(IsServiceInstalled(structure));
  EXPECT_EQ(commands.back(), std::vector<std::string>{"daemon-reload"});

  // A service of another program is left alone; this program's stopped one is replaced.
  ASSERT_EQ(win32::CreateService({"QZS other", "Qz Server: other", R"("/usr/bin/elsewhere" -s "/o.QZB")"}),
            win32::ERROR_SUCCESS);
  ASSERT_TRUE(InstallServiceForFile(folder / "Orders.QZB"));
  EXPECT_FALSE(fs::exists(UnitFile("QZS invoices")));
  EXPECT_TRUE(fs::exists(UnitFile("QZS orders")));
  EXPECT_TRUE(fs::exists(UnitFile("QZS other")));
  EXPECT_EQ(CountServices(), 2);

  // While this program's service runs, nothing is installed.
  running.insert(win32::GetServiceUnitName("QZS orders"));
  EXPECT_EQ(InstallService("QZS payroll", "Qz Server: Payroll", "/p.QZB"), -2);
  EXPECT_FALSE(fs::exists(UnitFile("QZS payroll")));

  EXPECT_TRUE(UninstallServiceForFile(folder / "Orders.QZB"));
  EXPECT_FALSE(IsServiceInstalled(folder / "Orders.QZB"));
  EXPECT_TRUE(UninstallServiceForFile(folder / "Orders.QZB"));  // already gone counts as done
}

TEST_F(ServiceManagerTest, DeleteStoppedServicesKeepsRunningOnes) {
  for (const char* name : {"QZS a", "QZS b", "Other c"})
    ASSERT_EQ(win32::CreateService({name, name, R"("/x" -s "/y.QZB")"}), win32::ERROR_SUCCESS);
  running.insert(win32::GetServiceUnitName("QZS b"));
  EXPECT_TRUE(DeleteStoppedServices());
  EXPECT_FALSE(fs::exists(UnitFile("QZS a")));
  EXPECT_TRUE(fs::exists(UnitFile("QZS b")));
  EXPECT_TRUE(fs::exists(UnitFile("Other c")));
}

TEST(QzService, RestartMarkerIsInTheUserStateFolder) {
  setenv("XDG_STATE_HOME", "/tmp/qz-state", 1);
  fs::path marker;
  GetServiceRestartMarkerPath("/data/Invoices.QZB", &marker);
  EXPECT_EQ(marker, fs::path("/tmp/qz-state/Qz/Invoices_svcrestart.QzLink"));
}

class ServiceTestApplication : public VQzCoreApplication {
 public:
  // A quit lasts for the rest of a real run; here the next test shares the process.
  ~ServiceTestApplication() override { ApplicationQuitFlag = false; }
  void DoRun() override {}
};

// The manager's end of the notification socket.
struct NotifySocket {
  fs::path path;
  int fd = -1;
  explicit NotifySocket(const fs::path& folder) : path(folder / "notify") {
    fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fd = -1;
  }
  ~NotifySocket() {
    if (fd >= 0) ::close(fd);
  }
  std::vector<std::string> Drain() const {
    std::vector<std::string> messages;
    char buffer[256];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) messages.emplace_back(buffer, size_t(n));
    return messages;
  }
};

TEST(QzService, StopSignalQuitsTheApplicationOnItsOwnThread) {
  fs::path folder = MakeTempFolder();
  NotifySocket manager(folder);
  ASSERT_GE(manager.fd, 0);
  setenv("NOTIFY_SOCKET", manager.path.c_str(), 1);
  ServiceTestApplication app;
  VServiceMessageQueue controller;
  SetServiceController(&controller);

  ASSERT_EQ(CheckServiceMode(true), 0);
  ASSERT_TRUE(IsRunningAsService());
  ReportServiceRunning();
  std::thread::id executedOn;
  std::thread managerSide([] {
    HandleServiceControl(3);  // pause: answered with running
    HandleServiceControl(5);  // interrogate: the last state again
    ::kill(::getpid(), SIGTERM);
  });
  controller.ExecuteUntil([&] {
    executedOn = std::this_thread::get_id();
    return app.IsQuitRequested();
  });
  managerSide.join();
  EXPECT_TRUE(app.IsQuitRequested());
  EXPECT_EQ(executedOn, std::this_thread::get_id());
  controller.Close();
  ReportServiceStopped();
  SetServiceController(nullptr);

  std::vector<std::string> states = manager.Drain();
  std::vector<std::string> expected = {"STATUS=Starting", "READY=1\nSTATUS=Running", "READY=1\nSTATUS=Running",
                                       "READY=1\nSTATUS=Running", "STOPPING=1\nSTATUS=Stopping", "STATUS=Stopped"};
  EXPECT_EQ(states, expected);

  // The dispatcher is gone and SIGTERM has its default action again.
  struct sigaction action {};
  ::sigaction(SIGTERM, nullptr, &action);
  EXPECT_EQ(action.sa_handler, SIG_DFL);
  CheckServiceMode(false);
  EXPECT_FALSE(IsRunningAsService());
  EXPECT_TRUE(MayShowUserInterface());
  unsetenv("NOTIFY_SOCKET");
  fs::remove_all(folder);
}

TEST(QzService, ControlsRunInPlaceWithoutController) {
  ServiceTestApplication app;
  HandleServiceControl(4);
  EXPECT_FALSE(app.IsQuitRequested());
  HandleServiceControl(6);  // shutdown
  EXPECT_TRUE(app.IsQuitRequested());
}

TEST(QzService, ClosedControllerRefusesMessages) {
  VServiceMessageQueue controller;
  std::thread sender([&] {
    VServiceMessage message(2);
    EXPECT_FALSE(controller.SendTo(&message));
  });
  controller.Close();
  sender.join();
  VServiceMessage late(2);
  EXPECT_FALSE(controller.SendTo(&late));
}

}  // namespace
