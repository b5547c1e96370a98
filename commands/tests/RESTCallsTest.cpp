// The engine's REST calls from a thread that is no language process: the login check runs in a
// pooled web process, a method call in the process of the client's session, with the table's
// selection or record current; the test's thread is the main task, running the scheduler.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "app/base/LanguageProcessTable.h"
#include "app/base/taskuser.h"
#include "app/process/QzLanguageProcess.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "commands/tests/PumpedThread.h"
#include "database/VComponentBridgeDBQz.h"
#include "database/VDBBaseContext.h"
#include "database/VQzDatabase.h"
#include "design/VMethodList.h"
#include "language/interpreter/QzProcessLanguage.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VProgressIndicator.h"
#include "platform/fundus/VProgressManager.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzContext.h"
#include "platform/storex/CDBQzRecord.h"
#include "platform/storex/CDBQzSelection.h"
#include "platform/storex/CDBQzTable.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzScheduler.h"
#include "web/VQzWebSessionManager.h"
#include "web/VRESTProcessRunner.h"

namespace {

using nexa::VJSONArray;
using nexa::VJSONValue;
using nexa::VString;

const char* kRESTStructure = R"(<?xml version="1.0" encoding="UTF-8"?>
<base name="RestCalls" uuid="5A1E0C0DE0000000000000000000BE58">
  <table name="Item"><field name="name" type="10" limiting_length="20"/></table>
</base>)";

const std::map<std::string, std::string> kRESTSources = {
    {"database-methods/onRESTAuthentication.txt",
     "<>vChecks:=<>vChecks+1\r$0:=($1=\"api\") & ($2=\"key\") & Not($3)"},
    {"methods/Sum.txt", "Declare longint(vCalls)\rvCalls:=vCalls+1\r<>vCaller:=vCalls\r$0:=$1+$2"},
    {"methods/NameOf.txt", "$0:=[Item]name+\" of \"+String(Records in selection([Item]))"},
    {"methods/Items_named.txt", "//%attributes = {\"restScope\":3,\"restTable\":\"Item\"}\r$0:=$1"},
};

class RESTCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.IsOpen()) << db.Problems();
    fProcess = GetCurrentTaskUser();
    InstallScheduler();
    SetLanguageProcessEndHook(ReleaseProcessLanguage);
    InstallRESTProcessRunner();
    db.Run("<>vChecks:=0\r<>vCaller:=0");
  }
  void TearDown() override {
    VComponentBridgeDBQz::SetRESTProcessRunner(nullptr);
    VQzWebSessionManager::Get().EndAllWebProcesses();
    for (int i = 0; i < 4000 && LanguageProcessTable::Get().GetCount() > 0; ++i) Pump();
    EXPECT_EQ(LanguageProcessTable::Get().GetCount(), 0);
    SetLanguageProcessEndHook(nullptr);
    UninstallScheduler();
    SetCurrentTaskUser(fProcess);
  }
  void Pump() {
    SchedulerRound(false, true);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    SetCurrentTaskUser(fProcess);
  }
  void OnThread(const std::function<void()>& work) {
    RunOnThreadWhilePumping(work, [this] { Pump(); });
  }
  nexa::VError Call(const char* method, VJSONArray* parameters, VJSONValue& result, nexa::CDBQzContext* context,
                    nexa::CDBQzSelection* selection = nullptr, nexa::CDBQzRecord* record = nullptr) {
    nexa::VError err = 1;
    nexa::VRefPtr<nexa::CDBQzTable> table;
    if (selection || record) table = db.Database()->GetEngineDatabase()->RetainTable(1);
    OnThread([&] {
      err = VComponentBridgeDBQz::Get().CallRESTMethod(VString(method), parameters, table.Get(), selection, record,
                                                       result, context);
    });
    return err;
  }

  DatabaseCommandRunner db{kRESTStructure, kRESTSources};
  taskuser* fProcess = nullptr;
};

