// The data tools on real files: problems of a damaged file listed and summed up in the log, a
// run cancelled by its progress method, compaction keeping every record and index, a process
// killed at each step of a compaction, and repair leaving out what cannot be kept.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "maintenance/CompactDataTools.h"
#include "maintenance/VDataFileMaintenance.h"
#include "maintenance/VerifyDataTools.h"
#include "maintenance/tests/SmallVolume.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzContext.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/DBQzErrors.h"
#include "platform/storex/DBQzSQLite.h"
#include "platform/storex/tests/StorexTestSupport.h"

namespace {

using namespace nexa;
namespace fs = std::filesystem;

// The structure whose collation the data files' text indexes are ordered by.
VRefPtr<CDBQzBase> gCollation;

// SQL on a data file from outside the engine, as a damage would come.
void Exec(const std::string& path, const std::string& sql) {
  DBQzConnection connection;
  ASSERT_EQ(connection.Open(path, SQLITE_OPEN_READWRITE), VE_OK);
  connection.InstallFunctions(&gCollation->GetCollator());
  char* message = nullptr;
  int rc = sqlite3_exec(connection.Get(), sql.c_str(), nullptr, nullptr, &message);
  EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "") << " in " << sql;
  sqlite3_free(message);
}

// Counts and a checksum of every stored value, table by table, and the names of the indexes.
std::string Digest(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  std::string out;
  for (const std::string& table : storex_test::DataTables(db)) {
    uint64_t sum = 1469598103934665603ull, rows = 0;
    storex_test::EachRow(db, "SELECT * FROM " + table + " ORDER BY rn", [&](sqlite3_stmt* s) {
      ++rows;
      for (int c = 0; c < sqlite3_column_count(s); ++c) {
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(s, c));
        for (int i = 0; i < sqlite3_column_bytes(s, c); ++i) sum = (sum ^ bytes[i]) * 1099511628211ull;
        sum = (sum ^ uint64_t(sqlite3_column_type(s, c))) * 1099511628211ull;
      }
    });
    out += table + " " + std::to_string(rows) + " " + std::to_string(sum) + "\n";
  }
  storex_test::EachRow(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND name GLOB 'ix_*' ORDER BY name",
                       [&](sqlite3_stmt* s) { out += std::string("index ") + reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) + "\n"; });
  sqlite3_close(db);
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t CountMatches(const std::string& text, const std::string& pattern) {
  std::regex re(pattern);
  return size_t(std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

// The progress method of a run, as the application would give it: every call recorded, and the
// answer chosen by the test.
template <class Tool>
class ScriptedTool : public Tool {
 public:
  using Tool::Tool;
  sLONG answerAtProgress = 0;
  std::vector<std::string> calls;

 protected:
  sLONG InvokeProgressMethod(sLONG message, sLONG kind, const VString& text, sLONG n1, sLONG) override {
    calls.push_back(std::to_string(message) + " " + std::to_string(kind) + " " + text.ToUTF8() + " " + std::to_string(n1));
    return message == GenericDataTools::kMessageProgress ? answerAtProgress : 0;
  }
};

class DataToolsTest : public ::testing::Test {
 protected:
  static constexpr int kRecords = 100000;

  // The structure and a 100,000-record data file are made once; each test works on a copy.
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "qzdatatoolsXXXXXX").string();
    sTemplate = ::mkdtemp(pattern.data());
    VError err;
    VRefPtr<CDBQzBase> base =
        CDBQzManager::RetainManager()->CreateBase((sTemplate / "Shop.QZB").string(), DBQzBaseOptions(), err);
    ASSERT_EQ(err, VE_OK);
    gCollation = base;
    DBQzTableDefinition table;
    table.name = VString("Item");
    for (auto [name, kind] : {std::pair{"name", DB_STRING}, {"qty", DB_LONG}, {"price", DB_REAL}, {"photo", DB_BLOB}, {"sold", DB_TIME}}) {
      DBQzFieldDefinition field;
      field.name = VString(name);
      field.kind = kind;
      if (kind == DB_STRING) field.limitingLength = 20;
      table.fields.push_back(field);
    }
    ASSERT_EQ(base->CreateTable(table, nullptr), VE_OK);
    ASSERT_EQ(base->CreateDataFile((sTemplate / "Shop.QZD").string()), VE_OK);
    base->Close();
    // Fast inserts, then the indexes built over them by the engine.
    std::string sql = "BEGIN;";
    sql += "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kRecords) +
           ") INSERT INTO t1(rn, f1, f2, f3, f4) SELECT i, 'item ' || i, i % 500, i * 0.25, "
           "CASE WHEN i % 50 = 0 THEN randomblob(64) END FROM n;";
    sql += "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((sTemplate / "Shop.QZD").string().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    base = CDBQzManager::RetainManager()->OpenBase((sTemplate / "Shop.QZB").string(), true, err);
    ASSERT_EQ(base->OpenDataFile((sTemplate / "Shop.QZD").string(), true), VE_OK);
    DBQzIndexDefinition index;
    index.name = VString("Item_qty");
    index.fields = {{1, 2}};
    ASSERT_EQ(base->CreateIndex(index, nullptr), VE_OK);
    index = DBQzIndexDefinition();
    index.name = VString("Item_name");
    index.unique = true;
    index.fields = {{1, 1}};
    ASSERT_EQ(base->CreateIndex(index, nullptr), VE_OK);
    base->Close();
    Exec((sTemplate / "Shop.QZD").string(), "PRAGMA wal_checkpoint(TRUNCATE)");
  }
  static void TearDownTestSuite() {
    if (gCollation) gCollation->Close();
    gCollation = nullptr;
    fs::remove_all(sTemplate);
  }

  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qzdatatoolXXXXXX").string();
    fRoot = ::mkdtemp(pattern.data());
    fs::copy_file(sTemplate / "Shop.QZB", fRoot / "Shop.QZB");
    fs::copy_file(sTemplate / "Shop.QZD", fRoot / "Shop.QZD");
    fStructure = (fRoot / "Shop.QZB").string();
    fData = (fRoot / "Shop.QZD").string();
    GenericDataTools::ResetLastPercentage();
  }
  void TearDown() override { fs::remove_all(fRoot); }

  sLONG8 OpenAndCount() {
    VError err;
    VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(fStructure, true, err);
    if (!base || base->OpenDataFile(fData, true) != VE_OK) return -1;
    VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
    VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
    sLONG8 n = base->RetainTable(1)->CountRecords(bc.Get(), &err);
    bc = nullptr;
    base->Close();
    return n;
  }

  static fs::path sTemplate;
  fs::path fRoot;
  std::string fStructure, fData;
};

fs::path DataToolsTest::sTemplate;

TEST_F(DataToolsTest, ProblemsBeyondTheFirst199OfAStepAreSummedUp) {
  // 250 quantities that are texts: a damaged table, found record by record.
  Exec(fData, "UPDATE t1 SET f2 = 'many' WHERE rn <= 250");
  ScriptedTool<VerifyDataTools> tool(fStructure, fData);
  tool.SetVerifyRecords(true);
  tool.SetProgressMethod(VString("Progress"));
  EXPECT_EQ(tool.Execute(nullptr), MakeDBError(kDBErr_TableCheck));
  const std::string log = ReadFile((fRoot / "Logs" / "Shop_Verify_Log.xml").string());
  EXPECT_EQ(CountMatches(log, "<error error_type=\"3\" error_num=\"5\">Table Item : record [0-9]+, field qty: not an integer</error>"), 199u);
  EXPECT_EQ(CountMatches(log, "<error error_type=\"0\" error_num=\"0\">[^<]+ : 51</error>"), 1u);
  EXPECT_NE(log.find("success=\"false\" user_canceled=\"false\"/>\n</verifylog>\n"), std::string::npos);
  EXPECT_EQ(CountMatches(log, "<warning warning_type=\"0\" warning_num=\"0\">[^<]+</warning>"), 1u);
  // Every step closed: the log is whole.
  EXPECT_EQ(CountMatches(log, "<step "), CountMatches(log, "</step>"));
  // The progress method saw 199 errors of the records (object kind 4), the summary and the end.
  size_t recordErrors = 0;
  for (const std::string& call : tool.calls) recordErrors += call.rfind("3 4 Table Item : record", 0) == 0;
  EXPECT_EQ(recordErrors, 199u);
  EXPECT_EQ(tool.calls.back(), "4 8 Done. 0");
}

