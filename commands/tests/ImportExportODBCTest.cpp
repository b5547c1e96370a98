// Records between a table and a table of an ODBC data source, through the import and export
// commands and the engine, against the SQLite ODBC driver; what reached the data source is read
// back with sqlite3 beside the driver.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "app/base/VQzDialogResponder.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "commands/tests/ODBCSourceTest.h"
#include "commands/tests/ShopDatabase.h"
#include "data/ODBC_IE.h"
#include "database/VDBTableContext.h"
#include "sql/odbc/VODBCConnection.h"
#include "sql/odbc/tests/ODBCTestEnvironment.h"

namespace {

const char* const kODBCIEStructure = R"(<base name="OdbcIE" uuid="5A1E0C0DE000000000000000000D0E01">
  <table name="Person"><field name="name" type="10" limiting_length="20"/><field name="age" type="4"/>
    <field name="score" type="6"/><field name="member" type="1"/></table>
  <table name="Event"><field name="title" type="14"/><field name="count" type="4"/><field name="day" type="8"/></table>
  <table name="Doc"><field name="name" type="10" limiting_length="20"/><field name="data" type="18"/></table>
</base>)";

// Runs statements on the data source's file and answers the rows of a query, fields joined by "|"
// and rows by ";".
std::string SQLiteRows(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return "<no file>";
  sqlite3_stmt* stmt = nullptr;
  const char* tail = sql.c_str();
  while (tail && *tail) {
    if (sqlite3_prepare_v2(db, tail, -1, &stmt, &tail) != SQLITE_OK) {
      out = std::string("<") + sqlite3_errmsg(db) + ">";
      break;
    }
    if (!stmt) break;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      if (!out.empty()) out += ";";
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        if (i > 0) out += "|";
        const unsigned char* text = sqlite3_column_text(stmt, i);
        out += text ? reinterpret_cast<const char*>(text) : "NULL";
      }
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return out;
}

std::string FieldElement(int table, int field) {
  return "<field table_no=\"" + std::to_string(table) + "\" field_no=\"" + std::to_string(field) + "\"/>";
}

std::string ODBCSettings(const std::string& table, const std::string& extra, const std::string& fields) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><settings-import-export format=\"ODBC\" table_no=\"1\" "
         "table_name=\"" + table + "\" " + extra + ">" + fields + "</settings-import-export>";
}

class ImportExportODBCTest : public ODBCSourceTest {
 protected:
  ImportExportODBCTest() : ODBCSourceTest(kODBCIEStructure) {}
  void StorePeople(int count) {
    ASSERT_EQ(db.Run("For ($i;1;" + std::to_string(count) +
                     ")\rCreate record([Person])\r[Person]name:=\"P \"+String($i)\r[Person]age:=$i\r"
                     "[Person]score:=$i/4\rSave record([Person])\rEnd for\rAll records([Person])"),
              0)
        << db.ParseErrors();
  }
  double Run(const std::string& text) { return db.Run("On error call(\"OnErr\")\rSQL login(\"qztest\";\"\";\"\")\r" + text); }
};

