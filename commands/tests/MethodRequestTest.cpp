// Methods asked by threads that are no language process, as the SQL server's are: the Component
// Bridge Process runs requests by name in queue order, a database method runs in the language
// process of its engine context, and each refusal has its own 'brdg' error. The test's thread is
// the application's main task, which runs the scheduler while the asking thread waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/base/LanguageProcessTable.h"
#include "app/base/taskuser.h"
#include "app/process/QzLanguageProcess.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "commands/tests/PumpedThread.h"
#include "database/BridgeErrors.h"
#include "database/VCooperativeExecutor.h"
#include "database/VCooperativeMessage.h"
#include "database/VMethodRequest.h"
#include "database/VQzDatabase.h"
#include "platform/components/sqls/CSQLQzConnection.h"
#include "platform/components/sqls/SQLSErrors.h"
#include "platform/components/sqls/VSQLResult.h"
#include "platform/components/sqls/VSQLServer.h"
#include "platform/components/sqls/tests/TestCertificate.h"
#include "language/interpreter/QzProcessLanguage.h"
#include "language/interpreter/VQzTokens.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VString.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzContext.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/tagwork/VPreferences.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VErrorQz_generic.h"
#include "runtime/VQzScheduler.h"
#include "security/VSecurityManager.h"
#include "sql/SQLServerControl.h"
#include "sql/VComponentBridgeSQL.h"

namespace {

using nexa::VString;

const char* kCallsStructure = R"(<?xml version="1.0" encoding="UTF-8"?>
<base name="Calls" uuid="5A1E0C0DE0000000000000000000CA11">
  <table name="Log"><field name="text" type="10" limiting_length="40"/></table>
  <table name="Invoice">
    <table_extra trigger_update="true" trigger_delete="true"/>
    <field name="number" type="4"/>
    <field name="total" type="6"/>
  </table>
</base>)";

const std::map<std::string, std::string> kCallsSources = {
    {"methods/Add.txt", "//%attributes = {\"publishedWeb\":true}\r$0:=$1+$2"},
    {"methods/Mark.txt",
     "//%attributes = {\"publishedWeb\":true}\rCreate record([Log])\r[Log]text:=$1\rSave record([Log])\r$0:=1"},
    {"methods/Hidden.txt", "$0:=5"},
    {"methods/Twice.txt", "//%attributes = {\"publishedSql\":true}\r$0:=$1*2"},
    {"methods/Big.txt", "//%attributes = {\"publishedSql\":true}\r$0:=$1*1000000000"},
    // Still running after a few turns of the scheduler.
    {"methods/Slow.txt",
     "//%attributes = {\"publishedSql\":true}\r<>vSlowRunning:=True\rFor ($i;1;$1)\rDelay process(Current process;1)\r"
     "End for\r<>vSlowRunning:=False\r$0:=$1"},
    {"methods/WhoAmI.txt",
     "//%attributes = {\"publishedSql\":true}\rProcess properties(Current process;$name;$state;$time;$visible;$id;$kind)\r"
     "$0:=Current user+\" \"+String($kind)"},
    {"methods/Method81.txt", "<>vHooked:=<>vHooked+1"},
    {"methods/Counted.txt", "//%attributes = {\"publishedSql\":true}\r<>vCalls:=<>vCalls+1\r$0:=$1*2"},
    {"methods/StopServer.txt", "//%attributes = {\"publishedSql\":true}\rStop SQL server\r$0:=OK"},
    // The session runs as the user the method leaves current.
    {"database-methods/onSqlAuthentication.txt",
     "$0:=($1=\"Ann\") & ($2=\"right\")\rIf ($0)\rChange current user(\"Ann\";\"secret\")\rEnd if"},
    {"users.xml", "<users><user name=\"Ann\" password=\"secret\"/></users>"},
    // Refuses a negative total with 7 and the deletion of invoice 13 with 9; notes where it ran, and
    // counts the processes it ran in by a variable of each process.
    {"tables/Invoice/trigger.txt",
     "<>vEvent:=Trigger event\rProcess properties(Current process;$name;$state;$time;$visible;$id;$kind)\r"
     "<>vWho:=Current user+\" \"+String($kind)\r"
     "If (Undefined(vServed))\r<>vProcesses:=<>vProcesses+1\rvServed:=1\rEnd if\r"
     "If ([Invoice]total<0)\r$0:=7\rEnd if\r"
     "If ((Trigger event=3) & ([Invoice]number=13))\r$0:=9\rEnd if"},
    {"native-methods.txt", "C_SET_TABLE\n"},
};

std::vector<const nexa::VValue*> ValuePointers(const std::vector<std::unique_ptr<nexa::VValue>>& owned) {
  std::vector<const nexa::VValue*> out;
  for (const auto& v : owned) out.push_back(v.get());
  return out;
}

// The certificate the loopback clients trust: the server's, made by StartServer.
std::string gTrustFile;

class MethodRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.IsOpen()) << db.Problems();
    fProcess = GetCurrentTaskUser();
    VComponentBridgeSQL::Get().SetHost(db.Database());
    InstallScheduler();
    SetLanguageProcessEndHook(ReleaseProcessLanguage);  // as the application does
  }
  void TearDown() override {
    if (fServing) CloseApplicationSQL();
    if (fServing) nexa::VSQLServer::RegisterComponent(nullptr);
    fKeep = false;
    // The processes of kind -24 end once they are alone.
    for (int i = 0; i < 2000 && LanguageProcessTable::Get().GetCount() > 0; ++i) Pump();
    EXPECT_EQ(LanguageProcessTable::Get().GetCount(), 0);
    SetLanguageProcessEndHook(nullptr);
    UninstallScheduler();
    SetCurrentTaskUser(fProcess);
    VComponentBridgeSQL::Get().SetHost(nullptr);
  }
  void Pump() {
    SchedulerRound(false, true);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    SetCurrentTaskUser(fProcess);  // the main task's rounds leave it without
  }
  // Runs the work on a plain thread while this one runs the scheduler.
  void OnThread(const std::function<void()>& work) {
    RunOnThreadWhilePumping(work, [this] { Pump(); });
  }
  // The application's SQL server on loopback, on a free port: the port. Over TLS unless asked
  // otherwise: the authentication method takes the password, which the server takes over TLS only.
  nexa::sLONG StartServer(bool tls = true) {
    nexa::VPreferences* settings = db.Database()->GetPreferences();
    settings->SetLongPref("sql/publication", "port_number", 0);
    settings->SetLongPref("sql/publication", "ip_address", 0x7F000001);
    settings->SetBooleanPref("sql/publication", "enable_ssl", tls);
    const std::filesystem::path resources = db.Database()->GetResourcesFolder();
    if (tls && !std::filesystem::exists(resources / "trusted.pem")) {
      std::filesystem::create_directories(resources);
      nexa::MakeCertificate((resources / "cert.pem").string(), (resources / "key.pem").string());
      std::filesystem::copy_file(resources / "cert.pem", resources / "trusted.pem",
                                 std::filesystem::copy_options::overwrite_existing);
    }
    gTrustFile = (resources / "trusted.pem").string();
    InstallSQLComponent();
    OpenApplicationSQL(db.Database());
    fServing = true;
    EXPECT_EQ(StartApplicationSQLServer(), nexa::VE_OK);
    return GetApplicationSQLServerPort();
  }
  // A process of the application's, so that the bridge's does not end between requests.
  void KeepBridgeProcess() {
    fKeep = true;
    CreateLanguageProcess(
        [](taskuser*) {
          while (fKeep) VQzScheduler::Get()->WaitForEvent(1);
        },
        VString("keeper"), kProcessKind, 0, 0);
  }
  static nexa::sLONG CountBridgeProcesses() {
    nexa::sLONG n = 0;
    for (nexa::sWORD i = 0; i < LanguageProcessTable::Get().GetCount(); ++i)
      if (LanguageProcessTable::Get().GetAt(i)->GetKind() == kComponentBridgeProcessKind) ++n;
    return n;
  }
  // The SQL authentication method, as a login from the loopback address runs it for the context.
  void RunAuthenticationMethod(nexa::CDBQzBaseContext* base, const char* user, const char* password,
                               nexa::VError& err, nexa::sLONG* outUser) {
    std::vector<std::unique_ptr<nexa::VValue>> owned;
    owned.emplace_back(new VString(user));
    owned.emplace_back(new VString(password));
    owned.emplace_back(new VString("127.0.0.1"));
    const std::vector<const nexa::VValue*> parameters = ValuePointers(owned);
    err = 1;
    OnThread([&] {
      VComponentBridgeSQL::Get().ExecuteDatabaseMethod(VString(), base, 12, 1, &parameters, VString(), VString(), 0,
                                                       err, outUser);
    });
  }
  double LogCount() {
    db.Run("vCount:=Records in table([Log])");
    return db.Number("vCount");
  }

  DatabaseCommandRunner db{kCallsStructure, kCallsSources};
  taskuser* fProcess = nullptr;
  bool fServing = false;
  static inline std::atomic<bool> fKeep{false};
};

// An outside client of the application's server on loopback, logged in by the application's
// authentication method; null when refused.
std::unique_ptr<nexa::CSQLQzConnection> ConnectLoopback(nexa::sLONG port) {
  nexa::VError err = nexa::VE_OK;
  VString message;
  return nexa::SQLQzConnector::Connect("127.0.0.1", port, true, gTrustFile, VString("Ann"), VString("right"), 30000, err,
                                       message);
}

TEST(MethodRequestResultKinds, TheKindAskedChoosesTheResultCell) {
  const struct {
    nexa::uWORD kind;
    nexa::uBYTE cell;
  } cases[] = {{1, VT_BOOLEAN}, {2, VT_INTEGER}, {3, VT_INTEGER}, {4, VT_LONGINT},
               {5, VT_LONG8},  // a longint cell would keep 32 of its bits
               {6, VT_REAL},    {7, VT_REAL},    {8, VT_DATE},    {9, VT_TIME},  {10, VT_UNITEXT},
               {14, VT_TEXT},   {11, VT_BLOB},   {0, VT_UNTYPED}, {12, VT_UNTYPED}, {13, VT_UNTYPED}, {99, VT_UNTYPED}};
  for (const auto& c : cases) EXPECT_EQ(int(SQLValueKindToCellType(c.kind)), int(c.cell)) << c.kind;
}

