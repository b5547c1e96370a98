// The request protocol against a peer on loopback: the bytes a request puts on the wire, how
// the replies a server may send are read, and what a failing connection reports.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstring>

#include "fuzz/HeapPeak.h"
#include "network/protocol/QzRequestIDs.h"
#include "network/protocol/QzServerFileTransfer.h"
#include "network/protocol/QzTransport.h"
#include "network/protocol/VQzConnection.h"
#include "network/protocol/VQzRequest.h"
#include "network/protocol/VServerMessageBox.h"
#include "network/protocol/tests/LoopbackPeer.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VValueBag.h"
#include "platform/linkwire/VTCPEndPoint.h"

using namespace nexa;

namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(char(v));
  return out;
}

// The reply header as the server (little-endian, this machine) writes it.
std::string ReplyHeader(sWORD status, uLONG length) {
  char header[6];
  WriteFrameHeader(header, status, length, false);
  return std::string(header, 6);
}

// A client database that counts what the protocol tells it.
class RecordingDatabase : public IQzRequestDatabase {
 public:
  void ReceiveServerMessageBox(VServerMessageBox* box) override { boxes.emplace_back(box); }
  void ConnectionFailed(VError error) override {
    ++failures;
    lastFailure = error;
  }
  std::vector<VRefPtr<VServerMessageBox>> boxes;
  int failures = 0;
  VError lastFailure = 0;
};

VRefPtr<VQzConnection> Connect(int port) {
  VError err = VE_OK;
  VRefPtr<VTCPEndPoint> endPoint = VTCPEndPointFactory::CreateClientConnection("127.0.0.1", port, false, "", 10000, err);
  EXPECT_EQ(err, VE_OK);
  return VRefPtr<VQzConnection>::Adopt(endPoint ? new VQzConnection(endPoint.Get()) : nullptr);
}

VRefPtr<VQzRequest> NewRequest(RecordingDatabase* database, VQzConnection* connection, sWORD id, bool swap = false) {
  return VRefPtr<VQzRequest>::Adopt(VQzRequest::NewConnectionRequest(database, connection, id, swap));
}

}  // namespace

TEST(RequestFraming, HeadersAreSixPackedBytesInTheServersOrder) {
  struct Case {
    sWORD word;
    uLONG length;
    bool swap;
    std::string bytes;
  } cases[] = {
      {0x0102, 3, false, Bytes({0x02, 0x01, 0x03, 0x00, 0x00, 0x00})},
      {0x0102, 3, true, Bytes({0x01, 0x02, 0x00, 0x00, 0x00, 0x03})},
      {-10004, 8, false, Bytes({0xEC, 0xD8, 0x08, 0x00, 0x00, 0x00})},
      {32765, 0x01020304, false, Bytes({0xFD, 0x7F, 0x04, 0x03, 0x02, 0x01})},
  };
  for (const Case& c : cases) {
    char header[6];
    WriteFrameHeader(header, c.word, c.length, c.swap);
    EXPECT_EQ(std::string(header, 6), c.bytes) << c.word;
    sWORD word = 0;
    uLONG length = 0;
    ReadFrameHeader(header, word, length, c.swap);
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(length, c.length);
  }
}

TEST(RequestFraming, AnEmptyRequestIsSixBytesInOneWrite) {
  LoopbackPeer peer;
  std::string received;
  peer.Serve([&](int fd) {
    received = LoopbackPeer::ReadBytes(fd, 6);
    LoopbackPeer::WriteBytes(fd, ReplyHeader(0, 0));
    received += LoopbackPeer::ReadBytes(fd, 1);  // nothing more: the client closes
  });
  RecordingDatabase database;
  VRefPtr<VQzConnection> connection = Connect(peer.GetPort());
  VRefPtr<VQzRequest> request = NewRequest(&database, connection.Get(), 52);
  EXPECT_EQ(request->SendRequestAndWait(), VE_OK);
  EXPECT_EQ(connection->GetEndPoint()->GetWriteCount(), 1);
  request = nullptr;
  connection->Close();
  peer.Join();
  EXPECT_EQ(received, Bytes({52, 0, 0, 0, 0, 0}));
  EXPECT_EQ(database.failures, 0);
}