// Fields bound to the second and fourth target columns only: one INSERT naming those two, quoted,
// the field of column 2 feeding parameter 1.
TEST_F(ImportExportODBCTest, AnExportFillsTheTargetColumnsItsFieldsStandFor) {
  SQLiteRows(source.Database(), "CREATE TABLE T (a TEXT, b TEXT, c TEXT, d INTEGER)");
  StorePeople(3);
  ODBC_IE_Settings settings(false);
  settings.SetLanguageContext(db.LanguageContext());
  settings.SetTable(1, db.LanguageContext());
  ASSERT_EQ(db.Run("SQL login(\"qztest\";\"\";\"\")"), 0);
  ASSERT_EQ(settings.Connect(true), kODBCConnected);
  ASSERT_TRUE(settings.ExportNamedTable(db.LanguageContext(), nexa::VString("T")));
  nexa::VRefPtr<nexa::VValueBag> bag = nexa::VRefPtr<nexa::VValueBag>::Adopt(new nexa::VValueBag);
  for (int field : {0, 1, 0, 2}) {
    nexa::VValueBag* element = new nexa::VValueBag;
    element->SetLong(nexa::VString("table_no"), field ? 1 : 0);
    element->SetLong(nexa::VString("field_no"), field);
    bag->AddElement(nexa::VString("field"), element);
    element->Release();
  }
  settings.LoadExportFields(*bag);
  CODBC_IE* engine = settings.GetODBCEngine();
  ASSERT_TRUE(engine);
  engine->PrepareRun();
  EXPECT_EQ(engine->GetRecordCountMagnitude(), 3);
  EXPECT_TRUE(engine->Export());
  EXPECT_EQ(engine->GetInsertText().ToUTF8(), "INSERT INTO \"T\" (\"b\", \"d\") VALUES (?, ?)");
  EXPECT_EQ(SQLiteRows(source.Database(), "SELECT a, b, c, d FROM T ORDER BY d"),
            "NULL|P 1|NULL|1;NULL|P 2|NULL|2;NULL|P 3|NULL|3");
  ASSERT_EQ(db.Run("SQL logout"), 0);
}

// The commands: a table whose name holds the quote character goes out and comes back; no field
// bound writes nothing and is no error.
TEST_F(ImportExportODBCTest, TheCommandsRoundTripATableWhoseNameHoldsTheQuote) {
  SQLiteRows(source.Database(), "CREATE TABLE \"my \"\"T\" (name TEXT, age INTEGER, score REAL)");
  StorePeople(4);
  const std::string all = FieldElement(1, 1) + FieldElement(1, 2) + FieldElement(1, 3);
  db.SetText("vOut", ODBCSettings("", "", all));
  ASSERT_EQ(Run("Export ODBC(\"my \\\"T\";vOut)\rvOK1:=OK\rSQL logout"), 0) << db.ParseErrors() << JoinedArray(db, "aErrTexts");
  EXPECT_EQ(db.Number("vOK1"), 1);
  EXPECT_EQ(SQLiteRows(source.Database(), "SELECT name, age, score FROM \"my \"\"T\" ORDER BY age"),
            "P 1|1|0.25;P 2|2|0.5;P 3|3|0.75;P 4|4|1.0");
  db.SetText("vIn", ODBCSettings("my &quot;T", "", all));
  ASSERT_EQ(Run("ALL RECORDS([Person])\rDELETE SELECTION([Person])\rImport ODBC(\"\";vIn)\rvOK2:=OK\r"
                "vCount:=Records in table([Person])\rQuery([Person];[Person]age;=;3)\rvName:=[Person]name\r"
                "vScore:=[Person]score\rSQL logout"),
            0)
      << db.ParseErrors() << JoinedArray(db, "aErrTexts");
  EXPECT_EQ(db.Number("vOK2"), 1);
  EXPECT_EQ(db.Number("vCount"), 4);
  EXPECT_EQ(db.Text("vName"), "P 3");
  EXPECT_EQ(db.Number("vScore"), 0.75);

  db.SetText("vNone", ODBCSettings("my &quot;T", "", "<field name=\"\"/>"));
  ASSERT_EQ(Run("Export ODBC(\"my \\\"T\";vNone)\rvOK3:=OK\rSQL logout"), 0) << JoinedArray(db, "aErrTexts");
  EXPECT_EQ(db.Number("vOK3"), 1);
  EXPECT_EQ(SQLiteRows(source.Database(), "SELECT count(*) FROM \"my \"\"T\""), "4");
}

