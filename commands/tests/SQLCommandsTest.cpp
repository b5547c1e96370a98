// SQL of methods against the shop: Begin SQL blocks with bound variables, writes seen by the
// database commands and the reverse, EXECUTE IMMEDIATE, query by SQL, errors with SQLite's
// message, values that stay values, and transactions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "commands/tests/ShopDatabase.h"
#include "database/VDBTableContext.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VQzTokens.h"
#include "database/VQzDatabase.h"
#include "platform/components/sqls/VSQLServer.h"
#include "platform/tagwork/VPreferences.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/DBQzBag.h"
#include "sql/SQLServerControl.h"

namespace {

class SQLCommandsTest : public ShopCommandsTest {
 protected:
  void SetUp() override {
    ShopCommandsTest::SetUp();
    nexa::VSQLServer::RegisterComponent(server.Get());
    db.Define("OnErr", "vError:=Error\rLast error stack(aErrCodes;aErrComponents;aErrTexts)");
  }
  void TearDown() override {
    CloseApplicationSQL();  // also after a failed test that opened it
    nexa::VSQLServer::RegisterComponent(nullptr);
  }

  // The first error of the last failed run: "component code: text".
  std::string LastError() {
    if (db.Run("vErr:=aErrComponents{1}+\" \"+String(aErrCodes{1})+\": \"+aErrTexts{1}") != 0) return "<none>";
    return db.Text("vErr");
  }
  double Count(const char* table) {
    db.Run(std::string("vCount:=Records in table([") + table + "])");
    return db.Number("vCount");
  }

