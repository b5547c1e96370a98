// Statements run through sessions on a real data file: queries over the views, the engine's
// records written by INSERT, UPDATE and DELETE, transactions shared with the engine context,
// bound values that stay values, and what SQL may not reach.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "platform/components/sqls/SQLSErrors.h"
#include "platform/components/sqls/VSQLResult.h"
#include "platform/components/sqls/VSQLMethodCall.h"
#include "platform/components/sqls/VSQLServer.h"
#include "platform/components/sqls/VSQLStatementCache.h"
#include "platform/components/sqls/tests/SQLSessionTest.h"
#include "platform/fundus/VBoolean.h"
#include "platform/fundus/VDuration.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VLong8.h"
#include "platform/fundus/VReal.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VTime.h"
#include "platform/storex/CDBQzSelection.h"
#include "platform/storex/DBQzBag.h"
#include "platform/components/sqls/tests/SQLApplicationStub.h"
#include "platform/storex/tests/StorexTestSupport.h"

using namespace nexa;
using namespace storex_test;

namespace {

class SQLSession : public SQLSessionTest {
 protected:
  void SetUp() override {
    base = CreateBase(dir.File("s.QZB"));
    ASSERT_EQ(base->CreateTable(Table("Person", {Field("name", DB_STRING, 40), Field("age", DB_LONG),
                                                 Field("born", DB_TIME), Field("active", DB_BOOLEAN),
                                                 Field("wake", DB_DURATION), Field("note", DB_TEXT)}),
                                nullptr, &person),
              VE_OK);
    ASSERT_EQ(base->CreateTable(Table("Company", {Field("name", DB_STRING, 40), Field("boss", DB_STRING, 40)}), nullptr,
                                &company),
              VE_OK);
    ASSERT_EQ(base->CreateDataFile(dir.File("s.QZD")), VE_OK);
    OpenContext();
    AddRecord(*person, a.Get(), {Str("Ann"), Int(31)});
    AddRecord(*person, a.Get(), {Str("Bob"), Int(17)});
    AddRecord(*person, a.Get(), {Str("Cid"), Int(45)});
    OpenSession();
  }

  std::vector<std::string> Column(sLONG column) {
    std::vector<std::string> out;
    VRefPtr<VSQLResult> result = server->RetainResult(session);
    for (sLONG8 r = 0; result && r < result->GetRowCount(); ++r) out.push_back(result->GetCellText(r, column).ToUTF8());
    return out;
  }

  VRefPtr<CDBQzTable> person, company;
};

}  // namespace

TEST_F(SQLSession, QueriesReadTheTablesByTheirNamesWithBoundValues) {
  VLong min(20);
  ASSERT_EQ(Run("SELECT name, age FROM Person WHERE age > :$min ORDER BY age", {&min}), VE_OK);
  VRefPtr<VSQLResult> result = server->RetainResult(session);
  ASSERT_EQ(result->GetColumnCount(), 2);
  EXPECT_EQ(result->GetColumnName(0).ToUTF8(), "name");
  EXPECT_EQ(result->GetColumnName(1).ToUTF8(), "age");
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Ann", "Cid"}));
  EXPECT_EQ(result->GetType(0, 1), kSQLInteger);
  EXPECT_EQ(result->GetInteger(1, 1), 45);
}

TEST_F(SQLSession, WritesGoThroughTheEngineAndQueriesSeeThem) {
  VString name("Dee");
  VLong age(52);
  ASSERT_EQ(Run("INSERT INTO Person (name, age, born, active, wake) VALUES (:$n, :$a, '1972-03-04', 1, '07:30:00')",
                {&name, &age}),
            VE_OK);
  EXPECT_EQ(person->CountRecords(a.Get()), 4);
  VError err;
  VRefPtr<CDBQzRecord> record = person->LoadRecord(4, false, a.Get(), err);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->GetFieldValue(1)->GetString().ToUTF8(), "Dee");
  EXPECT_EQ(record->GetFieldValue(2)->GetInteger(), 52);
  EXPECT_EQ(record->GetFieldValue(3)->GetDate(), (DBQzDate{1972, 3, 4, 0}));
  EXPECT_TRUE(record->GetFieldValue(4)->GetBoolean());
  EXPECT_EQ(record->GetFieldValue(5)->GetDuration(), 27000000);

  ASSERT_EQ(Run("SELECT born, wake, active FROM Person WHERE name = 'Dee'"), VE_OK);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"1972-03-04"}));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"07:30:00"}));
  EXPECT_EQ(Column(2), (std::vector<std::string>{"1"}));

  ASSERT_EQ(Run("UPDATE Person SET age = age + 1 WHERE age < 40"), VE_OK);
  EXPECT_EQ(server->RetainResult(session)->GetChangeCount(), 2);
  ASSERT_EQ(Run("SELECT age FROM Person ORDER BY name"), VE_OK);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"32", "18", "45", "52"}));

  ASSERT_EQ(Run("DELETE FROM Person WHERE age > 50"), VE_OK);
  EXPECT_EQ(person->CountRecords(a.Get()), 3);

  ASSERT_EQ(Run("INSERT INTO Company SELECT name, 'self' FROM Person WHERE age < 20"), VE_OK);
  ASSERT_EQ(Run("SELECT name, boss FROM Company"), VE_OK);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Bob"}));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"self"}));
}

TEST_F(SQLSession, RecordsSavedByTheEngineAreSeenAtOnce) {
  AddRecord(*person, a.Get(), {Str("Eve"), Int(60)});
  ASSERT_EQ(Run("SELECT COUNT(*) FROM Person"), VE_OK);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"4"}));
}

