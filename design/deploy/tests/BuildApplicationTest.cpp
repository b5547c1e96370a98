#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "design/deploy/BuildApplication.h"
#include "design/deploy/BuildPlist.h"
#include "design/deploy/BuiltApplicationFolder.h"
#include "design/deploy/InfoBuild.h"
#include "design/deploy/LogBuild.h"
#include "design/deploy/tests/DeployTestFolder.h"
#include "platform/storex/CDBQzManager.h"

using nexa::sLONG;
using nexa::VString;
namespace fs = std::filesystem;

namespace {

struct BuildAppFolder : DeployTestFolder {
  // A structure file of no table, as the build ships it.
  std::string Structure(const std::string& name) const {
    nexa::VError err = nexa::VE_OK;
    fs::create_directories(path / "src");
    const std::string file = (path / "src" / name).string();
    EXPECT_TRUE(nexa::CDBQzManager::RetainManager()->CreateBase(file, nexa::DBQzBaseOptions(), err));
    return file;
  }
};

std::string BuildSettings(const std::string& dict) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + dict + "</dict></plist>";
}

// Sets or clears the immutable flag, which even root cannot delete past; false where the
// file system or the process cannot.
bool BuildAppSetImmutable(const fs::path& file, bool on) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

}  // namespace

TEST(BuildApplication, ChecksTheSettingsFirst) {
  BuildAppFolder f;
  struct Case {
    const char* text;  // null: no file
    sLONG code;
  };
  const Case cases[] = {
      {nullptr, 70},
      {"not xml <", 110},
      {"<?xml version=\"1.0\"?><settings><BuildName>Shop</BuildName></settings>", 110},
      {"<plist><array/></plist>", 110},
      {"<plist><dict><key>BuildName</key><string></string></dict></plist>", 33},
      {"<plist><dict><key>BuildName</key><string>../up</string></dict></plist>", 33},
      {"<plist><dict><key>BuildName</key><string>.hidden</string></dict></plist>", 33},
      {"<plist><dict><key>BuildName</key><string>S</string><key>BuildCurrentVers</key><string>0</string>"
       "</dict></plist>",
       120},
      {"<plist><dict><key>BuildName</key><string>S</string><key>BuildRangeVersMin</key><string>-1</string>"
       "</dict></plist>",
       121},
      {"<plist><dict><key>BuildName</key><string>S</string><key>BuildCurrentVers</key><string>5</string>"
       "<key>BuildRangeVersMin</key><string>1</string><key>BuildRangeVersMax</key><string>3</string></dict></plist>",
       122},
      {"<plist><dict><key>BuildName</key><string>S</string><key>BuildTargets</key><string>1,9</string>"
       "</dict></plist>",
       69},
      {"<plist><dict><key>BuildName</key><string>S</string><key>BuildCurrentVers</key><string>7</string>"
       "</dict></plist>",
       0},
  };
  const std::string structure = f.Structure("S.QZB");
  for (const Case& c : cases) {
    const std::string settings = (f.path / "buildApp.xml").string();
    fs::remove(settings);
    if (c.text) f.Write("buildApp.xml", c.text);
    InfoBuild read;
    VString problem;
    EXPECT_EQ(ReadAndCheckBuildSettings(settings, read, problem), c.code) << (c.text ? c.text : "(none)");
    if (c.code == 0) {
      EXPECT_EQ(read.fLowestVersion, 7);
      EXPECT_EQ(read.fHighestVersion, 7);
      continue;
    }
    EXPECT_FALSE(problem.IsEmpty());
    // Nothing is built, and the log says why.
    const fs::path out = f.path / "out";
    fs::remove_all(out);
    LogBuild log{VString((f.path / "log.xml").string().c_str())};
    BuildApplicationSources sources{settings, structure, (f.path / "src").string(), "", "", ""};
    EXPECT_EQ(BuildApplication(sources, out.string(), log), c.code);
    EXPECT_FALSE(fs::exists(out));
    ASSERT_EQ(log.GetCount(), 1);
    EXPECT_EQ(log.GetMessageType(1).ToUTF8(), "Error");
  }
}

