#include "runtime/StandardFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

struct Database : IStandardFolderDatabase {
  fs::path structure, data;
  const IStandardFolderDatabase* owner = nullptr;
  std::string name;
  bool dialog = false, constructFlag = false;

  fs::path GetStructureFilePath() const override { return structure; }
  fs::path GetDataFilePath() const override { return data; }
  const IStandardFolderDatabase* GetOwningApplicationDatabase() const override { return owner ? owner : this; }
  std::string GetName() const override { return name; }
  bool IsInternalDialogDatabase() const override { return dialog; }
  bool IsApplicationConstructFlagSet() const override { return constructFlag; }
};

class StandardFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qz_folders_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root = pattern;
    for (const char* v : {"CONFIG", "DATA", "STATE", "CACHE"})
      setenv((std::string("XDG_") + v + "_HOME").c_str(), (root / ("xdg-" + std::string(v))).c_str(), 1);
    fs::create_directories(root / "app");
    fs::create_directories(root / "data");
    app.structure = root / "app" / "Base.QZB";
    app.data = root / "data" / "Base.QZD";
    app.name = "Base";
    component.structure = root / "app" / "Components" / "Comp.QZB";
    component.owner = &app;
    component.name = "Comp";
    noFiles.name = "Loose";
    dialog.dialog = true;
    dialog.name = "dialQz";
    client = app;
    client.constructFlag = true;
    SetStandardFolderHostDatabase(&app);
  }
  void TearDown() override {
    SetStandardFolderHostDatabase(nullptr);
    fs::remove_all(root);
  }

  fs::path root;
  Database app, component, noFiles, dialog, client;
};

TEST_F(StandardFolderTest, KindsGiveTheirFolders) {
  fs::path exe = fs::read_symlink("/proc/self/exe").parent_path();
  fs::path config = root / "xdg-CONFIG" / "Qz";
  fs::path appFolder = root / "app";
  struct Case {
    int kind;
    const Database* database;
    fs::path expected;
  } cases[] = {
      {0, nullptr, exe},
      {1, nullptr, exe},
      {2, &app, root / "data"},
      {3, &app, appFolder},
      {3, nullptr, exe},
      {3, &noFiles, appFolder},  // the host's when the database has no structure file
      {4, nullptr, config},
      {5, &app, config / "Base"},
      {5, &component, config / "Base" / "Comp"},
      {6, nullptr, root / "xdg-DATA" / "Qz"},
      {13, nullptr, config / "Favorites" / "Remote"},
      {14, nullptr, config / "Favorites" / "Local"},
      {18, &app, appFolder / "WinQzX"},
      {19, &app, appFolder / "MacQzX"},
      {21, &app, appFolder / "Plugins" / "Cache"},
      {22, &client, appFolder / "Qz" / "Plugins"},
      {31, &client, appFolder / "Qz" / "Components" / "Cache"},
      {23, &app, config / "Base" / "QzServer" / "Plugins" / "Cache"},
      {33, &app, appFolder / "Components" / "Cache"},
      {39, &app, appFolder},
      {41, &noFiles, appFolder / "Resources" / "Cache"},
      {43, &dialog, appFolder},
      {44, &app, appFolder / "Logs"},
      {45, nullptr, root / "xdg-CACHE" / "Qz"},
      {47, nullptr, root / "xdg-DATA"},
      {48, &app, config / "Qz Window Bounds v14"},
      {48, &component, config / "Qz Window Bounds v14" / "Comp"},
  };
  for (const Case& c : cases) {
    fs::path folder = GetStandardFolder(c.kind, true, c.database);
    EXPECT_EQ(folder, c.expected) << "kind " << c.kind;
    EXPECT_TRUE(fs::is_directory(c.expected)) << "kind " << c.kind;
  }
}

TEST_F(StandardFolderTest, MissingFoldersAndDatabasesGiveNone) {
  struct Case {
    int kind;
    bool create;
    const Database* database;
  } cases[] = {
      {15, true, &app},       // unknown kind
      {24, true, &app},       // an extras folder without its name: not the structure's folder
      {25, true, &app},
      {2, true, &noFiles},    // no data file
      {5, true, nullptr},     // needs a database
      {39, true, &noFiles},   // no structure file of its own
      {40, true, nullptr},
      {44, false, &app},      // "Logs" missing and not to be created
      {20, false, &app},
      {35, true, nullptr},    // the resources folder is never created
  };
  for (const Case& c : cases) EXPECT_EQ(GetStandardFolder(c.kind, c.create, c.database), fs::path()) << c.kind;
  EXPECT_FALSE(fs::exists(root / "app" / "Logs"));
  EXPECT_FALSE(fs::exists(root / "app" / "Plugins"));
  EXPECT_FALSE(fs::exists(fs::read_symlink("/proc/self/exe").parent_path() / "Resources"));

  // A file where the folder should be: nothing is created and nothing is returned.
  std::FILE* f = std::fopen((root / "app" / "Components").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(GetStandardFolder(33, true, &app), fs::path());
}

TEST_F(StandardFolderTest, AliasesOfPreferencesAndLogsAreFollowed) {
  fs::create_directories(root / "elsewhere" / "prefs");
  fs::create_directories(root / "elsewhere" / "logs");
  fs::create_directory_symlink("../elsewhere/prefs", root / "app" / "Preferences");
  fs::create_directory_symlink(root / "elsewhere" / "logs", root / "app" / "Logs");
  EXPECT_EQ(GetStandardFolder(42, false, &app), root / "elsewhere" / "prefs");
  EXPECT_EQ(GetStandardFolder(44, false, &app), root / "elsewhere" / "logs");
}

TEST_F(StandardFolderTest, LocalizedNamesReplaceTheDefaults) {
  SetLocalizedFolderNameProvider([](nexa::sLONG list, nexa::sLONG index, std::string* name) {
    if (list != 10135 || index != 14) return false;
    *name = "Favoris";
    return true;
  });
  EXPECT_EQ(GetStandardFolder(14, true, nullptr), root / "xdg-CONFIG" / "Qz" / "Favoris" / "Local");
  EXPECT_EQ(GetStandardFolder(18, true, &app), root / "app" / "WinQzX");
  SetLocalizedFolderNameProvider(nullptr);
}

}  // namespace