TEST_F(DataToolsTest, VerificationOfASoundFileFindsNothing) {
  VerifyDataTools tool(fStructure, fData);
  tool.SetVerifyAll(true);
  EXPECT_EQ(tool.Execute(nullptr), VE_OK);
  EXPECT_NE(ReadFile(tool.GetLogPath()).find("success=\"true\" user_canceled=\"false\""), std::string::npos);
}

TEST_F(DataToolsTest, FaultsOfEachKindAreFound) {
  struct Case {
    const char* damage;
    const char* expected;
  } cases[] = {
      {"UPDATE t1 SET f1 = 'a name far longer than twenty' WHERE rn = 7", "record 7, field name: longer than the field allows"},
      {"UPDATE t1 SET f4 = 'text' WHERE rn = 8", "record 8, field photo: not a picture or BLOB"},
      {"UPDATE t1 SET f2 = 99999999999 WHERE rn = 9", "record 9, field qty: out of the field's range"},
      {"UPDATE t1 SET f5 = -5 WHERE rn = 10", "record 10, field sold: out of the field's range"},
      {"DROP INDEX ix_" , "index Item_qty: it is missing from the data file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    TearDown();
    SetUp();
    std::string damage = c.damage;
    if (damage == "DROP INDEX ix_") {
      sqlite3* db = nullptr;
      sqlite3_open(fData.c_str(), &db);
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='index' AND sql LIKE '%(f2)'", -1, &stmt, nullptr);
      ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
      damage = std::string("DROP INDEX ") + reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      sqlite3_finalize(stmt);
      sqlite3_close(db);
    }
    Exec(fData, damage);
    VerifyDataTools tool(fStructure, fData);
    tool.SetVerifyRecords(true);
    tool.SetVerifyIndexes(true);
    EXPECT_NE(tool.Execute(nullptr), VE_OK);
    EXPECT_NE(ReadFile(tool.GetLogPath()).find(c.expected), std::string::npos) << ReadFile(tool.GetLogPath());
  }
}

TEST_F(DataToolsTest, CompactionKeepsEveryRecordAndIndex) {
  const std::string before = Digest(fData);
  ASSERT_NE(before.find("t1 100000 "), std::string::npos);
  ASSERT_EQ(CountMatches(before, "index "), 2u);
  std::string archive = fRoot.string();
  std::string data = fData;
  ASSERT_EQ(CompactDataFile(fStructure, data, &archive, 0, VString(), nullptr), VE_OK);
  EXPECT_EQ(Digest(fData), before);
  // The original is kept in the archive folder, whole.
  EXPECT_TRUE(std::regex_search(archive, std::regex(" [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}-[0-9]{2}-[0-9]{2}$"))) << archive;
  EXPECT_EQ(Digest((fs::path(archive) / "Shop.QZD").string()), before);
  EXPECT_FALSE(fs::exists(fs::path(archive) / "_Shop.QZD"));
  EXPECT_EQ(OpenAndCount(), kRecords);
  const std::string log = ReadFile((fRoot / "Logs" / "Shop_Compact_Log.xml").string());
  EXPECT_NE(log.find("<move from=\"" + fData + "\" to=\"" + archive + "/Shop.QZD\">\n</move>"), std::string::npos) << log;
  EXPECT_NE(log.find("<move from=\"" + archive + "/_Shop.QZD\" to=\"" + fData + "\">\n</move>"), std::string::npos);
}

// The compacted or repaired copy that takes the data file's place keeps its permissions.
TEST_F(DataToolsTest, ACompactedOrRepairedFileKeepsTheModeOfTheFileItReplaces) {
  const struct {
    sLONG options;
    fs::perms mode;
  } cases[] = {
      {0, fs::perms::owner_read | fs::perms::owner_write},
      {CompactDataTools::kOptionRepair, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read},
  };
  for (const auto& c : cases) {
    fs::permissions(fData, c.mode);
    std::string archive = fRoot.string(), data = fData;
    ASSERT_EQ(CompactDataFile(fStructure, data, &archive, c.options, VString(), nullptr), VE_OK);
    EXPECT_EQ(fs::status(fData).permissions() & fs::perms::mask, c.mode) << c.options;
  }
}

// The structure built again with a field and an index more, as a rebuild keeping the tables'
// and fields' identities gives it, the data file not opened since.
void AddFieldAndIndex(const std::string& structure) {
  VError err;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(structure, true, err);
  ASSERT_EQ(err, VE_OK);
  DBQzFieldDefinition field;
  field.name = VString("note");
  field.kind = DB_STRING;
  field.limitingLength = 30;
  ASSERT_EQ(base->RetainTable(1)->AddField(field, nullptr), VE_OK);
  DBQzIndexDefinition index;
  index.name = VString("Item_price");
  index.fields = {{1, 3}};
  ASSERT_EQ(base->CreateIndex(index, nullptr), VE_OK);
  base->Close();
}

TEST_F(DataToolsTest, EachToolBringsAFileUpToItsStructureChangedSinceAsAnOpenDoes) {
  for (sLONG options : {-1, 0, sLONG(CompactDataTools::kOptionRepair)}) {
    SCOPED_TRACE(options);
    TearDown();
    SetUp();
    AddFieldAndIndex(fStructure);
    if (options < 0) {
      VerifyDataTools tool(fStructure, fData);
      tool.SetVerifyAll(true);
      EXPECT_EQ(tool.Execute(nullptr), VE_OK) << ReadFile(tool.GetLogPath());
    } else {
      std::string data = fData, archive = fRoot.string();
      ASSERT_EQ(CompactDataFile(fStructure, data, &archive, options, VString(), nullptr), VE_OK);
    }
    const std::string after = Digest(fData);
    EXPECT_EQ(CountMatches(after, "index "), 3u) << after;
    sqlite3* db = nullptr;
    sqlite3_open_v2(fData.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    size_t columns = 0;
    storex_test::EachRow(db, "SELECT name FROM pragma_table_info('t1') WHERE name = 'f6'", [&](sqlite3_stmt*) { ++columns; });
    sqlite3_close(db);
    EXPECT_EQ(columns, 1u);
    VerifyDataTools again(fStructure, fData);
    again.SetVerifyAll(true);
    EXPECT_EQ(again.Execute(nullptr), VE_OK) << ReadFile(again.GetLogPath());
    EXPECT_EQ(OpenAndCount(), kRecords);
  }
}

TEST_F(DataToolsTest, AVerifyThatCannotBringAFileUpToItsStructureSaysWhyAndChangesNothing) {
  AddFieldAndIndex(fStructure);
  const std::string before = Digest(fData);
  // Another program reads the file: it may not be changed under it.
  int reader = ::open(fData.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(reader, LOCK_SH), 0);
  VerifyDataTools tool(fStructure, fData);
  tool.SetVerifyAll(true);
  EXPECT_EQ(tool.Execute(nullptr), MakeDBError(kDBErr_FileInUse));
  ::close(reader);
  EXPECT_EQ(Digest(fData), before);
  const std::string log = ReadFile(tool.GetLogPath());
  EXPECT_NE(log.find("the data file is behind its structure and cannot be brought up to it (the data file is used by "
                     "another process): the column of field note of table Item to add, index Item_price to add"),
            std::string::npos) << log;
  EXPECT_NE(log.find("success=\"false\""), std::string::npos);
}

// A compaction or a repair of a file another program has open says the file is in use, and what
// the structure added since, as a verification says it; nothing changes.
TEST_F(DataToolsTest, ACompactionOrRepairOfAFileInUseSaysSoAndWhatTheStructureAdded) {
  AddFieldAndIndex(fStructure);
  const std::string before = Digest(fData);
  int reader = ::open(fData.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(reader, LOCK_SH), 0);
  for (const auto& [options, log] : {std::pair{sLONG(0), "Shop_Compact_Log.xml"},
                                     std::pair{sLONG(CompactDataTools::kOptionRepair), "Shop_Repair_Log.xml"}}) {
    std::string data = fData, archive = fRoot.string();
    EXPECT_EQ(CompactDataFile(fStructure, data, &archive, options, VString(), nullptr), MakeDBError(kDBErr_FileInUse));
    const std::string text = ReadFile((fRoot / "Logs" / log).string());
    EXPECT_NE(text.find("The data file is in use by another process, error code is 1014"), std::string::npos) << text;
    EXPECT_NE(text.find("(the data file is used by another process): the column of field note of table Item to add, "
                        "index Item_price to add"),
              std::string::npos) << text;
    EXPECT_EQ(text.find("OpenRawDataBase"), std::string::npos) << text;
  }
  ::close(reader);
  EXPECT_EQ(Digest(fData), before);
}

void DataToolsKillAt(const char* step) {
  if (const char* wanted = std::getenv("QZ_TEST_KILL_STEP"); wanted && std::string(wanted) == step) ::raise(SIGKILL);
}

TEST_F(DataToolsTest, AProcessKilledAtAnyStepLeavesAWholeDataFile) {
  const std::string before = Digest(fData);
  for (const char* step : {"copied", "archived", "swapped"}) {
    SCOPED_TRACE(step);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::setenv("QZ_TEST_KILL_STEP", step, 1);
      CompactDataTools::SetStepHook(DataToolsKillAt);
      std::string data = fData, archive = fRoot.string();
      CompactDataFile(fStructure, data, &archive, 0, VString(), nullptr);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(Digest(fData), before);
    EXPECT_EQ(OpenAndCount(), kRecords);
  }
}

void DataToolsKillWhileCopying(const std::string& target) {
  std::error_code ec;
  if (fs::file_size(target, ec) > 256 * 1024 && !ec) ::raise(SIGKILL);
}

// A compaction or a repair killed while it writes its copy, or before the copy took the data
// file's place, leaves that copy in its folder: the next run removes what the dead run made,
// naming each file in its log, and the data file stays whole. A run killed once its copy is in
// place leaves the archive of the old data, which stays.
TEST_F(DataToolsTest, TheNextRunRemovesWhatARunKilledBeforeItsSwapLeft) {
  const std::string before = Digest(fData);
  const fs::path runs = fRoot / "runs";
  struct {
    sLONG options;
    const char* step;
  } cases[] = {{0, "copying"}, {CompactDataTools::kOptionRepair, "copying"}, {0, "copied"}, {0, "archived"},
               {0, "swapped"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.step) + (c.options ? " (repair)" : ""));
    fs::remove_all(runs);
    fs::create_directories(runs);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (std::string(c.step) == "copying") {
        VDataFileMaintenance::SetCopyingHook(DataToolsKillWhileCopying);
      } else {
        ::setenv("QZ_TEST_KILL_STEP", c.step, 1);
        CompactDataTools::SetStepHook(DataToolsKillAt);
      }
      std::string data = fData, archive = runs.string();
      CompactDataFile(fStructure, data, &archive, c.options, VString(), nullptr);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(runs)) left.push_back(entry.path());
    ASSERT_EQ(left.size(), 1u);
    const fs::path killed = left[0];
    const bool swapped = std::string(c.step) == "swapped";
    ASSERT_EQ(fs::exists(killed / "_Shop.QZD"), !swapped);
    EXPECT_EQ(Digest(fData), before);
    // What a repair killed while it made a damaged first page again leaves beside its copy.
    const std::vector<std::string> rebuilt = {"_Shop.QZD.read", "_Shop.QZD.read-journal"};
    if (c.options && !swapped)
      for (const auto& name : rebuilt) std::ofstream(killed / name) << "page";

    std::string data = fData, archive = runs.string();
    ASSERT_EQ(CompactDataFile(fStructure, data, &archive, 0, VString(), nullptr), VE_OK);
    EXPECT_EQ(Digest(fData), before);
    EXPECT_EQ(OpenAndCount(), kRecords);
    const std::string log = ReadFile((fRoot / "Logs" / "Shop_Compact_Log.xml").string());
    if (swapped) {
      // The old data the killed run filed before it died.
      EXPECT_EQ(Digest((killed / "Shop.QZD").string()), before);
      EXPECT_EQ(log.find("did not end"), std::string::npos) << log;
      continue;
    }
    EXPECT_FALSE(fs::exists(killed));
    const std::string process = "that did not end (process " + std::to_string(child) + ") left ";
    EXPECT_NE(log.find(std::string(c.options ? "A repair " : "A compaction ") + process + (killed / "_Shop.QZD").string() +
                       ": removed"),
              std::string::npos)
        << log;
    if (c.options) {
      for (const auto& name : rebuilt)
        EXPECT_NE(log.find("A repair " + process + (killed / name).string() + ": removed"), std::string::npos) << log;
    }
    EXPECT_NE(log.find("that did not end left the folder " + killed.string() + ": removed"), std::string::npos) << log;
    // Of the killed run nothing is left beside the new run's folder.
    size_t folders = 0;
    for (const auto& entry : fs::directory_iterator(runs)) folders += entry.path() != killed;
    EXPECT_EQ(folders, 1u);
  }
}

