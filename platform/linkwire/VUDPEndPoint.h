#pragma once
// Datagram end points of the toolbox: a multicast member that reads what the group receives and
// answers a sender, non-blocking when asked. Plain POSIX sockets: they are polled, never waited on.
#include <string>

#include "platform/fundus/VObject.h"

namespace nexa {

class VUDPEndPoint : public VRefCountable {
 public:
  void SetIsBlocking(bool blocking);
  // Where Write sends.
  VError SetDestination(const std::string& ip, sLONG port);
  VError Write(const void* data, VSize size);
  // One datagram into the buffer (ioSize: its capacity, then the bytes read; 0 when nothing
  // waits on a non-blocking end point) and the sender.
  VError ReadFrom(void* buffer, VSize& ioSize, std::string* outSenderIP = nullptr, sLONG* outSenderPort = nullptr);
  sLONG GetLocalPort() const;

 protected:
  explicit VUDPEndPoint(int fd) : fFd(fd) {}
  ~VUDPEndPoint() override;
  friend class VUDPEndPointFactory;

 private:
  int fFd;
  std::string fDestinationIP;
  sLONG fDestinationPort = 0;
};

class VUDPEndPointFactory {
 public:
  // A member of the IPv4 group on the port (0: any), on the interface of that address (empty:
  // the system's choice); its sends to the group go out on the same interface.
  static VRefPtr<VUDPEndPoint> CreateMulticastEndPoint(const std::string& group, sLONG port,
                                                       const std::string& interfaceIP, VError& outError);
};

}  // namespace nexa
