#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "legacy/compat/VSwapMgr.h"
#include "maintenance/conversion/wizard/VImportLegacyDataParser.h"
#include "maintenance/legacydata/tests/LegacyDataBuilder.h"
#include "maintenance/legacydata/tests/LegacyDataTestPaths.h"
#include "platform/storex/tests/StorexTestSupport.h"

namespace {

using namespace nexa;
namespace fs = std::filesystem;

TEST(LegacyDataWizard, ShowsWhatKindOfDataFileItIs) {
  ASSERT_EQ(LoadByteSwapTemplates(QZ_SOURCE_DIR "/app/Resources/ByteSwap.txt"), 0);
  storex_test::TempDir dir;
  const fs::path structure = fs::path(dir.Path()) / "Shop.4DB";
  {
    // Three segments: all three listed, the size the main file's alone.
    legacytest::File spec;
    spec.segments = 3;
    legacytest::Table table;
    for (int i = 0; i < 300; ++i) {
      legacytest::Record r;
      r.body.fields = {legacytest::Long(i), legacytest::Text(std::string(40, 'x'))};
      table.slots.push_back(r);
    }
    spec.tables = {table};
    const fs::path main = legacytest::Write(spec, dir.Path());
    VImportLegacyDataParser wizard(PathOf(main), PathOf(structure), true);
    wizard.ShowDataFileInfo(nullptr);
    EXPECT_TRUE(wizard.IsShownValid());
    EXPECT_EQ(wizard.GetShownVersion(), 2004);
    ASSERT_EQ(wizard.GetSegmentList().size(), 3u);
    EXPECT_EQ(wizard.GetShownSize(), sLONG8(fs::file_size(main)));
    EXPECT_TRUE(wizard.IsLegacyDataFile());
    std::vector<VFilePath> segments;
    wizard.GetSegmentFiles(segments);
    EXPECT_EQ(segments.size(), 3u);
    // The previous files go aside beside themselves, the new data file takes the old one's path.
    EXPECT_EQ(wizard.GetFolderPath().GetPosixPathUTF8(), (fs::path(dir.Path()) / "Previous version" / "Shop.4DB").string());
    EXPECT_EQ(wizard.GetBackupPath().GetPosixPathUTF8(), (fs::path(dir.Path()) / "Previous version" / "Data.dat").string());
    EXPECT_EQ(wizard.GetNewDataPath().GetPosixPathUTF8(), main.string());
  }
  {
    // Neither of the previous nor of the current format.
    const fs::path other = fs::path(dir.Path()) / "notes.txt";
    std::ofstream(other) << std::string(5000, 'n');
    VImportLegacyDataParser wizard(PathOf(other), PathOf(structure), true);
    wizard.ShowDataFileInfo(nullptr);
    EXPECT_FALSE(wizard.IsShownValid());
    EXPECT_EQ(wizard.GetShownVersion(), 0);
    EXPECT_FALSE(wizard.IsLegacyDataFile());
  }
  {
    // A data file of the current format of 5,000 bytes or so shows its size in kilobytes.
    const fs::path current = fs::path(dir.Path()) / "Current.QZD";
    std::string bytes(5000, '\0');
    bytes.replace(0, 16, std::string("SQLite format 3\0", 16));
    std::ofstream(current, std::ios::binary) << bytes;
    VImportLegacyDataParser wizard(PathOf(current), PathOf(structure), true);
    wizard.ShowDataFileInfo(nullptr);
    EXPECT_TRUE(wizard.IsShownValid());
    EXPECT_EQ(wizard.GetShownVersion(), 11);
    EXPECT_EQ(wizard.GetShownSize() >> 10, 4);
    EXPECT_FALSE(wizard.IsLegacyDataFile());
    EXPECT_TRUE(wizard.IsDataUuidValid());
  }
}

TEST(LegacyDataWizard, TheAnswerSetsTheChoices) {
  storex_test::TempDir dir;
  VImportLegacyDataParser wizard(PathOf(fs::path(dir.Path()) / "Data.dat"), PathOf(fs::path(dir.Path()) / "Shop.4DB"), true);
  wizard.TakeAnswer({{"STC_R_Folder_Path", VString("/elsewhere/Old/Shop.4DB")},
                     {"DTC_R_NewDataFile", VString("1")},
                     {"DTC_R_New_Path", VString("/elsewhere/New.QZD")},
                     {"STC_R_NoExecCode", VString("0")}});
  EXPECT_EQ(wizard.GetFolderPath().GetPosixPathUTF8(), "/elsewhere/Old/Shop.4DB");
  EXPECT_TRUE(wizard.GetNewDataFileFlag());
  EXPECT_EQ(wizard.GetNewDataPath().GetPosixPathUTF8(), "/elsewhere/New.QZD");
  EXPECT_FALSE(wizard.GetNoExecCode());
  // An unreadable catalog is dropped.
  const fs::path catalog = fs::path(dir.Path()) / "catalog.xml";
  std::ofstream(catalog) << "not a catalog";
  wizard.SetCatalogFile(PathOf(catalog));
  EXPECT_TRUE(wizard.GetCatalogFile().IsEmpty());
}

}  // namespace
