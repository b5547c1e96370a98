// The recent databases kept as shortcut files in two folders: listed newest first, pruned to the
// maximum, the broken and the moved-away ones deleted.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "database/VDatabaseStartupParameters.h"
#include "database/VQzFavoritesManager.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

class Favorites : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("qz-favorites-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "Local");
    fs::create_directories(root / "Remote");
    fs::create_directories(root / "db");
  }
  void TearDown() override { fs::remove_all(root); }
  // A structure file and its shortcut, written n seconds in the past.
  fs::path Shortcut(const fs::path& structure, int age) {
    fs::create_directories(structure.parent_path());
    std::ofstream(structure) << "structure";
    VDatabaseStartupParameters parameters;
    parameters.fStructureFile = VString(structure.string().c_str());
    EXPECT_TRUE(SaveDatabaseShortcut(parameters, root / "Local"));
    fs::path file = root / "Local" / structure.filename().replace_extension(".QzLink");
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(age));
    return file;
  }
  fs::path root;
};

TEST_F(Favorites, NewestFirstCutToTheMaximumAndMovedDatabasesForgotten) {
  for (int i = 1; i <= 16; ++i) Shortcut(root / "db" / ("Base" + std::to_string(i) + ".QZB"), 100 + i);
  const fs::path moved = Shortcut(root / "db" / "Moved.QZB", 1);
  fs::remove(root / "db" / "Moved.QZB");
  Shortcut(root / "db" / "Books.qzbase" / "Books.QZB", 2);
  std::ofstream(root / "Local" / "Broken.QzLink") << "<not a shortcut";
  VQzFavoritesManager manager(root / "Local", root / "Remote");
  manager.Refresh();
  std::vector<VString> names;
  manager.GetNames(VQzFavoritesManager::kLocal, names);
  ASSERT_EQ(names.size(), 15u);
  EXPECT_EQ(names[0].ToUTF8(), "Books");  // a package folder gives its name
  EXPECT_EQ(names[1].ToUTF8(), "Base1.QZB");
  EXPECT_EQ(names[14].ToUTF8(), "Base14.QZB");
  // The oldest two went, as did the broken shortcut and the one whose database moved away.
  for (const char* gone : {"Base15.QzLink", "Base16.QzLink", "Broken.QzLink", "Moved.QzLink"})
    EXPECT_FALSE(fs::exists(root / "Local" / gone)) << gone;
  EXPECT_FALSE(fs::exists(moved));
  fs::path path;
  for (sLONG index : {0, 16}) {
    path = "/left/over";
    EXPECT_FALSE(manager.GetShortcutPath(VQzFavoritesManager::kLocal, index, path)) << index;
    EXPECT_TRUE(path.empty());
  }
  EXPECT_TRUE(manager.GetShortcutPath(VQzFavoritesManager::kLocal, 2, path));
  EXPECT_EQ(path.filename(), "Base1.QzLink");
  manager.ClearLocal();
  manager.Refresh();
  manager.GetNames(VQzFavoritesManager::kLocal, names);
  EXPECT_TRUE(names.empty());
}

TEST_F(Favorites, AShortcutKeepsTheDigestNeverThePassword) {
  VDatabaseStartupParameters parameters;
  parameters.fStructureFile = VString((root / "db" / "Club.QZB").string().c_str());
  parameters.SetCredentials(VString("Ada"), VString("secret"), VString("ZGlnZXN0"));
  ASSERT_TRUE(SaveDatabaseShortcut(parameters, root / "Local"));
  VString user, password, digest;
  ASSERT_TRUE(ReadShortcutLogin(root / "Local" / "Club.QzLink", user, password, digest));
  EXPECT_EQ(user.ToUTF8(), "Ada");
  EXPECT_TRUE(password.IsEmpty());
  EXPECT_EQ(digest.ToUTF8(), "ZGlnZXN0");
  EXPECT_FALSE(fs::exists(root / "Local" / "Club.QzLink.tmp"));
}

}  // namespace