TEST_F(MethodRequestTest, EachRefusalOfARequestByNameHasItsError) {
  std::vector<std::unique_ptr<nexa::VValue>> two;
  two.emplace_back(new nexa::VLong(2));
  two.emplace_back(new nexa::VLong(40));
  const std::vector<const nexa::VValue*> numbers = ValuePointers(two);
  const std::vector<const nexa::VValue*> withNull = {numbers[0], nullptr};
  std::vector<std::unique_ptr<nexa::VValue>> tag;
  tag.emplace_back(new VString("x"));
  const std::vector<const nexa::VValue*> tagged = ValuePointers(tag);
  struct Case {
    const char* method;
    const std::vector<const nexa::VValue*>* parameters;
    const char *user, *password;
    nexa::VError error;
  } cases[] = {
      {"Add", &numbers, "", "", nexa::VE_OK},
      {"Nope", &numbers, "", "", MakeBridgeError(kBridgeErr_MethodNotFound)},
      {"Mark", &withNull, "", "", MakeBridgeError(kBridgeErr_NullParameter)},
      {"Hidden", nullptr, "", "", MakeBridgeError(kBridgeErr_NotPublished)},
      {"Add", &numbers, "Ann", "wrong", MakeBridgeError(kBridgeErr_UnknownUser)},
      {"Add", &numbers, "Ann", "secret", nexa::VE_OK},
      {"Mark", &tagged, "", "", nexa::VE_OK},
  };
  for (const Case& c : cases) {
    nexa::VError err = 1;
    std::unique_ptr<nexa::VValue> result;
    OnThread([&] {
      result = VComponentBridgeSQL::Get().ExecuteProjectMethod(VString(), VString(c.method), 4, c.parameters, nullptr,
                                                               VString(c.user), VString(c.password), 0, err);
    });
    EXPECT_EQ(err, c.error) << c.method << " " << c.user;
    EXPECT_EQ(result != nullptr, c.error == nexa::VE_OK) << c.method;
    if (result && std::string(c.method) == "Add") {
      auto* single = dynamic_cast<nexa::VValueSingle*>(result.get());
      ASSERT_NE(single, nullptr);
      EXPECT_EQ(single->GetLong(), 42);
    }
  }
  // The request with a null parameter stopped before the method ran; the last one ran.
  EXPECT_EQ(LogCount(), 1);
  // Unpublished, it runs when the check is skipped, in place in a language process.
  VMethodRequest hidden(VString(), VString("Hidden"), 4, nullptr, nullptr, VString(), VString(), 0);
  EXPECT_EQ(ExecuteMethodRequest(&hidden, true), nexa::VE_OK);
  std::unique_ptr<nexa::VValue> five = hidden.TakeResult();
  ASSERT_TRUE(five);
  EXPECT_EQ(dynamic_cast<nexa::VValueSingle*>(five.get())->GetLong(), 5);
}

TEST_F(MethodRequestTest, TwoThreadsStartOneProcessAndAreServedInTurn) {
  std::vector<std::unique_ptr<nexa::VValue>> a, b;
  a.emplace_back(new VString("first"));
  b.emplace_back(new VString("second"));
  const std::vector<const nexa::VValue*> pa = ValuePointers(a), pb = ValuePointers(b);
  VMethodRequest first(VString(), VString("Mark"), 4, &pa, nullptr, VString(), VString(), 0);
  VMethodRequest second(VString(), VString("Mark"), 4, &pb, nullptr, VString(), VString(), 0);
  ASSERT_EQ(GetComponentBridgeProcessNumber(), kNoComponentBridgeProcess);
  KeepBridgeProcess();
  std::thread one([&] { RunQueuedMethodRequest(&first); });
  // The process is started for the first; the second is queued behind it.
  while (GetComponentBridgeProcessNumber() == kNoComponentBridgeProcess && !first.IsDone()) Pump();
  const nexa::sLONG process = GetComponentBridgeProcessNumber();
  // The rounds go on while waiting: the process may take the first request off the queue as soon
  // as it is there, and a wait that stopped the rounds would then never end.
  while (VMethodRequestQueue::Get().Count() < 1 && !first.IsDone()) Pump();
  std::thread two([&] { RunQueuedMethodRequest(&second); });
  while (VMethodRequestQueue::Get().Count() < 2 && !first.IsDone() && !second.IsDone()) Pump();
  EXPECT_EQ(GetComponentBridgeProcessNumber(), process);
  while (!first.IsDone() || !second.IsDone()) Pump();
  one.join();
  two.join();
  fKeep = false;
  EXPECT_EQ(first.GetError(), nexa::VE_OK);
  EXPECT_EQ(second.GetError(), nexa::VE_OK);
  EXPECT_LE(CountBridgeProcesses(), 1);
  db.Run("All records([Log])\rOrder by([Log];[Log]text;>)\rvOrder:=\"\"\rFirst record([Log])\r"
         "While (Not(End of selection([Log])))\r  vOrder:=vOrder+[Log]text+\" \"\r  Next record([Log])\rEnd while");
  EXPECT_EQ(db.Text("vOrder"), "first second ");
}

TEST_F(MethodRequestTest, TheSQLAuthenticationMethodRunsInTheProcessOfItsEngineContext) {
  nexa::VRefPtr<nexa::CDBQzContext> engine = nexa::CDBQzManager::RetainManager()->NewContext();
  nexa::VRefPtr<nexa::CDBQzBaseContext> base = engine->RetainBaseContext(db.Engine());
  struct Case {
    const char *user, *password;
    nexa::VError error;
  } cases[] = {{"Ann", "right", nexa::VE_OK}, {"Bob", "right", MakeBridgeError(kBridgeErr_NotAuthenticated)}};
  for (const Case& c : cases) {
    nexa::VError err = 1;
    nexa::sLONG user = -5;
    RunAuthenticationMethod(base.Get(), c.user, c.password, err, &user);
    EXPECT_EQ(err, c.error) << c.user;
    // The user the method left current (refused: whichever the process had).
    if (err == nexa::VE_OK) {
      EXPECT_EQ(user, db.Database()->GetSecurityManager()->FindUserByNameAndPassword(VString("Ann"), VString("secret"),
                                                                                    nullptr));
    }
    EXPECT_GE(user, 0) << c.user;
  }
  EXPECT_EQ(VCooperativeExecutor::Get().CountTasks(), 1);
  VComponentBridgeSQL::Get().EndCooperativeTask(base.Get());
  EXPECT_EQ(VCooperativeExecutor::Get().CountTasks(), 0);
  // Without an engine context, from a thread that is no language process: no process to run it.
  nexa::VError err = 1;
  OnThread([&] {
    VComponentBridgeSQL::Get().ExecuteDatabaseMethod(VString(), nullptr, 12, 1, nullptr, VString(), VString(), 0, err,
                                                     nullptr);
  });
  EXPECT_EQ(err, MakeBridgeError(kBridgeErr_NoContext));
  // A null action runs nothing.
  EXPECT_EQ(VComponentBridgeSQL::Get().RunCooperativeAction(nullptr, base.Get()), nexa::VE_OK);
}

