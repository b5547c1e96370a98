// What a peer sends on a connection of the legacy transport: a server's greeting and frames as
// a client reads them (top bit of the first byte set), or a client's frames as the server reads
// them. The peer says everything at once and closes its sending side; the layer polls until it
// drops the connection, receiving on every channel it hands out.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "network/transport/legacy/CQzTcp.h"

namespace {

using namespace legacynet;

void RunBlock(CommPB& pb, nexa::uLONG operation) {
  pb.operation = operation;
  QzTcpCall(pb);
}

int ConnectTo(nexa::uWORD port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A refused connect is the machine's (thousands of runs a second can use up the loopback's
  // ports), not the layer's: the input then plays against no peer.
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Closed with a reset rather than a handshake where it can be: thousands of runs a second would
// otherwise fill the loopback's ports with connections waiting out their close.
void CloseAtOnce(int fd) {
  const linger reset{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  ::close(fd);
}

void SendAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return;
    data += sent;
    size -= size_t(sent);
  }
}

}  // namespace

QZ_FUZZ_TARGET(legacy_frames) {
  if (size < 1 || size > 64 * 1024) return 0;
  const bool asClient = (data[0] & 0x80) != 0;
  ++data;
  --size;
  CommPB init;
  RunBlock(init, kOp_Init);
  if (init.result != 0) std::abort();
  CQzTcp& session = *CQzTcp::Get();
  session.serverPort = 0;
  session.publication = false;
  std::deque<CommPB> blocks;  // the layer keeps their addresses while they are pending
  std::vector<CQzProc*> channels;
  std::vector<char> buffer(4096);
  int peer = -1;
  int listener = -1;
  if (asClient) {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // As the layer's own listener: a port whose last connections wait out their close is free.
    const int reuse = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      std::abort();
    QzLegacyAddress target;
    target.ip = htonl(INADDR_LOOPBACK);
    target.port = address.sin_port;
    CommPB& open = blocks.emplace_back();
    open.address = &target;
    RunBlock(open, kOp_Connect);
    if (open.handle) channels.push_back(static_cast<CQzProc*>(open.handle));
    peer = ::accept(listener, nullptr, nullptr);
  } else {
    CommPB start;
    start.text = reinterpret_cast<const nexa::uBYTE*>("\x04" "Fuzz");
    RunBlock(start, kOp_StartServer);
    if (start.result != 0) std::abort();
    peer = ConnectTo(session.serverPort);
  }
  SendAll(peer, data, size);
  ::shutdown(peer, SHUT_WR);
  // A server has no connection until a poll accepts the peer's: the rounds run until the layer
  // has had one and let it go.
  bool connected = false;
  for (int round = 0; round < 200; ++round) {
    connected = connected || !session.connections.empty();
    if (connected && session.connections.empty()) break;
    CommPB poll;
    RunBlock(poll, kOp_Poll);
    CommPB served;
    RunBlock(served, kOp_ServerPoll);
    if (served.result == 0 && served.handle) channels.push_back(static_cast<CQzProc*>(served.handle));
    for (CQzProc* channel : channels) {
      if (!channel->conn || channel->receivePB || channel->state != kChan_Idle) continue;
      CommPB& receive = blocks.emplace_back();
      receive.handle = channel;
      receive.data = buffer.data();
      receive.length = nexa::sLONG(buffer.size());
      RunBlock(receive, kOp_Receive);
    }
    char scrap[512];
    while (::recv(peer, scrap, sizeof scrap, MSG_DONTWAIT) > 0) {
    }
  }
  // Channels the layer let go of are ours to close; the rest end with the session.
  for (CQzProc* channel : channels)
    if (!channel->conn) {
      CommPB close;
      close.handle = channel;
      RunBlock(close, kOp_CloseChannel);
    }
  CommPB deinit;
  RunBlock(deinit, kOp_Deinit);
  CloseAtOnce(peer);
  if (listener >= 0) ::close(listener);
  return 0;
}
