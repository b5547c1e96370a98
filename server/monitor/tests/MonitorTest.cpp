#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/base/VQzLocalizationManager.h"
#include "network/protocol/QzRequestIDs.h"
#include "network/protocol/QzServiceRequestIDs.h"
#include "network/protocol/VQzRequest.h"
#include "network/server/QzServerServices.h"
#include "network/server/VQzServer.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VTaskMgr.h"
#include "runtime/QzProcessAPI.h"
#include "server/monitor/IQzMonitorDelegate.h"
#include "server/monitor/QzMonitorServices.h"
#include "server/monitor/QzMonitorRequests.h"
#include "server/monitor/VQzMonitor.h"
#include "server/monitor/VQzMonitorLocalDelegate.h"
#include "server/monitor/VQzMonitorRemoteDelegate.h"
#include "server/monitor/data/IQzMonitorSources.h"
#include "server/monitor/data/VMonitorLists.h"
#include "server/monitor/data/VQzServerDataController.h"
#include "server/monitor/tests/FakeMonitorDelegate.h"

using namespace nexa;

namespace {

using FakeDelegate = FakeMonitorDelegate;

class FakeHost : public IQzMonitorHost {
 public:
  bool remote = false;
  bool backup = false;
  std::string logPath;
  std::vector<LogFile> requestLog;
  mutable std::vector<std::vector<uBYTE>> sent;
  mutable FakeDelegate* delegate = nullptr;
  bool IsRemoteDatabase(VQzDatabase*) const override { return remote; }
  bool IsBackupInProgress(VQzDatabase*) const override { return backup; }
  VString GetMaintenanceLogPath(VQzDatabase*, sLONG) const override { return VString(logPath); }
  bool ListRequestLogFiles(VQzDatabase*, std::vector<LogFile>& out) const override {
    out = requestLog;
    return true;
  }
  sWORD SendMonitorRequest(VQzDatabase*, sWORD, VStream& body, VStream&) const override {
    auto& ptr = static_cast<VPtrStream&>(body);
    const uBYTE* data = static_cast<const uBYTE*>(ptr.GetDataPtr());
    sent.emplace_back(data, data + ptr.GetDataSize());
    return -1;
  }
  IQzMonitorDelegate* NewLocalDelegate(VQzMonitor*) const override {
    delegate = new FakeDelegate();
    delegate->Retain();  // the test keeps one
    return delegate;
  }
};

// A monitor attached to a database it serves, started on this task.
struct StartedMonitor {
  FakeHost host;
  int database = 0;
  VQzMonitor* monitor = nullptr;
  explicit StartedMonitor(bool remote = false) {
    host.remote = remote;
    VQzMonitor::InstallHost(&host);
    AttachMonitorToDatabase(reinterpret_cast<VQzDatabase*>(&database));
    monitor = VQzMonitor::Get();
    monitor->Step();
  }
  ~StartedMonitor() {
    ReleaseMonitor();
    if (host.delegate) host.delegate->Release();
    VQzMonitor::InstallHost(nullptr);
  }
};

VError LongAt(const std::vector<uBYTE>& bytes, size_t at) {
  sLONG value = 0;
  memcpy(&value, bytes.data() + at, 4);
  return value;
}

}  // namespace

TEST(Monitor, AutomaticInterval) {
  EXPECT_EQ(VQzMonitor::AutomaticIntervalFor(900), 1000);
  EXPECT_EQ(VQzMonitor::AutomaticIntervalFor(3000), 3000);
  EXPECT_EQ(VQzMonitor::AutomaticIntervalFor(4500), 5000);
  StartedMonitor started;
  started.monitor->SetUpdateInterval(-5);
  EXPECT_TRUE(started.monitor->IsAutomaticInterval());
  EXPECT_EQ(started.monitor->GetUpdateInterval(), 0);
  started.monitor->SetCleanupFrequency(0);
  EXPECT_EQ(started.monitor->GetCleanupFrequency(), 30);
}

TEST(Monitor, ViewersAndWatchers) {
  StartedMonitor started;
  VQzMonitor* monitor = started.monitor;
  ASSERT_TRUE(monitor->IsStarted());
  EXPECT_EQ(monitor->GetState(), VQzMonitor::kPaused);  // no viewer yet
  monitor->RegisterViewer(VUUID());
  EXPECT_TRUE(monitor->IsViewer(monitor->GetMonitorUUID()));
  EXPECT_EQ(monitor->GetState(), VQzMonitor::kActive);
  monitor->WatchKind(VUUID(), -1);
  EXPECT_TRUE(monitor->GetDataController()->IsCollectingUserDetails());
  EXPECT_TRUE(monitor->GetDataController()->IsCollectingProcessDetails());
  monitor->UnregisterViewer(VUUID());
  EXPECT_EQ(monitor->GetState(), VQzMonitor::kPaused);
  // Details go on being collected for 10 s after the last watcher left.
  EXPECT_TRUE(monitor->GetDataController()->IsCollectingProcessDetails());
}

TEST(Monitor, MaintenanceRefusedWhileABackupRuns) {
  StartedMonitor started;
  VQzMonitor* monitor = started.monitor;
  ASSERT_NE(started.host.delegate, nullptr);
  started.host.backup = true;
  EXPECT_EQ(monitor->ExecuteAction(9, kMonitorOwnActionID, nullptr, nullptr), kMonitorBackupRunning);
  started.host.backup = false;
  started.host.delegate->busy = true;
  started.host.delegate->code = 7;
  EXPECT_EQ(monitor->ExecuteAction(10, kMonitorOwnActionID, nullptr, nullptr), kMonitorVerifyRunning);
  EXPECT_TRUE(started.host.delegate->calls.empty());
  started.host.delegate->busy = false;
  EXPECT_EQ(monitor->ExecuteAction(7, kMonitorOwnActionID, nullptr, nullptr), VE_OK);
  EXPECT_EQ(started.host.delegate->calls, std::vector<std::string>{"verify"});
}

