// The ODBC commands run from methods against real drivers: the SQLite ODBC driver always, and
// a throwaway PostgreSQL cluster where this machine can start one. Login by data source name
// and by connection string, statements with bound variables of every kind, results into arrays,
// variables and fields, options, declared parameters, errors and the last-error command.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstring>
#include <fstream>

#include "commands/tests/DatabaseCommandRunner.h"
#include "commands/tests/ODBCSourceTest.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/values/ValueConversions.h"
#include "language/values/VariableReference.h"
#include "platform/pictor/VPicture.h"
#include "commands/tests/ShopDatabase.h"
#include "sql/odbc/tests/ODBCTestEnvironment.h"

namespace {

const char* const kODBCCommandsStructure = R"(<?xml version="1.0" encoding="UTF-8"?>
<base name="Odbc" uuid="5A1E0C0DE000000000000000000D0B01">
  <table name="Item">
    <field name="name" type="10" limiting_length="40"/>
    <field name="qty" type="4"/>
  </table>
</base>)";

// A 1x1 PNG.
const unsigned char kDot[] = {0x89, 0x50, 0x4e, 0x47, 0xd,  0xa,  0x1a, 0xa,  0x0,  0x0,  0x0,  0xd,  0x49, 0x48,
                              0x44, 0x52, 0x0,  0x0,  0x0,  0x1,  0x0,  0x0,  0x0,  0x1,  0x8,  0x6,  0x0,  0x0,
                              0x0,  0x1f, 0x15, 0xc4, 0x89, 0x0,  0x0,  0x0,  0xd,  0x49, 0x44, 0x41, 0x54, 0x78,
                              0xda, 0x63, 0x64, 0x60, 0xf8, 0x5f, 0xf,  0x0,  0x2,  0x87, 0x1,  0x80, 0xeb, 0x47,
                              0xba, 0x92, 0x0,  0x0,  0x0,  0x0,  0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string PascalName(const char* name) { return std::string(1, char(std::strlen(name))) + name; }

// Picture variables are set and read through the language context: the picture commands of
// the language are not part of this program yet.
void SetPicture(DatabaseCommandRunner& db, const char* name, const unsigned char* bytes, size_t size) {
  ValueCell cell;
  cell.type = VT_PICTURE;
  cell.u.picture = new nexa::VPicture;
  cell.u.picture->FromData(bytes, nexa::VSize(size));
  const std::string pname = PascalName(name);
  VDBLanguageContext::RouteSetVariableInfo(db.LanguageContext(), kScopeProcess, reinterpret_cast<const uint8_t*>(pname.data()),
                                           0, &cell, kAssignTake, nullptr, nullptr);
  ClearValueCell(&cell);
}

std::string PictureBytes(DatabaseCommandRunner& db, const char* name) {
  ValueCell cell;
  cell.type = VT_UNDEFINED;
  const std::string pname = PascalName(name);
  if (!VDBLanguageContext::RouteGetVariableInfo(db.LanguageContext(), kScopeProcess,
                                                reinterpret_cast<const uint8_t*>(pname.data()), 0, &cell, nullptr, nullptr,
                                                nullptr) ||
      cell.type != VT_PICTURE || !cell.u.picture)
    return "<no picture>";
  const std::vector<uint8_t>& data = cell.u.picture->GetData();
  return std::string(data.begin(), data.end());
}

// Array parameters of every plain kind, thousands of rows, inserted by one statement and read
// back; then ten rows whose sixth repeats a key. $1: the source; $2: the rows; $3: a statement
// that gives a number of the driver's transactions (or "").
const char* const kArrayRoundTrip =
    "SQL login($1)\r"
    "Execute SQL(\"DROP TABLE IF EXISTS many\")\r"
    "Execute SQL(\"CREATE TABLE many (k INTEGER PRIMARY KEY, t VARCHAR(20), r DOUBLE PRECISION, d DATE, b BOOLEAN)\")\r"
    "Longint array(aK;$2)\rText array(aT;$2)\rReal array(aR;$2)\rDate array(aD;$2)\rBoolean array(aB;$2)\r"
    "For($i;1;$2)\r"
    "aK{$i}:=$i\raT{$i}:=Substring(\"àbçdéfgh\";1;$i%9)\rIf($i%5=0)\raT{$i}:=aT{$i}+\"🥚\"\rEnd if\raR{$i}:=$i/4\r"
    "If($i%100#0)\raD{$i}:=!01/01/2000!+$i\rEnd if\r"
    "aB{$i}:=($i%3)=0\r"
    "End for\r"
    "vTx1:=0\rvTx2:=0\r"
    "If($3#\"\")\rExecute SQL($3;vTx1)\rLoad SQL records\rCancel SQL load\rEnd if\r"
    "Execute SQL(\"INSERT INTO many VALUES (:aK, :aT, :aR, :aD, :aB)\")\rvInsertOK:=OK\r"
    "If($3#\"\")\rExecute SQL($3;vTx2)\rLoad SQL records\rCancel SQL load\rEnd if\r"
    "Longint array(aK2;0)\rText array(aT2;0)\rReal array(aR2;0)\rDate array(aD2;0)\rBoolean array(aB2;0)\r"
    "Execute SQL(\"SELECT k, t, r, d, b FROM many ORDER BY k\";aK2;aT2;aR2;aD2;aB2)\r"
    "Load SQL records(-1)\rvLoadOK:=OK\r"
    "Execute SQL(\"SELECT COUNT(*) FROM many WHERE d IS NULL\";vNoDate)\rLoad SQL records\rCancel SQL load\r"
    "Execute SQL(\"DROP TABLE IF EXISTS u\")\r"
    "Execute SQL(\"CREATE TABLE u (k INTEGER PRIMARY KEY)\")\r"
    "Longint array(aE;10)\rFor($i;1;10)\raE{$i}:=$i\rEnd for\raE{6}:=2\r"
    "vError:=0\rExecute SQL(\"INSERT INTO u VALUES (:aE)\")\rvFailOK:=OK\rvFailError:=vError\rvError:=0\r"
    "Longint array(aU;0)\rExecute SQL(\"SELECT k FROM u ORDER BY k\";aU)\rLoad SQL records(-1)\r"
    "SQL logout";

void ExpectArraysCameBack(DatabaseCommandRunner& db, int rows) {
  EXPECT_EQ(db.Number("vInsertOK"), 1);
  EXPECT_EQ(db.Number("vLoadOK"), 1);
  EXPECT_EQ(db.Number("vNoDate"), rows / 100);
  for (const char* name : {"aK", "aT", "aR", "aD", "aB"}) {
    const std::string back = std::string(name) + "2";
    EXPECT_EQ(JoinedArray(db, back.c_str()), JoinedArray(db, name)) << name;
  }
  // The rows before the repeated key are kept; it fails with the driver's error.
  EXPECT_EQ(db.Number("vFailOK"), 0);
  EXPECT_EQ(db.Number("vFailError"), 9922);
  EXPECT_EQ(JoinedArray(db, "aU"), "1,2,3,4,5");
}

class ODBCCommandsTest : public ODBCSourceTest {
 protected:
  ODBCCommandsTest() : ODBCSourceTest(kODBCCommandsStructure) {}
  // Runs the text with the error method installed; the last error it saw (0 for none).
  double Run(const std::string& text) { return db.Run("On error call(\"OnErr\")\r" + text); }
  std::string Login() { return "SQL login(\"qztest\";\"\";\"\")\r"; }
};

TEST_F(ODBCCommandsTest, LoginByNameOrByConnectionStringAndLogout) {
  ASSERT_EQ(Run("vBefore:=Current data source\rSQL login(\"qztest\";\"\";\"\")\rvOK:=OK\r"
                "vSource:=Current data source\rSQL logout\rvAfter:=Current data source"),
            0);
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(db.Text("vBefore"), ";DBQZ_SQL_LOCAL;");
  EXPECT_EQ(db.Text("vSource"), "qztest");
  EXPECT_EQ(db.Text("vAfter"), ";DBQZ_SQL_LOCAL;");

  ASSERT_EQ(Run("SQL login(" + Quoted(source.ConnectionString()) + ")\rvOK:=OK\r"
                "Execute SQL(\"SELECT 40+2\";vAnswer)\rLoad SQL records\rSQL logout"),
            0);
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(db.Number("vAnswer"), 42);

  // A source that does not exist: OK 0, the connection error, and nothing left open.
  EXPECT_EQ(Run("SQL login(\"no-such-source\";\"someone\";\"secret\")\rvOK:=OK\rvSource:=Current data source"), 9921);
  EXPECT_EQ(db.Number("vOK"), 0);
  EXPECT_EQ(db.Text("vSource"), ";DBQZ_SQL_LOCAL;");
  // Logging out with nothing open is an error of its own.
  EXPECT_EQ(Run("SQL logout"), 9901);
}

TEST_F(ODBCCommandsTest, TheDataSourcesAreListedByKind) {
  // The test's files stand for both the user's and the system's sources.
  ASSERT_EQ(Run("Text array(aUser;5)\rODBC data sources(1;aUser;aUserText)\rvUser:=OK\r"
                "ODBC data sources(2;aSystem;aSystemText)\r"
                "ODBC data sources(3;aAll;aAllText)\rvAll:=Size of array(aAll)+(100*Size of array(aAllText))"),
            0) << JoinedArray(db, "aErrTexts");
  EXPECT_EQ(db.Number("vUser"), 1);
  EXPECT_EQ(JoinedArray(db, "aUser"), "qztest,qzother");
  EXPECT_EQ(JoinedArray(db, "aUserText"), "QzSQLite3,QzSQLite3");
  EXPECT_EQ(JoinedArray(db, "aSystem"), "qztest,qzother");
  // Both kinds, read from one file here: the driver manager may give each source once.
  EXPECT_GE(db.Number("vAll"), 202);
  EXPECT_EQ(std::fmod(db.Number("vAll"), 101), 0);
}

TEST_F(ODBCCommandsTest, BlocksRunAsWrittenOnAStarLoginAndOnANamedSource) {
  ASSERT_EQ(Run("SQL login(\"qztest\";\"\";\"\";*)\r"
                "Execute SQL(\"CREATE TABLE Item (name TEXT, qty INTEGER)\")\r"
                "$n:=\"nut\"\r"
                "Begin SQL\r INSERT INTO Item (name, qty) VALUES ('bolt', 2);\r INSERT INTO Item (name, qty) VALUES (:$n, 5);\r"
                "End SQL\r"
                "Text array(aN;0)\rLongint array(aQ;0)\r"
                "Begin SQL\r SELECT name, qty FROM Item ORDER BY qty INTO :aN, :aQ;\rEnd SQL\r"
                "vStar:=Current data source\rSQL logout\r"
                "Use SQL source(\"qztest\")\rvUse:=OK\rvNamed:=Current data source\r"
                "Begin SQL\r SELECT MAX(qty) FROM Item INTO :vMax;\rEnd SQL\r"
                "Begin SQL\r SELECT name FROM Item INTO :[Item]name;\rEnd SQL\r"
                "Close SQL source\rvClose:=OK\rvAfter:=Current data source\r"
                "vRecords:=Records in table([Item])"),
            0) << JoinedArray(db, "aErrTexts");
  EXPECT_EQ(JoinedArray(db, "aN"), "bolt,nut");
  EXPECT_EQ(JoinedArray(db, "aQ"), "2,5");
  EXPECT_EQ(db.Text("vStar"), "qztest");
  EXPECT_EQ(db.Number("vUse"), 1);
  EXPECT_EQ(db.Text("vNamed"), "qztest");
  EXPECT_EQ(db.Number("vMax"), 5);
  EXPECT_EQ(db.Number("vRecords"), 2);  // one record of this application's per row
  EXPECT_EQ(db.Number("vClose"), 1);
  EXPECT_EQ(db.Text("vAfter"), ";DBQZ_SQL_LOCAL;");

}

TEST_F(ODBCCommandsTest, ASelectWithABoundLocalLoadsTwoArrays) {
  ASSERT_EQ(Run(Login() +
                "Execute SQL(\"CREATE TABLE people (name TEXT, age INTEGER)\")\r"
                "Execute SQL(\"INSERT INTO people VALUES ('Ada', 36), ('Bob', 17), ('Cy', 52), ('Dee', 29)\")\r"
                "$min:=20\r"
                "Text array(aNames;3)\rLongint array(aAges;0)\r"
                "Execute SQL(\"SELECT name, age FROM people WHERE age > :$min ORDER BY age\";aNames;aAges)\r"
                "vEndBefore:=End of SQL selection\r"
                "Load SQL records(-1)\rvOK:=OK\rvEnd:=End of SQL selection\rSQL logout"),
            0)
      << db.ParseErrors();
  EXPECT_EQ(JoinedArray(db, "aNames"), "Dee,Ada,Cy");
  EXPECT_EQ(JoinedArray(db, "aAges"), "29,36,52");
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(db.Number("vEndBefore"), 0);
  EXPECT_EQ(db.Number("vEnd"), 1);
}

TEST_F(ODBCCommandsTest, LoadingRowByRowKeepsTheLastRowInPlainVariables) {
  ASSERT_EQ(Run(Login() +
                "Execute SQL(\"CREATE TABLE n (v INTEGER)\")\r"
                "Execute SQL(\"INSERT INTO n VALUES (1), (2), (3)\")\r"
                "Execute SQL(\"SELECT v FROM n ORDER BY v\";vValue)\r"
                "Load SQL records(0)\rvZero:=vValue\r"
                "Load SQL records\rvFirst:=vValue\r"
                "Load SQL records(2)\rvLast:=vValue\rvEndAfterLast:=End of SQL selection\r"
                "Load SQL records\rvEnd:=End of SQL selection\rvStill:=vValue\r"
                "Load SQL records(-5)\rvBad:=OK\rSQL logout"),
            9918);
  EXPECT_EQ(db.Number("vZero"), 0);
  EXPECT_EQ(db.Number("vFirst"), 1);
  EXPECT_EQ(db.Number("vLast"), 3);
  // The end shows once a load finds no row; that load leaves the variable as it was.
  EXPECT_EQ(db.Number("vEndAfterLast"), 0);
  EXPECT_EQ(db.Number("vEnd"), 1);
  EXPECT_EQ(db.Number("vStill"), 3);
  EXPECT_EQ(db.Number("vBad"), 0);
}

TEST_F(ODBCCommandsTest, EveryKindOfValueGoesInAndComesBackEqual) {
  SetPicture(db, "vPict", kDot, sizeof(kDot));
  std::string bytes(20000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 31 + 7) & 0xFF);
  db.SetBytes("vBlob", bytes);
  ASSERT_EQ(Run(Login() +
                "Execute SQL(\"CREATE TABLE kinds (t TEXT, r DOUBLE, d DATE, h TIME, b BOOLEAN, bl BLOB, p BLOB, n INTEGER)\")\r"
                "vText:=\"Zoë à l'Œuf 🥚 — ok\"\rvReal:=-1234.5625\rvDate:=!03/04/2021!\rvTime:=?10:20:30?\r"
                "vBool:=True\rvLong:=2147483647\r"
                "Declare picture(vPict2)\r"
                "Execute SQL(\"INSERT INTO kinds VALUES (:vText, :vReal, :vDate, :vTime, :vBool, :vBlob, :vPict, :vLong)\")\r"
                "vInserted:=OK\r"
                "Execute SQL(\"SELECT t, r, d, h, b, bl, p, n FROM kinds\";vText2;vReal2;vDate2;vTime2;vBool2;vBlob2;vPict2;vLong2)\r"
                "Load SQL records\rvLoaded:=OK\rSQL logout\r"
                "vSame:=String(Num(vText2=vText))+String(Num(vReal2=vReal))+String(Num(vDate2=vDate))+"
                "String(Num(vTime2=vTime))+String(Num(vBool2=vBool))+String(Num(vLong2=vLong))"),
            0)
      << db.ParseErrors() << JoinedArray(db, "aErrTexts");
  EXPECT_EQ(db.Number("vInserted"), 1);
  EXPECT_EQ(db.Number("vLoaded"), 1);
  EXPECT_EQ(db.Text("vText2"), "Zoë à l'Œuf 🥚 — ok");
  EXPECT_EQ(db.Text("vSame"), "111111") << db.Text("vReal2") << " " << db.Text("vDate2") << " " << db.Text("vTime2");
  EXPECT_EQ(db.Bytes("vBlob2"), bytes);
  EXPECT_EQ(PictureBytes(db, "vPict2"), std::string(reinterpret_cast<const char*>(kDot), sizeof(kDot)));
}

