#include "fuzz/FuzzLoopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// One listener for the whole run: each input connects to it once.
int FuzzLoopbackListener(int* port) {
  static int listener = -1, listenPort = 0;
  if (listener < 0) {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 4);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    listenPort = ntohs(address.sin_port);
  }
  *port = listenPort;
  return listener;
}

void FuzzLoopbackSendAll(int socket, const uint8_t* data, size_t size) {
  for (size_t at = 0; at < size;) {
    const ssize_t sent = ::send(socket, data + at, size - at, MSG_NOSIGNAL);
    if (sent <= 0) break;
    at += size_t(sent);
  }
}

}  // namespace

QzFuzzLoopbackPeer::QzFuzzLoopbackPeer(const uint8_t* data, size_t size) {
  int port = 0;
  const int listener = FuzzLoopbackListener(&port);
  nexa::VError err = nexa::VE_OK;
  fEndPoint = nexa::VTCPEndPointFactory::CreateClientConnection("127.0.0.1", port, false, "", 10000, err);
  if (fEndPoint) fPeer = ::accept(listener, nullptr, nullptr);
  if (!fEndPoint || fPeer < 0) std::abort();
  // The loopback buffers take the whole input at once: the peer never waits for the reader.
  int room = 1 << 20;
  ::setsockopt(fPeer, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
  FuzzLoopbackSendAll(fPeer, data, size);
  ::shutdown(fPeer, SHUT_WR);
}

QzFuzzLoopbackPeer::~QzFuzzLoopbackPeer() { ::close(fPeer); }
