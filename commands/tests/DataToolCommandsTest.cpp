// The data tool and data file commands from method text against a real database: verification of
// the open data file with its progress method, the tables and fields arrays, compaction of
// another data file and of the open one, and the checks of the data file commands.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "commands/DataToolErrors.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "maintenance/GenericDataTools.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzManager.h"
#include "runtime/VErrorLocalizer.h"
#include "runtime/VErrorQz_generic.h"

namespace {

namespace fs = std::filesystem;

const char* const kShop = R"(<base name="Shop" uuid="5A1E0C0DE0000000000000000000D7B2">
  <table name="Item"><field name="name" type="10" limiting_length="30"/><field name="qty" type="4"/></table>
  <table name="Order"><field name="number" type="4"/></table>
  <index name="item_qty"><field_ref name="qty"><table_ref name="Item"/></field_ref></index>
  <index name="order_number"><field_ref name="number"><table_ref name="Order"/></field_ref></index>
</base>)";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string FindLog(const std::string& folder, const char* suffix) {
  for (const auto& entry : fs::directory_iterator(fs::path(folder) / "Logs"))
    if (entry.path().filename().string().find(suffix) != std::string::npos) return entry.path().string();
  return std::string();
}

class DataToolCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.IsOpen()) << db.Problems();
    ASSERT_EQ(db.Run("For ($i;1;50)\nCreate record([Item])\n[Item]name:=\"item \"+String($i)\n[Item]qty:=$i\n"
                     "Save record([Item])\nEnd for"),
              0);
    db.Define("Watch", "vCalls:=vCalls+String($1)+\",\"+String($2)+\";\"\n$0:=0");
    db.Define("Stop", "vCalls:=vCalls+String($1)+\";\"\n$0:=Num($1=1)");
  }
  // An empty data file of the database's structure.
  void CreateDataFile(const std::string& path) {
    nexa::VError err;
    auto base = nexa::CDBQzManager::RetainManager()->OpenBase(db.Engine()->GetStructurePath(), false, err);
    ASSERT_TRUE(base);
    ASSERT_EQ(base->CreateDataFile(path), nexa::VE_OK);
    base->Close();
  }
  // The same holding `count` records of [Order], all in the file itself.
  void CreateFilledDataFile(const std::string& path, int count) {
    ASSERT_NO_FATAL_FAILURE(CreateDataFile(path));
    sqlite3* file = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &file), SQLITE_OK);
    const std::string sql = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                            std::to_string(count) + ") INSERT INTO t2(rn, f1) SELECT i, i FROM n; PRAGMA wal_checkpoint(TRUNCATE)";
    ASSERT_EQ(sqlite3_exec(file, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(file);
  }
  DatabaseCommandRunner db{kShop};
};

TEST_F(DataToolCommandsTest, VerifyingTheOpenDataFileCallsTheProgressMethod) {
  // Objects 0 with parameters: records (4) and indexes (8); the end of the run is message 4.
  ASSERT_EQ(db.Run("vCalls:=\"\"\nVerify current data file(0;0;\"Watch\")\nvOK:=OK\nvDoc:=Document"), 0);
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(db.Text("vDoc"), db.Engine()->GetStructurePath());
  const std::string calls = db.Text("vCalls");
  EXPECT_NE(calls.find("2,4;"), std::string::npos) << calls;  // a table done, while checking records
  EXPECT_NE(calls.find("2,8;"), std::string::npos) << calls;  // an index done
  EXPECT_EQ(calls.substr(calls.size() - 4), "4,8;") << calls;
  const std::string log = ReadFile(FindLog(db.Folder(), "_Verify_Log.xml"));
  EXPECT_NE(log.find("<verifylog operation=\"Verify\""), std::string::npos);
  EXPECT_NE(log.find("success=\"true\" user_canceled=\"false\""), std::string::npos);

  // Without parameters everything is verified in one step; without a log file nothing is written.
  fs::remove_all(fs::path(db.Folder()) / "Logs");
  ASSERT_EQ(db.Run("Verify current data file(0;0x4000)\nvOK:=OK"), 0);
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_FALSE(fs::exists(fs::path(db.Folder()) / "Logs" / "Shop_Verify_Log.xml"));
  ASSERT_EQ(db.Run("Verify current data file\nvOK:=OK"), 0);
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_TRUE(fs::exists(FindLog(db.Folder(), "_Verify_Log.xml")));
}