TEST(Monitor, LogQuestions) {
  StartedMonitor started;
  VQzMonitor* monitor = started.monitor;
  VRefPtr<VValueBag> out = VRefPtr<VValueBag>::Adopt(new VValueBag());
  started.host.logPath = "/no/such/folder/app_Verify_Log.xml";
  EXPECT_EQ(monitor->ExecuteAction(22, 1, nullptr, out.Get()), VE_FILE_NOT_FOUND);
  std::string path = testing::TempDir() + "monitor_Verify_Log.xml";
  std::ofstream(path) << "<log/>";
  started.host.logPath = path;
  EXPECT_EQ(monitor->ExecuteAction(22, 1, nullptr, nullptr), VE_UNIMPLEMENTED);
  ASSERT_EQ(monitor->ExecuteAction(22, 1, nullptr, out.Get()), VE_OK);
  VString name;
  sLONG8 size = 0;
  out->GetString(VString("fileName"), name);
  out->GetLong8(VString("dataFork"), size);
  EXPECT_EQ(name.ToUTF8(), "monitor_Verify_Log.xml");
  EXPECT_EQ(size, 6);
  std::filesystem::remove(path);

  started.host.requestLog = {{VString("a.txt"), VTime(), 1}, {VString("b.txt"), VTime(), 2}, {VString("c.txt"), VTime(), 3}};
  VRefPtr<VValueBag> list = VRefPtr<VValueBag>::Adopt(new VValueBag());
  ASSERT_EQ(monitor->ExecuteAction(28, 1, nullptr, list.Get()), VE_OK);
  sLONG count = 0;
  list->GetLong(VString("fileCount"), count);
  EXPECT_EQ(count, 3);
  for (int n = 1; n <= 3; ++n) {
    VString file;
    EXPECT_TRUE(list->GetString(VString(("fileName" + std::to_string(n)).c_str()), file)) << n;
  }
  EXPECT_EQ(list->GetAttributesCount(), 10);
}

TEST(Monitor, UnknownActionOnAndOffTheMonitorTask) {
  StartedMonitor started;
  VQzMonitor* monitor = started.monitor;
  EXPECT_EQ(monitor->ExecuteAction(40, 1, nullptr, nullptr), VE_UNIMPLEMENTED);
  VError elsewhere = -1;
  std::thread([&] { elsewhere = monitor->ExecuteAction(40, 1, nullptr, nullptr); }).join();
  EXPECT_EQ(elsewhere, VE_OK);
  // The queued action runs at the next step on the monitor task, and does nothing.
  monitor->RegisterViewer(VUUID());
  monitor->Step();
  EXPECT_TRUE(started.host.delegate->calls.empty());
  // A message queued from elsewhere reaches the delegate on the monitor task.
  std::thread([&] { monitor->ExecuteAction(30, 1, nullptr, nullptr); }).join();
  EXPECT_TRUE(started.host.delegate->calls.empty());
  monitor->Step();
  EXPECT_EQ(started.host.delegate->calls, std::vector<std::string>{"message"});
}

TEST(Monitor, IDsTextAndLogNames) {
  EXPECT_EQ(ParseMonitorIDs(VString("3 7 ")), (std::vector<sLONG>{3, 7}));
  EXPECT_TRUE(ParseMonitorIDs(VString("")).empty());
  for (const char* bad : {"../x", "..", "a/b", "a\\b", "", "c:x"}) EXPECT_FALSE(IsBareMonitorLogName(VString(bad))) << bad;
  EXPECT_TRUE(IsBareMonitorLogName(VString("Shop_Verify_Log.xml")));
}

TEST(MonitorRequests, CommandsOfARemoteMonitor) {
  StartedMonitor started(true);
  VQzMonitor* monitor = started.monitor;
  monitor->SetGraphDisplay(17, 3600000, 60000);
  ASSERT_EQ(started.host.sent.size(), 1u);
  const std::vector<uBYTE>& body = started.host.sent[0];
  ASSERT_EQ(body.size(), 24u);
  EXPECT_EQ(LongAt(body, 0), 21);
  EXPECT_EQ(LongAt(body, 4), kMonitorOwnActionID);
  EXPECT_EQ(LongAt(body, 8), 0);
  EXPECT_EQ(LongAt(body, 12), 17);
  EXPECT_EQ(LongAt(body, 16), 60000);  // the step before the length
  EXPECT_EQ(LongAt(body, 20), 3600000);
}

TEST(MonitorRequests, ServerWithoutMonitorAnswersNothing) {
  FakeHost host;
  VQzMonitor::InstallHost(&host);
  VPtrStream body;
  body.OpenWriting();
  body.PutLong(12);
  body.PutLong(-1);
  body.PutLong(0);
  body.CloseWriting();
  body.OpenReading();
  VPtrStream reply;
  reply.OpenWriting();
  EXPECT_EQ(HandleMonitorCommandRequest(&body, &reply, nullptr), VE_OK);
  reply.CloseWriting();
  EXPECT_EQ(reply.GetDataSize(), 0u);
  ReleaseMonitor();
  VQzMonitor::InstallHost(nullptr);
}

namespace {

// The server's answer to a client's compaction: allowed for one client only.
class RemoteCompactionCheck : public VQzMonitorLocalDelegate::Maintenance {
 public:
  VString allowed;
  std::vector<VString> asked;
  VError CheckRemoteCompaction(const VValueBag* bag) override {
    VString user;
    if (bag) bag->GetString(VString("RemoteUserUUID"), user);
    asked.push_back(user);
    return !allowed.IsEmpty() && user == allowed ? VE_OK : VE_UNIMPLEMENTED;
  }
};

// The body of request 85 with that sub-command and no bag, ready to be read.
void MonitorCommand(VPtrStream& body, sLONG subCommand) {
  body.OpenWriting();
  body.PutLong(subCommand);
  body.PutLong(0);
  body.PutLong(0);
  body.CloseWriting();
  body.OpenReading();
}

// Request 85 with that sub-command and no bag, from a session, answered into the reply.
void ReplyToMonitorCommand(VPtrStream& reply, sLONG subCommand, const VUUID* client) {
  VPtrStream body;
  MonitorCommand(body, subCommand);
  reply.OpenWriting();
  EXPECT_EQ(HandleMonitorCommandRequest(&body, &reply, client), VE_OK);
  reply.CloseWriting();
}

// Request 85 with that sub-command and no bag, from a session: the 64-bit error of the reply,
// which holds no output bag.
sLONG8 SendMonitorCommand(sLONG subCommand, const VUUID* client) {
  VPtrStream reply;
  ReplyToMonitorCommand(reply, subCommand, client);
  EXPECT_EQ(reply.GetDataSize(), 9u);  // the error and byte 0
  reply.OpenReading();
  return reply.GetLong8();
}

sLONG8 SendRemoteCompaction(const VUUID& client) { return SendMonitorCommand(9, &client); }

}  // namespace

