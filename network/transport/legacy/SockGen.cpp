#include "network/transport/legacy/SockGen.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/fundus/VSystem.h"

using namespace nexa;

namespace legacynet {

namespace {
constexpr sLONG kLargestRetriedWrite = 1000000;
}

bool SameLegacyAddress(const QzLegacyAddress& a, const QzLegacyAddress& b) {
  return a.family == 2 && b.family == 2 && a.port == b.port && a.ip == b.ip;
}

void FormatIPv4(uLONG networkOrder, char out[16]) {
  const uLONG ip = ntohl(networkOrder);
  std::snprintf(out, 16, "%u.%u.%u.%u", unsigned(ip >> 24), unsigned((ip >> 16) & 255), unsigned((ip >> 8) & 255),
                unsigned(ip & 255));
}

SockGen::~SockGen() { Close(); }

void SockGen::NoteError(int error) {
  if (error != 0) lastError = error;
}

sLONG SockGen::Open(sLONG type, sLONG adopt) {
  fType = type;
  connectTimeout = 20;
  if (adopt >= 0) {
    fSocket = int(adopt);
  } else {
    fSocket = ::socket(AF_INET, (type == kSock_Datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
    if (fSocket < 0) {
      NoteError(errno);
      return kLegacy_WrongState;
    }
    const int on = 1;
    if (type == kSock_Datagram)
      ::setsockopt(fSocket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    else
      ::setsockopt(fSocket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  const int flags = ::fcntl(fSocket, F_GETFL, 0);
  if (flags < 0 || ::fcntl(fSocket, F_SETFL, flags | O_NONBLOCK) < 0) {
    NoteError(errno);
    ::close(fSocket);
    fSocket = -1;
    return kLegacy_Broken;
  }
  return 0;
}

sLONG SockGen::Listen(uWORD port, uLONG bindAddressHostOrder) {
  if (fSocket < 0) return kLegacy_Broken;
  const int on = 1;
  ::setsockopt(fSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(bindAddressHostOrder);
  if (::bind(fSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    NoteError(errno);
    return kLegacy_Broken;
  }
  if (fType != kSock_Datagram && ::listen(fSocket, 5) != 0) {
    NoteError(errno);
    return kLegacy_Broken;
  }
  return 0;
}

uWORD SockGen::GetLocalPort() const {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (fSocket < 0 || ::getsockname(fSocket, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  return ntohs(address.sin_port);
}

sLONG SockGen::ConnectStep(const QzLegacyAddress& address) {
  if (fSocket < 0) return -1;
  const uLONG8 now = VSystem::GetMilliseconds();
  if (fConnectStarted) {
    if ((now - fConnectStartMs) / 1000 > uLONG8(connectTimeout)) {
      ::close(fSocket);
      fSocket = -1;
      return kSock_TimedOut;
    }
  } else {
    fConnectStarted = true;
    fConnectStartMs = now;
  }
  if (fConnectAttempts++ == 0) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = address.port;
    target.sin_addr.s_addr = address.ip;
    if (::connect(fSocket, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
      const int error = errno;
      if (error == EINPROGRESS || error == EALREADY || error == EAGAIN) return 1;
      if (error != EISCONN) {
        NoteError(error);
        return -1;
      }
    }
  } else {
    pollfd probe{fSocket, POLLOUT, 0};
    if (::poll(&probe, 1, 0) <= 0 || !(probe.revents & (POLLOUT | POLLERR | POLLHUP))) return 1;
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fSocket, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
      NoteError(error ? error : errno);
      return -1;
    }
  }
  fConnectAttempts = 0;
  return 0;
}

sLONG SockGen::Fill() {
  if (!fBuffer) fBuffer.reset(new char[kSockBufferSize]);
  fBegin = fEnd = 0;
  const ssize_t got = ::recv(fSocket, fBuffer.get(), kSockBufferSize, 0);
  if (got > 0) {
    fEnd = sLONG(got);
    blocked = false;
    return 0;
  }
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    if (trackBlocked) blocked = true;
    return 1;
  }
  if (got == 0 || errno == ECONNRESET) peerClosed = true;
  if (got < 0) NoteError(errno);
  return -1;
}

sLONG SockGen::ReadExactly(void* buffer, sLONG n) {
  if (fSocket < 0) return -1;
  char* out = static_cast<char*>(buffer);
  for (bool received = false;;) {
    const sLONG take = std::min(n - fDelivered, fEnd - fBegin);
    if (take > 0) {
      std::memcpy(out + fDelivered, fBuffer.get() + fBegin, size_t(take));
      fBegin += take;
      fDelivered += take;
    }
    if (fDelivered >= n) {
      fDelivered = 0;
      return 0;
    }
    // One receive a call: a large message does not hold the poll up.
    if (received) return 1;
    received = true;
    const sLONG filled = Fill();
    if (filled == 1) return 1;
    if (filled < 0) {
      fDelivered = 0;
      return -1;
    }
  }
}

sLONG SockGen::ReadAvailable(void* buffer, sLONG& ioCount) {
  if (fSocket < 0) return -1;
  if (fEnd == fBegin) {
    const sLONG filled = Fill();
    if (filled == 1) {
      ioCount = 0;
      return 0;
    }
    if (filled < 0) return -1;
  }
  const sLONG take = std::min(ioCount, fEnd - fBegin);
  std::memcpy(buffer, fBuffer.get() + fBegin, size_t(take));
  fBegin += take;
  ioCount = take;
  return 0;
}

sLONG SockGen::ReadLine(void* buffer, sLONG& outCount) {
  outCount = 0;
  if (fSocket < 0) return -1;
  if (fEnd == fBegin) {
    const sLONG filled = Fill();
    if (filled == 1) return 1;
    if (filled < 0) return -1;
  }
  sLONG take = fEnd - fBegin;
  for (sLONG i = fBegin; i + 1 < fEnd; ++i)
    if (fBuffer[size_t(i)] == '\r' && fBuffer[size_t(i) + 1] == '\n') {
      take = i + 2 - fBegin;
      break;
    }
  std::memcpy(buffer, fBuffer.get() + fBegin, size_t(take));
  fBegin += take;
  outCount = take;
  return 0;
}

sLONG SockGen::Write(const void* data, sLONG n) {
  if (fSocket < 0) return -1;
  const char* bytes = static_cast<const char*>(data);
  while (fWritten < n) {
    sLONG chunk = n - fWritten;
    ssize_t sent = ::send(fSocket, bytes + fWritten, size_t(chunk), MSG_NOSIGNAL);
    if (sent < 0 && errno == ENOBUFS && chunk > kLargestRetriedWrite)
      sent = ::send(fSocket, bytes + fWritten, size_t(kLargestRetriedWrite), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (trackBlocked) blocked = true;
        return 1;
      }
      NoteError(errno);
      fWritten = 0;
      return -1;
    }
    blocked = false;
    fWritten += sLONG(sent);
    if (fWritten < n) return 1;
  }
  fWritten = 0;
  return 0;
}

sLONG SockGen::Accept(std::unique_ptr<SockGen>& out, sockaddr_in* outPeer) {
  out.reset();
  if (fSocket < 0) return kLegacy_WrongState;
  sockaddr_in peer{};
  socklen_t size = sizeof peer;
  const int accepted = ::accept4(fSocket, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
  if (accepted < 0) {
    const int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK || error == ENOBUFS || error == EINTR || error == ECONNABORTED)
      return 0;
    NoteError(error);
    return kLegacy_WrongState;
  }
  if (paused) {
    ::close(accepted);
    return 0;
  }
  auto socket = std::make_unique<SockGen>();
  if (socket->Open(kSock_Stream, accepted) != 0) return 0;
  const int on = 1;
  ::setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (outPeer) *outPeer = peer;
  out = std::move(socket);
  return 0;
}

sLONG SockGen::ReceiveFrom(void* buffer, sLONG& ioCount, sockaddr_in& from) {
  socklen_t size = sizeof from;
  const ssize_t got = ::recvfrom(fSocket, buffer, size_t(ioCount), 0, reinterpret_cast<sockaddr*>(&from), &size);
  if (got < 0) {
    ioCount = 0;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 1;
    NoteError(errno);
    return -1;
  }
  ioCount = sLONG(got);
  return 0;
}

sLONG SockGen::SendTo(const void* data, sLONG n, const sockaddr_in& to) {
  if (paused || fSocket < 0) return 0;
  if (::sendto(fSocket, data, size_t(n), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0) {
    NoteError(errno);
    return -1;
  }
  return 0;
}

bool SockGen::HasInput() const {
  if (fSocket < 0) return false;
  pollfd probe{fSocket, POLLIN, 0};
  return ::poll(&probe, 1, 0) > 0 && (probe.revents & (POLLIN | POLLHUP | POLLERR));
}

void SockGen::Close() {
  if (fSocket < 0) return;
  if (fType != kSock_Datagram && fType != kSock_Listen) {
    ::shutdown(fSocket, SHUT_WR);
    char scrap[512];
    while (::recv(fSocket, scrap, sizeof scrap, MSG_DONTWAIT) > 0) {
    }
  }
  ::close(fSocket);
  fSocket = -1;
  fBegin = fEnd = fDelivered = fWritten = 0;
}

}  // namespace legacynet
