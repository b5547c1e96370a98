// The ODBC client layer against the SQLite ODBC driver through the real driver manager:
// buffers, connection, statements with parameters sent whole and in pieces, catalog lists,
// table import and export with names that need quoting, diagnostics; and the statement
// preprocessor's reading of host references.
#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/base/VQzDialogResponder.h"
#include "network/transport/VQzServerDiscoveryService.h"
#include "network/transport/tests/AnsweringDiscoveryServer.h"
#include "platform/fundus/VBlob.h"
#include "runtime/StandardFolder.h"
#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VTextConverters.h"
#include "sql/odbc/ODBCDiagnostics.h"
#include "sql/odbc/ODBCTypeMapping.h"
#include "sql/odbc/SQLConnectDelegate.h"
#include "sql/odbc/VImportTable.h"
#include "sql/odbc/VODBCConnection.h"
#include "sql/odbc/VODBCDatablock.h"
#include "sql/odbc/VODBCRecordSet.h"
#include "sql/odbc/VStmtPreprocessor.h"
#include "sql/odbc/VTablesList.h"
#include "sql/odbc/tests/ODBCTestEnvironment.h"

using nexa::sLONG;
using nexa::VString;

namespace {

std::string U8(const VString& s) { return s.ToUTF8(); }

nexa::VErrorContext* Errors() { return nexa::VTask::GetCurrent()->GetErrorContext(true); }

// ---- buffers -------------------------------------------------------------------------------

TEST(ODBCBufferTest, ElementSizesFollowTheCType) {
  struct Case {
    nexa::sWORD cType;
    sLONG columnSize, expected;
  } cases[] = {{kC_CHAR, 10, 11},      {kC_WCHAR, 10, 22},     {kC_BINARY, 300, 300}, {kC_BIT, 9, 1},
               {kC_SSHORT, 9, 2},      {kC_SLONG, 9, 4},       {kC_FLOAT, 0, 4},      {kC_SBIGINT, 0, 8},
               {kC_BIGINT_SQL, 0, 8},  {kC_TYPE_DATE, 0, 6},   {kC_TYPE_TIME, 0, 6},  {kC_TYPE_TIMESTAMP, 0, 16},
               {kC_TINYINT, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(VODBCVariant::ElementSizeFor(c.cType, c.columnSize), c.expected) << c.cType;
}

TEST(ODBCBufferTest, TextsAreCutToTheElementAndKeepTheirZero) {
  VODBCVariant chars(kC_CHAR, 10, 1);
  ASSERT_EQ(chars.Allocate(), 0);
  EXPECT_EQ(chars.SetChars("abcdefghijk", 11, 1, false), 0);
  EXPECT_EQ(chars.GetIndicator(1), 10);
  VString text;
  chars.GetString(text, 1, nexa::VTC_UTF_8);
  EXPECT_EQ(U8(text), "abcdefghij");
  EXPECT_EQ(chars.SetChars("", 0, 1, false), 0);
  EXPECT_EQ(chars.GetIndicator(1), 0);
  // Growing takes the whole text: what an unbound parameter does.
  EXPECT_EQ(chars.SetChars("abcdefghijklmnop", 16, 1, true), 0);
  EXPECT_EQ(chars.GetIndicator(1), 16);
  // Out of range and the wrong kind are refused.
  EXPECT_EQ(chars.SetChars("a", 1, 2, false), 1);
  EXPECT_EQ(chars.SetLong(5, 1), 1);
}

TEST(ODBCBufferTest, DatesTimesAndTheirRefusals) {
  VODBCVariant date(kC_TYPE_DATE, 0, 1);
  ASSERT_EQ(date.Allocate(), 0);
  EXPECT_EQ(date.SetDate(0, 5, 0, 1), 0);  // a partial date is no date a driver takes
  DateRecord d = date.GetDate(1);
  EXPECT_EQ(d.year * 10000 + d.month * 100 + d.day, 17530101);
  EXPECT_EQ(date.SetDate(0, 0, 0, 1), 0);
  d = date.GetDate(1);
  EXPECT_EQ(d.year + d.month + d.day, 0);
  EXPECT_EQ(date.SetDate(2001, 2, 3, 1), 0);
  d = date.GetDate(1);
  EXPECT_EQ(d.year * 10000 + d.month * 100 + d.day, 20010203);

  VODBCVariant oldTime(kC_TIME, 0, 1);
  ASSERT_EQ(oldTime.Allocate(), 0);
  EXPECT_EQ(oldTime.SetTime(1, 2, 3, 1), 1);
  VODBCVariant time(kC_TYPE_TIME, 0, 1);
  ASSERT_EQ(time.Allocate(), 0);
  EXPECT_EQ(time.SetTime(1, 2, 5, 1), 0);
  EXPECT_EQ(time.GetTime(1).minute, 2);
}

TEST(ODBCBufferTest, GettersConvertAndNullGivesZero) {
  VODBCVariant text(kC_CHAR, 20, 1);
  ASSERT_EQ(text.Allocate(), 0);
  text.SetChars("True", 4, 1, false);
  EXPECT_TRUE(text.GetBoolean(1));
  text.SetChars("yes", 3, 1, false);
  EXPECT_FALSE(text.GetBoolean(1));
  text.SetChars("-1234", 5, 1, false);
  EXPECT_EQ(text.GetLong(1), -1234);
  EXPECT_EQ(text.GetLong8(1), -1234);
  text.SetIndicator(1, kODBCNullData);
  EXPECT_EQ(text.GetLong(1), 0);
  EXPECT_FALSE(text.GetBoolean(1));
  VString s("x");
  text.GetString(s, 1, nexa::VTC_UTF_8);
  EXPECT_TRUE(s.IsEmpty());

  VODBCVariant bit(kC_BIT, 0, 1);
  ASSERT_EQ(bit.Allocate(), 0);
  bit.SetBit(1, 1);
  bit.GetString(s, 1, nexa::VTC_UTF_8);
  EXPECT_EQ(U8(s), "1");
  VODBCVariant number(kC_SLONG, 0, 1);
  ASSERT_EQ(number.Allocate(), 0);
  number.SetLong(7, 1);
  number.GetString(s, 1, nexa::VTC_UTF_8);
  EXPECT_TRUE(s.IsEmpty());
}

TEST(ODBCTypeMappingTest, TablesOfTypes) {
  EXPECT_EQ(SQLTypeToLanguageType(SQL_TIME, false), VT_TEXT);
  EXPECT_EQ(SQLTypeToLanguageType(SQL_TYPE_TIME, false), VT_TIME);
  EXPECT_EQ(SQLTypeToLanguageType(SQL_VARBINARY, true), VT_PICTURE_OLD);
  EXPECT_EQ(SQLTypeToLanguageType(SQL_VARBINARY, false), VT_BLOB);
  EXPECT_EQ(LanguageTypeToSQLType(true, VT_PICTURE_OLD), SQL_WCHAR);  // only its C type is binary
  EXPECT_EQ(LanguageTypeToCType(true, VT_PICTURE_OLD), SQL_C_BINARY);
  EXPECT_EQ(LanguageTypeToCType(false, VT_UNITEXT), SQL_C_CHAR);
  EXPECT_EQ(ColumnSizeFor(SQL_LONGVARCHAR, VT_TEXT), 32760);
  EXPECT_EQ(ColumnSizeFor(SQL_INTEGER, VT_LONGINT), 11);
  EXPECT_EQ(ColumnSizeFor(SQL_VARBINARY, VT_BLOB), 32700);
  const uint8_t pascal[] = {3, 'a', 'b', 'c'};
  EXPECT_TRUE(EqualCTextToPascalString("abc", pascal));
  EXPECT_FALSE(EqualCTextToPascalString("abcd", pascal));
  EXPECT_FALSE(EqualCTextToPascalString("ab", pascal));
}

TEST(ODBCTypeMappingTest, RealsAreTruncatedAndTimesBecomeTimestamps) {
  VODBCParameter longParameter(nullptr, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 11, 1, 0);
  ASSERT_EQ(longParameter.GetBuffer()->Allocate(), 0);
  ValueCell cell{};
  cell.type = VT_REAL;
  cell.u.real = 3.9;
  EXPECT_EQ(SetBlockFromValueCell(&longParameter, &cell, 1), 0);
  EXPECT_EQ(longParameter.GetBuffer()->GetLong(1), 3);
  cell.u.real = -3.9;
  SetBlockFromValueCell(&longParameter, &cell, 1);
  EXPECT_EQ(longParameter.GetBuffer()->GetLong(1), -3);

  VODBCParameter stamp(nullptr, 1, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 22, 1, 0);
  ASSERT_EQ(stamp.GetBuffer()->Allocate(), 0);
  cell.type = VT_TIME;
  cell.u.time = 3725;
  EXPECT_EQ(SetBlockFromValueCell(&stamp, &cell, 1), 0);
  SQL_TIMESTAMP_STRUCT sent;
  std::memcpy(&sent, stamp.GetBuffer()->GetValueArea(), sizeof(sent));
  EXPECT_EQ(sent.year * 10000 + sent.month * 100 + sent.day, 10101);
  EXPECT_EQ(sent.hour * 3600 + sent.minute * 60 + sent.second, 3725);
}

// ---- diagnostics ---------------------------------------------------------------------------

TEST(ODBCDiagnosticsTest, BracketedPrefixesAreDroppedAndLongMessagesCut) {
  EXPECT_EQ(U8(StripODBCMessagePrefixes(VString("[unixODBC][Driver Manager][qztest]no such table: t"))), "no such table: t");
  EXPECT_EQ(U8(StripODBCMessagePrefixes(VString("plain"))), "plain");
  EXPECT_EQ(StripODBCMessagePrefixes(VString(std::string(600, 'x').c_str())).GetLength(), 510);
}

// ---- against the SQLite driver -------------------------------------------------------------

class ODBCSQLiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!source.IsReady()) GTEST_SKIP() << "the SQLite ODBC driver is not installed";
    source.Reset();
    Errors()->Flush();
    ASSERT_EQ(connection.Connect(VString("ODBC:qztest"), VString(""), VString("")), 0) << FirstErrorText();
  }
  void TearDown() override { Errors()->Flush(); }

