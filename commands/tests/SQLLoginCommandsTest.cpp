// The SQL login from methods: this application's SQL server and another application's, reached
// on loopback through the SQL server of the test's own database. Statements with bound
// variables, rows loaded into arrays, variables and records, the end of the selection, errors
// that hold the login, and Begin SQL blocks that follow a login made with "*".
#include <gtest/gtest.h>

#include <string>

#include "commands/tests/ShopDatabase.h"
#include "database/VQzDatabase.h"
#include "platform/components/sqls/VSQLServer.h"
#include "platform/tagwork/VPreferences.h"
#include "sql/SQLAdministrator.h"
#include "security/VSecurityManager.h"
#include "sql/SQLServerControl.h"
#include "sql/VComponentBridgeSQL.h"

namespace {

const char* const kPassword = "s3cret-for-tests";

class SQLLoginCommandsTest : public ShopCommandsTest {
 protected:
  void SetUp() override {
    ShopCommandsTest::SetUp();
    nexa::VSQLServer::RegisterComponent(server.Get());
    db.Define("OnErr", "vError:=Error\rLast error stack(aErrCodes;aErrComponents;aErrTexts)");
    db.Define("Ignore", "vIgnored:=Error");
  }
  void TearDown() override {
    if (started) CloseApplicationSQL();
    nexa::VSQLServer::RegisterComponent(nullptr);
  }

  // The application's SQL server on loopback, a free port, the Administrator's password set.
  std::string StartServer() {
    nexa::VPreferences* settings = db.Database()->GetPreferences();
    settings->SetLongPref("sql/publication", "port_number", 0);
    settings->SetLongPref("sql/publication", "ip_address", 0x7F000001);
    settings->SetStringPref("sql/access", "administrator_password_hash", MakeSQLPasswordHash(nexa::VString(kPassword)));
    OpenApplicationSQL(db.Database());
    started = true;
    EXPECT_EQ(db.Run("Start SQL server"), 0);
    const nexa::sLONG port = GetApplicationSQLServerPort();
    EXPECT_GT(port, 0);
    // The settings' port is the default of a source without one: the running server's.
    settings->SetLongPref("sql/publication", "port_number", port);
    return "IP:127.0.0.1:" + std::to_string(port);
  }

  // Every error of the last failed run: "component code: text|" each.
  std::string Errors() {
    if (db.Run("vErr:=\"\"\rFor($i;1;Size of array(aErrCodes))\r"
               "vErr:=vErr+aErrComponents{$i}+\" \"+String(aErrCodes{$i})+\": \"+aErrTexts{$i}+\"|\"\rEnd for") != 0)
      return "<none>";
    // The texts begin with the language error they come as: taken off to read the rest.
    std::string errors = db.Text("vErr");
    const std::string prefix = "SQL error 9918. ";
    for (size_t at; (at = errors.find(prefix)) != std::string::npos;) errors.erase(at, prefix.size());
    return errors;
  }
  double Count(const char* table) {
    db.Run(std::string("vCount:=Records in table([") + table + "])");
    return db.Number("vCount");
  }