TEST_F(DataToolCommandsTest, TheTablesAndFieldsArraysChooseWhatIsChecked) {
  // Table 2's records only; the indexes of field 1 of table 2 only.
  ASSERT_EQ(db.Run("vCalls:=\"\"\nLongint array(aTables;1)\naTables{1}:=2\nLongint array(aFields;1;2)\n"
                   "aFields{1}{0}:=2\naFields{1}{1}:=1\nVerify current data file(0;0;\"Watch\";aTables;aFields)\nvOK:=OK"),
            0);
  EXPECT_EQ(db.Number("vOK"), 1);
  const std::string log = ReadFile(FindLog(db.Folder(), "_Verify_Log.xml"));
  EXPECT_EQ(log.find("<step title=\"Item\">"), std::string::npos) << log;
  EXPECT_NE(log.find("<step title=\"Order\">"), std::string::npos) << log;
  EXPECT_EQ(log.find("<step title=\"item_qty\">"), std::string::npos) << log;
  EXPECT_NE(log.find("<step title=\"order_number\">"), std::string::npos) << log;
  // A tables array of texts is not a list of tables.
  EXPECT_EQ(db.Run("Text array(aNames;1)\nVerify current data file(0;0;\"\";aNames)"), 73);
}

// Damage found is the answer of the verification: OK 0 and the log, the method goes on.
TEST_F(DataToolCommandsTest, VerifyingADamagedDataFileAnswersOKZeroAndItsLog) {
  const std::string damaged = (fs::path(db.Folder()) / "Damaged.QZD").string();
  ASSERT_NO_FATAL_FAILURE(CreateFilledDataFile(damaged, 3000));
  {
    // One byte inside the last page changed on the disk.
    std::fstream bytes(damaged, std::ios::in | std::ios::out | std::ios::binary);
    bytes.seekg(0, std::ios::end);
    const std::streamoff at = std::streamoff(bytes.tellg()) - 1000;
    bytes.seekg(at);
    char c = 0;
    bytes.read(&c, 1);
    c = char(c ^ 0x10);
    bytes.seekp(at);
    bytes.write(&c, 1);
  }
  db.SetText("vStructure", db.Engine()->GetStructurePath());
  ASSERT_EQ(db.Run("Verify data file(vStructure;\"Damaged.QZD\";4;0)\nvOK:=OK\nvAfter:=1"), 0);
  EXPECT_EQ(db.Number("vOK"), 0);
  EXPECT_EQ(db.Number("vAfter"), 1);
  const std::string log = ReadFile(FindLog(db.Folder(), "_Verify_Log.xml"));
  EXPECT_NE(log.find("its checksum differs"), std::string::npos) << log;
}

