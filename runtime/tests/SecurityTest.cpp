#include "runtime/Security.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>

#include <openssl/pem.h>
#include <openssl/x509.h>

namespace fs = std::filesystem;
using nexa::sLONG;
using Bytes = std::vector<uint8_t>;

namespace {

const fs::path kLibrary = fs::path(QZ_BINARY_DIR) / "bin" / kSecurityLibraryName;

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }
std::string ToText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A command call whose parameters are held here: BLOBs by index, a longint and two arrays.
struct CommandCall : ISecurityCommandCall {
  sLONG count = 0;
  std::map<sLONG, Bytes> blobs;
  std::optional<sLONG> longParameter;
  std::vector<sLONG> codes;
  std::vector<std::string> texts;
  std::vector<std::pair<sLONG, sLONG>> errors;
  std::optional<bool> ok;

  sLONG CountParameters() const override { return count; }
  bool GetOptionalLongParameter(sLONG index, sLONG* value) override {
    if (index > count || !longParameter) return false;
    *value = *longParameter;
    return true;
  }
  bool GetBlobParameter(sLONG index, Bytes* bytes) override {
    auto it = blobs.find(index);
    if (index > count || it == blobs.end()) return false;
    *bytes = it->second;
    return true;
  }
  bool SetBlobParameter(sLONG index, const void* bytes, size_t size) override {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    blobs[index] = Bytes(p, p + size);
    return true;
  }
  bool GetLongArrayParameter(sLONG, std::vector<sLONG>* elements) override {
    *elements = codes;
    return true;
  }
  bool GetTextArrayParameter(sLONG, std::vector<std::string>* elements) override {
    *elements = texts;
    return true;
  }
  void ReportError(sLONG index, sLONG code, bool) override { errors.emplace_back(index, code); }
  void SetOKVariable(bool value) override { ok = value; }
};

class SecurityTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(LoadSSLLibraryFrom(kLibrary));
    // One key pair for the whole suite; generating keys is slow.
    CommandCall call;
    call.count = 2;
    RunKeyPairCommand(call);
    ASSERT_EQ(call.ok, true);
    privateA = call.blobs[1];
    publicA = call.blobs[2];
    CommandCall second;
    second.count = 3;
    second.longParameter = 1024;
    RunKeyPairCommand(second);
    privateB = second.blobs[1];
    publicB = second.blobs[2];
  }
  static void TearDownTestSuite() { UnloadSSLLibrary(); }

  static Bytes privateA, publicA, privateB, publicB;
};

Bytes SecurityTest::privateA, SecurityTest::publicA, SecurityTest::privateB, SecurityTest::publicB;

TEST(SecurityLibrary, CommandsFailWithoutTheLibraryAndLoadingIsChecked) {
  ASSERT_FALSE(IsSSLLibraryLoaded());
  EXPECT_EQ(GetSecurity(), nullptr);
  CommandCall call;
  call.count = 2;
  RunKeyPairCommand(call);
  EXPECT_EQ(call.ok, false);
  EXPECT_EQ(call.errors, (std::vector<std::pair<sLONG, sLONG>>{{113, 1}}));

  EXPECT_FALSE(LoadSSLLibraryFrom("/nonexistent/QzSLI.so"));
  EXPECT_FALSE(LoadSSLLibraryFrom("libc.so.6"));  // a library without the entry points
  EXPECT_FALSE(IsSSLLibraryLoaded());
  ASSERT_TRUE(LoadSSLLibraryFrom(kLibrary));
  EXPECT_FALSE(LoadSSLLibraryFrom(kLibrary));  // once only
  EXPECT_NE(GetSecurity(), nullptr);
  UnloadSSLLibrary();
  UnloadSSLLibrary();
  EXPECT_FALSE(IsSSLLibraryLoaded());
}

TEST_F(SecurityTest, KeyPairIsExportedAsTextAndImportedBack) {
  EXPECT_EQ(ToText(privateA).rfind("-----BEGIN PRIVATE KEY-----\n", 0), 0u);
  EXPECT_EQ(ToText(publicA).rfind("-----BEGIN PUBLIC KEY-----\n", 0), 0u);
  CommandCall call;
  call.count = 2;
  call.blobs = {{1, privateA}, {2, publicA}};
  Security* security = GetSecurity();
  qzsli::SLRSAKey* privateKey = security->ReadPrivateKeyParameter(call, 1);
  qzsli::SLRSAKey* publicKey = security->ReadPublicKeyParameter(call, 2);
  ASSERT_NE(privateKey, nullptr);
  ASSERT_NE(publicKey, nullptr);
  EXPECT_EQ(privateKey->GetSize(), 256);  // 2048 bits unless asked otherwise
  EXPECT_EQ(publicKey->GetSize(), 256);
  // Written again, the key gives the same texts.
  ASSERT_TRUE(security->WritePrivateKeyParameter(privateKey, call, 3));
  ASSERT_TRUE(security->WritePublicKeyParameter(publicKey, call, 4));
  EXPECT_EQ(call.blobs[3], privateA);
  EXPECT_EQ(call.blobs[4], publicA);
  // A public key is no private key.
  EXPECT_EQ(security->ReadPrivateKeyParameter(call, 2), nullptr);
  security->DestroyRSAKey(privateKey);
  security->DestroyRSAKey(publicKey);

  CommandCall small;
  small.count = 3;
  small.blobs = {{1, privateB}};
  qzsli::SLRSAKey* keyB = security->ReadPrivateKeyParameter(small, 1);
  ASSERT_NE(keyB, nullptr);
  EXPECT_EQ(keyB->GetSize(), 128);  // the length asked for
  security->DestroyRSAKey(keyB);
}