TEST(MonitorRequests, RemoteActionsAreMarked) {
  StartedMonitor started;
  RemoteCompactionCheck check;
  VQzMonitorLocalDelegate::InstallMaintenance(&check);
  VUUID client(true), other(true);
  check.allowed = [&] {
    VString text;
    client.GetString(text);
    return text;
  }();
  // Another client, or no shutdown of its own: refused before anything is queued.
  EXPECT_EQ(SendRemoteCompaction(other), VE_UNIMPLEMENTED);
  EXPECT_TRUE(started.host.delegate->calls.empty());
  EXPECT_EQ(SendRemoteCompaction(client), VE_OK);
  EXPECT_EQ(started.host.delegate->calls, std::vector<std::string>{"compact remote"});
  ASSERT_EQ(check.asked.size(), 2u);
  EXPECT_EQ(check.asked[1], check.allowed);
  VQzMonitorLocalDelegate::InstallMaintenance(nullptr);
}

// A session's action runs on the monitor task; the session answers once it ran there, with its
// error: a failure never reaches the client as done. A monitor that stops first did not do it.
TEST(MonitorRequests, AnActionCarriedToTheMonitorTaskAnswersItsOutcome) {
  StartedMonitor started;
  VQzMonitor* monitor = started.monitor;
  const VUUID client(true);
  for (VError failure : {VE_OK, VE_FILE_NOT_FOUND}) {
    SCOPED_TRACE(ErrorCode(failure));
    started.host.delegate->failWith = failure;
    started.host.delegate->calls.clear();
    std::atomic<bool> answered{false};
    sLONG8 answer = -1;
    std::thread session([&] {
      answer = SendMonitorCommand(1, &client);
      answered = true;
    });
    for (int i = 0; i < 6000 && !answered; ++i) {
      monitor->Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    session.join();
    EXPECT_EQ(answer, failure);
    EXPECT_EQ(started.host.delegate->calls, std::vector<std::string>{"publish"});
  }
  // Queued, then the monitor stops before its next step.
  VQzMonitorActionTicket ticket;
  std::thread([&] { monitor->ExecuteAction(1, 1, nullptr, nullptr, &ticket); }).join();
  ASSERT_TRUE(ticket);
  EXPECT_FALSE(ticket->done);
  EXPECT_TRUE(monitor->Stop());
  EXPECT_TRUE(ticket->done);
  EXPECT_EQ(ticket->error.load(), VE_UNIMPLEMENTED);
}

namespace {

// Request 85 with that sub-command and no bag, from a session: the whole reply.
std::vector<uBYTE> MonitorReply(sLONG subCommand, const VUUID* client) {
  VPtrStream reply;
  ReplyToMonitorCommand(reply, subCommand, client);
  const uBYTE* data = static_cast<const uBYTE*>(reply.GetDataPtr());
  return std::vector<uBYTE>(data, data + reply.GetDataSize());
}

// What the answer to 12 tells a client of the maintenance it asked for: still to end, then each
// ended one as code and error; -1 for an answer of the three fields alone.
struct Outcomes {
  sLONG waiting = -1;
  std::vector<std::pair<sLONG, sLONG8>> ended;
};
Outcomes OutcomesOf(const std::vector<uBYTE>& reply) {
  Outcomes outcomes;
  if (reply.size() <= 13) return outcomes;
  VPtrStream in;
  in.OpenWriting();
  in.PutData(reply.data() + 13, VSize(reply.size() - 13));
  in.CloseWriting();
  in.OpenReading();
  outcomes.waiting = in.GetLong();
  const sLONG count = in.GetLong();
  for (sLONG i = 0; i < count; ++i) {
    const sLONG code = in.GetLong();
    outcomes.ended.emplace_back(code, in.GetLong8());
  }
  EXPECT_EQ(in.GetLastError(), VE_OK);
  return outcomes;
}

}  // namespace

// A verification asked from a client is answered as soon as it is accepted, before it runs: the
// session no longer waits for it. The client learns how it ended with its next question about the
// running maintenance, once; another client hears nothing of it. A refused one is answered at once.
TEST(MonitorRequests, MaintenanceIsAnsweredOnceAcceptedAndItsEndToldLater) {
  StartedMonitor started;
  VQzMonitor* monitor = started.monitor;
  started.host.delegate->failWith = VE_FILE_NOT_FOUND;
  const VUUID client(true), other(true);
  std::vector<uBYTE> answer;
  std::thread([&] { answer = MonitorReply(7, &client); }).join();
  ASSERT_EQ(answer.size(), 9u);
  EXPECT_EQ(LongAt(answer, 0), VE_OK);
  EXPECT_TRUE(started.host.delegate->calls.empty());
  Outcomes told = OutcomesOf(MonitorReply(12, &client));
  EXPECT_EQ(told.waiting, 1);
  EXPECT_TRUE(told.ended.empty());
  EXPECT_EQ(MonitorReply(12, &other).size(), 13u);
  monitor->Step();
  EXPECT_EQ(started.host.delegate->calls, std::vector<std::string>{"verify"});
  told = OutcomesOf(MonitorReply(12, &client));
  EXPECT_EQ(told.waiting, 0);
  EXPECT_EQ(told.ended, (std::vector<std::pair<sLONG, sLONG8>>{{7, VE_FILE_NOT_FOUND}}));
  EXPECT_EQ(MonitorReply(12, &client).size(), 13u);
  // During a backup: refused at once, nothing kept to tell.
  started.host.backup = true;
  std::thread([&] { answer = MonitorReply(9, &client); }).join();
  sLONG8 refused = 0;
  ASSERT_EQ(answer.size(), 9u);
  memcpy(&refused, answer.data(), 8);
  EXPECT_EQ(refused, kMonitorBackupRunning);
  EXPECT_EQ(MonitorReply(12, &client).size(), 13u);
  started.host.backup = false;
  // A client that asks without end keeps only its newest ones.
  for (size_t i = 0; i < VQzMonitor::kKeptOutcomesPerClient + 3; ++i)
    std::thread([&] { MonitorReply(8, &client); }).join();
  EXPECT_EQ(OutcomesOf(MonitorReply(12, &client)).waiting, sLONG(VQzMonitor::kKeptOutcomesPerClient));
}

namespace {

// A server whose answers to request 85 are given in order.
class AnsweringHost : public IQzMonitorHost {
 public:
  mutable std::deque<std::vector<uBYTE>> answers;
  mutable std::vector<sLONG> asked;  // the sub-commands sent
  bool IsRemoteDatabase(VQzDatabase*) const override { return true; }
  sWORD SendMonitorRequest(VQzDatabase*, sWORD id, VStream& body, VStream& reply) const override {
    auto& ptr = static_cast<VPtrStream&>(body);
    sLONG subCommand = 0;
    memcpy(&subCommand, ptr.GetDataPtr(), 4);
    if (id != 85 || answers.empty()) return -1;
    asked.push_back(subCommand);
    reply.OpenWriting();
    reply.PutData(answers.front().data(), VSize(answers.front().size()));
    reply.CloseWriting();
    answers.pop_front();
    return 0;
  }
};

// An answer to 12 that nothing runs, followed by what the server tells of this client's
// maintenance: still to end, the count of ended ones and each (code, error).
std::vector<uBYTE> NothingRuns(std::vector<sLONG> tail, std::vector<std::pair<sLONG, sLONG8>> ended = {}) {
  VPtrStream out;
  out.OpenWriting();
  out.PutLong8(0);
  out.PutByte(0);
  out.PutLong(0);
  for (sLONG value : tail) out.PutLong(value);
  for (const auto& [code, error] : ended) {
    out.PutLong(code);
    out.PutLong8(error);
  }
  out.CloseWriting();
  const uBYTE* data = static_cast<const uBYTE*>(out.GetDataPtr());
  return std::vector<uBYTE>(data, data + out.GetDataSize());
}

}  // namespace

// The client's side: once the server accepted a verification, the client asks what runs until the
// server says none of its maintenance is left, and hands on how each ended; a count the answer
// cannot hold gives nothing.
TEST(MonitorRequests, TheClientAsksHowItsAcceptedMaintenanceEnded) {
  AnsweringHost host;
  VQzMonitor::InstallHost(&host);
  auto delegate = VRefPtr<VQzMonitorRemoteDelegate>::Adopt(new VQzMonitorRemoteDelegate(VQzMonitor::Get()));
  const sLONG8 failure = MakeVError(MakeOsType('n', 'e', 'x', 'a'), 600);
  std::vector<QzEndedMonitorAction> ended;
  delegate->TakeEndedActions(ended);
  EXPECT_TRUE(host.asked.empty());  // nothing accepted, nothing asked
  // Accepted (error 0, no bag), then still to end, then ended.
  host.answers = {std::vector<uBYTE>(9, 0), NothingRuns({1, 0}), NothingRuns({0, 1}, {{7, failure}})};
  delegate->VerifyRecords(nullptr);
  delegate->TakeEndedActions(ended);
  EXPECT_TRUE(ended.empty());
  delegate->TakeEndedActions(ended);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].code, 7);
  EXPECT_EQ(sLONG8(ended[0].error), failure);
  delegate->TakeEndedActions(ended);
  EXPECT_EQ(host.asked, (std::vector<sLONG>{7, 12, 12}));
  // A count of 2^31 - 1 the answer cannot hold: nothing taken, and nothing asked any more.
  ended.clear();
  host.answers = {std::vector<uBYTE>(9, 0), NothingRuns({0, 2147483647}, {{7, failure}})};
  delegate->VerifyRecords(nullptr);
  delegate->TakeEndedActions(ended);
  EXPECT_TRUE(ended.empty());
  delegate->TakeEndedActions(ended);
  EXPECT_EQ(host.asked.size(), 5u);
  delegate = nullptr;
  ReleaseMonitor();
  VQzMonitor::InstallHost(nullptr);
}

