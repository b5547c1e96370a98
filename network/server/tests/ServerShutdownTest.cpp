// The shutdown of the server, step by step on a virtual clock: when the notices, the
// shutdown-now messages and the quit come, and what a cancel or a leaving client changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/VQzDialogResponder.h"
#include "network/server/VQzServer.h"
#include "network/server/VQzServerShutdown.h"
#include "network/server/VShutdownDialogDelegate.h"
#include "platform/fundus/VSystem.h"

using namespace nexa;

namespace {

// Records what the shutdown did, each event with the second of the virtual clock it came at.
class RecordingHost : public IServerShutdownHost {
 public:
  explicit RecordingHost(VVirtualClock& clock) : fClock(clock), fStart(clock.GetMilliseconds()) {}

  sLONG GetCountedClientCount() override { return fClients; }
  bool IsOnlyClient(const VUUID& user) override { return fClients == 1 && user == fAsking; }
  void BroadcastServerMessage(VValueBag* bag) override {
    bool flag = false;
    if (bag->GetBool(VString("canceled"), flag)) Record("cancelled");
    else if (bag->GetBool(VString("shutdown_now"), flag)) Record("now");
    else Record("notice");
  }
  void StopListening() override { Record("stop listening"); }
  void StartListening() override { Record("listen"); }
  void AbortOtherClients(bool, const VUUID&) override { Record("abort others"); }
  bool ShowShutdownProgress(sLONG8, sLONG, const VString& text) override {
    fLastText = text.ToUTF8();
    return fInterrupt;
  }
  void EndShutdownProgress(bool) override {}
  void Quit(const VValueBag* restart) override {
    VString operation;
    if (restart) restart->GetString(VString("which_operation"), operation);
    Record(operation.IsEmpty() ? "quit" : "quit " + operation.ToUTF8());
  }

  std::string Events() const {
    std::string out;
    for (const std::string& e : fEvents) out += (out.empty() ? "" : ", ") + e;
    return out;
  }

  sLONG fClients = 2;
  VUUID fAsking;
  bool fInterrupt = false;
  std::string fLastText;

 private:
  void Record(const std::string& what) {
    fEvents.push_back(std::to_string((fClock.GetMilliseconds() - fStart) / 1000) + "s " + what);
  }
  VVirtualClock& fClock;
  uLONG8 fStart;
  std::vector<std::string> fEvents;
};

// A shutdown on a virtual clock whose host records what it did.
class ServerShutdownSteps : public testing::Test {
 protected:
  // Rounds of the server task every quarter of a second, up to that time after the start.
  void RunUntil(uLONG8 untilMs) {
    while (fClock.GetMilliseconds() - fStart < untilMs) {
      fClock.AdvanceMilliseconds(250);
      fShutdown.RunShutdownStep();
    }
  }
  VVirtualClock fClock;
  StClockInstaller fInstaller{&fClock};
  RecordingHost fHost{fClock};
  VQzServerShutdown fShutdown{&fHost};
  uLONG8 fStart = fClock.GetMilliseconds();
};

}  // namespace

TEST_F(ServerShutdownSteps, AFiveSecondTimeoutGivesNoticeThenShutdownNowThenQuit) {
  fShutdown.ShutdownAfter(5, nullptr, nullptr, nullptr, VUUID());
  RunUntil(20000);
  EXPECT_EQ(fHost.Events(), "0s stop listening, 0s notice, 5s now, 10s notice, 15s quit");
  EXPECT_FALSE(fShutdown.IsPending());
}

TEST_F(ServerShutdownSteps, ASixtySecondTimeoutSendsPeriodicNoticesAndQuitsWithoutShutdownNow) {
  fShutdown.ShutdownAfter(60, nullptr, nullptr, nullptr, VUUID());
  RunUntil(70000);
  EXPECT_EQ(fHost.Events(),
            "0s stop listening, 0s notice, 10s notice, 20s notice, 30s notice, 40s notice, 50s notice, 60s quit");
}

TEST_F(ServerShutdownSteps, WithoutTimeTheServerWaitsForTheLastClientThenQuitsWithItsRestart) {
  auto restart = VRefPtr<VValueBag>::Adopt(new VValueBag());
  restart->SetString(VString("which_operation"), VString("SwapDataFiles"));
  fShutdown.ShutdownNow(nullptr, restart.Get(), VUUID());
  RunUntil(25000);
  EXPECT_EQ(fHost.fLastText, "Waiting for 2 clients to disconnect");
  fHost.fClients = 0;
  RunUntil(26000);
  EXPECT_EQ(fHost.Events(), "0s stop listening, 0s notice, 10s notice, 20s notice, 25s quit SwapDataFiles");
}

