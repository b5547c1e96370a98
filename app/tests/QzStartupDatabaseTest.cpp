// The database a run without a structure file opens at start: the setting, and the database
// opened last, kept in the user's program settings beside what is already there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/QzStartupDatabase.h"

namespace fs = std::filesystem;

namespace {

class StartupDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("startup-database-" + std::to_string(::getpid()));
    fs::create_directories(root / "config" / "Qz");
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    settings = root / "config" / "Qz" / "Qz.QzPreferences";
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(root);
  }
  std::string Settings() const {
    std::ifstream in(settings);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  fs::path root, settings;
};

TEST_F(StartupDatabase, TheSettingDefaultsToNothingAndTheLastDatabaseIsKeptBesideTheOtherSettings) {
  EXPECT_EQ(ReadStartupMode(), 4);
  QzDatabaseFiles files;
  EXPECT_FALSE(ReadLastDatabase(files));
  std::ofstream(settings) << "<preferences><general><automatisms startup_mode=\"2\"/></general>"
                             "<database><misc unicode_mode=\"false\"/></database></preferences>";
  EXPECT_EQ(ReadStartupMode(), 2);
  std::ofstream(root / "Shop.QZB") << "x";
  RememberLastDatabase({(root / "Shop.QZB").string(), (root / "Shop.QZD").string()});
  ASSERT_TRUE(ReadLastDatabase(files));
  EXPECT_EQ(files.structure, (root / "Shop.QZB").string());
  EXPECT_EQ(files.data, (root / "Shop.QZD").string());
  // The other settings stay.
  EXPECT_EQ(ReadStartupMode(), 2);
  EXPECT_NE(Settings().find("unicode_mode"), std::string::npos) << Settings();
  // Another database without a data file of its own: the data file is forgotten too.
  std::ofstream(root / "Other.QZB") << "x";
  RememberLastDatabase({(root / "Other.QZB").string(), std::string()});
  ASSERT_TRUE(ReadLastDatabase(files));
  EXPECT_EQ(files.structure, (root / "Other.QZB").string());
  EXPECT_EQ(files.data, "");
  // A structure file gone since is not reopened.
  fs::remove(root / "Other.QZB");
  EXPECT_FALSE(ReadLastDatabase(files));
}

}  // namespace