TEST_F(ODBCCommandsTest, AFailingStatementSetsTheErrorAndTheConnectionGoesOn) {
  ASSERT_EQ(Run(Login() + "Execute SQL(\"SELEKT nothing FROM nowhere\")\rvOK:=OK\r"
                          "SQL error details(vCode;vMessage;vState;vNative)\r"
                          "vError:=0\r"
                          "Execute SQL(\"SELECT 'still here'\";vAfter)\rLoad SQL records\rvOK2:=OK\r"
                          "SQL error details(vCode2;vMessage2;vState2;vNative2)\rSQL logout"),
            0);
  EXPECT_EQ(db.Number("vOK"), 0);
  EXPECT_EQ(db.Number("vCode"), 9900);
  EXPECT_EQ(db.Text("vState").size(), 5u);
  EXPECT_NE(db.Text("vMessage").find("SELEKT"), std::string::npos) << db.Text("vMessage");
  EXPECT_EQ(db.Text("vAfter"), "still here");
  EXPECT_EQ(db.Number("vOK2"), 1);
  EXPECT_EQ(db.Number("vCode2"), 0);
  EXPECT_EQ(db.Text("vState2"), "");
  // The method's error handler saw the statement error, with the driver's record under it.
  ASSERT_EQ(Run(Login() + "Execute SQL(\"SELEKT 1\")\rSQL logout"), 9922);
  EXPECT_NE(JoinedArray(db, "aErrCodes").find("9922"), std::string::npos) << JoinedArray(db, "aErrCodes");
  // A statement whose parameters cannot all be sent leaves nothing open either.
  ASSERT_EQ(Run(Login() + "Execute SQL(\"CREATE TABLE z (a INTEGER, b INTEGER)\")\r"
                          "Longint array(aOne;1)\rLongint array(aTwo;2)\r"
                          "Execute SQL(\"INSERT INTO z VALUES (:aOne, :aTwo)\")\r"
                          "Execute SQL(\"SELECT 7\";vSeven)\rLoad SQL records\rSQL logout"),
            9907);
  EXPECT_EQ(db.Number("vSeven"), 7) << JoinedArray(db, "aErrCodes") << JoinedArray(db, "aErrTexts");
}

