// Methods asked by threads that are no language process, as the SQL server's are: the Component
// Bridge Process runs requests by name in queue order, a database method runs in the language
// process of its engine context, and each refusal has its own 'brdg' error. The test's thread is
// the application's main task, which runs the scheduler while the asking thread waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/base/LanguageProcessTable.h"
#include "app/base/taskuser.h"
#include "app/process/QzLanguageProcess.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "database/BridgeErrors.h"
#include "database/VCooperativeExecutor.h"
#include "database/VCooperativeMessage.h"
#include "database/VMethodRequest.h"
#include "database/VQzDatabase.h"
#include "platform/components/sqls/VSQLResult.h"
#include "platform/components/sqls/VSQLServer.h"
#include "language/interpreter/QzProcessLanguage.h"
#include "language/interpreter/VQzTokens.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VString.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzContext.h"
#include "platform/storex/CDBQzManager.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzScheduler.h"
#include "security/VSecurityManager.h"
#include "sql/VComponentBridgeSQL.h"

namespace {

using nexa::VString;

const char* kCallsStructure = R"(<?xml version="1.0" encoding="UTF-8"?>
<base name="Calls" uuid="5A1E0C0DE0000000000000000000CA11">
  <table name="Log"><field name="text" type="10" limiting_length="40"/></table>
</base>)";

const std::map<std::string, std::string> kCallsSources = {
    {"methods/Add.txt", "//%attributes = {\"publishedWeb\":true}\r$0:=$1+$2"},
    {"methods/Mark.txt",
     "//%attributes = {\"publishedWeb\":true}\rCreate record([Log])\r[Log]text:=$1\rSave record([Log])\r$0:=1"},
    {"methods/Hidden.txt", "$0:=5"},
    {"methods/Twice.txt", "//%attributes = {\"publishedSql\":true}\r$0:=$1*2"},
    {"methods/WhoAmI.txt",
     "//%attributes = {\"publishedSql\":true}\rProcess properties(Current process;$name;$state;$time;$visible;$id;$kind)\r"
     "$0:=Current user+\" \"+String($kind)"},
    {"database-methods/onSqlAuthentication.txt", "$0:=($1=\"Ann\") & ($2=\"right\")"},
    {"users.xml", "<users><user name=\"Ann\" password=\"secret\"/></users>"},
    {"native-methods.txt", "C_SET_TABLE\n"},
};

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
    std::atomic<bool> done{false};
    std::thread thread([&] {
      work();
      done = true;
    });
    while (!done) Pump();
    thread.join();
  }
  double LogCount() {
    db.Run("vCount:=Records in table([Log])");
    return db.Number("vCount");
  }

  DatabaseCommandRunner db{kCallsStructure, kCallsSources};
  taskuser* fProcess = nullptr;
};

std::vector<const nexa::VValue*> ValuePointers(const std::vector<std::unique_ptr<nexa::VValue>>& owned) {
  std::vector<const nexa::VValue*> out;
  for (const auto& v : owned) out.push_back(v.get());
  return out;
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
  // A process of the application's, so that the bridge's does not end between the requests.
  static std::atomic<bool> keep;
  keep = true;
  CreateLanguageProcess(
      [](taskuser*) {
        while (keep) VQzScheduler::Get()->WaitForEvent(1);
      },
      VString("keeper"), kProcessKind, 0, 0);
  std::thread one([&] { RunQueuedMethodRequest(&first); });
  // The process is started for the first; the second is queued behind it.
  while (GetComponentBridgeProcessNumber() == kNoComponentBridgeProcess && !first.IsDone()) Pump();
  const nexa::sLONG process = GetComponentBridgeProcessNumber();
  while (VMethodRequestQueue::Get().Count() < 1 && !first.IsDone()) std::this_thread::yield();
  std::thread two([&] { RunQueuedMethodRequest(&second); });
  while (VMethodRequestQueue::Get().Count() < 2 && !first.IsDone()) std::this_thread::yield();
  EXPECT_EQ(GetComponentBridgeProcessNumber(), process);
  while (!first.IsDone() || !second.IsDone()) Pump();
  one.join();
  two.join();
  keep = false;
  EXPECT_EQ(first.GetError(), nexa::VE_OK);
  EXPECT_EQ(second.GetError(), nexa::VE_OK);
  nexa::sLONG bridges = 0;
  for (nexa::sWORD i = 0; i < LanguageProcessTable::Get().GetCount(); ++i)
    if (LanguageProcessTable::Get().GetAt(i)->GetKind() == kComponentBridgeProcessKind) ++bridges;
  EXPECT_LE(bridges, 1);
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
    std::vector<std::unique_ptr<nexa::VValue>> owned;
    owned.emplace_back(new VString(c.user));
    owned.emplace_back(new VString(c.password));
    owned.emplace_back(new VString("127.0.0.1"));
    const std::vector<const nexa::VValue*> parameters = ValuePointers(owned);
    nexa::VError err = 1;
    nexa::sLONG user = -5;
    OnThread([&] {
      VComponentBridgeSQL::Get().ExecuteDatabaseMethod(VString(), base.Get(), 12, 1, &parameters, VString(), VString(),
                                                       0, err, &user);
    });
    EXPECT_EQ(err, c.error) << c.user;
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

}  // namespace
