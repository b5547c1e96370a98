// The SQL export, the database information objects, the external storage of values and the
// engine requests, from method text against a real database. The exported SQL is run again in
// a fresh SQLite database: what comes back must be the records, byte for byte.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "commands/tests/DatabaseCommandRunner.h"
#include "platform/storex/CDBQzBase.h"

namespace {

namespace fs = std::filesystem;

const char* const kStore = R"(<base name="Store" uuid="5A1E0C0DE0000000000000000000E3C1">
  <table name="Item"><field name="name" type="10" limiting_length="40"/><field name="qty" type="4"/>
    <field name="price" type="6"/><field name="note" type="14"/><field name="data" type="18"/></table>
  <table name="Order"><field name="number" type="4"/></table>
</base>)";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The files' statements run in a new in-memory database; the rows of the query, one line each.
std::string RunExported(const std::vector<fs::path>& files, const char* query) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  std::string out;
  for (const auto& file : files) {
    char* message = nullptr;
    if (sqlite3_exec(db, ReadFile(file).c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      out = std::string("error: ") + (message ? message : "?") + " in " + file.string();
      sqlite3_free(message);
      sqlite3_close(db);
      return out;
    }
  }
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, query, -1, &stmt, nullptr);
  while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
      out += (c ? "|" : "") + (text ? std::string(text, size_t(sqlite3_column_bytes(stmt, c))) : std::string("NULL"));
    }
    out += "\n";
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return out;
}

std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

class EngineCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.IsOpen()) << db.Problems();
    // Values that break SQL text written carelessly: quotes, a statement end, a line break.
    db.SetBytes("vBlob", std::string("\x00\x01\xFF'", 4));
    ASSERT_EQ(db.Run("For ($i;1;5)\nCreate record([Item])\n[Item]name:=\"it's \"+String($i)+\"\\\"; DROP TABLE x;--\"\n"
                     "[Item]qty:=$i\n[Item]price:=$i/4\n[Item]note:=\"line\\ntwo \u00E9\"\n[Item]data:=vBlob\n"
                     "Save record([Item])\nEnd for\nCreate record([Order])\n[Order]number:=7\nSave record([Order])"),
              0)
        << db.ParseErrors();
    folder = fs::path(db.Folder()) / "export";
    db.SetText("vFolder", folder.string());
  }
  DatabaseCommandRunner db{kStore};
  fs::path folder;
};

TEST_F(EngineCommandsTest, TheTableExportGivesBackTheSelectionsRecordsExactly) {
  ASSERT_EQ(db.Run("Query([Item];[Item]qty;>=;2)\nOrder by([Item];[Item]qty;<)\n"
                   "Export table as SQL([Item];vFolder;2)\nvOK:=OK\nvDoc:=Document"),
            0);
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(db.Text("vDoc"), folder.string());
  const auto files = FilesIn(folder);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename(), "Item.sql");
  const std::string text = ReadFile(files[0]);
  EXPECT_EQ(Occurrences(text, "INSERT INTO \"Item\""), 2u) << text;  // 4 records, 2 a statement
  EXPECT_NE(text.find("\"name\" VARCHAR(40)"), std::string::npos) << text;
  EXPECT_EQ(RunExported(files, "SELECT name, qty, price, note, hex(data) FROM Item"),
            "it's 5\"; DROP TABLE x;--|5|1.25|line\ntwo \u00E9|0001FF27\n"
            "it's 4\"; DROP TABLE x;--|4|1.0|line\ntwo \u00E9|0001FF27\n"
            "it's 3\"; DROP TABLE x;--|3|0.75|line\ntwo \u00E9|0001FF27\n"
            "it's 2\"; DROP TABLE x;--|2|0.5|line\ntwo \u00E9|0001FF27\n");
}

TEST_F(EngineCommandsTest, TheSizeSplitsFilesAndTheLimitStopsTheRecords) {
  // A size of 1 KB takes a new file once a statement would pass it; the limit keeps 3 records.
  db.Run("For ($i;1;200)\nCreate record([Order])\n[Order]number:=$i\nSave record([Order])\nEnd for");
  ASSERT_EQ(db.Run("All records([Order])\nExport table as SQL([Order];vFolder;5;1)\nvOK:=OK"), 0);
  EXPECT_EQ(db.Number("vOK"), 1);
  auto files = FilesIn(folder);
  ASSERT_GE(files.size(), 2u);
  EXPECT_EQ(files[1].filename(), "Order_2.sql");
  for (const auto& file : files) EXPECT_LE(fs::file_size(file), 1024u) << file;
  EXPECT_EQ(RunExported(files, "SELECT count(*), sum(number) FROM \"Order\""), "201|20107\n");

  fs::remove_all(folder);
  ASSERT_EQ(db.Run("All records([Order])\nExport table as SQL([Order];vFolder;200;0;3)\nvOK:=OK"), 0);
  EXPECT_EQ(RunExported(FilesIn(folder), "SELECT group_concat(number) FROM \"Order\""), "7,1,2\n");
}

