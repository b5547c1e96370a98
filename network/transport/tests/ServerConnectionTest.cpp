// Whether a client may work with the server it reached: the rules on the server's information
// bag, met through a peer on loopback that answers the client connection with a chosen bag, and
// the attempts while no server listens.
#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "network/protocol/QzRequestIDs.h"
#include "network/protocol/VQzRequest.h"
#include "network/protocol/tests/LoopbackPeer.h"
#include "network/transport/QzClientGreeting.h"
#include "network/transport/QzServerConnection.h"
#include "network/transport/VQzRemoteClient.h"
#include "network/transport/VQzServiceConnectionHandler.h"
#include "network/protocol/VQzConnection.h"
#include "network/protocol/VServerMessageBox.h"
#include "platform/linkwire/VTCPEndPoint.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

namespace {

VValueBag Info(std::initializer_list<std::pair<const char*, sLONG>> longs) {
  VValueBag bag;
  bag.SetLong(VString("min_client_version"), sLONG(kQzLowestClientVersion));
  bag.SetLong(VString("max_client_version"), sLONG(kQzClientVersion));
  for (const auto& [key, value] : longs) bag.SetLong(VString(key), value);
  return bag;
}

// Reads the greeting and request 13, answers it with the bag, then waits for the client to go.
void AnswerClientConnection(int fd, const VValueBag& info) {
  std::string greeting = LoopbackPeer::ReadBytes(fd, 8);
  if (greeting.size() < 8) return;
  uLONG length = (uLONG(uBYTE(greeting[4])) << 24) | (uLONG(uBYTE(greeting[5])) << 16) |
                 (uLONG(uBYTE(greeting[6])) << 8) | uLONG(uBYTE(greeting[7]));
  LoopbackPeer::ReadBytes(fd, length);
  std::string header = LoopbackPeer::ReadBytes(fd, 6);
  if (header.size() < 6) return;
  sWORD id = 0;
  uLONG bodyLength = 0;
  ReadFrameHeader(header.data(), id, bodyLength, false);
  LoopbackPeer::ReadBytes(fd, bodyLength);
  VPtrStream body;
  body.OpenWriting();
  info.WriteToStream(&body);
  body.CloseWriting();
  char reply[6];
  WriteFrameHeader(reply, 0, uLONG(body.GetDataSize()), false);
  LoopbackPeer::WriteBytes(fd, std::string(reply, 6) +
                                   std::string(static_cast<const char*>(body.GetDataPtr()), body.GetDataSize()));
  LoopbackPeer::ReadBytes(fd, 1);  // until the client closes
}

}  // namespace

TEST(ServerInformation, VersionsBuildAndMaintenanceDecideWhetherTheClientMayWork) {
  QzClientBuild build;
  struct Case {
    const char* name;
    VValueBag info;
    sWORD result;
  } cases[] = {
      {"this release", Info({}), 0},
      {"both bounds at the lowest release", Info({{"min_client_version", sLONG(0xF0011400)}, {"max_client_version", sLONG(0xF0011400)}}), 0},
      {"a minimum one above", Info({{"min_client_version", sLONG(0xF0011406)}}), kQzConnect_Incompatible},
      {"equal low halves, larger high half", Info({{"min_client_version", sLONG(0xF1011405)}}), kQzConnect_Incompatible},
      {"a maximum below the lowest release", Info({{"max_client_version", sLONG(0xF00113FF)}}), kQzConnect_Incompatible},
      {"maintenance 3", Info({{"server_maintenance_mode", 3}}), kQzConnect_Maintenance},
      {"maintenance 0", Info({{"server_maintenance_mode", 0}}), 0},
      {"a build range that excludes this build",
       Info({{"base_version", 7}, {"min_base_version", 5}, {"max_base_version", 9}}), kQzConnect_UpdatePossible},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckServerInformation(c.info, build), c.result) << c.name;

  VValueBag signed_ = Info({});
  signed_.SetString(VString("engine_signature"), VString("link-1"));
  EXPECT_EQ(CheckServerInformation(signed_, build), kQzConnect_Incompatible);
  build.hardLink = "link-1";
  EXPECT_EQ(CheckServerInformation(signed_, build), 0);
  build.buildVersion = 6;
  EXPECT_EQ(CheckServerInformation(Info({{"base_version", 7}, {"min_base_version", 5}, {"max_base_version", 9}}), build), 0);
}