// An action answered as not performed because the monitor had stopped is not left queued, to run
// unasked once a monitor starts again.
TEST(MonitorRequests, AnActionRefusedByAStoppedMonitorDoesNotRunWhenItStartsAgain) {
  StartedMonitor started;
  VQzMonitor* monitor = started.monitor;
  ASSERT_TRUE(monitor->Stop());
  VError answer = VE_OK;
  std::thread([&] { answer = monitor->ExecuteActionAndWait(1, 1, nullptr, nullptr, 60000); }).join();
  EXPECT_EQ(answer, VE_UNIMPLEMENTED);
  started.host.delegate->Release();
  started.host.delegate = nullptr;
  AttachMonitorToDatabase(reinterpret_cast<VQzDatabase*>(&started.database));
  for (int i = 0; i < 3; ++i) monitor->Step();
  ASSERT_TRUE(monitor->IsStarted());
  ASSERT_NE(started.host.delegate, nullptr);
  EXPECT_TRUE(started.host.delegate->calls.empty());
}

// A client's request log is brought to the client: the server's screen opens nothing for it.
TEST(MonitorRequests, ARemoteRequestLogRevealsNothingAtTheServer) {
  StartedMonitor started;
  VQzMonitor* monitor = started.monitor;
  const VUUID client(true);
  EXPECT_EQ(SendMonitorCommand(27, &client), VE_OK);
  EXPECT_FALSE(monitor->TakeShowRequestLog());
  EXPECT_EQ(monitor->ExecuteAction(27, kMonitorOwnActionID, nullptr, nullptr), VE_OK);
  EXPECT_TRUE(monitor->TakeShowRequestLog());
}

// Without a server to say so, a client's compaction never runs.
TEST(MonitorRequests, RemoteCompactionRefusedByDefault) {
  StartedMonitor started;
  EXPECT_EQ(SendRemoteCompaction(VUUID(true)), VE_UNIMPLEMENTED);
  EXPECT_TRUE(started.host.delegate->calls.empty());
}

