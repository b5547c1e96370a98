#include "runtime/Security.h"

#include <dlfcn.h>

#include <fstream>
#include <iterator>

#include "runtime/StandardFolder.h"

namespace fs = std::filesystem;
using nexa::sLONG;
using qzsli::SLRSAKey;
using qzsli::SLX509;
using qzsli::SLX509CSR;

ISecurityCommandCall::~ISecurityCommandCall() = default;

namespace {

// The library's entry points, in the order of its entry table.
enum EntryIndex {
  kSLInitialize,
  kSLRelease,
  kSLCTRSAKey,
  kSLDTRSAKey,
  kSLCTx509CSR,
  kSLDTx509CSR,
  kSLCTDigest,
  kSLDTDigest,
  kSLCTSSLSocket,
  kSLDTSSLSocket,
  kSLCTx509,
  kSLDTx509,
  kSLCTSSLSocketFromSock,
  kSLCTNtlm,
  kSLDTNtlm,
  kSLGetCipherList,
  kSLSetCipherList,
  kEntryCount
};

struct Entry {
  const char* name;
  void* address;
};

Entry gEntries[kEntryCount] = {
    {"SLInitialize", nullptr},  {"SLRelease", nullptr},      {"SLCTRSAKey", nullptr},
    {"SLDTRSAKey", nullptr},    {"SLCTx509CSR", nullptr},    {"SLDTx509CSR", nullptr},
    {"SLCTDigest", nullptr},    {"SLDTDigest", nullptr},     {"SLCTSSLSocket", nullptr},
    {"SLDTSSLSocket", nullptr}, {"SLCTx509", nullptr},       {"SLDTx509", nullptr},
    {"SLCTSSLSocketFromSock", nullptr}, {"SLCTNtlm", nullptr}, {"SLDTNtlm", nullptr},
    {"SLGetCipherList", nullptr}, {"SLSetCipherList", nullptr},
};

void* gLibrary = nullptr;
bool gLoaded = false;
Security* gSecurity = nullptr;

bool gClientServerEncryption = false;
sLONG gClientConnectionValue = 0;
bool gWebServerFlag = false;

// Error 113 of string list 91: the security operation failed.
constexpr sLONG kSecurityErrorIndex = 113;
constexpr sLONG kSecurityErrorCode = 1;
constexpr size_t kHeaderSize = 3;
constexpr uint8_t kBlobHeader[kHeaderSize] = {1, 2, 0};
constexpr int32_t kKeyTextBuffer = 2048;
constexpr size_t kMaxSubjectCharacters = 255;

template <class Proc>
Proc EntryPoint(EntryIndex index) {
  return reinterpret_cast<Proc>(gEntries[index].address);
}

void ForgetEntries() {
  for (Entry& e : gEntries) e.address = nullptr;
}

void ReportSecurityError(ISecurityCommandCall& call, bool storePending = true) {
  call.ReportError(kSecurityErrorIndex, kSecurityErrorCode, storePending);
}

bool ReadFile(const fs::path& file, std::vector<uint8_t>* bytes) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Writes a text of the library (asked with a 2048-byte buffer first) into a BLOB parameter.
template <class WriteText>
bool WriteTextParameter(WriteText write, ISecurityCommandCall& call, sLONG index) {
  std::vector<char> buffer(kKeyTextBuffer);
  int32_t length = int32_t(buffer.size());
  if (!write(buffer.data(), &length)) {
    if (length <= int32_t(buffer.size())) return false;
    buffer.resize(size_t(length));
    if (!write(buffer.data(), &length)) return false;
  }
  return call.SetBlobParameter(index, buffer.data(), size_t(length));
}

// A text cut to its first characters, whole UTF-8 sequences kept.
std::string CutToCharacters(const std::string& text, size_t characters) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if ((uint8_t(text[i]) & 0xC0) != 0x80 && count++ == characters) return text.substr(0, i);
  return text;
}

std::vector<uint8_t> WithHeader(const std::vector<uint8_t>& buffer, int32_t length) {
  std::vector<uint8_t> out(buffer.begin(), buffer.begin() + length + long(kHeaderSize));
  std::copy(std::begin(kBlobHeader), std::end(kBlobHeader), out.begin());
  return out;
}

}  // namespace