TEST_F(ODBCCommandsTest, ArraysAsParametersInsertOneRowEachAndSizesMustAgree) {
  ASSERT_EQ(Run(Login() + "Execute SQL(\"CREATE TABLE pairs (a TEXT, b INTEGER)\")\r"
                          "Text array(aA;3)\raA{1}:=\"x\"\raA{2}:=\"y\"\raA{3}:=\"z\"\r"
                          "Longint array(aB;3)\raB{1}:=1\raB{2}:=2\raB{3}:=3\r"
                          "Execute SQL(\"INSERT INTO pairs VALUES (:aA, :aB)\")\rvOK:=OK\r"
                          "Text array(aJoined;0)\r"
                          "Execute SQL(\"SELECT a || b FROM pairs ORDER BY b\";aJoined)\rLoad SQL records(-1)\r"
                          "Longint array(aC;4)\r"
                          "Execute SQL(\"INSERT INTO pairs VALUES (:aA, :aC)\")\rvOK2:=OK\r"
                          "SQL logout"),
            9907);
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(JoinedArray(db, "aJoined"), "x1,y2,z3");
  EXPECT_EQ(db.Number("vOK2"), 0);
}

TEST_F(ODBCCommandsTest, DeclaredParametersBindValuesAtTheCallAndArraysThemselves) {
  ASSERT_EQ(Run(Login() + "Execute SQL(\"CREATE TABLE d (v INTEGER, w TEXT)\")\r"
                          "vV:=5\rSet SQL parameter(vV;1)\rvV:=6\rvW:=\"five\"\rSet SQL parameter(vW)\r"
                          "Execute SQL(\"INSERT INTO d VALUES (?, ?)\")\r"
                          "vV:=7\rSet SQL parameter(vV)\rvW:=\"seven\"\rSet SQL parameter(vW)\r"
                          "Execute SQL(\"INSERT INTO d VALUES (?, ?)\")\r"
                          "Longint array(aV;0)\rText array(aW;0)\r"
                          "Execute SQL(\"SELECT v, w FROM d ORDER BY v\";aV;aW)\rLoad SQL records(-1)\r"
                          "SQL logout"),
            0) << JoinedArray(db, "aErrTexts");
  EXPECT_EQ(JoinedArray(db, "aV"), "5,7");
  EXPECT_EQ(JoinedArray(db, "aW"), "five,seven");
}

