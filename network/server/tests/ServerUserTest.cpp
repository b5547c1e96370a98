// A server user's outgoing box of server messages: what leaves on the wire, and what a failed
// send leaves behind.
#include <gtest/gtest.h>

#include "network/protocol/QzRequestIDs.h"
#include "network/protocol/VQzConnection.h"
#include "network/protocol/VQzRequest.h"
#include "network/protocol/tests/LoopbackPeer.h"
#include "network/server/VQzServerUser.h"
#include "platform/fundus/VPtrStream.h"

using namespace nexa;

namespace {
VRefPtr<VValueBag> Message(const char* text) {
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
  bag->SetString(VString("kind"), VString("server_message"));
  bag->SetString(VString("message"), VString(text));
  return bag;
}

VRefPtr<VQzConnection> Connect(int port) {
  VError err = VE_OK;
  VRefPtr<VTCPEndPoint> endPoint = VTCPEndPointFactory::CreateClientConnection("127.0.0.1", port, false, "", 10000, err);
  return VRefPtr<VQzConnection>::Adopt(endPoint ? new VQzConnection(endPoint.Get()) : nullptr);
}
}  // namespace

TEST(ServerUser, PostedMessagesLeaveAsOneNumberedBoxWithStatus32765) {
  auto user = VRefPtr<VQzServerUser>::Adopt(new VQzServerUser(nullptr, VUUID(true), nullptr));
  EXPECT_EQ(user->GetHostType(), 1);  // no "host_type" in the connection bag
  user->PostServerMessage(Message("first").Get());
  user->PostServerMessage(Message("second").Get());
  user->PostServerMessage(nullptr);  // nothing to post

  std::string received;
  LoopbackPeer peer;
  peer.Serve([&](int fd) {
    received = LoopbackPeer::ReadBytes(fd, 6);
    sWORD status = 0;
    uLONG length = 0;
    ReadFrameHeader(received.data(), status, length, false);
    received += LoopbackPeer::ReadBytes(fd, length);
  });
  VRefPtr<VQzConnection> connection = Connect(peer.GetPort());
  ASSERT_TRUE(connection);
  EXPECT_EQ(user->SendPendingMessages(connection.Get()), 0);
  EXPECT_EQ(connection->GetEndPoint()->GetWriteCount(), 1);  // header and box in one write
  EXPECT_EQ(user->SendPendingMessages(connection.Get()), 0);  // an empty box sends nothing
  EXPECT_EQ(connection->GetEndPoint()->GetWriteCount(), 1);
  connection->Close();
  peer.Join();

  ASSERT_GE(received.size(), 6u);
  sWORD status = 0;
  uLONG length = 0;
  ReadFrameHeader(received.data(), status, length, false);
  EXPECT_EQ(status, kQzReply_ServerMessage);
  ASSERT_EQ(received.size(), 6 + length);
  VConstPtrStream in(received.data() + 6, length);
  in.OpenReading();
  VRefPtr<VServerMessageBox> box = VRefPtr<VServerMessageBox>::Adopt(ReadServerMessageBox(&in));
  ASSERT_TRUE(box);
  EXPECT_EQ(box->GetNumber(), 0u);
  ASSERT_EQ(box->GetCount(), 2);
  VString text;
  box->GetMessage(1).GetBag()->GetString(VString("message"), text);
  EXPECT_EQ(text.ToUTF8(), "second");
}

TEST(ServerUser, AFailedSendDropsTheBoxAndEveryLaterMessage) {
  auto user = VRefPtr<VQzServerUser>::Adopt(new VQzServerUser(nullptr, VUUID(true), nullptr));
  user->PostServerMessage(Message("lost").Get());
  LoopbackPeer peer;
  peer.Serve([](int) {});  // accepts and closes at once
  VRefPtr<VQzConnection> connection = Connect(peer.GetPort());
  ASSERT_TRUE(connection);
  peer.Join();
  connection->Close();
  EXPECT_NE(user->SendPendingMessages(connection.Get()), 0);
  user->PostServerMessage(Message("after").Get());
  LoopbackPeer second;
  std::string received;
  second.Serve([&](int fd) { received = LoopbackPeer::ReadBytes(fd, 1); });
  VRefPtr<VQzConnection> other = Connect(second.GetPort());
  EXPECT_EQ(user->SendPendingMessages(other.Get()), 0);
  other->Close();
  second.Join();
  EXPECT_EQ(received, "");
}

TEST(ServerUser, OneMessageReceiverAndLoginCountersThatOnlyGrow) {
  auto user = VRefPtr<VQzServerUser>::Adopt(new VQzServerUser(nullptr, VUUID(true), nullptr));
  auto connection = VRefPtr<VQzConnection>::Adopt(new VQzConnection(nullptr));
  EXPECT_EQ(user->SetMessageReceiver(connection.Get()), 0);
  EXPECT_EQ(user->SetMessageReceiver(connection.Get()), kQzReply_Unknown);
  EXPECT_TRUE(user->HasMessageReceiver());
  EXPECT_TRUE(user->TakeLoginCounter(0));
  EXPECT_FALSE(user->TakeLoginCounter(0));
  EXPECT_TRUE(user->TakeLoginCounter(5));
  EXPECT_FALSE(user->TakeLoginCounter(4));
  EXPECT_EQ(user->GetLoginNonce().size(), 48u);
}