Security::~Security() = default;

SLRSAKey* Security::CreateRSAKey(int32_t bits) { return EntryPoint<qzsli::SLCTRSAKeyProc>(kSLCTRSAKey)(bits); }

void Security::DestroyRSAKey(SLRSAKey* key) {
  if (key) EntryPoint<qzsli::SLDTRSAKeyProc>(kSLDTRSAKey)(key);
}

qzsli::SLSSLSocket* Security::CreateSSLSocket(const char* host, int32_t port, int32_t verifyPeer) {
  return EntryPoint<qzsli::SLCTSSLSocketProc>(kSLCTSSLSocket)(host, port, verifyPeer);
}

qzsli::SLSSLSocket* Security::CreateSSLSocketFromSocket(int socket, int32_t serverSide, const SLX509* certificate,
                                                        const SLRSAKey* key, int32_t verifyPeer) {
  return EntryPoint<qzsli::SLCTSSLSocketFromSockProc>(kSLCTSSLSocketFromSock)(socket, serverSide, certificate, key,
                                                                             verifyPeer);
}

void Security::DestroySSLSocket(qzsli::SLSSLSocket* socket) {
  if (socket) EntryPoint<qzsli::SLDTSSLSocketProc>(kSLDTSSLSocket)(socket);
}

SLX509CSR* Security::CreateX509CSR() { return EntryPoint<qzsli::SLCTx509CSRProc>(kSLCTx509CSR)(); }

void Security::DestroyX509CSR(SLX509CSR* request) {
  if (request) EntryPoint<qzsli::SLDTx509CSRProc>(kSLDTx509CSR)(request);
}

qzsli::SLDigest* Security::CreateDigest(const char* algorithm) {
  return EntryPoint<qzsli::SLCTDigestProc>(kSLCTDigest)(algorithm);
}

void Security::DestroyDigest(qzsli::SLDigest* digest) {
  if (digest) EntryPoint<qzsli::SLDTDigestProc>(kSLDTDigest)(digest);
}

qzsli::SLNtlm* Security::CreateNtlm() { return EntryPoint<qzsli::SLCTNtlmProc>(kSLCTNtlm)(); }

void Security::DestroyNtlm(qzsli::SLNtlm* ntlm) {
  if (ntlm) EntryPoint<qzsli::SLDTNtlmProc>(kSLDTNtlm)(ntlm);
}

SLX509* Security::CreateX509() { return EntryPoint<qzsli::SLCTx509Proc>(kSLCTx509)(0); }

void Security::DestroyX509(SLX509* certificate) {
  if (certificate) EntryPoint<qzsli::SLDTx509Proc>(kSLDTx509)(certificate);
}

SLX509* Security::LoadCertificateFile(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return nullptr;
  SLX509* certificate = CreateX509();
  if (certificate && certificate->LoadFromFile(file.c_str())) return certificate;
  DestroyX509(certificate);
  return nullptr;
}

SLRSAKey* Security::LoadPrivateKeyFile(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return nullptr;
  SLRSAKey* key = CreateRSAKey(0);
  if (key && key->LoadPrivateKey(file.c_str())) return key;
  DestroyRSAKey(key);
  return nullptr;
}

// The structure's certificate resources come with the resource chain; until then the files.
SLX509* Security::GetServerCertificate() { return LoadDefaultCertificate(); }
SLRSAKey* Security::GetServerPrivateKey() { return LoadDefaultPrivateKey(); }

SLX509* Security::LoadDefaultCertificate() {
  fs::path folder = GetStandardFolder(1, false, nullptr);
  return folder.empty() ? nullptr : LoadCertificateFile(folder / kDefaultCertificateFile);
}

SLRSAKey* Security::LoadDefaultPrivateKey() {
  fs::path folder = GetStandardFolder(1, false, nullptr);
  return folder.empty() ? nullptr : LoadPrivateKeyFile(folder / kDefaultPrivateKeyFile);
}