TEST(ServerInformation, TheClientRefusesWhatTheServersBagDoesNotAllow) {
  struct Case {
    const char* name;
    VValueBag info;
    bool acceptUpdate;
    sWORD result;
    int questions;
  } cases[] = {
      {"a minimum above this client", Info({{"min_client_version", sLONG(0xF0011500)}}), true, kQzConnect_Incompatible, 0},
      {"maintenance", Info({{"server_maintenance_mode", 3}}), true, kQzConnect_Maintenance, 0},
      {"a newer build offered, declined",
       Info({{"min_client_version", sLONG(0xF0011500)}, {"base_version", 3}, {"max_base_version", 3}}), false,
       kQzConnect_Incompatible, 1},
      {"a newer build offered, accepted",
       Info({{"min_client_version", sLONG(0xF0011500)}, {"base_version", 3}, {"max_base_version", 3}}), true,
       kQzConnect_UpdateFailed, 1},
  };
  for (const Case& c : cases) {
    LoopbackPeer peer;
    peer.Serve([&](int fd) { AnswerClientConnection(fd, c.info); });
    VQzRemoteClient client;
    int questions = 0;
    client.SetUpdateQuestion([&] {
      ++questions;
      return c.acceptUpdate;
    });
    std::string error;
    EXPECT_EQ(client.Open("127.0.0.1:" + std::to_string(peer.GetPort()), "", "Ada", QzLoginSecret("pw"), "test", error), c.result)
        << c.name;
    EXPECT_EQ(questions, c.questions) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    client.Close();
    peer.Join();
  }
}

TEST(ServerConnectionAttempts, AnUnreachableServerIsTriedEveryHalfSecondForTwentySeconds) {
  VVirtualClock clock;
  StClockInstaller installer(&clock);
  // A port nobody listens on: bound, then closed.
  int port = 0;
  {
    LoopbackPeer closed;
    port = closed.GetPort();
  }
  QzServerAddress address;
  ASSERT_EQ(ResolveAddress("127.0.0.1:" + std::to_string(port), address), 0);
  int attempts = 0;
  QzConnectRetry retry;
  retry.pause = [&](sLONG ms) {
    ++attempts;
    clock.AdvanceMilliseconds(uLONG8(ms));
  };
  VQzConnection* connection = nullptr;
  EXPECT_EQ(ConnectToServerWithRetries(address, "", VUUID(true), connection, nullptr, retry), kQzStatus_ConnectionBroken);
  EXPECT_EQ(connection, nullptr);
  EXPECT_EQ(attempts, 40);  // 41 attempts: at 0 s, every 500 ms, the last at 20 s

  attempts = 0;
  retry.interrupted = [&] { return attempts == 3; };
  EXPECT_EQ(ConnectToServerWithRetries(address, "", VUUID(true), connection, nullptr, retry), kQzStatus_ConnectionBroken);
  EXPECT_EQ(attempts, 3);

  VQzRemoteClient client;
  client.SetConnectRetry(QzConnectRetry{0, 0, nullptr, nullptr});
  std::string error;
  EXPECT_EQ(client.Open("127.0.0.1:" + std::to_string(port), "", "Ada", QzLoginSecret("pw"), "test", error), kQzStatus_ConnectionBroken);
}

namespace {

std::vector<uLONG> ExecuteInTurn(std::initializer_list<uLONG> arriving) {
  std::vector<uLONG> executed;
  auto observer = VRefPtr<VServerMessageBoxObserver>::Adopt(new VServerMessageBoxObserver());
  VQzServiceConnectionHandler handler(nullptr, false, [&](VServerMessageBox* box) { executed.push_back(box->GetNumber()); },
                                      observer.Get());
  for (uLONG number : arriving) {
    auto box = VRefPtr<VServerMessageBox>::Adopt(new VServerMessageBox(number));
    handler.OnServerMessageBox(box.Get());
  }
  EXPECT_EQ(observer->GetLastReceived(), executed.empty() ? 0 : executed.back());
  return executed;
}

std::string Frame(sWORD status, const std::string& body) {
  char header[6];
  WriteFrameHeader(header, status, uLONG(body.size()), false);
  return std::string(header, 6) + body;
}

std::string BoxBytes(uLONG number, const char* kind) {
  VServerMessageBox box(number);
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
  bag->SetString(VString("kind"), VString(kind));
  box.AddMessage(VServerMessage(bag.Get()));
  VPtrStream out;
  out.OpenWriting();
  box.WriteToStream(&out);
  out.CloseWriting();
  return std::string(static_cast<const char*>(out.GetDataPtr()), out.GetDataSize());
}

}  // namespace