// A compaction waits for its shutdown; once that shutdown is cancelled the delegate is idle again
// and takes the next maintenance. A cancel ends nothing else.
TEST(MonitorLocalDelegate, CancelledCompactionLeavesTheDelegateIdle) {
  class AcceptedCompaction : public VQzMonitorLocalDelegate::Maintenance {
   public:
    int compactions = 0;
    VError StartCompaction(const VValueBag*) override {
      ++compactions;
      return VE_OK;
    }
  } maintenance;
  VQzMonitorLocalDelegate::InstallMaintenance(&maintenance);
  StartedMonitor started;
  auto delegate = VRefPtr<VQzMonitorLocalDelegate>::Adopt(new VQzMonitorLocalDelegate(started.monitor));
  delegate->CompactRecords(nullptr, nullptr);
  sLONG code = 0;
  EXPECT_TRUE(delegate->GetRunningMaintenance(&code));
  EXPECT_EQ(code, kMonitorMaintenanceCompact);
  EXPECT_EQ(delegate->TakeActionError(), VE_OK);
  // Refused while the first waits, and said so: the ticket of the second must not end as done.
  delegate->CompactRecords(nullptr, nullptr);
  EXPECT_EQ(maintenance.compactions, 1);
  EXPECT_EQ(delegate->TakeActionError(), kMonitorCompactRunning);
  delegate->BackupRecords(0, nullptr, nullptr);
  EXPECT_EQ(delegate->TakeActionError(), kMonitorCompactRunning);
  delegate->CompactionCancelled();
  EXPECT_FALSE(delegate->GetRunningMaintenance(&code));
  EXPECT_EQ(code, 0);
  delegate->CompactRecords(nullptr, nullptr);
  EXPECT_EQ(maintenance.compactions, 2);
  delegate->CompactionCancelled();
  delegate->MaintenanceStarted(kMonitorMaintenanceBackup);
  delegate->CompactionCancelled();
  EXPECT_TRUE(delegate->GetRunningMaintenance(&code));
  EXPECT_EQ(code, kMonitorMaintenanceBackup);
  delegate->VerifyRecords(nullptr);
  EXPECT_EQ(delegate->TakeActionError(), kMonitorBackupRunning);
  delegate->SetMonitor(nullptr);
  VQzMonitorLocalDelegate::InstallMaintenance(nullptr);
}

namespace {

class ProcessSources : public IQzMonitorSources {
 public:
  sLONG origin = 0;
  VString sessionUser;
  bool GetProcessInfo(const VTask*, ProcessInfo& out) const override {
    out.number = 4;
    out.origin = origin;
    out.state = 0;
    out.sessionUserName = sessionUser;
    return true;
  }
};

// A process row of its own, updated twice as the monitor samples.
VRefPtr<VObjectController_Process> SampledProcess(VTask* task) {
  auto data = VRefPtr<VQzServerDataController>::Adopt(new VQzServerDataController(false));
  data->Start();
  data->SetProcessDetails(true);
  auto row = VRefPtr<VObjectController_Process>::Adopt(new VObjectController_Process(task));
  static_cast<VObjectsArrayController*>(data->GetProcessesList())->AddObject(row.Get(), 1);
  VQzServerDataController::SetLocalController(data.Get());
  VValueList changed;
  row->Update(0, changed, 2);
  row->Update(2000, changed, 3);
  for (VValueController* value : changed) value->Release();  // the row's update retains its values alone
  VQzServerDataController::SetLocalController(nullptr);
  return row;
}

}  // namespace

TEST(MonitorProcesses, TypesOfLanguageProcesses) {
  ProcessSources sources;
  IQzMonitorSources::Install(&sources);
  VRefPtr<VTask> task = VRefPtr<VTask>::Adopt(new VTask(nullptr, 0, eTaskStyleFiber, nullptr));
  task->SetKind(kQzProcessTaskKind);
  sources.origin = -3;
  EXPECT_EQ(VValueController_ProcessProxy::ClassifyTask(task.Get()), 23);
  sources.origin = -32;
  EXPECT_EQ(VValueController_ProcessProxy::ClassifyTask(task.Get()), 9);
  sources.origin = 1;
  EXPECT_EQ(VValueController_ProcessProxy::ClassifyTask(task.Get()), 1);

  // A spare process shows "Spare", state 4, and no figures.
  sources.origin = -32;
  VRefPtr<VObjectController_Process> row = SampledProcess(task.Get());
  EXPECT_EQ(row->GetValueOfKind(19)->GetLong(), 9);
  EXPECT_EQ(row->GetValueOfKind(20)->GetLong(), 4);
  VString name;
  row->GetValueOfKind(22)->GetString(name);
  EXPECT_EQ(name.ToUTF8(), "Spare");
  EXPECT_EQ(row->GetValueOfKind(23)->GetLong(), 0);
  IQzMonitorSources::Install(nullptr);
}

// A pooled worker that takes another job leaves the list; the next scan of the tasks makes a
// new row for it. Until then its row stays.
TEST(MonitorProcesses, APooledWorkerThatTakesAnotherJobIsANewRow) {
  class WorkerSources : public IQzMonitorSources {
   public:
    uLONG stamp = 5;
    bool GetWorkerSpareStamp(const VTask*, uLONG& out) const override {
      out = stamp;
      return true;
    }
  } sources;
  IQzMonitorSources::Install(&sources);
  auto data = VRefPtr<VQzServerDataController>::Adopt(new VQzServerDataController(false));
  data->Start();
  data->SetProcessDetails(true);
  VQzServerDataController::SetLocalController(data.Get());
  VObjectsArrayController_Processes* list = data->GetProcessesList();
  VRefPtr<VTask> task = VRefPtr<VTask>::Adopt(new VTask(nullptr, 0, eTaskStyleFiber, nullptr));
  task->SetKind(MakeOsType('H', 'T', 'T', 'P'));
  auto row = VRefPtr<VObjectController_Process>::Adopt(new VObjectController_Process(task.Get()));
  static_cast<VObjectsArrayController*>(list)->AddObject(row.Get(), 1);
  list->SetTaskStamp(77);
  VValueList changed;
  row->Update(0, changed, 2);
  row->Update(1000, changed, 3);
  EXPECT_FALSE(row->IsMarkedForRemoval());
  EXPECT_EQ(list->GetTaskStamp(), 77);
  sources.stamp = 6;
  EXPECT_FALSE(row->Update(2000, changed, 4));
  EXPECT_TRUE(row->IsMarkedForRemoval());
  EXPECT_EQ(list->GetTaskStamp(), 0);  // the next update scans the tasks again
  for (VValueController* value : changed) value->Release();
  VQzServerDataController::SetLocalController(nullptr);
  IQzMonitorSources::Install(nullptr);
}

