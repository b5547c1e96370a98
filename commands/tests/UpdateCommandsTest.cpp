// The updater commands: versions compared number by number, the updater installed from an update
// folder only when it is not older than the installed one, started with the restart shortcut,
// and the latest log found by the time in its name.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "commands/UpdaterServices.h"
#include "commands/tests/DatabaseCommandRunner.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(UpdaterVersionTest, VersionsCompareNumberByNumber) {
  struct Case {
    const char* text;
    std::vector<nexa::sLONG> parts;
  } parsed[] = {{"2.10", {2, 10}}, {"1.5 (build 7)", {1, 5}}, {"3", {3, 0}}, {"4.0.12", {4, 0, 12}}};
  for (const Case& c : parsed) {
    UpdaterVersion v;
    ASSERT_TRUE(ParseUpdaterVersion(c.text, v)) << c.text;
    EXPECT_EQ(v.parts, c.parts) << c.text;
  }
  for (const char* bad : {"", "x.1", "1..2", "v2"}) {
    UpdaterVersion v;
    EXPECT_FALSE(ParseUpdaterVersion(bad, v)) << bad;
  }
  struct Order {
    const char *older, *newer;
  } orders[] = {{"2.9", "2.10"}, {"1.5", "2.0"}, {"2.0", "2.0.1"}, {"9", "10"}};
  for (const Order& o : orders) {
    UpdaterVersion a, b;
    ASSERT_TRUE(ParseUpdaterVersion(o.older, a) && ParseUpdaterVersion(o.newer, b));
    EXPECT_TRUE(a < b) << o.older << " < " << o.newer;
    EXPECT_FALSE(b < a) << o.newer << " < " << o.older;
  }
}

class UpdateCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.IsOpen()) << db.Problems();
    fRoot = fs::path(db.Folder()) / "home";
    fs::create_directories(fRoot);
    const char* previous = std::getenv("XDG_DATA_HOME");
    fPrevious = previous ? previous : "";
    fHadPrevious = previous != nullptr;
    ::setenv("XDG_DATA_HOME", fRoot.c_str(), 1);
  }
  void TearDown() override {
    if (fHadPrevious)
      ::setenv("XDG_DATA_HOME", fPrevious.c_str(), 1);
    else
      ::unsetenv("XDG_DATA_HOME");
  }
  // An update folder whose updater has this version and writes its arguments beside it.
  fs::path MakeUpdate(const std::string& name, const char* version) {
    const fs::path folder = fs::path(db.Folder()) / name;
    const fs::path updater = folder / "Resources" / "Updater";
    fs::create_directories(updater / "Contents");
    std::ofstream(updater / "Contents" / "Info.plist")
        << "<plist><dict><key>CFBundleShortVersionString</key>\n<string>" << version << "</string></dict></plist>";
    const fs::path program = updater / "Updater.exe";
    std::ofstream(program) << "#!/bin/sh\necho \"$@\" > \"" << (fRoot / "arguments.partial").string() << "\"\nmv \""
                           << (fRoot / "arguments.partial").string() << "\" \"" << (fRoot / "arguments").string() << "\"\n";
    fs::permissions(program, fs::perms::owner_all);
    return folder;
  }
  std::string InstalledVersion() {
    UpdaterVersion v;
    if (!ReadUpdaterVersion(GetInstalledUpdaterFolder(), v)) return "none";
    std::string out;
    for (nexa::sLONG p : v.parts) out += (out.empty() ? "" : ".") + std::to_string(p);
    return out;
  }

  DatabaseCommandRunner db{R"(<base name="Shop"><table name="Item"><field name="name" type="10"/></table></base>)"};
  fs::path fRoot;
  std::string fPrevious;
  bool fHadPrevious = false;
};

TEST_F(UpdateCommandsTest, TheUpdaterIsInstalledUnlessANewerOneIs) {
  struct Case {
    const char* offered;
    const char* installedAfter;
  } cases[] = {
      {"1.9", "1.9"},
      {"1.10", "1.10"},  // later than 1.9, though "1.10" < "1.9" as texts
      {"1.5", "1.10"},   // older: the installed one stays
      {"1.10", "1.10"},  // the same: installed again
      {"2.0", "2.0"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offered);
    const fs::path folder = MakeUpdate("update" + std::to_string(++n), c.offered);
    db.SetText("vFolder", folder.string());
    ASSERT_EQ(db.Run("Set update folder(vFolder)\nvOK:=OK"), 0);
    EXPECT_EQ(db.Number("vOK"), 1);
    EXPECT_EQ(InstalledVersion(), c.installedAfter);
  }
  // Each replaced updater was set aside under its own name.
  EXPECT_TRUE(fs::is_directory(GetUpdaterWorkFolder() / "bin_old"));
  EXPECT_TRUE(fs::is_directory(GetUpdaterWorkFolder() / "bin_old001"));

  // A folder without an updater version, and an empty text that clears the folder.
  db.SetText("vFolder", db.Folder());
  EXPECT_EQ(db.Run("Set update folder(vFolder)"), -10604);
  ASSERT_EQ(db.Run("Set update folder(\"\")\nvOK:=OK"), 0);
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_TRUE(GetUpdateSettings().folder.empty());
}

TEST_F(UpdateCommandsTest, RestartWithUpdateStartsTheUpdater) {
  const fs::path folder = MakeUpdate("update", "3.1");
  db.SetText("vFolder", folder.string());
  ASSERT_EQ(db.Run("Set update folder(vFolder;True)\nRestart with update\nvOK:=OK"), 0);
  EXPECT_EQ(db.Number("vOK"), 1);
  // The updater runs on its own: its arguments arrive when it has run.
  const fs::path arguments = fRoot / "arguments";
  for (int i = 0; i < 3000 && !fs::exists(arguments); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::string line = ReadFile(arguments);
  EXPECT_EQ(line.rfind("--silent --pid " + std::to_string(::getpid()) + " --restart-params ", 0), 0u) << line;
  EXPECT_NE(line.find(folder.string()), std::string::npos) << line;
  // The shortcut names the application's files, to be opened again after the update.
  const std::string shortcut = line.substr(line.find("--restart-params ") + 17, line.find(" --log-dir") - line.find("--restart-params ") - 17);
  EXPECT_NE(ReadFile(shortcut).find("<database_shortcut"), std::string::npos) << shortcut;
  GetUpdateSettings() = UpdateSettings();
}

TEST_F(UpdateCommandsTest, TheLatestLogIsFoundByTheTimeInItsName) {
  ASSERT_EQ(db.Run("vLog:=Last update log\nvOK:=OK"), 0);
  EXPECT_EQ(db.Text("vLog"), "");
  EXPECT_EQ(db.Number("vOK"), 0);
  const fs::path logs = GetUpdaterWorkFolder() / "Logs";
  fs::create_directories(logs);
  for (const char* name : {"2024-01-05 09-07-03.log", "2024-02-01 10-11-12.log", "2024-03-01 00-10-10.log", "notes.txt"})
    std::ofstream(logs / name) << "log";
  ASSERT_EQ(db.Run("vLog:=Last update log\nvOK:=OK"), 0);
  EXPECT_EQ(db.Text("vLog"), (logs / "2024-02-01 10-11-12.log").string());
  EXPECT_EQ(db.Number("vOK"), 1);
}

}  // namespace