TEST_F(ODBCCommandsTest, ResultRowsBecomeRecordsOfTheTargetFields) {
  ASSERT_EQ(Run(Login() + "Execute SQL(\"CREATE TABLE src (n TEXT, q INTEGER)\")\r"
                          "Execute SQL(\"INSERT INTO src VALUES ('bolt', 10), ('nut', 20)\")\r"
                          "Execute SQL(\"SELECT n, q FROM src ORDER BY q\";[Item]name;[Item]qty)\r"
                          "Load SQL records(-1)\rvOK:=OK\rSQL logout\r"
                          "All records([Item])\rOrder by([Item];[Item]qty;>)\r"
                          "Selection to array([Item]name;aN;[Item]qty;aQ)"),
            0);
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(JoinedArray(db, "aN"), "bolt,nut");
  EXPECT_EQ(JoinedArray(db, "aQ"), "10,20");
}

TEST_F(ODBCCommandsTest, OptionsAreKeptBeforeLoginAndAppliedAfter) {
  ASSERT_EQ(Run("Set SQL option(5;\"7\")\rGet SQL option(5;vStored)\r" + Login() +
                "Set SQL option(2;-50)\rGet SQL option(2;vMaxRows)\r"
                "Get SQL option(100;vCharSet)\rSet SQL option(100;\"106\")\rGet SQL option(100;vUTF8)\r"
                "Set SQL option(100;\"WCHAR\")\rGet SQL option(1;vAsync)\r"
                "Execute SQL(\"SELECT 'é'\";vWide)\rLoad SQL records\rCancel SQL load\r"
                "Execute SQL(\"CREATE TABLE three (v INTEGER)\")\rExecute SQL(\"INSERT INTO three VALUES (1), (2), (3)\")\r"
                "Set SQL option(2;2)\rLongint array(aThree;0)\r"
                "Execute SQL(\"SELECT v FROM three\";aThree)\rLoad SQL records(-1)\r"
                "Set SQL option(77;\"1\")\rvBadOK:=OK\rSQL logout"),
            9903) << JoinedArray(db, "aErrTexts");
  EXPECT_EQ(db.Number("vStored"), 7);
  EXPECT_EQ(db.Number("vMaxRows"), 50);
  EXPECT_EQ(db.Text("vCharSet"), "WCHAR");
  EXPECT_EQ(db.Text("vUTF8"), "UTF-8");
  EXPECT_EQ(db.Number("vAsync"), 0);
  EXPECT_EQ(db.Text("vWide"), "é");
  EXPECT_EQ(db.Number("vBadOK"), 0);
  // The maximum of rows holds for the statements that follow.
  EXPECT_EQ(JoinedArray(db, "aThree"), "1,2");
}