TEST_F(SQLSession, ABoundValueStaysAValue) {
  VString evil("'; DROP TABLE Person; --");
  ASSERT_EQ(Run("INSERT INTO Person (name, age) VALUES (:$evil, 1)", {&evil}), VE_OK);
  ASSERT_EQ(Run("SELECT name FROM Person WHERE name = :$evil", {&evil}), VE_OK);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"'; DROP TABLE Person; --"}));
  EXPECT_EQ(person->CountRecords(a.Get()), 4);
}

TEST_F(SQLSession, TheEnginesTransactionsHoldTheStatements) {
  ASSERT_EQ(a->StartTransaction(), VE_OK);
  ASSERT_EQ(Run("INSERT INTO Person (name, age) VALUES ('Tmp', 9); UPDATE Person SET age = 0; DELETE FROM Person WHERE name = 'Ann'"),
            VE_OK);
  // Another context does not see them; this one does.
  VRefPtr<CDBQzContext> second = CDBQzManager::RetainManager()->NewContext();
  VRefPtr<CDBQzBaseContext> other = second->RetainBaseContext(base.Get());
  EXPECT_EQ(person->CountRecords(other.Get()), 3);
  ASSERT_EQ(Run("SELECT SUM(age), COUNT(*) FROM Person"), VE_OK);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"0"}));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"3"}));
  ASSERT_EQ(a->CancelTransaction(), VE_OK);
  ASSERT_EQ(Run("SELECT name, age FROM Person ORDER BY name"), VE_OK);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Ann", "Bob", "Cid"}));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"31", "17", "45"}));

  // Transaction statements drive the same transactions.
  ASSERT_EQ(Run("START TRANSACTION; INSERT INTO Person (name) VALUES ('Gus')"), VE_OK);
  EXPECT_EQ(a->GetTransactionLevel(), 1);
  ASSERT_EQ(Run("ROLLBACK"), VE_OK);
  EXPECT_EQ(a->GetTransactionLevel(), 0);
  EXPECT_EQ(person->CountRecords(a.Get()), 3);
}

TEST_F(SQLSession, AFailingStatementLeavesNothingBehind) {
  VString message;
  // The third value cannot be a date: the two rows before it are not kept either.
  EXPECT_EQ(Run("INSERT INTO Person (name, born) VALUES ('x', '2001-01-01'), ('y', '2001-01-02'), ('z', 'soon')", {},
                &message),
            MakeSQLSError(kSQLSErr_Conversion));
  EXPECT_NE(message.ToUTF8().find("Person.born"), std::string::npos) << message.ToUTF8();
  EXPECT_EQ(person->CountRecords(a.Get()), 3);

  // A record another context holds is not written.
  VRefPtr<CDBQzContext> second = CDBQzManager::RetainManager()->NewContext();
  VRefPtr<CDBQzBaseContext> other = second->RetainBaseContext(base.Get());
  VError err;
  VRefPtr<CDBQzRecord> held = person->LoadRecord(2, true, other.Get(), err);
  ASSERT_TRUE(held && !held->IsReadOnly());
  EXPECT_EQ(Run("UPDATE Person SET age = 1", {}, &message), MakeDBError(kDBErr_RecordLocked));
  ASSERT_EQ(Run("SELECT age FROM Person ORDER BY name"), VE_OK);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"31", "17", "45"}));
}

