// The ODBC import and export dialogs of the commands, answered as a user would: the data source's
// tables offered after an entry that asks for one, the run going to the table shown when the
// dialog is accepted. Against the SQLite ODBC driver.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "app/base/VQzDialogResponder.h"
#include "sql/odbc/tests/ODBCTestEnvironment.h"
#include "ui/dialogs/tests/DialogSessionTest.h"

using nexa::VString;

namespace {

const char* kOdbcDialogsStructure = R"(<base name="OdbcDialogs" uuid="5A1E0C0DE000000000000000000D0E02">
  <table name="Person"><field name="name" type="10" limiting_length="20"/><field name="age" type="4"/></table>
</base>)";

// The count of rows the statement answers on the data source's file, -1 when it fails.
int CountSourceRows(const std::string& file, const std::string& setup, const std::string& query) {
  sqlite3* db = nullptr;
  int count = -1;
  if (sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
      (setup.empty() || sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) && !query.empty()) {
    auto counter = [](void* out, int, char**, char**) {
      ++*static_cast<int*>(out);
      return 0;
    };
    count = 0;
    if (sqlite3_exec(db, query.c_str(), counter, &count, nullptr) != SQLITE_OK) count = -1;
  }
  sqlite3_close(db);
  return count;
}

class ODBCImportExportDialogs : public DialogSessionTest {
 protected:
  void SetUp() override {
    if (!source.IsReady()) GTEST_SKIP() << "the SQLite ODBC driver is not installed";
    source.Reset();
    OpenDialogSession(kOdbcDialogsStructure);
    present = false;  // nobody at the screen: the responder answers
  }
  void TearDown() override {
    if (dialogs) CloseDialogSession();
  }
  odbctest::SQLiteODBCSource& source = odbctest::SQLiteODBCSource::Shared();
};

TEST_F(ODBCImportExportDialogs, TheSourcesTablesAreOfferedAndTheChosenOneIsWrittenAndRead) {
  CountSourceRows(source.Database(), "CREATE TABLE Other (x TEXT); CREATE TABLE T (name TEXT, age INTEGER)", "");
  ASSERT_EQ(db->Run("For ($i;1;3)\nCreate record([Person])\n[Person]name:=\"P \"+String($i)\n[Person]age:=$i\n"
                    "Save record([Person])\nEnd for\nAll records([Person])"),
            0);
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  responder.PushHit("b_AddAll");
  QzDialogAnswer accept;
  accept.hit = "b_OK";
  accept.values = {{"a_TableName", VString("3")}};  // after the entry asking for a table and "Other"
  responder.Push(accept);
  ASSERT_EQ(db->Run("SQL login(\"qztest\";\"\";\"\")\nExport ODBC(\"\")\nvOK1:=OK\nSQL logout"), 0);
  EXPECT_EQ(db->Number("vOK1"), 1);
  EXPECT_EQ(CountSourceRows(source.Database(), "", "SELECT name FROM T WHERE name LIKE 'P %'"), 3);
  EXPECT_EQ(CountSourceRows(source.Database(), "", "SELECT x FROM Other"), 0);
  ASSERT_FALSE(responder.GetRequests().empty());
  EXPECT_EQ(responder.GetRequests().back().form, "Export");
  EXPECT_EQ(responder.GetRequests().back().Text("v_DataSourceName").ToUTF8(), "DSN=qztest");

  // Accepted on the entry that asks for a table, the import reads nothing.
  responder.PushHit("b_OK");
  ASSERT_EQ(db->Run("SQL login(\"qztest\";\"\";\"\")\nImport ODBC(\"\")\nvOK2:=OK\n"
                    "vCount2:=Records in table([Person])\nSQL logout"),
            0);
  EXPECT_EQ(db->Number("vOK2"), 0);
  EXPECT_EQ(db->Number("vCount2"), 3);

  // On T, each source column goes to the field at its place.
  responder.Push(accept);
  ASSERT_EQ(db->Run("SQL login(\"qztest\";\"\";\"\")\nImport ODBC(\"\")\nvOK3:=OK\n"
                    "vCount3:=Records in table([Person])\nQuery([Person];[Person]age;=;2)\n"
                    "vTwice:=Records in selection([Person])\nSQL logout"),
            0);
  EXPECT_EQ(db->Number("vOK3"), 1);
  EXPECT_EQ(db->Number("vCount3"), 6);
  EXPECT_EQ(db->Number("vTwice"), 2);
}

// A table the command names that the source lacks is said with its name and the source's.
TEST_F(ODBCImportExportDialogs, ATableTheSourceLacksIsNamedWithItsSource) {
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  ASSERT_EQ(db->Run("SQL login(\"qztest\";\"\";\"\")\nExport ODBC(\"nosuch\")\nvOK:=OK\nSQL logout"), 0);
  EXPECT_EQ(db->Number("vOK"), 0);
  bool said = false;
  for (const auto& request : responder.GetRequests())
    if (request.form == "attention")
      said = request.Text("mess0").ToUTF8() ==
             "This table does not exist on the data source anymore (table \"nosuch\", data source \"qztest\")";
  EXPECT_TRUE(said);
}

// The menus' ODBC import and export ask for a login first: refused, no dialog shows.
TEST_F(ODBCImportExportDialogs, ACancelledLoginShowsNoDialog) {
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  QzDialogAnswer cancel;
  cancel.cancelled = true;
  responder.Push(cancel);
  ASSERT_EQ(db->Run("Export ODBC(\"\")\nvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 0);
  for (const QzDialogRequest& request : responder.GetRequests()) EXPECT_NE(request.form, "Export");
}

}  // namespace