TEST_F(ODBCCommandsTest, ArrayParametersOfThousandsOfRowsGoInWholeAndAFailingRowKeepsTheRowsBeforeIt) {
  db.Define("ArrayRoundTrip", kArrayRoundTrip);
  ASSERT_EQ(Run("ArrayRoundTrip(\"qztest\";3000;\"\")"), 0) << JoinedArray(db, "aErrTexts");
  ExpectArraysCameBack(db, 3000);
}

// Long texts make smaller batches; a text too long for a batch sends its batch row by row.
TEST_F(ODBCCommandsTest, ArraysOfLongTextsGoInBatchesOfTheirSizeAndComeBackWhole) {
  ASSERT_EQ(Run(Login() + "Execute SQL(\"CREATE TABLE longs (k INTEGER, t TEXT)\")\r"
                          "$s:=\"é\"\rFor($j;1;13)\r$s:=$s+$s\rEnd for\r"
                          "Text array(aL;600)\rLongint array(aN;600)\r"
                          "For($i;1;600)\raN{$i}:=$i\raL{$i}:=String($i)+Substring($s;1;7000+($i%997))\rEnd for\r"
                          "aL{550}:=$s+\"x\"\r"
                          "Execute SQL(\"INSERT INTO longs VALUES (:aN, :aL)\")\rvOK:=OK\r"
                          "Text array(aBack;0)\rExecute SQL(\"SELECT t FROM longs ORDER BY k\";aBack)\rLoad SQL records(-1)\r"
                          "SQL logout"),
            0)
      << JoinedArray(db, "aErrTexts");
  EXPECT_EQ(db.Number("vOK"), 1);
  const std::string back = JoinedArray(db, "aBack"), sent = JoinedArray(db, "aL");
  EXPECT_EQ(back.size(), sent.size());
  EXPECT_TRUE(back == sent);
}

