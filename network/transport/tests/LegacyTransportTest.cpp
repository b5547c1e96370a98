// The legacy socket transport: its frames byte for byte, channels over one connection, sizes,
// keep-alive on a virtual clock, refused peers, address parsing and rules, reconnection on a
// token, and peers of raw sockets (a Python peer counts the writes); a channel read as the
// request protocol's stream, and the choice of the transport.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "network/protocol/QzRequestIDs.h"
#include "network/transport/QzTransportSwitch.h"
#include "network/transport/legacy/CQzTcp.h"
#include "network/transport/legacy/VQzLegacyConnection.h"
#include "platform/linkwire/VTCPEndPoint.h"
#include "platform/fundus/VSystem.h"
#include "runtime/VQzScheduler.h"

using namespace nexa;
using namespace legacynet;

namespace {

struct Drop {
  sLONG reason;
  sLONG error;
};
std::vector<Drop> gDrops;
void NoteDrop(void*, void*, sLONG reason, sLONG error, uLONG) { gDrops.push_back({reason, error}); }

bool Dropped(sLONG reason) {
  for (const Drop& drop : gDrops)
    if (drop.reason == reason) return true;
  return false;
}

CommPB Call(uLONG operation, const std::function<void(CommPB&)>& fill = nullptr) {
  CommPB pb;
  pb.operation = operation;
  if (fill) fill(pb);
  QzTcpCall(pb);
  return pb;
}

// A data operation (receive, send, small send) run in the block given: the layer keeps the
// block's address while it is pending.
void Transfer(CommPB& pb, uLONG operation, void* handle, const void* data, sLONG length) {
  pb.operation = operation;
  pb.handle = handle;
  pb.data = const_cast<void*>(data);
  pb.length = length;
  QzTcpCall(pb);
}

// The same for one that ends at once: its result.
sLONG TransferNow(uLONG operation, void* handle, const void* data, sLONG length) {
  CommPB pb;
  Transfer(pb, operation, handle, data, length);
  EXPECT_LE(pb.result, 0);
  if (pb.result > 0) Call(kOp_ReleaseChannelBlock, [&](CommPB& release) {
      release.handle = handle;
      release.data = &pb;
    });
  return pb.result;
}

// Channels the server handed out while the test polled, oldest first.
std::deque<CQzProc*> gServed;

// A poll of the layer and, as a server's accept task does, of its listener.
sLONG gReconnectedPolls = 0;
void Poll() {
  if (Call(kOp_Poll).length == kLegacy_Reconnected_Poll) ++gReconnectedPolls;
  CommPB pb = Call(kOp_ServerPoll);
  if (pb.result == 0 && pb.handle) gServed.push_back(static_cast<CQzProc*>(pb.handle));
}

// Polls until done() or two seconds of real time have passed.
bool PollUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A session for the test, with the disconnect reports gathered.
class LegacyTransport : public ::testing::Test {
 protected:
  void SetUp() override {
    gDrops.clear();
    gServed.clear();
    gReconnectedPolls = 0;
    ASSERT_EQ(Call(kOp_Init).result, 0);
    Call(kOp_SetDisconnectCallback, [](CommPB& pb) { pb.data = reinterpret_cast<void*>(&NoteDrop); });
  }
  void TearDown() override {
    for (QzLegacyAddress* address : fAddresses) delete address;
    Call(kOp_SetOption, [](CommPB& pb) {
      pb.option = kOpt_Reconnect;
      pb.value = 0;
    });
    Call(kOp_SetDisconnectCallback);
    Call(kOp_Deinit);
    if (fClock) VSystem::SetClock(nullptr);
  }

  // Listens on a free port of the loopback; answers the port.
  uWORD StartServer(const char* name = "\x04Shop") {
    Call(kOp_SetOption, [](CommPB& pb) {
      pb.option = kOpt_ServerPort;
      pb.value = 0;
    });
    EXPECT_EQ(Call(kOp_StartServer, [name](CommPB& pb) { pb.text = reinterpret_cast<const uBYTE*>(name); }).result, 0);
    return uWORD(Call(kOp_GetOption, [](CommPB& pb) { pb.option = kOpt_ServerPort; }).value);
  }

  QzLegacyAddress* Resolve(const std::string& text) {
    CommPB pb = Call(kOp_ResolveAddress, [&text](CommPB& block) { block.name = const_cast<char*>(text.c_str()); });
    auto* address = static_cast<QzLegacyAddress*>(pb.address);
    if (address) fAddresses.push_back(address);
    return address;
  }

  // A raw socket to the server, accepted by it and polled until connected: result 0 when it is.
  template <class Server>
  CommPB ConnectRaw(Server& server) {
    QzLegacyAddress* address = Resolve("127.0.0.1:" + std::to_string(server.port));
    CommPB connect = Call(kOp_RawConnect, [address](CommPB& pb) { pb.address = address; });
    const bool accepted = server.Accept();
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(accepted && PollUntil([&connect] {
                  Call(kOp_RawPoll);
                  return connect.result <= 0;
                }));
    return connect;
  }

  // Opens a channel to the port and waits until its open frame is out.
  CQzProc* Open(uWORD port, CommPB& pb) {
    QzLegacyAddress* address = Resolve("127.0.0.1:" + std::to_string(port));
    pb.operation = kOp_Connect;
    pb.address = address;
    QzTcpCall(pb);
    EXPECT_TRUE(PollUntil([&pb] { return pb.result <= 0; }));
    EXPECT_EQ(pb.result, 0);
    return static_cast<CQzProc*>(pb.handle);
  }

  // A server, a client's channel to it and the server's end of it; reconnection on when asked.
  void OpenServedChannel(CommPB& open, uWORD& port, CQzProc*& client, CQzProc*& served, bool reconnect) {
    Call(kOp_SetOption, [reconnect](CommPB& pb) {
      pb.option = kOpt_Reconnect;
      pb.value = reconnect ? 1 : 0;
    });
    port = StartServer();
    client = Open(port, open);
    served = Accept();
  }

  CQzProc* Accept() {
    EXPECT_TRUE(PollUntil([] { return !gServed.empty(); }));
    if (gServed.empty()) return nullptr;
    CQzProc* channel = gServed.front();
    gServed.pop_front();
    return channel;
  }

  void UseVirtualClock() {
    fClock = std::make_unique<VVirtualClock>();
    VSystem::SetClock(fClock.get());
  }