  nexa::VRefPtr<nexa::VSQLServer> server = nexa::VRefPtr<nexa::VSQLServer>::Adopt(new nexa::VSQLServer);
  bool started = false;
};

TEST_F(SQLLoginCommandsTest, ALocalLoginExecutesAndLoadsRowsInSteps) {
  ASSERT_EQ(db.Run("SQL login(\";dbqz_sql_local;\";\"\";\"\")\rvLogin:=OK\rvSource:=Current data source\r"
                   "Text array(aNames;0)\rLongint array(aCodes;0)\rvMin:=1\r"
                   "Execute SQL(\"SELECT name, code FROM Customer WHERE code > :vMin ORDER BY code\";aNames;aCodes)\r"
                   "vExecuted:=OK\rvBefore:=Size of array(aNames)\r"
                   "Load SQL records(2)\rvFirst:=Size of array(aNames)\rvEnd1:=End of SQL selection\r"
                   "Load SQL records(-1)\rvRest:=aNames{1}+\",\"+String(aCodes{Size of array(aCodes)})\r"
                   "vEnd2:=End of SQL selection\r"
                   "SQL logout\rvLogout:=OK\rvAfter:=Current data source"),
            0)
      << db.ParseErrors() << Errors();
  EXPECT_EQ(db.Number("vLogin"), 1);
  EXPECT_EQ(db.Text("vSource"), ";DBQZ_SQL_LOCAL;");
  EXPECT_EQ(db.Number("vExecuted"), 1);
  EXPECT_EQ(db.Number("vBefore"), 0);  // nothing moves before the rows are loaded
  EXPECT_EQ(db.Number("vFirst"), 2);   // an array holds the rows of its load
  EXPECT_EQ(db.Number("vEnd1"), 0);
  EXPECT_EQ(db.Text("vRest"), "Dora,4");
  EXPECT_EQ(db.Number("vEnd2"), 1);
  EXPECT_EQ(db.Number("vLogout"), 1);
  EXPECT_EQ(db.Text("vAfter"), ";DBQZ_SQL_LOCAL;");
}

TEST_F(SQLLoginCommandsTest, VariablesKeepTheLastRowLoadedAndFieldsBecomeRecords) {
  ASSERT_EQ(db.Run("SQL login(\";DBQZ_SQL_LOCAL;\")\r"
                   "Execute SQL(\"SELECT name FROM Customer ORDER BY code\";vName)\r"
                   "Load SQL records(3)\rvThird:=vName\r"
                   "Load SQL records(10)\rvLast:=vName\r"
                   "Execute SQL(\"SELECT name || '2', code + 10 FROM Customer WHERE code <= 2\";[Customer]name;[Customer]code)\r"
                   "Load SQL records(-1)\r"
                   "Query([Customer];[Customer]code;>;10)\rOrder by([Customer];[Customer]code)\r"
                   "vCopies:=[Customer]name+String(Records in selection([Customer]))\r"
                   "$sql:=\"INSERT INTO Customer (name, code) VALUES (:$who, 7)\"\r$who:=\"'; DROP TABLE Customer; --\"\r"
                   "Execute SQL($sql)\rvInsert:=OK\r"
                   "SQL logout"),
            0)
      << db.ParseErrors() << Errors();
  EXPECT_EQ(db.Text("vThird"), "Cy");
  EXPECT_EQ(db.Text("vLast"), "Dora");
  EXPECT_EQ(db.Text("vCopies"), "Ann22");
  EXPECT_EQ(db.Number("vInsert"), 1);
  EXPECT_EQ(Count("Customer"), 7);
  ASSERT_EQ(db.Run("Query([Customer];[Customer]code;=;7)\rvStored:=[Customer]name"), 0);
  EXPECT_EQ(db.Text("vStored"), "'; DROP TABLE Customer; --");
}

TEST_F(SQLLoginCommandsTest, FailuresSayWhyAndHoldTheLoginUntilTheNextOne) {
  struct Case {
    const char* method;
    const char* expected;  // in the errors
  };
  const Case cases[] = {
      {"SQL login(\";DBQZ_SQL_LOCAL;\")\rSQL login(\";DBQZ_SQL_LOCAL;\";\"\";\"\";*)", ""},  // logs out first
      {"SQL login(\";DBQZ_SQL_LOCAL;\")\rExecute SQL(\"DELETE FROM Invoice; DELETE FROM Customer\")",
       "SQLS 1211: Only one command at a time can be executed."},
      {"SQL login(\";DBQZ_SQL_LOCAL;\")\rExecute SQL(\"SELECT name FROM Customer\";vName)\rLoad SQL records(1)\r"
       "Execute SQL(\"SELECT code FROM Customer\";vCode)",
       "SQLS 1412: Statement already opened."},
      {"SQL login(\";DBQZ_SQL_LOCAL;\")\rLoad SQL records(1)", "SQLS 1409: Statement has not been executed yet."},
      {"SQL login(\";DBQZ_SQL_LOCAL;\")\rExecute SQL(\"SELEC name FROM Customer\")", "SQLS 1301"},
      {"SQL login(\";DBQZ_SQL_LOCAL;\")\rExecute SQL(\"SELECT name FROM Customer\";vName)\rLoad SQL records(-1)\r"
       "Load SQL records(1)",
       "SQLS 1410: Reached result's EOF."},
      {"SQL login(\";DBQZ_SQL_LOCAL;\";\"Administrator\";\"wrong\")",
       "SQCO 1006: Failed to create SQL Server session."},
      {"SQL login(\"IP:127.0.0.1:1\";\"Administrator\";\"x\")", "SQCO 1006: Failed to connect to the remote server."},
      {"SQL login(\"QZ:Nobody\")", "SQCO 1006: Failed to connect to the remote server."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    // The run answers the last error, which the error method saw.
    EXPECT_EQ(db.Run("On error call(\"OnErr\")\r" + std::string(c.method) + "\rvOK:=OK\rOn error call(\"\")"),
              *c.expected ? 9918 : 0)
        << db.ParseErrors();
    if (*c.expected == 0) {
      EXPECT_EQ(db.Number("vOK"), 1) << Errors();
    } else {
      EXPECT_EQ(db.Number("vOK"), 0);
      EXPECT_NE(Errors().find(c.expected), std::string::npos) << Errors();
    }
    ASSERT_EQ(db.Run("On error call(\"Ignore\")\rSQL logout\rOn error call(\"\")"), 0);
  }
  EXPECT_EQ(Count("Customer"), 4);  // the refused text ran nothing
  EXPECT_EQ(Count("Invoice"), 3);

  // After an error the login refuses every statement until the process logs in again.
  ASSERT_EQ(db.Run("SQL login(\";DBQZ_SQL_LOCAL;\")\rOn error call(\"OnErr\")\r"
                   "Execute SQL(\"SELECT nothing FROM Customer\")\r"
                   "Execute SQL(\"SELECT name FROM Customer\";vName)\rvHeld:=OK\rOn error call(\"\")\r"
                   "SQL logout\rSQL login(\";DBQZ_SQL_LOCAL;\")\r"
                   "Execute SQL(\"SELECT name FROM Customer WHERE code = 4\";vName)\rLoad SQL records\rvAgain:=vName"),
            9918)
      << db.ParseErrors();
  EXPECT_EQ(db.Number("vHeld"), 0);
  EXPECT_NE(Errors().find("SQLS 1408: Could not recover from previous errors."), std::string::npos) << Errors();
  EXPECT_EQ(db.Text("vAgain"), "Dora");
}

TEST_F(SQLLoginCommandsTest, WithoutTheSQLComponentTheLoginIsRefused) {
  nexa::VSQLServer::RegisterComponent(nullptr);
  ASSERT_EQ(db.Run("On error call(\"OnErr\")\rSQL login(\";DBQZ_SQL_LOCAL;\")\rvOK:=OK\r"
                   "On error call(\"\")\rvSource:=Current data source"),
            9918)
      << db.ParseErrors();
  EXPECT_EQ(db.Number("vOK"), 0);
  EXPECT_NE(Errors().find("SQLS 1401: DBQZ SQL server is not available"), std::string::npos) << Errors();
}

TEST_F(SQLLoginCommandsTest, ALoginToAnotherServerRunsStatementsThereWithBoundValues) {
  const std::string source = StartServer();
  db.SetText("vSource", source);
  db.SetText("vPassword", kPassword);
  ASSERT_EQ(db.Run("On error call(\"OnErr\")\r"
                   "SQL login(vSource;\"Administrator\";vPassword)\rvLogin:=OK\rvCurrent:=Current data source\r"
                   "Text array(aNames;0)\rReal array(aRatings;0)\r$min:=2\r"
                   "Execute SQL(\"SELECT name, rating FROM Customer WHERE code >= :$min ORDER BY code\";aNames;aRatings)\r"
                   "Load SQL records(-1)\rvRows:=aNames{1}+\"/\"+String(aRatings{1})+\"/\"+String(Size of array(aNames))\r"
                   "Text array(aNew;2)\raNew{1}:=\"Eve\"\raNew{2}:=\"'; DROP TABLE Customer; --\"\r"
                   "Execute SQL(\"INSERT INTO Customer (name, code) VALUES (:aNew, 9)\")\rvInsert:=OK\r"
                   "On error call(\"\")\rSQL logout"),
            0)
      << db.ParseErrors() << Errors();
  EXPECT_EQ(db.Number("vLogin"), 1);
  EXPECT_EQ(db.Text("vCurrent"), source);
  EXPECT_EQ(db.Text("vRows"), "Bob/3.5/3");
  EXPECT_EQ(db.Number("vInsert"), 1);
  // The server's writes are the application's: its own commands see them.
  EXPECT_EQ(Count("Customer"), 6);
  ASSERT_EQ(db.Run("Query([Customer];[Customer]code;=;9)\rOrder by([Customer];[Customer]name)\rvLast:=[Customer]name"),
            0);
  EXPECT_EQ(db.Text("vLast"), "'; DROP TABLE Customer; --");

  // A wrong password leaves no login behind.
  ASSERT_EQ(db.Run("On error call(\"OnErr\")\r"
                   "SQL login(vSource;\"Administrator\";\"wrong\")\rvOK:=OK\rOn error call(\"\")\r"
                   "vAfter:=Current data source"),
            9918)
      << db.ParseErrors();
  EXPECT_EQ(db.Number("vOK"), 0);
  EXPECT_NE(Errors().find("SQLS 1501"), std::string::npos) << Errors();
  EXPECT_NE(Errors().find("SQCO 1006"), std::string::npos) << Errors();
  EXPECT_EQ(db.Text("vAfter"), ";DBQZ_SQL_LOCAL;");
}

TEST_F(SQLLoginCommandsTest, BlocksFollowALoginMadeWithAStarToAnotherServer) {
  const std::string source = StartServer();
  db.SetText("vSource", source);
  db.SetText("vPassword", kPassword);
  // A record written in this process's open transaction: only blocks run here can see it.
  ASSERT_EQ(db.Run("Start transaction\r"
                   "Begin SQL\r INSERT INTO Customer (name, code) VALUES ('Local', 50);\rEnd SQL\r"
                   "SQL login(vSource;\"Administrator\";vPassword;*)\rvLogin:=OK\r"
                   "Text array(aRemote;0)\r$min:=3\r"
                   "Begin SQL\r SELECT name FROM Customer WHERE code >= :$min ORDER BY code INTO :aRemote;\r"
                   " SELECT COUNT(*) FROM Customer INTO :vRemoteCount;\rEnd SQL\r"
                   "vBlockOK:=OK\r"
                   "$sql:=\"SELECT MAX(code) FROM Customer INTO :vMax\"\r"
                   "Begin SQL\r EXECUTE IMMEDIATE :$sql;\rEnd SQL\r"
                   "SQL logout\r"
                   "Begin SQL\r SELECT COUNT(*) FROM Customer INTO :vLocalCount;\rEnd SQL\r"
                   "Cancel transaction"),
            0)
      << db.ParseErrors() << Errors();
  EXPECT_EQ(db.Number("vLogin"), 1);
  EXPECT_EQ(db.Number("vBlockOK"), 1);
  EXPECT_EQ(JoinedArray(db, "aRemote"), "Cy,Dora");
  EXPECT_EQ(db.Number("vRemoteCount"), 4);
  EXPECT_EQ(db.Number("vMax"), 4);
  EXPECT_EQ(db.Number("vLocalCount"), 5);  // back on this application's own server
}

TEST_F(SQLLoginCommandsTest, TheBridgeChecksTheAdministratorThenTheUsersOfTheStructure) {
  VComponentBridgeSQL& bridge = VComponentBridgeSQL::Get();
  nexa::VPreferences* settings = db.Database()->GetPreferences();
  settings->SetStringPref("sql/access", "administrator_password_hash", MakeSQLPasswordHash(nexa::VString(kPassword)));
  VSecurityManager* security = db.Database()->GetSecurityManager();
  ASSERT_NE(security, nullptr);
  const nexa::sLONG ada = security->AddUser(nexa::VString("Ada"), nexa::VString("lovelace"), nexa::VString());
  ASSERT_GT(ada, 0);
  OpenApplicationSQL(db.Database());
  started = true;
  struct Case {
    const char* user;
    const char* password;
    nexa::sLONG id;  // 0: refused
  } cases[] = {{"Administrator", kPassword, 2}, {"Administrator", "wrong", 0}, {"Administrator", "", 0},
               {"Ada", "lovelace", ada},         {"Ada", "Lovelace", 0},       {"Ada", "", 0},
               {"Nobody", "lovelace", 0},        {"Ada' OR '1'='1", "x", 0}};
  for (const Case& c : cases) {
    nexa::sLONG id = -1;
    const nexa::VError err = bridge.CheckUser(nexa::VString(c.user), nexa::VString(c.password), id);
    EXPECT_EQ(err, c.id ? nexa::VE_OK : MakeBridgeError(kBridgeErr_UnknownUser)) << c.user << "/" << c.password;
    EXPECT_EQ(id, c.id) << c.user << "/" << c.password;
  }
  std::string path;
  EXPECT_EQ(bridge.GetStructureFilePath(path), nexa::VE_OK);
  EXPECT_EQ(path, db.Database()->GetStructureFile().ToUTF8());
}

TEST_F(SQLLoginCommandsTest, TheBridgeKeepsTheSchemasOfThePrivileges) {
  VComponentBridgeSQL& bridge = VComponentBridgeSQL::Get();
  VSecurityManager* security = db.Database()->GetSecurityManager();
  ASSERT_NE(security, nullptr);
  const nexa::sLONG sales = security->CreateGroup(false, nexa::VString("Sales"));
  ASSERT_GT(sales, 0);
  OpenApplicationSQL(db.Database());
  started = true;
  const nexa::VString name("Orders");
  ASSERT_EQ(bridge.CreateSchema(name, 7), nexa::VE_OK);
  nexa::sLONG readOnly = -1, readWrite = -1, all = -1;
  ASSERT_EQ(security->GetSchemaGranterGroups(7, &readOnly, &readWrite, &all), 0);
  EXPECT_EQ(std::vector<nexa::sLONG>({readOnly, readWrite, all}), std::vector<nexa::sLONG>({0, 0, 1}));
  EXPECT_EQ(bridge.CreateSchema(name, 8), MakeBridgeError(kBridgeErr_SchemaExists));
  EXPECT_FALSE(security->SchemaGranterExistsByID(8));
  // An unknown group changes nothing; a known one takes the access.
  EXPECT_EQ(bridge.GrantSchemaAccess(name, 7, 2, nexa::VString("Nobody here")), MakeBridgeError(kBridgeErr_NoSuchGroup));
  ASSERT_EQ(security->GetSchemaGranterGroups(7, &readOnly, &readWrite, &all), 0);
  EXPECT_EQ(readWrite, 0);
  ASSERT_EQ(bridge.GrantSchemaAccess(name, 7, 2, nexa::VString("Sales")), nexa::VE_OK);
  ASSERT_EQ(security->GetSchemaGranterGroups(7, &readOnly, &readWrite, &all), 0);
  EXPECT_EQ(readWrite, sales);
  ASSERT_EQ(bridge.RevokeSchemaAccess(name, 7, 2), nexa::VE_OK);
  ASSERT_EQ(security->GetSchemaGranterGroups(7, &readOnly, &readWrite, &all), 0);
  EXPECT_EQ(readWrite, 1);
  EXPECT_EQ(bridge.RenameSchema(nexa::VString("Nothing"), 9, nexa::VString("X")), MakeBridgeError(kBridgeErr_NoSuchSchema));
  ASSERT_EQ(bridge.RenameSchema(name, 7, nexa::VString("Orders2")), nexa::VE_OK);
  EXPECT_TRUE(security->SchemaGranterExistsByName(nexa::VString("Orders2")));
  ASSERT_EQ(bridge.DropSchema(nexa::VString("Orders2"), 7), nexa::VE_OK);
  EXPECT_FALSE(security->SchemaGranterExistsByID(7));
  EXPECT_EQ(bridge.DropSchema(nexa::VString("Orders2"), 7), MakeBridgeError(kBridgeErr_NoSuchSchema));
}

}  // namespace
