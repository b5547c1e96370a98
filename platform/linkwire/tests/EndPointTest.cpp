// End points and listeners on loopback: plain and TLS connections, pinned certificates, reads
// that time out, a port taken twice.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/linkwire/VTCPEndPoint.h"

using namespace nexa;

namespace {

// A test connection: the end point it is given, and what it does with it.
class TestHandler : public VConnectionHandler {
 public:
  VError AttachEndPoint(VTCPEndPoint* endPoint) override {
    fEndPoint.Set(endPoint);
    return VE_OK;
  }
  OsType GetHandlerType() const override { return MakeOsType('t', 'e', 's', 't'); }
  VError StopConnection() override { return VE_OK; }

 protected:
  VRefPtr<VTCPEndPoint> fEndPoint;
};

template <class Handler>
class TestFactory : public VTCPConnectionHandlerFactory {
 public:
  VRefPtr<VConnectionHandler> CreateConnectionHandler(VError& outError) override {
    outError = VE_OK;
    return VRefPtr<VConnectionHandler>::Adopt(new Handler());
  }
  OsType GetHandlerFactoryType() const override { return MakeOsType('t', 'e', 's', 't'); }
};

// Answers every connection with the first four bytes it sends.
class EchoHandler : public TestHandler {
 public:
  sLONG HandleConnection(VError& outError) override {
    char bytes[4];
    outError = fEndPoint->ReadExactly(bytes, 4, 10000);
    if (outError == VE_OK) outError = fEndPoint->Write(bytes, 4, 10000);
    fEndPoint->Close();
    return 0;
  }
};
using EchoFactory = TestFactory<EchoHandler>;

VRefPtr<VTCPConnectionListener> Listen(const std::string& certificate, const std::string& key) {
  auto listener = VRefPtr<VTCPConnectionListener>::Adopt(new VTCPConnectionListener());
  if (!certificate.empty()) {
    EXPECT_EQ(listener->SetCertificate(certificate, key), VE_OK);
  }
  auto factory = VRefPtr<EchoFactory>::Adopt(new EchoFactory());
  EXPECT_EQ(listener->Start(factory.Get(), "127.0.0.1", 0, 2), VE_OK);
  return listener;
}

// Sends kStreamedBytes bytes (0, 1, 2... modulo 251) in small pieces with short pauses, so that
// bytes keep arriving just as a reader's short waits end.
constexpr int kStreamedBytes = 4000;

class StreamingHandler : public TestHandler {
 public:
  sLONG HandleConnection(VError& outError) override {
    outError = VE_OK;
    for (int sent = 0; sent < kStreamedBytes && outError == VE_OK;) {
      char piece[3];
      const int n = std::min(int(sizeof piece), kStreamedBytes - sent);
      for (int i = 0; i < n; ++i) piece[i] = char((sent + i) % 251);
      outError = fEndPoint->Write(piece, VSize(n), 10000);
      sent += n;
      std::this_thread::sleep_for(std::chrono::microseconds(200 + 300 * (sent % 7)));
    }
    char ack;
    fEndPoint->ReadExactly(&ack, 1, 20000);
    fEndPoint->Close();
    return 0;
  }
};
using StreamingFactory = TestFactory<StreamingHandler>;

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

// A read whose time ran out just as bytes came in gives those bytes, not a time-out that would
// make its caller drop them: a message connection polled every millisecond lost frame headers so
// and then waited for ever for a body that had gone by.
TEST(EndPoint, BytesThatArriveAsAShortReadTimesOutAreNeverLost) {
  auto listener = VRefPtr<VTCPConnectionListener>::Adopt(new VTCPConnectionListener());
  auto factory = VRefPtr<StreamingFactory>::Adopt(new StreamingFactory());
  ASSERT_EQ(listener->Start(factory.Get(), "127.0.0.1", 0, 1), VE_OK);
  VError err = VE_OK;
  VRefPtr<VTCPEndPoint> client =
      VTCPEndPointFactory::CreateClientConnection("127.0.0.1", listener->GetBoundPort(), false, "", 20000, err);
  ASSERT_TRUE(client);
  std::vector<char> received;
  int timeouts = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (int(received.size()) < kStreamedBytes && std::chrono::steady_clock::now() < deadline) {
    char buffer[2];
    VSize got = sizeof buffer;
    // As its callers do: a time-out means nothing came.
    const VError read = client->ReadSome(buffer, got, 1);
    if (read == VE_SRVR_READ_TIMEOUT) {
      ++timeouts;
      continue;
    }
    ASSERT_EQ(read, VE_OK);
    received.insert(received.end(), buffer, buffer + got);
  }
  ASSERT_EQ(int(received.size()), kStreamedBytes) << timeouts << " time-outs";
  for (int i = 0; i < kStreamedBytes; ++i) ASSERT_EQ(received[size_t(i)], char(i % 251)) << "byte " << i;
  EXPECT_GT(timeouts, 0);
  EXPECT_EQ(client->Write("k", 1, 10000), VE_OK);
  client->Close();
  listener->Stop();
}
