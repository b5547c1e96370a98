#include "app/QzCommandLine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using Action = QzCommandLine::Action;

TEST(QzCommandLine, ParsesFilesAndOptions) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    std::string structure, data;
    bool service;
  } cases[] = {
      {{}, Action::Run, "", "", false},
      {{"a.QZB"}, Action::Run, "a.QZB", "", false},
      {{"a.QZB", "b.QZD"}, Action::Run, "a.QZB", "b.QZD", false},
      {{"--data", "b.QZD", "a.QZB"}, Action::Run, "a.QZB", "b.QZD", false},
      {{"--data=b.QZD", "a.QZB"}, Action::Run, "a.QZB", "b.QZD", false},
      {{"-s", "a.QZB"}, Action::Run, "a.QZB", "", true},
      {{"--version", "a.QZB"}, Action::Version, "", "", false},
      {{"--help"}, Action::Help, "", "", false},
      {{"-sx"}, Action::Error, "", "", false},  // only the exact -s means service mode
      {{"-silent", "a.QZB"}, Action::Error, "", "", false},
      {{"a.QZB", "-s"}, Action::Run, "a.QZB", "", true},
      {{"--data"}, Action::Error, "", "", false},
      {{"a", "b", "c"}, Action::Error, "", "", false},
      {{"--data", "x", "a", "b"}, Action::Error, "", "", false},
  };
  for (const Case& c : cases) {
    QzCommandLine cl = QzCommandLine::Parse(c.args);
    EXPECT_EQ(cl.action, c.action) << ::testing::PrintToString(c.args);
    if (c.action != Action::Run) continue;
    EXPECT_EQ(cl.structurePath, c.structure);
    EXPECT_EQ(cl.dataPath, c.data);
    EXPECT_EQ(cl.serviceMode, c.service);
  }
}

// The center's page is chosen only with the center: alone it would be ignored without a word.
TEST(QzCommandLine, APageNeedsTheMaintenanceCenter) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    int page;
  } cases[] = {
      {{"--maintenance", "--page", "7", "a.QZB"}, Action::Run, 7},
      {{"--page=3", "a.QZB", "--maintenance"}, Action::Run, 3},
      {{"--maintenance", "a.QZB"}, Action::Run, 0},
      {{"--page", "7", "a.QZB"}, Action::Error, 0},
      {{"--maintenance", "--page=9", "a.QZB"}, Action::Error, 0},
  };
  for (const Case& c : cases) {
    const QzCommandLine cl = QzCommandLine::Parse(c.args);
    EXPECT_EQ(cl.action, c.action) << ::testing::PrintToString(c.args) << " " << cl.error;
    if (c.action == Action::Run) {
      EXPECT_EQ(cl.maintenancePage, c.page);
    }
  }
  EXPECT_EQ(QzCommandLine::Parse({"--page", "7", "a.QZB"}).error,
            "--page chooses the maintenance center's page: it needs --maintenance");
}

TEST(QzCommandLine, DisplaySnapshotsAndEvents) {
  struct Case {
    std::vector<std::string> args;
    const char* environment;  // QZ_DISPLAY, null for none
    Action action;
    std::string display, snapshots, events;
  } cases[] = {
      {{"a.QZB"}, nullptr, Action::Run, "auto", "", ""},
      {{"--headless", "a.QZB"}, nullptr, Action::Run, "headless", "", ""},
      {{"--x11", "a.QZB"}, nullptr, Action::Run, "x11", "", ""},
      {{"--display=x11", "a.QZB"}, "headless", Action::Run, "x11", "", ""},
      {{"--display", "headless", "a.QZB"}, nullptr, Action::Run, "headless", "", ""},
      {{"a.QZB"}, "x11", Action::Run, "x11", "", ""},
      {{"--headless", "a.QZB"}, "x11", Action::Run, "headless", "", ""},
      {{"--display=wayland", "a.QZB"}, nullptr, Action::Error, "", "", ""},
      {{"a.QZB"}, "nonsense", Action::Error, "", "", ""},
      {{"--display"}, nullptr, Action::Error, "", "", ""},
      {{"--display=", "a.QZB"}, nullptr, Action::Error, "", "", ""},
      {{"--snapshots", "out", "--events=play.txt", "a.QZB"}, nullptr, Action::Run, "auto", "out", "play.txt"},
      {{"--snapshots=out", "--events", "play.txt", "a.QZB"}, nullptr, Action::Run, "auto", "out", "play.txt"},
      {{"a.QZB", "--events"}, nullptr, Action::Error, "", "", ""},
  };
  for (const Case& c : cases) {
    if (c.environment)
      ::setenv("QZ_DISPLAY", c.environment, 1);
    else
      ::unsetenv("QZ_DISPLAY");
    QzCommandLine cl = QzCommandLine::Parse(c.args);
    EXPECT_EQ(cl.action, c.action) << ::testing::PrintToString(c.args) << " " << cl.error;
    if (c.action != Action::Run) continue;
    EXPECT_EQ(cl.display, c.display) << ::testing::PrintToString(c.args);
    EXPECT_EQ(cl.snapshotsFolder, c.snapshots);
    EXPECT_EQ(cl.eventsFile, c.events);
  }
  ::unsetenv("QZ_DISPLAY");
  EXPECT_EQ(QzCommandLine::Parse({"--display=wayland"}).error,
            "the display \"wayland\" is none of auto, headless and x11 (--display, QZ_DISPLAY)");
}