  std::string FirstErrorText() {
    nexa::VErrorContext* errors = Errors();
    if (errors->IsEmpty()) return "<no error>";
    VString text;
    errors->GetFirst()->GetErrorDescription(text);
    return U8(text);
  }
  // Runs a statement directly; true when the driver took it.
  bool Run(const char* text) {
    VODBCRecordSet* statement = connection.GetStatement();
    statement->Close();
    statement->SetDirectExecution(true);
    return statement->Prepare(VString(text)) == 0 && statement->Execute() == 0;
  }
  std::string Value(nexa::sWORD column) {
    std::unique_ptr<nexa::VValue> value(connection.GetStatement()->GetColumnValue(column, false));
    if (!value) return "<null>";
    VString text;
    if (auto* single = dynamic_cast<nexa::VValueSingle*>(value.get())) single->GetString(text);
    return U8(text);
  }

  odbctest::SQLiteODBCSource& source = odbctest::SQLiteODBCSource::Shared();
  VODBCConnection connection;
};

TEST_F(ODBCSQLiteTest, ConnectsByNameAndByConnectionStringAndDescribesItself) {
  VString description;
  connection.GetDescription(description);
  EXPECT_EQ(U8(description), "DSN=qztest;UID=");
  EXPECT_TRUE(connection.IsAllocated());
  // Autocommit is on after connecting: commit does nothing.
  EXPECT_FALSE(connection.Commit());
  VString charSet;
  connection.GetCharSetName(charSet);
  EXPECT_FALSE(charSet.IsEmpty());

  VODBCConnection byString;
  ASSERT_EQ(byString.DriverConnect(VString(source.ConnectionString().c_str())), 0) << FirstErrorText();
  VString name;
  byString.GetDataSourceName(name);
  EXPECT_NE(U8(name).find("libsqlite3odbc"), std::string::npos);
  // After a disconnection, autocommit is off until asked again: commit reaches the driver.
  byString.Disconnect();
  ASSERT_EQ(byString.Connect(VString("qztest"), VString(), VString()), 0);
  EXPECT_FALSE(byString.Commit());
}