// "replace" deletes the records of the current selection only, then adds the source's rows.
TEST_F(ImportExportODBCTest, ReplaceDeletesOnlyTheCurrentSelection) {
  SQLiteRows(source.Database(),
             "CREATE TABLE src (name TEXT, age INTEGER); INSERT INTO src VALUES ('new 1', 101), ('new 2', 102)");
  StorePeople(10);
  db.SetText("vIn", ODBCSettings("src", "import_mode=\"replace\"", FieldElement(1, 1) + FieldElement(1, 2)));
  ASSERT_EQ(Run("Query([Person];[Person]age;<=;3)\rImport ODBC(\"src\";vIn)\rvOK:=OK\r"
                "vTotal:=Records in table([Person])\rvSelected:=Records in selection([Person])\r"
                "Query([Person];[Person]age;<;5)\rvLow:=Records in selection([Person])\rSQL logout"),
            0)
      << JoinedArray(db, "aErrTexts");
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(db.Number("vTotal"), 9);
  EXPECT_EQ(db.Number("vSelected"), 2);
  EXPECT_EQ(db.Number("vLow"), 1);
}

// A row the data source refuses: the driver's diagnostics, then 9920; the rows before it stay, and
// the run does not count as done.
TEST_F(ImportExportODBCTest, ARefusedRowReportsTheDriverThen9920AndKeepsTheRowsBefore) {
  SQLiteRows(source.Database(), "CREATE TABLE strict (name TEXT, age INTEGER CHECK (age <> 3))");
  StorePeople(5);
  db.SetText("vOut", ODBCSettings("strict", "", FieldElement(1, 1) + FieldElement(1, 2)));
  ASSERT_EQ(Run("Export ODBC(\"strict\";vOut)\rvOK:=OK\rSQL logout"), 9920) << JoinedArray(db, "aErrTexts");
  EXPECT_EQ(db.Number("vOK"), 0);
  const std::string codes = JoinedArray(db, "aErrCodes");
  ASSERT_GE(codes.size(), 6u) << codes;
  EXPECT_EQ(codes.substr(codes.size() - 4), "9920") << codes;
  EXPECT_NE(JoinedArray(db, "aErrTexts").find("constraint"), std::string::npos) << JoinedArray(db, "aErrTexts");
  EXPECT_EQ(SQLiteRows(source.Database(), "SELECT name FROM strict ORDER BY age"), "P 1;P 2");
}

// A data source named with the prefix "ODBC:" is the source of that name; a cancelled login
// starts nothing.
TEST_F(ImportExportODBCTest, TheLoginDialogsSourceLosesItsPrefixAndACancelStartsNothing) {
  SQLiteRows(source.Database(), "CREATE TABLE T (name TEXT, age INTEGER, score REAL, member INTEGER)");
  StorePeople(2);
  ODBC_IE_Settings cancelled(false);
  cancelled.SetLanguageContext(db.LanguageContext());
  QzDialogAnswer cancel;
  cancel.cancelled = true;
  cancel.hit = "bCancel";
  db.Responder().Push(cancel);
  EXPECT_EQ(cancelled.PrepareExport(db.LanguageContext(), false), kODBCLoginCancelled);
  EXPECT_EQ(cancelled.GetEngine(), nullptr);

  ODBC_IE_Settings settings(false);
  settings.SetLanguageContext(db.LanguageContext());
  settings.SetTable(1, db.LanguageContext());
  QzDialogAnswer login;
  login.hit = "bOk";
  login.values = {{"ODBC_R_vOnglet", nexa::VString("1")}, {"aODBCUserDSN", nexa::VString("ODBC:qztest")}};
  db.Responder().Push(login);
  ASSERT_EQ(settings.PrepareExport(db.LanguageContext(), false), kODBCConnected);
  ASSERT_TRUE(settings.GetConnection());
  nexa::VString name;
  settings.GetConnection()->GetDataSourceName(name);
  EXPECT_EQ(name.ToUTF8(), "qztest");
  settings.GetODBCEngine()->SetTableName(nexa::VString("T"));
  settings.AddAllTableFieldsToExport(db.LanguageContext());
  settings.GetEngine()->PrepareRun();
  EXPECT_TRUE(settings.GetEngine()->Export());
  EXPECT_EQ(SQLiteRows(source.Database(), "SELECT name, age FROM T ORDER BY age"), "P 1|1;P 2|2");
}