// A data file whose volume has no room for its compacted copy: the method's error says the volume
// is full and which one, on the same volume as the folder or another.
TEST_F(DataToolCommandsTest, ACompactionWithoutRoomSaysTheVolumeIsFull) {
  ASSERT_TRUE(db.Define("Catch", "Last error stack(aCodes;aParts;aTexts)\r"
                                 "For ($i;1;Size of array(aTexts))\rvText:=vText+aTexts{$i}+\"/\"\rEnd for"));
  for (const bool folderOutside : {false, true}) {
    SCOPED_TRACE(folderOutside ? "the folder on another volume" : "the folder on the data file's volume");
    const fs::path volumeFolder = fs::path(db.Folder()) / "Volume";
    fs::create_directories(volumeFolder);
    const std::string made = (fs::path(db.Folder()) / "Full.QZD").string();
    fs::remove(made);
    ASSERT_NO_FATAL_FAILURE(CreateFilledDataFile(made, 20000));
    const std::string options = "size=" + std::to_string(fs::file_size(made) + (1 << 20));
    if (::mount("tmpfs", volumeFolder.c_str(), "tmpfs", 0, options.c_str()) != 0) GTEST_SKIP() << "no file system can be mounted here";
    const std::string data = (volumeFolder / "Full.QZD").string();
    fs::copy_file(made, data);
    {
      std::ofstream filler(volumeFolder / "filler", std::ios::binary);
      const std::string block(4096, 'x');
      while (filler.write(block.data(), std::streamsize(block.size()))) {
      }
    }
    fs::resize_file(volumeFolder / "filler", fs::file_size(volumeFolder / "filler") - (256 << 10));
    db.SetText("vStructure", db.Engine()->GetStructurePath());
    db.SetText("vData", data);
    db.SetText("vFolder", folderOutside ? db.Folder() : volumeFolder.string());
    db.SetText("vText", "");
    ASSERT_EQ(db.Run("On error call(\"Catch\")\rvArchive:=Compact data file(vStructure;vData;vFolder)\rvOK:=OK\r"
                     "On error call(\"\")"), 0);
    EXPECT_EQ(db.Number("vOK"), 0);
    const std::string text = db.Text("vText");
    EXPECT_EQ(text.rfind("The disk is full. (", 0), 0u) << text;
    EXPECT_NE(text.find("the volume of " + volumeFolder.string() + " is full ("), std::string::npos) << text;
    EXPECT_NE(text.find(" bytes free), error code is 1046"), std::string::npos) << text;
    for (const auto& entry : fs::directory_iterator(folderOutside ? fs::path(db.Folder()) : volumeFolder)) {
      EXPECT_EQ(entry.path().filename().string().rfind("Compact", 0), std::string::npos) << entry.path();
    }
    ::umount2(volumeFolder.c_str(), MNT_DETACH);
  }
}