TEST(QzCommandLine, ClientAndServerOptions) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    std::string address, user, pin;
    int port;
    bool tls;
    int idle;
  } cases[] = {
      {{"--connect", "^127.0.0.1:4000", "--user", "Ada", "--pin", "ab12"}, Action::Run, "^127.0.0.1:4000", "Ada",
       "ab12", -1, true, 1800},
      {{"--connect=host", "--user=Ada", "--password-file", "pw", "--remote-script", "s.txt"}, Action::Run, "host",
       "Ada", "", -1, true, 1800},
      // A client runs the served structure's methods on the server's data: a data file of its own
      // makes no sense.
      {{"--connect", "host", "a.QZB"}, Action::Run, "host", "", "", -1, true, 1800},
      {{"--connect", "host", "a.QZB", "a.QZD"}, Action::Error, "", "", "", -1, true, 1800},
      {{"--connect", "host", "a.QZB", "--data", "a.QZD"}, Action::Error, "", "", "", -1, true, 1800},
      {{"--data=a.QZD", "--server", "host"}, Action::Error, "", "", "", -1, true, 1800},
      {{"--connect-dialog", "a.QZB", "--data", "a.QZD"}, Action::Error, "", "", "", -1, true, 1800},
      {{"--connect"}, Action::Error, "", "", "", -1, true, 1800},
      {{"a.QZB", "--port", "0", "--no-tls", "--idle-timeout", "5"}, Action::Run, "", "", "", 0, false, 5},
      {{"a.QZB", "--port=19813"}, Action::Run, "", "", "", 19813, true, 1800},
      {{"a.QZB", "--port", "65536"}, Action::Error, "", "", "", -1, true, 1800},
      {{"a.QZB", "--port", "12ab"}, Action::Error, "", "", "", -1, true, 1800},
      {{"a.QZB", "--idle-timeout", "0"}, Action::Error, "", "", "", -1, true, 1800},
      {{"a.QZB", "--peer", "10.0.0.*"}, Action::Error, "", "", "", -1, true, 1800},
      {{"--server", "db.example:19900", "--user", "Ada"}, Action::Run, "db.example:19900", "Ada", "", -1, true, 1800},
      {{"--server", "host", "a.QZB"}, Action::Run, "host", "", "", -1, true, 1800},
      {{"--discover", "--discovery-port", "0"}, Action::Error, "", "", "", -1, true, 1800},
  };
  for (const Case& c : cases) {
    QzCommandLine cl = QzCommandLine::Parse(c.args);
    EXPECT_EQ(cl.action, c.action) << ::testing::PrintToString(c.args);
    if (c.action != Action::Run) continue;
    EXPECT_EQ(cl.connectAddress, c.address);
    EXPECT_EQ(cl.userName, c.user);
    EXPECT_EQ(cl.pinnedFingerprint, c.pin);
    EXPECT_EQ(cl.serverPort, c.port);
    EXPECT_EQ(cl.serverTLS, c.tls);
    EXPECT_EQ(cl.idleTimeoutSeconds, c.idle);
  }
  QzCommandLine discovery =
      QzCommandLine::Parse({"--discover", "--discovery-port", "4000", "--discovery-interface", "127.0.0.1"});
  EXPECT_TRUE(discovery.discover);
  EXPECT_EQ(discovery.discoveryPort, 4000);
  EXPECT_EQ(discovery.discoveryInterface, "127.0.0.1");
  EXPECT_FALSE(QzCommandLine::Parse({"a.QZB", "--no-publish"}).publish);
  QzCommandLine rules = QzCommandLine::Parse({"a.QZB", "--peer", "+127.0.0.*", "--peer=-10.*"});
  EXPECT_EQ(rules.peerRules, (std::vector<std::string>{"+127.0.0.*", "-10.*"}));
  EXPECT_EQ(QzCommandLine::Parse({"a.QZB", "--transport=legacy"}).transport, "legacy");
  EXPECT_EQ(QzCommandLine::Parse({"--connect", "h", "--transport", "endpoint"}).transport, "endpoint");
  EXPECT_EQ(QzCommandLine::Parse({"a.QZB"}).transport, "");
  EXPECT_EQ(QzCommandLine::Parse({"a.QZB", "--transport", "udp"}).action, Action::Error);
}