// The SQL server's processes merge into one row headed by the first one grouped: the head says so
// by its name; the merge off, each row reads as itself; once the head went, the next SQL process
// heads the group and takes the others along.
TEST(MonitorProcesses, SQLProcessesMergeUnderTheFirstOne) {
  class ServerSources : public IQzMonitorSources {
   public:
    bool IsServerApplication() const override { return true; }
    bool HasUserManager() const override { return true; }
  } sources;
  IQzMonitorSources::Install(&sources);
  auto texts = VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager());
  texts->LoadLocalizationFolder(QZ_SOURCE_DIR "/app/Resources");
  VQzLocalizationManager::SetApplicationManager(texts.Get());
  VString merged;
  GetLocalizedStringByKeyString(VString("MONI_PROCESS_MergedSQLName"), merged);
  ASSERT_EQ(merged.ToUTF8(), "SQL processes");

  auto data = VRefPtr<VQzServerDataController>::Adopt(new VQzServerDataController(false));
  data->Start();
  data->SetProcessDetails(true);
  VQzServerDataController::SetLocalController(data.Get());
  VObjectsArrayController_Processes* list = data->GetProcessesList();
  std::vector<VRefPtr<VObjectController_Process>> rows;
  auto add = [&](OsType kind, const char* name) {
    VRefPtr<VTask> task = VRefPtr<VTask>::Adopt(new VTask(nullptr, 0, eTaskStyleFiber, nullptr));
    task->SetKind(kind);
    task->SetName(VString(name));
    auto row = VRefPtr<VObjectController_Process>::Adopt(new VObjectController_Process(task.Get()));
    static_cast<VObjectsArrayController*>(list)->AddObject(row.Get(), 1);
    VValueList changed;
    row->Update(0, changed, 2);
    for (VValueController* value : changed) value->Release();
    rows.push_back(row);
  };
  auto name = [](VObjectController_Process* row) {
    VString out;
    row->GetValueOfKind(22)->GetString(out);
    return out.ToUTF8();
  };
  add(MakeOsType('S', 'Q', 'L', 'N'), "SQL listener");
  add(MakeOsType('S', 'Q', 'L', 'S'), "SQL connection");
  add(MakeOsType('H', 'T', 'L', 'S'), "Web listener");
  EXPECT_EQ(list->GetSQLMaster(), rows[0].Get());
  EXPECT_TRUE(rows[0]->IsOwnMaster());
  EXPECT_EQ(rows[1]->GetMaster(), rows[0].Get());
  EXPECT_TRUE(rows[1]->IsDependent());  // hidden under its head
  EXPECT_EQ(rows[2]->GetMaster(), nullptr);
  EXPECT_EQ(rows[1]->GetValueOfKind(23)->GetLinkedValue(), rows[0]->GetValueOfKind(23));
  EXPECT_EQ(name(rows[0].Get()), "SQL processes");
  EXPECT_EQ(name(rows[1].Get()), "SQL connection");
  EXPECT_EQ(name(rows[2].Get()), "Web listener");

  list->SetMergeMode(false);
  EXPECT_EQ(name(rows[0].Get()), "SQL listener");
  EXPECT_FALSE(rows[1]->IsDependent());
  list->SetMergeMode(true);

  rows[0]->Remove();
  add(MakeOsType('S', 'Q', 'L', 'S'), "SQL connection 2");
  EXPECT_EQ(list->GetSQLMaster(), rows[3].Get());
  EXPECT_EQ(rows[1]->GetMaster(), rows[3].Get());
  EXPECT_EQ(rows[0]->GetMaster(), nullptr);
  EXPECT_EQ(name(rows[3].Get()), "SQL processes");

  VQzServerDataController::SetLocalController(nullptr);
  VQzLocalizationManager::SetApplicationManager(nullptr);
  IQzMonitorSources::Install(nullptr);
}

// A client's session process with no server user known for its task goes by the user it runs as:
// the administrator finds a user's processes by the session name the users page shows.
TEST(MonitorProcesses, AClientsProcessGoesByItsUsersName) {
  ProcessSources sources;
  IQzMonitorSources::Install(&sources);
  VRefPtr<VTask> task = VRefPtr<VTask>::Adopt(new VTask(nullptr, 0, eTaskStyleFiber, nullptr));
  task->SetKind(kQzProcessTaskKind);
  sources.origin = 21;
  for (const char* user : {"Ada", ""}) {
    sources.sessionUser = VString(user);
    VRefPtr<VObjectController_Process> row = SampledProcess(task.Get());
    VString session;
    row->GetValueOfKind(25)->GetString(session);
    EXPECT_EQ(session.ToUTF8(), *user ? user : "-") << user;
  }
  IQzMonitorSources::Install(nullptr);
}

namespace {

// Users the server has, and what the delegate sent them.
class UserSources : public IQzMonitorSources {
 public:
  std::vector<VUUID> users;
  mutable std::vector<std::pair<size_t, std::string>> messages;
  bool HasUserManager() const override { return true; }
  sLONG GetNextUserID() const override { return sLONG(users.size()); }
  void GetUsersAfter(sLONG id, std::vector<VUUID>& out) const override {
    for (size_t i = size_t(id); i < users.size(); ++i) out.push_back(users[i]);
  }
  bool GetUser(const VUUID& uuid, UserInfo& out) const override {
    out.uuid = uuid;
    out.connectionKind = 1;
    return true;
  }
  bool PostServerMessage(const VUUID& user, VValueBag* bag) const override {
    VString kind, message;
    bag->GetString(VString("kind"), kind);
    bag->GetString(VString("message"), message);
    size_t index = size_t(std::find(users.begin(), users.end(), user) - users.begin());
    messages.emplace_back(index, kind.ToUTF8() + ": " + message.ToUTF8());
    return true;
  }
};

}  // namespace

TEST(MonitorLocalDelegate, MessageToTheUsersNamedByIDs) {
  UserSources sources;
  for (int i = 0; i < 8; ++i) sources.users.emplace_back(true);
  IQzMonitorSources::Install(&sources);
  StartedMonitor started;
  VQzMonitor* monitor = started.monitor;
  VQzServerDataController* data = monitor->GetDataController();
  data->SetUserDetails(true);
  data->Sample();
  std::vector<VObjectController*> rows;
  data->GetUsersList()->GetObjects(rows);
  ASSERT_EQ(rows.size(), 8u);
  // The rows of users 3 and 7 (counted from 0), by their monitor ids, each followed by a blank.
  std::string ids = std::to_string(rows[3]->GetId()) + " " + std::to_string(rows[7]->GetId()) + " ";
  for (VObjectController* row : rows) row->Release();
  auto delegate = VRefPtr<VQzMonitorLocalDelegate>::Adopt(new VQzMonitorLocalDelegate(monitor));
  VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
  bag->SetString(VString("IDs"), VString(ids.c_str()));
  delegate->SendMessageToUsers(bag.Get());
  EXPECT_TRUE(sources.messages.empty());  // no message text: nothing is sent
  bag->SetString(VString("message"), VString("Back in five"));
  delegate->SendMessageToUsers(bag.Get());
  ASSERT_EQ(sources.messages.size(), 2u);
  EXPECT_EQ(sources.messages[0], (std::pair<size_t, std::string>{3, "server_message: Back in five"}));
  EXPECT_EQ(sources.messages[1].first, 7u);
  delegate->SetMonitor(nullptr);
  IQzMonitorSources::Install(nullptr);
}