TEST_F(SecurityTest, BlobEncryptedWithOneKeyIsDecryptedWithTheOther) {
  Bytes plain;
  for (int i = 0; i < 600; ++i) plain.push_back(uint8_t(i * 7));
  CommandCall encrypt;
  encrypt.count = 2;
  encrypt.blobs = {{1, plain}, {2, privateA}};
  RunEncryptCommand(encrypt);
  ASSERT_EQ(encrypt.ok, true);
  const Bytes& sealed = encrypt.blobs[1];
  ASSERT_EQ(sealed.size(), 3u + 3 * 256);  // three blocks of 245 bytes at most
  EXPECT_EQ(Bytes(sealed.begin(), sealed.begin() + 3), (Bytes{0x01, 0x02, 0x00}));

  CommandCall decrypt;
  decrypt.count = 2;
  decrypt.blobs = {{1, sealed}, {2, publicA}};
  RunDecryptCommand(decrypt);
  ASSERT_EQ(decrypt.ok, true);
  EXPECT_EQ(decrypt.blobs[1], plain);

  // Older BLOBs whose second byte is not 2 have a header of four bytes.
  Bytes older = {0x01, 0x01, 0x00, 0x00};
  older.insert(older.end(), sealed.begin() + 3, sealed.end());
  decrypt.blobs = {{1, older}, {2, publicA}};
  RunDecryptCommand(decrypt);
  ASSERT_EQ(decrypt.ok, true);
  EXPECT_EQ(decrypt.blobs[1], plain);

  // The wrong key fails and leaves the BLOB as it was.
  decrypt.blobs = {{1, sealed}, {2, publicB}};
  RunDecryptCommand(decrypt);
  EXPECT_EQ(decrypt.ok, false);
  EXPECT_EQ(decrypt.blobs[1], sealed);
  EXPECT_EQ(decrypt.errors.size(), 1u);
}

TEST_F(SecurityTest, TwoKeysMakeOneHeaderAndOpenInTheOppositeRoles) {
  Bytes plain = ToBytes("Meet at the usual place at noon.");
  CommandCall encrypt;
  encrypt.count = 3;
  encrypt.blobs = {{1, plain}, {2, privateA}, {3, publicB}};
  RunEncryptCommand(encrypt);
  ASSERT_EQ(encrypt.ok, true);
  const Bytes sealed = encrypt.blobs[1];
  EXPECT_EQ(Bytes(sealed.begin(), sealed.begin() + 3), (Bytes{0x01, 0x02, 0x00}));
  // The 256-byte inner block, sealed for the 128-byte key in blocks of 117 bytes.
  EXPECT_EQ(sealed.size(), 3u + 3 * 128);

  CommandCall decrypt;
  decrypt.count = 3;
  decrypt.blobs = {{1, sealed}, {2, publicA}, {3, privateB}};
  RunDecryptCommand(decrypt);
  ASSERT_EQ(decrypt.ok, true);
  EXPECT_EQ(decrypt.blobs[1], plain);
}

TEST_F(SecurityTest, MissingKeysAndEmptyBlobsAreErrors) {
  struct Case {
    const char* what;
    sLONG count;
    std::map<sLONG, Bytes> blobs;
    bool decrypting;
  } cases[] = {
      {"empty BLOB", 2, {{1, {}}, {2, privateA}}, false},
      {"no BLOB", 2, {{2, privateA}}, false},
      {"no key", 2, {{1, ToBytes("data")}}, false},
      {"a public key to sign", 2, {{1, ToBytes("data")}, {2, publicA}}, false},
      {"second key missing", 3, {{1, ToBytes("data")}, {2, privateA}}, false},
      {"not a key", 2, {{1, ToBytes("data")}, {2, ToBytes("-----BEGIN PRIVATE KEY-----\nxx")}}, false},
      {"empty BLOB", 2, {{1, {}}, {2, publicA}}, true},
      {"header only", 2, {{1, {1, 2, 0}}, {2, publicA}}, true},
      {"not encrypted", 2, {{1, ToBytes("plain text, not blocks")}, {2, publicA}}, true},
  };
  for (const Case& c : cases) {
    CommandCall call;
    call.count = c.count;
    call.blobs = c.blobs;
    if (c.decrypting)
      RunDecryptCommand(call);
    else
      RunEncryptCommand(call);
    EXPECT_EQ(call.ok, false) << c.what;
    EXPECT_EQ(call.errors, (std::vector<std::pair<sLONG, sLONG>>{{113, 1}})) << c.what;
    EXPECT_EQ(call.blobs, c.blobs) << c.what;
  }
}