TEST_F(ODBCCommandsTest, TheLoginDialogChoosesASourceOrIsCancelled) {
  QzDialogAnswer cancel;
  cancel.hit = "bCancel";
  db.Responder().Push(cancel);
  QzDialogAnswer ok;
  ok.hit = "bOk";
  ok.values = {{"ODBC_R_vOnglet", nexa::VString("1")}, {"aODBCUserDSN", nexa::VString("qztest")}};
  db.Responder().Push(ok);
  ASSERT_EQ(Run("OK:=7\rSQL login\rvCancelled:=OK\rSQL login\rvOK:=OK\rvSource:=Current data source\rSQL logout"), 0);
  // Cancelled, nothing is connected: OK says so rather than keeping what came before.
  EXPECT_EQ(db.Number("vCancelled"), 0);
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(db.Text("vSource"), "qztest");
  ASSERT_GE(db.Responder().GetRequests().size(), 1u);
  EXPECT_EQ(db.Responder().GetRequests()[0].form, "ODBC Login");
  EXPECT_NE(db.Responder().GetRequests()[0].Text("aODBCUserDSN").ToUTF8().find("qztest"), std::string::npos);
}

// The same method on the SQLite driver and on PostgreSQL gives the same arrays.
TEST(ODBCPostgresTest, TheSameMethodGivesTheSameArraysOnBothDrivers) {
  odbctest::SQLiteODBCSource& sqlite = odbctest::SQLiteODBCSource::Shared();
  if (!sqlite.IsReady()) GTEST_SKIP() << "the SQLite ODBC driver is not installed";
  odbctest::PostgresCluster postgres;
  if (!postgres.IsRunning()) GTEST_SKIP() << "no PostgreSQL cluster: " << postgres.WhyNot();
  sqlite.Reset();
  DatabaseCommandRunner db{kODBCCommandsStructure};
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  db.Define("OnErr", "vError:=Error\rLast error stack(aErrCodes;aErrComponents;aErrTexts)");
  db.Define("Exercise",
            "SQL login($1)\r"
            "Execute SQL(\"CREATE TABLE t (name VARCHAR(40), qty INTEGER, price DOUBLE PRECISION, born DATE, ok BOOLEAN)\")\r"
            "Text array($n;4)\r$n{1}:=\"Ünï\"\r$n{2}:=\"b'q\"\r$n{3}:=\"日本\"\r$n{4}:=\"d\"\r"
            "Longint array($q;4)\r$q{1}:=3\r$q{2}:=1\r$q{3}:=4\r$q{4}:=1\r"
            "Real array($p;4)\r$p{1}:=0.5\r$p{2}:=-2.25\r$p{3}:=1E+10\r$p{4}:=0\r"
            "Date array($d;4)\r$d{1}:=!01/02/2003!\r$d{2}:=!12/31/1999!\r$d{3}:=!02/29/2024!\r$d{4}:=!07/04/1976!\r"
            "Boolean array($b;4)\r$b{1}:=True\r$b{3}:=True\r"
            "Execute SQL(\"INSERT INTO t VALUES (:$n, :$q, :$p, :$d, :$b)\")\r"
            "$min:=1\r"
            "Text array(aName;0)\rLongint array(aQty;0)\rReal array(aPrice;0)\rDate array(aBorn;0)\rBoolean array(aOk;0)\r"
            "Execute SQL(\"SELECT name, qty, price, born, ok FROM t WHERE qty > :$min ORDER BY qty DESC\";aName;aQty;aPrice;aBorn;aOk)\r"
            "Load SQL records(-1)\r"
            "Execute SQL(\"SELECT COUNT(*) FROM t\";vCount)\rLoad SQL records\rCancel SQL load\r"
            "Execute SQL(\"DROP TABLE t\")\r"
            "SQL logout\r"
            "vResult:=\"\"\r"
            "For($i;1;Size of array(aName))\r"
            "vResult:=vResult+aName{$i}+\"|\"+String(aQty{$i})+\"|\"+String(aPrice{$i})+\"|\"+String(aBorn{$i})+\"|\"+String(Num(aOk{$i}))+\";\"\r"
            "End for\r"
            "vResult:=vResult+\"count \"+String(vCount)");
  ASSERT_EQ(db.Run("On error call(\"OnErr\")\rExercise(\"qztest\")"), 0) << JoinedArray(db, "aErrTexts");
  const std::string fromSQLite = db.Text("vResult");
  ASSERT_EQ(db.Run("On error call(\"OnErr\")\rExercise(" + Quoted(postgres.ConnectionString()) + ")"), 0)
      << JoinedArray(db, "aErrTexts");
  const std::string fromPostgres = db.Text("vResult");
  EXPECT_EQ(fromSQLite, fromPostgres);
  EXPECT_NE(fromSQLite.find("日本|4|"), std::string::npos) << fromSQLite;
  EXPECT_NE(fromSQLite.find("count 4"), std::string::npos) << fromSQLite;
}

}  // namespace