TEST(RequestFraming, AHeaderAndItsBodyLeaveInOneWrite) {
  LoopbackPeer peer;
  std::string received;
  peer.Serve([&](int fd) {
    received = LoopbackPeer::ReadBytes(fd, 10);
    LoopbackPeer::WriteBytes(fd, ReplyHeader(0, 4) + Bytes({7, 0, 0, 0}));
  });
  RecordingDatabase database;
  VRefPtr<VQzConnection> connection = Connect(peer.GetPort());
  VRefPtr<VQzRequest> request = NewRequest(&database, connection.Get(), 0x2710);
  request->GetRequestStream()->PutLong(0x04030201);
  EXPECT_EQ(request->SendRequestAndWait(), VE_OK);
  EXPECT_EQ(connection->GetEndPoint()->GetWriteCount(), 1);
  EXPECT_EQ(request->ReadLong(), 7);
  peer.Join();
  EXPECT_EQ(received, Bytes({0x10, 0x27, 4, 0, 0, 0, 1, 2, 3, 4}));
}

TEST(RequestReplies, ErrorRepliesGiveTheServersErrorOrTheStatus) {
  struct Case {
    const char* name;
    std::string reply;
    VError expected;
  } cases[] = {
      {"error value 0", ReplyHeader(-10004, 8) + std::string(8, '\0'), MakeQZRTError(-10004)},
      {"error value", ReplyHeader(-10004, 8) + Bytes({0x2A, 0, 0, 0, 'a', 'x', 'e', 'n'}), MakeVError(kCOMPONENT_NEXA, 42)},
      {"other status", ReplyHeader(123, 0), MakeQZRTError(123)},
  };
  for (const Case& c : cases) {
    LoopbackPeer peer;
    peer.Serve([&](int fd) {
      LoopbackPeer::ReadBytes(fd, 6);
      LoopbackPeer::WriteBytes(fd, c.reply);
    });
    RecordingDatabase database;
    VRefPtr<VQzConnection> connection = Connect(peer.GetPort());
    VRefPtr<VQzRequest> request = NewRequest(&database, connection.Get(), 40);
    EXPECT_EQ(request->SendRequestAndWait(), c.expected) << c.name;
    // An error reply leaves the connection usable: no failure is signalled.
    EXPECT_EQ(database.failures, 0) << c.name;
    peer.Join();
  }
}

TEST(RequestReplies, AServerMessageAheadOfTheReplyReachesTheDatabase) {
  VPtrStream box;
  box.OpenWriting();
  VServerMessageBox outgoing(4);
  VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
  bag->SetString(VString("kind"), VString("server_message"));
  outgoing.AddMessage(VServerMessage(bag.Get()));
  outgoing.WriteToStream(&box);
  box.CloseWriting();
  std::string message(static_cast<const char*>(box.GetDataPtr()), box.GetDataSize());

  LoopbackPeer peer;
  peer.Serve([&](int fd) {
    LoopbackPeer::ReadBytes(fd, 6);
    LoopbackPeer::WriteBytes(fd, ReplyHeader(kQzReply_ServerMessage, uLONG(message.size())) + message +
                                     ReplyHeader(0, 4) + Bytes({9, 0, 0, 0}));
  });
  RecordingDatabase database;
  VRefPtr<VQzConnection> connection = Connect(peer.GetPort());
  VRefPtr<VQzRequest> request = NewRequest(&database, connection.Get(), 40);
  EXPECT_EQ(request->SendRequestAndWait(), VE_OK);
  EXPECT_EQ(request->ReadLong(), 9);
  ASSERT_EQ(database.boxes.size(), 1u);
  EXPECT_EQ(database.boxes[0]->GetNumber(), 4u);
  ASSERT_EQ(database.boxes[0]->GetCount(), 1);
  VString kind;
  ASSERT_TRUE(database.boxes[0]->GetMessage(0).GetBag());
  database.boxes[0]->GetMessage(0).GetBag()->GetString(VString("kind"), kind);
  EXPECT_EQ(kind.ToUTF8(), "server_message");
  peer.Join();
}