// A boolean goes out as 1 or 0 into an integer column and comes back as the boolean it was.
TEST_F(ImportExportODBCTest, BooleansComeBackFromAnIntegerColumn) {
  SQLiteRows(source.Database(), "CREATE TABLE M (name TEXT, member INTEGER)");
  StorePeople(3);
  ASSERT_EQ(db.Run("All records([Person])\rApply to selection([Person];[Person]member:=([Person]age#2))"), 0);
  const std::string fields = FieldElement(1, 1) + FieldElement(1, 4);
  db.SetText("vOut", ODBCSettings("M", "", fields));
  ASSERT_EQ(Run("Export ODBC(\"M\";vOut)\rvOK1:=OK\rSQL logout"), 0) << JoinedArray(db, "aErrTexts");
  EXPECT_EQ(SQLiteRows(source.Database(), "SELECT name, member FROM M ORDER BY name"), "P 1|1;P 2|0;P 3|1");
  db.SetText("vIn", ODBCSettings("M", "", fields));
  ASSERT_EQ(Run("All records([Person])\rDelete selection([Person])\rImport ODBC(\"M\";vIn)\rvOK2:=OK\r"
                "Query([Person];[Person]member;=;True)\rvMembers:=Records in selection([Person])\rSQL logout"),
            0)
      << JoinedArray(db, "aErrTexts");
  EXPECT_EQ(db.Number("vOK1"), 1);
  EXPECT_EQ(db.Number("vOK2"), 1);
  EXPECT_EQ(db.Number("vMembers"), 2);
}

// Imports the table's rows, then names in vMembers the people imported as members and counts
// in vAll those of the table.
std::string ImportingMembers(const std::string& table) {
  return "Import ODBC(\"" + table +
         "\";vIn)\rvOK:=OK\rQuery([Person];[Person]member;=;True)\rOrder by([Person];[Person]name;>)\r"
         "vMembers:=\"\"\rFor ($i;1;Records in selection([Person]))\rvMembers:=vMembers+[Person]name\r"
         "Next record([Person])\rEnd for\rvAll:=Records in table([Person])\rSQL logout";
}

// A driver that gives booleans as text: the words for true and false in any case are read, any
// other text is counted as a value that could not be read.
TEST_F(ImportExportODBCTest, BooleansComeBackFromATextColumn) {
  SQLiteRows(source.Database(),
             "CREATE TABLE B (name TEXT, member TEXT);INSERT INTO B VALUES ('a','true'),('b','1'),('c','T'),"
             "('d','t'),('e','FALSE'),('f','0'),('g','f'),('h',''),('i','maybe')");
  db.SetText("vIn", ODBCSettings("B", "", FieldElement(1, 1) + FieldElement(1, 4)));
  // The error the import raises is the run's answer.
  EXPECT_EQ(Run(ImportingMembers("B")), 255);
  EXPECT_EQ(db.Number("vOK"), 0);
  EXPECT_EQ(db.Number("vAll"), 9);
  EXPECT_EQ(db.Text("vMembers"), "abcd");
  EXPECT_EQ(db.Number("vError"), 255);
}

// A column of the driver's boolean kind holding words other than those of a boolean ("yes", as
// SQLite keeps any text in any column) is counted as values that could not be read, not taken
// for True or False by the driver's own reading.
TEST_F(ImportExportODBCTest, WordsOfNoBooleanInABooleanColumnAreCounted) {
  SQLiteRows(source.Database(),
             "CREATE TABLE Y (name TEXT, member BOOLEAN);INSERT INTO Y VALUES ('a','yes'),('b','true'),('c',1),"
             "('d',0),('e','no'),('f','FALSE')");
  db.SetText("vIn", ODBCSettings("Y", "", FieldElement(1, 1) + FieldElement(1, 4)));
  EXPECT_EQ(Run(ImportingMembers("Y")), 255);
  EXPECT_EQ(db.Number("vOK"), 0);
  EXPECT_EQ(db.Number("vAll"), 6);
  EXPECT_EQ(db.Text("vMembers"), "bc");
  const std::string texts = JoinedArray(db, "aErrTexts");
  EXPECT_NE(texts.find("2 "), std::string::npos) << texts;
  EXPECT_NE(texts.find("yes"), std::string::npos) << texts;
}

