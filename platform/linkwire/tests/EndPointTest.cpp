// End points and listeners on loopback: plain and TLS connections, pinned certificates, reads
// that time out, a port taken twice.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/linkwire/VTCPEndPoint.h"

using namespace nexa;

namespace {

// Answers every connection with the first four bytes it sends.
class EchoHandler : public VConnectionHandler {
 public:
  VError AttachEndPoint(VTCPEndPoint* endPoint) override {
    fEndPoint.Set(endPoint);
    return VE_OK;
  }
  sLONG HandleConnection(VError& outError) override {
    char bytes[4];
    outError = fEndPoint->ReadExactly(bytes, 4, 10000);
    if (outError == VE_OK) outError = fEndPoint->Write(bytes, 4, 10000);
    fEndPoint->Close();
    return 0;
  }
  OsType GetHandlerType() const override { return MakeOsType('t', 'e', 's', 't'); }
  VError StopConnection() override { return VE_OK; }

 private:
  VRefPtr<VTCPEndPoint> fEndPoint;
};

class EchoFactory : public VTCPConnectionHandlerFactory {
 public:
  VRefPtr<VConnectionHandler> CreateConnectionHandler(VError& outError) override {
    outError = VE_OK;
    return VRefPtr<VConnectionHandler>::Adopt(new EchoHandler());
  }
  OsType GetHandlerFactoryType() const override { return MakeOsType('t', 'e', 's', 't'); }
};

VRefPtr<VTCPConnectionListener> Listen(const std::string& certificate, const std::string& key) {
  auto listener = VRefPtr<VTCPConnectionListener>::Adopt(new VTCPConnectionListener());
  if (!certificate.empty()) {
    EXPECT_EQ(listener->SetCertificate(certificate, key), VE_OK);
  }
  auto factory = VRefPtr<EchoFactory>::Adopt(new EchoFactory());
  EXPECT_EQ(listener->Start(factory.Get(), "127.0.0.1", 0, 2), VE_OK);
  return listener;
}

}  // namespace

TEST(EndPoint, PlainAndTLSConnectionsWithPinnedCertificates) {
  std::string certificate, key;
  ASSERT_TRUE(GenerateTLSIdentity("test", certificate, key));
  std::string fingerprint = ComputeCertificateFingerprint(certificate);
  ASSERT_EQ(fingerprint.size(), 64u);
  EXPECT_EQ(ComputeCertificateFingerprint("not a certificate"), "");

  for (bool tls : {false, true}) {
    VRefPtr<VTCPConnectionListener> listener = tls ? Listen(certificate, key) : Listen("", "");
    EXPECT_EQ(listener->IsSSL(), tls);
    VError err = VE_OK;
    VRefPtr<VTCPEndPoint> client = VTCPEndPointFactory::CreateClientConnection(
        "127.0.0.1", listener->GetBoundPort(), tls, tls ? fingerprint : "", 20000, err);
    ASSERT_TRUE(client) << tls;
    EXPECT_EQ(client->GetPeerCertificateFingerprint(), tls ? fingerprint : "");
    EXPECT_EQ(client->Write("ping", 4, 10000), VE_OK);
    char answer[5] = {};
    EXPECT_EQ(client->ReadExactly(answer, 4, 20000), VE_OK);
    EXPECT_STREQ(answer, "ping");
    // The handler closed its side: the next read fails instead of waiting.
    EXPECT_EQ(client->ReadExactly(answer, 1, 20000), VE_SRVR_CONNECTION_BROKEN);
    client->Close();
    EXPECT_TRUE(client->IsClosed());
    EXPECT_EQ(client->Write("x", 1, 1000), VE_SRVR_CONNECTION_BROKEN);
    listener->Stop();
  }
  // Another certificate than the pinned one is refused.
  std::string otherCertificate, otherKey;
  ASSERT_TRUE(GenerateTLSIdentity("other", otherCertificate, otherKey));
  VRefPtr<VTCPConnectionListener> listener = Listen(otherCertificate, otherKey);
  VError err = VE_OK;
  EXPECT_FALSE(VTCPEndPointFactory::CreateClientConnection("127.0.0.1", listener->GetBoundPort(), true, fingerprint,
                                                           20000, err));
  EXPECT_EQ(err, VE_SRVR_UNTRUSTED_PEER);
  listener->Stop();
}

TEST(EndPoint, AReadWithATimeOutGivesUpAndAPortIsBoundOnce) {
  // A handler that never answers: the client's read gives up.
  VRefPtr<VTCPConnectionListener> listener = Listen("", "");
  VError err = VE_OK;
  VRefPtr<VTCPEndPoint> client =
      VTCPEndPointFactory::CreateClientConnection("127.0.0.1", listener->GetBoundPort(), false, "", 20000, err);
  ASSERT_TRUE(client);
  char byte;
  EXPECT_EQ(client->ReadExactly(&byte, 1, 50), VE_SRVR_READ_TIMEOUT);
  auto again = VRefPtr<VTCPConnectionListener>::Adopt(new VTCPConnectionListener());
  auto factory = VRefPtr<EchoFactory>::Adopt(new EchoFactory());
  EXPECT_EQ(again->Start(factory.Get(), "127.0.0.1", listener->GetBoundPort(), 1), VE_SRVR_BIND_FAILED);
  EXPECT_EQ(again->Start(factory.Get(), "not an address", 0, 1), VE_SRVR_BIND_FAILED);
  client->Close();
  listener->Stop();
}