// A row of inputs only is stored as the same values given through a query would be.
TEST_F(SQLSession, ARowOfInputsStoresWhatTheSameInputsThroughAQueryStore) {
  VString name("Zoé 🥚"), longNote(std::string(300, 'n').c_str()), blank;
  VLong age(7);
  VReal real(3.75), nan(std::nan(""));
  VTime born;
  born.FromUTCTime(1999, 12, 31);
  VTime noDate;
  VBoolean yes(true);
  VDuration wake(3723000);
  VString empty;
  empty.SetNull(true);
  // Texts into numbers, a date, a Boolean and a time; numbers into a Boolean, a time and a text.
  VString ageText("42"), bornText("1999-12-31"), trueText("true"), wakeText("01:02:03");
  VLong seconds(90);
  const std::vector<std::vector<const VValue*>> rows = {
      {&name, &age, &born, &yes, &wake, &longNote},
      {&blank, &real, &noDate, &yes, &wake, &blank},
      {&empty, &nan, &empty, &empty, &empty, &empty},
      {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
      {&ageText, &ageText, &bornText, &trueText, &wakeText, &age},
      {&real, &real, &empty, &real, &seconds, &real},
      {&age, &yes, &empty, &age, &real, &yes},
  };
  for (const auto& row : rows) {
    ASSERT_EQ(Run("INSERT INTO Person (name, age, born, active, wake, note) VALUES (:$1, :$2, :$3, :$4, :$5, :$6)", row),
              VE_OK);
    ASSERT_EQ(Run("INSERT INTO Person (name, age, born, active, wake, note) SELECT :$1, :$2, :$3, :$4, :$5, :$6", row),
              VE_OK);
  }
  ASSERT_EQ(Run("SELECT name, age, born, active, wake, note FROM Person ORDER BY rowid"), VE_OK);
  VRefPtr<VSQLResult> result = server->RetainResult(session);
  ASSERT_EQ(result->GetRowCount(), 3 + 2 * sLONG8(rows.size()));
  for (sLONG8 r = 3; r < result->GetRowCount(); r += 2)
    for (sLONG c = 0; c < 6; ++c) {
      EXPECT_EQ(result->GetType(r, c), result->GetType(r + 1, c)) << "row " << r << " column " << c;
      EXPECT_EQ(result->GetCellText(r, c).ToUTF8(), result->GetCellText(r + 1, c).ToUTF8()) << "row " << r << " column " << c;
    }
  EXPECT_EQ(result->GetCellText(3, 0).ToUTF8(), "Zoé 🥚");
  EXPECT_EQ(result->GetCellText(5, 1).ToUTF8(), "3");

  // The same refusals: too few values, a text too long for its field.
  VString message, other;
  const VError fewer = Run("INSERT INTO Person (name, age) VALUES (:$1)", {&name}, &message);
  EXPECT_NE(fewer, VE_OK);
  EXPECT_EQ(Run("INSERT INTO Person (name, age) SELECT :$1", {&name}, &other), fewer);
  EXPECT_EQ(message.ToUTF8(), other.ToUTF8());
  EXPECT_EQ(Run("INSERT INTO Person (name) VALUES (:$1)", {&longNote}, &message), MakeSQLSError(kSQLSErr_Conversion));
  EXPECT_NE(message.ToUTF8().find("too long for Person.name"), std::string::npos) << message.ToUTF8();
  // A value its field cannot take is named the same way, and the row is not stored.
  VString notANumber("abc"), notATime("soon");
  for (const char* columns : {"(age)", "(wake)", "(active)"}) {
    const std::vector<const VValue*> value{columns[1] == 'w' ? &notATime : &notANumber};
    const VError refused = Run(("INSERT INTO Person " + std::string(columns) + " VALUES (:$1)").c_str(), value, &message);
    EXPECT_EQ(refused, MakeSQLSError(kSQLSErr_Conversion)) << columns;
    EXPECT_EQ(Run(("INSERT INTO Person " + std::string(columns) + " SELECT :$1").c_str(), value, &other), refused);
    EXPECT_EQ(message.ToUTF8(), other.ToUTF8());
    EXPECT_NE(message.ToUTF8().find("cannot be stored in Person."), std::string::npos) << message.ToUTF8();
  }
  ASSERT_EQ(Run("SELECT COUNT(*) FROM Person"), VE_OK);
  EXPECT_EQ(Column(0), (std::vector<std::string>{std::to_string(3 + 2 * rows.size())}));
}

// Inside a transaction a refused row leaves the rows before it and the transaction as they were.
TEST_F(SQLSession, ARefusedRowInsideATransactionKeepsTheTransaction) {
  ASSERT_EQ(a->StartTransaction(), VE_OK);
  VString ok("Kept"), tooLong(std::string(41, 'x').c_str());
  VLong age(5);
  ASSERT_EQ(Run("INSERT INTO Person (name, age) VALUES (:$1, :$2)", {&ok, &age}), VE_OK);
  VString message;
  EXPECT_EQ(Run("INSERT INTO Person (name, age) VALUES (:$1, :$2)", {&tooLong, &age}, &message),
            MakeSQLSError(kSQLSErr_Conversion));
  EXPECT_EQ(a->GetTransactionLevel(), 1);
  EXPECT_EQ(person->CountRecords(a.Get()), 4);
  ASSERT_EQ(a->ValidateTransaction(), VE_OK);
  ASSERT_EQ(Run("SELECT name FROM Person ORDER BY rowid"), VE_OK);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Ann", "Bob", "Cid", "Kept"}));
}

TEST_F(SQLSession, ErrorsCarrySQLitesMessage) {
  VString message;
  EXPECT_EQ(Run("SELEC name FROM Person", {}, &message), MakeSQLSError(kSQLSErr_Parse));
  EXPECT_NE(message.ToUTF8().find("syntax error"), std::string::npos) << message.ToUTF8();
  EXPECT_EQ(Run("SELECT nom FROM Person", {}, &message), MakeSQLSError(kSQLSErr_Parse));
  EXPECT_EQ(message.ToUTF8(), "no such column: nom");
  EXPECT_EQ(Run("UPDATE Person SET nom = 1", {}, &message), MakeSQLSError(kSQLSErr_NoSuchField));
  EXPECT_EQ(Run("DELETE FROM Nobody", {}, &message), MakeSQLSError(kSQLSErr_NoSuchTable));
  sLONG count = 0, start = 0, end = 0;
  EXPECT_EQ(server->ParseText(session, VString("  "), count, message, start, end), MakeSQLSError(kSQLSErr_EmptyText));
}

TEST_F(SQLSession, SQLReachesTheApplicationsTablesOnly) {
  VString message;
  for (const char* text : {"SELECT * FROM t1", "SELECT f1 FROM main.t1", "SELECT * FROM sqlite_master",
                           "SELECT * FROM qz_meta", "WITH Person AS (SELECT * FROM t2) SELECT * FROM Person",
                           "SELECT * FROM pragma_table_info('t1')"}) {
    EXPECT_EQ(Run(text, {}, &message), MakeSQLSError(kSQLSErr_Parse)) << text;
  }
  EXPECT_EQ(Run("SELECT load_extension('x')", {}, &message), MakeSQLSError(kSQLSErr_Parse));
  // The engine's own statements still run once SQL has used the connection.
  EXPECT_EQ(AddRecord(*person, a.Get(), {Str("Fay"), Int(1)}), 4);
}

TEST_F(SQLSession, SelectStarFromOneTableGivesItsRecords) {
  ASSERT_EQ(Run("SELECT * FROM [Person] WHERE age > 20 ORDER BY age DESC"), VE_OK);
  VRefPtr<VSQLResult> result = server->RetainResult(session);
  EXPECT_EQ(result->GetColumnName(0).ToUTF8(), "name");
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Cid", "Ann"}));
  VRefPtr<CDBQzSelection> selection = server->RetainSelection(session, person->GetNumber());
  ASSERT_TRUE(selection);
  EXPECT_EQ(selection->GetRecords(), (std::vector<sLONG>{3, 1}));
  EXPECT_FALSE(server->RetainSelection(session, company->GetNumber()));
}

TEST_F(SQLSession, ExecuteImmediateGivesWayToTheStatementsOfItsText) {
  sLONG count = 0, start = 0, end = 0;
  VString message;
  ASSERT_EQ(server->ParseText(session, VString("EXECUTE IMMEDIATE :$t; SELECT 3"), count, message, start, end), VE_OK);
  ASSERT_EQ(count, 2);
  sLONG kind = -1;
  std::vector<VString> inputs, outputs;
  ASSERT_EQ(server->GetStatement(session, 0, kind, inputs, outputs), VE_OK);
  EXPECT_EQ(kind, 0);
  ASSERT_EQ(server->ReplaceStatement(session, 0, VString("SELECT 1; SELECT 2"), count, message, start, end), VE_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(server->CountStatements(session), 3);
  VString text;
  ASSERT_EQ(server->GetStatement(session, 2, kind, inputs, outputs, &text), VE_OK);
  EXPECT_EQ(text.ToUTF8(), "SELECT 3");
}

TEST_F(SQLSession, TextsCompareAsTheSettingSays) {
  ASSERT_EQ(Run("SELECT COUNT(*) FROM Person WHERE name = 'ANN'"), VE_OK);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"0"}));
  server->SetCaseSensitive(false);
  ASSERT_EQ(Run("SELECT COUNT(*) FROM Person WHERE name = 'ANN'"), VE_OK);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"1"}));
  // As the language compares: accents too, and through the field's index.
  AddRecord(*person, a.Get(), {Str("Élodie"), Int(28)});
  ASSERT_EQ(Run("SELECT age FROM Person WHERE name = 'ELODIE'"), VE_OK);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"28"}));
  ASSERT_EQ(Run("SELECT COUNT(*) FROM Person WHERE name < 'b'"), VE_OK);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"1"}));
  DBQzIndexDefinition index;
  index.fields = {{person->GetNumber(), 1}};
  ASSERT_EQ(base->CreateIndex(index, nullptr), VE_OK);
  ASSERT_EQ(server->CloseSession(session), VE_OK);
  VRefPtr<CDBQzContext> fresh = CDBQzManager::RetainManager()->NewContext();
  VRefPtr<CDBQzBaseContext> b = fresh->RetainBaseContext(base.Get());
  ASSERT_EQ(server->CreateSession(b.Get(), 0, session), VE_OK);
  ASSERT_EQ(Run("EXPLAIN QUERY PLAN SELECT age FROM Person WHERE name = 'ELODIE'"), VE_OK);
  std::string plan;
  for (const std::string& line : Column(3)) plan += line + "\n";
  EXPECT_NE(plan.find("USING INDEX"), std::string::npos) << plan;
}