namespace {

// One throwaway cluster for the PostgreSQL tests below, started by the first and stopped at exit.
class ODBCPostgresClusterTest : public ::testing::Test {
 protected:
  static odbctest::PostgresCluster& Cluster() {
    static odbctest::PostgresCluster cluster;
    return cluster;
  }
  void SetUp() override {
    if (!Cluster().IsRunning()) GTEST_SKIP() << "no PostgreSQL cluster: " << Cluster().WhyNot();
    ASSERT_TRUE(db.IsOpen()) << db.Problems();
    db.Define("OnErr", "vError:=Error\rLast error stack(aErrCodes;aErrComponents;aErrTexts)");
  }
  double Run(const std::string& text) { return db.Run("On error call(\"OnErr\")\r" + text); }
  DatabaseCommandRunner db{kODBCCommandsStructure};
};

// The driver's default gives booleans as the texts "1" and "0": they still load as booleans,
// every row in one load, and the statement ends.
TEST_F(ODBCPostgresClusterTest, BooleansGivenAsCharactersLoadIntoBooleanArraysAndVariables) {
  ASSERT_EQ(Run("SQL login(" + Quoted(Cluster().DefaultsConnectionString()) + ")\r"
                "Execute SQL(\"DROP TABLE IF EXISTS flags\")\r"
                "Execute SQL(\"CREATE TABLE flags (n INTEGER, ok BOOLEAN)\")\r"
                "Execute SQL(\"INSERT INTO flags VALUES (1, TRUE), (2, FALSE), (3, TRUE), (4, NULL)\")\r"
                "Boolean array(aOk;0)\rLongint array(aN;0)\r"
                "Execute SQL(\"SELECT n, ok FROM flags ORDER BY n\";aN;aOk)\r"
                "Load SQL records(-1)\rvOK:=OK\rvEnd:=End of SQL selection\r"
                "Declare boolean(vFlag)\rExecute SQL(\"SELECT ok FROM flags WHERE n = 3\";vFlag)\rLoad SQL records\rvFlagOK:=OK\r"
                "Cancel SQL load\r"
                "vTrue:=True\rSet SQL parameter(vTrue)\r"
                "Execute SQL(\"SELECT COUNT(*) FROM flags WHERE ok = ?\";vCount)\rLoad SQL records\r"
                "SQL logout\r"
                "vResult:=\"\"\rFor($i;1;Size of array(aOk))\rvResult:=vResult+String(aN{$i})+String(Num(aOk{$i}))+\" \"\rEnd for"),
            0)
      << JoinedArray(db, "aErrTexts");
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(db.Number("vEnd"), 1);
  EXPECT_EQ(db.Text("vResult"), "11 20 31 40 ");
  EXPECT_EQ(db.Number("vFlagOK"), 1);
  EXPECT_EQ(db.Number("vFlag"), 1);
  EXPECT_EQ(db.Number("vCount"), 2);
}

TEST_F(ODBCPostgresClusterTest, ArrayParametersOfThousandsOfRowsGoInWholeAndAFailingRowKeepsTheRowsBeforeIt) {
  db.Define("ArrayRoundTrip", kArrayRoundTrip);
  ASSERT_EQ(Run("ArrayRoundTrip(" + Quoted(Cluster().DefaultsConnectionString()) + ";10000;\"SELECT txid_current()\")"), 0)
      << JoinedArray(db, "aErrTexts");
  ExpectArraysCameBack(db, 10000);
  // A few transactions for the 10,000 rows, not one a row: they went in batches.
  EXPECT_GT(db.Number("vTx1"), 0);
  EXPECT_LT(db.Number("vTx2") - db.Number("vTx1"), 10);
}

}  // namespace