  nexa::VRefPtr<nexa::VSQLServer> server = nexa::VRefPtr<nexa::VSQLServer>::Adopt(new nexa::VSQLServer);
};

TEST_F(SQLCommandsTest, ASelectFillsBothArraysWithTheRowsItFinds) {
  ASSERT_EQ(db.Run("Text array(aNames;0)\rLongint array(aCodes;0)\r$min:=1\r"
                   "Begin SQL\r"
                   "  SELECT name, code FROM Customer\r"
                   "  WHERE code > :$min ORDER BY code\r"
                   "  INTO :aNames, :aCodes;\r"
                   "End SQL\r"
                   "vOK:=OK"),
            0)
      << db.ParseErrors() << LastError();
  EXPECT_EQ(JoinedArray(db, "aNames"), "Bob,Cy,Dora");
  EXPECT_EQ(JoinedArray(db, "aCodes"), "2,3,4");
  EXPECT_EQ(db.Number("vOK"), 1);

  // Local arrays, the targets written before FROM, and no row at all.
  ASSERT_EQ(db.Run("Text array($n;3)\rReal array($r;2)\r"
                   "Begin SQL\r SELECT name, rating INTO :$n, :$r FROM Customer WHERE code = 2\rEnd SQL\r"
                   "vFirst:=$n{1}+\"/\"+String($r{1})+\"/\"+String(Size of array($n))\r"
                   "Begin SQL\r SELECT name, rating FROM Customer WHERE code > 100 INTO :$n, :$r\rEnd SQL\r"
                   "vEmpty:=String(Size of array($n))+String(Size of array($r))"),
            0)
      << db.ParseErrors() << LastError();
  EXPECT_EQ(db.Text("vFirst"), "Bob/3.5/1");
  EXPECT_EQ(db.Text("vEmpty"), "00");
}

TEST_F(SQLCommandsTest, ScalarTargetsTakeTheFirstRowAndKeepTheirValueWithoutOne) {
  ASSERT_EQ(db.Run("vName:=\"unchanged\"\rvTotal:=0\r"
                   "Begin SQL\r SELECT COUNT(*), SUM(rating) FROM Customer INTO :vCount, :vTotal;\r"
                   " SELECT name FROM Customer WHERE code = 99 INTO :vName;\rEnd SQL"),
            0)
      << db.ParseErrors() << LastError();
  EXPECT_EQ(db.Number("vCount"), 4);
  EXPECT_EQ(db.Number("vTotal"), 11);
  EXPECT_EQ(db.Text("vName"), "unchanged");
}

TEST_F(SQLCommandsTest, AStatementWithoutInputRowsGivesNoRowsNotThoseOfTheStatementBefore) {
  // An empty input array or selection runs the statement for no row: its array targets end
  // empty, whatever the block's statement before it found.
  ASSERT_EQ(db.Run("Longint array(aNone;0)\rText array(aOut;2)\rLongint array(aCodes;3)\r"
                   "Begin SQL\r"
                   " SELECT name FROM Customer WHERE code = 1 INTO :vA;\r"
                   " SELECT name FROM Customer WHERE code = :aNone INTO :aOut;\r"
                   "End SQL\r"
                   "Query([Customer];[Customer]code;=;99)\r"
                   "Begin SQL\r"
                   " SELECT code FROM Customer WHERE code = 2 INTO :vB;\r"
                   " SELECT code FROM Customer WHERE name = :[Customer]name INTO :aCodes;\r"
                   "End SQL\r"
                   "vSizes:=String(Size of array(aOut))+\"/\"+String(Size of array(aCodes))"),
            0)
      << db.ParseErrors() << LastError();
  EXPECT_EQ(db.Text("vA"), "Ann");
  EXPECT_EQ(db.Number("vB"), 2);
  EXPECT_EQ(db.Text("vSizes"), "0/0");
}

TEST_F(SQLCommandsTest, WritesThroughSQLAreSeenByTheDatabaseCommandsAndTheReverse) {
  ASSERT_EQ(db.Run("vName:=\"Eve\"\rvCode:=5\r"
                   "Begin SQL\r INSERT INTO Customer (name, code, born, visit) VALUES (:vName, :vCode, '1972-03-04', '07:30:00');\r"
                   " UPDATE Customer SET rating = rating + 1 WHERE code < 3;\r"
                   " DELETE FROM Invoice WHERE total > 25;\rEnd SQL"),
            0)
      << db.ParseErrors() << LastError();
  EXPECT_EQ(Count("Customer"), 5);
  EXPECT_EQ(Count("Invoice"), 2);
  ASSERT_EQ(db.Run("Query([Customer];[Customer]name;=;\"Eve\")\rvBorn:=[Customer]born\rvVisit:=String([Customer]visit)\r"
                   "Query([Customer];[Customer]code;<;3)\rvRatings:=String(Sum([Customer]rating))"),
            0)
      << db.ParseErrors() << LastError();
  const DateRecord born = db.Date("vBorn");
  EXPECT_EQ(born.year * 10000 + born.month * 100 + born.day, 19720304);
  EXPECT_EQ(db.Text("vVisit"), "07:30:00");
  EXPECT_EQ(db.Text("vRatings"), "9.5");

  // A record the method saves is read by the next statement, dates and times as SQL writes them.
  ASSERT_EQ(db.Run("Create record([Customer])\r[Customer]name:=\"Fay\"\r[Customer]code:=6\r"
                   "[Customer]born:=!2001-02-03!\r[Customer]visit:=?18:45:00?\rSave record([Customer])\r"
                   "Begin SQL\r SELECT born, visit, code INTO :vBornText, :vVisitText, :vSix FROM Customer WHERE name = 'Fay'\r"
                   "End SQL\r"
                   "vBornDate:=!2000-01-01!\rvVisitTime:=?00:00:00?\r"
                   "Begin SQL\r SELECT born, visit INTO :vBornDate, :vVisitTime FROM Customer WHERE name = 'Fay'\rEnd SQL"),
            0)
      << db.ParseErrors() << LastError();
  EXPECT_EQ(db.Text("vBornText"), "2001-02-03");
  EXPECT_EQ(db.Text("vVisitText"), "18:45:00");
  EXPECT_EQ(db.Number("vSix"), 6);
  const DateRecord bornDate = db.Date("vBornDate");
  EXPECT_EQ(bornDate.year * 10000 + bornDate.month * 100 + bornDate.day, 20010203);
  ASSERT_EQ(db.Run("vVisitBack:=String(vVisitTime)"), 0);
  EXPECT_EQ(db.Text("vVisitBack"), "18:45:00");
}

TEST_F(SQLCommandsTest, RowsBecomeRecordsOfTheTableOfTheTargetFields) {
  ASSERT_EQ(db.Run("Begin SQL\r SELECT code, rating FROM Customer WHERE code < 3 INTO :[Invoice]customer, :[Invoice]total\r"
                   "End SQL"),
            0)
      << db.ParseErrors() << LastError();
  EXPECT_EQ(Count("Invoice"), 5);
  ASSERT_EQ(db.Run("Query([Invoice];[Invoice]total;>;3)"), 0);
  EXPECT_EQ(SelectionValues(db, "[Invoice]total"), "10,20,30,4,3.5");
}

TEST_F(SQLCommandsTest, ExecuteImmediateRunsATextMadeAtRunTime) {
  ASSERT_EQ(db.Run("$sql:=\"UPDATE Customer SET level = 9 WHERE code = \"+String(2)+\"; SELECT COUNT(*) FROM Customer \"+"
                   "\"WHERE level = 9 INTO :vNine\"\r"
                   "Begin SQL\r EXECUTE IMMEDIATE :$sql;\r SELECT name FROM Customer WHERE level = 9 INTO :vWho;\rEnd SQL"),
            0)
      << db.ParseErrors() << LastError();
  EXPECT_EQ(db.Number("vNine"), 1);
  EXPECT_EQ(db.Text("vWho"), "Bob");
}

TEST_F(SQLCommandsTest, QueryBySQLSelectsTheRecordsOfTheCondition) {
  ASSERT_EQ(db.Run("vMin:=2\rQuery by SQL([Customer];\"code >= :vMin AND rating > 2\")\rvOK:=OK"), 0)
      << db.ParseErrors() << LastError();
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(Customers()->GetSelectionCount(), 2);
  EXPECT_EQ(SelectionValues(db, "[Customer]name"), "Cy,Bob");
  ASSERT_EQ(db.Run("Query by SQL([Customer];\"  \")"), 0);
  EXPECT_EQ(Customers()->GetSelectionCount(), 4);
  // A failing condition leaves the selection as it was.
  EXPECT_NE(db.Run("Query by SQL([Customer];\"nowhere > 1\")\rvOK:=OK"), 0);
  EXPECT_EQ(Customers()->GetSelectionCount(), 4);
  EXPECT_NE(LastError().find("no such column: nowhere"), std::string::npos) << LastError();
}

TEST_F(SQLCommandsTest, ABlockRunAgainBindsEachRunsValuesToTheSameText) {
  // Blocks in a loop, in a method called twice: each run binds that run's values to the text of
  // the block's lines, letters beyond ASCII included.
  db.Define("AddThree",
            "For ($i;1;3)\r"
            "  $name:=\"Zoë \"+String($i+$1)\r"
            "  $code:=100+$i+$1\r"
            "  Begin SQL\r"
            "    INSERT INTO Customer (name, code)\r"
            "    VALUES (:$name, :$code);\r"
            "  End SQL\r"
            "  Begin SQL\r SELECT name INTO :vLast FROM Customer WHERE code = :$code AND name LIKE 'Zoë%'\r End SQL\r"
            "  vSeen:=vSeen+\",\"+vLast\r"
            "End for");
  ASSERT_EQ(db.Run("vSeen:=\"\"\rAddThree(0)\rAddThree(10)"), 0) << db.ParseErrors() << LastError();
  EXPECT_EQ(db.Text("vSeen"), ",Zoë 1,Zoë 2,Zoë 3,Zoë 11,Zoë 12,Zoë 13");
  EXPECT_EQ(Count("Customer"), 10);

  // A run that fails is that run's alone (the error method lets the loop go on): the runs after
  // it take their own values again.
  ASSERT_TRUE(db.Define("EachCode",
            "vOKs:=\"\"\r"
            "For ($i;1;3)\r"
            "  If ($i=2)\r    $sql:=\"DELETE FROM Nobody\"\r  Else\r"
            "    $sql:=\"SELECT name FROM Customer WHERE code = \"+String($i)+\" INTO :vName\"\r  End if\r"
            "  Begin SQL\r EXECUTE IMMEDIATE :$sql;\r End SQL\r"
            "  vOKs:=vOKs+String(OK)+vName\r"
            "End for"))
      << db.ParseErrors();
  EXPECT_EQ(db.Run("vName:=\"\"\rEachCode"), 9918) << db.ParseErrors();
  EXPECT_NE(LastError().find("no such table: Nobody"), std::string::npos) << LastError();
  EXPECT_EQ(db.Text("vOKs"), "1Ann0Ann1Cy");
}

TEST_F(SQLCommandsTest, EachStatementBindsItsOwnValuesWhateverTheStatementBeforeItBound) {
  // Statements one after another, in one block and in blocks of a loop, with inputs of other
  // kinds and lengths at the same places: each reads only what its own references hold now.
  ASSERT_EQ(db.Run("vSeen:=\"\"\r"
                   "For ($i;1;3)\r"
                   "  $long:=Substring(\"abcdefgh\";1;9-($i*3))\r"
                   "  $real:=$i+0.5\r"
                   "  $int:=$i*7\r"
                   "  $none:=\"\"\r"
                   "  Begin SQL\r"
                   "    SELECT :$long||'/'||typeof(:$long) INTO :vA;\r"
                   "    SELECT :$real||'/'||typeof(:$real) INTO :vB;\r"
                   "  End SQL\r"
                   "  Begin SQL\r SELECT :$int||'/'||:$long||'/'||:$none||'/'||:$real INTO :vC;\r End SQL\r"
                   "  vSeen:=vSeen+vA+\" \"+vB+\" \"+vC+\",\"\r"
                   "End for"),
            0)
      << db.ParseErrors() << LastError();
  EXPECT_EQ(db.Text("vSeen"),
            "abcdef/text 1.5/real 7.0/abcdef//1.5,abc/text 2.5/real 14.0/abc//2.5,/text 3.5/real 21.0///3.5,");
}

TEST_F(SQLCommandsTest, ATextBoundToAStatementIsTheVariablesAloneAgainOnceItRan) {
  // The variable's text is appended to in place only while nothing else holds its buffer: a
  // statement that still held it after it ran would make every later append copy the whole text.
  const auto references = [this](const char* name) -> nexa::sLONG {
    const std::string pname = std::string(1, char(std::strlen(name))) + name;
    ValueCell cell;
    cell.type = VT_UNDEFINED;
    if (!VDBLanguageContext::RouteGetVariableInfo(db.LanguageContext(), kScopeProcess,
                                                  reinterpret_cast<const uint8_t*>(pname.data()), 0, &cell, nullptr,
                                                  nullptr, nullptr) ||
        cell.type != VT_UNITEXT || !cell.u.unitext.buffer)
      return -1;
    return *nexa::VString::BufferRefCount(cell.u.unitext.buffer, cell.u.unitext.capacity);
  };
  ASSERT_EQ(db.Run("vT:=\"abc\"\rvT:=vT+\"def\""), 0) << db.ParseErrors();
  ASSERT_EQ(references("vT"), 1);
  ASSERT_EQ(db.Run("Begin SQL\r SELECT length(:vT) INTO :vLength;\rEnd SQL"), 0) << db.ParseErrors() << LastError();
  EXPECT_EQ(db.Number("vLength"), 6);
  EXPECT_EQ(references("vT"), 1);
  // Also after a block that binds it again and then a statement that binds no text.
  ASSERT_EQ(db.Run("Begin SQL\r SELECT :vT||'!' INTO :vOut;\r SELECT 1 INTO :vOne;\rEnd SQL\r"
                   "Begin SQL\r SELECT :vT INTO :vSame\rEnd SQL"),
            0)
      << db.ParseErrors() << LastError();
  EXPECT_EQ(db.Text("vOut"), "abcdef!");
  EXPECT_EQ(db.Text("vSame"), "abcdef");
  EXPECT_EQ(references("vT"), 1);
}

TEST_F(SQLCommandsTest, ASyntaxErrorRaisesTheSQLErrorWithSQLitesMessage) {
  EXPECT_EQ(db.Run("vName:=\"\"\r$bad:=\"SELEC name FROM Customer\"\r"
                   "Begin SQL\r SELECT name FROM Customer WHERE code = 1 INTO :vName;\r EXECUTE IMMEDIATE :$bad;\rEnd SQL\r"
                   "vOK:=OK"),
            9918)
      << db.ParseErrors();
  const std::string error = LastError();
  EXPECT_NE(error.find("SQLS 1301: "), std::string::npos) << error;
  EXPECT_NE(error.find("near \"SELEC\": syntax error"), std::string::npos) << error;
  EXPECT_EQ(db.Number("vOK"), 0);
  EXPECT_EQ(db.Text("vName"), "Ann");  // the statement before the failing one ran

  // An unknown table, and a reference to a variable that does not exist, say so.
  EXPECT_EQ(db.Run("$bad:=\"DELETE FROM Nobody\"\rBegin SQL\r EXECUTE IMMEDIATE :$bad\rEnd SQL"), 9918);
  EXPECT_NE(LastError().find("no such table: Nobody"), std::string::npos) << LastError();
  EXPECT_EQ(db.Run("Begin SQL\r SELECT name FROM Customer WHERE code = :vNeverSet\rEnd SQL"), 9918);
  EXPECT_NE(LastError().find("Variable 'vNeverSet' does not exist."), std::string::npos) << LastError();

  // The next block starts afresh.
  ASSERT_EQ(db.Run("Begin SQL\r SELECT COUNT(*) FROM Customer INTO :vCount\rEnd SQL"), 0) << LastError();
  EXPECT_EQ(db.Number("vCount"), 4);
}

TEST_F(SQLCommandsTest, SQLThatCannotRunIsRefusedWhenTheMethodIsRead) {
  EXPECT_FALSE(db.Parse("vA:=1\rBegin SQL\r SELECT name\r FROM Customer;\r SELEC name FROM Customer;\rEnd SQL"));
  EXPECT_NE(db.ParseErrors().find("5: the SQL cannot run: near \"SELEC\": syntax error"), std::string::npos)
      << db.ParseErrors();
  EXPECT_FALSE(db.Parse("Begin SQL\r SELECT nom FROM Customer\rEnd SQL"));
  EXPECT_NE(db.ParseErrors().find("2: the SQL cannot run: no such column: nom"), std::string::npos) << db.ParseErrors();
  EXPECT_FALSE(db.Parse("Begin SQL\r SELECT * FROM Customer WHERE code = ?\rEnd SQL"));
  EXPECT_FALSE(db.Parse("Begin SQL\r SELECT * FROM Customer"));
  EXPECT_NE(db.ParseErrors().find("1: the SQL block has no End SQL"), std::string::npos) << db.ParseErrors();
  // What the engine accepts reads, with the application's names and references of every form.
  EXPECT_TRUE(db.Parse("Begin SQL\r"
                       " SELECT name FROM Customer WHERE code > :$min ORDER BY code INTO :$names;\r"
                       " INSERT INTO Customer (name, code) VALUES (:$bad, 1);\r"
                       " UPDATE [Customer] SET rating = :[Invoice]total WHERE name = <<vName>>;\r"
                       " SELECT c.name, SUM(i.total) FROM Customer c JOIN Invoice i ON i.customer = c.code\r"
                       "   GROUP BY c.name HAVING SUM(i.total) > :<>vLimit INTO :aNames, :aTotals;\r"
                       " EXECUTE IMMEDIATE :$text;\r"
                       " REPLICATE ROW_ACTION, name FROM Customer FOR STAMP :$from LATEST STAMP :$last INTO :$a, :$b;\r"
                       " CREATE TABLE IF NOT EXISTS Visit (who VARCHAR(20) NOT NULL, at DATE);\r"
                       " INSERT INTO Visit (who) VALUES ('Ann');\r"
                       " ALTER TABLE Customer ADD COLUMN phone TEXT;\r"
                       "End SQL"))
      << db.ParseErrors();
  EXPECT_FALSE(db.Parse("Begin SQL\r REPLICATE nom FROM Customer FOR STAMP 1 INTO :$a\rEnd SQL"));
  EXPECT_NE(db.ParseErrors().find("2: the SQL cannot run: table Customer has no column named nom"), std::string::npos)
      << db.ParseErrors();
  EXPECT_FALSE(db.Parse("Begin SQL\r CREATE TABLE Visit (who SOMETHING)\rEnd SQL"));
  EXPECT_NE(db.ParseErrors().find("unknown column type SOMETHING"), std::string::npos) << db.ParseErrors();
}

TEST_F(SQLCommandsTest, ABoundValueIsStoredAsTextAndTheTableSurvives) {
  ASSERT_EQ(db.Run("vEvil:=\"'; DROP TABLE Customer; --\"\r"
                   "Begin SQL\r INSERT INTO Customer (name, code) VALUES (:vEvil, 7)\rEnd SQL\r"
                   "Query([Customer];[Customer]code;=;7)\rvStored:=[Customer]name"),
            0)
      << db.ParseErrors() << LastError();
  EXPECT_EQ(db.Text("vStored"), "'; DROP TABLE Customer; --");
  EXPECT_EQ(Count("Customer"), 5);
}

TEST_F(SQLCommandsTest, InputsReadEachKindOfReferenceAsItIsWhenTheStatementRuns) {
  // A local, a pointer held in a local (to a process variable, then to a field), a method's
  // parameter, a process variable; the local and the pointer changed before the next block.
  db.Define("Find", "$p:=->vWanted\r"
                    "$code:=$1\r"
                    "Begin SQL\r"
                    "  SELECT name INTO :vByLocal FROM Customer WHERE code = :$code;\r"
                    "  SELECT name INTO :vByPointer FROM Customer WHERE code = :$p;\r"
                    "  SELECT name INTO :vByParameter FROM Customer WHERE code = :$1;\r"
                    "  SELECT name INTO :vByProcess FROM Customer WHERE code = :vWanted;\r"
                    "End SQL\r"
                    "$code:=4\r"
                    "$p:=->[Customer]code\r"
                    "Begin SQL\r SELECT name INTO :vAgain FROM Customer WHERE code = :$code;\r"
                    " SELECT name INTO :vByField FROM Customer WHERE code = :$p\rEnd SQL");
  ASSERT_EQ(db.Run("vWanted:=3\rQuery([Customer];[Customer]code;=;1)\rFind(2)"), 0) << db.ParseErrors() << LastError();
  EXPECT_EQ(db.Text("vByLocal") + "," + db.Text("vByPointer") + "," + db.Text("vByParameter") + "," +
                db.Text("vByProcess") + "," + db.Text("vAgain") + "," + db.Text("vByField"),
            "Bob,Cy,Bob,Cy,Dora,Ann");

  // Local arrays give a row each; a local that does not exist is named and nothing runs.
  ASSERT_EQ(db.Run("Text array($names;2)\rLongint array($codes;2)\r$names{1}:=\"Eve\"\r$names{2}:=\"Fay\"\r"
                   "$codes{1}:=51\r$codes{2}:=52\r"
                   "Begin SQL\r INSERT INTO Customer (name, code) VALUES (:$names, :$codes);\r"
                   " SELECT name INTO :vFiftyTwo FROM Customer WHERE code = 52\rEnd SQL"),
            0)
      << db.ParseErrors() << LastError();
  EXPECT_EQ(Count("Customer"), 6);
  EXPECT_EQ(db.Text("vFiftyTwo"), "Fay");
  EXPECT_EQ(db.Run("Begin SQL\r INSERT INTO Customer (name, code) VALUES ('Gil', :$nowhere)\rEnd SQL"), 9918);
  EXPECT_NE(LastError().find("Variable '$nowhere' does not exist."), std::string::npos) << LastError();
  EXPECT_EQ(Count("Customer"), 6);
}

TEST_F(SQLCommandsTest, ALocalInputGivesWhatTheSameValueInAProcessVariableGives) {
  // A local is read in place, a process variable through its data source: each kind of value
  // must reach SQL alike.
  for (const char* value : {"True", "-2.75", "!2024-02-29!", "?13:45:10?", "\"Zoë \"", "\"\"", "123456789", "1.5e300"}) {
    ASSERT_EQ(db.Run(std::string("$v:=") + value + "\rvV:=" + value +
                     "\rvA:=\"\"\rvB:=\"\"\r"
                     "Begin SQL\r SELECT CAST(:$v AS TEXT), CAST(:vV AS TEXT), typeof(:$v), typeof(:vV) INTO :vA, :vB, :vTA, :vTB\rEnd SQL"),
              0)
        << value << ": " << LastError();
    EXPECT_EQ(db.Text("vA"), db.Text("vB")) << value;
    EXPECT_EQ(db.Text("vTA"), db.Text("vTB")) << value;
    EXPECT_NE(db.Text("vTA"), "") << value;
    if (std::string(value) == "-2.75") {
      EXPECT_EQ(db.Text("vA") + " " + db.Text("vTA"), "-2.75 real");
    }
  }
  // A local never given a value is refused as one that does not exist would be, either way.
  EXPECT_EQ(db.Run("C_TEXT($declared)\rBegin SQL\r SELECT typeof(:$declared) INTO :vTA\rEnd SQL"),
            db.Run("C_TEXT(vDeclared)\rBegin SQL\r SELECT typeof(:vDeclared) INTO :vTB\rEnd SQL"));
  EXPECT_EQ(db.Text("vTA"), db.Text("vTB"));
}

TEST_F(SQLCommandsTest, ANumberBeyondAnIntegerFieldIsRefusedAndNothingWritten) {
  // level is a 16-bit integer, code a 32-bit one: what they cannot hold is refused, not wrapped.
  struct Case {
    const char* statement;
    const char* error;
  } cases[] = {
      {"INSERT INTO Customer (name, code, level) VALUES ('Hal', 9, 70000)",
       "the number 70000 is out of range for Customer.level, which takes -32768 to 32767"},
      {"INSERT INTO Customer (name, code, level) VALUES ('Hal', 9, :$big)",
       "the number 40000 is out of range for Customer.level, which takes -32768 to 32767"},
      {"INSERT INTO Customer (name, code) VALUES ('Hal', 5000000000)",
       "the number 5000000000 is out of range for Customer.code, which takes -2147483648 to 2147483647"},
      {"INSERT INTO Customer (name, code, level) VALUES ('Hal', 9, '-32769')",
       "the number -32769 is out of range for Customer.level"},
      {"UPDATE Customer SET level = level + 40000 WHERE code = 1", "is out of range for Customer.level"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(db.Run(std::string("$big:=40000\rBegin SQL\r ") + c.statement + "\rEnd SQL"), 9918) << c.statement;
    EXPECT_NE(LastError().find(c.error), std::string::npos) << c.statement << ": " << LastError();
  }
  EXPECT_EQ(Count("Customer"), 4);
  EXPECT_EQ(SelectionValues(db, "[Customer]level"), "1,2,3,2");
  // The limits themselves are taken.
  ASSERT_EQ(db.Run("Begin SQL\r INSERT INTO Customer (name, code, level) VALUES ('Ivy', -2147483648, -32768);\r"
                   " INSERT INTO Customer (name, code, level) VALUES ('Jo', 2147483647, 32767)\rEnd SQL\r"
                   "Query([Customer];[Customer]name;=;\"Ivy\")\rvIvy:=String([Customer]code)+\" \"+String([Customer]level)\r"
                   "Query([Customer];[Customer]name;=;\"Jo\")\rvJo:=String([Customer]code)+\" \"+String([Customer]level)"),
            0)
      << LastError();
  EXPECT_EQ(db.Text("vIvy"), "-2147483648 -32768");
  EXPECT_EQ(db.Text("vJo"), "2147483647 32767");
}

// A BLOB array is no array SQL fills: a SELECT into it is refused and leaves it the array it was,
// where it made the variable a BLOB.
TEST_F(SQLCommandsTest, AnArraySQLDoesNotFillIsRefusedAndKept) {
  for (const char* column : {"notes", "code"}) {
    SCOPED_TRACE(column);
    EXPECT_EQ(db.Run(std::string("BLOB array(aBlobs;2)\rBegin SQL\r SELECT ") + column +
                     " FROM Customer WHERE code = 1 INTO :aBlobs\rEnd SQL"),
              9918);
    EXPECT_NE(LastError().find("SQLS 1418"), std::string::npos) << LastError();
    ASSERT_EQ(db.Run("vSize:=Size of array(aBlobs)"), 0);
    EXPECT_EQ(db.Number("vSize"), 2);
  }
}

TEST_F(SQLCommandsTest, ACancelledTransactionKeepsNothingOfTheStatements) {
  ASSERT_EQ(db.Run("Start transaction\r"
                   "Begin SQL\r INSERT INTO Customer (name, code) VALUES ('Gus', 8);\r DELETE FROM Invoice;\rEnd SQL\r"
                   "vInside:=Records in table([Customer])+Records in table([Invoice])\r"
                   "Cancel transaction"),
            0)
      << db.ParseErrors() << LastError();
  EXPECT_EQ(db.Number("vInside"), 5);
  EXPECT_EQ(Count("Customer"), 4);
  EXPECT_EQ(Count("Invoice"), 3);
}

TEST_F(SQLCommandsTest, TheSQLServerStartsAndStopsByCommand) {
  // On loopback and a free port, as the database's settings say.
  nexa::VPreferences* settings = db.Database()->GetPreferences();
  ASSERT_NE(settings, nullptr);
  settings->SetLongPref("sql/publication", "port_number", 0);
  settings->SetLongPref("sql/publication", "ip_address", 0x7F000001);
  OpenApplicationSQL(db.Database());
  ASSERT_EQ(db.Run("Start SQL server\rvStarted:=OK\rStart SQL server\rvAgain:=OK"), 0);
  EXPECT_EQ(db.Number("vStarted"), 1);
  EXPECT_EQ(db.Number("vAgain"), 0);  // it runs already
  EXPECT_TRUE(IsApplicationSQLServerRunning());
  ASSERT_EQ(db.Run("Stop SQL server\rvStopped:=OK"), 0);
  EXPECT_EQ(db.Number("vStopped"), 1);
  EXPECT_FALSE(IsApplicationSQLServerRunning());
  CloseApplicationSQL();
  ASSERT_EQ(db.Run("Start SQL server\rvNoDatabase:=OK"), 0);
  EXPECT_EQ(db.Number("vNoDatabase"), 0);
}

TEST_F(SQLCommandsTest, TheSQLServerRunsTheStatementsOfADocument) {
  // A script of two statements, read from an open document.
  ASSERT_EQ(db.Run("$path:=Temporary folder+\"qz-sql-document-\"+String(Milliseconds)+\".sql\"\r"
                   "Text to document($path;\"UPDATE Customer SET level = 7 WHERE code = 1;\\n"
                   "DELETE FROM Customer WHERE code = 4;\")\r"
                   "vDoc:=Open document($path)\r"
                   "SQL server document(vDoc;0;\"sql_use_access_rights\";\"TRUE\";\"Other\";1)\rvOK:=OK\r"
                   "Close document(vDoc)\rDelete document($path)\r"
                   "Query([Customer];[Customer]code;=;1)\rvLevel:=[Customer]level"),
            0)
      << db.ParseErrors() << LastError();
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(db.Number("vLevel"), 7);
  EXPECT_EQ(Count("Customer"), 3);

  // A statement that fails stops the script with SQLite's message; one that wants a value has
  // none to take; an unknown operation runs nothing.
  const struct {
    const char* script;
    nexa::sLONG operation;
    const char* message;
  } failures[] = {
      {"DELETE FROM Customer WHERE code = 3;\\nDELET FROM Customer;", 0, "syntax error"},
      {"DELETE FROM Customer WHERE code = :vCode;", 0, "takes no parameters"},
      {"DELETE FROM Customer;", 2, "Unknown document operation."},
  };
  for (const auto& failure : failures) {
    // Named for this run: suites of two builds may run side by side.
    ASSERT_EQ(db.Run(std::string("vOK:=-1\rvPath:=Temporary folder+\"qz-sql-document-bad-") + std::to_string(::getpid()) +
                         ".sql\"\rText to document(vPath;\"" + failure.script + "\")\rvDoc:=Open document(vPath)"),
              0)
        << db.ParseErrors();
    EXPECT_EQ(db.Run("SQL server document(vDoc;" + std::to_string(failure.operation) + ")\rvOK:=OK"), 9918)
        << failure.script;
    const std::string error = LastError();
    ASSERT_EQ(db.Run("vOK:=OK\rClose document(vDoc)\rDelete document(vPath)"), 0);
    EXPECT_EQ(db.Number("vOK"), 0) << failure.script;
    EXPECT_NE(error.find(failure.message), std::string::npos) << failure.script << ": " << error;
  }
  EXPECT_EQ(Count("Customer"), 3);  // the syntax error was found before anything ran
}

TEST_F(SQLCommandsTest, ATableMadeBySQLIsTheApplicationsAfterTheBlock) {
  OpenApplicationSQL(db.Database());
  ASSERT_EQ(db.Run("vBefore:=Count tables\r"
                   "Begin SQL\r"
                   " CREATE TABLE Supplier (name VARCHAR(40) NOT NULL, since DATE);\r"
                   " INSERT INTO Supplier (name, since) VALUES ('Acme', '2020-05-01'), ('Brio', '2021-01-02');\r"
                   " ALTER TABLE Customer ADD COLUMN phone VARCHAR(20);\r"
                   " UPDATE Customer SET phone = '555' WHERE code = 1;\r"
                   " SELECT COUNT(*) FROM Supplier INTO :vSuppliers;\r"
                   "End SQL\r"
                   "vAfter:=Count tables\rvName:=Table name(vAfter)"),
            0)
      << db.ParseErrors() << LastError();
  EXPECT_EQ(db.Number("vSuppliers"), 2);
  EXPECT_EQ(db.Number("vAfter"), db.Number("vBefore") + 1);
  EXPECT_EQ(db.Text("vName"), "Supplier");
  // Inside a transaction the structure stays: the error says why.
  db.Define("Make", "Start transaction\rBegin SQL\r CREATE TABLE Later (x INT)\rEnd SQL\rCancel transaction");
  EXPECT_EQ(db.Run("Make"), 9918) << db.ParseErrors();
  ASSERT_EQ(db.Run("vCount:=Count tables"), 0);
  EXPECT_NE(LastError().find("the structure does not change inside a transaction"), std::string::npos) << LastError();
  EXPECT_EQ(db.Number("vCount"), db.Number("vAfter"));
  CloseApplicationSQL();
}

TEST_F(SQLCommandsTest, ReplicateGivesTheChangesSinceAStampAndTheLatestStamp) {
  // Customer does not keep stamps yet: the error says so.
  db.Define("Changes",
            "Begin SQL\r REPLICATE ROW_ACTION, ROW_RECORD, name FROM Customer FOR STAMP :vFrom LATEST STAMP :vLatest"
            " INTO :aActions, :aRecords, :aNames;\rEnd SQL");
  EXPECT_EQ(db.Run("vFrom:=1\rvLatest:=-1\rLongint array(aActions;0)\rLongint array(aRecords;0)\r"
                   "Text array(aNames;0)\rChanges"),
            9918)
      << db.ParseErrors();
  EXPECT_NE(LastError().find("SQLS 1847"), std::string::npos) << LastError();
  EXPECT_NE(LastError().find("replication is not enabled"), std::string::npos) << LastError();

  nexa::CDBQzBase* engine = db.Database()->GetEngineDatabase();
  nexa::VRefPtr<nexa::CDBQzTable> customer = engine->RetainTable(1);
  nexa::VRefPtr<nexa::DBQzBag> extra = nexa::DBQzBag::New();
  extra->SetBool("keep_record_stamps", true);
  ASSERT_EQ(customer->SetExtraProperties(extra.Get(), nullptr), nexa::VE_OK);
  // The four customers there get stamps 1 to 4; then a change by the commands, one by SQL.
  ASSERT_EQ(db.Run("Query([Customer];[Customer]code;=;2)\r[Customer]rating:=9\rSave record([Customer])\r"
                   "Begin SQL\r DELETE FROM Customer WHERE code = 4\rEnd SQL\r"
                   "vFrom:=5\rChanges\rvAll:=\"\"\r"
                   "For ($i;1;Size of array(aActions))\r"
                   "vAll:=vAll+String(aActions{$i})+\" \"+String(aRecords{$i})+\" \"+aNames{$i}+\",\"\r"
                   "End for"),
            0)
      << db.ParseErrors() << LastError();
  EXPECT_EQ(db.Text("vAll"), "1 4 Bob,3 3 ,");  // Bob is record 4, Dora 3
  EXPECT_EQ(db.Number("vLatest"), 6);
  // An array as the stamp to start from, or rows into plain variables, are refused.
  EXPECT_EQ(db.Run("Longint array(aFrom;2)\r"
                   "Begin SQL\r REPLICATE name FROM Customer FOR STAMP :aFrom INTO :aNames;\rEnd SQL"),
            9918)
      << db.ParseErrors();
  EXPECT_NE(LastError().find("REPLICATE takes neither arrays nor fields"), std::string::npos) << LastError();
  EXPECT_EQ(db.Run("Begin SQL\r REPLICATE name FROM Customer FOR STAMP 1 INTO :vName;\rEnd SQL"), 9918);
  EXPECT_NE(LastError().find("REPLICATE gives its rows to arrays"), std::string::npos) << LastError();
}

TEST_F(SQLCommandsTest, TheCurrentRecordShowsWhatSQLWroteUnlessTheMethodChangedIt) {
  ASSERT_EQ(db.Run("Query([Customer];[Customer]code;=;1)\r"
                   "Begin SQL\r UPDATE Customer SET rating = 9 WHERE code = 1\rEnd SQL\r"
                   "vSeen:=[Customer]rating\r"
                   "Query([Customer];[Customer]code;=;1)\rvQueried:=[Customer]rating\r"
                   "[Customer]rating:=5\r"
                   "Begin SQL\r UPDATE Customer SET name = 'Anna' WHERE code = 1\rEnd SQL\r"
                   "vKept:=[Customer]rating\r"
                   "Query([Customer];[Customer]code;=;4)\r"
                   "Begin SQL\r DELETE FROM Customer WHERE code = 4\rEnd SQL\r"
                   "vAfter:=[Customer]name"),
            0)
      << db.ParseErrors() << LastError();
  EXPECT_EQ(db.Number("vSeen"), 9);
  EXPECT_EQ(db.Number("vQueried"), 9);
  EXPECT_EQ(db.Number("vKept"), 5);  // the method's own change is not overwritten
  EXPECT_EQ(db.Text("vAfter"), "");  // the deleted record is no longer there
  EXPECT_EQ(Count("Customer"), 3);
}

}  // namespace