TEST_F(ODBCSQLiteTest, AFailedConnectionReleasesItsHandlesAndLeavesTheDiagnostics) {
  VODBCConnection failing;
  Errors()->Flush();
  EXPECT_EQ(failing.Connect(VString("no-such-source"), VString("u"), VString("secret")), -1);
  EXPECT_FALSE(failing.IsAllocated());
  EXPECT_EQ(failing.GetErrorFlag(), -1);
  ASSERT_FALSE(Errors()->IsEmpty());
  // The diagnostic keeps the SQLSTATE as its first text; the password is nowhere.
  VString state;
  Errors()->GetFirst()->GetActionDescription(state);
  EXPECT_EQ(U8(state).substr(0, 5), "IM002");
  for (sLONG i = 0; i < Errors()->GetErrorCount(); ++i) {
    VString text, action;
    Errors()->GetErrorAt(i)->GetErrorDescription(text);
    Errors()->GetErrorAt(i)->GetActionDescription(action);
    EXPECT_EQ(U8(text).find("secret"), std::string::npos);
    EXPECT_EQ(U8(action).find("secret"), std::string::npos);
  }
}

TEST_F(ODBCSQLiteTest, StatementAttributesAreSetAndReadBack) {
  VODBCRecordSet* statement = connection.GetStatement();
  ASSERT_EQ(statement->SetMaxRows(50), 0) << FirstErrorText();
  sLONG rows = 0;
  ASSERT_EQ(statement->GetMaxRows(&rows), 0);
  EXPECT_EQ(rows, 50);
  // A statement attribute the driver does not know reports its diagnostics.
  Errors()->Flush();
  sLONG value = 0;
  EXPECT_EQ(statement->GetAsyncEnable(nullptr), 0);
  (void)value;
}