TEST_F(MethodRequestTest, StatementsCallMethodsAvailableThroughSQLInTheirProcessOrTheBridgesAsTheirUser) {
  auto server = nexa::VRefPtr<nexa::VSQLServer>::Adopt(new nexa::VSQLServer);
  nexa::VSQLServer::RegisterComponent(server.Get());
  server->SetApplication(&VComponentBridgeSQL::Get());
  ASSERT_TRUE(db.Define("OnErr", "vError:=Error\rLast error stack(aErrCodes;aErrComponents;aErrTexts)\r"
                                 "vWhy:=aErrComponents{1}+\" \"+String(aErrCodes{1})"));
  // A block of a method: in place, in the method's own process; no bridge process is started.
  EXPECT_EQ(db.Run("vOut:=0\rBegin SQL\r SELECT {FN Twice(21) AS NUMERIC} INTO :vOut;\rEnd SQL"), 0);
  EXPECT_EQ(db.Number("vOut"), 42);
  EXPECT_EQ(db.Run("vWho:=\"\"\rBegin SQL\r SELECT {FN WhoAmI() AS TEXT} INTO :vWho;\rEnd SQL"), 0);
  db.Run("Process properties(Current process;$name;$state;$time;$visible;$id;$kind)\rvMe:=Current user+\" \"+String($kind)");
  EXPECT_EQ(db.Text("vWho"), db.Text("vMe"));  // as itself, in its own process
  EXPECT_EQ(db.Run("vBig:=0\rBegin SQL\r SELECT {FN Big(-7) AS BIGINT} INTO :vBig;\rEnd SQL"), 0);
  EXPECT_EQ(db.Number("vBig"), -7e9);
  EXPECT_EQ(GetComponentBridgeProcessNumber(), kNoComponentBridgeProcess);
  // Neither available through SQL nor through the web: refused, and the statement with it (a
  // text the method makes, which nothing checked before it ran).
  EXPECT_NE(db.Run("On error call(\"OnErr\")\r$t:=\"SELECT {FN Hidden() AS INT}\"\r"
                   "Begin SQL\r EXECUTE IMMEDIATE :$t;\rEnd SQL"),
            0);
  EXPECT_EQ(db.Text("vWhy"), "brdg 1106");
  // In place the method shares the connection the statement reads: it cannot write there.
  db.Run("On error call(\"OnErr\")\rvWhy:=\"\"\rBegin SQL\r SELECT {FN Mark('in place') AS INT} INTO :vOut;\rEnd SQL");
  EXPECT_EQ(db.Text("vWhy"), "dbmg 1153");
  EXPECT_EQ(LogCount(), 0);

  // An outside client's statement, on a server thread: through the bridge's process, as the
  // session's user.
  VSecurityManager* security = db.Database()->GetSecurityManager();
  ASSERT_NE(security, nullptr);
  const nexa::sLONG ann = security->FindUserByNameAndPassword(VString("Ann"), VString("secret"), nullptr);
  ASSERT_GT(ann, 0);
  nexa::VRefPtr<nexa::CDBQzContext> engine = nexa::CDBQzManager::RetainManager()->NewContext();
  nexa::VRefPtr<nexa::CDBQzBaseContext> base = engine->RetainBaseContext(db.Engine());
  nexa::sLONG8 session = 0;
  ASSERT_EQ(server->CreateSession(base.Get(), ann, session), nexa::VE_OK);
  struct Case {
    const char* text;
    nexa::VError error;
    const char* answer;
  } cases[] = {
      {"SELECT {FN WhoAmI() AS TEXT}, {FN Twice(4.5) AS NUMERIC}", nexa::VE_OK, "Ann -24|9"},
      // Beyond 32 bits: a long8 all the way.
      {"SELECT {FN Big(7) AS BIGINT}, {FN Big(-3000) AS INT64}", nexa::VE_OK, "7000000000|-3000000000000"},
      {"SELECT typeof({FN Big(7) AS BIGINT}), typeof({FN Twice(3) AS INT})", nexa::VE_OK, "integer|integer"},
      {"SELECT typeof({FN Twice(1.25) AS INT}), typeof({FN Big(1e12) AS BIGINT})", nexa::VE_OK, "real|real"},
      {"SELECT {FN Hidden() AS INT}", MakeBridgeError(kBridgeErr_NotPublished), "the method Hidden is not available"},
      {"SELECT {FN Nope() AS INT}", MakeBridgeError(kBridgeErr_MethodNotFound), "the method Nope is no project method"},
      {"SELECT {FN Twice(NULL) AS INT}", MakeBridgeError(kBridgeErr_NullParameter), "cannot take NULL"},
      // The bridge's process has a connection of its own: there the method writes.
      {"SELECT {FN Mark('outside') AS INT}, 0", nexa::VE_OK, "1|0"},
  };
  for (const Case& c : cases) {
    nexa::VError err = 1;
    VString message;
    OnThread([&] {
      nexa::sLONG count = 0, start = 0, end = 0;
      err = server->ParseText(session, VString(c.text), count, message, start, end);
      nexa::sLONG8 rows = 0, columns = 0;
      if (err == nexa::VE_OK) err = server->ExecuteStatement(session, 0, {}, rows, columns, message);
    });
    EXPECT_EQ(err, c.error) << c.text << ": " << message.ToUTF8();
    if (err != nexa::VE_OK) {
      EXPECT_NE(message.ToUTF8().find(c.answer), std::string::npos) << message.ToUTF8();
      continue;
    }
    nexa::VRefPtr<nexa::VSQLResult> result = server->RetainResult(session);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->GetCellText(0, 0).ToUTF8() + "|" + result->GetCellText(0, 1).ToUTF8(), c.answer);
  }
  EXPECT_EQ(LogCount(), 1);
  server->CloseSession(session);
  server->SetApplication(nullptr);
  nexa::VSQLServer::RegisterComponent(nullptr);
}

