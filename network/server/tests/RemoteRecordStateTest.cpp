// A client's table of the Shop, in this process, on the link to a real qzserver: records set
// aside there while a print reads others, and what happens when a request or its reply is lost
// or the server sets aside no more; the sets and named selections used after some of their
// records were deleted there, or kept here and not taken there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/base/taskuser.h"
#include "database/IQzRemoteEngine.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext_dbqz.h"
#include "database/VDatabaseServices.h"
#include "database/VDatabaseStartupParameters.h"
#include "database/VNamedSelection.h"
#include "database/VNamedSetOperations.h"
#include "database/VQzDatabase.h"
#include "database/tests/HostedDatabase.h"
#include "network/protocol/QzEngineRequests.h"
#include "network/protocol/QzNamedSetRequests.h"
#include "network/protocol/QzRequestIDs.h"
#include "network/server/tests/EngineRequestHelpers.h"
#include "network/server/tests/ServerProcess.h"
#include "network/transport/VQzRemoteClient.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VTask.h"
#include "platform/storex/CDBQzRecord.h"
#include "platform/storex/CDBQzSelection.h"
#include "platform/storex/tests/StorexTestSupport.h"
#include "reports/CQR_BuilderPlugin.h"
#include "reports/ReportFields.h"
#include "runtime/VErrorQz_generic.h"
#include "security/VSecurityItem.h"

namespace remote_record_state_test {

using namespace nexa;
using namespace engine_request_test;

enum InvoiceField : sLONG { kNumber = 1, kCustomer, kTotal, kStatus };

// The client's link to the server, where one request of a record state action can be lost on
// its way there or its reply on the way back, the session going on.
class LossyLink : public IQzRemoteEngine {
 public:
  enum Loss { kNone, kRequest, kReply };
  explicit LossyLink(VQzRemoteClient* client) : fClient(client) {}
  void LoseNext(sLONG action, Loss loss) {
    fAction = action;
    fLoss = loss;
  }
  // The next request of the id is lost on its way there.
  void LoseNextRequest(sWORD id) { fLostRequest = id; }
  int Count(sWORD id) const { return fCounts.contains(id) ? fCounts.at(id) : 0; }
  // The link then stands for a server of engine version 1: a request that came later ends the
  // session there (-50), and nothing gets through afterwards.
  void ActAsFirstVersion() { fFirstVersion = true; }
  bool HasEnded() const { return fEnded; }

  sLONG GetServerEngineVersion() const override { return fFirstVersion ? 1 : fClient->GetServerEngineVersion(); }

  VError Request(sWORD id, const std::function<void(VStream*)>& write, const std::function<void(VStream*)>& read,
                 sWORD* outStatus) override {
    ++fCounts[id];
    if (fFirstVersion && (id == kQzEngine_TakeSelection || id == kQzRequest_RecordsNotInTable)) fEnded = true;
    if (fEnded) {
      if (outStatus) *outStatus = kQzReply_Unknown;
      return MakeQZRTError(kQzStatus_NoConnection);
    }
    Loss loss = kNone;
    if (id == kQzEngine_RecordState && fLoss != kNone && ActionOf(write) == fAction) std::swap(loss, fLoss);
    if (id == fLostRequest) {
      fLostRequest = 0;
      loss = kRequest;
    }
    if (loss == kRequest) {
      if (outStatus) *outStatus = 0;
      return MakeQZRTError(kQzStatus_NoConnection);
    }
    VError err = fClient->Request(id, write, loss == kReply ? nullptr : read, outStatus);
    if (loss != kReply) return err;
    if (outStatus) *outStatus = 0;
    return MakeQZRTError(kQzStatus_NoConnection);
  }