TEST_F(DataToolsTest, AnArchivedFileIsNeverOverwritten) {
  fs::create_directories(fRoot / "archive");
  std::ofstream(fRoot / "archive" / "Shop.QZD") << "an earlier compaction's original";
  CompactDataTools tool(fStructure, fData, (fRoot / "archive" / "_Shop.QZD").string(), nullptr);
  tool.SetArchiveFolder((fRoot / "archive").string());
  tool.SetReplaceSource(true);
  ASSERT_EQ(tool.Execute(nullptr), VE_OK);
  EXPECT_EQ(ReadFile((fRoot / "archive" / "Shop.QZD").string()), "an earlier compaction's original");
  EXPECT_TRUE(fs::exists(fRoot / "archive" / "Shop_1.QZD"));
  EXPECT_EQ(OpenAndCount(), kRecords);

  struct {
    std::vector<const char*> present;
    const char* file;
    const char* expected;
  } cases[] = {{{}, "a.QZD", "a.QZD"},
               {{"a.QZD"}, "a.QZD", "a_1.QZD"},
               {{"a.QZD", "a_1.QZD"}, "/elsewhere/a.QZD", "a_2.QZD"},
               {{"data"}, "data", "data_1"}};
  for (const auto& c : cases) {
    fs::remove_all(fRoot / "u");
    fs::create_directories(fRoot / "u");
    for (const char* name : c.present) std::ofstream(fRoot / "u" / name) << "x";
    EXPECT_EQ(UniqueFileInFolder((fRoot / "u").string(), c.file), (fRoot / "u" / c.expected).string());
  }
}

TEST_F(DataToolsTest, AProgressMethodAnsweringOneCancelsAndChangesNothing) {
  const std::string before = ReadFile(fData);
  std::string archive = fRoot.string();
  ScriptedTool<CompactDataTools> tool(fStructure, fData, (fRoot / "_Shop.QZD").string(), nullptr);
  tool.SetArchiveFolder(fRoot.string());
  tool.SetReplaceSource(true);
  tool.SetProgressMethod(VString("Progress"));
  tool.answerAtProgress = 1;
  EXPECT_EQ(tool.Execute(nullptr), VError(1));
  EXPECT_EQ(ReadFile(fData), before);
  EXPECT_FALSE(fs::exists(fRoot / "_Shop.QZD"));
  EXPECT_FALSE(fs::exists(fRoot / "Shop_1.QZD"));
  const std::string log = ReadFile((fRoot / "Logs" / "Shop_Compact_Log.xml").string());
  EXPECT_NE(log.find("The compaction was canceled: stopped by the progress method (error code 1)"), std::string::npos)
      << log;
  EXPECT_NE(log.find("The original data was not replaced."), std::string::npos);
  EXPECT_NE(log.find("user_canceled=\"true\""), std::string::npos);
  // Nothing is called once the run is cancelled.
  ASSERT_FALSE(tool.calls.empty());
  EXPECT_EQ(tool.calls.back().substr(0, 2), "1 ");
}

// Aborts the indicator of its own run at its first progress, as a user watching it would.
class AbortedTool : public CompactDataTools {
 public:
  using CompactDataTools::CompactDataTools;
  bool aborted = false;

 protected:
  sLONG InvokeProgressMethod(sLONG message, sLONG, const VString&, sLONG, sLONG) override {
    if (message != GenericDataTools::kMessageProgress || aborted) return 0;
    aborted = storex_test::StopActivities(GetOperationName()) > 0;
    return 0;
  }
};