TEST(RequestReplies, AReplyLongerThanTheMaximumIsRefusedBeforeAllocating) {
  LoopbackPeer peer;
  peer.Serve([&](int fd) {
    LoopbackPeer::ReadBytes(fd, 6);
    LoopbackPeer::WriteBytes(fd, ReplyHeader(0, 0xFFFFFFF0));
  });
  RecordingDatabase database;
  VRefPtr<VQzConnection> connection = Connect(peer.GetPort());
  VRefPtr<VQzRequest> request = NewRequest(&database, connection.Get(), 40);
  EXPECT_EQ(request->SendRequestAndWait(), MakeQZRTError(-108));
  EXPECT_EQ(database.failures, 1);
  peer.Join();
}

// A reply announcing 60 MB that brings ten bytes before the server goes away: a broken
// connection, reported once, with memory for what came (a step), not for what was announced.
TEST(RequestReplies, AReplyLongerThanItsBodyFailsWithMemoryForWhatCame) {
  LoopbackPeer peer;
  peer.Serve([&](int fd) {
    LoopbackPeer::ReadBytes(fd, 6);
    LoopbackPeer::WriteBytes(fd, ReplyHeader(0, 60u << 20) + std::string(10, 'x'));
  });
  RecordingDatabase database;
  VRefPtr<VQzConnection> connection = Connect(peer.GetPort());
  VRefPtr<VQzRequest> request = NewRequest(&database, connection.Get(), 40);
  VError err = VE_OK;
  const size_t peak = QzPeakHeapGrowth([&] { err = request->SendRequestAndWait(); });
  EXPECT_EQ(err, MakeQZRTError(kQzStatus_ConnectionBroken));
  EXPECT_EQ(database.failures, 1);
  EXPECT_LT(peak, 2 * kQzReceiveStep + 65536);
  peer.Join();
}

// A download whose first reply announces 60 MB and whose next frame ends it: refused, with
// memory for what came, not for the size the server announced.
TEST(RequestReplies, ADownloadAnnouncingMoreThanItSendsFailsWithMemoryForWhatCame) {
  LoopbackPeer peer;
  peer.Serve([&](int fd) {
    const std::string header = LoopbackPeer::ReadBytes(fd, 6);
    sWORD id = 0;
    uLONG length = 0;
    ReadFrameHeader(header.data(), id, length, false);
    LoopbackPeer::ReadBytes(fd, length);
    sLONG8 announced = sLONG8(60) << 20;
    LoopbackPeer::WriteBytes(fd, ReplyHeader(0, 8) + std::string(reinterpret_cast<const char*>(&announced), 8) +
                                     ReplyHeader(0, 10) + std::string(10, 'x') + ReplyHeader(0, 0));
  });
  RecordingDatabase database;
  VRefPtr<VQzConnection> connection = Connect(peer.GetPort());
  std::vector<char> data;
  VError err = VE_OK;
  const size_t peak = QzPeakHeapGrowth([&] {
    err = DownloadServerFile(&database, connection.Get(), 1, VString("a.bin"), data);
  });
  EXPECT_EQ(err, VE_STREAM_BAD_DATA);
  EXPECT_TRUE(data.empty());
  EXPECT_LT(peak, 2 * kQzReceiveStep + 65536);
  peer.Join();
}

TEST(RequestReplies, AServerKilledDuringTheRequestGivesOneConnectionFailure) {
  // The server is another process that dies once it has read the request.
  LoopbackPeer peer;
  int port = peer.GetPort();
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    peer.Serve([](int fd) {
      LoopbackPeer::ReadBytes(fd, 10);
      ::kill(::getpid(), SIGKILL);
    });
    peer.Join();
    ::_exit(0);
  }
  RecordingDatabase database;
  VRefPtr<VQzConnection> connection = Connect(port);
  VRefPtr<VQzRequest> request = NewRequest(&database, connection.Get(), 40);
  request->GetRequestStream()->PutLong(1);
  EXPECT_EQ(request->SendRequestAndWait(), MakeQZRTError(kQzStatus_ConnectionBroken));
  EXPECT_EQ(request->GetError(), -10002);
  EXPECT_EQ(database.failures, 1);
  EXPECT_EQ(database.lastFailure, MakeQZRTError(-10002));
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
}