// The table named by the command wins over the settings' table_name; without a table_name the
// command's table is imported; a table the source does not have is an error in the driver's words.
TEST_F(ImportExportODBCTest, TheCommandsTableWinsOverTheSettingsTableName) {
  SQLiteRows(source.Database(), "CREATE TABLE A (name TEXT, age INTEGER); INSERT INTO A VALUES ('from A', 1);"
                                "CREATE TABLE B (name TEXT, age INTEGER); INSERT INTO B VALUES ('from B', 2)");
  const std::string fields = FieldElement(1, 1) + FieldElement(1, 2);
  struct Case {
    const char* settingsTable;
    const char* commandTable;
    const char* name;
  } cases[] = {{"A", "B", "from B"}, {"", "B", "from B"}, {"A", "", "from A"}};
  for (const Case& c : cases) {
    db.SetText("vIn", ODBCSettings(c.settingsTable, "", fields));
    ASSERT_EQ(Run("All records([Person])\rDelete selection([Person])\rImport ODBC(\"" + std::string(c.commandTable) +
                  "\";vIn)\rvOK:=OK\rAll records([Person])\rvCount:=Records in selection([Person])\rvName:=[Person]name\r"
                  "SQL logout"),
              0)
        << c.commandTable << JoinedArray(db, "aErrTexts");
    EXPECT_EQ(db.Number("vOK"), 1) << c.commandTable;
    EXPECT_EQ(db.Number("vCount"), 1) << c.commandTable;
    EXPECT_EQ(db.Text("vName"), c.name) << c.commandTable;
  }
  StorePeople(1);
  db.SetText("vOut", ODBCSettings("A", "", fields));
  // The missing table is the error, the last one: no transfer error follows it.
  EXPECT_EQ(Run("Export ODBC(\"Zzz\";vOut)\rvOK:=OK\rSQL logout"), 255);
  EXPECT_EQ(db.Number("vOK"), 0);
  EXPECT_EQ(SQLiteRows(source.Database(), "SELECT count(*) FROM A"), "1");
  std::string texts = JoinedArray(db, "aErrTexts");
  EXPECT_EQ(JoinedArray(db, "aErrCodes"), "255") << texts;
  EXPECT_NE(texts.find("The data source \"qztest\" has no table \"Zzz\"."), std::string::npos) << texts;
  EXPECT_EQ(texts.find("STR#"), std::string::npos) << texts;
  // Importing it: the driver's own words, never a language error's text for its native code.
  EXPECT_EQ(Run("Import ODBC(\"Zzz\";vIn)\rvOK:=OK\rSQL logout"), 9920) << JoinedArray(db, "aErrTexts") << JoinedArray(db, "aErrCodes") << JoinedArray(db, "aErrComponents");
  EXPECT_EQ(db.Number("vOK"), 0);
  texts = JoinedArray(db, "aErrTexts");
  EXPECT_NE(texts.find("no such table"), std::string::npos) << texts << JoinedArray(db, "aErrCodes");
  // Said once: the table the command names is analysed once, with the settings.
  EXPECT_EQ(JoinedArray(db, "aErrCodes"), "9900,9920") << texts;
  EXPECT_EQ(texts.find("parenthesis"), std::string::npos) << texts;
  EXPECT_EQ(texts.find("STR#"), std::string::npos) << texts;
}

}  // namespace

namespace {

// A source that cannot be connected is named, with the driver manager's words on it, in the
// error the login raises (the one shown).
TEST_F(ImportExportODBCTest, ALoginThatFailsNamesTheSourceAndTheDriverManagersWords) {
  EXPECT_EQ(db.Run("On error call(\"OnErr\")\rSQL login(\"nosuchdsn\";\"\";\"\")\rvOK:=OK"), 9921);
  EXPECT_EQ(db.Number("vOK"), 0);
  const std::string texts = JoinedArray(db, "aErrTexts");
  EXPECT_EQ(JoinedArray(db, "aErrCodes"), "9900,9921") << texts;
  const std::string shown = texts.substr(texts.rfind(',') + 1);
  EXPECT_NE(shown.find("data source \"nosuchdsn\": Data source name not found"), std::string::npos) << texts;
}

}  // namespace