TEST_F(SQLSession, ATextLongerThanItsAlphaFieldIsRefusedWhole) {
  const std::string fits(40, 'a'), tooLong(41, 'b');
  VString message;
  EXPECT_EQ(Run(("INSERT INTO Person (name) VALUES ('" + fits + "'), ('" + tooLong + "')").c_str(), {}, &message),
            MakeSQLSError(kSQLSErr_Conversion));
  EXPECT_NE(message.ToUTF8().find("41 characters is too long for Person.name, which takes 40"), std::string::npos)
      << message.ToUTF8();
  ASSERT_EQ(Run("SELECT COUNT(*) FROM Person"), VE_OK);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"3"}));
  EXPECT_EQ(Run(("UPDATE Person SET name = '" + tooLong + "' WHERE age = 17").c_str(), {}, &message),
            MakeSQLSError(kSQLSErr_Conversion));
  ASSERT_EQ(Run("SELECT name FROM Person WHERE age = 17"), VE_OK);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Bob"}));
  // The text field next to it takes any length.
  ASSERT_EQ(Run(("UPDATE Person SET note = '" + tooLong + tooLong + "' WHERE age = 17").c_str()), VE_OK);
}

// The field's length counts UTF-16 units, where a character beyond them takes two: the refusal
// counts characters and says so when the two differ.
TEST_F(SQLSession, TheRefusalOfATooLongTextCountsItsCharacters) {
  std::string clefs;
  for (int i = 0; i < 20; ++i) clefs += "\xF0\x9D\x84\x9E";  // U+1D11E, two units each
  const struct {
    std::string text;
    const char* refusal;  // nullptr: stored
  } cases[] = {
      {clefs, nullptr},  // 20 characters, 40 units: it fits
      {clefs + "\xF0\x9D\x84\x9E",
       "a text of 21 characters (42 UTF-16 units) is too long for Person.name, which takes 40 UTF-16 units"},
      {std::string(39, 'c') + "\xF0\x9D\x84\x9E",
       "a text of 40 characters (41 UTF-16 units) is too long for Person.name, which takes 40 UTF-16 units"},
      {std::string(41, 'c') + "\xC3\xA9", "a text of 42 characters is too long for Person.name, which takes 40"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    VString message;
    const VError err = Run(("INSERT INTO Person (name) VALUES ('" + c.text + "')").c_str(), {}, &message);
    if (!c.refusal) {
      EXPECT_EQ(err, VE_OK) << message.ToUTF8();
      continue;
    }
    EXPECT_EQ(err, MakeSQLSError(kSQLSErr_Conversion));
    EXPECT_NE(message.ToUTF8().find(c.refusal), std::string::npos) << message.ToUTF8();
  }
  ASSERT_EQ(Run("SELECT COUNT(*) FROM Person"), VE_OK);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"4"}));
}