TEST_F(RESTCallsTest, TheLoginIsCheckedByTheMethodInAPooledWebProcess) {
  struct Case {
    const char *user, *password;
    bool digest, accepted;
  } cases[] = {{"api", "key", false, true}, {"api", "key", true, false}, {"api", "nope", false, false},
               {"other", "key", false, false}};
  for (const Case& c : cases) {
    bool accepted = !c.accepted;
    OnThread([&] {
      accepted = VComponentBridgeDBQz::Get().AuthenticateRESTUser(VString(c.user), VString(c.password), VString("id"),
                                                                  VString("text"), c.digest);
    });
    EXPECT_EQ(accepted, c.accepted) << c.user << " " << c.password << " " << c.digest;
  }
  db.Run("vChecks:=<>vChecks");
  EXPECT_EQ(db.Number("vChecks"), 4) << "each login ran the method";
  // One pooled process served them all, and waits for the next.
  EXPECT_EQ(VQzWebSessionManager::Get().CountPooledProcesses(), 1);
  // Nothing to run the check in: refused.
  VComponentBridgeDBQz::SetRESTProcessRunner(nullptr);
  bool accepted = true;
  OnThread([&] {
    accepted = VComponentBridgeDBQz::Get().AuthenticateRESTUser(VString("api"), VString("key"), VString(), VString(),
                                                                false);
  });
  EXPECT_FALSE(accepted);
}

TEST_F(RESTCallsTest, AMethodCallRunsInTheProcessOfItsSessionWithJSONInAndOut) {
  auto session = nexa::CDBQzContext::New();
  auto* parameters = new VJSONArray();
  parameters->Push(VJSONValue(nexa::Real(2)));
  parameters->Push(VJSONValue(nexa::Real(40)));
  VJSONValue result;
  EXPECT_EQ(Call("Sum", parameters, result, session.Get()), nexa::VE_OK);
  ASSERT_TRUE(result.IsNumber());
  EXPECT_EQ(result.GetNumber(), 42);
  db.Run("vFirst:=<>vCaller");
  // The session's next call finds the same process; another session gets its own.
  EXPECT_EQ(Call("Sum", parameters, result, session.Get()), nexa::VE_OK);
  db.Run("vSecond:=<>vCaller");
  auto other = nexa::CDBQzContext::New();
  EXPECT_EQ(Call("Sum", parameters, result, other.Get()), nexa::VE_OK);
  db.Run("vThird:=<>vCaller");
  // A process of its own counts the calls it ran.
  EXPECT_EQ(db.Number("vFirst"), 1);
  EXPECT_EQ(db.Number("vSecond"), 2);
  EXPECT_EQ(db.Number("vThird"), 1);
  EXPECT_EQ(VQzWebSessionManager::Get().CountPooledProcesses(), 2);
  parameters->Release();
}