TEST_F(EngineCommandsTest, TheDatabaseExportWritesEveryTableAndNoFileHalfWay) {
  ASSERT_EQ(db.Run("Export database as SQL(vFolder)\nvOK:=OK"), 0);
  EXPECT_EQ(db.Number("vOK"), 1);
  const auto files = FilesIn(folder);
  ASSERT_EQ(files.size(), 2u);  // no temporary file stays
  EXPECT_EQ(RunExported(files, "SELECT (SELECT count(*) FROM Item), (SELECT number FROM \"Order\")"), "5|7\n");

  // A folder that cannot be made: OK 0, nothing raised.
  std::ofstream(fs::path(db.Folder()) / "plain") << "x";
  db.SetText("vFolder", (fs::path(db.Folder()) / "plain" / "sub").string());
  ASSERT_EQ(db.Run("Export database as SQL(vFolder)\nvOK:=OK"), 0);
  EXPECT_EQ(db.Number("vOK"), 0);
  // An empty folder text asks for the folder; a cancelled dialog gives OK 0.
  db.Responder().PushHit("cancel");
  ASSERT_EQ(db.Run("OK:=1\nExport database as SQL(\"\")\nvOK:=OK"), 0);
  EXPECT_EQ(db.Number("vOK"), 0);
}

TEST_F(EngineCommandsTest, TheDatabaseInformationCountsWhatTheProcessSees) {
  ASSERT_EQ(db.Run("vInfo:=JSON stringify(Database information)"), 0);
  const std::string info = db.Text("vInfo");
  EXPECT_NE(info.find("\"engine\":\"SQLite\""), std::string::npos) << info;
  EXPECT_NE(info.find("\"name\":\"Item\",\"records\":5"), std::string::npos) << info;
  EXPECT_NE(info.find("\"dataFile\":\"" + db.Engine()->GetDataPath() + "\""), std::string::npos) << info;

  // Inside a transaction the process sees its own new record.
  ASSERT_EQ(db.Run("Start transaction\nCreate record([Order])\nSave record([Order])\n"
                   "vInfo:=JSON stringify(Process database information)\nCancel transaction"),
            0);
  const std::string process = db.Text("vInfo");
  EXPECT_NE(process.find("\"name\":\"Order\",\"records\":2"), std::string::npos) << process;
  EXPECT_NE(process.find("\"transactionLevel\":1"), std::string::npos) << process;
  EXPECT_NE(process.find("\"inTransaction\":true"), std::string::npos) << process;
}

TEST_F(EngineCommandsTest, ExternalStorageAndEngineRequestsAnswerWhatTheEngineCanDo) {
  fs::create_directories(fs::path(db.Folder()) / "sub");
  db.SetText("vSub", (fs::path(db.Folder()) / "sub").string());
  db.SetText("vFile", (fs::path(db.Folder()) / "blob.bin").string());
  struct Case {
    const char* code;
    double error;
    double ok;
  } cases[] = {
      {"Set external storage([Item]data;2)", 48, -1},
      {"Set external storage([Item]data;vSub)", -37, -1},
      {"Set external storage([Item]data;0)", 0, 1},
      {"Set external storage([Item]data;\"\")", 0, 1},
      {"Set external storage([Item]data;1)", 0, 0},
      {"Set external storage([Item]data;vFile)", 0, 0},
      {"vPath:=External data path([Item]data)", 0, -1},
      {"Reload external data([Item]data)", 0, 0},
      {"Engine database command(\"stats\")", 0, 0},
      {"Engine file pair(\"a\";\"b\")", 0, 0},
      {"Engine command(\"x\")", 0, 0},
      {"Set engine context switch(True)", 0, 0},
      {"vPath:=Engine context information(1)", 0, 0},
      {"vPath:=Engine context details(1)", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(db.Run(std::string("All records([Item])\nOK:=-1\nvPath:=\"?\"\n") + c.code + "\nvOK:=OK"), c.error);
    if (c.error == 0 && c.ok >= 0) {
      EXPECT_EQ(db.Number("vOK"), c.ok);
    }
    if (std::string(c.code).rfind("vPath", 0) == 0) {
      EXPECT_EQ(db.Text("vPath"), "");
    }
  }
}

}  // namespace