 private:
  static sLONG ActionOf(const std::function<void(VStream*)>& write) {
    VPtrStream body;
    body.OpenWriting();
    write(&body);
    body.CloseWriting();
    body.OpenReading();
    body.GetLong();
    return body.GetLong();
  }
  VQzRemoteClient* fClient;
  sLONG fAction = 0;
  Loss fLoss = kNone;
  sWORD fLostRequest = 0;
  std::map<sWORD, int> fCounts;
  bool fFirstVersion = false;
  bool fEnded = false;
};

LossyLink* sLink = nullptr;

IQzRemoteEngine* OpenLink(VQzDatabase&) {
  sLink->Retain();
  return sLink;
}

class RemoteTables : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    sServer = new ServerProcess();
    ASSERT_TRUE(sServer->Start("remote-tables", {"--no-tls"})) << sServer->GetLog();
  }
  static void TearDownTestSuite() {
    EXPECT_EQ(sServer->Stop(), 0);
    delete sServer;
    sServer = nullptr;
  }

  void SetUp() override {
    std::string error;
    const std::string address = sServer->GetAddress(false);
    ASSERT_EQ(ada.Open(address, "", "Ada", QzLoginSecret("lovelace"), "Remote tables", error),
              0)
        << error;
    ASSERT_EQ(bruno.Open(address, "", "Bruno", QzLoginSecret("keller"), "Watcher", error), 0)
        << error;
    // The structure the server serves, opened here as a client opens it: its records are there.
    const std::string structure = dir.File("Shop.QZB");
    const std::string build = std::string(QZ_BINARY_DIR "/bin/qzbuild '" QZ_SOURCE_DIR "/examples/clientserver' '") +
                              structure + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(build.c_str()), 0);
    engine = storex_test::OpenBase(structure);
    ASSERT_TRUE(engine);
    ASSERT_EQ(engine->CreateDataFile(dir.File("Shop.QZD")), VE_OK);
    engine->SetRemote(true);
    link = VRefPtr<LossyLink>::Adopt(new LossyLink(&ada));
    sLink = link.Get();
    GetDatabaseServices().openRemoteEngine = &OpenLink;
    ASSERT_NO_FATAL_FAILURE(hosted_database::OpenHostedDatabase(engine.Get(), parameters, database, process, true));
    base = VRefPtr<VDBBaseContext>(process->GetBaseContext());
    invoice = dynamic_cast<VDBTableContext_dbqz_Table_remote*>(base ? base->GetTableContextByNumber(1, true) : nullptr);
    ASSERT_NE(invoice, nullptr);
    invoice->SelectAllRecords(kLoad_PositionOnly);
    ASSERT_GT(invoice->GetSelectionCount(), 0);
  }

  void TearDown() override {
    invoice = nullptr;
    base = nullptr;
    hosted_database::CloseHostedDatabase(database, process);
    GetDatabaseServices().openRemoteEngine = nullptr;
    sLink = nullptr;
    link = nullptr;
    if (engine) engine->Close();
    VTask::GetCurrent()->FlushErrors();
  }

  // The first invoice of the selection, loaded here for a change, its status changed.
  void LoadAndChange(const char* status) {
    ASSERT_TRUE(invoice->GotoSelectedRecord(0, 0));
    ASSERT_FALSE(invoice->IsCurrentRecordReadOnly());
    ASSERT_EQ(invoice->GetCurrentEngineRecord()->SetFieldValue(kStatus, storex_test::Str(status)), VE_OK);
  }

  std::string Shown(sLONG field) const {
    const DBQzValue* value = invoice->GetCurrentEngineRecord()->GetFieldValue(field);
    return value ? value->GetText().ToUTF8() : "?";
  }

  // Whether Bruno meets the first invoice locked (-1: it could not be loaded).
  sLONG LockedForBruno() {
    bruno.Request(kQzEngine_AllRecords, [&](VStream* s) { s->PutLong(1); }, nullptr);
    sLONG locked = -1;
    std::string holder;
    const sWORD status = LoadFirst(bruno, 1, locked, holder);
    bruno.Request(kQzEngine_Unload, [&](VStream* s) { s->PutLong(1); }, nullptr);
    return status == 0 ? locked : -1;
  }

  static bool TaskHasError(sWORD code) {
    if (VErrorContext* context = VTask::GetCurrent()->GetErrorContext(false))
      for (sLONG i = 0; i < context->GetErrorCount(); ++i)
        if (context->GetErrorAt(i)->GetError() == MakeQzError(code)) return true;
    return false;
  }

  // What Bruno reads in the field of the first invoice of all.
  std::string ReadByBruno(sLONG field) {
    bruno.Request(kQzEngine_AllRecords, [&](VStream* s) { s->PutLong(1); }, nullptr);
    return LoadedText(bruno, 1, 0, field);
  }

  struct KeptUse {
    const char* what;
    std::function<sWORD()> use;
    std::vector<sLONG> selected;  // a set's in the order of record numbers
  };
  // A set and a named selection kept here, of the selection's third and second records with the
  // second current, and their uses; the selection before them in outBefore.
  std::vector<KeptUse> KeepTwoHere(bool cut, bool load, std::vector<sLONG>& outBefore) {
    VDBLanguageContext* language = process->GetLanguageContext();
    outBefore = invoice->GetCurrentSelection()->GetRecords();
    if (!language || outBefore.size() < 3) return {};
    const std::vector<sLONG> some{outBefore[2], outBefore[1]};
    VRefPtr<CDBQzSelection> selection = CDBQzSelection::New(1, 1);
    selection->Assign(std::vector<sLONG>(some));
    if (StoreSelectionAsNamedSet(language, VString("$some"), 1, selection.Get(), outBefore[1], 1) != 0 ||
        StoreSelectionAsNamedSelection(language, VString("$kept"), 1, selection.Get(), 1, cut) != 0)
      return {};
    return {
        {"set", [=] { return UseNamedSet(language, VString("$some"), load, nullptr, nullptr); },
         {outBefore[1], outBefore[2]}},
        {cut ? "cut named selection" : "named selection",
         [=] { return UseNamedSelection(language, VString("$kept"), load); }, some},
    };
  }

  static ServerProcess* sServer;
  VQzRemoteClient ada, bruno;
  storex_test::TempDir dir;
  VRefPtr<CDBQzBase> engine;
  VRefPtr<LossyLink> link;
  VRefPtr<VDatabaseStartupParameters> parameters;
  VRefPtr<VQzDatabase_application_impl> database;
  std::unique_ptr<taskuser> process;
  VRefPtr<VDBBaseContext> base;
  VDBTableContext_dbqz_Table_remote* invoice = nullptr;
};
ServerProcess* RemoteTables::sServer = nullptr;