  std::unique_ptr<VVirtualClock> fClock;
  std::vector<QzLegacyAddress*> fAddresses;
};

std::string Frame(uBYTE type, uWORD channel, uLONG length) {
  uBYTE header[kFrameHeaderSize];
  PutFrameHeader(header, type, channel, length);
  return std::string(reinterpret_cast<char*>(header), sizeof header);
}

std::string Greeting(const char* name) {
  uBYTE greeting[kGreetingSize];
  MakeGreeting(greeting, reinterpret_cast<const uBYTE*>(name));
  return std::string(reinterpret_cast<char*>(greeting), sizeof greeting);
}

// A plain blocking socket of the test: the other side of a legacy connection.
struct RawPeer {
  int fd = -1;
  ~RawPeer() {
    if (fd >= 0) ::close(fd);
  }
  // From `from`, a loopback address (127.0.0.1 unless given).
  bool Connect(uWORD port, const char* from = nullptr) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (from) {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      ::inet_aton(from, &local.sin_addr);
      if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval limit{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  void Send(const std::string& bytes) { ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }
  // Reads n bytes, polling the layer meanwhile (it answers in its polls).
  std::string Read(size_t n, int waitMs = 2000) {
    std::string out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (out.size() < n && std::chrono::steady_clock::now() < end) {
      Poll();
      char buffer[4096];
      const ssize_t got = ::recv(fd, buffer, std::min(sizeof buffer, n - out.size()), MSG_DONTWAIT);
      if (got == 0) break;
      if (got > 0) out.append(buffer, size_t(got));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return out;
  }
};

// A listening socket of the test standing for a server.
struct RawServer {
  int listener = -1;
  RawPeer accepted;
  uWORD port = 0;
  RawServer() {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 4);
    socklen_t size = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    ::fcntl(listener, F_SETFL, O_NONBLOCK);
  }
  ~RawServer() { ::close(listener); }
  bool Accept() {
    return PollUntil([this] {
      accepted.fd = ::accept(listener, nullptr, nullptr);
      return accepted.fd >= 0;
    });
  }
};

// The reconnection token a server hands out in the frame after its greeting.
uLONG TokenAfterGreeting(const std::string& greeting) {
  const auto* bytes = reinterpret_cast<const uBYTE*>(greeting.data()) + kGreetingSize + 4;
  return (uLONG(bytes[0]) << 24) | (uLONG(bytes[1]) << 16) | (uLONG(bytes[2]) << 8) | bytes[3];
}

// The server's end of a channel (1 unless told), opened by the raw peer once it read the
// greeting and token (given back when asked).
CQzProc* OpenFromRawPeer(RawPeer& peer, uWORD port, uWORD id = 1, uLONG* token = nullptr) {
  if (!peer.Connect(port)) return nullptr;
  const std::string greeting = peer.Read(84);
  if (greeting.size() != 84u) return nullptr;
  if (token) *token = TokenAfterGreeting(greeting);
  peer.Send(Frame(kFrame_Open, id, 0));
  EXPECT_TRUE(PollUntil([] { return !gServed.empty(); }));
  if (gServed.empty()) return nullptr;
  CQzProc* channel = gServed.front();
  gServed.pop_front();
  return channel;
}

// A channel a raw peer opened on the server at that port, with the token its connection is held
// under once the peer is gone.
struct PeerChannel {
  uWORD port = 0;
  RawPeer peer;
  uLONG token = 0;
  CQzProc* served = nullptr;
};

bool OpenPeerChannel(PeerChannel& channel, uWORD port) {
  channel.port = port;
  channel.served = OpenFromRawPeer(channel.peer, port, 1, &channel.token);
  return channel.served != nullptr;
}

}  // namespace

TEST(LegacyFrames, GreetingAndHeadersByteForByte) {
  const std::string greeting = Greeting("\x04Shop");
  ASSERT_EQ(greeting.size(), 72u);
  EXPECT_EQ(greeting.substr(0, 13), std::string("\0\0\0\x48\0\0\0\x02\x04Shop", 13));
  EXPECT_EQ(greeting.substr(13), std::string(59, '\0'));
  // A published name longer than 63 bytes keeps its first 63.
  std::string longName = "\x50" + std::string(80, 'n');
  const std::string cut = Greeting(longName.c_str());
  EXPECT_EQ(uBYTE(cut[8]), 63);
  EXPECT_EQ(cut.substr(9), std::string(63, 'n'));

  EXPECT_EQ(Frame(kFrame_Message, 0x0102, 5000), std::string("\x03\x00\x01\x02\x00\x00\x13\x88\x01\x02\x03\x04", 12));
  EXPECT_EQ(Frame(kFrame_KeepAlive, 0, 10), std::string("\xF9\x00\x00\x00\x00\x00\x00\x0A\x01\x02\x03\x04", 12));
  EXPECT_EQ(Frame(kFrame_Open, 2, 0), std::string("\x01\x00\x00\x02\x00\x00\x00\x00\x01\x02\x03\x04", 12));
}

TEST_F(LegacyTransport, InitTwiceKeepsTheSessionAndGivesTheVersion) {
  CQzTcp* session = CQzTcp::Get();
  CommPB again = Call(kOp_Init);
  EXPECT_EQ(again.result, 0);
  EXPECT_EQ(CQzTcp::Get(), session);
  Call(kOp_Deinit);
  CommPB first = Call(kOp_Init);
  EXPECT_EQ(first.option, kInit_NewConnections);
  EXPECT_EQ(first.value, 29u);
  ASSERT_TRUE(first.text);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.text) + 1, first.text[0]), "v2004");
}

TEST_F(LegacyTransport, AServerGreetsWith72BytesThenItsTokenFrame) {
  const uWORD port = StartServer();
  RawPeer peer;
  ASSERT_TRUE(peer.Connect(port));
  const std::string got = peer.Read(84);
  ASSERT_EQ(got.size(), 84u);
  EXPECT_EQ(got.substr(0, 72), Greeting("\x04Shop"));
  // Peers that do not know the token frame skip it: its marker is not 01 02 03 04.
  EXPECT_EQ(uBYTE(got[72]), kFrame_Reconnect);
  EXPECT_NE(got.substr(80, 4), std::string("\x01\x02\x03\x04", 4));
}

TEST_F(LegacyTransport, TwoClientsOfOneAddressShareAConnectionAsChannelsOneAndTwo) {
  const uWORD port = StartServer();
  CommPB first, second, third;
  CQzProc* one = Open(port, first);
  CQzProc* two = Open(port, second);
  ASSERT_TRUE(one && two);
  EXPECT_EQ(first.connection, second.connection);
  EXPECT_EQ(one->id, 1);
  EXPECT_EQ(two->id, 2);
  // The client read the server's published name from the greeting.
  EXPECT_EQ(std::string(static_cast<const char*>(first.name) + 1, 4), "Shop");
  CQzProc* served = Accept();
  ASSERT_TRUE(served);
  EXPECT_EQ(served->id, 1);

  CommPB close = Call(kOp_CloseChannel, [one](CommPB& pb) { pb.handle = one; });
  ASSERT_TRUE(PollUntil([&close] { return close.result <= 0; }));
  EXPECT_EQ(close.result, 0);
  CQzProc* again = Open(port, third);
  ASSERT_TRUE(again);
  EXPECT_EQ(third.connection, first.connection);
  EXPECT_EQ(again->id, 1);
  // The server's end of channel 1 was closed by its peer; its owner's close frees it.
  ASSERT_TRUE(PollUntil([served] { return served->state == kChan_PeerClosed; }));
  EXPECT_EQ(Call(kOp_CloseChannel, [served](CommPB& pb) { pb.handle = served; }).result, 0);
}

