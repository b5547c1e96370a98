#include "platform/qzsli/QzSLI.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/pem.h>
#include <openssl/x509.h>

namespace {

std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

TEST(QzSLI, DigestsByName) {
  ASSERT_EQ(SLInitialize(), 0);
  struct Case {
    const char* algorithm;
    const char* input;
    const char* expected;
  } cases[] = {
      {"SHA256", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"SHA1", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"MD5", "", "d41d8cd98f00b204e9800998ecf8427e"},
  };
  for (const Case& c : cases) {
    qzsli::SLDigest* digest = SLCTDigest(c.algorithm);
    ASSERT_NE(digest, nullptr) << c.algorithm;
    ASSERT_TRUE(digest->Update(c.input, int32_t(std::char_traits<char>::length(c.input))));
    std::vector<uint8_t> out(4);
    int32_t length = int32_t(out.size());
    EXPECT_FALSE(digest->Final(out.data(), &length));  // too small: the size needed comes back
    EXPECT_EQ(length, digest->GetSize());
    out.resize(size_t(length));
    ASSERT_TRUE(digest->Final(out.data(), &length));
    EXPECT_EQ(Hex(out), c.expected) << c.algorithm;
    SLDTDigest(digest);
  }
  EXPECT_EQ(SLCTDigest("NO-SUCH-DIGEST"), nullptr);
}

TEST(QzSLI, KeysRefuseBadLengthsAndBuffersSayWhatTheyNeed) {
  EXPECT_EQ(SLCTRSAKey(100), nullptr);
  qzsli::SLRSAKey* empty = SLCTRSAKey(0);
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(empty->IsValid());
  EXPECT_EQ(empty->GetSize(), 0);
  EXPECT_FALSE(empty->LoadPrivateKey("/nonexistent/key.pem"));
  EXPECT_FALSE(empty->IsValid());
  SLDTRSAKey(empty);

  qzsli::SLRSAKey* key = SLCTRSAKey(1024);
  ASSERT_NE(key, nullptr);
  char small[16];
  int32_t length = sizeof small;
  EXPECT_FALSE(key->WritePrivateKey(small, &length));
  EXPECT_GT(length, int32_t(sizeof small));
  std::vector<char> text(static_cast<size_t>(length));
  ASSERT_TRUE(key->WritePrivateKey(text.data(), &length));
  EXPECT_EQ(size_t(length), text.size());

  // Blocks: 117 bytes in, 128 out; the output must have room for all of them.
  std::vector<uint8_t> plain(200, 0x5A), sealed(2 * 128), opened(200);
  int32_t sealedLength = 128;
  EXPECT_FALSE(key->PublicEncrypt(nullptr, nullptr, plain.data(), 200, sealed.data(), &sealedLength));
  int progressCalls = 0;
  auto progress = [](int32_t flag, void* context) -> int32_t {
    *static_cast<int*>(context) += flag;
    return 0;
  };
  sealedLength = int32_t(sealed.size());
  ASSERT_TRUE(key->PublicEncrypt(progress, &progressCalls, plain.data(), 200, sealed.data(), &sealedLength));
  EXPECT_EQ(sealedLength, 256);
  EXPECT_EQ(progressCalls, 2);
  int32_t openedLength = int32_t(opened.size());
  ASSERT_TRUE(key->PrivateDecrypt(nullptr, nullptr, sealed.data(), sealedLength, opened.data(), &openedLength));
  EXPECT_EQ(openedLength, 200);
  EXPECT_EQ(opened, plain);
  SLDTRSAKey(key);
}

// A self-signed certificate for the key, made here as a server administrator would.
std::string SelfSignedCertificate(const qzsli::SLRSAKey* key) {
  int32_t length = 4096;
  std::string pem(size_t(length), '\0');
  if (!key->WritePrivateKey(pem.data(), &length)) return {};
  pem.resize(size_t(length));
  BIO* in = BIO_new_mem_buf(pem.data(), int(pem.size()));
  EVP_PKEY* pkey = PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr);
  BIO_free(in);
  X509* x = X509_new();
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  X509_gmtime_adj(X509_getm_notBefore(x), 0);
  X509_gmtime_adj(X509_getm_notAfter(x), 3600);
  X509_set_pubkey(x, pkey);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  X509_set_issuer_name(x, name);
  X509_sign(x, pkey, EVP_sha256());
  BIO* out = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(out, x);
  char* data = nullptr;
  long size = BIO_get_mem_data(out, &data);
  std::string certificate(data, size_t(size));
  BIO_free(out);
  X509_free(x);
  EVP_PKEY_free(pkey);
  return certificate;
}

TEST(QzSLI, TlsOverLoopbackAndPeerVerification) {
  ASSERT_EQ(SLInitialize(), 0);
  qzsli::SLRSAKey* key = SLCTRSAKey(2048);
  ASSERT_NE(key, nullptr);
  std::string pem = SelfSignedCertificate(key);
  qzsli::SLX509* certificate = SLCTx509(0);
  ASSERT_TRUE(certificate->LoadFromBytes(pem.data(), int32_t(pem.size())));

  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 2), 0);
  socklen_t size = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  int port = ntohs(address.sin_port);

  // The server answers "pong" to "ping" on the first connection, then takes a second one.
  std::vector<bool> handshakes;
  std::thread server([&] {
    for (int i = 0; i < 2; ++i) {
      int connection = ::accept(listener, nullptr, nullptr);
      qzsli::SLSSLSocket* tls = SLCTSSLSocketFromSock(connection, 1, certificate, key, 0);
      handshakes.push_back(tls != nullptr);
      if (!tls) continue;
      char buffer[4];
      if (tls->Read(buffer, 4) == 4 && std::string(buffer, 4) == "ping") tls->Write("pong", 4);
      tls->Shutdown();
      SLDTSSLSocket(tls);
    }
  });

  qzsli::SLSSLSocket* client = SLCTSSLSocket("127.0.0.1", port, 0);
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->Write("ping", 4), 4);
  char answer[4] = {0};
  EXPECT_EQ(client->Read(answer, 4), 4);
  EXPECT_EQ(std::string(answer, 4), "pong");
  EXPECT_EQ(client->Read(answer, 4), 0);  // closed by the server
  SLDTSSLSocket(client);

  // Verifying the peer refuses a certificate no authority vouches for.
  EXPECT_EQ(SLCTSSLSocket("127.0.0.1", port, 1), nullptr);
  server.join();
  ::close(listener);
  EXPECT_EQ(handshakes, (std::vector<bool>{true, false}));
  SLDTx509(certificate);
  SLDTRSAKey(key);
}

TEST(QzSLI, NtlmOneWayFunction) {
  const char password[] = "P\0a\0s\0s\0w\0o\0r\0d\0";
  std::vector<uint8_t> hash(16);
  qzsli::SLNtlm* ntlm = SLCTNtlm();
  ASSERT_TRUE(ntlm->Operation1(password, 16, nullptr, hash.data()));
  EXPECT_EQ(Hex(hash), "a4f49c406510bdcab6824ee7c30fd852");
  SLDTNtlm(ntlm);
}

}  // namespace