bool Security::LoadWebCertificateAndKey(const fs::path& certificateFolder, SLX509** certificate, SLRSAKey** key) {
  if (!certificate || !key || certificateFolder.empty()) return false;
  *certificate = nullptr;
  *key = nullptr;
  std::vector<uint8_t> certificateBytes, keyBytes;
  if (!ReadFile(certificateFolder / kDefaultCertificateFile, &certificateBytes) ||
      !ReadFile(certificateFolder / kDefaultPrivateKeyFile, &keyBytes))
    return false;
  *certificate = CreateX509();
  *key = CreateRSAKey(0);
  bool ok = *certificate && *key &&
            (*certificate)->LoadFromBytes(certificateBytes.data(), int32_t(certificateBytes.size())) &&
            (*key)->ImportPrivateKey(keyBytes.data(), int32_t(keyBytes.size()));
  std::fill(keyBytes.begin(), keyBytes.end(), 0);
  if (!ok) {
    DestroyX509(*certificate);
    DestroyRSAKey(*key);
    *certificate = nullptr;
    *key = nullptr;
  }
  return ok;
}

bool Security::IsClientServerEncryptionOn() { return gClientServerEncryption; }
bool Security::HasClientConnectionValue() { return gClientConnectionValue != 0; }
bool Security::GetWebServerFlag() { return gWebServerFlag; }

bool Security::GenerateKeyPair(ISecurityCommandCall& call) {
  sLONG bits = 0;
  if (!call.GetOptionalLongParameter(3, &bits) || bits == 0) bits = kDefaultKeyBits;
  SLRSAKey* key = CreateRSAKey(bits);
  bool ok = key && WritePrivateKeyParameter(key, call, 1) && WritePublicKeyParameter(key, call, 2);
  if (!ok) ReportSecurityError(call);
  DestroyRSAKey(key);
  return ok;
}

bool Security::EncryptBlob(ISecurityCommandCall& call) {
  bool result = false;
  SLRSAKey* key = ReadPrivateKeyParameter(call, 2);
  std::vector<uint8_t> data;
  if (!call.GetBlobParameter(1, &data) || data.empty()) {
    ReportSecurityError(call);
  } else if (sLONG count = call.CountParameters(); count == 2 || count == 3) {
    SLRSAKey* publicKey = count == 3 ? ReadPublicKeyParameter(call, 3) : nullptr;
    std::vector<uint8_t> intermediate;
    const std::vector<uint8_t>* input = &data;
    bool ok = key && (count == 2 || publicKey);
    if (ok && count == 3) {
      // Signed with the private key first, then sealed for the holder of the other key.
      intermediate.resize(size_t(GetEncryptedSize(key, data.size())));
      int32_t length = int32_t(intermediate.size());
      ok = key->PrivateEncrypt(EncryptionProgress, &data, data.data(), int32_t(data.size()), intermediate.data(),
                               &length) &&
           length > 0;
      intermediate.resize(size_t(length));
      input = &intermediate;
    }
    if (ok) {
      const SLRSAKey* outer = count == 3 ? publicKey : key;
      std::vector<uint8_t> buffer(size_t(GetEncryptedSize(outer, input->size())) + kHeaderSize);
      int32_t length = int32_t(buffer.size() - kHeaderSize);
      ok = (count == 3 ? outer->PublicEncrypt(EncryptionProgress, &data, input->data(), int32_t(input->size()),
                                              buffer.data() + kHeaderSize, &length)
                       : outer->PrivateEncrypt(EncryptionProgress, &data, input->data(), int32_t(input->size()),
                                               buffer.data() + kHeaderSize, &length)) &&
           length > 0;
      if (ok) {
        std::vector<uint8_t> blob = WithHeader(buffer, length);
        result = call.SetBlobParameter(1, blob.data(), blob.size());
      }
    }
    if (!ok) ReportSecurityError(call);
    DestroyRSAKey(publicKey);
  }
  DestroyRSAKey(key);
  return result;
}