TEST_F(LegacyTransport, MessagesArriveWholeAndAWrongSizeGives10033) {
  const uWORD port = StartServer();
  CommPB open;
  CQzProc* client = Open(port, open);
  CQzProc* served = Accept();
  ASSERT_TRUE(client && served);

  struct Case {
    const char* name;
    sLONG sent;
    sLONG asked;
    sLONG result;
  } cases[] = {
      {"small", 120, 120, 0},
      {"across the channel buffer", 70000, 70000, 0},
      {"asked 100 of 120", 120, 100, kLegacy_SizeMismatch},
      {"asked 200 of 120", 120, 200, kLegacy_SizeMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string message(size_t(c.sent), 'm');
    for (size_t i = 0; i < message.size(); ++i) message[i] = char('a' + i % 26);
    std::vector<char> into(size_t(c.asked) + 1, 0);
    CommPB receive, send;
    Transfer(receive, kOp_Receive, served, into.data(), c.asked);
    Transfer(send, kOp_Send, client, message.data(), c.sent);
    ASSERT_TRUE(PollUntil([&] { return send.result <= 0 && receive.result <= 0; }));
    EXPECT_EQ(send.result, 0);
    EXPECT_EQ(receive.result, c.result);
    if (c.result == 0) {
      EXPECT_EQ(std::string(into.data(), size_t(c.asked)), message);
    }
    Call(kOp_ReleaseChannelBlock, [&](CommPB& pb) {
      pb.handle = served;
      pb.data = &receive;
    });
  }
  // A message that arrived before anyone asked waits for the receive; the 120 bytes asked as
  // 100 are gone, the next message is whole.
  for (sLONG size : {120, 7}) {
    std::string message(size_t(size), 'q');
    CommPB send;
    Transfer(send, kOp_Send, client, message.data(), size);
    ASSERT_TRUE(PollUntil([&] { return send.result <= 0; }));
  }
  for (int i = 0; i < 20; ++i) Poll();
  char small[100];
  EXPECT_EQ(TransferNow(kOp_Receive, served, small, 100), kLegacy_SizeMismatch);
  EXPECT_EQ(TransferNow(kOp_Receive, served, small, 7), 0);
  EXPECT_EQ(std::string(small, 7), "qqqqqqq");
  // An empty message meets a receive of 0 bytes that waits for it.
  CommPB emptyReceive, emptySend;
  Transfer(emptyReceive, kOp_Receive, served, nullptr, 0);
  EXPECT_EQ(emptyReceive.result, 0);  // nothing queued: done at once
  Transfer(emptySend, kOp_Send, client, nullptr, 0);
  ASSERT_TRUE(PollUntil([&] { return emptySend.result <= 0; }));
  for (int i = 0; i < 20; ++i) Poll();
  EXPECT_EQ(TransferNow(kOp_Receive, served, nullptr, 0), 0);
  // A second receive while one waits is refused; a small message over 127 bytes is too.
  CommPB waiting;
  Transfer(waiting, kOp_Receive, served, small, 4);
  EXPECT_EQ(waiting.result, 1);
  EXPECT_EQ(TransferNow(kOp_Receive, served, small, 4), kLegacy_ReceiveBusy);
  char big[128] = {};
  EXPECT_EQ(TransferNow(kOp_SendSmall, client, big, 128), kLegacy_WrongState);
  // A small message and the next send leave together and arrive as two messages.
  EXPECT_EQ(TransferNow(kOp_SendSmall, client, const_cast<char*>("head"), 4), 0);
  CommPB body;
  Transfer(body, kOp_Send, client, const_cast<char*>("body!"), 5);
  ASSERT_TRUE(PollUntil([&] { return body.result <= 0 && waiting.result <= 0; }));
  EXPECT_EQ(waiting.result, 0);
  EXPECT_EQ(std::string(small, 4), "head");
  Call(kOp_ReleaseChannelBlock, [&](CommPB& pb) {
    pb.handle = served;
    pb.data = &waiting;
  });
  CommPB second;
  Transfer(second, kOp_Receive, served, small, 5);
  ASSERT_TRUE(PollUntil([&] { return second.result <= 0; }));
  EXPECT_EQ(std::string(small, 5), "body!");
}

TEST_F(LegacyTransport, AFiveThousandByteMessageLeavesAsWritesOf3000And2012) {
  // The peer is a Python server that greets, takes the open frame and reports each read.
  const char* script =
      "import socket,struct\n"
      "s=socket.socket();s.bind(('127.0.0.1',0));s.listen(1);print(s.getsockname()[1],flush=True)\n"
      "c,_=s.accept();c.settimeout(5)\n"
      "c.sendall(struct.pack('>II',72,2)+bytes([2])+b'Py'+bytes(61))\n"
      "b=b''\n"
      "while len(b)<12:b+=c.recv(12-len(b))\n"
      "sizes=[];total=0\n"
      "while total<5012:\n"
      "  d=c.recv(65536)\n"
      "  if not d:break\n"
      "  sizes.append(len(d));total+=len(d)\n"
      "print(' '.join(map(str,sizes)),flush=True)\n";
  const std::string command = "python3 -c \"" + std::string(script) + "\"";
  FILE* python = ::popen(command.c_str(), "r");
  ASSERT_TRUE(python);
  char line[256] = {};
  ASSERT_TRUE(std::fgets(line, sizeof line, python));
  const uWORD port = uWORD(std::atoi(line));
  CommPB open;
  CQzProc* channel = Open(port, open);
  ASSERT_TRUE(channel);
  EXPECT_EQ(std::string(static_cast<const char*>(open.name) + 1, 2), "Py");
  std::string message(5000, 'x');
  CommPB send;
  Transfer(send, kOp_Send, channel, message.data(), 5000);
  EXPECT_EQ(send.result, 1);
  // One poll writes the channel's buffer; the peer reads it before the next poll writes the rest.
  Poll();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(PollUntil([&] { return send.result <= 0; }));
  EXPECT_EQ(send.result, 0);
  ASSERT_TRUE(std::fgets(line, sizeof line, python));
  ::pclose(python);
  EXPECT_EQ(std::string(line), "3000 2012\n");
  ASSERT_TRUE(PollUntil([channel] { return channel->state == kChan_Dead; }));
  EXPECT_TRUE(Dropped(kDrop_ReadFailed));
  Call(kOp_CloseChannel, [channel](CommPB& pb) { pb.handle = channel; });
}

TEST_F(LegacyTransport, AHeaderWithAWrongMarkerIsSkippedAndAFrameOfAnUnknownKindWithItsBytes) {
  RawServer server;
  QzLegacyAddress* address = Resolve("127.0.0.1," + std::to_string(server.port));
  ASSERT_TRUE(address);
  CommPB open = Call(kOp_Connect, [address](CommPB& pb) { pb.address = address; });
  ASSERT_TRUE(server.Accept());
  server.accepted.Send(Greeting("\x01S"));
  ASSERT_TRUE(PollUntil([&open] { return open.result <= 0; }));
  ASSERT_EQ(server.accepted.Read(12), Frame(kFrame_Open, 1, 0));
  std::string wrong = Frame(kFrame_Message, 1, 5);
  wrong[11] = 5;
  // A frame of a kind nobody sends, with bytes of its own: they are skipped too.
  server.accepted.Send(wrong + Frame(5, 1, 5) + "junk!" + Frame(kFrame_Message, 1, 5) + "hello");
  char into[5] = {};
  CommPB receive;
  Transfer(receive, kOp_Receive, open.handle, into, 5);
  ASSERT_TRUE(PollUntil([&receive] { return receive.result <= 0; }));
  EXPECT_EQ(receive.result, 0);
  EXPECT_EQ(std::string(into, 5), "hello");
}

TEST_F(LegacyTransport, ASilentPeerIsProbedThenDroppedAfterThreeIntervals) {
  UseVirtualClock();
  RawServer server;
  Call(kOp_SetOption, [](CommPB& pb) {
    pb.option = kOpt_KeepAlive;
    pb.value = 10;
  });
  QzLegacyAddress* address = Resolve("127.0.0.1:" + std::to_string(server.port));
  CommPB open = Call(kOp_Connect, [address](CommPB& pb) { pb.address = address; });
  ASSERT_TRUE(server.Accept());
  server.accepted.Send(Greeting("\x01S"));
  ASSERT_TRUE(PollUntil([&open] { return open.result <= 0; }));
  ASSERT_EQ(server.accepted.Read(12), Frame(kFrame_Open, 1, 0));

  fClock->AdvanceMilliseconds(9000);
  EXPECT_EQ(server.accepted.Read(1, 100), "");  // nothing before the interval
  fClock->AdvanceMilliseconds(1500);
  EXPECT_EQ(server.accepted.Read(12), Frame(kFrame_KeepAlive, 0, 10));
  fClock->AdvanceMilliseconds(10500);
  for (int i = 0; i < 5; ++i) Poll();
  EXPECT_FALSE(Dropped(kDrop_Silent));
  fClock->AdvanceMilliseconds(10500);
  for (int i = 0; i < 5; ++i) Poll();
  EXPECT_TRUE(Dropped(kDrop_Silent));
  // The channel is dead and stays with its owner until it closes it.
  auto* channel = static_cast<CQzProc*>(open.handle);
  EXPECT_EQ(channel->state, kChan_Dead);
  EXPECT_EQ(Call(kOp_CloseChannel, [channel](CommPB& pb) { pb.handle = channel; }).result, 0);
}

TEST_F(LegacyTransport, APeerThatAnswersAKeepAliveIsKept) {
  UseVirtualClock();
  const uWORD port = StartServer();
  Call(kOp_SetOption, [](CommPB& pb) {
    pb.option = kOpt_KeepAlive;
    pb.value = 10;
  });
  CommPB open;
  ASSERT_TRUE(Open(port, open));
  ASSERT_TRUE(Accept());
  for (int round = 0; round < 8; ++round) {
    fClock->AdvanceMilliseconds(6000);
    for (int i = 0; i < 10; ++i) {
      Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  EXPECT_TRUE(gDrops.empty());
}

TEST_F(LegacyTransport, ARefusedPeerReadsEightZerosAndTheClientsGreetingFails) {
  const uWORD port = StartServer();
  const char* rules[] = {"-*"};
  Call(kOp_SetOption, [&rules](CommPB& pb) {
    pb.option = kOpt_AddressFilter;
    pb.data = rules;
    pb.length = 1;
  });
  RawPeer peer;
  ASSERT_TRUE(peer.Connect(port));
  EXPECT_EQ(peer.Read(9), std::string(8, '\0'));

  CommPB open;
  QzLegacyAddress* address = Resolve("127.0.0.1:" + std::to_string(port));
  open.operation = kOp_Connect;
  open.address = address;
  QzTcpCall(open);
  ASSERT_TRUE(PollUntil([&open] { return open.result <= 0; }));
  EXPECT_EQ(open.result, kLegacy_Broken);
  EXPECT_TRUE(Dropped(kDrop_BadGreeting));
  Call(kOp_CloseChannel, [&open](CommPB& pb) { pb.handle = open.handle; });
}

TEST_F(LegacyTransport, AFrameAnnouncingTwoGigabytesClosesItsConnectionAndTheServerGoesOn) {
  const uWORD port = StartServer();
  RawPeer peer;
  CQzProc* served = OpenFromRawPeer(peer, port);
  ASSERT_TRUE(served);
  char into[16];
  CommPB receive;
  Transfer(receive, kOp_Receive, served, into, 16);
  peer.Send(Frame(kFrame_Message, 1, 0x80000000u));
  ASSERT_TRUE(PollUntil([&receive] { return receive.result <= 0; }));
  EXPECT_EQ(receive.result, kLegacy_Broken);
  EXPECT_EQ(peer.Read(1), "");  // closed
  Call(kOp_CloseChannel, [served](CommPB& pb) { pb.handle = served; });

  CommPB open;
  CQzProc* client = Open(port, open);
  CQzProc* next = Accept();
  ASSERT_TRUE(client && next);
  CommPB send;
  Transfer(send, kOp_Send, client, const_cast<char*>("still"), 5);
  CommPB again;
  Transfer(again, kOp_Receive, next, into, 5);
  ASSERT_TRUE(PollUntil([&] { return send.result <= 0 && again.result <= 0; }));
  EXPECT_EQ(again.result, 0);
}

TEST_F(LegacyTransport, AddressesResolveWithTheirPortOrTheServers) {
  struct Case {
    const char* text;
    sLONG result;
    uWORD port;
    const char* ip;
  } cases[] = {
      {"10.0.0.5,19814", 0, 19814, "10.0.0.5"},
      {"10.0.0.5:19814", 0, 19814, "10.0.0.5"},
      {"10.0.0.5", 0, 19813, "10.0.0.5"},
      {"localhost", 0, 19813, "127.0.0.1"},
      {"", kLegacy_NotResolved, 0, nullptr},
      {"10.0.0.5:", kLegacy_NotResolved, 0, nullptr},
      {"10.0.0.5:99999", kLegacy_NotResolved, 0, nullptr},
      // A tab separates a published name from a computer name: never for the resolver.
      {"Shop\tlocalhost", kLegacy_NotResolved, 0, nullptr},
  };
  Call(kOp_SetOption, [](CommPB& pb) {
    pb.option = kOpt_Publication;
    pb.value = 0;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CommPB pb = Call(kOp_ResolveAddress, [&c](CommPB& block) { block.name = const_cast<char*>(c.text); });
    EXPECT_EQ(pb.result, c.result);
    auto* address = static_cast<QzLegacyAddress*>(pb.address);
    if (!c.ip) {
      EXPECT_EQ(address, nullptr);
      continue;
    }
    ASSERT_TRUE(address);
    EXPECT_EQ(ntohs(address->port), c.port);
    EXPECT_EQ(address->endPort, address->port);
    EXPECT_EQ(address->protocol, 6);
    char text[16];
    FormatIPv4(address->ip, text);
    EXPECT_STREQ(text, c.ip);
    CommPB copy = Call(kOp_ResolveAddress, [address](CommPB& block) {
      block.address = address;
      block.option = kSub_Duplicate;
    });
    ASSERT_NE(copy.address, address);
    EXPECT_TRUE(SameLegacyAddress(*address, *static_cast<QzLegacyAddress*>(copy.address)));
    for (void* each : {static_cast<void*>(address), copy.address})
      Call(kOp_ResolveAddress, [each](CommPB& block) {
        block.address = each;
        block.option = kSub_Delete;
      });
  }
}

TEST_F(LegacyTransport, TheAddressFilterTakesTheFirstRuleThatMatches) {
  struct Case {
    std::vector<const char*> rules;
    const char* peer;
    bool allowed;
  } cases[] = {
      {{"+10.0.*", "-*"}, "10.0.3.4", true},
      {{"+10.0.*", "-*"}, "10.1.0.1", false},
      {{"-10.0.0.1", "+*"}, "10.0.0.1", false},
      {{"-10.0.0.1", "+*"}, "10.0.0.2", true},
      {{"10.*"}, "10.0.0.1", false},  // no sign: skipped, and nothing else matches
      {{}, "10.0.0.1", true},
      {{"+10.0.0.?"}, "10.0.0.7", true},
      {{"+10.0.0.?"}, "10.0.0.77", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.peer);
    Call(kOp_SetOption, [&c](CommPB& pb) {
      pb.option = kOpt_AddressFilter;
      pb.data = const_cast<const char**>(c.rules.data());
      pb.length = sLONG(c.rules.size());
    });
    in_addr peer{};
    ::inet_aton(c.peer, &peer);
    EXPECT_EQ(CQzTcp::Get()->IsAllowed(peer.s_addr), c.allowed);
  }
  // A pattern of many stars against a long text does not take exponential time.
  EXPECT_FALSE(MatchLegacyPattern("*a*a*a*a*a*a*a*a*a*a*a*b", std::string(200, 'a').c_str()));
}

TEST_F(LegacyTransport, OptionsAndServiceNames) {
  EXPECT_EQ(Call(kOp_GetOption, [](CommPB& pb) { pb.option = kOpt_Publication; }).result, kLegacy_UnknownOption);
  EXPECT_EQ(Call(kOp_SetOption, [](CommPB& pb) { pb.option = FourCC('n', 'o', 'p', 'e'); }).result,
            kLegacy_UnknownOption);
  std::string forty = "\x28" + std::string(40, 'n');
  Call(kOp_SetOption, [&forty](CommPB& pb) {
    pb.option = kOpt_PublicationName;
    pb.data = forty.data();
  });
  uBYTE out[64] = {};
  Call(kOp_GetOption, [&out](CommPB& pb) {
    pb.option = kOpt_PublicationName;
    pb.value = reinterpret_cast<uintptr_t>(out);
  });
  EXPECT_EQ(out[0], 31);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out) + 1, 31), std::string(31, 'n'));
  EXPECT_EQ(Call(kOp_CloseChannel).result, kLegacy_WrongState);
  EXPECT_EQ(Call(kOp_Receive).result, kLegacy_WrongState);
}

TEST_F(LegacyTransport, AReconnectingClientIsReattachedOnItsTokenOnly) {
  CommPB open;
  uWORD port = 0;
  CQzProc *client = nullptr, *served = nullptr;
  OpenServedChannel(open, port, client, served, true);
  ASSERT_TRUE(client && served);
  CQzConn* serverConnection = served->conn;
  char into[8] = {};
  CommPB waiting;
  Transfer(waiting, kOp_Receive, client, into, 4);
  ASSERT_EQ(waiting.result, 1);

  // The client's socket is cut: it comes back on a new one, its waiting block told so.
  ::shutdown(static_cast<CQzConn*>(open.connection)->sock->GetSocket(), SHUT_RDWR);
  ASSERT_TRUE(PollUntil([&waiting] { return waiting.result <= 0; }));
  EXPECT_EQ(waiting.result, kLegacy_Reconnected);
  EXPECT_EQ(gReconnectedPolls, 1);
  CommPB receive;
  Transfer(receive, kOp_Receive, served, into, 4);
  CommPB send;
  Transfer(send, kOp_Send, client, const_cast<char*>("ping"), 4);
  ASSERT_TRUE(PollUntil([&] { return send.result <= 0 && receive.result <= 0; }));
  EXPECT_EQ(send.result, 0);
  EXPECT_EQ(receive.result, 0);
  EXPECT_EQ(std::string(into, 4), "ping");
  EXPECT_EQ(served->conn, serverConnection);
  EXPECT_TRUE(gDrops.empty());

  // Another client from the same address with a token of its own is a new client.
  RawPeer other;
  ASSERT_TRUE(other.Connect(port));
  ASSERT_EQ(other.Read(84).size(), 84u);
  other.Send(Frame(kFrame_Reconnect, 1, 12345));
  CQzProc* stranger = Accept();
  ASSERT_TRUE(stranger);
  EXPECT_NE(stranger->conn, serverConnection);
}

// A client whose end closed (a process killed) is held only briefly for a reconnection that
// would come at once: its channels end, and the sessions behind them with what they held, within
// a few seconds, not after the hold of a socket lost to the network.
TEST_F(LegacyTransport, APeerThatClosedItsEndIsDroppedWithinSeconds) {
  const uWORD port = StartServer();
  RawPeer peer;
  ASSERT_TRUE(peer.Connect(port));
  ASSERT_EQ(peer.Read(84).size(), 84u);
  peer.Send(Frame(kFrame_Open, 1, 0));
  CQzProc* served = Accept();
  ASSERT_TRUE(served);
  std::vector<char> request;
  CommPB receive;
  receive.option = kRecv_AnyMessage;
  Transfer(receive, kOp_Receive, served, &request, 0);
  ASSERT_EQ(receive.result, 1);
  ::close(peer.fd);
  peer.fd = -1;
  const auto closed = std::chrono::steady_clock::now();
  while (receive.result > 0 && std::chrono::steady_clock::now() - closed < std::chrono::seconds(8)) {
    Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(receive.result, kLegacy_Broken);
  EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::seconds(5));
  ASSERT_EQ(gDrops.size(), 1u);
  EXPECT_EQ(gDrops.front().reason, kDrop_ReadFailed);
  CommPB close;
  close.operation = kOp_CloseChannel;
  close.handle = served;
  QzTcpCall(close);
  Call(kOp_StopServer);
}

// A client closes a channel and opens its next one on the same id at once: the close, the open
// and the new channel's request come in one read. The new channel is served, the old one ends,
// and the old one's close sends no frame that would close the new one.
TEST_F(LegacyTransport, AChannelIdReusedRightAfterItsCloseOpensANewChannel) {
  const uWORD port = StartServer();
  RawPeer peer;
  CQzProc* old = OpenFromRawPeer(peer, port, 3);
  ASSERT_TRUE(old);
  std::vector<char> oldRequest;
  CommPB oldReceive;
  oldReceive.option = kRecv_AnyMessage;
  Transfer(oldReceive, kOp_Receive, old, &oldRequest, 0);
  ASSERT_EQ(oldReceive.result, 1);
  peer.Send(Frame(kFrame_Close, 3, 0) + Frame(kFrame_Open, 3, 0) + Frame(kFrame_Message, 3, 4) + "ping");
  CQzProc* next = Accept();
  ASSERT_TRUE(next);
  EXPECT_NE(next, old);
  EXPECT_TRUE(PollUntil([&] { return oldReceive.result <= 0; }));
  EXPECT_LT(oldReceive.result, 0);
  CommPB oldClose;
  oldClose.operation = kOp_CloseChannel;
  oldClose.handle = old;
  QzTcpCall(oldClose);
  std::vector<char> request;
  CommPB receive;
  receive.option = kRecv_AnyMessage;
  Transfer(receive, kOp_Receive, next, &request, 0);
  EXPECT_TRUE(PollUntil([&] { return receive.result <= 0; }));
  EXPECT_EQ(receive.result, 0);
  EXPECT_EQ(std::string(request.begin(), request.end()), "ping");
  CommPB send;
  Transfer(send, kOp_Send, next, "pong", 4);
  EXPECT_TRUE(PollUntil([&] { return send.result <= 0; }));
  EXPECT_EQ(send.result, 0);
  // The first frame the peer reads is the answer on channel 3, not a close of it.
  EXPECT_EQ(peer.Read(16), Frame(kFrame_Message, 3, 4) + "pong");
  CommPB close;
  close.operation = kOp_CloseChannel;
  close.handle = next;
  QzTcpCall(close);
  Call(kOp_StopServer);
}

// A client's socket is cut while the server reads half a request; it comes back on its token and
// closes its channel just as the server's owner, having answered with an error, closes its end.
// The two close frames cross: the server's channel must end, and only once.
TEST_F(LegacyTransport, AChannelClosedByBothSidesAfterAReattachmentMidRequestEndsOnce) {
  struct Case {
    const char* name;
    bool closeWhileHeld;  // the owner gives up its receive and closes before the client is back
  };
  for (const Case& test : {Case{"closed after the reattachment", false}, Case{"closed while held", true}}) {
    SCOPED_TRACE(test.name);
    const sLONG channelsBefore = CQzProc::live;
    PeerChannel first;
    ASSERT_TRUE(OpenPeerChannel(first, StartServer()));
    CQzConn* held = first.served->conn;
    std::vector<char> request;
    CommPB receive;
    receive.option = kRecv_AnyMessage;
    Transfer(receive, kOp_Receive, first.served, &request, 0);
    ASSERT_EQ(receive.result, 1);

    // Half the request is read, then the socket is gone: the connection waits for its client.
    first.peer.Send(Frame(kFrame_Message, 1, 10) + "hal");
    ASSERT_TRUE(PollUntil([held] { return held->recvState == kRecv_Message; }));
    ::shutdown(first.peer.fd, SHUT_RDWR);
    ASSERT_TRUE(PollUntil([held] { return held->recvState == kRecv_Dead; }));
    EXPECT_EQ(receive.result, 1);

    CommPB close;
    close.operation = kOp_CloseChannel;
    close.handle = first.served;
    RawPeer again;
    if (test.closeWhileHeld) {
      // Its wait ran out: the owner takes its block back and closes; nothing can go out yet.
      Call(kOp_ReleaseChannelBlock, [&](CommPB& release) {
        release.handle = first.served;
        release.data = &receive;
      });
      QzTcpCall(close);
      ASSERT_EQ(close.result, 1);
      ASSERT_TRUE(again.Connect(first.port));
      ASSERT_EQ(again.Read(84).size(), 84u);
      again.Send(Frame(kFrame_Reconnect, 1, first.token) + Frame(kFrame_Close, 1, 0));
    } else {
      ASSERT_TRUE(again.Connect(first.port));
      ASSERT_EQ(again.Read(84).size(), 84u);
      again.Send(Frame(kFrame_Reconnect, 1, first.token));
      ASSERT_TRUE(PollUntil([] { return CQzTcp::Get()->connections.size() == 1; }));
      EXPECT_EQ(CQzTcp::Get()->connections.front(), held);
      // The half read is gone with its socket; the request comes whole on the new one.
      again.Send(Frame(kFrame_Message, 1, 4) + "body");
      ASSERT_TRUE(PollUntil([&receive] { return receive.result <= 0; }));
      EXPECT_EQ(receive.result, 0);
      EXPECT_EQ(std::string(request.begin(), request.end()), "body");
      const char refusal[6] = {0, 0, 0, 0, char(0xFF), char(0xCA)};
      CommPB answer;
      Transfer(answer, kOp_Send, first.served, refusal, 6);
      EXPECT_EQ(again.Read(18), Frame(kFrame_Message, 1, 6) + std::string(refusal, 6));
      EXPECT_EQ(answer.result, 0);
      // The client's close is in the server's socket before the owner's close goes out.
      again.Send(Frame(kFrame_Close, 1, 0));
      pollfd readable{held->sock->GetSocket(), POLLIN, 0};
      ASSERT_EQ(::poll(&readable, 1, 2000), 1);
      QzTcpCall(close);
      ASSERT_EQ(close.result, 1);
    }
    ASSERT_TRUE(PollUntil([&close] { return close.result <= 0; }));
    EXPECT_EQ(close.result, 0);
    EXPECT_EQ(again.Read(12), Frame(kFrame_Close, 1, 0));
    // The owner is done with the channel: the layer deleted it, and with it the connection.
    ASSERT_TRUE(PollUntil([] { return CQzTcp::Get()->connections.empty(); }));
    EXPECT_EQ(CQzProc::live, channelsBefore);
    EXPECT_TRUE(gDrops.empty());
    Call(kOp_StopServer);
  }
}

// A peer opens a channel on a fresh connection, the server hands it to an owner, and only then
// does the peer name the token of a connection held for it: the fresh connection goes, but the
// channel it carried is its owner's, who still holds it: its receive ends broken, what the owner
// does with it next is refused, and the owner's close deletes it, once.
TEST_F(LegacyTransport, AChannelOpenedBeforeATokenIsLeftToItsOwnerWhenItsConnectionGoes) {
  const sLONG channelsBefore = CQzProc::live;
  PeerChannel first;
  ASSERT_TRUE(OpenPeerChannel(first, StartServer()));
  CQzConn* held = first.served->conn;
  ::shutdown(first.peer.fd, SHUT_RDWR);
  ASSERT_TRUE(PollUntil([held] { return held->recvState == kRecv_Dead; }));

  RawPeer again;
  CQzProc* early = OpenFromRawPeer(again, first.port, 7);
  ASSERT_TRUE(early);
  ASSERT_NE(early->conn, held);
  std::vector<char> request;
  CommPB receive;
  receive.option = kRecv_AnyMessage;
  Transfer(receive, kOp_Receive, early, &request, 0);
  ASSERT_EQ(receive.result, 1);
  again.Send(Frame(kFrame_Reconnect, 1, first.token));
  ASSERT_TRUE(PollUntil([held] { return CQzTcp::Get()->connections.size() == 1 && CQzTcp::Get()->connections.front() == held; }));
  EXPECT_EQ(receive.result, kLegacy_Broken);
  EXPECT_EQ(early->conn, nullptr);
  EXPECT_EQ(TransferNow(kOp_Send, early, "late", 4), kLegacy_Broken);
  EXPECT_EQ(TransferNow(kOp_Receive, early, &request, 0), kLegacy_Broken);
  CommPB closeEarly;
  closeEarly.operation = kOp_CloseChannel;
  closeEarly.handle = early;
  QzTcpCall(closeEarly);
  EXPECT_EQ(CQzProc::live, channelsBefore + 1) << "the owner's close deleted it";

  // The channel of the held connection goes on over the socket it took.
  const char answer[3] = {'o', 'k', '!'};
  CommPB send;
  Transfer(send, kOp_Send, first.served, answer, 3);
  EXPECT_EQ(again.Read(15), Frame(kFrame_Message, 1, 3) + "ok!");
  CommPB close;
  close.operation = kOp_CloseChannel;
  close.handle = first.served;
  QzTcpCall(close);
  again.Send(Frame(kFrame_Close, 1, 0));
  ASSERT_TRUE(PollUntil([&close] { return close.result <= 0; }));
  ASSERT_TRUE(PollUntil([] { return CQzTcp::Get()->connections.empty(); }));
  EXPECT_EQ(CQzProc::live, channelsBefore);
  Call(kOp_StopServer);
}

namespace {

// A message of its own bytes: every place tells where it is.
std::string Patterned(size_t size) {
  std::string message(size, '\0');
  for (size_t i = 0; i < size; ++i) message[i] = char('a' + (i * 7 + i / 26) % 26);
  return message;
}

void ShrinkBuffer(int fd, int option) {
  const int bytes = 4096;
  ::setsockopt(fd, SOL_SOCKET, option, &bytes, sizeof bytes);
}

}  // namespace

// The test's raw server, a client connection to it whose channels it has seen open, and small
// socket buffers on both sides: a large message stops part way while the server does not read.
class LegacyTransportToRawServer : public LegacyTransport {
 protected:
  void SetUp() override {
    LegacyTransport::SetUp();
    ShrinkBuffer(fServer.listener, SO_RCVBUF);
    fAddress = Resolve("127.0.0.1:" + std::to_string(fServer.port));
    ASSERT_TRUE(fAddress);
  }
  // Channel `id` opened, its open frame read by the server.
  CQzProc* OpenChannel(CommPB& open, uWORD id) {
    open.operation = kOp_Connect;
    open.address = fAddress;
    QzTcpCall(open);
    if (id == 1) {
      EXPECT_TRUE(fServer.Accept());
      fServer.accepted.Send(Greeting("\x01S"));
    }
    EXPECT_TRUE(PollUntil([&open] { return open.result <= 0; }));
    EXPECT_EQ(fServer.accepted.Read(12), Frame(kFrame_Open, id, 0));
    if (id == 1) ShrinkBuffer(static_cast<CQzConn*>(open.connection)->sock->GetSocket(), SO_SNDBUF);
    return static_cast<CQzProc*>(open.handle);
  }

  RawServer fServer;
  QzLegacyAddress* fAddress = nullptr;
};

TEST_F(LegacyTransportToRawServer, AChannelClosedWhileItsMessageIsHalfWrittenSendsTheMessageWholeThenTheClose) {
  CommPB open;
  CQzProc* channel = OpenChannel(open, 1);
  ASSERT_TRUE(channel);
  const std::string sent = Patterned(70000);
  std::string message = sent;
  CommPB send;
  Transfer(send, kOp_Send, channel, message.data(), sLONG(message.size()));
  for (int i = 0; i < 20; ++i) Poll();
  ASSERT_EQ(send.result, 1);  // part of it is out, the rest waits for the server to read
  // Its sender gives up, then closes the channel, as a shutdown or an idle time-out does.
  Call(kOp_AbortChannel, [channel](CommPB& pb) { pb.handle = channel; });
  EXPECT_EQ(send.result, kLegacy_Aborted);
  message.assign(message.size(), 'X');  // no longer the layer's to read
  CommPB close;
  close.operation = kOp_CloseChannel;
  close.handle = channel;
  QzTcpCall(close);
  EXPECT_EQ(close.result, 1);

  const std::string got = fServer.accepted.Read(12 + sent.size() + 12, 5000);
  ASSERT_EQ(got.size(), 12 + sent.size() + 12);
  EXPECT_EQ(got.substr(0, 12), Frame(kFrame_Message, 1, uLONG(sent.size())));
  EXPECT_TRUE(got.compare(12, sent.size(), sent) == 0);
  EXPECT_EQ(got.substr(12 + sent.size()), Frame(kFrame_Close, 1, 0));
  ASSERT_TRUE(PollUntil([&close] { return close.result <= 0; }));
  EXPECT_EQ(close.result, 0);
}

TEST_F(LegacyTransportToRawServer, ASendThatTimedOutBeforeItsTurnIsNotSentAndItsChannelGoesOn) {
  CommPB openOne, openTwo;
  CQzProc* one = OpenChannel(openOne, 1);
  CQzProc* two = OpenChannel(openTwo, 2);
  ASSERT_TRUE(one && two);
  // Channel 1's large message holds the connection while the server does not read.
  const std::string large = Patterned(70000);
  CommPB first;
  Transfer(first, kOp_Send, one, large.data(), sLONG(large.size()));
  for (int i = 0; i < 20; ++i) Poll();
  ASSERT_EQ(first.result, 1);
  // Channel 2's waits behind it and its caller gives up; its memory is gone at once.
  auto waiting = std::make_unique<std::string>(5000, 'w');
  CommPB second;
  second.operation = kOp_Send;
  second.handle = two;
  second.data = waiting->data();
  second.length = sLONG(waiting->size());
  EXPECT_EQ(RunChannelBlock(second, 50), 1);
  waiting.reset();

  const std::string got = fServer.accepted.Read(12 + large.size(), 5000);
  ASSERT_EQ(got.size(), 12 + large.size());
  EXPECT_TRUE(got.compare(12, large.size(), large) == 0);
  ASSERT_TRUE(PollUntil([&first] { return first.result <= 0; }));
  // What channel 2 sends next is the next frame on the connection.
  CommPB after;
  Transfer(after, kOp_Send, two, "after", 5);
  EXPECT_EQ(after.result, 1);
  EXPECT_EQ(fServer.accepted.Read(17), Frame(kFrame_Message, 2, 5) + "after");
  EXPECT_EQ(fServer.accepted.Read(1, 100), "");
  EXPECT_EQ(after.result, 0);
}

TEST_F(LegacyTransport, AReconnectionSendsTheOpenAndCloseFramesItHadQueuedWhole) {
  CommPB first;
  uWORD port = 0;
  CQzProc *one = nullptr, *servedOne = nullptr;
  OpenServedChannel(first, port, one, servedOne, true);
  ASSERT_TRUE(one && servedOne);
  auto* connection = static_cast<CQzConn*>(first.connection);
  ASSERT_TRUE(PollUntil([connection] { return connection->token != 0; }));
  // Channel 1's close and channel 2's open wait to go out when the socket is cut.
  CommPB close;
  close.operation = kOp_CloseChannel;
  close.handle = one;
  QzTcpCall(close);
  CommPB second;
  second.operation = kOp_Connect;
  second.address = Resolve("127.0.0.1:" + std::to_string(port));
  QzTcpCall(second);
  ASSERT_EQ(close.result, 1);
  ASSERT_EQ(second.result, 1);
  ::shutdown(connection->sock->GetSocket(), SHUT_RDWR);

  ASSERT_TRUE(PollUntil([&] { return close.result <= 0 && second.result <= 0; }));
  EXPECT_EQ(gReconnectedPolls, 1);
  EXPECT_EQ(close.result, 0);
  EXPECT_EQ(second.result, 0);
  ASSERT_TRUE(PollUntil([servedOne] { return servedOne->state == kChan_PeerClosed; }));
  CQzProc* servedTwo = Accept();
  ASSERT_TRUE(servedTwo);
  EXPECT_EQ(servedTwo->id, 2);
  char into[4] = {};
  CommPB receive, send;
  Transfer(receive, kOp_Receive, servedTwo, into, 4);
  Transfer(send, kOp_Send, second.handle, "ping", 4);
  ASSERT_TRUE(PollUntil([&] { return send.result <= 0 && receive.result <= 0; }));
  EXPECT_EQ(receive.result, 0);
  EXPECT_EQ(std::string(into, 4), "ping");
  EXPECT_TRUE(gDrops.empty());
  Call(kOp_CloseChannel, [servedOne](CommPB& pb) { pb.handle = servedOne; });
}

TEST_F(LegacyTransport, AMessageOfTheLargestBodyWithItsProtocolHeaderIsReadAndAnUnknownChannelsSkipped) {
  const uLONG saved = GetMaxRequestSize();
  SetMaxRequestSize(4096);
  RawPeer peer;
  CQzProc* served = OpenFromRawPeer(peer, StartServer());
  ASSERT_TRUE(served);
  // A frame of a channel nobody opened is skipped, whatever its length.
  peer.Send(Frame(kFrame_Message, 9, 6000) + std::string(6000, 's'));
  // The request protocol's 6-byte header and a body of the largest size: one message.
  const std::string request = Patterned(6 + 4096);
  peer.Send(Frame(kFrame_Message, 1, uLONG(request.size())) + request);
  std::vector<char> into(request.size());
  CommPB receive;
  Transfer(receive, kOp_Receive, served, into.data(), sLONG(into.size()));
  ASSERT_TRUE(PollUntil([&receive] { return receive.result <= 0; }));
  EXPECT_EQ(receive.result, 0);
  EXPECT_EQ(std::string(into.data(), into.size()), request);
  EXPECT_TRUE(gDrops.empty());
  // Well beyond it, the connection is closed before anything is reserved.
  CommPB more;
  Transfer(more, kOp_Receive, served, into.data(), sLONG(into.size()));
  peer.Send(Frame(kFrame_Message, 1, 4096 + 1000));
  ASSERT_TRUE(PollUntil([&more] { return more.result <= 0; }));
  EXPECT_EQ(more.result, kLegacy_Broken);
  SetMaxRequestSize(saved);
  Call(kOp_CloseChannel, [served](CommPB& pb) { pb.handle = served; });
}

TEST_F(LegacyTransport, ALiveConnectionsTokenFromAnotherMachineTakesNothingOver) {
  CommPB open;
  uWORD port = 0;
  CQzProc *client = nullptr, *served = nullptr;
  OpenServedChannel(open, port, client, served, false);
  ASSERT_TRUE(client && served);
  CQzConn* serverConnection = served->conn;
  ASSERT_NE(serverConnection->token, 0u);
  // Someone who read the token off the wire names it from another address.
  RawPeer intruder;
  ASSERT_TRUE(intruder.Connect(port, "127.0.0.2"));
  ASSERT_EQ(intruder.Read(84).size(), 84u);
  intruder.Send(Frame(kFrame_Reconnect, 1, serverConnection->token));
  CQzProc* stranger = Accept();
  ASSERT_TRUE(stranger);
  EXPECT_NE(stranger->conn, serverConnection);
  // The client's connection goes on on its own socket.
  char into[4] = {};
  CommPB receive, send;
  Transfer(receive, kOp_Receive, served, into, 4);
  Transfer(send, kOp_Send, client, "mine", 4);
  ASSERT_TRUE(PollUntil([&] { return send.result <= 0 && receive.result <= 0; }));
  EXPECT_EQ(receive.result, 0);
  EXPECT_EQ(std::string(into, 4), "mine");
  EXPECT_EQ(served->conn, serverConnection);
  EXPECT_TRUE(gDrops.empty());
}

TEST_F(LegacyTransport, APeerFasterThanItsReaderWaitsInItsSocketNotInMemory) {
  const uLONG saved = GetMaxRequestSize();
  SetMaxRequestSize(4096);
  RawPeer peer;
  CQzProc* served = OpenFromRawPeer(peer, StartServer());
  ASSERT_TRUE(served);
  std::string burst;
  for (int i = 0; i < 20; ++i) burst += Frame(kFrame_Message, 1, 4000) + std::string(4000, char('A' + i));
  peer.Send(burst);
  for (int i = 0; i < 200; ++i) Poll();
  size_t queued = 0;
  for (const QzLegacyMessage& message : served->received) queued += message.data.size();
  EXPECT_LE(queued, 2 * (4096 + 64) + 4000u);
  // Read in order, every message comes, whole.
  std::vector<char> into(4000);
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    CommPB receive;
    Transfer(receive, kOp_Receive, served, into.data(), 4000);
    ASSERT_TRUE(PollUntil([&receive] { return receive.result <= 0; }));
    ASSERT_EQ(receive.result, 0);
    EXPECT_EQ(std::string(into.data(), 4000), std::string(4000, char('A' + i)));
  }
  SetMaxRequestSize(saved);
}