// A give-back the server never received, or whose reply was lost: the record stays on screen
// read-only, a save refuses it at once, and the server keeps no lock for it. The two stacks are
// in step again afterwards.
TEST_F(RemoteTables, ALostGiveBackLeavesTheRecordReadOnlyAndNoLockOnTheServer) {
  for (LossyLink::Loss loss : {LossyLink::kRequest, LossyLink::kReply}) {
    SCOPED_TRACE(loss == LossyLink::kRequest ? "request lost" : "reply lost");
    LoadAndChange("typed");
    ASSERT_TRUE(invoice->SaveRecordState());
    EXPECT_EQ(LockedForBruno(), 1);
    link->LoseNext(kQzRecordState_GiveBack, loss);
    EXPECT_FALSE(invoice->RestoreRecordState());
    EXPECT_EQ(invoice->CountRecordStates(), 0u);
    ASSERT_TRUE(invoice->HasCurrentRecord());
    EXPECT_TRUE(invoice->IsCurrentRecordReadOnly());
    EXPECT_EQ(Shown(kStatus), "typed");
    const int saves = link->Count(kQzEngine_SaveFields);
    VTask::GetCurrent()->FlushErrors();
    EXPECT_FALSE(invoice->SaveCurrentRecord(1));
    EXPECT_EQ(link->Count(kQzEngine_SaveFields), saves);
    EXPECT_TRUE(TaskHasError(kQzEngineStatus_SaveFailed));
    EXPECT_EQ(LockedForBruno(), 0) << "the server keeps no lock while the record is still shown";
    invoice->UnloadRecord(false);
    EXPECT_EQ(LockedForBruno(), 0);

    LoadAndChange("typed");
    ASSERT_TRUE(invoice->SaveRecordState());
    ASSERT_TRUE(invoice->RestoreRecordState());
    EXPECT_FALSE(invoice->IsCurrentRecordReadOnly());
    invoice->UnloadRecord(false);
    VTask::GetCurrent()->FlushErrors();
  }
}

// A drop lost on its way or coming back: the entry is gone on both sides, its lock with it, and
// the server serves the table's next set-aside.
TEST_F(RemoteTables, ALostDropLeavesNoEntryOnTheServer) {
  for (LossyLink::Loss loss : {LossyLink::kRequest, LossyLink::kReply}) {
    SCOPED_TRACE(loss == LossyLink::kRequest ? "request lost" : "reply lost");
    ASSERT_TRUE(invoice->GotoSelectedRecord(0, 0));
    ASSERT_TRUE(invoice->SaveRecordState());
    link->LoseNext(kQzRecordState_Drop, loss);
    EXPECT_FALSE(invoice->DropRecordState());
    EXPECT_EQ(invoice->CountRecordStates(), 0u);
    EXPECT_EQ(LockedForBruno(), 0);
    ASSERT_TRUE(invoice->GotoSelectedRecord(0, 0));
    EXPECT_TRUE(invoice->SaveRecordState());
    EXPECT_TRUE(invoice->RestoreRecordState());
    EXPECT_FALSE(invoice->IsCurrentRecordReadOnly());
    invoice->UnloadRecord(false);
    VTask::GetCurrent()->FlushErrors();
  }
}