TEST(MessageConnection, BoxesAreExecutedInNumberOrderWhateverTheirArrival) {
  EXPECT_EQ(ExecuteInTurn({5, 7, 6}), (std::vector<uLONG>{5, 6, 7}));
  EXPECT_EQ(ExecuteInTurn({12, 13}), (std::vector<uLONG>{12, 13}));  // the first sets the sequence
  EXPECT_EQ(ExecuteInTurn({3, 5, 6, 4}), (std::vector<uLONG>{3, 4, 5, 6}));
  EXPECT_EQ(ExecuteInTurn({3, 3, 4}), (std::vector<uLONG>{3, 4}));  // a box twice runs once
  EXPECT_EQ(ExecuteInTurn({3, 5}), (std::vector<uLONG>{3}));         // 5 waits for 4
}

// A message connection to the peer whose handler notes the kind of every box it executes.
std::unique_ptr<VQzServiceConnectionHandler> KindNotingHandler(LoopbackPeer& peer, std::vector<std::string>& kinds) {
  VError err = VE_OK;
  VRefPtr<VTCPEndPoint> endPoint =
      VTCPEndPointFactory::CreateClientConnection("127.0.0.1", peer.GetPort(), false, "", 10000, err);
  if (!endPoint) return nullptr;
  return std::make_unique<VQzServiceConnectionHandler>(new VQzConnection(endPoint.Get()), false,
                                                       [&kinds](VServerMessageBox* box) {
                                                         VString kind;
                                                         box->GetMessage(0).GetBag()->GetString(VString("kind"), kind);
                                                         kinds.push_back(kind.ToUTF8());
                                                       });
}

TEST(MessageConnection, OnlyServerMessageBoxesAreTakenFromTheConnection) {
  LoopbackPeer peer;
  peer.Serve([&](int fd) {
    LoopbackPeer::WriteBytes(fd, Frame(0, "xyz") + Frame(kQzReply_ServerMessage, BoxBytes(2, "two")) +
                                     Frame(kQzReply_ServerMessage, BoxBytes(1, "one")));
  });
  std::vector<std::string> kinds;
  std::unique_ptr<VQzServiceConnectionHandler> handler = KindNotingHandler(peer, kinds);
  ASSERT_TRUE(handler);
  peer.Join();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(handler->PollMessageConnection(10000));
  EXPECT_EQ(kinds, (std::vector<std::string>{"two"}));  // the sequence starts at 2; 1 is from the past
  EXPECT_FALSE(handler->PollMessageConnection(10000));   // the peer closed
}

TEST(MessageConnection, AHeaderCutByAPollsTimeOutIsFinishedByTheNextPoll) {
  std::promise<void> polled;
  std::string frame = Frame(kQzReply_ServerMessage, BoxBytes(1, "one"));
  LoopbackPeer peer;
  peer.Serve([&](int fd) {
    LoopbackPeer::WriteBytes(fd, frame.substr(0, 3));
    polled.get_future().wait();  // the rest only once a poll gave up on the header
    LoopbackPeer::WriteBytes(fd, frame.substr(3));
  });
  std::vector<std::string> kinds;
  std::unique_ptr<VQzServiceConnectionHandler> handler = KindNotingHandler(peer, kinds);
  ASSERT_TRUE(handler);
  EXPECT_TRUE(handler->PollMessageConnection(50));
  EXPECT_TRUE(kinds.empty());
  polled.set_value();
  EXPECT_TRUE(handler->PollMessageConnection(10000));
  peer.Join();
  EXPECT_EQ(kinds, (std::vector<std::string>{"one"}));
}