// A number that no 64-bit integer holds, or whose milliseconds no time holds, is refused for
// an integer or a time field, whether bound, computed or given as a text: it would be stored as
// the nearest end of the range, or as whatever the conversion gives. The ends themselves fit.
TEST_F(SQLSession, ANumberBeyondSixtyFourBitsIsRefusedForIntegersAndTimes) {
  ASSERT_EQ(Run("CREATE TABLE Wide (n BIGINT, t TIME)"), VE_OK);
  VReal huge(1e19), below(-1e300);
  VString hugeText("1e19");
  VLong8 most(std::numeric_limits<sLONG8>::max());
  const struct {
    const char* statement;
    const VValue* input;
    const char* refusal;
  } cases[] = {
      {"INSERT INTO Wide (n) VALUES (:$1)", &huge, "the number 1e+19 is out of range for Wide.n"},
      {"INSERT INTO Wide (n) SELECT :$1", &huge, "the number 1e+19 is out of range for Wide.n"},
      {"INSERT INTO Wide (n) VALUES (1e19 + :$1)", &huge, "is out of range for Wide.n"},
      {"INSERT INTO Person (age) SELECT :$1", &below, "is out of range for Person.age"},
      {"INSERT INTO Wide (n) VALUES (:$1)", &hugeText, "the value 1e19 cannot be stored in Wide.n"},
      {"INSERT INTO Wide (n) SELECT :$1", &hugeText, "the value 1e19 cannot be stored in Wide.n"},
      {"INSERT INTO Wide (t) VALUES (:$1)", &most, "cannot be stored in Wide.t"},
      {"INSERT INTO Wide (t) SELECT :$1", &most, "cannot be stored in Wide.t"},
      {"INSERT INTO Wide (t) SELECT :$1", &huge, "cannot be stored in Wide.t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    VString message;
    EXPECT_EQ(Run(c.statement, {c.input}, &message), MakeSQLSError(kSQLSErr_Conversion));
    EXPECT_NE(message.ToUTF8().find(c.refusal), std::string::npos) << message.ToUTF8();
  }
  ASSERT_EQ(Run("SELECT COUNT(*) FROM Wide"), VE_OK);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"0"}));
  ASSERT_EQ(Run("SELECT COUNT(*) FROM Person"), VE_OK);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"3"}));
  VReal least(-9223372036854775808.0);
  ASSERT_EQ(Run("INSERT INTO Wide (n) VALUES (:$1)", {&most}), VE_OK);
  ASSERT_EQ(Run("INSERT INTO Wide (n) SELECT :$1", {&least}), VE_OK);
  ASSERT_EQ(Run("SELECT n FROM Wide ORDER BY rowid"), VE_OK);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"9223372036854775807", "-9223372036854775808"}));
}

TEST_F(SQLSession, AClosedSessionAnswersNothing) {
  ASSERT_EQ(server->CloseSession(session), VE_OK);
  VString message;
  EXPECT_EQ(Run("SELECT 1", {}, &message), MakeSQLSError(kSQLSErr_NoSuchSession));
  EXPECT_EQ(server->CloseSession(session), MakeSQLSError(kSQLSErr_NoSuchSession));
}

TEST_F(SQLSession, ASessionTakenAgainStartsAsANewOne) {
  auto cache = std::make_shared<VSQLStatementCache>();
  sLONG8 kept = 0;
  ASSERT_EQ(server->CreateSession(a.Get(), 0, kept, false, cache), VE_OK);
  sLONG count = 0, start = 0, end = 0;
  VString message;
  ASSERT_EQ(server->ParseText(kept, VString("SELECT name FROM Person"), count, message, start, end), VE_OK);
  sLONG8 rows = 0, columns = 0;
  ASSERT_EQ(server->ExecuteStatement(kept, 0, {}, rows, columns, message), VE_OK);
  ASSERT_TRUE(server->RetainResult(kept));

  // Another engine context, another cache, a user's session or a closed one are not taken.
  VRefPtr<CDBQzContext> otherContext = CDBQzManager::RetainManager()->NewContext();
  VRefPtr<CDBQzBaseContext> other = otherContext->RetainBaseContext(base.Get());
  auto otherCache = std::make_shared<VSQLStatementCache>();
  EXPECT_FALSE(server->ReuseSession(kept, other.Get(), cache.get()));
  EXPECT_FALSE(server->ReuseSession(kept, a.Get(), otherCache.get()));
  EXPECT_FALSE(server->ReuseSession(kept, nullptr, cache.get()));
  EXPECT_EQ(server->CountStatements(kept), 1);
  EXPECT_TRUE(server->RetainResult(kept));
  sLONG8 users = 0;
  ASSERT_EQ(server->CreateSession(a.Get(), 5, users, false, cache), VE_OK);
  EXPECT_FALSE(server->ReuseSession(users, a.Get(), cache.get()));

  // Taken again: no statements, no result, and it runs what it parses as before.
  EXPECT_TRUE(server->ReuseSession(kept, a.Get(), cache.get()));
  EXPECT_EQ(server->CountStatements(kept), 0);
  EXPECT_FALSE(server->RetainResult(kept));
  ASSERT_EQ(server->ParseText(kept, VString("SELECT name FROM Person WHERE age > 40"), count, message, start, end),
            VE_OK);
  ASSERT_EQ(server->ExecuteStatement(kept, 0, {}, rows, columns, message), VE_OK);
  EXPECT_EQ(rows, 1);
  ASSERT_EQ(server->CloseSession(kept), VE_OK);
  EXPECT_FALSE(server->ReuseSession(kept, a.Get(), cache.get()));
}

