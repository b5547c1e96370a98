#include "platform/win32/ServiceControl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

TEST(ServiceControl, UnitNamesEscapeWhatUnitsCannotHold) {
  struct Case {
    std::string service, unit;
  } cases[] = {
      {"QZS invoices", "QZS\\x20invoices.service"},
      {"QZS a-b/c", "QZS\\x20a\\x2db\\x2fc.service"},
      {".hidden", "\\x2ehidden.service"},
      {"QZS \xC3\xA9", "QZS\\x20\\xc3\\xa9.service"},
      {"", ""},
      {std::string(250, 'a'), ""},  // too long for a unit
  };
  for (const Case& c : cases) EXPECT_EQ(win32::GetServiceUnitName(c.service), c.unit) << c.service;
}

class UnitFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qz_units_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    win32::SetServiceManagerCommand([this](const std::vector<std::string>& args) {
      commands.push_back(args);
      return 0;
    });
  }
  void TearDown() override {
    win32::SetServiceManagerCommand(nullptr);
    fs::remove_all(folder);
  }
  fs::path folder;
  std::vector<std::vector<std::string>> commands;
};

TEST_F(UnitFolderTest, ServiceIsAUserUnitFile) {
  EXPECT_EQ(win32::GetUserUnitFolder(), (folder / "systemd" / "user").string());
  EXPECT_TRUE(win32::CanManageServices());
  win32::ServiceConfig config{"QZS 100% $ales", "Qz Server: 100% $ales",
                              R"("/opt/qz/qzdeskrun" -s "/data/100% $ales.QZB")"};
  ASSERT_EQ(win32::CreateService(config), win32::ERROR_SUCCESS);
  std::ifstream in(folder / "systemd" / "user" / "QZS\\x20100\\x25\\x20\\x24ales.service", std::ios::binary);
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  // '%' starts a specifier anywhere in a unit and '$' a variable in a command line: both doubled.
  EXPECT_EQ(text.str(),
            "[Unit]\n"
            "Description=Qz Server: 100%% $ales\n"
            "\n"
            "[Service]\n"
            "Type=notify\n"
            "NotifyAccess=main\n"
            "ExecStart=\"/opt/qz/qzdeskrun\" -s \"/data/100%% $$ales.QZB\"\n"
            "\n"
            "[Install]\n"
            "WantedBy=default.target\n");
  EXPECT_EQ(commands, (std::vector<std::vector<std::string>>{{"daemon-reload"}}));

  win32::ServiceConfig read;
  ASSERT_EQ(win32::QueryServiceConfig(config.serviceName, &read), win32::ERROR_SUCCESS);
  EXPECT_EQ(read.displayName, config.displayName);
  EXPECT_EQ(read.commandLine, config.commandLine);
  EXPECT_EQ(win32::EnumServices(), std::vector<std::string>{config.serviceName});

  EXPECT_EQ(win32::CreateService(config), win32::ERROR_SERVICE_EXISTS);
  EXPECT_EQ(win32::DeleteService(config.serviceName), win32::ERROR_SUCCESS);
  EXPECT_EQ(win32::DeleteService(config.serviceName), win32::ERROR_SERVICE_DOES_NOT_EXIST);
  EXPECT_EQ(win32::QueryServiceConfig(config.serviceName, &read), win32::ERROR_SERVICE_DOES_NOT_EXIST);
}

TEST_F(UnitFolderTest, TextsThatWouldAddLinesToTheUnitAreRefused) {
  struct Case {
    win32::ServiceConfig config;
    win32::DWORD error;
  } cases[] = {
      {{"QZS a", "Qz Server: a\nExecStartPre=/bin/sh", R"("/x" -s "/a.QZB")"}, win32::ERROR_INVALID_PARAMETER},
      {{"QZS b", "Qz Server: b", "\"/x\" -s \"/b\n.QZB\""}, win32::ERROR_INVALID_PARAMETER},
      {{"QZS c", "Qz Server: c", ""}, win32::ERROR_INVALID_PARAMETER},
      {{"", "Qz Server:", R"("/x" -s "/c.QZB")"}, win32::ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) EXPECT_EQ(win32::CreateService(c.config), c.error) << c.config.displayName;
  EXPECT_TRUE(win32::EnumServices().empty());
}

TEST_F(UnitFolderTest, RunningStateIsAskedOfTheManager) {
  win32::SetServiceManagerCommand([this](const std::vector<std::string>& args) {
    commands.push_back(args);
    return args.back() == "QZS\\x20up.service" ? 0 : 3;
  });
  EXPECT_TRUE(win32::IsServiceRunning("QZS up"));
  EXPECT_FALSE(win32::IsServiceRunning("QZS down"));
  EXPECT_EQ(commands.front(), (std::vector<std::string>{"is-active", "--quiet", "QZS\\x20up.service"}));
}

}  // namespace