TEST_F(DataToolsTest, AnAbortedIndicatorCancelsTheRunAndChangesNothing) {
  const std::string before = ReadFile(fData);
  AbortedTool tool(fStructure, fData, (fRoot / "_Shop.QZD").string(), nullptr);
  tool.SetArchiveFolder(fRoot.string());
  tool.SetReplaceSource(true);
  tool.SetProgressMethod(VString("Progress"));
  EXPECT_EQ(tool.Execute(nullptr), MakeVError(kCOMPONENT_NEXA, 6));
  EXPECT_TRUE(tool.aborted);
  EXPECT_EQ(ReadFile(fData), before);
  EXPECT_FALSE(fs::exists(fRoot / "_Shop.QZD"));
  EXPECT_NE(ReadFile((fRoot / "Logs" / "Shop_Compact_Log.xml").string()).find("user_canceled=\"true\""),
            std::string::npos);
}

TEST_F(DataToolsTest, RepairLeavesOutWhatCannotBeKeptAndRebuildsTheIndexes) {
  // Two records share a unique name once the index is gone; the repair keeps the first.
  sqlite3* db = nullptr;
  sqlite3_open(fData.c_str(), &db);
  sqlite3_exec(db, "PRAGMA writable_schema = OFF", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  Exec(fData, "DROP INDEX IF EXISTS " + [&] {
    sqlite3* d = nullptr;
    sqlite3_open(fData.c_str(), &d);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(d, "SELECT name FROM sqlite_master WHERE type='index' AND sql LIKE 'CREATE UNIQUE%'", -1, &s, nullptr);
    std::string name = sqlite3_step(s) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) : "";
    sqlite3_finalize(s);
    sqlite3_close(d);
    return name;
  }() + "; UPDATE t1 SET f1 = 'item 1' WHERE rn = 5");
  std::string data = fData, archive = fRoot.string();
  ASSERT_EQ(CompactDataFile(fStructure, data, &archive, CompactDataTools::kOptionRepair, VString(), nullptr), VE_OK);
  const std::string after = Digest(fData);
  EXPECT_NE(after.find("t1 99999 "), std::string::npos) << after;
  EXPECT_EQ(CountMatches(after, "index "), 2u);
  const std::string log = ReadFile((fRoot / "Logs" / "Shop_Repair_Log.xml").string());
  EXPECT_NE(log.find("<warning warning_type=\"7\" warning_num=\"11\">Index : Item: record 5 repeats the unique key"),
            std::string::npos) << log;
  EXPECT_EQ(OpenAndCount(), kRecords - 1);
}

// A repair's new file is checked before it replaces the data file: damaged on its way to the
// disk, it is thrown away and the data file stays as it was.
void DamageTheOutput(const std::string& target) {
  std::fstream file(target, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(4096 * 3);
  const std::string junk(4096 * 4, '\xA5');
  file.write(junk.data(), std::streamsize(junk.size()));
}

TEST_F(DataToolsTest, ARepairWhoseNewFileIsDamagedLeavesTheDataFileAsItWas) {
  const std::string before = Digest(fData);
  VDataFileMaintenance::SetOutputHook(DamageTheOutput);
  std::string data = fData, archive = fRoot.string();
  const VError err = CompactDataFile(fStructure, data, &archive, CompactDataTools::kOptionRepair, VString(), nullptr);
  VDataFileMaintenance::SetOutputHook(nullptr);
  EXPECT_NE(err, VE_OK);
  EXPECT_EQ(Digest(fData), before);
  EXPECT_EQ(OpenAndCount(), kRecords);
  // Said as a repair's failure, in words: no call's name, no component as a number.
  const std::string log = ReadFile((fRoot / "Logs" / "Shop_Repair_Log.xml").string());
  EXPECT_NE(log.find("Repair failed. The original data was not replaced. ("), std::string::npos) << log;
  EXPECT_EQ(CountMatches(log, "CompactInto|Compact failed|error_type=\"[0-9]{5,}\""), 0u) << log;
}


// A compaction the damaged file refuses says so in its log, and leaves no empty folder for the
// copy it never made.
TEST_F(DataToolsTest, ARefusedCompactionIsLoggedAsAFailureAndLeavesNoFolder) {
  DamageTheOutput(fData);
  const std::string before = ReadFile(fData);
  std::string data = fData, archive = fRoot.string();
  EXPECT_NE(CompactDataFile(fStructure, data, &archive, 0, VString(), nullptr), VE_OK);
  EXPECT_EQ(ReadFile(fData), before);
  const std::string log = ReadFile((fRoot / "Logs" / "Shop_Compact_Log.xml").string());
  EXPECT_NE(log.find("The data file is damaged: it cannot be compacted"), std::string::npos) << log;
  EXPECT_NE(log.find("success=\"false\""), std::string::npos) << log;
  EXPECT_EQ(log.find("success=\"true\""), std::string::npos) << log;
  for (const auto& entry : fs::directory_iterator(fRoot)) {
    if (entry.is_directory()) {
      EXPECT_EQ(entry.path().filename(), "Logs");
    }
  }
}


// An empty file is no data file: its compaction is refused as its verification is, the file left
// in its place and no copy made.
TEST_F(DataToolsTest, AnEmptyFileIsRefusedAsNoDataFileBeforeItIsCompacted) {
  const fs::path empty = fRoot / "Empty.QZD";
  std::ofstream(empty).close();
  std::string data = empty.string(), archive = fRoot.string();
  EXPECT_TRUE(IsDBError(CompactDataFile(fStructure, data, &archive, 0, VString(), nullptr), kDBErr_DamagedDataFile));
  EXPECT_EQ(fs::file_size(empty), 0u);
  const std::string log = ReadFile((fRoot / "Logs" / "Shop_Compact_Log.xml").string());
  EXPECT_NE(log.find("The data file cannot be compacted: the file is not a data file"), std::string::npos) << log;
  EXPECT_EQ(log.find("success=\"true\""), std::string::npos) << log;
  for (const auto& entry : fs::directory_iterator(fRoot)) {
    if (entry.is_directory()) {
      EXPECT_EQ(entry.path().filename(), "Logs");
    }
  }
}

// A run started within the second of an earlier one finds that run's folder under its own name:
// it makes one beside it, and failing removes that alone.
TEST_F(DataToolsTest, AFailedRunLeavesTheFolderOfAnEarlierRunOfTheSameSecond) {
  const fs::path arch = fRoot / "arch";
  const std::string text = (fRoot / "notes.QZD").string();
  std::ofstream(text) << "only a text";
  for (bool repair : {false, true}) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      fs::remove_all(arch);
      const std::string name = DatedDataToolFolderName(repair);
      fs::create_directories(arch / name);
      std::ofstream(arch / name / "r1.QZD") << "an earlier run's original";
      std::string data = text, archive = arch.string();
      const VError err =
          CompactDataFile(fStructure, data, &archive, repair ? CompactDataTools::kOptionRepair : 0, VString(), nullptr);
      if (DatedDataToolFolderName(repair) != name) continue;  // the second turned: the names did not meet
      EXPECT_NE(err, VE_OK);
      EXPECT_EQ(ReadFile((arch / name / "r1.QZD").string()), "an earlier run's original") << repair;
      size_t folders = 0;
      for (const auto& entry : fs::directory_iterator(arch)) folders += entry.is_directory();
      EXPECT_EQ(folders, 1u) << repair;
      break;
    }
  }
  // One that goes through takes the name with "_1".
  fs::remove_all(arch);
  for (int attempt = 0; attempt < 5; ++attempt) {
    const std::string name = DatedDataToolFolderName(false);
    fs::create_directories(arch / name);
    std::string data = fData, archive = arch.string();
    ASSERT_EQ(CompactDataFile(fStructure, data, &archive, 0, VString(), nullptr), VE_OK);
    if (DatedDataToolFolderName(false) != name) continue;
    EXPECT_EQ(archive, fs::absolute(arch / (name + "_1")).string());
    EXPECT_TRUE(fs::is_empty(arch / name));
    break;
  }
  EXPECT_EQ(OpenAndCount(), kRecords);
}