TEST(SQLComponent, TheComponentManagerHandsOutTheRegisteredServer) {
  auto server = VRefPtr<VSQLServer>::Adopt(new VSQLServer);
  VSQLServer::RegisterComponent(server.Get());
  auto found = VRefPtr<CComponent>::Adopt(VComponentManager::RetainComponent(kSQLServerComponentType));
  EXPECT_EQ(found.Get(), server.Get());
  EXPECT_EQ(VSQLServer::RetainComponent().Get(), server.Get());
  VSQLServer::RegisterComponent(nullptr);
  EXPECT_EQ(VComponentManager::RetainComponent(kSQLServerComponentType), nullptr);
  EXPECT_FALSE(VSQLServer::RetainComponent());
}

TEST_F(SQLSession, TablesAndColumnsMadeBySQLAreTheEnginesAndSQLSeesThemAtOnce) {
  // The statements after CREATE TABLE in the same text use what it made.
  ASSERT_EQ(Run("CREATE TABLE Visit (who VARCHAR(30) NOT NULL, at DATE, minutes INT, paid BOOLEAN);"
                "INSERT INTO Visit (who, at, minutes, paid) VALUES ('Ann', '2024-03-01', 45, 1);"
                "ALTER TABLE Visit ADD COLUMN note TEXT;"
                "UPDATE Visit SET note = 'first' WHERE who = 'Ann';"
                "SELECT who, at, minutes, note FROM Visit"),
            VE_OK);
  EXPECT_EQ(Column(1), std::vector<std::string>{"2024-03-01"});
  EXPECT_EQ(Column(3), std::vector<std::string>{"first"});
  VRefPtr<CDBQzTable> visit = base->RetainTable(3);
  ASSERT_TRUE(visit);
  EXPECT_EQ(visit->GetName().ToUTF8(), "Visit");
  struct Expected {
    const char* name;
    DBQzFieldKind kind;
  } fields[] = {{"who", DB_STRING}, {"at", DB_TIME}, {"minutes", DB_LONG}, {"paid", DB_BOOLEAN}, {"note", DB_TEXT}};
  ASSERT_EQ(visit->CountFields(), 5);
  for (sLONG f = 1; f <= 5; ++f) {
    VRefPtr<CDBQzField> field = visit->RetainField(f);
    EXPECT_EQ(field->GetName().ToUTF8(), fields[f - 1].name);
    EXPECT_EQ(field->GetKind(), fields[f - 1].kind) << fields[f - 1].name;
  }
  EXPECT_EQ(visit->RetainField(1)->GetDefinition().limitingLength, 30);
  EXPECT_TRUE(visit->RetainField(1)->GetDefinition().neverNull);
  EXPECT_EQ(visit->CountRecords(a.Get()), 1);

  VString message;
  EXPECT_EQ(Run("CREATE TABLE visit (x INT)", {}, &message), MakeSQLSError(kSQLSErr_Execution));
  EXPECT_EQ(Run("CREATE TABLE IF NOT EXISTS Visit (x INT)", {}, &message), VE_OK);
  EXPECT_EQ(visit->CountFields(), 5);
  EXPECT_EQ(Run("CREATE TABLE Other (x WHATEVER)", {}, &message), MakeSQLSError(kSQLSErr_Parse));
  EXPECT_EQ(Run("ALTER TABLE Nobody ADD x INT", {}, &message), MakeSQLSError(kSQLSErr_NoSuchTable));
  // Inside a transaction the structure stays as it is.
  ASSERT_EQ(a->StartTransaction(), VE_OK);
  EXPECT_EQ(Run("ALTER TABLE Visit ADD y INT", {}, &message), MakeSQLSError(kSQLSErr_Execution));
  EXPECT_NE(message.ToUTF8().find("inside a transaction"), std::string::npos);
  ASSERT_EQ(a->CancelTransaction(), VE_OK);
  EXPECT_EQ(visit->CountFields(), 5);
}

// CREATE TABLE IF NOT EXISTS of a table the engine has and the session's catalog does not (made
// by another session since the catalog was read, or without a column SQL shows) makes nothing and
// succeeds; without IF NOT EXISTS the name is refused.
TEST_F(SQLSession, CreateIfNotExistsSucceedsForATableTheCatalogDoesNotShow) {
  ASSERT_EQ(base->CreateTable(Table("Bare", {}), nullptr, nullptr), VE_OK);
  VString message;
  EXPECT_EQ(Run("CREATE TABLE IF NOT EXISTS Bare (x INT)", {}, &message), VE_OK) << message.ToUTF8();
  EXPECT_EQ(Run("CREATE TABLE Bare (x INT)", {}, &message), MakeDBError(kDBErr_DuplicateTableName));
  EXPECT_EQ(base->CountTables(), 3);
  EXPECT_EQ(base->RetainTable(3)->CountFields(), 0);
}

// Names the data file keeps for its own tables would make a table that no statement reaches:
// CREATE TABLE refuses them, with IF NOT EXISTS too, and the engine gets no table.
TEST_F(SQLSession, ATableNamedAsTheDataFilesOwnIsRefused) {
  for (const char* name : {"T0", "t12", "sqlite_notes", "QZ_meta2"}) {
    for (const char* verb : {"CREATE TABLE ", "CREATE TABLE IF NOT EXISTS "}) {
      SCOPED_TRACE(std::string(verb) + name);
      VString message;
      EXPECT_EQ(Run((std::string(verb) + name + " (x INT)").c_str(), {}, &message), MakeSQLSError(kSQLSErr_Execution));
      EXPECT_NE(message.ToUTF8().find("is kept for the data file's own tables"), std::string::npos) << message.ToUTF8();
    }
  }
  EXPECT_EQ(base->CountTables(), 2);
  ASSERT_EQ(Run("CREATE TABLE T1x (x INT); INSERT INTO T1x (x) VALUES (1); SELECT x FROM T1x"), VE_OK);
  EXPECT_EQ(Column(0), std::vector<std::string>{"1"});
}