TEST_F(MethodRequestTest, AMethodCalledBySQLMustBeOneThatSQLMayCallWhenTheMethodIsRead) {
  EXPECT_TRUE(db.Parse("Begin SQL\r SELECT {FN Twice(1) AS INT}, {FN Mark('x') AS INT} INTO :vA, :vB;\rEnd SQL"))
      << db.ParseErrors();
  struct Case {
    const char* text;
    const char* problem;
  } cases[] = {
      {"Begin SQL\r SELECT 1 INTO :vA;\r SELECT {FN Hidden() AS INT} INTO :vA;\rEnd SQL",
       "3: the SQL calls Hidden, which is not available through SQL"},
      {"vA:=1\rBegin SQL\r UPDATE Log SET text = {FN Nope(text) AS TEXT};\rEnd SQL",
       "3: the SQL calls Nope, which is no project method: {FN Nope(text) AS TEXT}"},
      {"Begin SQL\r SELECT {FN C_SET_TABLE(1) AS INT} INTO :vA;\rEnd SQL",
       "2: the SQL calls C_SET_TABLE, which is no project method"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(db.Parse(c.text)) << c.text;
    EXPECT_NE(db.ParseErrors().find(c.problem), std::string::npos) << db.ParseErrors();
  }
  // qzbuild reads the attributes of the folder's methods for it, and refuses the folder.
  std::map<std::string, std::string> sources = kCallsSources;
  sources["methods/Caller.txt"] = "Begin SQL\r SELECT {FN Hidden() AS INT} INTO :vA;\rEnd SQL";
  DatabaseCommandRunner refused{kCallsStructure, sources};
  EXPECT_FALSE(refused.IsOpen());
  EXPECT_NE(refused.Problems().find("the SQL calls Hidden, which is not available through SQL"), std::string::npos)
      << refused.Problems();
}

// Notes the thread it ran on.
class ThreadNotingMessage final : public nexa::VMessage {
 public:
  std::thread::id ranOn;

 protected:
  void DoExecute() override { ranOn = std::this_thread::get_id(); }
};

TEST_F(MethodRequestTest, TheUserCheckOfAThreadRunsInTheMainTask) {
  const std::thread::id main = std::this_thread::get_id();
  auto here = nexa::VRefPtr<ThreadNotingMessage>::Adopt(new ThreadNotingMessage);
  EXPECT_TRUE(RunInMainTask(here.Get()));  // the main task runs it at once
  EXPECT_EQ(here->ranOn, main);
  auto sent = nexa::VRefPtr<ThreadNotingMessage>::Adopt(new ThreadNotingMessage);
  bool ran = false;
  OnThread([&] { ran = RunInMainTask(sent.Get()); });
  EXPECT_TRUE(ran);
  EXPECT_EQ(sent->ranOn, main);

  // The structure's users with their passwords, as the SQL server's threads ask.
  struct Case {
    const char *user, *password;
    bool accepted;
  } cases[] = {{"Ann", "secret", true}, {"Ann", "Secret", false}, {"Ann", "", false}, {"Bob", "secret", false}};
  for (const Case& c : cases) {
    nexa::VError err = 1;
    nexa::sLONG id = -1;
    OnThread([&] { err = VComponentBridgeSQL::Get().CheckUser(VString(c.user), VString(c.password), id); });
    EXPECT_EQ(err, c.accepted ? nexa::VE_OK : MakeBridgeError(kBridgeErr_UnknownUser)) << c.user << "/" << c.password;
    EXPECT_EQ(id > 0, c.accepted) << c.user << "/" << c.password;
  }
}

TEST_F(MethodRequestTest, StoppingTheServerEndsWhileAClientWaitsForTheBridgeProcessOrItsCall) {
  KeepBridgeProcess();
  // The second request waits in the queue (this thread runs no process meanwhile), or its method
  // is running (the scheduler gave it turns) when the server stops.
  struct Case {
    const char* sql;
    bool running;
  } cases[] = {{"SELECT {FN Counted(2) AS INT}", false}, {"SELECT {FN Slow(20) AS INT}", true}};
  // Should the fault come back, each wait ends and says so rather than hang the suite.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  auto inTime = [&] { return std::chrono::steady_clock::now() < limit; };
  for (const Case& c : cases) {
    db.Run("<>vCalls:=0");
    const nexa::sLONG port = StartServer();
    std::atomic<int> step{0};
    std::atomic<bool> connected{false};
    nexa::VError second = 1;
    std::thread client([&] {
      std::unique_ptr<nexa::CSQLQzConnection> connection = ConnectLoopback(port);
      connected = connection != nullptr;
      nexa::VRefPtr<nexa::VSQLResult> result;
      VString message;
      // The first starts the bridge's process.
      if (connection) connection->Execute(VString("SELECT {FN Twice(1) AS INT}"), {}, result, message);
      step = 1;
      while (step < 2 && inTime()) std::this_thread::yield();
      if (connection) second = connection->Execute(VString(c.sql), {}, result, message);
      step = 3;
    });
    while (step < 1 && inTime()) Pump();
    const bool ready = connected && GetComponentBridgeProcessNumber() != kNoComponentBridgeProcess;
    step = 2;
    if (!ready) {
      client.join();
      FAIL() << c.sql << ": the client was not served before the stop";
    }
    if (c.running) {
      db.Run("vRunning:=False");
      while (db.Number("vRunning") == 0 && step < 3 && inTime()) {
        Pump();
        db.Run("vRunning:=<>vSlowRunning");
      }
    } else {
      while (VMethodRequestQueue::Get().Count() == 0 && step < 3 && inTime()) std::this_thread::yield();
      EXPECT_EQ(VMethodRequestQueue::Get().Count(), 1u) << c.sql;
    }
    // The stop runs in the main task, which it must not leave waiting: a stop that never ends
    // ends the program with a message.
    std::atomic<bool> stopped{false};
    std::thread watchdog([&] {
      while (!stopped && inTime()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (stopped) return;
      std::fprintf(stderr, "%s: stopping the server still waits\n", c.sql);
      std::_Exit(1);
    });
    EXPECT_EQ(StopApplicationSQLServer(), nexa::VE_OK);
    stopped = true;
    watchdog.join();
    client.join();
    // Answered before the stop closed the connection, or told that it closed; the queued call ran.
    EXPECT_TRUE(second == nexa::VE_OK || second == nexa::MakeSQLSError(nexa::kSQLSErr_Network)) << c.sql;
    db.Run("vCalls:=<>vCalls");
    if (!c.running) {
      EXPECT_EQ(db.Number("vCalls"), 1) << c.sql;
    }
    EXPECT_EQ(VMethodRequestQueue::Get().Count(), 0u) << c.sql;
    db.Run("vRunning:=<>vSlowRunning");
    EXPECT_EQ(db.Number("vRunning"), 0) << c.sql << ": the call in progress ran to its end";
  }
  // Started again, the server and the bridge's process serve the next client.
  const nexa::sLONG port = StartServer();
  nexa::sLONG8 answer = 0;
  OnThread([&] {
    std::unique_ptr<nexa::CSQLQzConnection> connection = ConnectLoopback(port);
    nexa::VRefPtr<nexa::VSQLResult> result;
    VString message;
    if (connection && connection->Execute(VString("SELECT {FN Twice(5) AS INT}"), {}, result, message) == nexa::VE_OK &&
        result)
      answer = result->GetInteger(0, 0);
  });
  EXPECT_EQ(answer, 10);
}

TEST_F(MethodRequestTest, AMethodAClientCallsStopsTheServerOnceItHasAnswered) {
  // The connection waits for the bridge's process, which cannot wait for the connection to end.
  const nexa::sLONG port = StartServer();
  std::atomic<bool> done{false};
  nexa::VError err = 1;
  nexa::sLONG8 answer = 0;
  std::thread client([&] {
    std::unique_ptr<nexa::CSQLQzConnection> connection = ConnectLoopback(port);
    nexa::VRefPtr<nexa::VSQLResult> result;
    VString message;
    if (connection) err = connection->Execute(VString("SELECT {FN StopServer() AS INT}"), {}, result, message);
    if (err == nexa::VE_OK && result) answer = result->GetInteger(0, 0);
    done = true;
  });
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((!done || IsApplicationSQLServerRunning()) && std::chrono::steady_clock::now() < limit) Pump();
  const bool ended = done;
  if (!ended) StopApplicationSQLServer();  // the client's read then fails, and the join ends
  client.join();
  ASSERT_TRUE(ended) << "the client still waits for the method";
  EXPECT_EQ(err, nexa::VE_OK);
  EXPECT_EQ(answer, 1);
  EXPECT_FALSE(IsApplicationSQLServerRunning());
  // From the main task, outside any process, the stop waits: a second one finds nothing to stop.
  EXPECT_EQ(StopApplicationSQLServer(), nexa::MakeSQLSError(nexa::kSQLSErr_ServerRunning));
}

TEST_F(MethodRequestTest, AnApplicationLoggedInToItsOwnServerOnLoopbackRunsStatementsThatCallMethods) {
  // Its login runs the authentication method in a process the main task makes, and the methods
  // its statements call run in the bridge's process, both of this thread, which waits for the
  // answers meanwhile. With TLS, the server's session tickets reach the client before any answer.
  for (const bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "TLS" : "plain");
    db.SetText("vSource", "IP:127.0.0.1:" + std::to_string(StartServer(tls)) + (tls ? ":ssl" : ":plain"));
    db.Run("vLogin:=0\rvOut:=0\rvWho:=\"\"");
    if (!tls) {
      // The method takes the password itself: over plain TCP it would be seen, and it is not sent.
      db.Run("SQL login(vSource;\"Ann\";\"right\";*)\rvLogin:=OK");
      EXPECT_EQ(db.Number("vLogin"), 0);
      EXPECT_EQ(StopApplicationSQLServer(), nexa::VE_OK);
      continue;
    }
    ASSERT_EQ(db.Run("SQL login(vSource;\"Ann\";\"right\";*)\rvLogin:=OK\r"
                     "Begin SQL\r SELECT {FN Twice(21) AS INT}, {FN WhoAmI() AS TEXT} INTO :vOut, :vWho;\rEnd SQL\r"
                     "SQL logout"),
              0)
        << db.ParseErrors();
    EXPECT_EQ(db.Number("vLogin"), 1);
    EXPECT_EQ(db.Number("vOut"), 42);
    EXPECT_EQ(db.Text("vWho"), "Ann -24");
    EXPECT_EQ(StopApplicationSQLServer(), nexa::VE_OK);
  }
}

TEST_F(MethodRequestTest, TwoClientsCallMethodsAtOnceAndAFailedCallLeavesTheirConnectionServing) {
  const nexa::sLONG port = StartServer();
  struct Step {
    const char* sql;
    nexa::VError error;
    nexa::sLONG8 factor;  // the answer, times n
  } steps[] = {
      {"SELECT {FN Twice(:n) AS INT}", nexa::VE_OK, 2},
      {"SELECT {FN Hidden() AS INT}", MakeBridgeError(kBridgeErr_NotPublished), 0},
      {"SELECT {FN Twice(:n) AS INT}", nexa::VE_OK, 2},
      {"SELECT {FN Twice(NULL) AS INT}", MakeBridgeError(kBridgeErr_NullParameter), 0},
      {"SELECT {FN Nope(:n) AS INT}", MakeBridgeError(kBridgeErr_MethodNotFound), 0},
      {"SELECT {FN Big(:n) AS BIGINT}", nexa::VE_OK, 1000000000},
  };
  std::atomic<int> running{2};
  std::vector<std::string> problems[2];
  auto client = [&](int which) {
    std::unique_ptr<nexa::CSQLQzConnection> connection = ConnectLoopback(port);
    for (int round = 0; connection && round < 8; ++round) {
      for (const Step& step : steps) {
        // Each client its own numbers: an answer meant for the other shows.
        const nexa::sLONG n = 1000 * (which + 1) + round;
        const nexa::VLong value(n);
        nexa::VRefPtr<nexa::VSQLResult> result;
        VString message;
        const nexa::VError err = connection->Execute(VString(step.sql), {{VString("n"), &value}}, result, message);
        const nexa::sLONG8 answer = err == nexa::VE_OK && result ? result->GetInteger(0, 0) : 0;
        if (err != step.error || answer != step.factor * n)
          problems[which].push_back(std::string(step.sql) + " with " + std::to_string(n) + ": " +
                                    std::to_string(answer) + " " + message.ToUTF8());
      }
    }
    if (!connection) problems[which].push_back("not logged in");
    --running;
  };
  std::thread a(client, 0), b(client, 1);
  while (running > 0) Pump();
  a.join();
  b.join();
  for (const auto& seen : problems) {
    EXPECT_TRUE(seen.empty()) << seen.size() << " wrong, the first: " << seen.front();
  }
}

TEST_F(MethodRequestTest, AnOutsideClientsWritesRunTheTriggerInItsSessionsProcessAsItsUser) {
  // As in the application, a process of its own is left: only the session's end ends its process.
  KeepBridgeProcess();
  db.Run("<>vProcesses:=0");
  ASSERT_EQ(db.Run("Create record([Invoice])\r[Invoice]number:=4\r[Invoice]total:=1\rSave record([Invoice])\r"
                   "Create record([Invoice])\r[Invoice]number:=13\r[Invoice]total:=1\rSave record([Invoice])"),
            0);
  const nexa::sLONG port = StartServer();
  std::unique_ptr<nexa::CSQLQzConnection> connection;
  OnThread([&] { connection = ConnectLoopback(port); });
  ASSERT_TRUE(connection);
  const nexa::VError refused7 = MakeQzError(7);
  const nexa::VError refused9 = MakeQzError(9);
  struct Case {
    const char* sql;
    nexa::VError error;
    double event;
    double total4, total13;  // -1: no such invoice
  } cases[] = {
      {"UPDATE Invoice SET total = -3 WHERE number = 4", refused7, 2, 1, 1},
      {"UPDATE Invoice SET total = 5 WHERE number = 4", nexa::VE_OK, 2, 5, 1},
      // 4, first in record order, is written as 2 before 13 is refused: the statement undoes it.
      {"UPDATE Invoice SET total = total - 3", refused7, 2, 5, 1},
      {"DELETE FROM Invoice WHERE number = 13", refused9, 3, 5, 1},
      {"DELETE FROM Invoice WHERE number = 4", nexa::VE_OK, 3, -1, 1},
  };
  auto total = [&](int number) {
    // Unloaded again: a record current here is locked for the client.
    db.Run("Query([Invoice];[Invoice]number;=;" + std::to_string(number) +
           ")\rvFound:=Records in selection([Invoice])\rvTotal:=[Invoice]total\rUnload record([Invoice])");
    return db.Number("vFound") == 1 ? db.Number("vTotal") : -1;
  };
  for (const Case& c : cases) {
    db.Run("<>vEvent:=0\r<>vWho:=\"\"");
    nexa::VError err = 1;
    VString message;
    OnThread([&] {
      nexa::VRefPtr<nexa::VSQLResult> result;
      err = connection->Execute(VString(c.sql), {}, result, message);
    });
    EXPECT_EQ(err, c.error) << c.sql << ": " << message.ToUTF8();
    db.Run("vEvent:=<>vEvent\rvWho:=<>vWho");
    EXPECT_EQ(db.Number("vEvent"), c.event) << c.sql;
    // In the process of kind -24 that serves the session, as the user its login named.
    EXPECT_EQ(db.Text("vWho"), "Ann -24") << c.sql;
    // One process, kept for the whole session (a number alone would not tell: they are reused).
    db.Run("vProcesses:=<>vProcesses");
    EXPECT_EQ(db.Number("vProcesses"), 1) << c.sql;
    EXPECT_EQ(CountBridgeProcesses(), 1) << c.sql;
    EXPECT_EQ(total(4), c.total4) << c.sql;
    EXPECT_EQ(total(13), c.total13) << c.sql;
  }
  EXPECT_EQ(VCooperativeExecutor::Get().CountTasks(), 1);
  OnThread([&] { connection.reset(); });
  // Its session over, its process goes.
  for (int i = 0; i < 2000 && CountBridgeProcesses() > 0; ++i) Pump();
  EXPECT_EQ(CountBridgeProcesses(), 0);
  EXPECT_EQ(VCooperativeExecutor::Get().CountTasks(), 0);
}

TEST_F(MethodRequestTest, TheAuthenticationMethodRefusingAnOutsideClientsLoginRefusesItWith1109) {
  KeepBridgeProcess();  // so that the process the method ran in ends only when it is ended
  const nexa::sLONG port = StartServer();
  struct Case {
    const char *user, *password;
    nexa::VError error;
  } cases[] = {
      {"Bob", "right", MakeBridgeError(kBridgeErr_NotAuthenticated)},
      {"Ann", "secret", MakeBridgeError(kBridgeErr_NotAuthenticated)},  // the method decides, not the users
      {"Ann", "right", nexa::VE_OK},
  };
  for (const Case& c : cases) {
    nexa::VError err = 1;
    VString message;
    bool connected = false;
    OnThread([&] {
      connected = nexa::SQLQzConnector::Connect("127.0.0.1", port, true, gTrustFile, VString(c.user),
                                                VString(c.password), 30000, err, message) != nullptr;
    });
    EXPECT_EQ(connected, c.error == nexa::VE_OK) << c.user;
    EXPECT_EQ(err, c.error) << c.user << ": " << message.ToUTF8();
    // Accepted or refused, the process the method ran in is ended: retried logins pile up none.
    EXPECT_EQ(VCooperativeExecutor::Get().CountTasks(), 0) << c.user;
    for (int i = 0; i < 2000 && CountBridgeProcesses() > 0; ++i) Pump();
    EXPECT_EQ(CountBridgeProcesses(), 0) << c.user;
  }
}

TEST_F(MethodRequestTest, TheServersStopAndTheBridgesStopEndTheCooperativeTasks) {
  // As in the application, a process of its own is left: only the stop ends the context's process.
  KeepBridgeProcess();
  nexa::VRefPtr<nexa::CDBQzContext> engine = nexa::CDBQzManager::RetainManager()->NewContext();
  nexa::VRefPtr<nexa::CDBQzBaseContext> base = engine->RetainBaseContext(db.Engine());
  auto runInContextsProcess = [&] {
    nexa::VError err = 1;
    RunAuthenticationMethod(base.Get(), "Ann", "right", err, nullptr);
    EXPECT_EQ(err, nexa::VE_OK);
    EXPECT_EQ(VCooperativeExecutor::Get().CountTasks(), 1);
    for (int i = 0; i < 20; ++i) Pump();
    EXPECT_EQ(CountBridgeProcesses(), 1) << "the context's process waits for its next action";
  };
  struct Case {
    const char* stop;
    std::function<void()> run;
  } cases[] = {
      {"the server's stop", [&] {
         StartServer();
         runInContextsProcess();
         EXPECT_EQ(StopApplicationSQLServer(), nexa::VE_OK);
       }},
      {"the bridge's stop", [&] {
         runInContextsProcess();
         EXPECT_EQ(VComponentBridgeSQL::Get().Stop(), nexa::VE_OK);
       }},
  };
  for (const Case& c : cases) {
    c.run();
    EXPECT_EQ(VCooperativeExecutor::Get().CountTasks(), 0) << c.stop;
    // The process ends, and the next action for the context is served by a new one.
    for (int i = 0; i < 2000 && CountBridgeProcesses() > 0; ++i) Pump();
    EXPECT_EQ(CountBridgeProcesses(), 0) << c.stop;
  }
  runInContextsProcess();
  VComponentBridgeSQL::Get().EndCooperativeTask(base.Get());
  EXPECT_EQ(VCooperativeExecutor::Get().CountTasks(), 0);
  for (int i = 0; i < 2000 && CountBridgeProcesses() > 0; ++i) Pump();
  EXPECT_EQ(CountBridgeProcesses(), 0);
}

TEST_F(MethodRequestTest, TheHookMethodRunsInTheCurrentProcessWhenTheApplicationHasOne) {
  VComponentBridgeSQL& bridge = VComponentBridgeSQL::Get();
  db.Run("<>vHooked:=0");
  EXPECT_EQ(bridge.RunHookMethod(), nexa::VE_OK);
  db.Run("vHooked:=<>vHooked");
  EXPECT_EQ(db.Number("vHooked"), 1);
  EXPECT_EQ(bridge.RetainCoreObject().Get(), static_cast<nexa::VRefCountable*>(db.Database()));
  // From a thread that is no language process, nothing runs.
  nexa::VError err = nexa::VE_OK;
  std::thread([&] { err = bridge.RunHookMethod(); }).join();
  EXPECT_EQ(err, MakeBridgeError(kBridgeErr_NoContext));
  // An application without one: nothing to run, no error.
  DatabaseCommandRunner other{kCallsStructure, {{"methods/Twice.txt", "$0:=$1*2"}}};
  ASSERT_TRUE(other.IsOpen()) << other.Problems();
  bridge.SetHost(other.Database());
  EXPECT_EQ(bridge.RunHookMethod(), nexa::VE_OK);
  std::thread([&] { err = bridge.RunHookMethod(); }).join();
  EXPECT_EQ(err, MakeBridgeError(kBridgeErr_NoContext));
  bridge.SetHost(nullptr);
  EXPECT_EQ(bridge.RetainCoreObject().Get(), nullptr);
  bridge.SetHost(db.Database());
  SetCurrentTaskUser(fProcess);
  db.Run("vHooked:=<>vHooked");
  EXPECT_EQ(db.Number("vHooked"), 1);
}

}  // namespace
