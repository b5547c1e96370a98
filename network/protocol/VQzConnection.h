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

  virtual void Close();
  virtual nexa::VError ReadExactly(void* buffer, nexa::VSize length, nexa::sLONG timeoutMs);
  virtual nexa::VError ReadSome(void* buffer, nexa::VSize& ioLength, nexa::sLONG timeoutMs);
  void QueueWrite(const void* buffer, nexa::VSize length);
  virtual nexa::VError Write(const void* buffer, nexa::VSize length, nexa::sLONG timeoutMs);
  virtual const std::string& GetIP();
  virtual nexa::sLONG GetPort() const;
  virtual bool IsSSL() const;
  // The end point of the endpoint transport; null on the legacy one.
  nexa::VTCPEndPoint* GetEndPoint() const { return fEndPoint.Get(); }
  virtual bool IsClosed() const;

 protected:
  // A connection of another carrier (the legacy transport's channels).
  VQzConnection() = default;
  ~VQzConnection() override;
  // Takes the pending output queued by QueueWrite.
  std::vector<char> TakePending();

 private:
  nexa::VRefPtr<nexa::VTCPEndPoint> fEndPoint;
  std::vector<char> fPending;
  std::string fPeerAddress;
  bool fHasPeerAddress = false;
};