TEST_F(LegacyTransport, RawSocketsReadLinesCountsAndWhatIsThere) {
  RawServer server;
  const CommPB connect = ConnectRaw(server);
  ASSERT_EQ(connect.result, 0);
  void* raw = connect.handle;
  EXPECT_EQ(Call(kOp_RawCheck, [raw](CommPB& pb) { pb.handle = raw; }).result, 0);
  server.accepted.Send("abc\r\ndef");
  auto rawRead = [raw](sLONG length, std::vector<char>& into) {
    CommPB pb;
    pb.operation = kOp_RawReceive;
    pb.handle = raw;
    pb.data = into.data();
    pb.length = length;
    QzTcpCall(pb);
    EXPECT_TRUE(PollUntil([&pb] {
      Call(kOp_RawPoll);
      return pb.result <= 0;
    }));
    EXPECT_EQ(pb.result, 0);
    return std::string(into.data(), size_t(pb.length));
  };
  std::vector<char> buffer(kSockBufferSize);
  EXPECT_EQ(rawRead(0, buffer), "abc\r\n");
  EXPECT_EQ(rawRead(0, buffer), "def");
  server.accepted.Send("0123456789");
  EXPECT_EQ(rawRead(4, buffer), "0123");
  EXPECT_EQ(rawRead(-100, buffer), "456789");
  // A write while a read waits is refused; a read on a writing socket too.
  CommPB reading;
  Transfer(reading, kOp_RawReceive, raw, buffer.data(), 3);
  EXPECT_EQ(reading.result, 1);
  EXPECT_EQ(TransferNow(kOp_RawReceive, raw, buffer.data(), 3), kLegacy_ReceiveBusy);
  Call(kOp_ReleaseRawBlock, [&](CommPB& pb) {
    pb.handle = raw;
    pb.data = &reading;
  });
  CommPB write;
  Transfer(write, kOp_RawSend, raw, const_cast<char*>("GET /"), 5);
  ASSERT_TRUE(PollUntil([&write] {
    Call(kOp_RawPoll);
    return write.result <= 0;
  }));
  EXPECT_EQ(server.accepted.Read(5), "GET /");
  EXPECT_EQ(Call(kOp_RawStartTls, [raw](CommPB& pb) { pb.handle = raw; }).result, kLegacy_Broken);
  EXPECT_EQ(Call(kOp_RawClose, [raw](CommPB& pb) { pb.handle = raw; }).result, 0);
  EXPECT_EQ(Call(kOp_RawCheck, [raw](CommPB& pb) { pb.handle = raw; }).result, kLegacy_Broken);
}