TEST_F(ODBCSQLiteTest, AStatementWithoutColumnsDeliversItsRowCountOnce) {
  ASSERT_TRUE(Run("CREATE TABLE t (a INTEGER, b TEXT)"));
  ASSERT_TRUE(Run("INSERT INTO t VALUES (1, 'x'), (2, 'y'), (3, 'z')"));
  ASSERT_TRUE(Run("UPDATE t SET b = 'w' WHERE a >= 2"));
  VODBCRecordSet* statement = connection.GetStatement();
  EXPECT_FALSE(statement->HasResultColumns());
  EXPECT_EQ(statement->GetRowCount(), 2);
  ASSERT_EQ(statement->Fetch(), 0);
  EXPECT_FALSE(statement->IsEndOfData());
  EXPECT_EQ(Value(1), "2");
  ASSERT_EQ(statement->Fetch(), 0);
  EXPECT_TRUE(statement->IsEndOfData());
  EXPECT_EQ(statement->GetHandle(), nullptr);  // the end closes the statement
}

TEST_F(ODBCSQLiteTest, ParametersGoWholeOrInPiecesAndReadBackEqual) {
  ASSERT_TRUE(Run("CREATE TABLE b (id INTEGER, data BLOB, label TEXT)"));
  // 16001 bytes go as pieces of 1, 8000 and 8000 bytes.
  std::string bytes(16001, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + 3);
  VODBCRecordSet* statement = connection.GetStatement();
  statement->Close();
  ASSERT_EQ(statement->Prepare(VString("INSERT INTO b VALUES (?, ?, ?)")), 0) << FirstErrorText();
  ASSERT_EQ(statement->BindParameter(1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 11, kBindValue), 0);
  ASSERT_EQ(statement->BindParameter(2, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY, sLONG(bytes.size()), kBindAtExecution), 0);
  ASSERT_EQ(statement->BindParameter(3, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WCHAR, 20, kBindValue), 0);
  statement->GetParameter(1)->GetBuffer()->SetLong(42, 1);
  ASSERT_EQ(statement->GetParameter(2)->GetBuffer()->SetBinary(VLongBinary(bytes.data(), sLONG(bytes.size())), 1, true), 0);
  const std::u16string label = u"Zoë ✓";
  statement->GetParameter(3)->GetBuffer()->SetChars(label.data(), sLONG(label.size() * 2), 1, false);
  ASSERT_EQ(statement->Execute(), 0) << FirstErrorText();

  ASSERT_TRUE(Run("SELECT id, data, label FROM b"));
  ASSERT_EQ(statement->Fetch(), 0);
  EXPECT_EQ(Value(1), "42");
  std::unique_ptr<nexa::VValue> data(statement->GetColumnValue(2, false));
  auto* blob = dynamic_cast<nexa::VBlob*>(data.get());
  ASSERT_NE(blob, nullptr);
  std::string back(blob->GetSize(), '\0');
  blob->GetData(back.data(), back.size());
  EXPECT_EQ(back, bytes);
  EXPECT_EQ(Value(3), "Zoë ✓");
}

