#include "fuzz/FuzzAnsweringPeer.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

QzFuzzAnsweringPeer::QzFuzzAnsweringPeer(const uint8_t* data, size_t size)
    : fAnswer(reinterpret_cast<const char*>(data), size) {
  fListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fListener < 0 || ::bind(fListener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(fListener, 8) != 0 || ::getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    std::abort();
  fPort = ntohs(address.sin_port);
  fThread = std::thread([this] { Serve(); });
}

QzFuzzAnsweringPeer::~QzFuzzAnsweringPeer() {
  // Wakes the accept that waits for a connection no client will make.
  ::shutdown(fListener, SHUT_RDWR);
  fThread.join();
  ::close(fListener);
}

void QzFuzzAnsweringPeer::Serve() {
  for (;;) {
    const int peer = ::accept(fListener, nullptr, nullptr);
    if (peer < 0) return;
    for (size_t done = 0; done < fAnswer.size();) {
      const ssize_t sent = ::send(peer, fAnswer.data() + done, fAnswer.size() - done, MSG_NOSIGNAL);
      if (sent <= 0) break;
      done += size_t(sent);
    }
    ::shutdown(peer, SHUT_WR);
    char block[4096];
    while (::recv(peer, block, sizeof block, 0) > 0) {
    }
    ::close(peer);
  }
}
