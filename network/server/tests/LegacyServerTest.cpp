// qzserver over the legacy socket transport, met by this process's own legacy layer: a client
// whose socket is cut comes back on its token, to the server's connection that still holds its
// channel, although only the client's process asked for reconnections; a refused peer learns
// nothing of the server.
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "network/protocol/QzRequestIDs.h"
#include "network/protocol/VQzConnection.h"
#include "network/server/tests/ServerProcess.h"
#include "network/transport/QzClientGreeting.h"
#include "network/transport/QzTransportSwitch.h"
#include "network/transport/legacy/CQzTcp.h"
#include "network/transport/legacy/VQzLegacyConnection.h"
#include "platform/fundus/VUUID.h"

using namespace nexa;
using namespace legacynet;

namespace {

void SetReconnection(bool on) {
  CommPB option;
  option.operation = kOp_SetOption;
  option.option = kOpt_Reconnect;
  option.value = on ? 1 : 0;
  CallLegacy(option);
}

// Polls the layer until done() holds, for at most five seconds; done() runs under its lock.
template <typename Done>
bool PollLegacyUntil(Done done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    {
      std::lock_guard<std::recursive_mutex> hold(LegacyCallLock());
      CommPB poll;
      poll.operation = kOp_Poll;
      QzTcpCall(poll);
      if (done(poll)) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

}  // namespace

TEST(LegacyServer, AClientWhoseSocketWasCutIsReattachedMidRequestOnItsToken) {
  ASSERT_TRUE(UseLegacyTransport(true));
  ServerProcess server;
  ASSERT_TRUE(server.Start("legacy-reattach", {"--no-tls", "--transport", "legacy"})) << server.GetLog();
  SetReconnection(true);
  QzServerAddress address;
  address.host = "127.0.0.1";
  address.port = server.GetPort();
  VQzConnection* opened = nullptr;
  ASSERT_EQ(ConnectLegacyServer(address, 5000, opened), 0);
  auto connection = VRefPtr<VQzConnection>::Adopt(opened);
  const std::string greeting = MakeClientGreeting(VUUID());
  ASSERT_EQ(connection->Write(greeting.data(), VSize(greeting.size()), 0), VE_OK);
  // The request's header leaves on the first socket, its body on the second.
  char header[6];
  WriteFrameHeader(header, kQzRequest_NoOperation, 4, false);
  ASSERT_EQ(connection->Write(header, 6, 0), VE_OK);
  CQzConn* carrier = nullptr;
  ASSERT_TRUE(PollLegacyUntil([&carrier](CommPB&) {
    carrier = CQzTcp::Get()->connections.empty() ? nullptr : CQzTcp::Get()->connections.front();
    return carrier && carrier->token != 0;
  }));
  {
    std::lock_guard<std::recursive_mutex> hold(LegacyCallLock());
    ::shutdown(carrier->sock->GetSocket(), SHUT_RDWR);
  }
  ASSERT_TRUE(PollLegacyUntil([](CommPB& poll) { return poll.length == kLegacy_Reconnected_Poll; }));
  ASSERT_EQ(connection->Write("body", 4, 0), VE_OK);

  // Answered by the session that read the header: before a login, by the gate's refusal.
  char reply[6] = {};
  ASSERT_EQ(connection->ReadExactly(reply, 6, 5000), VE_OK) << server.GetLog();
  sWORD status = 0;
  uLONG length = 0;
  ReadFrameHeader(reply, status, length, false);
  EXPECT_EQ(status, kQzReply_NotLoggedIn);
  EXPECT_EQ(length, 0u);
  connection->Close();
  SetReconnection(false);
  UseLegacyTransport(false);
  EXPECT_EQ(server.Stop(), 0) << server.GetLog();
  EXPECT_EQ(server.GetLog().find("closed by peer"), std::string::npos) << server.GetLog();
}

TEST(LegacyServer, ARefusedPeerReadsEightZerosAndNeitherTheGreetingNorAToken) {
  ServerProcess server;
  ASSERT_TRUE(server.Start("legacy-peers", {"--no-tls", "--transport", "legacy", "--peer", "-127.0.0.*", "--peer", "+*"}))
      << server.GetLog();
  RawClient client(server.GetPort());
  ASSERT_TRUE(client.IsConnected());
  EXPECT_EQ(client.Read(84, 10000), std::string(8, '\0'));
  EXPECT_EQ(server.Stop(), 0) << server.GetLog();
}