namespace {

// Grants schema 1 for reading only and schema 2 for everything but changes, and keeps what it
// was asked.
class SchemaGrants : public SQLApplicationStub {
 public:
  bool CheckSchemaPrivileges(sLONG user, const std::set<sLONG>& read, const std::set<sLONG>& write,
                             const std::set<sLONG>& all) override {
    asked.push_back({user, read, write, all});
    for (sLONG schema : read)
      if (schema != 1 && schema != 2) return false;
    for (sLONG schema : write)
      if (schema != 2) return false;
    return all.empty();
  }

  struct Asked {
    sLONG user;
    std::set<sLONG> read, write, all;
  };
  std::vector<Asked> asked;
};

}  // namespace

TEST_F(SQLSession, AUsersStatementsAreCheckedAgainstTheSchemasOfTheirTables) {
  VRefPtr<DBQzBag> extra = DBQzBag::New();
  extra->SetLong("schema_id", 2);
  ASSERT_EQ(company->SetExtraProperties(extra.Get(), nullptr), VE_OK);
  SchemaGrants grants;
  server->SetApplication(&grants);
  sLONG8 unchecked = session;
  ASSERT_EQ(server->CreateSession(a.Get(), 7, session, true), VE_OK);

  ASSERT_EQ(Run("SELECT name FROM Person ORDER BY name"), VE_OK);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Ann", "Bob", "Cid"}));
  ASSERT_EQ(grants.asked.size(), 1u);
  EXPECT_EQ(grants.asked[0].user, 7);
  EXPECT_EQ(grants.asked[0].read, (std::set<sLONG>{1}));
  EXPECT_TRUE(grants.asked[0].write.empty());

  // Writing the read-only schema is refused and changes nothing.
  VString message;
  EXPECT_EQ(Run("UPDATE Person SET age = 99 WHERE name = 'Ann'", {}, &message), MakeSQLSError(kSQLSErr_Privilege));
  EXPECT_FALSE(message.IsEmpty());
  EXPECT_EQ(Run("DELETE FROM Person", {}, &message), MakeSQLSError(kSQLSErr_Privilege));
  EXPECT_EQ(person->CountRecords(a.Get()), 3);
  ASSERT_EQ(Run("SELECT age FROM Person WHERE name = 'Ann'"), VE_OK);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"31"}));

  // Reading one schema to write another: both are asked for.
  ASSERT_EQ(Run("INSERT INTO Company SELECT name, 'x' FROM Person WHERE age < 20"), VE_OK);
  EXPECT_EQ(grants.asked.back().read, (std::set<sLONG>{1}));
  EXPECT_EQ(grants.asked.back().write, (std::set<sLONG>{2}));
  EXPECT_EQ(company->CountRecords(a.Get()), 1);

  // Changing the structure needs all access.
  EXPECT_EQ(Run("CREATE TABLE Visit (who VARCHAR(30))", {}, &message), MakeSQLSError(kSQLSErr_Privilege));
  EXPECT_EQ(grants.asked.back().all, (std::set<sLONG>{1}));

  // A session of no user, and one of a user while access rights are off, are not checked.
  const size_t before = grants.asked.size();
  session = unchecked;
  ASSERT_EQ(Run("UPDATE Person SET age = 32 WHERE name = 'Ann'"), VE_OK);
  ASSERT_EQ(server->CreateSession(a.Get(), 7, session), VE_OK);
  ASSERT_EQ(Run("UPDATE Person SET age = 33 WHERE name = 'Ann'"), VE_OK);
  EXPECT_EQ(grants.asked.size(), before);
  // With access rights on, every session of a user is.
  server->SetUseAccessRights(true);
  EXPECT_EQ(Run("UPDATE Person SET age = 34 WHERE name = 'Ann'", {}, &message), MakeSQLSError(kSQLSErr_Privilege));
  server->SetApplication(nullptr);
}

namespace {

// Runs "Greet" (a text), "Older" (a number, -1 for NULL, plus the second), "Born" (a date) and
// "Adult" (a Boolean) for the statements and keeps what each call was given; any other method is
// refused as unpublished.
class MethodRunner : public SQLApplicationStub {
 public:
  std::unique_ptr<VValue> CallProjectMethod(const VString& method, uWORD resultKind,
                                            const std::vector<const VValue*>& parameters, sLONG user,
                                            VError& outError, VString& outMessage) override {
    Call call{method.ToUTF8(), resultKind, user, {}};
    for (const VValue* p : parameters) {
      const auto* single = dynamic_cast<const VValueSingle*>(p);
      VString text;
      if (single) single->GetString(text);
      call.parameters.push_back(p ? std::to_string(int(p->GetValueKind())) + ":" + text.ToUTF8() : "null");
    }
    calls.push_back(call);
    outError = VE_OK;
    const VValueSingle* first = parameters.empty() ? nullptr : dynamic_cast<const VValueSingle*>(parameters[0]);
    if (call.method == "Greet" && first) {
      VString name;
      first->GetString(name);
      return std::make_unique<VString>(VString("Hi ").AppendString(name));
    }
    if (call.method == "Older" && parameters.size() == 2 && parameters[1])
      return std::make_unique<VReal>((first ? first->GetReal() : -1) +
                                     dynamic_cast<const VValueSingle*>(parameters[1])->GetReal());
    if (call.method == "Born") {
      auto born = std::make_unique<VTime>();
      born->FromUTCTime(1990, 5, 17);
      return born;
    }
    if (call.method == "Adult" && first) return std::make_unique<VBoolean>(first->GetReal() >= 18);
    outError = MakeVError(MakeOsType('b', 'r', 'd', 'g'), 1106);
    outMessage = VString("the method ").AppendString(method).AppendCString(" is not available through SQL");
    return nullptr;
  }