namespace {

// Settings that give the table and no column: each source column goes into the field at its
// place and each field to the target column at its place, both ways, the values intact (line
// ends inside texts, the longint range's ends, dates of the first century).
TEST_F(ImportExportODBCTest, SettingsWithoutColumnsMoveEveryFieldByItsPlace) {
  const std::string events = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><settings-import-export format=\"ODBC\" "
                             "table_no=\"2\" table_name=\"";
  SQLiteRows(source.Database(),
             "CREATE TABLE EV (title TEXT, count INTEGER, day DATE); CREATE TABLE OUT (title TEXT, count INTEGER, day DATE);"
             "INSERT INTO EV VALUES ('one'||char(13)||char(10)||'two', 42, '0001-06-15'),"
             "('a'||char(13)||'b'||char(10)||'c', -2147483647, '0099-12-31'), ('last', 2147483647, '2024-02-29')");
  db.SetText("vIn", events + "EV\"/>");
  const std::string dump =
      "vDump:=\"\"\rAll records([Event])\rOrder by([Event];[Event]count;>)\rFor ($i;1;Records in selection([Event]))\r"
      "vDump:=vDump+Replace text(Replace text([Event]title;Character(13);\"<CR>\");Character(10);\"<LF>\")+\"|\"+"
      "String([Event]count)+\"|\"+String(Year of([Event]day))+\"-\"+String(Month of([Event]day))+\"-\"+"
      "String(Day of([Event]day))+\";\"\rNext record([Event])\rEnd for";
  ASSERT_EQ(Run("Import ODBC(\"\";vIn)\rvOK:=OK\rSQL logout\r" + dump), 0) << db.ParseErrors() << JoinedArray(db, "aErrTexts");
  EXPECT_EQ(db.Number("vOK"), 1);
  const char* const imported = "a<CR>b<LF>c|-2147483647|99-12-31;one<CR><LF>two|42|1-6-15;last|2147483647|2024-2-29;";
  EXPECT_EQ(db.Text("vDump"), imported);

  db.SetText("vOut", events + "OUT\"/>");
  ASSERT_EQ(Run("All records([Event])\rExport ODBC(\"OUT\";vOut)\rvOK:=OK\rSQL logout"), 0) << JoinedArray(db, "aErrTexts");
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(SQLiteRows(source.Database(), "SELECT hex(title), count, day FROM OUT ORDER BY count"),
            "610D620A63|-2147483647|0099-12-31;6F6E650D0A74776F|42|0001-06-15;6C617374|2147483647|2024-02-29");
  db.SetText("vBack", events + "OUT\" import_mode=\"replace\"/>");
  ASSERT_EQ(Run("All records([Event])\rImport ODBC(\"\";vBack)\rvOK:=OK\rSQL logout\r" + dump), 0) << JoinedArray(db, "aErrTexts");
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(db.Text("vDump"), imported);

  // A table the data source does not have is said by its name, and is the last error.
  db.SetText("vOut", events + "Zzz\"/>");
  EXPECT_EQ(Run("All records([Event])\rExport ODBC(\"Zzz\";vOut)\rvOK:=OK\rSQL logout"), 255);
  EXPECT_EQ(db.Number("vOK"), 0);
  EXPECT_EQ(JoinedArray(db, "aErrCodes"), "255");
  EXPECT_NE(JoinedArray(db, "aErrTexts").find("has no table \"Zzz\""), std::string::npos) << JoinedArray(db, "aErrTexts");
}

}  // namespace
namespace {

// A source column of another kind than the field it goes into is read in the field's kind, the
// driver converting: numbers and dates into a text, texts into a number or a date.
TEST_F(ImportExportODBCTest, AColumnOfAnotherKindIsReadInItsFieldsKind) {
  SQLiteRows(source.Database(),
             "CREATE TABLE N (title INTEGER, count TEXT, day TEXT); INSERT INTO N VALUES (-42, '7', '2024-05-06');"
             "CREATE TABLE R (title REAL, count REAL, day TIMESTAMP); INSERT INTO R VALUES (1.5, 2.0, '2024-05-06 10:11:12');"
             "CREATE TABLE D (title DATE, count BIGINT, day DATE); INSERT INTO D VALUES ('0001-06-15', 2147483647, '0099-12-31')");
  const struct {
    const char* table;
    const char* values;
  } cases[] = {{"N", "-42|7|2024-5-6"}, {"R", "1.5|2|2024-5-6"}, {"D", "0001-06-15|2147483647|99-12-31"}};
  for (const auto& c : cases) {
    db.SetText("vIn", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><settings-import-export format=\"ODBC\" "
                                  "table_no=\"2\" table_name=\"") + c.table + "\"/>");
    ASSERT_EQ(Run("All records([Event])\rDelete selection([Event])\rImport ODBC(\"\";vIn)\rvOK:=OK\rSQL logout\r"
                  "All records([Event])\rvDump:=[Event]title+\"|\"+String([Event]count)+\"|\"+String(Year of([Event]day))+"
                  "\"-\"+String(Month of([Event]day))+\"-\"+String(Day of([Event]day))"),
              0)
        << c.table << JoinedArray(db, "aErrTexts");
    EXPECT_EQ(db.Number("vOK"), 1) << c.table;
    EXPECT_EQ(db.Text("vDump"), c.values) << c.table;
  }
}

}  // namespace
namespace {

// BLOBs travel as binary both ways, by place and by field elements: an empty one goes as NULL,
// never as the previous record's bytes, and NULL comes back empty.
TEST_F(ImportExportODBCTest, BLOBsGoOutAndComeBackAsTheirBytes) {
  db.SetBytes("vA", "AAA");
  db.SetBytes("vB", "");
  db.SetBytes("vC", "CCC");
  ASSERT_EQ(db.Run("Create record([Doc])\r[Doc]name:=\"A\"\r[Doc]data:=vA\rSave record([Doc])\r"
                   "Create record([Doc])\r[Doc]name:=\"B\"\r[Doc]data:=vB\rSave record([Doc])\r"
                   "Create record([Doc])\r[Doc]name:=\"C\"\r[Doc]data:=vC\rSave record([Doc])"),
            0)
      << db.ParseErrors();
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><settings-import-export format=\"ODBC\" "
                           "table_no=\"3\" table_name=\"DOC\"";
  const std::string fields = FieldElement(3, 1) + FieldElement(3, 2);
  const std::string dump =
      "All records([Doc])\rOrder by([Doc];[Doc]name;>)\rvDump:=\"\"\rFor ($i;1;Records in selection([Doc]))\r"
      "vDump:=vDump+[Doc]name+\"=\"+String(BLOB size([Doc]data))+\":\"\r$b:=[Doc]data\r"
      "If (BLOB size($b)>0)\rvDump:=vDump+BLOB to text($b;3)\rEnd if\rvDump:=vDump+\";\"\r"
      "Next record([Doc])\rEnd for";
  for (const std::string& elements : {std::string(), fields}) {
    SQLiteRows(source.Database(), "DROP TABLE IF EXISTS DOC; CREATE TABLE DOC (name TEXT, bl BLOB)");
    db.SetText("vOut", head + ">" + elements + "</settings-import-export>");
    ASSERT_EQ(Run("All records([Doc])\rExport ODBC(\"\";vOut)\rvOK:=OK\rSQL logout"), 0) << JoinedArray(db, "aErrTexts");
    EXPECT_EQ(db.Number("vOK"), 1) << elements;
    EXPECT_EQ(SQLiteRows(source.Database(), "SELECT name, typeof(bl), hex(bl) FROM DOC ORDER BY name"),
              "A|blob|414141;B|null|;C|blob|434343")
        << elements;
  }
  SQLiteRows(source.Database(), "UPDATE DOC SET bl = x'0102' WHERE name = 'B'");
  for (const std::string& elements : {std::string(), fields}) {
    db.SetText("vIn", head + " import_mode=\"replace\">" + elements + "</settings-import-export>");
    ASSERT_EQ(Run("All records([Doc])\rImport ODBC(\"\";vIn)\rvOK:=OK\rSQL logout"), 0) << JoinedArray(db, "aErrTexts");
    ASSERT_EQ(db.Run(dump), 0) << db.ParseErrors();
    EXPECT_EQ(db.Number("vOK"), 1) << elements;
    EXPECT_EQ(db.Text("vDump"), "A=3:AAA;B=2:\x01\x02;C=3:CCC;") << elements;
  }
}

}  // namespace
namespace {

// Fields by place past the target table's last column: the error says which columns the table
// lacks, and nothing is written.
TEST_F(ImportExportODBCTest, AnExportPastTheTargetsLastColumnNamesTheMissingColumns) {
  SQLiteRows(source.Database(), "CREATE TABLE P2 (name TEXT, age INTEGER)");
  StorePeople(2);
  db.SetText("vOut", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><settings-import-export format=\"ODBC\" "
                     "table_no=\"1\" table_name=\"P2\"/>");
  EXPECT_EQ(Run("All records([Person])\rExport ODBC(\"\";vOut)\rvOK:=OK\rSQL logout"), 255);
  EXPECT_EQ(db.Number("vOK"), 0);
  EXPECT_EQ(JoinedArray(db, "aErrCodes"), "255");
  EXPECT_NE(JoinedArray(db, "aErrTexts").find(
                "The data source \"qztest\" has a table \"P2\" of 2 columns: it lacks columns 3 to 4."), std::string::npos)
      << JoinedArray(db, "aErrTexts");
  EXPECT_EQ(SQLiteRows(source.Database(), "SELECT count(*) FROM P2"), "0");
}

}  // namespace
namespace {

// The empty date is no date: it goes out as NULL, the column's NULL comes back as the empty date,
// and the dates around it keep their days.
TEST_F(ImportExportODBCTest, TheEmptyDateGoesAsNullAndNullComesBackEmpty) {
  SQLiteRows(source.Database(), "CREATE TABLE EV (title TEXT, count INTEGER, day DATE)");
  ASSERT_EQ(db.Run("Create record([Event])\r[Event]title:=\"a\"\r[Event]day:=!2024-05-06!\rSave record([Event])\r"
                   "Create record([Event])\r[Event]title:=\"b\"\rSave record([Event])\r"
                   "Create record([Event])\r[Event]title:=\"c\"\r[Event]day:=!1999-12-31!\rSave record([Event])"),
            0)
      << db.ParseErrors();
  const std::string settings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><settings-import-export format=\"ODBC\" "
                               "table_no=\"2\" table_name=\"EV\"";
  db.SetText("vOut", settings + "/>");
  ASSERT_EQ(Run("All records([Event])\rExport ODBC(\"\";vOut)\rvOK:=OK\rSQL logout"), 0) << JoinedArray(db, "aErrTexts");
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(SQLiteRows(source.Database(), "SELECT title, typeof(day), day FROM EV ORDER BY title"),
            "a|text|2024-05-06;b|null|NULL;c|text|1999-12-31");
  db.SetText("vIn", settings + " import_mode=\"replace\"/>");
  ASSERT_EQ(Run("All records([Event])\rImport ODBC(\"\";vIn)\rvOK:=OK\rSQL logout\rAll records([Event])\r"
                "Order by([Event];[Event]title;>)\rvDump:=\"\"\rFor ($i;1;Records in selection([Event]))\r"
                "vDump:=vDump+[Event]title+\"=\"+String(Year of([Event]day))+\"-\"+String(Month of([Event]day))+\"-\"+"
                "String(Day of([Event]day))+\";\"\rNext record([Event])\rEnd for"),
            0)
      << JoinedArray(db, "aErrTexts");
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(db.Text("vDump"), "a=2024-5-6;b=0-0-0;c=1999-12-31;");
}

}  // namespace