// A set-aside whose reply was lost was done on the server: it is given back there at once, so
// the record loaded here is still the one the server saves.
TEST_F(RemoteTables, ASetAsideWhoseReplyWasLostIsUndoneOnTheServer) {
  const std::string before = ReadByBruno(kStatus);
  LoadAndChange("kept");
  link->LoseNext(kQzRecordState_SetAside, LossyLink::kReply);
  EXPECT_FALSE(invoice->SaveRecordState());
  EXPECT_EQ(invoice->CountRecordStates(), 0u);
  EXPECT_FALSE(invoice->IsCurrentRecordReadOnly());
  EXPECT_TRUE(invoice->SaveCurrentRecord(1));
  EXPECT_EQ(ReadByBruno(kStatus), "kept");
  ASSERT_EQ(invoice->GetCurrentEngineRecord()->SetFieldValue(kStatus, storex_test::Str(before.c_str())), VE_OK);
  EXPECT_TRUE(invoice->SaveCurrentRecord(1));
  ASSERT_TRUE(invoice->SaveRecordState());
  EXPECT_TRUE(invoice->RestoreRecordState());
  invoice->UnloadRecord(false);
}

// The server sets aside no more than 32 records of a client: a report run while a record is
// entered is refused, prints nothing, and the entry is still there to be saved.
TEST_F(RemoteTables, AReportIsRefusedWhenTheServerSetsAsideNoMoreAndTheEntryIsKept) {
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(invoice->SaveRecordState()) << i;
  ASSERT_TRUE(invoice->CreateRecord(0));
  VDBRecord* entered = invoice->GetCurrentRecord();
  CDBQzRecord* record = invoice->GetCurrentEngineRecord();
  ASSERT_EQ(record->SetFieldValue(kNumber, storex_test::Int(77)), VE_OK);
  ASSERT_EQ(record->SetFieldValue(kCustomer, storex_test::Str("Entered")), VE_OK);
  const std::string text = dir.File("Invoices.txt");
  CQR_BuilderPlugin report(invoice, CQR_BuilderPlugin::Options());
  EXPECT_FALSE(report.RunReport(VString("number"), CQR_BuilderPlugin::kToTextFile, text));
  EXPECT_EQ(report.GetError().ToUTF8(), ReportEntryRefusalText().ToUTF8());
  EXPECT_FALSE(std::filesystem::exists(text));
  EXPECT_TRUE(TaskHasError(kQzEngineStatus_BadRequest));
  EXPECT_EQ(invoice->CountRecordStates(), 32u);
  EXPECT_EQ(invoice->GetCurrentRecord(), entered);
  EXPECT_TRUE(invoice->IsCurrentRecordNew());
  EXPECT_EQ(Shown(kCustomer), "Entered");
  EXPECT_TRUE(invoice->SaveCurrentRecord(1));
  ASSERT_EQ(QueryEquals(bruno, 1, kNumber, 77), 1);
  EXPECT_EQ(LoadedText(bruno, 1, 0, kCustomer), "Entered");
  EXPECT_TRUE(invoice->DeleteCurrentRecord(1));
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(invoice->RestoreRecordState()) << i;
  EXPECT_FALSE(invoice->RestoreRecordState());
}