// Another structure's data file is refused by a compaction and a repair as by a verification:
// its records would be taken into this structure's tables.
TEST_F(DataToolsTest, ACompactionOrRepairOfAnotherStructuresFileRefusesItAndChangesNothing) {
  Exec(fData, "UPDATE qz_meta SET value = '00000000000000000000000000000001' WHERE key = 'structure_uuid'");
  Exec(fData, "PRAGMA wal_checkpoint(TRUNCATE)");
  const std::string before = ReadFile(fData);
  for (bool repair : {false, true}) {
    SCOPED_TRACE(repair ? "repair" : "compaction");
    std::string data = fData, archive = fRoot.string(), why;
    const VError err = CompactDataFile(fStructure, data, &archive, repair ? CompactDataTools::kOptionRepair : 0,
                                       VString(), nullptr, &why);
    EXPECT_TRUE(IsDBError(err, kDBErr_WrongStructure)) << ErrorCode(err);
    EXPECT_NE(why.find("does not belong to this structure"), std::string::npos) << why;
    EXPECT_TRUE(ReadFile(fData) == before);
    const std::string log = ReadFile((fRoot / "Logs" / (repair ? "Shop_Repair_Log.xml" : "Shop_Compact_Log.xml")).string());
    EXPECT_NE(log.find("success=\"false\""), std::string::npos) << log;
    EXPECT_EQ(log.find("recovered"), std::string::npos) << log;
    for (const auto& entry : fs::directory_iterator(fRoot)) {
      if (entry.is_directory()) {
        EXPECT_EQ(entry.path().filename(), "Logs");
      }
    }
  }
}

// A data file on a read-only volume is verified as it stands, its indexes too; a compaction or a
// repair, which would replace it, says the volume is read-only.
TEST_F(DataToolsTest, ADataFileOnAReadOnlyVolumeVerifiesAndIsNotCompacted) {
  const fs::path folder = fRoot / "Locked";
  const std::string options = "size=" + std::to_string(2 * fs::file_size(fData) + (1 << 20));
  StSmallVolume volume(folder, options.c_str(), 0);
  if (!volume.IsMounted()) GTEST_SKIP() << "no file system can be mounted here";
  const std::string data = (folder / "Shop.QZD").string();
  fs::copy_file(fData, data);
  ASSERT_TRUE(volume.MakeReadOnly());
  const std::string before = Digest(data);
  VerifyDataTools verify(fStructure, data);
  verify.SetVerifyRecords(true);
  verify.SetVerifyIndexes(true);
  EXPECT_EQ(verify.Execute(nullptr), VE_OK) << ReadFile(verify.GetLogPath());
  for (bool repair : {false, true}) {
    SCOPED_TRACE(repair ? "repair" : "compaction");
    std::string file = data, archive = fRoot.string(), why;
    const VError err = CompactDataFile(fStructure, file, &archive, repair ? CompactDataTools::kOptionRepair : 0,
                                       VString(), nullptr, &why);
    EXPECT_TRUE(IsDBError(err, kDBErr_DataReadOnly)) << ErrorCode(err) << " " << why;
    EXPECT_NE(why.find("read-only"), std::string::npos) << why;
    size_t folders = 0;
    for (const auto& entry : fs::directory_iterator(fRoot)) folders += entry.is_directory();
    EXPECT_EQ(folders, 2u);  // the logs and the volume
  }
  EXPECT_EQ(Digest(data), before);
}