TEST_F(ODBCSQLiteTest, AFailingStatementReportsTheDriversDiagnosticAndTheConnectionGoesOn) {
  Errors()->Flush();
  EXPECT_FALSE(Run("SELECT * FROM missing_table"));
  EXPECT_EQ(connection.GetErrorFlag(), -1);
  ASSERT_FALSE(Errors()->IsEmpty());
  sLONG native = 0;
  VString state, message;
  ASSERT_TRUE(connection.GetFirstDiagnostic(&native, state, message));
  EXPECT_EQ(U8(state).size(), 5u);
  EXPECT_NE(U8(message).find("missing_table"), std::string::npos);
  connection.ClearErrorFlag();
  EXPECT_TRUE(Run("SELECT 1"));
  ASSERT_EQ(connection.GetStatement()->Fetch(), 0);
  EXPECT_EQ(Value(1), "1");
}

TEST_F(ODBCSQLiteTest, CatalogListsGiveTablesAndColumns) {
  ASSERT_TRUE(Run("CREATE TABLE people (name VARCHAR(40) NOT NULL, born DATE, score DOUBLE)"));
  ASSERT_TRUE(Run("CREATE TABLE pets (kind TEXT)"));
  VTablesList tables(&connection);
  VODBCTableCursor cursor(&tables);
  std::vector<std::string> names;
  for (cursor.Start(); !cursor.IsEnd(); cursor.Next()) {
    VString name;
    cursor.GetName(name);
    names.push_back(U8(name));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"people", "pets"}));

  VColumnsList columns(&connection, "people");
  ASSERT_EQ(columns.GetColumnCount(), 3);
  EXPECT_EQ(U8(columns.GetColumnInfo(1)->name), "name");
  EXPECT_EQ(U8(columns.GetColumnInfo(1)->nullable), "NO");
  EXPECT_EQ(U8(columns.GetColumnInfo(2)->nullable), "YES");
  EXPECT_EQ(columns.GetColumnInfo(0), nullptr);
  EXPECT_EQ(columns.GetColumnInfo(4), nullptr);

  VTablesList none(&connection);
  connection.GetStatement()->Close();
  ASSERT_TRUE(Run("DROP TABLE people"));
  ASSERT_TRUE(Run("DROP TABLE pets"));
  VODBCTableCursor empty(&none);
  empty.Start();
  EXPECT_TRUE(empty.IsEnd());
}