TEST_F(DataToolCommandsTest, CompactingAnotherDataFileAndTheOpenOne) {
  // A second data file of the same structure, beside it, named by its bare name.
  const std::string other = (fs::path(db.Folder()) / "Other.QZD").string();
  ASSERT_NO_FATAL_FAILURE(CreateDataFile(other));
  sqlite3* file = nullptr;
  ASSERT_EQ(sqlite3_open(other.c_str(), &file), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(file, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                               "INSERT INTO t2(rn, f1) SELECT i, i FROM n", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(file);
  const std::string structure = db.Engine()->GetStructurePath();
  db.SetText("vStructure", structure);
  db.SetText("vFolder", db.Folder());
  ASSERT_EQ(db.Run("vArchive:=Compact data file(vStructure;\"Other.QZD\";vFolder)\nvOK:=OK"), 0);
  EXPECT_EQ(db.Number("vOK"), 1);
  const std::string archive = db.Text("vArchive");
  EXPECT_TRUE(fs::exists(fs::path(archive) / "Other.QZD")) << archive;
  EXPECT_TRUE(fs::exists(other));

  // The folder dialog cancelled: no error, no result, OK 0.
  ASSERT_EQ(db.Run("vArchive:=\"x\"\nvArchive:=Compact data file(vStructure;\"Other.QZD\";\"\")\nvOK:=OK"), 0);
  EXPECT_EQ(db.Text("vArchive"), "");
  EXPECT_EQ(db.Number("vOK"), 0);
  // An archive path that is no folder.
  EXPECT_EQ(db.Run("vArchive:=Compact data file(vStructure;\"Other.QZD\";vFolder+\"/none\")"), 103);
  // A progress method answering 1 stops it: the data file is not replaced.
  const size_t before = std::hash<std::string>()(ReadFile(other));
  EXPECT_NE(db.Run("vCalls:=\"\"\nvArchive:=Compact data file(vStructure;\"Other.QZD\";vFolder;0;\"Stop\")"), 0);
  EXPECT_EQ(std::hash<std::string>()(ReadFile(other)), before);
  EXPECT_EQ(db.Text("vCalls"), "1;");
  // The open data file is in use: it is not compacted, and stays open and whole.
  db.SetText("vData", db.Engine()->GetDataPath());
  EXPECT_NE(db.Run("vArchive:=Compact data file(vStructure;vData;vFolder)"), 0);
  ASSERT_EQ(db.Run("vCount:=Records in table([Item])"), 0);
  EXPECT_EQ(db.Number("vCount"), 50);
  // Nor is the structure the application runs on: it is refused, neither filed nor replaced.
  struct stat structureStat {}, laterStat {};
  ASSERT_EQ(::stat(structure.c_str(), &structureStat), 0);
  EXPECT_EQ(db.Run("vArchive:=Compact data file(vStructure;\"\";vFolder;8192)"), -47);
  ASSERT_EQ(::stat(structure.c_str(), &laterStat), 0);
  EXPECT_EQ(laterStat.st_ino, structureStat.st_ino);
  for (const auto& entry : fs::recursive_directory_iterator(db.Folder()))
    if (!fs::equivalent(entry.path(), structure)) {
      EXPECT_NE(entry.path().filename(), fs::path(structure).filename()) << entry.path();
    }
  ASSERT_EQ(db.Run("vCount:=Records in table([Item])"), 0);
  EXPECT_EQ(db.Number("vCount"), 50);
}

// Every error Compact data file and Verify data file raise shows a text of its own: each code the
// tools' and the engine's errors are told as has one, and a failed run's error says what failed.
TEST_F(DataToolCommandsTest, EveryErrorOfADataToolHasItsOwnText) {
  for (const nexa::sWORD code : GetDataToolLanguageErrorCodes()) {
    SCOPED_TRACE(code);
    // Where the error dialog and Last error stack read the code's text.
    nexa::VString text;
    VErrorLocalizer().LocalizeErrorCode(MakeQzError(code), text);
    EXPECT_FALSE(text.IsEmpty());
    EXPECT_EQ(text.ToUTF8().find("STR#"), std::string::npos) << text.ToUTF8();
    EXPECT_EQ(text.ToUTF8().find("of component"), std::string::npos) << text.ToUTF8();
    EXPECT_EQ(text.ToUTF8().find('{'), std::string::npos) << text.ToUTF8();
  }
  // The texts as the program shows them, for this test alone.
  struct StRuntimeTexts {
    nexa::ILocalizer* before = nexa::VErrorBase::RetainLocalizer(kQzRuntimeComponent);
    StRuntimeTexts() {
      auto localizer = nexa::VRefPtr<VErrorLocalizer>::Adopt(new VErrorLocalizer());
      nexa::VErrorBase::RegisterLocalizer(kQzRuntimeComponent, localizer.Get());
    }
    ~StRuntimeTexts() {
      nexa::VErrorBase::RegisterLocalizer(kQzRuntimeComponent, before);
      if (before) before->Release();
    }
  } texts;
  ASSERT_TRUE(db.Define("Catch", "vError:=Error\rLast error stack(aCodes;aParts;aTexts)\r"
                                 "For ($i;1;Size of array(aTexts))\rvText:=vText+aTexts{$i}+\"/\"\rEnd for"));
  const std::string structure = db.Engine()->GetStructurePath();
  db.SetText("vStructure", structure);
  db.SetText("vFolder", db.Folder());
  // Files no verification can check: a text, one cut short, another structure's.
  const fs::path folder = db.Folder();
  std::ofstream(folder / "Notes.QZD") << "only a text, long enough to hold what a data file's first bytes would hold: "
                                         "........................................................................";
  ASSERT_NO_FATAL_FAILURE(CreateFilledDataFile((folder / "Cut.QZD").string(), 3000));
  fs::resize_file(folder / "Cut.QZD", fs::file_size(folder / "Cut.QZD") / 2);
  ASSERT_NO_FATAL_FAILURE(CreateFilledDataFile((folder / "Other.QZD").string(), 30));
  {
    sqlite3* file = nullptr;
    ASSERT_EQ(sqlite3_open((folder / "Other.QZD").c_str(), &file), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(file,
                           "UPDATE qz_meta SET value = '00000000000000000000000000000001' WHERE key = 'structure_uuid';"
                           "PRAGMA wal_checkpoint(TRUNCATE)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(file);
  }
  // One byte of the first page changed, between the entries of its catalogue of tables.
  ASSERT_NO_FATAL_FAILURE(CreateFilledDataFile((folder / "First.QZD").string(), 30));
  {
    std::fstream file(folder / "First.QZD", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(1500);
    file.put('x');
  }
  const std::string damaged = "The data file is damaged or is not a data file. (The data file cannot be verified: ";
  const struct Case {
    const char* line;
    double error;
    std::string said;
  } cases[] = {
      {"Compact data file(vStructure;\"Missing.QZD\";vFolder)", 213,
       "The file or its folder cannot be reached: it does not exist, or access to it is refused. (The data file " +
           (fs::path(db.Folder()) / "Missing.QZD").string() + " does not exist)/"},
      {"Compact data file(vStructure;\"\";vFolder;8192)", -47,
       "The file is busy. (The structure file is in use by another process, error code is 1014)/"},
      {"Verify data file(vStructure;\"Missing.QZD\";4;0)", 213,
       "The file or its folder cannot be reached: it does not exist, or access to it is refused. (The data file cannot "
       "be opened: file not found (error code 1004))/"},
      {"Verify data file(vStructure;\"Notes.QZD\";12;0)", 173, damaged + "the file is not a data file (error code 1173))/"},
      {"Verify data file(vStructure;\"Cut.QZD\";12;0)", 173, damaged + "the data file is cut short: it has "},
      {"Verify data file(vStructure;\"Other.QZD\";12;0)", 173,
       damaged + "the data file does not belong to this structure (error code 1146))/"},
      {"Verify data file(vStructure;\"First.QZD\";12;0)", 173,
       damaged + "its first page, which holds the file's header and the catalogue of its tables, is damaged: its "
                 "checksum differs; a repair takes what it held from the structure (error code 1173))/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    db.SetText("vText", "");
    ASSERT_NE(db.Run(std::string("On error call(\"Catch\")\rvArchive:=") + c.line + "\rvOK:=OK\rOn error call(\"\")"), -1);
    EXPECT_EQ(db.Number("vOK"), 0);
    EXPECT_EQ(db.Number("vError"), c.error);
    EXPECT_EQ(db.Text("vText").substr(0, c.said.size()), c.said) << db.Text("vText");
    // Said once, not beside what each check of such a file found in consequence.
    if (c.error == 173) {
      EXPECT_EQ(db.Text("vText").find('/'), db.Text("vText").size() - 1) << db.Text("vText");
    }
  }
}

// A compaction or repair that fails answers an empty text, as a canceled one does: the method
// assigning it goes on under its error method, with no second error for the variable.
TEST_F(DataToolCommandsTest, AFailedCompactionAnswersAnEmptyTextAndTheMethodGoesOn) {
  ASSERT_TRUE(db.Define("Catch", "vErrors:=vErrors+String(Error)+\";\""));
  db.SetText("vStructure", db.Engine()->GetStructurePath());
  db.SetText("vFolder", db.Folder());
  std::ofstream(fs::path(db.Folder()) / "Notes.QZD") << "only a text, never a data file";
  std::ofstream(fs::path(db.Folder()) / "Empty.QZD").close();
  const struct Case {
    const char* call;
    const char* errors;
  } cases[] = {
      {"Compact data file(vStructure;\"Missing.QZD\";vFolder)", "213;"},
      {"Compact data file(vStructure;\"Notes.QZD\";vFolder)", "173;"},
      {"Compact data file(vStructure;\"Empty.QZD\";vFolder)", "173;"},
      {"Compact data file(vStructure;\"Notes.QZD\";vFolder;512)", "173;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    db.SetText("vErrors", "");
    db.SetText("vArchive", "unset");
    ASSERT_NE(db.Run(std::string("On error call(\"Catch\")\r$a:=") + c.call +
                     "\rvOK:=OK\rvArchive:=\"<\"+$a+\">\"\rOn error call(\"\")"),
              -1);
    EXPECT_EQ(db.Text("vErrors"), c.errors);
    EXPECT_EQ(db.Text("vArchive"), "<>");
    EXPECT_EQ(db.Number("vOK"), 0);
  }
}

TEST_F(DataToolCommandsTest, DataFileCommandsCheckTheFileFirst) {
  std::ofstream(fs::path(db.Folder()) / "notes.txt") << "not a data file";
  std::ofstream(fs::path(db.Folder()) / "Existing.QZD") << "";
  struct Case {
    const char* line;
    double error;
  } cases[] = {
      {"Open data file(\"notes.txt\")", 219},
      {"Open data file(\"missing.QZD\")", -43},
      {"Create data file(\"notes.txt\")", 219},
      {"Create data file(\"Existing.QZD\")", 208},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(db.Run(c.line), c.error);
  }
  ASSERT_EQ(db.Run("vPath:=Data file path\nText array(aPaths;0)\nData segment list(aPaths)\nvFirst:=aPaths{1}\n"
                   "vCount:=Size of array(aPaths)"),
            0);
  EXPECT_EQ(db.Text("vPath"), db.Engine()->GetDataPath());
  EXPECT_EQ(db.Text("vFirst"), db.Engine()->GetDataPath());
  EXPECT_EQ(db.Number("vCount"), 1);
}

TEST_F(DataToolCommandsTest, TheActivitySnapshotShowsARunningDataTool) {
  // The last percentage told lasts for the process: an earlier run's must not hide this one's first.
  GenericDataTools::ResetLastPercentage();
  // Nothing runs: the arrays are emptied.
  ASSERT_EQ(db.Run("Text array(aIds;3)\nActivity snapshot(aIds;aStarts;aDurations;aMessages)\nvCount:=Size of array(aIds)"), 0);
  EXPECT_EQ(db.Number("vCount"), 0);
  EXPECT_EQ(db.Run("Activity snapshot(aIds;aStarts)"), 48);
  // Seen from the progress method of a verification: the run and its current step.
  db.Define("Snap",
            "If ($1=1) & (vSnap=\"\")\nActivity snapshot(aIds;aStarts;aDurations;aMessages;aSubs;*)\n"
            "vSnap:=String(Size of array(aIds))+\" \"+aMessages{1}+\" / \"+JSON stringify(aSubs{1})\n"
            "Activity snapshot(aAll)\nvAll:=JSON stringify(aAll{1})\nEnd if\n$0:=0");
  ASSERT_EQ(db.Run("vSnap:=\"\"\nVerify current data file(4;0;\"Snap\")"), 0);
  const std::string snap = db.Text("vSnap");
  EXPECT_EQ(snap.rfind("1 Verify " + fs::path(db.Engine()->GetDataPath()).filename().string(), 0), 0u) << snap;
  EXPECT_NE(snap.find("\"subOperations\":[{"), std::string::npos) << snap;
  EXPECT_NE(snap.find("\"message\":\"Checking the data file's pages\""), std::string::npos) << snap;
  const std::string all = db.Text("vAll");
  EXPECT_NE(all.find("\"uuid\":"), std::string::npos) << all;
  EXPECT_NE(all.find("\"duration\":"), std::string::npos) << all;
  EXPECT_NE(all.find("\"subOperations\":"), std::string::npos) << all;
  // Once the run has ended it is gone.
  ASSERT_EQ(db.Run("Activity snapshot(aAll)\nvCount:=Size of array(aAll)"), 0);
  EXPECT_EQ(db.Number("vCount"), 0);
}

TEST_F(DataToolCommandsTest, IndexCommandsBuildListAndDropIndexes) {
  auto list = [&] {
    EXPECT_EQ(db.Run("Text array(aNames;0)\nData file index list(aNames)\nvList:=\"\"\n"
                     "For ($i;1;Size of array(aNames))\nvList:=vList+aNames{$i}+\";\"\nEnd for"),
              0);
    return db.Text("vList");
  };
  EXPECT_EQ(list(), "item_qty;order_number;");
  ASSERT_EQ(db.Run("Set index([Item]name;True)\nvOK:=OK"), 0);
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(list(), "item_qty;order_number;Item.name;");
  ASSERT_EQ(db.Run("Set index([Item]name;-2)\nvOK:=OK"), 0);
  EXPECT_EQ(db.Number("vOK"), 0);  // no such kind
  ASSERT_EQ(db.Run("Delete index(\"order_number\")\nvOK:=OK"), 0);
  EXPECT_EQ(db.Number("vOK"), 1);
  ASSERT_EQ(db.Run("Set index([Item]name;False)\nvOK:=OK"), 0);
  EXPECT_EQ(list(), "item_qty;");
  ASSERT_EQ(db.Run("Delete index(\"none\")\nvOK:=OK"), 0);
  EXPECT_EQ(db.Number("vOK"), 0);
  // An empty table is not fragmented; records deleted leave room in the table's pages.
  ASSERT_EQ(db.Run("vEmpty:=Table fragmentation([Order])\nQuery([Item];[Item]qty;>;10)\nDelete selection([Item])\n"
                   "Flush buffers\nvAfter:=Table fragmentation([Item])"),
            0);
  EXPECT_EQ(db.Number("vEmpty"), 0);
  EXPECT_GT(db.Number("vAfter"), 0);
  EXPECT_LT(db.Number("vAfter"), 100);
  // Without a journal there is no journal path.
  ASSERT_EQ(db.Run("vJournal:=Journal file path\nvOK:=OK"), 0);
  EXPECT_EQ(db.Text("vJournal"), "");
  EXPECT_EQ(db.Number("vOK"), 0);
}

TEST_F(DataToolCommandsTest, CreateIndexTakesTheFieldsOfItsPointers) {
  const std::string pointers = "Pointer array(aFields;2)\naFields{1}:=->[Item]name\naFields{2}:=->[Item]qty\n";
  struct Case {
    const char* call;
    double ok;
  } cases[] = {
      {"Create index([Item];aFields;0;\"name_qty\")", 1},      // both fields, the default kind
      {"Create index([Item];aFields;-1;\"words\")", 0},        // keywords on two fields
      {"Create index([Item];aFields;-5;\"odd\")", 0},          // no such kind
      {"aFields{2}:=->vNumber\nCreate index([Item];aFields;7;\"mixed\")", 0},  // a variable among them
      {"Pointer array(aFields;1)\nCreate index([Item];aFields;-1;\"words\";*)", 1},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(db.Run(pointers + c.call + "\nvOK:=OK"), 0) << c.call;
    EXPECT_EQ(db.Number("vOK"), c.ok) << c.call;
  }
  ASSERT_EQ(db.Run("Text array(aNames;0)\nData file index list(aNames)\nvList:=\"\"\n"
                   "For ($i;1;Size of array(aNames))\nvList:=vList+aNames{$i}+\";\"\nEnd for"),
            0);
  EXPECT_EQ(db.Text("vList"), "item_qty;order_number;name_qty;words;");
  // Not an array of pointers: its own error.
  EXPECT_NE(db.Run("Text array(aTexts;1)\nCreate index([Item];aTexts;0;\"bad\")"), 0);
}

}  // namespace

