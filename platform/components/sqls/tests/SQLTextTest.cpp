// Reading SQL texts: host references, INTO clauses, statement kinds and what is refused.
#include <gtest/gtest.h>

#include "platform/components/sqls/SQLSErrors.h"
#include "platform/components/sqls/SQLTokenizer.h"
#include "platform/components/sqls/VSQLStatement.h"

using namespace nexa;

namespace {

std::vector<VSQLStatement> Parse(const char* text, VError expected = VE_OK, VString* message = nullptr) {
  std::vector<VSQLStatement> out;
  VString m;
  sLONG start = 0, end = 0;
  VError err = ParseSQLText(VString(text), out, m, start, end);
  EXPECT_EQ(err, expected) << text << ": " << m.ToUTF8();
  if (message) *message = m;
  return out;
}

std::vector<std::string> Names(const std::vector<VString>& names) {
  std::vector<std::string> out;
  for (const VString& n : names) out.push_back(n.ToUTF8());
  return out;
}

// A text of one statement, the inputs it names and what SQLite is given for it.
struct RewriteCase {
  const char* text;
  std::vector<std::string> inputs;
  const char* sql;
};

void ExpectRewrites(const std::vector<RewriteCase>& cases) {
  for (const RewriteCase& c : cases) {
    auto statements = Parse(c.text);
    ASSERT_EQ(statements.size(), 1u) << c.text;
    EXPECT_EQ(Names(statements[0].inputs), c.inputs) << c.text;
    EXPECT_EQ(statements[0].sql, c.sql) << c.text;
  }
}

}  // namespace

TEST(SQLText, ReferencesBecomeNumberedParametersInTheirOrder) {
  ExpectRewrites({
      {"SELECT a FROM t WHERE b = :vName", {"vName"}, "SELECT a FROM t WHERE b = ?1"},
      {"SELECT a FROM t WHERE b = :$x AND c = :<>y AND d = :z", {"$x", "<>y", "z"},
       "SELECT a FROM t WHERE b = ?1 AND c = ?2 AND d = ?3"},
      {"SELECT 1 WHERE x = <<$x>> OR y = <<[T]f>>", {"$x", "[T]f"}, "SELECT 1 WHERE x = ?1 OR y = ?2"},
      {"SELECT 1 WHERE a = :[Table]Field OR b = :Table.Field OR c = :[Table].[Field] OR d = :Table.[Field]",
       {"[Table]Field", "[Table]Field", "[Table]Field", "[Table]Field"},
       "SELECT 1 WHERE a = ?1 OR b = ?2 OR c = ?3 OR d = ?4"},
      {"SELECT 1 WHERE a = :[My Table]Total OR b = :[my var]", {"[My Table]Total", "my var"},
       "SELECT 1 WHERE a = ?1 OR b = ?2"},
      {"SELECT ':x', \"col:y\", [a:b] FROM t WHERE c = :$1", {"$1"}, "SELECT ':x', \"col:y\", [a:b] FROM t WHERE c = ?1"},
      {"SELECT 1 << 2, 3 >> 1", {}, "SELECT 1 << 2, 3 >> 1"},
  });
}

TEST(SQLText, IntoTakesTheTargetsOutOfAQueryWhereverItStands) {
  auto s = Parse("SELECT name, age FROM Person WHERE age > :$min ORDER BY age INTO :$names, :$ages;");
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(Names(s[0].inputs), (std::vector<std::string>{"$min"}));
  EXPECT_EQ(Names(s[0].outputs), (std::vector<std::string>{"$names", "$ages"}));
  EXPECT_EQ(s[0].sql, "SELECT name, age FROM Person WHERE age > ?1 ORDER BY age");

  s = Parse("SELECT COUNT(*) INTO :$n FROM Person WHERE name = :$who");
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(Names(s[0].outputs), (std::vector<std::string>{"$n"}));
  EXPECT_EQ(Names(s[0].inputs), (std::vector<std::string>{"$who"}));
  EXPECT_EQ(s[0].sql, "SELECT COUNT(*) FROM Person WHERE name = ?1");

  s = Parse("SELECT name FROM Person INTO <<[Archive]name>>");
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(Names(s[0].outputs), (std::vector<std::string>{"[Archive]name"}));
}

TEST(SQLText, SemicolonsInsideLiteralsAndNamesDoNotSplit) {
  auto s = Parse(";;\n SELECT 'a;b' FROM t;\n\nSELECT [x;y] FROM t; SELECT \"p;q\" FROM t;");
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].sql, "SELECT 'a;b' FROM t");
  EXPECT_EQ(s[1].sql, "SELECT [x;y] FROM t");
  EXPECT_TRUE(Parse("  ;  -- nothing\n").empty());
}