TEST_F(RESTCallsTest, TheSelectionWinsOverTheRecordAndErrorsLeaveNoResult) {
  db.Run("Create record([Item])\r[Item]name:=\"first\"\rSave record([Item])\r"
         "Create record([Item])\r[Item]name:=\"second\"\rSave record([Item])\r"
         "All records([Item])\rLast record([Item])\rvLast:=Record number([Item])\r"
         "First record([Item])\rvFirst:=Record number([Item])");
  auto session = nexa::CDBQzContext::New();
  nexa::CDBQzTable* table = db.Database()->GetEngineDatabase()->RetainTable(1).Get();
  ASSERT_NE(table, nullptr);
  nexa::VError loadErr = 0;
  nexa::VRefPtr<nexa::CDBQzRecord> second =
      table->LoadRecord(nexa::sLONG(db.Number("vLast")), false,
                       db.LanguageContext()->GetBaseContext()->GetEngineContext(), loadErr);
  ASSERT_TRUE(second) << loadErr;
  auto both = nexa::CDBQzSelection::New(1);
  both->Append(nexa::sLONG(db.Number("vFirst")));
  both->Append(nexa::sLONG(db.Number("vLast")));
  VJSONValue result;
  // With a selection, its first record is current, whatever record is given too.
  EXPECT_EQ(Call("NameOf", nullptr, result, session.Get(), both.Get(), second.Get()), nexa::VE_OK);
  EXPECT_EQ(result.IsString() ? result.GetString().ToUTF8() : "?", "first of 2");
  // With the record alone, it is the selection.
  EXPECT_EQ(Call("NameOf", nullptr, result, session.Get(), nullptr, second.Get()), nexa::VE_OK);
  EXPECT_EQ(result.IsString() ? result.GetString().ToUTF8() : "?", "second of 1");
  // An unknown method: its error, no result.
  result = VJSONValue(nexa::Real(1));
  nexa::VError err = Call("Nowhere", nullptr, result, session.Get());
  EXPECT_EQ(nexa::ErrorCode(err), -10508) << std::hex << err;
  EXPECT_TRUE(result.IsUndefined());
  // Nothing to run it in: no error, the result untouched.
  VComponentBridgeDBQz::SetRESTProcessRunner(nullptr);
  result = VJSONValue(nexa::Real(7));
  EXPECT_EQ(Call("Sum", nullptr, result, session.Get()), nexa::VE_OK);
  EXPECT_EQ(result.GetNumber(), 7);
}

TEST_F(RESTCallsTest, TheMethodsOfferedThroughRESTAreListedFromTheMainTask) {
  std::vector<nexa::PublicQzMethodInfo> list(3);
  nexa::sLONG8 result = -1;
  OnThread([&] { result = VComponentBridgeDBQz::Get().GetPublicMethods(list); });
  EXPECT_EQ(result, 0);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].methodName.ToUTF8(), "Items_named");
  EXPECT_EQ(list[0].tableName.ToUTF8(), "Item");
  EXPECT_EQ(list[0].methodKind, 3);
  // In the trash it is no longer offered.
  VMethodList* methods = db.Database()->GetMethodList();
  ASSERT_NE(methods, nullptr);
  const nexa::sLONG id = methods->FindIdByName(VString("Items_named"));
  nexa::uBYTE record[kMethodRecordSize];
  std::copy(methods->GetRecordById(id), methods->GetRecordById(id) + kMethodRecordSize, record);
  record[kMethodRecordTrashed] = 1;
  ASSERT_TRUE(methods->SetMethodRecord(id, record));
  OnThread([&] { result = VComponentBridgeDBQz::Get().GetPublicMethods(list); });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(list.empty());
}

TEST(EngineProgressIndicatorTest, SessionsAreTheActivityAndItsOperations) {
  std::unique_ptr<nexa::VProgressIndicator> progress(VComponentBridgeDBQz::Get().NewProgressIndicator());
  ASSERT_TRUE(progress);
  const size_t before = nexa::VProgressManager::GetAllProgressInfo().size();
  progress->BeginSession(100, VString("Compacting"));
  progress->BeginSession(0, VString("Table Item"));
  auto running = nexa::VProgressManager::GetAllProgressInfo();
  ASSERT_EQ(running.size(), before + 1);
  ASSERT_EQ(running.back().size(), 2u);
  EXPECT_EQ(running.back()[1].GetMessage().ToUTF8(), "Table Item");
  EXPECT_TRUE(progress->Progress(5));
  progress->EndSession();
  EXPECT_TRUE(progress->Progress(250));
  EXPECT_EQ(progress->GetValue(), 100) << "kept within the session's steps";
  EXPECT_EQ(nexa::VProgressManager::GetAllProgressInfo().back().size(), 1u);
  // The user's stop reaches the operation.
  ASSERT_TRUE(nexa::VProgressManager::UserAbort(nexa::VProgressManager::GetAllProgressInfo().back()[0].GetUUID()));
  EXPECT_FALSE(progress->Progress(60));
  progress.reset();  // an indicator dropped mid-session ends its activity
  EXPECT_EQ(nexa::VProgressManager::GetAllProgressInfo().size(), before);
}

}  // namespace