TEST_F(ServerShutdownSteps, TheAskingUserAloneIsToldShutdownNowEveryRoundUntilItLeaves) {
  fHost.fAsking = VUUID(true);
  fShutdown.ShutdownNow(nullptr, nullptr, fHost.fAsking);
  RunUntil(2000);  // notices every second while others remain
  fHost.fClients = 1;
  RunUntil(2500);
  fHost.fClients = 0;
  RunUntil(2750);
  EXPECT_EQ(fHost.Events(),
            "0s stop listening, 0s notice, 1s notice, 2s notice, 2s abort others, 2s now, 2s abort others, 2s now, 2s quit");
}

// Who asked stays known for the whole wait (a client's compaction checks it), and goes with it.
TEST_F(ServerShutdownSteps, TheRequesterIsKnownWhileTheShutdownIsPending) {
  EXPECT_TRUE(fShutdown.GetRequester().IsNull());
  const VUUID asking(true);
  fShutdown.ShutdownAfter(60, nullptr, nullptr, nullptr, VUUID(), asking);
  RunUntil(15000);  // past a periodic notice: the next step's copy keeps it
  EXPECT_EQ(fShutdown.GetRequester(), asking);
  fShutdown.RequestCancel(false);
  RunUntil(15500);
  EXPECT_TRUE(fShutdown.GetRequester().IsNull());
  fShutdown.ShutdownNow(nullptr, nullptr, VUUID());
  EXPECT_TRUE(fShutdown.GetRequester().IsNull()) << "the operator's own shutdown";
}

TEST_F(ServerShutdownSteps, ACancelEndsTheShutdownAndListensAgainOnlyWhenAsked) {
  fShutdown.ShutdownAfter(5, nullptr, nullptr, nullptr, VUUID());
  RunUntil(3000);
  fShutdown.RequestCancel(true);
  RunUntil(20000);
  EXPECT_EQ(fHost.Events(), "0s stop listening, 0s notice, 3s cancelled, 3s listen");
  EXPECT_FALSE(fShutdown.IsPending());
  fShutdown.ShutdownAfter(5, nullptr, nullptr, nullptr, VUUID());
  RunUntil(23000);
  fShutdown.RequestCancel(false);
  RunUntil(30000);
  EXPECT_EQ(fHost.Events(), "0s stop listening, 0s notice, 3s cancelled, 3s listen, 20s stop listening, 20s notice, 23s cancelled");
}

TEST_F(ServerShutdownSteps, TheOperatorInterruptingTheProgressCancelsAndListensAgain) {
  fShutdown.ShutdownAfter(30, nullptr, nullptr, nullptr, VUUID());
  RunUntil(1000);
  fHost.fInterrupt = true;
  RunUntil(1250);
  EXPECT_EQ(fHost.Events(), "0s stop listening, 0s notice, 1s cancelled, 1s listen");
}

TEST(ShutdownDialog, ItsAnswerBecomesTheBagAndTheShutdown) {
  struct Case {
    EShutdownChoice choice;
    sLONG minutes;
    bool hasTimeout;
    sLONG timeout;
  } cases[] = {
      {EShutdownChoice::kWaitForDisconnect, 5, false, 0},
      {EShutdownChoice::kDisconnectAfter, 0, true, 1},  // no delay still gives a second
      {EShutdownChoice::kDisconnectAfter, 3, true, 180},
      {EShutdownChoice::kDisconnectNow, 3, true, 1},
  };
  for (const Case& c : cases) {
    VRefPtr<VValueBag> bag = MakeShutdownDialogResult(c.choice, c.minutes, VString("bye"));
    sLONG timeout = -1;
    EXPECT_EQ(bag->GetLong(VString("timeout"), timeout), c.hasTimeout) << c.minutes;
    if (c.hasTimeout) {
      EXPECT_EQ(timeout, c.timeout) << c.minutes;
    }
  }

  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  QzDialogAnswer after;
  after.hit = "bOK";
  after.values = {{"rDisconnect", VString("1")}, {"vTime", VString("2")}, {"vMessage", VString("Maintenance")}};
  responder.Push(after);
  responder.PushHit("bCancel");
  VRefPtr<VValueBag> answered = RunShutdownDialog(-1, EShutdownChoice::kDisconnectAfter, nullptr);
  ASSERT_TRUE(answered);
  EXPECT_EQ(responder.GetRequests().at(0).form, "ServerQuit");
  EXPECT_EQ(responder.GetRequests().at(0).Text("vTime").ToUTF8(), "10");
  EXPECT_FALSE(RunShutdownDialog(10, EShutdownChoice::kDisconnectAfter, nullptr));

  VVirtualClock clock;
  StClockInstaller clockInstaller(&clock);
  RecordingHost host(clock);
  VQzServerShutdown shutdown(&host);
  ShutdownDialogAnswered(*answered, shutdown);
  for (int i = 0; i < 4 * 140; ++i) {
    clock.AdvanceMilliseconds(250);
    shutdown.RunShutdownStep();
  }
  EXPECT_EQ(host.Events(),
            "0s stop listening, 0s notice, 10s notice, 20s notice, 30s notice, 40s notice, 50s notice, 60s notice, "
            "70s notice, 80s notice, 90s notice, 100s notice, 110s notice, 120s quit");
}