TEST_F(LegacyTransport, ARawReadWithNothingFor15SecondsFails) {
  UseVirtualClock();
  RawServer server;
  const CommPB connect = ConnectRaw(server);
  char into[4];
  CommPB read;
  Transfer(read, kOp_RawReceive, connect.handle, into, 4);
  // A byte every ten seconds keeps it going.
  for (int i = 0; i < 3; ++i) {
    fClock->AdvanceMilliseconds(10000);
    server.accepted.Send("x");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Call(kOp_RawPoll);
  }
  EXPECT_EQ(read.result, 1);
  fClock->AdvanceMilliseconds(16000);
  Call(kOp_RawPoll);
  EXPECT_EQ(read.result, kLegacy_Broken);
}

TEST_F(LegacyTransport, TLSIsRefusedRatherThanSentInTheClear) {
  const uWORD port = StartServer();
  QzLegacyAddress* address = Resolve("127.0.0.1:" + std::to_string(port));
  auto connectTls = [address] {
    return Call(kOp_Connect, [address](CommPB& pb) {
      pb.address = address;
      pb.tls = 1;
    });
  };
  EXPECT_EQ(connectTls().result, kLegacy_WrongState);
  // Not even as a channel of the plain connection the address already has.
  CommPB plain;
  ASSERT_TRUE(Open(port, plain));
  CommPB tls = connectTls();
  EXPECT_EQ(tls.result, kLegacy_WrongState);
  EXPECT_EQ(tls.handle, nullptr);
  EXPECT_EQ(Call(kOp_RawConnect, [address](CommPB& pb) {
              pb.address = address;
              pb.tls = 1;
            }).result,
            kLegacy_Broken);
  Call(kOp_StopServer);
  EXPECT_EQ(Call(kOp_StartServer, [](CommPB& pb) {
              pb.text = reinterpret_cast<const uBYTE*>("\x02Se");
              pb.tls = 1;
            }).result,
            kLegacy_Broken);
}