  struct Call {
    std::string method;
    uWORD kind;
    sLONG user;
    std::vector<std::string> parameters;
  };
  std::vector<Call> calls;
};

}  // namespace

TEST_F(SQLSession, StatementsCallProjectMethodsThroughTheApplication) {
  MethodRunner methods;
  server->SetApplication(&methods);
  ASSERT_EQ(server->CreateSession(a.Get(), 7, session), VE_OK);

  ASSERT_EQ(Run("SELECT name, {FN Greet(name) AS TEXT}, {fn Born() AS DATE} FROM Person WHERE "
                "{FN Adult(age) AS BOOLEAN} ORDER BY name"),
            VE_OK);
  EXPECT_EQ(Column(1), (std::vector<std::string>{"Hi Ann", "Hi Cid"}));
  EXPECT_EQ(Column(2), (std::vector<std::string>{"1990-05-17", "1990-05-17"}));
  ASSERT_FALSE(methods.calls.empty());
  EXPECT_EQ(methods.calls[0].user, 7);  // as the session's user
  const std::map<std::string, uWORD> kinds = {{"Greet", VK_TEXT}, {"Adult", VK_BOOLEAN}, {"Born", VK_TIME}};
  for (const MethodRunner::Call& call : methods.calls) EXPECT_EQ(call.kind, kinds.at(call.method)) << call.method;

  // Bound values, integers that fit a longint, reals and NULL reach the method as such.
  methods.calls.clear();
  VReal by(0.5);
  ASSERT_EQ(Run("SELECT {FN Older(age, :$by) AS NUMERIC}, {FN Older(NULL, 3000000000) AS NUMERIC} FROM Person "
                "WHERE name = 'Bob'",
                {&by}),
            VE_OK);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"17.5"}));
  ASSERT_EQ(methods.calls.size(), 2u);
  EXPECT_EQ(methods.calls[0].parameters, (std::vector<std::string>{"4:17", "6:0.5"}));
  EXPECT_EQ(methods.calls[1].parameters, (std::vector<std::string>{"null", "6:3000000000"}));

  // An UPDATE computes its values through the method; a refused call fails the statement with
  // the application's error and text, and nothing is written.
  ASSERT_EQ(Run("UPDATE Person SET age = {FN Older(age, 1) AS INT} WHERE name = 'Ann'"), VE_OK);
  ASSERT_EQ(Run("SELECT age FROM Person WHERE name = 'Ann'"), VE_OK);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"32"}));
  VString message;
  EXPECT_EQ(Run("UPDATE Person SET age = {FN Secret(age) AS INT}", {}, &message),
            MakeVError(MakeOsType('b', 'r', 'd', 'g'), 1106));
  EXPECT_NE(message.ToUTF8().find("the method Secret is not available through SQL"), std::string::npos)
      << message.ToUTF8();
  ASSERT_EQ(Run("SELECT age FROM Person ORDER BY name"), VE_OK);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"32", "17", "45"}));

  // The next statement that fails as it runs fails with its own error.
  EXPECT_EQ(Run("SELECT abs(-9223372036854775807 - 1)", {}, &message), MakeSQLSError(kSQLSErr_Execution));

  // A server without an application runs no method.
  server->SetApplication(nullptr);
  EXPECT_EQ(Run("SELECT {FN Greet('x') AS TEXT}", {}, &message), MakeSQLSError(kSQLSErr_Execution));
  EXPECT_NE(message.ToUTF8().find("no project method runs here"), std::string::npos) << message.ToUTF8();
}

TEST(SQLMethodCalls, EachConnectionCallsThroughItsOwnCallerWhateverTheOrderOfTheirScopes) {
  // Language processes share one thread: one's statement may still step while another's runs.
  sqlite3* first = nullptr;
  sqlite3* second = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &first), SQLITE_OK);
  ASSERT_EQ(sqlite3_open(":memory:", &second), SQLITE_OK);
  InstallSQLMethodCall(first);
  InstallSQLMethodCall(second);
  auto answering = [](sLONG n) {
    return SQLMethodCaller([n](const VString&, uWORD, const std::vector<const VValue*>&, VError& outError, VString&) {
      outError = VE_OK;
      return std::unique_ptr<VValue>(new VLong(n));
    });
  };
  const SQLMethodCaller one = answering(1), two = answering(2);
  auto call = [](sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT qz_call('M', 4)", -1, &stmt, nullptr), SQLITE_OK);
    const int rc = sqlite3_step(stmt);
    const sLONG8 n = rc == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -sLONG8(rc);
    sqlite3_finalize(stmt);
    return n;
  };
  auto firstScope = std::make_unique<StSQLMethodCaller>(first, &one);
  auto secondScope = std::make_unique<StSQLMethodCaller>(second, &two);
  EXPECT_EQ(call(first), 1);
  EXPECT_EQ(call(second), 2);
  firstScope.reset();  // out of order
  EXPECT_EQ(call(second), 2);
  EXPECT_EQ(call(first), -SQLITE_ERROR);  // no caller there any more: refused
  EXPECT_EQ(TakeSQLMethodCallError(first), MakeSQLSError(kSQLSErr_Execution));
  EXPECT_EQ(TakeSQLMethodCallError(second), VE_OK);
  secondScope.reset();
  sqlite3_close(first);
  sqlite3_close(second);
}