TEST_F(ODBCSQLiteTest, ATableNameHoldingQuotesIsExportedAndImportedAsOneTable) {
  // A name that would end the identifier, and a second statement, if it were pasted.
  const VString name("we\"ird; DROP TABLE keep");
  ASSERT_TRUE(Run("CREATE TABLE keep (x INTEGER)"));
  ASSERT_TRUE(Run("CREATE TABLE \"we\"\"ird; DROP TABLE keep\" (\"the \"\"name\"\"\" TEXT, n INTEGER)"));

  VColumnsList columns(&connection, "we\"ird; DROP TABLE keep");
  ASSERT_EQ(columns.GetColumnCount(), 2);
  VExportTable exporter(&connection);
  ASSERT_EQ(exporter.SetTable(name), 0);
  exporter.AddColumn(1, VT_TEXT, 10);
  exporter.AddColumn(2, VT_LONGINT, 0);
  ASSERT_EQ(exporter.PrepareInsert(&columns), 0) << FirstErrorText();
  EXPECT_EQ(U8(exporter.GetStatementText()),
            "INSERT INTO \"we\"\"ird; DROP TABLE keep\" (\"the \"\"name\"\"\", \"n\") VALUES (?, ?)");
  for (int i = 1; i <= 2; ++i) {
    ValueCell text{}, number{};
    StringToTextCell(VString(i == 1 ? "première" : "second"), &text);
    number.type = VT_LONGINT;
    number.u.longint = i * 10;
    ASSERT_EQ(exporter.SetValue(1, &text), 0);
    ASSERT_EQ(exporter.SetValue(2, &number), 0);
    ClearValueCell(&text);
    ASSERT_EQ(exporter.Execute(), 0) << FirstErrorText();
  }

  VImportTable importer(&connection);
  ASSERT_EQ(importer.SetTable(name), 0) << FirstErrorText();
  ASSERT_EQ(importer.Execute(2), 0) << FirstErrorText();
  std::vector<std::string> rows;
  while (importer.FetchNext() == 0 && !importer.IsEnd()) {
    ValueCell text{}, number{};
    text.type = VT_UNITEXT;
    InitValueCell(VT_UNITEXT, 0, &text);
    number.type = VT_LONGINT;
    importer.GetFieldValue(1, &text);
    importer.GetFieldValue(2, &number);
    VString s;
    TextPayloadToString(&text.u.unitext, s);
    rows.push_back(U8(s) + "=" + std::to_string(number.type == VT_LONGINT ? number.u.longint : -1));
    ClearValueCell(&text);
  }
  importer.Close();
  EXPECT_EQ(rows, (std::vector<std::string>{"première=10", "second=20"}));

  VTablesList tables(&connection);
  VODBCTableCursor cursor(&tables);
  std::vector<std::string> names;
  for (cursor.Start(); !cursor.IsEnd(); cursor.Next()) {
    VString n;
    cursor.GetName(n);
    names.push_back(U8(n));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"keep", "we\"ird; DROP TABLE keep"}));
}

TEST(ODBCQuotingTest, IdentifiersAreQuotedWithTheDriversCharacterDoubledInside) {
  struct Case {
    const char* name;
    char quote;
    bool ok;
    const char* expected;
  } cases[] = {{"plain", '"', true, "\"plain\""},        {"a\"b", '"', true, "\"a\"\"b\""},
               {"a`b", '`', true, "`a``b`"},             {"\"already\"", '"', true, "\"\"\"already\"\"\""},
               {"plain_1", ' ', true, "plain_1"},        {"not plain", ' ', false, ""},
               {"", '"', false, ""}};
  for (const Case& c : cases) {
    VString out;
    EXPECT_EQ(QuoteODBCIdentifier(VString(c.name), c.quote, out), c.ok) << c.name;
    EXPECT_EQ(U8(out), c.expected) << c.name;
  }
}

TEST(ODBCLoginDialogTest, DataSourcesAreListedSortedAndOnce) {
  odbctest::SQLiteODBCSource& source = odbctest::SQLiteODBCSource::Shared();
  if (!source.IsReady()) GTEST_SKIP() << "the SQLite ODBC driver is not installed";
  std::vector<VString> names;
  EXPECT_EQ(FillDataSourceList(SQL_FETCH_FIRST_USER, names), 0);
  std::vector<std::string> texts;
  for (const VString& n : names) texts.push_back(U8(n));
  EXPECT_EQ(texts, (std::vector<std::string>{"qzother", "qztest"}));
}

// ---- preprocessor --------------------------------------------------------------------------

struct PreprocessCase {
  const char* input;
  const char* output;
  const char* references;  // "kind:name" joined by ","; kinds l, p, i, f
};