TEST_F(LegacyTransport, AChannelReadsAsAStreamWhateverTheMessagesWere) {
  const uWORD port = StartServer();
  CommPB open;
  CQzProc* channel = Open(port, open);
  CQzProc* served = Accept();
  ASSERT_TRUE(channel && served);
  auto client = VRefPtr<VQzConnection>::Adopt(new VQzLegacyConnection(channel));
  auto server = VRefPtr<VQzConnection>::Adopt(new VQzLegacyConnection(served));
  // A header queued and its body leave as one message; the reader takes them in its own sizes.
  client->QueueWrite("HEAD", 4);
  ASSERT_EQ(client->Write("body-bytes", 10, 0), VE_OK);
  ASSERT_EQ(client->Write("!", 1, 0), VE_OK);
  char into[16] = {};
  ASSERT_EQ(server->ReadExactly(into, 6, 2000), VE_OK);
  EXPECT_EQ(std::string(into, 6), "HEADbo");
  VSize some = sizeof into;
  ASSERT_EQ(server->ReadSome(into, some, 2000), VE_OK);
  EXPECT_EQ(std::string(into, some), "dy-bytes");
  ASSERT_EQ(server->ReadExactly(into, 1, 2000), VE_OK);
  EXPECT_EQ(into[0], '!');
  // An empty message between two is nothing in the stream.
  ASSERT_EQ(client->Write("", 0, 0), VE_OK);
  ASSERT_EQ(client->Write("ab", 2, 0), VE_OK);
  ASSERT_EQ(server->ReadExactly(into, 2, 2000), VE_OK);
  EXPECT_EQ(std::string(into, 2), "ab");
  // Nothing more: a time-out, and the connection still serves afterwards.
  EXPECT_EQ(server->ReadExactly(into, 1, 50), VE_SRVR_READ_TIMEOUT);
  ASSERT_EQ(client->Write("x", 1, 0), VE_OK);
  EXPECT_EQ(server->ReadExactly(into, 1, 2000), VE_OK);
  EXPECT_EQ(server->GetIP(), "127.0.0.1");
  // The client closes: the server's reads fail instead of waiting.
  client->Close();
  EXPECT_TRUE(client->IsClosed());
  EXPECT_EQ(server->ReadExactly(into, 1, 2000), VE_SRVR_CONNECTION_BROKEN);
}