// A set and a named selection, kept in the session on the server or ("$") here, and the records
// the server's. Used after one of their records was deleted there, they select the others, the
// named selection in its order with its current record.
TEST_F(RemoteTables, ASetOrNamedSelectionUsedAfterADeletionOnTheServerLeavesOutThatRecord) {
  constexpr sLONG kCustomerTable = 4, kName = 1;
  auto* customer =
      dynamic_cast<VDBTableContext_dbqz_Table_remote*>(base->GetTableContextByNumber(kCustomerTable, true));
  ASSERT_NE(customer, nullptr);
  VDBLanguageContext* language = process->GetLanguageContext();
  ASSERT_NE(language, nullptr);
  for (const char* prefix : {"", "$"}) {
    SCOPED_TRACE(*prefix ? "kept here" : "kept on the server");
    const VString set((std::string(prefix) + "made").c_str()), named((std::string(prefix) + "backwards").c_str());
    std::vector<sLONG> made;
    for (const char* name : {"First kept", "Deleted", "Last kept"}) {
      ASSERT_TRUE(customer->CreateRecord(0));
      ASSERT_EQ(customer->GetCurrentEngineRecord()->SetFieldValue(kName, storex_test::Str(name)), VE_OK);
      ASSERT_TRUE(customer->SaveCurrentRecord(1));
      made.push_back(customer->GetLoadedRecordNumber());
      ASSERT_GE(made.back(), 0);
    }
    VRefPtr<CDBQzSelection> order = CDBQzSelection::New(kCustomerTable, 1);
    order->Assign({made[2], made[1], made[0]});
    ASSERT_EQ(StoreSelectionAsNamedSet(language, set, kCustomerTable, order.Get(), made[0], 2), 0);
    ASSERT_EQ(StoreSelectionAsNamedSelection(language, named, kCustomerTable, order.Get(), 2, false), 0);
    // The server loads by position in its selection.
    customer->SelectAllRecords(kLoad_PositionOnly);
    ASSERT_TRUE(customer->GotoRecordNumber(made[1], 0));
    ASSERT_TRUE(customer->DeleteCurrentRecord(0));

    sLONG table = 0, index = -1;
    ASSERT_EQ(UseNamedSet(language, set, true, &table, &index), 0);
    EXPECT_EQ(customer->GetCurrentSelection()->GetRecords(), (std::vector<sLONG>{made[0], made[2]}));
    EXPECT_EQ(customer->GetLoadedRecordNumber(), made[0]);
    ASSERT_EQ(UseNamedSelection(language, named, true), 0);
    EXPECT_EQ(customer->GetCurrentSelection()->GetRecords(), (std::vector<sLONG>{made[2], made[0]}));
    EXPECT_EQ(customer->GetLoadedRecordNumber(), made[0]);

    for (sLONG record : {made[0], made[2]}) {
      customer->SelectAllRecords(kLoad_PositionOnly);
      ASSERT_TRUE(customer->GotoRecordNumber(record, 0));
      EXPECT_TRUE(customer->DeleteCurrentRecord(0));
    }
    ClearNamedSet(language, set);
    ClearNamedSelection(language, named);
  }
}

// A set or a cut named selection kept here whose records the server did not take (the request
// was lost): the use fails, both sides keep the selection they had, and the cut one its name.
// Used again, each selects its records on both sides and loads its own record.
TEST_F(RemoteTables, ASelectionKeptHereThatTheServerDidNotTakeIsNotUsed) {
  std::vector<sLONG> before;
  const std::vector<KeptUse> cases = KeepTwoHere(true, true, before);
  ASSERT_EQ(cases.size(), 2u);
  for (const KeptUse& c : cases) {
    link->LoseNextRequest(kQzEngine_TakeSelection);
    EXPECT_EQ(c.use(), kSetErr_Memory) << c.what;
    EXPECT_EQ(invoice->GetCurrentSelection()->GetRecords(), before) << c.what;
    VTask::GetCurrent()->FlushErrors();
  }
  for (const KeptUse& c : cases) {
    invoice->SelectAllRecords(kLoad_PositionOnly);
    ASSERT_EQ(c.use(), 0) << c.what;
    EXPECT_EQ(invoice->GetCurrentSelection()->GetRecords(), c.selected) << c.what;
    EXPECT_EQ(invoice->GetLoadedRecordNumber(), before[1]) << c.what;
  }
}

// The names the session on the server lists, sets or named selections.
std::vector<std::string> ServerNames(IQzRemoteEngine& link, bool sets) {
  std::vector<std::string> names;
  sWORD status = 0;
  EXPECT_EQ(link.Request(
                sets ? kQzRequest_ListSets : kQzRequest_ListNamedSelections, nullptr,
                [&](VStream* in) {
                  in->GetLong();
                  for (VString name; in->GetString(name) == VE_OK && !name.IsEmpty();) names.push_back(name.ToUTF8());
                },
                &status),
            VE_OK);
  return names;
}