// Files where no Logs folder can be made: a verification or a compaction does not run, and says
// which folder and why; without its log a verification runs on the files as they stand.
TEST_F(DataToolsTest, ARunWithoutItsLogsFolderNamesTheFolderAndWhy) {
  struct Case {
    const char* what;
    bool volume;  // else a folder the user may not write
    const char* why;
  } cases[] = {{"a read-only volume", true, "Read-only file system"},
               {"a folder that cannot be written", false, "Permission denied"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = fRoot / "Locked";
    std::optional<StSmallVolume> volume;
    if (c.volume) {
      volume.emplace(folder, ("size=" + std::to_string(2 * fs::file_size(fData) + (1 << 20))).c_str(), 0);
      if (!volume->IsMounted()) {
        std::cout << "skipped " << c.what << ": no file system can be mounted here\n";
        continue;
      }
    } else if (::geteuid() == 0) {
      std::cout << "skipped " << c.what << ": its mode does not stop root\n";
      continue;
    }
    fs::create_directories(folder);
    const std::string structure = (folder / "Shop.QZB").string(), data = (folder / "Shop.QZD").string(),
                      logs = (folder / "Logs").string();
    fs::copy_file(fStructure, structure);
    fs::copy_file(fData, data);
    if (volume)
      ASSERT_TRUE(volume->MakeReadOnly());
    else
      fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    const std::string cannot = "The log folder " + logs + " cannot be made (" + c.why + ")";

    VerifyDataTools verify(structure, data);
    verify.SetVerifyAll(true);
    const VError err = verify.Execute(nullptr);
    EXPECT_TRUE(IsDBError(err, kDBErr_DataReadOnly)) << ErrorCode(err);
    EXPECT_EQ(verify.GetLastErrorText().ToUTF8(), cannot + ": the verification did not run");
    VerifyDataTools unlogged(structure, data);
    unlogged.SetVerifyAll(true);
    unlogged.SetWriteLog(false);
    EXPECT_EQ(unlogged.Execute(nullptr), VE_OK);

    std::string file = data, archive = fRoot.string(), why;
    EXPECT_NE(CompactDataFile(structure, file, &archive, 0, VString(), nullptr, &why), VE_OK);
    EXPECT_NE(why.find(cannot + ": the compaction did not run"), std::string::npos) << why;
    EXPECT_FALSE(fs::exists(logs));
    if (!volume) fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    volume.reset();
    fs::remove_all(folder);
  }
}

// A folder on another volume takes the copy and the file it replaces: the copy comes back beside
// the data file before it takes its name.
TEST_F(DataToolsTest, ACompactionIntoAFolderOnAnotherVolumeReplacesTheDataFile) {
  const fs::path folder = fRoot / "Other";
  const std::string options = "size=" + std::to_string(3 * fs::file_size(fData) + (1 << 20));
  StSmallVolume volume(folder, options.c_str(), 0);
  if (!volume.IsMounted()) GTEST_SKIP() << "no file system can be mounted here";
  struct stat before {};
  ASSERT_EQ(::stat(fData.c_str(), &before), 0);
  std::string data = fData, archive = folder.string();
  ASSERT_EQ(CompactDataFile(fStructure, data, &archive, 0, VString(), nullptr), VE_OK)
      << ReadFile((fRoot / "Logs" / "Shop_Compact_Log.xml").string());
  struct stat after {};
  ASSERT_EQ(::stat(fData.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(OpenAndCount(), kRecords);
  EXPECT_TRUE(fs::exists(fs::path(archive) / "Shop.QZD")) << archive;
  for (const auto& entry : fs::directory_iterator(fRoot)) {
    EXPECT_NE(entry.path().filename().string()[0], '_') << entry.path();
  }
}

// A compaction that cannot make its folder or write its copy says why in its log, and the data
// file stays as it was: a full volume is not a damaged data file.
TEST_F(DataToolsTest, ACompactionWithoutRoomForItsCopySaysWhyAndKeepsTheFile) {
  struct Case {
    const char* what;
    unsigned long flags;
    bool filesInside;  // the structure and data file on the volume too, filled up
    std::string said;
    bool folderOutside = false;  // the folder on another volume, the data file's own nearly full
  } cases[] = {
      {"a read-only folder", MS_RDONLY, false, "cannot be made in", false},
      {"a full volume for the copy", 0, false, " bytes free), error code is 1046", false},
      // No room for the log either: the error alone says it.
      {"the data file's own volume full", 0, true, "", false},
      // The copy is made on the other volume, and has no room to take the data file's place.
      {"the folder on another volume", 0, true, "take the data file's place: the volume of ", true},
  };
  const uintmax_t size = fs::file_size(fData);
  for (const Case& c : cases) {
    const fs::path folder = fRoot / "Volume";
    const std::string options = "size=" + std::to_string(c.filesInside ? size + (1 << 20) : 256 << 10);
    StSmallVolume volume(folder, options.c_str(), c.flags);
    if (!volume.IsMounted()) GTEST_SKIP() << "no file system can be mounted here";
    std::string structure = fStructure, data = fData, archive = c.folderOutside ? fRoot.string() : folder.string();
    if (c.filesInside) {
      structure = (folder / "Shop.QZB").string();
      data = (folder / "Shop.QZD").string();
      fs::copy_file(fStructure, structure);
      fs::copy_file(fData, data);
      // The rest of the volume taken.
      std::ofstream filler(folder / "filler", std::ios::binary);
      const std::string block(4096, 'x');
      while (filler.write(block.data(), std::streamsize(block.size()))) {
      }
      filler.close();
      // Room for the log, not for a second data file.
      if (c.folderOutside) fs::resize_file(folder / "filler", fs::file_size(folder / "filler") - (512 << 10));
    }
    const std::string before = ReadFile(data);
    const std::vector<fs::path> entries(fs::directory_iterator(folder), fs::directory_iterator{});
    const std::string file = data;
    std::string why;
    const VError err = CompactDataFile(structure, data, &archive, 0, VString(), nullptr, &why);
    EXPECT_NE(err, VE_OK) << c.what;
    if (!c.said.empty()) {
      EXPECT_NE(why.find(c.said), std::string::npos) << c.what << ": " << why;
    }
    EXPECT_FALSE(IsDBError(err, kDBErr_DamagedDataFile)) << c.what;
    EXPECT_EQ(ReadFile(file), before) << c.what;
    if (!(c.flags & MS_RDONLY)) {
      EXPECT_TRUE(IsDBError(err, kDBErr_DiskFull)) << c.what;
    } else {
      EXPECT_TRUE(IsDBError(err, kDBErr_DataReadOnly)) << c.what << ": " << ErrorCode(err);
      EXPECT_NE(why.find("read-only"), std::string::npos) << why;
    }
    const fs::path logFile = fs::path(structure).parent_path() / "Logs" / "Shop_Compact_Log.xml";
    const std::string log = ReadFile(logFile.string());
    if (!c.said.empty()) {
      EXPECT_NE(log.find(c.said), std::string::npos) << c.what << ": " << log;
      EXPECT_NE(log.find("success=\"false\""), std::string::npos) << c.what << ": " << log;
    }
    EXPECT_EQ(log.find("damaged"), std::string::npos) << c.what << ": " << log;
    // Each line of the full volume says which one it is and its room.
    if (!c.said.empty() && !(c.flags & MS_RDONLY)) {
      EXPECT_NE(CountMatches(log, "error_num=\"1046\">"), 0u) << c.what << ": " << log;
      EXPECT_EQ(CountMatches(log, "error_num=\"1046\">[^<]*the volume of /[^<]* is full \\([0-9]+ bytes free\\)"),
                CountMatches(log, "error_num=\"1046\">"))
          << c.what << ": " << log;
    }
    if (c.folderOutside) {
      EXPECT_NE(log.find("error_num=\"1046\""), std::string::npos) << log;
      // The folder made for the run is gone with what it held.
      for (const auto& entry : fs::directory_iterator(fRoot)) {
        EXPECT_EQ(entry.path().filename().string().rfind("Compact", 0), std::string::npos) << entry.path();
      }
    }
    // Nothing left on the volume but what was there and the log.
    std::vector<fs::path> after;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename() != "Logs") {
        after.push_back(entry.path());
        if (entry.is_directory())
          for (const auto& inside : fs::directory_iterator(entry.path())) ADD_FAILURE() << "left: " << inside.path();
      }
    EXPECT_EQ(std::set<fs::path>(after.begin(), after.end()), std::set<fs::path>(entries.begin(), entries.end())) << c.what;
    fs::remove(logFile);
  }
  // A folder that is not there is said too.
  std::string data = fData, archive = (fRoot / "nowhere").string();
  EXPECT_NE(CompactDataFile(fStructure, data, &archive, 0, VString(), nullptr), VE_OK);
  const std::string log = ReadFile((fRoot / "Logs" / "Shop_Compact_Log.xml").string());
  EXPECT_NE(log.find("The folder " + (fRoot / "nowhere").string() + " does not exist"), std::string::npos) << log;
  EXPECT_NE(log.find("success=\"false\""), std::string::npos) << log;
}

// An index damaged on a page: every record is read from its table, so every one is recovered and
// counted, and nothing is said lost.
TEST_F(DataToolsTest, ARepairOfDamagedIndexesCountsEveryRecordRecovered) {
  std::vector<sLONG8> roots;
  sLONG8 pageSize = 0;
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(fData.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master "
                       "WHERE type = 'index' AND tbl_name = 't1'", -1, &stmt, nullptr);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
      roots.push_back(sqlite3_column_int64(stmt, 0));
      pageSize = sqlite3_column_int64(stmt, 1);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
  ASSERT_FALSE(roots.empty());
  {
    std::fstream file(fData, std::ios::in | std::ios::out | std::ios::binary);
    const std::string junk(size_t(pageSize), '\xA5');
    for (sLONG8 root : roots) {
      file.seekp(std::streamoff((root - 1) * pageSize));
      file.write(junk.data(), std::streamsize(junk.size()));
    }
  }
  std::string data = fData, archive = fRoot.string();
  ASSERT_EQ(CompactDataFile(fStructure, data, &archive, CompactDataTools::kOptionRepair, VString(), nullptr), VE_OK);
  EXPECT_EQ(OpenAndCount(), kRecords);
  sLONG8 before = 0, kept = 0, skipped = 0;
  CompactDataTools::GetLastRepairCounts(before, kept, skipped);
  EXPECT_EQ(before, kRecords);
  EXPECT_EQ(kept, kRecords);
  const std::string log = ReadFile((fRoot / "Logs" / "Shop_Repair_Log.xml").string());
  EXPECT_EQ(log.find("lost"), std::string::npos) << log;
  EXPECT_NE(log.find("success=\"true\""), std::string::npos) << log;
}

// An index checked on a file damaged on one page: what cannot be counted is said so, never as -1.
TEST_F(DataToolsTest, AnIndexCheckOnADamagedPageNamesNoCountItCouldNotRead) {
  {
    std::fstream file(fData, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(std::streamoff(fs::file_size(fData) / 2 / 4096 * 4096));
    const std::string junk(4096, '\xA5');
    file.write(junk.data(), std::streamsize(junk.size()));
  }
  VerifyDataTools verify(fStructure, fData);
  verify.SetVerifyIndexes(true);
  EXPECT_NE(verify.Execute(nullptr), VE_OK);
  const std::string log = ReadFile(verify.GetLogPath());
  EXPECT_EQ(CountMatches(log, "-1 (entries|records)"), 0u) << log;
  EXPECT_NE(log.find("cannot be counted"), std::string::npos) << log;
}

// A check that fails says in its log what did not pass and why, in words beside the code, and no
// line names the engine call that answered it.
TEST_F(DataToolsTest, AFailedCheckSaysWhatWasWrongInWords) {
  const struct Case {
    const char* damage;
    std::string said;
  } cases[] = {
      {"a page of junk", "The pages of the data file did not pass their check: the data file is damaged or is not a data "
                         "file (error code 1173)"},
      {"UPDATE qz_meta SET value = '00000000000000000000000000000001' WHERE key = 'structure_uuid'",
       "The data file cannot be verified: the data file does not belong to this structure (error code 1146)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    TearDown();
    SetUp();
    if (std::string(c.damage) == "a page of junk") {
      std::fstream file(fData, std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(std::streamoff(fs::file_size(fData) / 2 / 4096 * 4096));
      const std::string junk(4096, '\xA5');
      file.write(junk.data(), std::streamsize(junk.size()));
    } else {
      Exec(fData, c.damage);
    }
    ScriptedTool<VerifyDataTools> tool(fStructure, fData);
    tool.SetVerifyRecords(true);
    tool.SetVerifyIndexes(true);
    tool.SetProgressMethod(VString("Progress"));
    EXPECT_NE(tool.Execute(nullptr), VE_OK);
    const std::string log = ReadFile(tool.GetLogPath());
    EXPECT_NE(log.find(">" + c.said + "</error>"), std::string::npos) << log;
    EXPECT_EQ(CountMatches(log, "[A-Za-z]+_[A-Za-z]+ failed|failed with error code|error code=|unable to get"), 0u) << log;
    // The progress method is told the same.
    EXPECT_NE(std::find(tool.calls.begin(), tool.calls.end(), "3 0 " + c.said + " 0"), tool.calls.end());
  }
}

// A file damaged on one page, repaired, verifies clean; the repair's log counts the records lost.
TEST_F(DataToolsTest, ARepairedFileVerifiesCleanAndItsLogCountsTheRecordsLost) {
  {
    std::fstream file(fData, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(std::streamoff(fs::file_size(fData) / 2 / 4096 * 4096));
    const std::string junk(4096, '\xA5');
    file.write(junk.data(), std::streamsize(junk.size()));
  }
  std::string data = fData, archive = fRoot.string();
  ASSERT_EQ(CompactDataFile(fStructure, data, &archive, CompactDataTools::kOptionRepair, VString(), nullptr), VE_OK);
  const sLONG8 kept = OpenAndCount();
  EXPECT_LT(kept, kRecords);
  const std::string log = ReadFile((fRoot / "Logs" / "Shop_Repair_Log.xml").string());
  EXPECT_NE(log.find(std::to_string(kept) + " records recovered of " + std::to_string(kRecords) + ", " +
                     std::to_string(kRecords - kept) + " records lost"), std::string::npos) << log;
  EXPECT_NE(log.find("success=\"true\""), std::string::npos) << log;
  // What was lost is said under the table's own name, not the data file's.
  EXPECT_TRUE(std::regex_search(log, std::regex("Table : Item: (record [0-9]+|the records after [0-9]+ up to [0-9]+) cannot be read")))
      << log;
  EXPECT_EQ(CountMatches(log, "Table : t[0-9]"), 0u) << log;
  VerifyDataTools verify(fStructure, fData);
  verify.SetVerifyAll(true);
  EXPECT_EQ(verify.Execute(nullptr), VE_OK) << ReadFile(verify.GetLogPath());
  for (const char* suffix : {"-wal", "-shm"})
    for (const auto& entry : fs::recursive_directory_iterator(fRoot)) {
      const std::string name = entry.path().filename().string();
      EXPECT_FALSE(name.size() > 4 && name.compare(name.size() - 4, 4, suffix) == 0 &&
                   entry.path().parent_path() != fRoot) << entry.path();
    }
}

// A few bytes of one record changed on a page: the page fails its checksum, so none of its records
// is carried into the repaired file, changed or not; they are said lost under the table's name.
TEST_F(DataToolsTest, ARepairNeverCarriesARecordOfAPageThatFailsItsChecksum) {
  sLONG8 pageSize = 0;
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(fData.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &stmt, nullptr);
    if (sqlite3_step(stmt) == SQLITE_ROW) pageSize = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
  ASSERT_GT(pageSize, 0);
  {
    // The digits of a name on a page of the table's records (not of an index), in place.
    const std::string bytes = ReadFile(fData), name("i\0t\0e\0m\0 \0", 10);
    size_t at = bytes.find(name, bytes.size() / 4);
    while (at != std::string::npos && bytes[at / size_t(pageSize) * size_t(pageSize)] != '\x0D') at = bytes.find(name, at + 1);
    ASSERT_NE(at, std::string::npos);
    std::fstream file(fData, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(std::streamoff(at + name.size()));
    file.write("G\0A\0R\0B\0", 8);
  }
  std::string data = fData, archive = fRoot.string();
  ASSERT_EQ(CompactDataFile(fStructure, data, &archive, CompactDataTools::kOptionRepair, VString(), nullptr), VE_OK);
  sLONG8 changed = -1, kept = -1;
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(fData.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT sum(f1 IS NOT 'item ' || rn OR f2 IS NOT rn % 500), count(*) FROM t1", -1, &stmt, nullptr);
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      changed = sqlite3_column_int64(stmt, 0);
      kept = sqlite3_column_int64(stmt, 1);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
  EXPECT_EQ(changed, 0);
  EXPECT_LT(kept, kRecords);
  EXPECT_GT(kept, kRecords - 1000);
  const std::string log = ReadFile((fRoot / "Logs" / "Shop_Repair_Log.xml").string());
  EXPECT_TRUE(std::regex_search(log, std::regex("Table : Item: (record [0-9]+|the records after [0-9]+ up to [0-9]+) cannot be read")))
      << log;
  EXPECT_NE(log.find("Table : Item: " + std::to_string(kept) + " records recovered of " + std::to_string(kRecords) + ", " +
                     std::to_string(kRecords - kept) + " records lost"), std::string::npos) << log;
  sLONG8 before = 0, repaired = 0, skipped = 0;
  CompactDataTools::GetLastRepairCounts(before, repaired, skipped);
  EXPECT_EQ(before, kRecords);
  EXPECT_EQ(repaired, kept);
}

}  // namespace

namespace {

sLONG8 ReadVarint(const unsigned char* p, int& length) {
  sLONG8 value = 0;
  for (length = 1; length <= 9; ++length, ++p) {
    if (length == 9) return (value << 8) | *p;
    value = (value << 7) | (*p & 0x7F);
    if (!(*p & 0x80)) return value;
  }
  return value;
}

}  // namespace

// Bytes overwritten in the middle of a leaf page of the table: the page fails its checksum, so its
// records are lost (any of them may hold the changed bytes), and every other one is recovered as
// it was, those after it alike.
TEST_F(DataToolsTest, ARepairOfAPartlyDamagedPageLosesThatPageAloneAndRecoversEveryOtherRecord) {
  constexpr size_t kPage = 4096, kFrom = 200, kLength = 600;
  std::string file = ReadFile(fData);
  // A leaf page of the records' table well inside it.
  size_t page = 0;
  for (size_t at = kPage * 30; at + kPage <= file.size() && !page; at += kPage) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data() + at);
    const int cells = (bytes[3] << 8) | bytes[4];
    int length = 0;
    const size_t first = size_t((bytes[8 + 0] << 8) | bytes[8 + 1]);
    ReadVarint(bytes + first, length);
    if (bytes[0] == 0x0D && cells > 20 && ReadVarint(bytes + first + size_t(length), length) > 1000) page = at;
  }
  ASSERT_NE(page, 0u);
  const auto* bytes = reinterpret_cast<const unsigned char*>(file.data() + page);
  const int cells = (bytes[3] << 8) | bytes[4];
  std::set<sLONG8> lost;
  for (int i = 0; i < cells; ++i) {
    const size_t at = size_t((bytes[8 + 2 * i] << 8) | bytes[9 + 2 * i]);
    int sizeLength = 0, rowidLength = 0;
    ReadVarint(bytes + at, sizeLength);
    lost.insert(ReadVarint(bytes + at + size_t(sizeLength), rowidLength));
  }
  ASSERT_FALSE(lost.empty());
  {
    std::fstream out(fData, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(std::streamoff(page + kFrom));
    std::string junk(kLength, '\0');
    uint32_t seed = 173;
    for (char& c : junk) c = char((seed = seed * 1103515245u + 12345u) >> 24);
    out.write(junk.data(), std::streamsize(junk.size()));
  }
  std::string data = fData, archive = fRoot.string();
  ASSERT_EQ(CompactDataFile(fStructure, data, &archive, CompactDataTools::kOptionRepair, VString(), nullptr), VE_OK);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(fData.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::set<sLONG8> kept, present;
  storex_test::EachRow(db, "SELECT rn, f1, f2 FROM t1", [&](sqlite3_stmt* s) {
    const sLONG8 rn = sqlite3_column_int64(s, 0);
    present.insert(rn);
    const void* name = sqlite3_column_text16(s, 1);
    const std::string expected = "item " + std::to_string(rn);
    const auto* utf8 = sqlite3_column_text(s, 1);
    if (name && utf8 && expected == reinterpret_cast<const char*>(utf8) && sqlite3_column_int64(s, 2) == rn % 500)
      kept.insert(rn);
  });
  sqlite3_close(db);
  std::vector<sLONG8> missing, carried;
  for (sLONG8 rn = 1; rn <= kRecords; ++rn) {
    if (!lost.count(rn) && !kept.count(rn)) missing.push_back(rn);
    if (lost.count(rn) && present.count(rn)) carried.push_back(rn);
  }
  EXPECT_TRUE(carried.empty()) << carried.size() << " records of the damaged page carried";
  sLONG8 before = 0, recovered = 0, skipped = 0;
  CompactDataTools::GetLastRepairCounts(before, recovered, skipped);
  EXPECT_EQ(before, kRecords);
  EXPECT_EQ(recovered, kRecords - sLONG8(lost.size()));
  EXPECT_TRUE(missing.empty()) << missing.size() << " intact records not recovered, the first " << missing.front()
                               << "; " << lost.size() << " hit, from " << *lost.begin() << " to " << *lost.rbegin();
}

namespace {

// One value of a column, read behind the program's back; "NULL" for none.
std::string StoredValue(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string out = "none";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
      out = sqlite3_column_type(stmt, 0) == SQLITE_NULL ? "NULL" : reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return out;
}

}  // namespace

// Values another program wrote that do not fit their fields: the repair mends each record as the
// verification finds it, counts them, and the repaired file verifies clean with every record.
TEST_F(DataToolsTest, ARepairMendsTheRecordsAVerificationFindsBadAndCountsThem) {
  const struct Case {
    const char* damage;
    int record;
    const char* column;
    const char* after;  // the value the repaired file holds
    const char* said;
  } cases[] = {
      {"UPDATE t1 SET f2 = 'abc' WHERE rn = 5", 5, "f2", "NULL", "record 5, field qty: not an integer: cleared"},
      {"UPDATE t1 SET f3 = 'abc' WHERE rn = 6", 6, "f3", "NULL", "record 6, field price: not a number: cleared"},
      {"UPDATE t1 SET f1 = 'a name far longer than twenty' WHERE rn = 7", 7, "f1", "a name far longer th",
       "record 7, field name: longer than the field allows: cut to 20 characters"},
      {"UPDATE t1 SET f4 = 'text' WHERE rn = 8", 8, "f4", "NULL", "record 8, field photo: not a picture or BLOB: cleared"},
      {"UPDATE t1 SET f2 = 99999999999 WHERE rn = 9", 9, "f2", "NULL", "record 9, field qty: out of the field's range: cleared"},
      {"UPDATE t1 SET f5 = -5 WHERE rn = 10", 10, "f5", "NULL", "record 10, field sold: out of the field's range: cleared"},
      {"UPDATE t1 SET f5 = 20241301000000000 WHERE rn = 11", 11, "f5", "NULL",
       "record 11, field sold: out of the field's range: cleared"},
  };
  for (const Case& c : cases) Exec(fData, c.damage);
  Exec(fData, "PRAGMA wal_checkpoint(TRUNCATE)");
  {
    VerifyDataTools verify(fStructure, fData);
    verify.SetVerifyAll(true);
    ASSERT_NE(verify.Execute(nullptr), VE_OK);
  }
  std::string data = fData, archive = fRoot.string();
  ASSERT_EQ(CompactDataFile(fStructure, data, &archive, CompactDataTools::kOptionRepair, VString(), nullptr), VE_OK);
  const std::string log = ReadFile((fRoot / "Logs" / "Shop_Repair_Log.xml").string());
  for (const Case& c : cases) {
    EXPECT_NE(log.find("Table : Item: " + std::string(c.said) + "</warning>"), std::string::npos) << c.said << "\n" << log;
    EXPECT_EQ(StoredValue(fData, std::string("SELECT ") + c.column + " FROM t1 WHERE rn = " + std::to_string(c.record)), c.after)
        << c.damage;
  }
  EXPECT_NE(log.find("Table : Item: 100000 records recovered of 100000, 0 records lost, 7 records mended"),
            std::string::npos) << log;
  EXPECT_EQ(CompactDataTools::GetLastRepairMended(), 7);
  EXPECT_EQ(OpenAndCount(), kRecords);
  VerifyDataTools verify(fStructure, fData);
  verify.SetVerifyAll(true);
  EXPECT_EQ(verify.Execute(nullptr), VE_OK) << ReadFile(verify.GetLogPath());
}

// A single record that cannot be read, and a single one lost: said with the record's number, and
// counted in the singular.
TEST_F(DataToolsTest, ARepairThatLosesOneRecordNamesItAndCountsItInTheSingular) {
  // Record 5000's picture runs over pages of its own; one byte of its last one changed.
  Exec(fData, "UPDATE t1 SET f4 = CAST(replace(hex(zeroblob(6000)), '00', 'QZ') AS BLOB) WHERE rn = 5000");
  Exec(fData, "PRAGMA wal_checkpoint(TRUNCATE)");
  {
    const std::string bytes = ReadFile(fData);
    // In the file's own encoding.
    const size_t at = bytes.rfind(std::string("Q\0Z\0Q\0Z\0Q\0Z\0Q\0Z\0", 16));
    ASSERT_NE(at, std::string::npos);
    std::fstream file(fData, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(std::streamoff(at));
    file.write("q", 1);
  }
  std::string data = fData, archive = fRoot.string();
  ASSERT_EQ(CompactDataFile(fStructure, data, &archive, CompactDataTools::kOptionRepair, VString(), nullptr), VE_OK);
  const std::string log = ReadFile((fRoot / "Logs" / "Shop_Repair_Log.xml").string());
  EXPECT_NE(log.find("Table : Item: record 5000 cannot be read</warning>"), std::string::npos) << log;
  EXPECT_EQ(log.find("records after"), std::string::npos) << log;
  EXPECT_NE(log.find("Table : Item: 99999 records recovered of 100000, 1 record lost</warning>"), std::string::npos) << log;
  EXPECT_EQ(OpenAndCount(), kRecords - 1);
}

// One byte of the first page changed, where it holds the file's header and the catalogue of its
// tables: the verification names that damage, and a repair makes the page again from what it still
// holds and from the structure, keeping every record as it was; the repaired file verifies clean.
TEST_F(DataToolsTest, AFirstPageDamagedIsSaidSoAndRepairedWithEveryRecord) {
  const std::string sound = Digest(fData);
  // Where in the first page, found in the file as it stands (its texts are in UTF-16).
  auto in = [](const char* text) {
    return [text](const std::string& bytes) {
      std::string wide;
      for (const char* c = text; *c; ++c) wide += std::string{*c, '\0'};
      const size_t at = bytes.find(wide);
      return at == std::string::npos || at >= 4096 ? std::string::npos : at + wide.size() - 2;
    };
  };
  const struct Case {
    const char* what;
    std::function<size_t(const std::string&)> at;
    char byte;
  } cases[] = {
      {"between the entries of the catalogue", [](const std::string&) { return size_t(1500); }, 'x'},
      {"in the definition of the records' table", in("CREATE TABLE t1("), '#'},
      {"in the definition of the engine's own table", in("CREATE TABLE qz_meta("), '#'},
      {"in the header", [](const std::string&) { return size_t(21); }, '\x41'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    const size_t at = c.at(ReadFile(fData));
    ASSERT_NE(at, std::string::npos);
    {
      std::fstream file(fData, std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(std::streamoff(at));
      file.put(c.byte);
    }
    {
      VerifyDataTools verify(fStructure, fData);
      verify.SetVerifyAll(true);
      EXPECT_TRUE(IsDBError(verify.Execute(nullptr), kDBErr_DamagedDataFile));
      const std::string log = ReadFile(verify.GetLogPath());
      EXPECT_NE(log.find("The data file cannot be verified: its first page, which holds the file's header and the "
                         "catalogue of its tables, is damaged"),
                std::string::npos) << log;
      EXPECT_EQ(log.find("does not belong"), std::string::npos) << log;
    }
    std::string data = fData, archive = fRoot.string(), why;
    ASSERT_EQ(CompactDataFile(fStructure, data, &archive, CompactDataTools::kOptionRepair, VString(), nullptr, &why), VE_OK)
        << why << ReadFile((fRoot / "Logs" / "Shop_Repair_Log.xml").string());
    const std::string log = ReadFile((fRoot / "Logs" / "Shop_Repair_Log.xml").string());
    EXPECT_NE(log.find("the first page of the data file, which holds its header and the catalogue of its tables, is "
                       "damaged: what it held is taken from the structure"),
              std::string::npos) << log;
    EXPECT_EQ(Digest(fData), sound);
    EXPECT_EQ(OpenAndCount(), kRecords);
    VerifyDataTools verify(fStructure, fData);
    verify.SetVerifyAll(true);
    EXPECT_EQ(verify.Execute(nullptr), VE_OK) << ReadFile(verify.GetLogPath());
    // Nothing of the copy it read from is left.
    for (const auto& entry : fs::recursive_directory_iterator(fRoot)) {
      EXPECT_EQ(entry.path().filename().string().find(".read"), std::string::npos) << entry.path();
    }
  }
}