TEST(MonitorLocalDelegate, ConsoleTellsUsersComingAndGoing) {
  class LeavingSources : public UserSources {
   public:
    bool gone = false;
    sLONG GetRemovalCount() const override { return gone ? 1 : 0; }
    bool GetUser(const VUUID& uuid, UserInfo& out) const override {
      if (gone) return false;
      out.uuid = uuid;
      out.connectionKind = 1;
      out.name = VString("Bruno");
      out.hostIP = VString("127.0.0.1");
      return true;
    }
  } sources;
  sources.users.emplace_back(true);
  IQzMonitorSources::Install(&sources);
  auto data = VRefPtr<VQzServerDataController>::Adopt(new VQzServerDataController(false));
  data->Start();
  data->SetUserDetails(true);
  data->Sample();
  sources.gone = true;
  data->Sample();
  std::vector<std::string> lines;
  std::vector<VObjectController*> rows;
  data->GetConsoleList()->GetObjects(rows);
  for (VObjectController* row : rows) {
    VValueController* message = row->FindValueByKind(82);
    VString text;
    message->GetString(text);
    lines.push_back(text.ToUTF8());
    message->Release();
    row->Release();
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"Bruno (127.0.0.1) connected", "Bruno disconnected"}));
  EXPECT_EQ(data->GetUsersList()->CountObjects(), 0u);
  IQzMonitorSources::Install(nullptr);
}

namespace {

// Holds the request that asks whether a maintenance runs until told to let it go.
class HeldDelegate : public FakeDelegate {
 public:
  std::atomic<bool> entered{false};
  std::atomic<bool> release{false};
  bool GetRunningMaintenance(sLONG* outCode) override {
    entered = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (outCode) *outCode = 0;
    return false;
  }
};

class HeldHost : public FakeHost {
 public:
  mutable HeldDelegate* held = nullptr;
  IQzMonitorDelegate* NewLocalDelegate(VQzMonitor*) const override {
    held = new HeldDelegate();
    held->Retain();
    return held;
  }
};

}  // namespace

// Requests 84 and 85 of a session outside the administrators are refused before the monitor hears
// of them: a user's kill reaches no process.
TEST(MonitorRequests, AUsersRequestsAreRefusedBeforeTheMonitor) {
  StartedMonitor started;
  InstallMonitorServices();
  VQzClientSession user;  // logged in with no administrator's token
  for (sWORD id : {sWORD(85), sWORD(84)}) {
    SCOPED_TRACE(id);
    VPtrStream body;
    body.OpenWriting();
    body.PutLong(32);  // kill
    body.PutLong(1);
    body.PutLong(0);
    VValueBag bag;
    bag.SetString(VString("IDs"), VString("1 2 3 "));
    bag.WriteToStream(&body);
    body.CloseWriting();
    VQzRequestReply request(nullptr, nullptr, nullptr, &user, id, body.GetDataPtr(), body.GetDataSize());
    ASSERT_TRUE(DispatchMonitorRequest(request, user));
    request.GetReplyStream()->CloseWriting();
    EXPECT_EQ(request.GetReplyStatus(), kQzReply_NotAllowed);
    EXPECT_EQ(static_cast<VPtrStream*>(request.GetReplyStream())->GetDataSize(), 0u);
  }
  started.monitor->Step();
  EXPECT_TRUE(started.host.delegate->calls.empty());
  IQzMonitorSources::Install(nullptr);
}