TEST(TransportSwitch, TheOptionWinsOverTheSettingAndEndpointIsTheDefault) {
  struct Case {
    const char* option;
    const char* setting;
    bool ok;
    bool legacy;
  } cases[] = {
      {"", "", true, false},
      {"legacy", "", true, true},
      {"", "legacy", true, true},
      {"endpoint", "legacy", true, false},
      {"legacy", "endpoint", true, true},
      {"", "carrier-pigeon", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + "/" + c.setting);
    std::string error;
    EXPECT_EQ(SelectTransport(c.option, c.setting, "", error), c.ok);
    if (c.ok) {
      EXPECT_EQ(IsLegacyTransport(), c.legacy);
    } else {
      EXPECT_NE(error.find("carrier-pigeon"), std::string::npos);
    }
  }
  UseLegacyTransport(false);
  ShutDownLegacy();
}

// Frames the layer moved keep the scheduler's slices short, so that the main task polls for the
// next ones at once: without it a served request waited for the main task's next sleep at each
// step (the legacy server load ran at a tenth of the endpoint one's rate).
TEST(TransportSwitch, FramesTheLayerMovedCountAsNetworkActivity) {
  InstallScheduler();
  ASSERT_TRUE(UseLegacyTransport(true));
  Call(kOp_SetOption, [](CommPB& pb) {
    pb.option = kOpt_ServerPort;
    pb.value = 0;
  });
  ASSERT_EQ(Call(kOp_StartServer, [](CommPB& pb) { pb.text = reinterpret_cast<const uBYTE*>("\x04Shop"); }).result, 0);
  const uWORD port = uWORD(Call(kOp_GetOption, [](CommPB& pb) { pb.option = kOpt_ServerPort; }).value);
  VQzScheduler* scheduler = VQzScheduler::Get();
  EXPECT_EQ(scheduler->CheckActivity(), 1);  // listening moves nothing
  RawPeer peer;
  ASSERT_TRUE(peer.Connect(port));
  // The activity check polls the layer: the poll that greets the accepted peer counts.
  sLONG activity = 1;
  VQzConnection* accepted = nullptr;
  for (int i = 0; i < 2000 && activity != 2; ++i) {
    if (!accepted) accepted = AcceptLegacyClient();
    activity = scheduler->CheckActivity();
    if (activity != 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(activity, 2);
  char greeting[72];
  EXPECT_EQ(::recv(peer.fd, greeting, sizeof greeting, MSG_WAITALL), ssize_t(sizeof greeting));
  if (accepted) {
    accepted->Close();
    accepted->Release();
  }
  StopLegacyServer();
  UseLegacyTransport(false);
  ShutDownLegacy();
  UninstallScheduler();
}

TEST_F(LegacyTransport, AServerOfTheServiceAnswersADiscoveryQueryWithItsRecord) {
  CQzTcp::Get()->discoveryTarget = INADDR_LOOPBACK;  // the queries stay on this machine
  const uWORD port = StartServer("\x04Shop");
  auto query = [](const char* service) {
    CommPB open = Call(kOp_DiscoveryOpen, [service](CommPB& pb) { pb.name = const_cast<char*>(service); });
    EXPECT_EQ(open.result, 0);
    Call(kOp_DiscoveryQuery, [&open](CommPB& pb) { pb.address = open.address; });
    std::vector<std::string> found;
    for (int i = 0; i < 200 && found.empty(); ++i) {
      Poll();
      CommPB replies = Call(kOp_DiscoveryReplies, [&open](CommPB& pb) { pb.address = open.address; });
      const uBYTE* at = static_cast<const uBYTE*>(replies.data);
      for (sLONG entry = 0; entry < replies.length; ++entry)
        for (int text = 0; text < 3; ++text) {
          found.emplace_back(reinterpret_cast<const char*>(at) + 1, at[0]);
          at += 1 + at[0];
        }
      if (found.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Call(kOp_DiscoveryClose, [&open](CommPB& pb) { pb.address = open.address; });
    return found;
  };
  std::vector<std::string> found = query(nullptr);  // the session's selection name
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0], "Shop");
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  EXPECT_EQ(found[1], std::string(host).substr(0, 31));
  EXPECT_EQ(found[2], "127.0.0.1");
  EXPECT_TRUE(query("AnotherService").empty());
  (void)port;
}

namespace {

// A Python peer on a datagram socket of the loopback: `answers` runs on the one query it reads
// (q, from a; f pads a text to 32 bytes), then it prints `last`. Its port in outPort; null when it
// did not start.
FILE* StartDatagramPeer(const std::string& answers, const std::string& last, int& outPort) {
  const std::string script =
      "import socket\n"
      "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM);s.bind(('127.0.0.1',0));print(s.getsockname()[1],flush=True)\n"
      "s.settimeout(5)\n"
      "q,a=s.recvfrom(200)\n"
      "f=lambda t:t.encode()+bytes(32-len(t))\n" +
      answers + "print(" + last + ",flush=True)\n";
  FILE* python = ::popen(("python3 -c \"" + script + "\"").c_str(), "r");
  char line[256] = {};
  if (!python || !std::fgets(line, sizeof line, python)) {
    if (python) ::pclose(python);
    return nullptr;
  }
  outPort = std::atoi(line);
  return python;
}

// The peer's last line, once it ended.
std::string EndDatagramPeer(FILE* python) {
  char line[256] = {};
  if (!std::fgets(line, sizeof line, python)) line[0] = 0;
  ::pclose(python);
  return line;
}

}  // namespace

TEST_F(LegacyTransport, APublishedNameResolvesThroughTheServersThatAnswer) {
  // A Python server of the legacy service answers the lookup's broadcast on the loopback.
  int port = 0;
  FILE* python = StartDatagramPeer("s.sendto(f('other')+q[32:64]+f('Shop'),a)\n"
                                   "s.sendto(f('pyhost')+q[32:64]+f('Shop'),a)\n",
                                   "repr(q[0:1]),q[64:68].decode()", port);
  ASSERT_TRUE(python);
  CQzTcp::Get()->discoveryTarget = INADDR_LOOPBACK;
  CQzTcp::Get()->serverPort = uWORD(port);
  QzLegacyAddress* address = Resolve("Shop\tpyhost");
  EXPECT_EQ(EndDatagramPeer(python), "b'\\t' Shop\n");  // the query: a tab as host, the wanted name
  ASSERT_TRUE(address);
  char text[16];
  FormatIPv4(address->ip, text);
  EXPECT_STREQ(text, "127.0.0.1");
  EXPECT_EQ(ntohs(address->port), CQzTcp::Get()->serverPort);
}

TEST(LegacyDiscovery, AServiceAskedForByNameIsTheOneQueried) {
  // A Python server that answers queries for its own service only.
  int port = 0;
  FILE* python =
      StartDatagramPeer("if q[32:64]==f('Boutique'):s.sendto(f('pyhost')+f('Boutique')+f('Shop'),a)\n", "'done'", port);
  ASSERT_TRUE(python);
  std::vector<VServerInfo> servers = CollectLegacyServers(port, "127.0.0.1", 300, 100, "Boutique");
  EndDatagramPeer(python);
  ASSERT_EQ(servers.size(), 1u);
  EXPECT_EQ(servers[0].GetPublishedName().ToUTF8(), "Shop");
  ShutDownLegacy();
}

TEST(LegacyDiscovery, TheServersThatAnswerAreListedOnceEach) {
  // A Python server of the legacy service that answers every query twice.
  int port = 0;
  FILE* python = StartDatagramPeer("s.sendto(f('pyhost')+q[32:64]+f('Shop'),a);s.sendto(f('pyhost')+q[32:64]+f('Shop'),a)\n"
                                   "s.sendto(f('pyhost')+f('OtherService')+f('Nope'),a)\n",
                                   "'answered'", port);
  ASSERT_TRUE(python);
  std::vector<VServerInfo> servers = CollectLegacyServers(port, "127.0.0.1", 300);
  EXPECT_EQ(EndDatagramPeer(python), "answered\n");
  ASSERT_EQ(servers.size(), 1u);
  EXPECT_EQ(servers[0].GetPublishedName().ToUTF8(), "Shop");
  EXPECT_EQ(servers[0].GetHostName().ToUTF8(), "pyhost");
  EXPECT_EQ(servers[0].GetAddress().ToUTF8(), "127.0.0.1");
  // The port and address asked were the query's own: the session's stay, and an address
  // without a port still gets the server port.
  EXPECT_EQ(CQzTcp::Get()->serverPort, 19813);
  EXPECT_EQ(CQzTcp::Get()->discoveryTarget, 0xFFFFFFFFu);
  CommPB resolve = Call(kOp_ResolveAddress, [](CommPB& pb) { pb.name = const_cast<char*>("10.0.0.5"); });
  ASSERT_TRUE(resolve.address);
  EXPECT_EQ(ntohs(static_cast<QzLegacyAddress*>(resolve.address)->port), 19813);
  delete static_cast<QzLegacyAddress*>(resolve.address);
  ShutDownLegacy();
}