// The design editors need the design mode, but the Web Services wizard asks for it by itself.
TEST(QzCommandLine, ADesignEditorNeedsTheDesignModeButTheWizardImpliesIt) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    const char* editor;
  } cases[] = {
      {{"--web-services-wizard", "a.QZB"}, Action::Run, "web-services-wizard"},
      {{"--design", "--web-services-wizard", "a.QZB"}, Action::Run, "web-services-wizard"},
      {{"--design", "a.QZB"}, Action::Run, ""},
      {{"--compiler", "a.QZB"}, Action::Error, ""},
  };
  for (const Case& c : cases) {
    const QzCommandLine cl = QzCommandLine::Parse(c.args);
    EXPECT_EQ(cl.action, c.action) << ::testing::PrintToString(c.args) << " " << cl.error;
    if (c.action != Action::Run) continue;
    EXPECT_TRUE(cl.design) << ::testing::PrintToString(c.args);
    EXPECT_EQ(cl.designEditor, c.editor);
  }
  EXPECT_EQ(QzCommandLine::Parse({"--compiler", "a.QZB"}).error, "--compiler opens a design editor: it needs --design");
}

// --build names the source folder of the structure to build before opening it, and needs that
// structure file.
TEST(QzCommandLine, BuildNeedsTheStructureItBuilds) {
  QzCommandLine cl = QzCommandLine::Parse({"--build", "src", "app/Test.QZB"});
  EXPECT_EQ(cl.action, Action::Run);
  EXPECT_EQ(cl.buildSource, "src");
  EXPECT_EQ(cl.structurePath, "app/Test.QZB");
  EXPECT_EQ(QzCommandLine::Parse({"--build=src", "--design", "--compile", "a.QZB"}).buildSource, "src");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--build", "src"}, {"--build"}, {"--build=", "a.QZB"}}) {
    cl = QzCommandLine::Parse(args);
    EXPECT_EQ(cl.action, Action::Error) << ::testing::PrintToString(args);
    EXPECT_NE(cl.error.find("--build"), std::string::npos) << cl.error;
  }
}