// A server that stops while an administrator's request is being answered lets it end first, and
// requests that come after find no monitor instead of making a new one.
TEST(MonitorRequests, ShutdownWaitsForTheRequestsUnderWay) {
  HeldHost host;
  VQzMonitor::InstallHost(&host);
  int database = 0;
  AttachMonitorToDatabase(reinterpret_cast<VQzDatabase*>(&database));
  VQzMonitor::Get()->Step();
  ASSERT_NE(host.held, nullptr);
  VPtrStream reply;
  reply.OpenWriting();
  std::thread session([&] {
    VPtrStream body;
    MonitorCommand(body, 12);
    HandleMonitorCommandRequest(&body, &reply, nullptr);
  });
  while (!host.held->entered) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  std::atomic<bool> shut{false};
  std::thread stopper([&] {
    ShutdownMonitor();
    shut = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(shut.load());
  EXPECT_NE(VQzMonitor::Peek(), nullptr);
  host.held->release = true;
  session.join();
  stopper.join();
  EXPECT_TRUE(shut.load());
  reply.CloseWriting();
  EXPECT_EQ(reply.GetDataSize(), 13u);  // the status, running 0 and its code
  // After the shutdown: nothing answered, and no monitor made for it.
  VPtrStream late;
  MonitorCommand(late, 18);
  VPtrStream lateReply;
  lateReply.OpenWriting();
  EXPECT_EQ(HandleMonitorCommandRequest(&late, &lateReply, nullptr), VE_OK);
  VPtrStream data;
  data.OpenWriting();
  data.PutLong8(0);
  data.PutLong(0);
  data.PutLong8(0);
  data.CloseWriting();
  data.OpenReading();
  EXPECT_NE(AnswerMonitorDataRequest(&data, &lateReply, nullptr), VE_OK);
  lateReply.CloseWriting();
  EXPECT_EQ(lateReply.GetDataSize(), 0u);
  EXPECT_EQ(VQzMonitor::Peek(), nullptr);
  ReleaseMonitor();
  host.held->Release();
  VQzMonitor::InstallHost(nullptr);
}

// A client whose last session ends, without having said it stops watching, is no longer a
// viewer: the purge of the history does not wait for it.
TEST(MonitorRequests, AClientThatLeavesIsNoLongerAViewer) {
  StartedMonitor started;
  InstallMonitorServices();
  QzServerSettings settings;
  settings.port = 0;
  settings.tls = false;
  auto server = VRefPtr<VQzServer>::Adopt(new VQzServer(settings));
  sWORD status = -1;
  VRefPtr<VQzServerUser> user = server->AddClient(VUUID(true), nullptr, status);
  ASSERT_EQ(status, 0);
  VRefPtr<VQzServerUser> other = server->AddClient(VUUID(true), nullptr, status);
  started.monitor->RegisterViewer(user->GetUUID());
  started.monitor->RegisterViewer(other->GetUUID());
  ASSERT_EQ(started.monitor->CountViewers(), 2u);
  server->QueueClientForRemoval(user.Get());
  server->RemovePendingClients();
  EXPECT_FALSE(started.monitor->IsViewer(user->GetUUID()));
  EXPECT_TRUE(started.monitor->IsViewer(other->GetUUID()));
  ShutdownMonitor();
  IQzMonitorSources::Install(nullptr);
}

namespace {

class LocalHost : public FakeHost {
 public:
  IQzMonitorDelegate* NewLocalDelegate(VQzMonitor* monitor) const override { return new VQzMonitorLocalDelegate(monitor); }
};

class FailingMaintenance : public VQzMonitorLocalDelegate::Maintenance {
 public:
  VError verify = VE_OK;
  VError StartVerify(bool) override { return verify; }
};

}  // namespace

// An action that this server cannot carry out, or that failed, is answered with its error, never
// with 0 as if it were done.
TEST(MonitorLocalDelegate, ActionsThatDoNotRunTellWhy) {
  LocalHost host;
  VQzMonitor::InstallHost(&host);
  int database = 0;
  AttachMonitorToDatabase(reinterpret_cast<VQzDatabase*>(&database));
  VQzMonitor* monitor = VQzMonitor::Get();
  monitor->Step();
  ASSERT_TRUE(monitor->HasLocalDelegate());
  // Nothing installed for them: publication with no server, the web and SOAP servers, the cache,
  // the SQL and HTTP servers, the maintenance operations, the request log.
  for (sLONG code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 26, 27, 35}) {
    VRefPtr<VValueBag> in = VRefPtr<VValueBag>::Adopt(new VValueBag());
    EXPECT_EQ(monitor->ExecuteAction(code, kMonitorOwnActionID, in.Get(), nullptr), VE_UNIMPLEMENTED) << code;
    EXPECT_EQ(monitor->GetRunningMaintenance(), 0) << code;
  }
  FailingMaintenance maintenance;
  VQzMonitorLocalDelegate::InstallMaintenance(&maintenance);
  maintenance.verify = VE_FILE_NOT_FOUND;
  EXPECT_EQ(monitor->ExecuteAction(7, kMonitorOwnActionID, nullptr, nullptr), VE_FILE_NOT_FOUND);
  EXPECT_EQ(monitor->GetRunningMaintenance(), 0);
  maintenance.verify = VE_OK;
  EXPECT_EQ(monitor->ExecuteAction(8, kMonitorOwnActionID, nullptr, nullptr), VE_OK);
  // A message to no one is no failure.
  EXPECT_EQ(monitor->ExecuteAction(30, kMonitorOwnActionID, nullptr, nullptr), VE_OK);
  VQzMonitorLocalDelegate::InstallMaintenance(nullptr);
  ReleaseMonitor();
  VQzMonitor::InstallHost(nullptr);
}

namespace {

// A server reached through a connection that a process holds for its first `busy` requests.
class BusyHost : public FakeHost {
 public:
  mutable int busy = 0;
  sWORD SendMonitorRequest(VQzDatabase*, sWORD, VStream& body, VStream& reply) const override {
    if (busy > 0) {
      --busy;
      return kMonitorRequestBusy;
    }
    auto& ptr = static_cast<VPtrStream&>(body);
    const uBYTE* data = static_cast<const uBYTE*>(ptr.GetDataPtr());
    sent.emplace_back(data, data + ptr.GetDataSize());
    reply.OpenWriting();
    reply.PutLong8(0);  // done
    reply.PutByte(0);
    reply.CloseWriting();
    return 0;
  }
};

}  // namespace

// The main loop cannot wait for a connection a process holds: what it asks then is not dropped
// as a failure but sent, in the order asked, once the connection is free.
TEST(MonitorRequests, ABusyConnectionDelaysCommandsWithoutLosingThem) {
  BusyHost host;
  host.remote = true;
  VQzMonitor::InstallHost(&host);
  int database = 0;
  AttachMonitorToDatabase(reinterpret_cast<VQzDatabase*>(&database));
  VQzMonitor* monitor = VQzMonitor::Get();
  monitor->Step();
  ASSERT_TRUE(monitor->IsStarted());
  host.sent.clear();
  // An action on the monitor's task: accepted, sent at the next step.
  host.busy = 1;
  EXPECT_EQ(monitor->ExecuteAction(5, 41, nullptr, nullptr), VE_OK);
  EXPECT_TRUE(host.sent.empty());
  monitor->Step();
  ASSERT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(LongAt(host.sent[0], 0), 5);
  // Still busy at that step: it waits for the next one, and runs once.
  host.sent.clear();
  host.busy = 2;
  EXPECT_EQ(monitor->ExecuteAction(5, 42, nullptr, nullptr), VE_OK);
  monitor->Step();
  EXPECT_TRUE(host.sent.empty());
  monitor->Step();
  monitor->Step();
  ASSERT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(LongAt(host.sent[0], 0), 5);
  // An action that fetches what the server answers (the verify log) waits the same way.
  host.sent.clear();
  host.busy = 1;
  EXPECT_EQ(monitor->ExecuteAction(23, 43, nullptr, nullptr), VE_OK);
  EXPECT_TRUE(host.sent.empty());
  monitor->Step();
  ASSERT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(LongAt(host.sent[0], 0), 22);
  // A viewer that could not register is told before what follows it.
  host.sent.clear();
  host.busy = 1;
  monitor->RegisterViewer(VUUID());
  EXPECT_TRUE(host.sent.empty());
  monitor->WatchKind(VUUID(), 1);
  ASSERT_EQ(host.sent.size(), 2u);
  EXPECT_EQ(LongAt(host.sent[0], 0), 14);
  EXPECT_EQ(LongAt(host.sent[1], 0), 16);
  ReleaseMonitor();
  if (host.delegate) host.delegate->Release();
  VQzMonitor::InstallHost(nullptr);
}