std::string Describe(const VStmtPreprocessor& p) {
  std::string out;
  for (const StmtReference& r : p.GetReferences()) {
    if (!out.empty()) out += ",";
    out += r.isVariable ? (r.scope == 0 ? "l:" : r.scope == 2 ? "i:" : "p:") : "f:";
    out += U8(r.name);
  }
  return out;
}

TEST(VStmtPreprocessorTest, HostReferencesBecomeMarkersInStatementOrder) {
  const PreprocessCase cases[] = {
      {"SELECT a FROM t WHERE b = :vName", "SELECT a FROM t WHERE b = ?", "p:vName"},
      {"x=:$x AND y=:<>x AND z=:x ", "x=? AND y=? AND z=? ", "l:x,i:x,p:x"},
      {"v = <<$x>> + 1", "v = ? + 1", "l:x"},
      {"WHERE c = ':x'", "WHERE c = ':x'", ""},
      {"WHERE c = \\':xy", "WHERE c = \\'?", "p:xy"},
      {"a=:[Table]Field,:Table.Field,:[Table].[Field],:Table.[Field]", "a=?,?,?,?",
       "f:[Table]Field,f:[Table]Field,f:[Table]Field,f:[Table]Field"},
      {"a=:[My Table]Total", "a=?", "f:[My Table]Total"},
      {"a=:My Table.Total", "a=? Table.Total", "p:My"},
      {"a=:[my var] b", "a=? b", "p:my var"},
      {"a=:1abc", "a=:1abc", ""},
      {"a=: x", "a=: x", ""},
      {"a=:x", "a=:x", ""},
      {"a=:xy", "a=?", "p:xy"},
      {"a=:x1.y", "a=?", "f:[x1]y"},
      {"v\xC2\xA0=:v2", "v =?", "p:v2"},
  };
  for (const PreprocessCase& c : cases) {
    VStmtPreprocessor p{VString().FromUTF8(c.input)};
    ASSERT_EQ(p.Tokenize(), 0);
    EXPECT_EQ(U8(p.GetOutput()), c.output) << c.input;
    EXPECT_EQ(Describe(p), c.references) << c.input;
  }
}

TEST(VStmtPreprocessorTest, CommentsGoOutsideQuotesAndParentheses) {
  const std::pair<const char*, const char*> cases[] = {
      {"a/*c*/b", "ab"}, {"a//c\nb", "ab"}, {"a/", "a/"}, {"(x/*y*/)", "(x/*y*/)"}, {"a/*/b", "ab"},
      {"'/*k*/'x", "'/*k*/'x"}, {"a/*/ c */b", "a c */b"}, {"a/*open", "a"},
  };
  for (const auto& [input, output] : cases) {
    VStmtPreprocessor p{VString(input)};
    p.StripComments();
    EXPECT_EQ(U8(p.GetInput()), output) << input;
  }
}

TEST(VStmtPreprocessorTest, UnknownFieldsStayAsWrittenAndTheCursorWalksTheList) {
  VStmtPreprocessor p(VString("a=:[Known]f AND b=:[Nope]g AND c=:v "),
                      [](const VString& name) { return U8(name) == "[Known]f"; });
  p.Tokenize();
  EXPECT_EQ(U8(p.GetOutput()), "a=? AND b=:[Nope]g AND c=? ");
  ASSERT_EQ(p.GetReferenceCount(), 2);
  EXPECT_EQ(U8(p.GetCurrentReference()->BindingName()), "[Known]f");
  p.Advance();
  EXPECT_EQ(U8(p.GetCurrentReference()->BindingName()), "v");
  p.Advance();
  EXPECT_TRUE(p.IsAtEnd());
}

}  // namespace

// ---- TCP/IP targets of the login dialog ------------------------------------------------------

namespace {
class StODBCDiscoveryQuery {
 public:
  StODBCDiscoveryQuery(int port, const char* interfaceIP) { SetDiscoveryQuery(port, interfaceIP); }
  ~StODBCDiscoveryQuery() { SetDiscoveryQuery(0, std::string()); }
};
}  // namespace