// A compilation takes several structure files, compiled in turn; each --build builds the structure
// named after it. Elsewhere a second file is the data file.
TEST(QzCommandLine, ACompilationTakesSeveralStructuresEachBuiltFromTheSourceBeforeIt) {
  using Compilations = std::vector<std::pair<std::string, std::string>>;  // source, structure
  struct Case {
    std::vector<std::string> args;
    std::string structure, source, data;
    Compilations next;
  } cases[] = {
      {{"--design", "--compile", "a.QZB", "b.QZB", "c.QZB"}, "a.QZB", "", "", {{"", "b.QZB"}, {"", "c.QZB"}}},
      {{"--design", "--compile", "--build", "s1", "a.QZB", "b.QZB", "--build=s3", "c.QZB"},
       "a.QZB", "s1", "", {{"", "b.QZB"}, {"s3", "c.QZB"}}},
      {{"--design", "a.QZB", "--compile", "--build", "s2", "--", "b.QZB"}, "a.QZB", "", "", {{"s2", "b.QZB"}}},
      // One structure keeps its --build wherever it stands, and a second file stays its data file.
      {{"--design", "--compile", "a.QZB", "--build", "s1"}, "a.QZB", "s1", "", {}},
      {{"--design", "a.QZB", "b.QZD"}, "a.QZB", "", "b.QZD", {}},
      {{"--design", "--compile", "a.QZB", "b.QZD"}, "a.QZB", "", "b.QZD", {}},
      {{"--design", "--compile", "--build", "s1", "a.QZB", "data/b.qzd"}, "a.QZB", "s1", "data/b.qzd", {}},
      // Only a data file's name makes the second file data: a structure beside it is compiled too.
      {{"--design", "--compile", "a.QZB", "b.QZD.d/b.QZB"}, "a.QZB", "", "", {{"", "b.QZD.d/b.QZB"}}},
      {{"--build", "s1", "a.QZB", "b.QZD"}, "a.QZB", "s1", "b.QZD", {}},
  };
  for (const Case& c : cases) {
    const QzCommandLine cl = QzCommandLine::Parse(c.args);
    ASSERT_EQ(cl.action, Action::Run) << ::testing::PrintToString(c.args) << " " << cl.error;
    EXPECT_EQ(cl.structurePath, c.structure) << ::testing::PrintToString(c.args);
    EXPECT_EQ(cl.buildSource, c.source) << ::testing::PrintToString(c.args);
    EXPECT_EQ(cl.dataPath, c.data) << ::testing::PrintToString(c.args);
    Compilations next;
    for (const QzCommandLine::Compilation& n : cl.nextCompilations) next.emplace_back(n.buildSource, n.structurePath);
    EXPECT_EQ(next, c.next) << ::testing::PrintToString(c.args);
  }
  struct Refused {
    std::vector<std::string> args;
    const char* error;
  } refused[] = {
      {{"--design", "--compile", "a.QZB", "b.QZB", "--build", "s"}, "--build needs the structure file to build after it"},
      {{"--design", "--compile", "--data", "d.QZD", "a.QZB", "b.QZB"},
       "the data file goes with one structure file: give one to compile with it"},
      {{"--design", "a.QZB", "b.QZB", "c.QZB"}, "too many files: give a structure file and at most one data file"},
      {{"--design", "--compile", "a.QZB", "b.QZB", "c.QZD"},
       "the data file goes with one structure file: give one to compile with it"},
  };
  for (const Refused& r : refused) {
    const QzCommandLine cl = QzCommandLine::Parse(r.args);
    EXPECT_EQ(cl.action, Action::Error) << ::testing::PrintToString(r.args);
    EXPECT_EQ(cl.error, r.error) << ::testing::PrintToString(r.args);
  }
}

// qzserver's help names every option the server takes, and the parser takes each of them.
TEST(QzCommandLine, TheServersHelpListsEveryOptionItTakes) {
  const std::string help = QzCommandLine::ServerUsage();
  struct Case {
    const char* option;
    std::vector<std::string> args;
  } cases[] = {
      {"--data", {"a.QZB", "--data", "a.QZD"}},       {"--port", {"a.QZB", "--port", "0"}},
      {"--address", {"a.QZB", "--address", "127.0.0.1"}}, {"--peer", {"a.QZB", "--peer", "+127.*"}},
      {"--no-tls", {"a.QZB", "--no-tls"}},             {"--transport", {"a.QZB", "--transport", "legacy"}},
      {"--idle-timeout", {"a.QZB", "--idle-timeout", "60"}}, {"--request-log", {"a.QZB", "--request-log", "1"}},
      {"--no-publish", {"a.QZB", "--no-publish"}},     {"--discovery-port", {"a.QZB", "--discovery-port", "19813"}},
      {"--web", {"a.QZB", "--web", "8080"}},           {"--display", {"a.QZB", "--display", "x11"}},
      {"--events", {"a.QZB", "--events", "e.events"}}, {"--snapshots", {"a.QZB", "--snapshots", "shots"}},
      {"--sign-update", {"a.QZB", "--sign-update"}},   {"--offer-update", {"a.QZB", "--offer-update", "client"}},
      {"--version", {"--version"}},                    {"--help", {"--help"}},
  };
  for (const Case& c : cases) {
    EXPECT_NE(help.find(std::string("  ") + c.option + " "), std::string::npos) << c.option;
    EXPECT_NE(QzCommandLine::Parse(c.args).action, QzCommandLine::Action::Error) << c.option;
  }
}

// A password file others can read is still read, with a warning that names it and its mode.
TEST(QzCommandLine, APasswordFileOthersCanReadIsWarnedOf) {
  char folder[] = "/tmp/qz-password-file-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/pw";
  {
    std::ofstream(path) << "secret\n";
  }
  QzCommandLine cl;
  cl.passwordFile = path;
  for (const auto& [mode, warned] : std::vector<std::pair<mode_t, bool>>{{0600, false}, {0644, true}, {0640, true}}) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    testing::internal::CaptureStderr();
    std::string password;
    EXPECT_TRUE(ReadCommandLinePassword(cl, password));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(password, "secret");
    EXPECT_EQ(said.find("warning: the password file " + path) != std::string::npos, warned) << std::oct << mode << said;
  }
  std::filesystem::remove_all(folder);
}