// A client program keeps several connections (engine, resources, its administration window):
// they stay until it quits and are not other users in the way of its shutdown or compaction.
TEST(ShutdownOnlyClient, CountsClientProgramsNotTheirConnections) {
  struct Connection {
    const char* program;
    const char* address;
  };
  struct Case {
    const char* what;
    std::vector<Connection> connections;  // the first one asks
    bool alone;
    sLONG programs;  // the clients a user counts
  } cases[] = {
      {"one connection", {{"run-a", "127.0.0.1"}}, true, 1},
      {"its helpers", {{"run-a", "127.0.0.1"}, {"run-a", "127.0.0.1"}, {"run-a", "127.0.0.1"}}, true, 1},
      {"another program", {{"run-a", "127.0.0.1"}, {"run-a", "127.0.0.1"}, {"run-b", "127.0.0.1"}}, false, 2},
      {"same run named from elsewhere", {{"run-a", "127.0.0.1"}, {"run-a", "10.0.0.2"}}, false, 2},
      {"a client naming no run", {{"run-a", "127.0.0.1"}, {"", "127.0.0.1"}}, false, 2},
      {"asking without a run", {{"", "127.0.0.1"}, {"", "127.0.0.1"}}, false, 2},
      {"asking alone without a run", {{"", "127.0.0.1"}}, true, 1},
  };
  for (const Case& c : cases) {
    QzServerSettings settings;
    settings.port = 0;
    settings.tls = false;
    auto server = VRefPtr<VQzServer>::Adopt(new VQzServer(settings));
    std::vector<VRefPtr<VQzServerUser>> users;
    for (const Connection& connection : c.connections) {
      auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
      if (*connection.program) bag->SetString(VString("program_id"), VString(connection.program));
      bag->SetString(VString("host_ip"), VString(connection.address));
      sWORD status = -1;
      users.push_back(server->AddClient(VUUID(true), bag.Get(), status));
      ASSERT_EQ(status, 0) << c.what;
    }
    EXPECT_EQ(server->IsOnlyClientProgram(users[0]->GetUUID()), c.alone) << c.what;
    EXPECT_EQ(server->GetClientProgramCount(), c.programs) << c.what;
    EXPECT_EQ(server->GetClientCount(), sLONG(c.connections.size())) << c.what;
  }
  QzServerSettings settings;
  auto empty = VRefPtr<VQzServer>::Adopt(new VQzServer(settings));
  EXPECT_FALSE(empty->IsOnlyClientProgram(VUUID(true)));  // not connected
  EXPECT_FALSE(empty->IsOnlyClientProgram(VUUID()));
}

// The shutdown waits for clients, not connections: a program with two helper connections and
// another program are two clients in its count.
TEST(ShutdownOnlyClient, TheShutdownCountsClientPrograms) {
  QzServerSettings settings;
  settings.port = 0;
  settings.tls = false;
  auto server = VRefPtr<VQzServer>::Adopt(new VQzServer(settings));
  for (const char* program : {"run-a", "run-a", "run-a", "run-b"}) {
    auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
    bag->SetString(VString("program_id"), VString(program));
    bag->SetString(VString("host_ip"), VString("127.0.0.1"));
    sWORD status = -1;
    server->AddClient(VUUID(true), bag.Get(), status);
    ASSERT_EQ(status, 0);
  }
  testing::internal::CaptureStdout();
  server->GetShutdown().ShutdownNow(nullptr, nullptr, VUUID());
  server->GetShutdown().RunShutdownStep();
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("Waiting for 2 clients to disconnect"), std::string::npos) << said;
}