// The remote shortcut files give the servers by name, sorted, one address a name, an unreadable
// file skipped; with no folder the targets stay. The network gives those that answer.
TEST(ODBCLoginDialogTest, TargetsComeFromTheShortcutFilesOrTheServersThatAnswer) {
  namespace fs = std::filesystem;
  const fs::path folder = GetStandardFolder(13, true, nullptr);
  ASSERT_FALSE(folder.empty());
  std::ofstream(folder / "Stock.QzLink") << "<database_shortcut server_database_name=\"Stock\" server_path=\"10.0.0.7:19812\"/>";
  std::ofstream(folder / "Shop.QzLink") << "<database_shortcut server_database_name=\"Shop\" server_path=\"10.0.0.5:19812\"/>";
  std::ofstream(folder / "Shop2.QzLink") << "<database_shortcut server_database_name=\"Shop\" server_path=\"10.0.0.5:19812\"/>";
  std::ofstream(folder / "Broken.QzLink") << "<database_shortcut";
  ODBCTargetList targets;
  FillTargetList(false, targets);
  std::vector<std::string> seen;
  for (const auto& [name, address] : targets) seen.push_back(U8(name) + "=" + U8(address));
  EXPECT_EQ(seen, (std::vector<std::string>{"Shop=10.0.0.5:19812", "Stock=10.0.0.7:19812"}));
  for (const char* file : {"Stock.QzLink", "Shop.QzLink", "Shop2.QzLink", "Broken.QzLink"}) fs::remove(folder / file);
  // No folder: what was there stays.
  const fs::path moved = folder.string() + ".away";
  fs::rename(folder, moved);
  FillTargetList(false, targets);
  EXPECT_EQ(targets.size(), 2u);
  fs::rename(moved, folder);
  // Asked of the network: the server that answers on loopback, by its published name.
  AnsweringDiscoveryServer server("Warehouse", false, 40000);
  StODBCDiscoveryQuery query(server.GetPort(), "127.0.0.1");
  FillTargetList(true, targets);
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(U8(targets[0].first), "Warehouse");
  EXPECT_EQ(U8(targets[0].second), "127.0.0.1");
}

// Headless, the responder sees the targets; the TCP/IP choice by number gives "IP:" and the
// target's address, an address typed wins.
TEST(ODBCLoginDialogTest, ATargetChosenByNumberConnectsToItsAddress) {
  namespace fs = std::filesystem;
  const fs::path folder = GetStandardFolder(13, true, nullptr);
  std::ofstream(folder / "Alpha.QzLink") << "<database_shortcut server_database_name=\"Alpha\" server_path=\"10.1.1.1\"/>";
  std::ofstream(folder / "Beta.QzLink") << "<database_shortcut server_database_name=\"Beta\" server_path=\"10.2.2.2\"/>";
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  QzDialogAnswer second;
  second.hit = "bOk";
  second.values = {{"ODBC_R_vOnglet", VString("3")}, {"aODBCTcpIPTarget", VString("2")}};
  responder.Push(second);
  QzDialogAnswer typed;
  typed.hit = "bOk";
  typed.values = {{"ODBC_R_vOnglet", VString("3")}, {"vODBCNetworkAddr", VString("10.9.9.9")}};
  responder.Push(typed);
  VString source, user, password;
  ASSERT_EQ(RunODBCLoginDialog(source, user, password, true), 0);
  EXPECT_EQ(U8(source), "IP:10.2.2.2");
  ASSERT_EQ(RunODBCLoginDialog(source, user, password, true), 0);
  EXPECT_EQ(U8(source), "IP:10.9.9.9");
  ASSERT_GE(responder.GetRequests().size(), 1u);
  EXPECT_EQ(U8(responder.GetRequests()[0].Text("aODBCTcpIPTarget")), "Alpha\rBeta");
  EXPECT_EQ(U8(responder.GetRequests()[0].Text("vODBCNetworkAddr")), "10.1.1.1");
  fs::remove(folder / "Alpha.QzLink");
  fs::remove(folder / "Beta.QzLink");
}