TEST(BuildApplication, WritesEachTargetFolder) {
  BuildAppFolder f;
  const std::string structure = f.Structure("Sales.QZB");
  f.Write("src/Resources/Images/logo.png", "png");
  f.Write("src/Plugins/Area.bundle/Contents/Info.plist", "<plist/>");
  f.Write("src/Data/Sales.QZD", "data");
  f.Write("src/icon.png", "icon");
  const std::string settings =
      f.Write("src/buildApp.xml", BuildSettings("<key>BuildName</key><string>Sales</string>"
                                                "<key>BuildTargets</key><string>1, 2,3</string>"
                                                "<key>BuildIPPort</key><string>80</string>"
                                                "<key>BuildCurrentVers</key><string>3</string>"
                                                "<key>BuildRangeVersMin</key><string>2</string>"
                                                "<key>BuildRangeVersMax</key><string>4</string>"
                                                "<key>BuildHardLink</key><string>sales-link</string>"
                                                "<key>BuildDataFile</key><string>Data/Sales.QZD</string>"
                                                "<key>BuildUserIconPath</key><string>icon.png</string>"
                                                "<key>BuildInfoVersion</key><string>3.0</string>"));
  const fs::path out = f.path / "out";
  LogBuild log{VString((out / "BuildApplicationLog.xml").string().c_str())};
  BuildApplicationSources sources{settings, structure, (f.path / "src").string(), "", "/opt/qz/qzdeskrun", ""};
  ASSERT_EQ(BuildApplication(sources, out.string(), log), 0);
  EXPECT_FALSE(log.HasErrors());
  for (const char* folder : {"Sales", "Sales Client", "Sales Server"}) {
    const fs::path root = out / folder;
    EXPECT_TRUE(fs::is_regular_file(root / "Database" / "Sales.QZB")) << folder;
    // A client mirrors them from its server.
    const bool client = std::string(folder) == "Sales Client";
    EXPECT_EQ(fs::exists(root / "Database" / "Resources" / "Images" / "logo.png"), !client) << folder;
    EXPECT_EQ(fs::exists(root / "Database" / "Plugins" / "Area.bundle" / "Contents" / "Info.plist"), !client) << folder;
    EXPECT_TRUE(fs::is_directory(root / "Database" / "Components")) << folder;
    EXPECT_TRUE(fs::is_directory(root / "Plugins")) << folder;
    EXPECT_TRUE(fs::is_directory(root / "Components")) << folder;
    EXPECT_FALSE(fs::exists(root / "Resources" / "Images")) << folder;
    EXPECT_EQ(f.Read(root / (std::string(folder) + ".png")), "icon") << folder;
    struct stat st {};
    ASSERT_EQ(::stat((root / folder).c_str(), &st), 0) << folder;
    EXPECT_TRUE(st.st_mode & S_IXUSR) << folder;
    const std::string entry = f.Read(root / (std::string(folder) + ".desktop"));
    EXPECT_NE(entry.find("Name=" + std::string(folder) + "\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("X-Qz-ProductVersion=3.0\n"), std::string::npos) << entry;
    // The keys the folder opens with.
    QzBuiltApplication info;
    ASSERT_TRUE(ReadBuiltApplicationInfo(root.string(), info)) << folder;
    EXPECT_EQ(info.name, "Sales");
    EXPECT_EQ(info.hardLink, "sales-link");
    EXPECT_EQ(info.currentVersion, 3);
    EXPECT_EQ(info.lowestVersion, 2);
    EXPECT_EQ(info.highestVersion, 4);
  }
  // The launcher runs qzdeskrun on its folder; the server's, qzserver.
  EXPECT_NE(f.Read(out / "Sales" / "Sales").find("'/opt/qz/qzdeskrun'"), std::string::npos);
  EXPECT_NE(f.Read(out / "Sales Server" / "Sales Server").find("command -v qzserver"), std::string::npos);
  // The data file ships with the single-user application and the server, recorded relative to
  // the structure; not with the client.
  for (const char* folder : {"Sales", "Sales Server"}) {
    EXPECT_EQ(f.Read(out / folder / "Database" / "Data" / "Sales.QZD"), "data");
    nexa::VError err = nexa::VE_OK;
    nexa::VRefPtr<nexa::DBQzBag> recorded = nexa::CDBQzManager::RetainManager()->ReadStructureInfo(
        (out / folder / "Database" / "Sales.QZB").string(), err);
    ASSERT_TRUE(recorded);
    VString path;
    ASSERT_TRUE(recorded->GetString("data_file_path", path));
    EXPECT_EQ(path.ToUTF8(), "\\Data\\Sales.QZD");
  }
  EXPECT_FALSE(fs::exists(out / "Sales Client" / "Database" / "Data"));
  // An empty address and the port 80: the server path is ":80".
  const std::string link = f.Read(out / "Sales Client" / "Database" / "EnginedServer.Qzlink");
  EXPECT_NE(link.find("server_path=\":80\""), std::string::npos) << link;
  EXPECT_NE(link.find("server_database_name=\"Sales\""), std::string::npos) << link;
  EXPECT_NE(link.find("is_remote=\"true\""), std::string::npos) << link;
  BuiltApplicationFolder opened;
  std::string problem;
  ASSERT_TRUE(OpenBuiltApplicationFolder((out / "Sales Client").string(), opened, problem)) << problem;
  EXPECT_EQ(opened.serverPath, ":80");
  EXPECT_EQ(opened.structureFile, (out / "Sales Client" / "Database" / "Sales.QZB").string());
  // A build again replaces the folders and leaves no half-built one.
  fs::remove(out / "Sales" / "Database" / "Resources" / "Images" / "logo.png");
  f.Write("out/Sales/stale.txt", "old");
  ASSERT_EQ(BuildApplication(sources, out.string(), log), 0);
  EXPECT_TRUE(fs::exists(out / "Sales" / "Database" / "Resources" / "Images" / "logo.png"));
  EXPECT_FALSE(fs::exists(out / "Sales" / "stale.txt"));
  for (const auto& entry : fs::directory_iterator(out)) EXPECT_NE(entry.path().filename().string()[0], '.');
}

// The client's link file and the server's folder agree: the port the clients are sent to is the
// one the server keeps to listen on, and the address says TLS, which the server speaks.
TEST(BuildApplication, TheClientFindsItsServerWhereItListens) {
  BuildAppFolder f;
  const std::string structure = f.Structure("Sales.QZB");
  const fs::path out = f.path / "out";
  struct Case {
    const char* address;
    const char* serverPath;
  };
  for (const Case& c : {Case{"10.0.0.5", "^10.0.0.5:23917"}, Case{"^10.0.0.5", "^10.0.0.5:23917"}}) {
    const std::string settings = f.Write("src/buildApp.xml", BuildSettings("<key>BuildName</key><string>Sales</string>"
                                                                           "<key>BuildTargets</key><string>2,3</string>"
                                                                           "<key>BuildIPAdress</key><string>" +
                                                                           std::string(c.address) +
                                                                           "</string><key>BuildIPPort</key><string>23917</string>"));
    LogBuild log{VString((f.path / "log.xml").string().c_str())};
    BuildApplicationSources sources{settings, structure, (f.path / "src").string(), "", "", ""};
    ASSERT_EQ(BuildApplication(sources, out.string(), log), 0);
    BuiltApplicationFolder client, server;
    std::string problem;
    ASSERT_TRUE(OpenBuiltApplicationFolder((out / "Sales Client").string(), client, problem)) << problem;
    EXPECT_EQ(client.serverPath, c.serverPath);
    ASSERT_TRUE(OpenBuiltApplicationFolder((out / "Sales Server").string(), server, problem)) << problem;
    EXPECT_EQ(server.info.port, "23917");
    EXPECT_TRUE(server.serverPath.empty());
  }
}

TEST(BuildApplication, NoAddressNorPortWritesNoLinkFile) {
  BuildAppFolder f;
  WriteServerLinkFile(VString(), VString(), VString("Sales"), f.path.string());
  EXPECT_FALSE(fs::exists(f.path / "Database"));
  WriteServerLinkFile(VString("10.1.2.3"), VString(), VString("Sales"), f.path.string());
  EXPECT_NE(f.Read(f.path / "Database" / "EnginedServer.Qzlink").find("server_path=\"10.1.2.3\""), std::string::npos);
}

TEST(BuiltApplicationFolder, TakesTheDataFileTheUserChoseLast) {
  BuildAppFolder f;
  const std::string saved = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  ::setenv("XDG_CONFIG_HOME", (f.path / "config").c_str(), 1);
  f.Write("App/Database/Shop.QZB", "");
  f.Write("App/Resources/Info.plist",
          BuildSettings("<key>BuildName</key><string>Shop</string><key>NoQueryForUpgrade</key><string>true</string>"));
  const std::string chosen = f.Write("elsewhere/Mine.QZD", "");
  ASSERT_TRUE(IsBuiltApplicationFolder((f.path / "App").string()));
  EXPECT_FALSE(IsBuiltApplicationFolder((f.path / "elsewhere").string()));
  BuiltApplicationFolder folder;
  std::string problem;
  ASSERT_TRUE(OpenBuiltApplicationFolder((f.path / "App").string(), folder, problem)) << problem;
  EXPECT_TRUE(folder.info.noQueryForUpgrade);
  EXPECT_TRUE(folder.startupDataFile.empty());
  ASSERT_TRUE(WriteBuiltApplicationStartupLink("Shop", folder.structureFile, chosen));
  EXPECT_TRUE(fs::is_regular_file(f.path / "config" / "Qz" / "Shop" / "startup.qzlink"));
  ASSERT_TRUE(OpenBuiltApplicationFolder((f.path / "App").string(), folder, problem));
  EXPECT_EQ(folder.startupDataFile, chosen);
  // Gone since: not taken.
  fs::remove(chosen);
  ASSERT_TRUE(OpenBuiltApplicationFolder((f.path / "App").string(), folder, problem));
  EXPECT_TRUE(folder.startupDataFile.empty());
  // A name from the file never leaves the user's folder.
  EXPECT_TRUE(GetBuiltApplicationUserFolder("../../etc").empty());
  EXPECT_TRUE(GetBuiltApplicationUserFolder("a/b").empty());
  EXPECT_FALSE(WriteBuiltApplicationStartupLink("..", folder.structureFile, chosen));
  // No structure, or two: nothing to open.
  f.Write("Two/Database/A.QZB", "");
  f.Write("Two/Database/B.QZB", "");
  EXPECT_FALSE(OpenBuiltApplicationFolder((f.path / "Two").string(), folder, problem));
  EXPECT_NE(problem.find("more than one"), std::string::npos);
  fs::create_directories(f.path / "None" / "Database");
  EXPECT_FALSE(OpenBuiltApplicationFolder((f.path / "None").string(), folder, problem));
  if (saved.empty())
    ::unsetenv("XDG_CONFIG_HOME");
  else
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

TEST(BuildApplication, AnEarlierBuildThatCannotBeRemovedIsNotLostHalfWay) {
  BuildAppFolder f;
  const std::string structure = f.Structure("Sales.QZB");
  const std::string settings = f.Write("src/buildApp.xml", BuildSettings("<key>BuildName</key><string>Sales</string>"
                                                                         "<key>BuildTargets</key><string>1</string>"));
  const fs::path out = f.path / "out";
  LogBuild log{VString((out / "BuildApplicationLog.xml").string().c_str())};
  BuildApplicationSources sources{settings, structure, (f.path / "src").string(), "", "/opt/qz/qzdeskrun", ""};
  ASSERT_EQ(BuildApplication(sources, out.string(), log), 0);
  // A file of the earlier build that cannot be deleted, beside one that can.
  f.Write("out/Sales/kept.txt", "old");
  const fs::path locked = out / "Sales" / "Locked" / "file";
  f.Write("out/Sales/Locked/file", "locked");
  if (!BuildAppSetImmutable(locked, true)) GTEST_SKIP() << "no immutable flag here";
  const sLONG built = BuildApplication(sources, out.string(), log);
  // Clear the flag wherever the file ended, so the folder can go.
  for (const auto& entry : fs::recursive_directory_iterator(out))
    if (entry.path().filename() == "file") BuildAppSetImmutable(entry.path(), false);
  ASSERT_EQ(built, 0);
  // The new build is whole in its place; the earlier one was never removed piece by piece into it.
  EXPECT_TRUE(fs::is_regular_file(out / "Sales" / "Database" / "Sales.QZB"));
  EXPECT_FALSE(fs::exists(out / "Sales" / "kept.txt"));
  EXPECT_FALSE(fs::exists(out / "Sales" / "Locked"));
}
