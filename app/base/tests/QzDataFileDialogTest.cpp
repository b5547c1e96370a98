#include "app/base/QzDataFileDialog.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using nexa::VString;

namespace {

struct DataFileFolder {
  fs::path path;
  DataFileFolder() {
    std::string pattern = (fs::temp_directory_path() / "qz_datafile_XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~DataFileFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string Touch(const std::string& name) const {
    fs::create_directories((path / name).parent_path());
    std::ofstream((path / name).string()) << "x";
    return (path / name).string();
  }
};

VString DataFileText(const std::string& text) { return VString(text.c_str()); }

}  // namespace

// A restored or copied application: the data file beside its structure, never the one its
// original remembered elsewhere; the remembered one only when none is beside it.
TEST(QzDataFileDialog, TheDataFileBesideTheStructureWins) {
  DataFileFolder f;
  const std::string original = f.Touch("Bk.QZD");
  const std::string structure = (f.path / "restored" / "Bk.QZB").string();
  f.Touch("restored/Bk.QZB");
  VString path;
  bool create = true;
  // None beside: the remembered one, and the run says so.
  testing::internal::CaptureStdout();
  ASSERT_TRUE(LocateDataFile(DataFileText(structure), VString(), false, DataFileText(original), false, path, create));
  EXPECT_NE(testing::internal::GetCapturedStdout().find(original), std::string::npos);
  EXPECT_EQ(path.ToUTF8(), original);
  EXPECT_FALSE(create);
  const std::string beside = f.Touch("restored/Bk.QZD");
  ASSERT_TRUE(LocateDataFile(DataFileText(structure), VString(), false, DataFileText(original), false, path, create));
  EXPECT_EQ(path.ToUTF8(), beside);
  // Another data file of the same folder last used (Open data file) is still the one opened.
  const std::string other = f.Touch("restored/Other.QZD");
  ASSERT_TRUE(LocateDataFile(DataFileText(structure), VString(), false, DataFileText(other), false, path, create));
  EXPECT_EQ(path.ToUTF8(), other);
  // A data file given on the command line is taken as it is.
  ASSERT_TRUE(LocateDataFile(DataFileText(structure), DataFileText(original), false, DataFileText(other), false, path, create));
  EXPECT_EQ(path.ToUTF8(), original);
}

// A built application records its data file relative to its structure, in either form; options
// that name an alias take what it points to; forced creation takes a file that is not there.
TEST(QzDataFileDialog, FindsTheDataFileOfAStructure) {
  DataFileFolder f;
  const std::string structure = f.Touch("App/Database/Shop.QZB");
  const std::string shipped = f.Touch("App/Database/Data/Shop.QZD");
  const std::string sibling = f.Touch("App/Database/Shop.QZD");
  bool create = true;
  struct Case {
    const char* recorded;
    std::string expected;
  };
  const Case cases[] = {
      {"\\Data\\Shop.QZD", shipped},
      {":Data:Shop.QZD", shipped},
      // Nothing recorded, or a relative path to nothing: the file beside the structure.
      {"", sibling},
      {"\\Data\\Gone.QZD", sibling},
  };
  for (const Case& c : cases) {
    VString found = FindDataFileForStructure(DataFileText(structure), nullptr, false, DataFileText(c.recorded), create);
    EXPECT_EQ(found.ToUTF8(), fs::path(c.expected).lexically_normal().string()) << c.recorded;
    EXPECT_FALSE(create);
  }
  // An alias of a data file stands for it; a broken one for itself (which is not there).
  fs::create_symlink(shipped, f.path / "alias.QZD");
  DataFileOpenOptions options;
  options.dataFile = DataFileText((f.path / "alias.QZD").string());
  EXPECT_EQ(FindDataFileForStructure(DataFileText(structure), &options, false, VString(), create).ToUTF8(),
            fs::canonical(shipped).string());
  fs::create_symlink(f.path / "nowhere.QZD", f.path / "broken.QZD");
  options.dataFile = DataFileText((f.path / "broken.QZD").string());
  options.forceCreation = true;
  EXPECT_EQ(FindDataFileForStructure(DataFileText(structure), &options, false, VString(), create).ToUTF8(),
            (f.path / "broken.QZD").string());
  EXPECT_TRUE(create);
  // Forced creation of a candidate that is not there.
  options.dataFile = DataFileText((f.path / "New.QZD").string());
  EXPECT_EQ(FindDataFileForStructure(DataFileText(structure), &options, false, VString(), create).ToUTF8(),
            (f.path / "New.QZD").string());
  EXPECT_TRUE(create);
}