TEST(RequestReplies, GetErrorReportsTheStreamThatFailed) {
  RecordingDatabase database;
  VRefPtr<VQzRequest> request = NewRequest(&database, nullptr, 40);
  EXPECT_EQ(request->GetError(), 0);
  // Without a connection nothing can be sent: status 3.
  EXPECT_EQ(request->SendRequestAndWait(), MakeQZRTError(kQzStatus_NoConnection));
  EXPECT_EQ(request->GetError(), kQzStatus_NoConnection);
  VRefPtr<VQzRequest> unsent = NewRequest(&database, nullptr, 40);
  EXPECT_EQ(unsent->ReadFurtherReply(nullptr), VE_UNIMPLEMENTED);
  VTask::GetCurrent()->FlushErrors();
}

TEST(RequestVersions, ServerVersionAtLeastComparesTheLowHalfFirst) {
  const uLONG empty[] = {0};
  EXPECT_TRUE(VQzRequest::ServerVersionAtLeast(0xF0011405, empty));
  EXPECT_FALSE(VQzRequest::ServerVersionAtLeast(0, empty));
  const uLONG table[] = {0x00011406, 0};
  EXPECT_FALSE(VQzRequest::ServerVersionAtLeast(0xF0011405, table));
  EXPECT_TRUE(VQzRequest::ServerVersionAtLeast(0x00011406, table));
  EXPECT_TRUE(VQzRequest::ServerVersionAtLeast(0x00011407, table));
  // Another major version: no entry speaks of it.
  EXPECT_TRUE(VQzRequest::ServerVersionAtLeast(0x00011505, table));
}

TEST(Transport, AddressTexts) {
  struct Case {
    const char* text;
    sWORD status;
    const char* host;
    sLONG port;
    bool tls;
  } cases[] = {
      {"^server.example,19814", 0, "server.example", 19814, true},
      {"10.0.0.7", 0, "10.0.0.7", 19813, false},
      {"127.0.0.1:4000", 0, "127.0.0.1", 4000, false},
      {"", kQzStatus_AddressNotResolved, "", 19813, false},
      {"^", kQzStatus_AddressNotResolved, "", 19813, true},
      {"host:99999", kQzStatus_AddressNotResolved, "", 19813, false},
      {"host:", kQzStatus_AddressNotResolved, "", 19813, false},
  };
  for (const Case& c : cases) {
    QzServerAddress address;
    EXPECT_EQ(ResolveAddress(c.text, address), c.status) << c.text;
    if (c.status == 0) {
      EXPECT_EQ(address.host, c.host) << c.text;
      EXPECT_EQ(address.port, c.port) << c.text;
      EXPECT_EQ(address.tls, c.tls) << c.text;
    }
  }
  char buffer[4];
  EXPECT_EQ(ReceiveBytes(nullptr, buffer, 4), kQzStatus_NoConnection);
}

TEST(Transport, QueuedBytesLeaveWithTheNextWriteAndOnlyThen) {
  LoopbackPeer peer;
  std::string received;
  peer.Serve([&](int fd) { received = LoopbackPeer::ReadBytes(fd, 20); });
  VRefPtr<VQzConnection> connection = Connect(peer.GetPort());
  connection->QueueWrite("header", 6);
  EXPECT_EQ(connection->Write("0123456789", 10, 0), VE_OK);
  EXPECT_EQ(connection->GetEndPoint()->GetWriteCount(), 1);
  EXPECT_EQ(connection->Write("tail", 4, 0), VE_OK);
  EXPECT_EQ(connection->GetEndPoint()->GetWriteCount(), 2);
  peer.Join();
  EXPECT_EQ(received, "header0123456789tail");
}