bool Security::DecryptBlob(ISecurityCommandCall& call) {
  bool result = false;
  SLRSAKey* key = ReadPublicKeyParameter(call, 2);
  std::vector<uint8_t> data;
  if (!call.GetBlobParameter(1, &data) || data.empty() || !key) {
    ReportSecurityError(call, false);
  } else if (sLONG count = call.CountParameters(); count == 2 || count == 3) {
    size_t header = data.size() > 1 && data[1] == 2 ? kHeaderSize : kHeaderSize + 1;
    SLRSAKey* privateKey = count == 3 ? ReadPrivateKeyParameter(call, 3) : nullptr;
    bool ok = data.size() > header && (count == 2 || privateKey);
    std::vector<uint8_t> input(data.begin() + long(std::min(header, data.size())), data.end());
    if (ok && count == 3) {
      std::vector<uint8_t> intermediate(data.size());
      int32_t length = int32_t(intermediate.size());
      ok = privateKey->PrivateDecrypt(EncryptionProgress, &data, input.data(), int32_t(input.size()),
                                      intermediate.data(), &length) &&
           length > 0;
      intermediate.resize(size_t(length));
      input.swap(intermediate);
    }
    if (ok) {
      std::vector<uint8_t> plain(size_t(GetDataSize(key, data.size())));
      int32_t length = int32_t(plain.size());
      ok = key->PublicDecrypt(EncryptionProgress, &data, input.data(), int32_t(input.size()), plain.data(), &length) &&
           length > 0;
      if (ok) result = call.SetBlobParameter(1, plain.data(), size_t(length));
    }
    if (!ok) ReportSecurityError(call);
    DestroyRSAKey(privateKey);
  }
  DestroyRSAKey(key);
  return result;
}

bool Security::GenerateCertificateRequest(ISecurityCommandCall& call) {
  std::vector<sLONG> codes;
  std::vector<std::string> texts;
  if (!call.GetLongArrayParameter(3, &codes) || !call.GetTextArrayParameter(4, &texts)) return false;
  if (codes.empty() || codes.size() != texts.size()) {
    ReportSecurityError(call);
    return false;
  }
  bool result = false;
  SLRSAKey* key = ReadPrivateKeyParameter(call, 1);
  if (key && key->IsValid()) {
    SLX509CSR* request = CreateX509CSR();
    bool ok = request != nullptr;
    for (size_t i = 0; ok && i < codes.size(); ++i) {
      std::string text = CutToCharacters(texts[i], kMaxSubjectCharacters);
      ok = request->AddSubjectEntry(codes[i], text.c_str(), int32_t(text.size()));
    }
    ok = ok && request->Sign(key) && WriteCertificateRequestParameter(request, call, 2);
    if (!ok) ReportSecurityError(call);
    DestroyX509CSR(request);
    result = ok;
  }
  DestroyRSAKey(key);
  return result;
}

bool Security::NtlmOperation1(const void* a, int32_t b, const void* c, void* d) {
  return RunNtlm(&qzsli::SLNtlm::Operation1, a, b, c, d);
}

bool Security::NtlmOperation2(const void* a, int32_t b, const void* c, void* d) {
  return RunNtlm(&qzsli::SLNtlm::Operation2, a, b, c, d);
}

bool Security::RunNtlm(bool (qzsli::SLNtlm::*operation)(const void*, int32_t, const void*, void*), const void* a,
                       int32_t b, const void* c, void* d) {
  qzsli::SLNtlm* ntlm = CreateNtlm();
  if (!ntlm) return false;
  bool ok = (ntlm->*operation)(a, b, c, d);
  DestroyNtlm(ntlm);
  return ok;
}

SLRSAKey* Security::ReadPrivateKeyParameter(ISecurityCommandCall& call, sLONG index) {
  std::vector<uint8_t> bytes;
  if (!call.GetBlobParameter(index, &bytes) || bytes.empty()) return nullptr;
  SLRSAKey* key = CreateRSAKey(0);
  bool ok = key && key->ImportPrivateKey(bytes.data(), int32_t(bytes.size()));
  std::fill(bytes.begin(), bytes.end(), 0);
  if (ok) return key;
  DestroyRSAKey(key);
  return nullptr;
}

SLRSAKey* Security::ReadPublicKeyParameter(ISecurityCommandCall& call, sLONG index) {
  std::vector<uint8_t> bytes;
  if (!call.GetBlobParameter(index, &bytes) || bytes.empty()) return nullptr;
  SLRSAKey* key = CreateRSAKey(0);
  if (key && key->ImportPublicKey(bytes.data(), int32_t(bytes.size()))) return key;
  DestroyRSAKey(key);
  return nullptr;
}