TEST(SQLText, DataStatementsAreTakenApart) {
  auto s = Parse("INSERT INTO Person (name, age) VALUES (:$bad, 1), ('b', :$n)");
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].verb, kSQLInsert);
  EXPECT_EQ(s[0].table, "Person");
  EXPECT_EQ(s[0].columns, (std::vector<std::string>{"name", "age"}));
  EXPECT_EQ(s[0].source, "VALUES (?1, 1), ('b', ?2)");

  s = Parse("UPDATE [Person] AS p SET age = age + :$d, name = upper(name) WHERE p.age > 3");
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].verb, kSQLUpdate);
  EXPECT_EQ(s[0].table, "Person");
  EXPECT_EQ(s[0].alias, "p");
  EXPECT_EQ(s[0].columns, (std::vector<std::string>{"age", "name"}));
  EXPECT_EQ(s[0].expressions, (std::vector<std::string>{"age + ?1", "upper(name)"}));
  EXPECT_EQ(s[0].where, "p.age > 3");

  s = Parse("WITH old AS (SELECT name FROM Person WHERE age > 90) DELETE FROM Person WHERE name IN (SELECT name FROM old)");
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].verb, kSQLDelete);
  EXPECT_EQ(s[0].with, "old AS (SELECT name FROM Person WHERE age > 90)");
  EXPECT_EQ(s[0].where, "name IN (SELECT name FROM old)");

  s = Parse("INSERT INTO Person DEFAULT VALUES; begin; COMMIT TRANSACTION; ROLLBACK; START TRANSACTION");
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[0].verb, kSQLInsert);
  EXPECT_TRUE(s[0].source.empty());
  EXPECT_EQ(s[1].verb, kSQLBegin);
  EXPECT_EQ(s[2].verb, kSQLCommit);
  EXPECT_EQ(s[3].verb, kSQLRollback);
  EXPECT_EQ(s[4].verb, kSQLBegin);
}

// One VALUES row of inputs only is known at parsing: that row needs no query.
TEST(SQLText, AnInsertOfInputsOnlyNamesItsInputs) {
  const struct {
    const char* text;
    std::vector<sLONG> inputs;
  } cases[] = {
      {"INSERT INTO Person (name, age) VALUES (:$a, :$b)", {1, 2}},
      {"INSERT INTO Person (name, age) VALUES (:$a, :$a)", {1, 2}},
      {"insert into Person values ( :$a )", {1}},
      {"INSERT INTO Person (name, age) VALUES (:$a, 1)", {}},
      {"INSERT INTO Person (name, age) VALUES (:$a, :$b), (:$c, :$d)", {}},
      {"INSERT INTO Person (name, age) VALUES ((:$a), :$b)", {}},
      {"INSERT INTO Person (name, age) VALUES (:$a + 1, :$b)", {}},
      {"INSERT INTO Person (name, age) SELECT :$a, :$b", {}},
      {"WITH x AS (SELECT 1) INSERT INTO Person (name) VALUES (:$a)", {}},
  };
  for (const auto& c : cases) {
    auto s = Parse(c.text);
    ASSERT_EQ(s.size(), 1u) << c.text;
    EXPECT_EQ(s[0].valueInputs, c.inputs) << c.text;
  }
}

TEST(SQLText, ExecuteImmediateNamesItsText) {
  auto s = Parse("EXECUTE IMMEDIATE :$sql");
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].kind, kSQLKindExecuteImmediate);
  EXPECT_EQ(Names(s[0].inputs), (std::vector<std::string>{"$sql"}));
  Parse("EXECUTE IMMEDIATE 'SELECT 1'", MakeSQLSError(kSQLSErr_Parse));
}

TEST(SQLText, SelectStarFromOneTableKeepsItsRecords) {
  EXPECT_EQ(Parse("SELECT * FROM [Person] WHERE age > 3")[0].selectionTable, "Person");
  EXPECT_EQ(Parse("SELECT * FROM Person")[0].selectionTable, "Person");
  EXPECT_TRUE(Parse("SELECT * FROM Person, Company")[0].selectionTable.empty());
  EXPECT_TRUE(Parse("SELECT name FROM Person")[0].selectionTable.empty());
}

TEST(SQLText, WhatCannotRunIsRefusedWithItsPlace) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"SELECT a FROM t WHERE b = ?", "parameters are written"},
      {"SELECT a FROM t WHERE b = :1", "a variable or a field must follow"},
      {"SELECT 'open", "unrecognized token"},
      {"CREATE TABLE x (a)", "the column a needs a type"},
      {"CREATE INDEX i ON Person (name)", "CREATE statement is not supported"},
      {"CREATE TABLE x (a INT, PRIMARY KEY (a))", "A table constraint is not supported"},
      {"CREATE TABLE x (a INT) WITHOUT ROWID", "after the columns is not supported"},
      {"CREATE TABLE x (a VARCHAR(n))", "one length in parentheses"},
      {"CREATE TABLE x (a INT DEFAULT 3)", "in a column definition is not supported"},
      {"CREATE TABLE x ()", "at least one column"},
      {"ALTER TABLE Person DROP COLUMN age", "ALTER TABLE other than ADD is not supported"},
      {"DROP TABLE Person", "DROP statement is not supported"},
      {"PRAGMA table_info(t1)", "PRAGMA statement is not supported"},
      {"INSERT OR REPLACE INTO Person VALUES (1)", "INSERT OR is not supported"},
      {"UPDATE Person SET a = 1 RETURNING a", "RETURNING here is not supported"},
      {"INSERT INTO Person VALUES (1) RETURNING *", "RETURNING is not supported"},
      {"UPDATE Person SET a = 1 WHERE a IN (1) INTO :$x", "INTO names variables"},
  };
  for (const Case& c : cases) {
    VString message;
    Parse(c.text, MakeSQLSError(kSQLSErr_Parse), &message);
    EXPECT_NE(message.ToUTF8().find(c.message), std::string::npos) << c.text << ": " << message.ToUTF8();
  }
  std::vector<VSQLStatement> out;
  VString message;
  sLONG start = 0, end = 0;
  ParseSQLText(VString("SELECT 1; SELECT é FROM t WHERE x = ?"), out, message, start, end);
  EXPECT_EQ(start, 36);
  EXPECT_EQ(end, 37);
  EXPECT_TRUE(out.empty());
}