TEST_F(SecurityTest, MissingKeyFileGivesNoKey) {
  Security* security = GetSecurity();
  fs::path folder = fs::temp_directory_path() / ("qz_security_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  EXPECT_EQ(security->LoadPrivateKeyFile(folder / "key.pem"), nullptr);
  EXPECT_EQ(security->LoadCertificateFile(folder / "cert.pem"), nullptr);
  // The program's folder (the test's) holds neither file.
  EXPECT_EQ(security->LoadDefaultPrivateKey(), nullptr);
  EXPECT_EQ(security->GetServerCertificate(), nullptr);
  std::ofstream(folder / "key.pem") << "not a key\n";
  EXPECT_EQ(security->LoadPrivateKeyFile(folder / "key.pem"), nullptr);
  qzsli::SLX509* certificate = reinterpret_cast<qzsli::SLX509*>(1);
  qzsli::SLRSAKey* key = reinterpret_cast<qzsli::SLRSAKey*>(1);
  EXPECT_FALSE(security->LoadWebCertificateAndKey(folder, &certificate, &key));
  EXPECT_EQ(certificate, nullptr);
  EXPECT_EQ(key, nullptr);

  std::ofstream(folder / "key.pem", std::ios::binary).write(reinterpret_cast<const char*>(privateA.data()),
                                                            std::streamsize(privateA.size()));
  qzsli::SLRSAKey* loaded = security->LoadPrivateKeyFile(folder / "key.pem");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetSize(), 256);
  security->DestroyRSAKey(loaded);
  fs::remove_all(folder);
}

TEST_F(SecurityTest, CertificateRequestIsSignedWithTheKey) {
  CommandCall call;
  call.count = 4;
  call.blobs = {{1, privateA}};
  call.codes = {13, 17, 14};
  call.texts = {"server.example.com", "Qz \xC3\x89" "ditions", "FR"};
  RunCertificateRequestCommand(call);
  ASSERT_EQ(call.ok, true);
  std::string pem = ToText(call.blobs[2]);
  BIO* bio = BIO_new_mem_buf(pem.data(), int(pem.size()));
  X509_REQ* request = PEM_read_bio_X509_REQ(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  ASSERT_NE(request, nullptr);
  EVP_PKEY* key = X509_REQ_get_pubkey(request);
  EXPECT_EQ(X509_REQ_verify(request, key), 1);
  char name[256];
  X509_NAME_oneline(X509_REQ_get_subject_name(request), name, sizeof name);
  EXPECT_STREQ(name, "/CN=server.example.com/O=Qz \\xC3\\x89ditions/C=FR");
  EVP_PKEY_free(key);
  X509_REQ_free(request);

  for (auto [codes, texts] : std::vector<std::pair<std::vector<sLONG>, std::vector<std::string>>>{
           {{13, 14}, {"only one"}}, {{}, {}}}) {
    CommandCall bad;
    bad.count = 4;
    bad.blobs = {{1, privateA}};
    bad.codes = codes;
    bad.texts = texts;
    RunCertificateRequestCommand(bad);
    EXPECT_EQ(bad.ok, false);
    EXPECT_EQ(bad.errors.size(), 1u);
    EXPECT_EQ(bad.blobs.count(2), 0u);
  }
}

TEST_F(SecurityTest, CipherListAndNtlmResponse) {
  EXPECT_EQ(SetCipherList("ECDHE+AESGCM"), 1);
  EXPECT_STREQ(GetCipherList(), "ECDHE+AESGCM");
  EXPECT_EQ(SetCipherList("NO-SUCH-CIPHER"), 0);
  EXPECT_STREQ(GetCipherList(), "ECDHE+AESGCM");

  // The NTLM v1 response of the protocol's published example: password "Password".
  const char password[] = "P\0a\0s\0s\0w\0o\0r\0d\0";
  const uint8_t challenge[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  uint8_t response[24] = {0};
  ASSERT_TRUE(GetSecurity()->NtlmOperation2(password, 16, challenge, response));
  const uint8_t expected[24] = {0x67, 0xc4, 0x30, 0x11, 0xf3, 0x02, 0x98, 0xa2, 0xad, 0x35, 0xec, 0xe6,
                                0x4f, 0x16, 0x33, 0x1c, 0x44, 0xbd, 0xbe, 0xd9, 0x27, 0x84, 0x1f, 0x94};
  EXPECT_EQ(Bytes(response, response + 24), Bytes(expected, expected + 24));
}

}  // namespace
