#pragma once
// TCP end points of the toolbox, plain or TLS, on one I/O thread (Boost.Asio). Every wait of a
// read or write lets the other fibers of the scheduler's thread run: a fiber parks on the
// operation's completion flag and the I/O thread wakes the scheduler when it completes; any
// other thread blocks. So fifty idle sessions cost nothing to a working one.
#include <memory>
#include <string>

#include "platform/fundus/VObject.h"

namespace nexa {

constexpr OsType kCOMPONENT_SRVR = MakeOsType('s', 'r', 'v', 'r');
// No data in time (the greeting and the first-request waits test for it).
constexpr VError VE_SRVR_READ_TIMEOUT = MakeVError(kCOMPONENT_SRVR, 17);
// The peer closed the connection, or it broke.
constexpr VError VE_SRVR_CONNECTION_BROKEN = MakeVError(kCOMPONENT_SRVR, 20);
constexpr VError VE_SRVR_CONNECT_FAILED = MakeVError(kCOMPONENT_SRVR, 21);
constexpr VError VE_SRVR_RESOLVE_FAILED = MakeVError(kCOMPONENT_SRVR, 22);
constexpr VError VE_SRVR_TLS_FAILED = MakeVError(kCOMPONENT_SRVR, 23);
// A TLS server whose certificate is not the pinned one.
constexpr VError VE_SRVR_UNTRUSTED_PEER = MakeVError(kCOMPONENT_SRVR, 24);
constexpr VError VE_SRVR_BIND_FAILED = MakeVError(kCOMPONENT_SRVR, 25);

// The process-wide I/O thread and its reactor.
class VTCPSelectIOPool : public VRefCountable {
 public:
  static VTCPSelectIOPool* Get();
  void* GetContext() const;  // the boost::asio::io_context
  // Number of sockets open now, for leak checks.
  static sLONG GetOpenSocketCount();

 private:
  VTCPSelectIOPool();
  ~VTCPSelectIOPool() override;
  struct Impl;
  std::unique_ptr<Impl> fImpl;
};

class VTCPEndPoint : public VRefCountable {
 public:
  // Timeouts in milliseconds; 0 waits without limit. A read that times out answers
  // VE_SRVR_READ_TIMEOUT and leaves the connection usable only when nothing was read.
  VError ReadExactly(void* buffer, VSize length, sLONG timeoutMs);
  VError ReadSome(void* buffer, VSize& ioLength, sLONG timeoutMs);
  VError Write(const void* buffer, VSize length, sLONG timeoutMs);
  void Close();
  bool IsClosed() const;

  std::string GetIP() const;
  sLONG GetPort() const;
  bool IsSSL() const;
  // SHA-256 of the peer's certificate as 64 lower-case hex digits; empty without TLS.
  std::string GetPeerCertificateFingerprint() const;
  // The TLS peer's certificate as PEM text; empty without TLS.
  std::string GetPeerCertificatePem() const;
  // Counts every ReadExactly/ReadSome/Write the end point served (tests of one-write framing).
  sLONG GetWriteCount() const;

  struct Impl;
  explicit VTCPEndPoint(std::shared_ptr<Impl> impl);

 protected:
  ~VTCPEndPoint() override;

 private:
  std::shared_ptr<Impl> fImpl;
};

class VTCPEndPointFactory {
 public:
  // Connects to host:port; with ssl, completes the TLS handshake. When pinnedFingerprint is
  // given the peer certificate must have that SHA-256, else VE_SRVR_UNTRUSTED_PEER.
  static VRefPtr<VTCPEndPoint> CreateClientConnection(const std::string& host, sLONG port, bool ssl,
                                                      const std::string& pinnedFingerprint, sLONG timeoutMs,
                                                      VError& outError);
};

// The handler of one accepted connection; made by a factory, run on a worker thread.
class VConnectionHandler : public VRefCountable {
 public:
  virtual VError AttachEndPoint(VTCPEndPoint* endPoint) = 0;
  virtual sLONG HandleConnection(VError& outError) = 0;
  virtual OsType GetHandlerType() const = 0;
  virtual VError StopConnection() = 0;

 protected:
  ~VConnectionHandler() override = default;
};

class VTCPConnectionHandlerFactory : public VRefCountable {
 public:
  virtual VRefPtr<VConnectionHandler> CreateConnectionHandler(VError& outError) = 0;
  virtual OsType GetHandlerFactoryType() const = 0;
  void SetIP(const std::string& ip) { fIP = ip; }
  const std::string& GetIP() const { return fIP; }
  void SetIsSSL(bool ssl) { fSSL = ssl; }
  bool IsSSL() const { return fSSL; }

 protected:
  ~VTCPConnectionHandlerFactory() override = default;

 private:
  std::string fIP;
  bool fSSL = false;
};

// Listens on one address and port; each accepted connection (after its TLS handshake, when the
// listener has a certificate) goes to a new handler of the factory on a worker thread.
class VTCPConnectionListener : public VRefCountable {
 public:
  VTCPConnectionListener();
  // PEM texts; without them the listener is plain TCP.
  VError SetCertificate(const std::string& certificatePem, const std::string& keyPem);
  // workers: threads that run the handlers.
  VError Start(VTCPConnectionHandlerFactory* factory, const std::string& ip, sLONG port, sLONG workers);
  void Stop();
  sLONG GetBoundPort() const;
  bool IsSSL() const;

 protected:
  ~VTCPConnectionListener() override;

 private:
  struct Impl;
  std::shared_ptr<Impl> fImpl;
};

// A new self-signed certificate and its private key (PEM), for a server that has none yet.
bool GenerateTLSIdentity(const std::string& commonName, std::string& outCertificatePem, std::string& outKeyPem);
// Makes the list (OpenSSL's syntax) the TLS 1.2 suites of the servers started from now on
// (VTLSCiphers.h); false, nothing changed, when it names no suite OpenSSL has.
bool SetServerTLS12CiphersIfUsable(const std::string& list);
// The SHA-256 of a PEM certificate, as GetPeerCertificateFingerprint writes it; empty when unreadable.
std::string ComputeCertificateFingerprint(const std::string& certificatePem);
// A signature of the bytes (SHA-256) with the PEM private key; false when the key is unusable.
bool SignWithKey(const std::string& keyPem, const void* data, VSize size, std::string& outSignature);
// Whether the signature of the bytes was made with the key of the PEM certificate.
bool VerifyWithCertificate(const std::string& certificatePem, const void* data, VSize size,
                           const std::string& signature);

}  // namespace nexa