TEST(SQLText, CommentsEndAtAReturnAsMethodsJoinLines) {
  auto s = Parse("SELECT a -- the first\rFROM t /* where */ WHERE b = :$x");
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].sql, "SELECT a FROM t WHERE b = ?1");
}

TEST(SQLText, IdentifiersAreQuotedWhateverTheyHold) {
  EXPECT_EQ(QuoteSQLIdentifier(std::string("My \"odd\" name")), "\"My \"\"odd\"\" name\"");
}

TEST(SQLText, AMethodCallBecomesACallOfTheFunctionWithItsResultKind) {
  ExpectRewrites({
      {"SELECT {FN Twice(:$x) AS NUMERIC}", {"$x"}, "SELECT qz_call('Twice', 6, ?1)"},
      {"SELECT {fn Now() as timestamp} FROM t", {}, "SELECT qz_call('Now', 8) FROM t"},
      {"SELECT a FROM t WHERE {Fn \"It's mine\"(a, 'b') AS VARCHAR} = :$v", {"$v"},
       "SELECT a FROM t WHERE qz_call('It''s mine', 10, a, 'b') = ?1"},
      {"SELECT {FN Outer({FN Inner(1) AS INT}, (2 + 3)) AS TEXT}", {}, "SELECT qz_call('Outer', 14, qz_call('Inner', 4, 1), (2 + 3))"},
      {"SELECT {FN [Two words](x) AS DOUBLE PRECISION} FROM t", {}, "SELECT qz_call('Two words', 6, x) FROM t"},
      {"SELECT '{fn X() AS INT}', \"{\" FROM t", {}, "SELECT '{fn X() AS INT}', \"{\" FROM t"},
  });
  // In the parts of a statement that is taken apart.
  auto update = Parse("UPDATE Person SET age = {FN Older(age, :$by) AS INT} WHERE {FN Keep(name) AS BOOLEAN}");
  ASSERT_EQ(update.size(), 1u);
  EXPECT_EQ(update[0].expressions, (std::vector<std::string>{"qz_call('Older', 4, age, ?1)"}));
  EXPECT_EQ(update[0].where, "qz_call('Keep', 1, name)");
  // INTO after a call still names the targets.
  auto into = Parse("SELECT {FN Twice(2) AS INT} INTO :$y");
  ASSERT_EQ(into.size(), 1u);
  EXPECT_EQ(Names(into[0].outputs), (std::vector<std::string>{"$y"}));
}

// A statement that is only the names its values go INTO has nothing left to run.
TEST(SQLText, AStatementOfOnlyIntoIsRefused) {
  for (const char* text : {"INTO :x", " INTO :x, :y", "SELECT 1; INTO :$v"}) {
    std::vector<VSQLStatement> out;
    VString message;
    sLONG start = -1, end = -1;
    EXPECT_EQ(ParseSQLText(VString(text), out, message, start, end), MakeSQLSError(kSQLSErr_Parse)) << text;
    EXPECT_NE(message.ToUTF8().find("nothing to run"), std::string::npos) << text << ": " << message.ToUTF8();
  }
}

TEST(SQLText, AMethodCallWrittenAmissIsRefusedWithItsPlace) {
  struct Case {
    const char* text;
    const char* message;
    sLONG start;
  };
  const Case cases[] = {
      {"SELECT {Twice(1) AS INT}", "a method call is written", 7},
      {"SELECT {FN Twice AS INT}", "a method call is written", 7},
      {"SELECT {FN Twice(1 AS INT}", "are not closed", 16},
      {"SELECT {FN Twice(1)}", "AS and the type", 19},
      {"SELECT {FN Twice(1) AS INT", "a method call is written", 23},
      {"SELECT {FN Twice(1) AS COLOUR}", "\"COLOUR\" is no type", 23},
      {"SELECT 1 }", "closes no method call", 9},
  };
  for (const Case& c : cases) {
    std::vector<VSQLStatement> out;
    VString message;
    sLONG start = -1, end = -1;
    EXPECT_EQ(ParseSQLText(VString(c.text), out, message, start, end), MakeSQLSError(kSQLSErr_Parse)) << c.text;
    EXPECT_NE(message.ToUTF8().find(c.message), std::string::npos) << c.text << ": " << message.ToUTF8();
    EXPECT_EQ(start, c.start) << c.text;
  }
}
