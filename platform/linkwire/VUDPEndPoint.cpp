#include "platform/linkwire/VUDPEndPoint.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linkwire/VTCPEndPoint.h"

namespace nexa {

VUDPEndPoint::~VUDPEndPoint() {
  if (fFd >= 0) ::close(fFd);
}

void VUDPEndPoint::SetIsBlocking(bool blocking) {
  int flags = ::fcntl(fFd, F_GETFL, 0);
  ::fcntl(fFd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
}

VError VUDPEndPoint::SetDestination(const std::string& ip, sLONG port) {
  in_addr address{};
  if (::inet_pton(AF_INET, ip.c_str(), &address) != 1 || port <= 0 || port > 65535) return VE_SRVR_RESOLVE_FAILED;
  fDestinationIP = ip;
  fDestinationPort = port;
  return VE_OK;
}

VError VUDPEndPoint::Write(const void* data, VSize size) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(uint16_t(fDestinationPort));
  if (fDestinationIP.empty() || ::inet_pton(AF_INET, fDestinationIP.c_str(), &to.sin_addr) != 1)
    return VE_SRVR_CONNECT_FAILED;
  ssize_t sent = ::sendto(fFd, data, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  return sent == ssize_t(size) ? VE_OK : VE_SRVR_CONNECTION_BROKEN;
}

VError VUDPEndPoint::ReadFrom(void* buffer, VSize& ioSize, std::string* outSenderIP, sLONG* outSenderPort) {
  sockaddr_in from{};
  socklen_t length = sizeof from;
  ssize_t got = ::recvfrom(fFd, buffer, ioSize, 0, reinterpret_cast<sockaddr*>(&from), &length);
  if (got < 0) {
    ioSize = 0;
    return errno == EAGAIN || errno == EWOULDBLOCK ? VE_OK : VE_SRVR_CONNECTION_BROKEN;
  }
  ioSize = VSize(got);
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
  if (outSenderIP) *outSenderIP = text;
  if (outSenderPort) *outSenderPort = ntohs(from.sin_port);
  return VE_OK;
}

sLONG VUDPEndPoint::GetLocalPort() const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(fFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

VRefPtr<VUDPEndPoint> VUDPEndPointFactory::CreateMulticastEndPoint(const std::string& group, sLONG port,
                                                                   const std::string& interfaceIP, VError& outError) {
  outError = VE_SRVR_BIND_FAILED;
  in_addr groupAddress{}, interfaceAddress{};
  interfaceAddress.s_addr = htonl(INADDR_ANY);
  if (::inet_pton(AF_INET, group.c_str(), &groupAddress) != 1) return nullptr;
  if (!interfaceIP.empty() && ::inet_pton(AF_INET, interfaceIP.c_str(), &interfaceAddress) != 1) return nullptr;
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  bound.sin_port = htons(uint16_t(port));
  bound.sin_addr.s_addr = htonl(INADDR_ANY);
  ip_mreq membership{};
  membership.imr_multiaddr = groupAddress;
  membership.imr_interface = interfaceAddress;
  unsigned char loop = 1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
      (port != 0 && ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0) ||
      ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &interfaceAddress, sizeof interfaceAddress) != 0 ||
      ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) != 0) {
    ::close(fd);
    return nullptr;
  }
  outError = VE_OK;
  return VRefPtr<VUDPEndPoint>::Adopt(new VUDPEndPoint(fd));
}

}  // namespace nexa
