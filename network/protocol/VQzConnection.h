#pragma once
// One connection of the endpoint transport, client or server side: a TCP end point and the
// pending output, so that a short header queued first leaves with its body in one write.
#include <string>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/linkwire/VTCPEndPoint.h"

class VQzConnection : public nexa::VRefCountable {
 public:
  explicit VQzConnection(nexa::VTCPEndPoint* endPoint);

  void Close();
  nexa::VError ReadExactly(void* buffer, nexa::VSize length, nexa::sLONG timeoutMs);
  nexa::VError ReadSome(void* buffer, nexa::VSize& ioLength, nexa::sLONG timeoutMs);
  void QueueWrite(const void* buffer, nexa::VSize length);
  nexa::VError Write(const void* buffer, nexa::VSize length, nexa::sLONG timeoutMs);
  const std::string& GetIP();
  nexa::sLONG GetPort() const;
  bool IsSSL() const;
  nexa::VTCPEndPoint* GetEndPoint() const { return fEndPoint.Get(); }
  bool IsClosed() const;

 protected:
  ~VQzConnection() override;

 private:
  nexa::VRefPtr<nexa::VTCPEndPoint> fEndPoint;
  std::vector<char> fPending;
  std::string fPeerAddress;
  bool fHasPeerAddress = false;
};