// The program run on its own copy of the structure against a server: its application database
// is a local one over the remote engine. Its "$" sets and named selections are kept here, the
// others in the session on the server, and each name reads back as the user wrote it.
TEST_F(RemoteTables, TheClientOnItsOwnStructureKeepsItsDollarSetsAndNamedSelections) {
  invoice = nullptr;
  base = nullptr;
  hosted_database::CloseHostedDatabase(database, process);
  ASSERT_NO_FATAL_FAILURE(hosted_database::OpenHostedDatabase(engine.Get(), parameters, database, process, false));
  ASSERT_FALSE(database->IsRemote());
  VDBLanguageContext* language = process->GetLanguageContext();
  ASSERT_NE(language, nullptr);
  base = VRefPtr<VDBBaseContext>(process->GetBaseContext());
  invoice = dynamic_cast<VDBTableContext_dbqz_Table_remote*>(base->GetTableContextByNumber(1, true));
  ASSERT_NE(invoice, nullptr);
  invoice->SelectAllRecords(kLoad_PositionOnly);
  const std::vector<sLONG> all = invoice->GetCurrentSelection()->GetRecords();
  ASSERT_FALSE(all.empty());

  struct Case {
    const char* name;
    sLONG kind;
    const char* bare;
    bool onServer;
  };
  const Case cases[] = {
      {"$Every", kSetKind_ClientLocal, "Every", false},
      {"Big", kSetKind_Process, "Big", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool sets : {true, false}) {
      const VString name(c.name);
      VString bare, shown;
      const sLONG kind = sets ? ParseSetName(language, name, bare) : ParseSelectionName(language, name, bare);
      EXPECT_EQ(kind, c.kind);
      EXPECT_EQ(bare.ToUTF8(), c.bare);
      if (sets) {
        BuildSetName(kind, bare, shown);
        ASSERT_EQ(StoreSelectionAsNamedSet(language, name, 1, invoice->GetCurrentSelection(), all[0], 0), 0);
      } else {
        BuildSelectionName(kind, bare, shown);
        ASSERT_EQ(StoreSelectionAsNamedSelection(language, name, 1, invoice->GetCurrentSelection(), 0, false), 0);
      }
      EXPECT_EQ(shown.ToUTF8(), c.name);
      const std::vector<std::string> listed = ServerNames(*link, sets);
      EXPECT_EQ(std::count(listed.begin(), listed.end(), std::string(c.name)), c.onServer ? 1 : 0) << sets;
      const bool here = sets ? bool(FindNamedSet(language, kind, bare)) : bool(FindNamedSelection(language, kind, bare));
      EXPECT_EQ(here, !c.onServer) << sets;
    }
  }
  // The tables' own set keeps its name; a named selection of that name is a "$" one.
  for (const bool sets : {true, false}) {
    VString shown;
    if (sets)
      BuildSetName(kSetKind_ClientLocal, VString("UserSet"), shown);
    else
      BuildSelectionName(kSetKind_ClientLocal, VString("UserSet"), shown);
    EXPECT_EQ(shown.ToUTF8(), sets ? "UserSet" : "$UserSet");
  }
}

// A server of the first engine version knows neither the request that gives its table a
// selection made here nor the one that tells the records its table lacks, and ends the session
// on either. A client told so at the handshake does without them: a set and a named selection
// kept here are used on this side, and the session goes on.
TEST_F(RemoteTables, ASelectionKeptHereIsUsedWithoutTheRequestsAFirstVersionServerLacks) {
  EXPECT_EQ(ada.GetServerEngineVersion(), kQzEngineVersion);
  std::vector<sLONG> before;
  const std::vector<KeptUse> cases = KeepTwoHere(false, false, before);
  ASSERT_EQ(cases.size(), 2u);
  link->ActAsFirstVersion();
  for (const KeptUse& c : cases) {
    invoice->SelectAllRecords(kLoad_PositionOnly);
    EXPECT_EQ(c.use(), 0) << c.what;
    EXPECT_EQ(invoice->GetCurrentSelection()->GetRecords(), c.selected) << c.what;
    EXPECT_FALSE(link->HasEnded()) << c.what;
  }
  EXPECT_EQ(link->Count(kQzEngine_TakeSelection), 0);
  EXPECT_EQ(link->Count(kQzRequest_RecordsNotInTable), 0);
  EXPECT_EQ(invoice->CountRecordsInTable(), sLONG(before.size()));
}

}  // namespace remote_record_state_test