bool Security::WritePrivateKeyParameter(const SLRSAKey* key, ISecurityCommandCall& call, sLONG index) {
  return key && WriteTextParameter([key](char* b, int32_t* l) { return key->WritePrivateKey(b, l); }, call, index);
}

bool Security::WritePublicKeyParameter(const SLRSAKey* key, ISecurityCommandCall& call, sLONG index) {
  return key && WriteTextParameter([key](char* b, int32_t* l) { return key->WritePublicKey(b, l); }, call, index);
}

bool Security::WriteCertificateRequestParameter(const SLX509CSR* request, ISecurityCommandCall& call, sLONG index) {
  return request &&
         WriteTextParameter([request](char* b, int32_t* l) { return request->WriteText(b, l); }, call, index);
}

int64_t Security::GetEncryptedSize(const SLRSAKey* key, size_t size) {
  int64_t k = key ? key->GetSize() : 0;
  if (k <= 11) return 0;
  int64_t n = int64_t(size);
  if (n < k - 11) return k + 11;
  return (n / (k - 11) + 1) * (k + 11);
}

int64_t Security::GetDataSize(const SLRSAKey*, size_t size) { return int64_t(size); }

bool LoadSSLLibrary() {
  fs::path folder = GetStandardFolder(0, false, nullptr);
  return !folder.empty() && LoadSSLLibraryFrom(folder / kSecurityLibraryName);
}

bool LoadSSLLibraryFrom(const fs::path& file) {
  if (gLoaded) return false;
  gLibrary = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!gLibrary) return false;
  for (Entry& e : gEntries) {
    e.address = ::dlsym(gLibrary, e.name);
    if (!e.address) {
      ::dlclose(gLibrary);
      gLibrary = nullptr;
      ForgetEntries();
      return false;
    }
  }
  if (EntryPoint<qzsli::SLInitializeProc>(kSLInitialize)() != 0) {
    ::dlclose(gLibrary);
    gLibrary = nullptr;
    ForgetEntries();
    return false;
  }
  gSecurity = new Security();
  gLoaded = true;
  return true;
}

void UnloadSSLLibrary() {
  if (!gLoaded) return;
  EntryPoint<qzsli::SLReleaseProc>(kSLRelease)();
  delete gSecurity;
  gSecurity = nullptr;
  ::dlclose(gLibrary);
  gLibrary = nullptr;
  ForgetEntries();
  gLoaded = false;
}

bool IsSSLLibraryLoaded() { return gLoaded; }
Security* GetSecurity() { return gSecurity; }

sLONG SetCipherList(const char* list) {
  return gLoaded ? EntryPoint<qzsli::SLSetCipherListProc>(kSLSetCipherList)(list) : 0;
}

const char* GetCipherList() { return gLoaded ? EntryPoint<qzsli::SLGetCipherListProc>(kSLGetCipherList)() : nullptr; }

void SetClientServerEncryption(bool on) { gClientServerEncryption = on; }
bool IsClientServerEncryptionOn() { return gClientServerEncryption; }
void SetClientConnectionValue(sLONG value) { gClientConnectionValue = value; }
sLONG GetClientConnectionValue() { return gClientConnectionValue; }
void SetWebServerFlag(bool on) { gWebServerFlag = on; }
bool GetWebServerFlag() { return gWebServerFlag; }

namespace {

void RunCommand(ISecurityCommandCall& call, bool (Security::*operation)(ISecurityCommandCall&)) {
  if (!gLoaded) {
    ReportSecurityError(call);
    call.SetOKVariable(false);
    return;
  }
  call.SetOKVariable((gSecurity->*operation)(call));
}

}  // namespace

void RunKeyPairCommand(ISecurityCommandCall& call) { RunCommand(call, &Security::GenerateKeyPair); }
void RunEncryptCommand(ISecurityCommandCall& call) { RunCommand(call, &Security::EncryptBlob); }
void RunDecryptCommand(ISecurityCommandCall& call) { RunCommand(call, &Security::DecryptBlob); }
void RunCertificateRequestCommand(ISecurityCommandCall& call) {
  RunCommand(call, &Security::GenerateCertificateRequest);
}

// Long encryptions would let the other processes run here once the scheduler offers its yield.
int32_t EncryptionProgress(int32_t, void*) { return 0; }
