#pragma once
// The security library QzSLI (platform/qzsli), loaded at run time from the program's folder, and
// the program's one Security object over it: the create and destroy operations of the library's
// objects, the server's and the web server's certificate and key, and the four language commands
// on keys, encrypted BLOBs and certificate requests.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fundus/Kernel.h"
#include "platform/qzsli/QzSLI.h"

// The file name of the library in the program's folder.
constexpr const char* kSecurityLibraryName = "QzSLI.so";
// The files of the default certificate and private key in the program's folder.
constexpr const char* kDefaultCertificateFile = "cert.pem";
constexpr const char* kDefaultPrivateKeyFile = "key.pem";
// Keys made without a length given.
constexpr nexa::sLONG kDefaultKeyBits = 2048;

// What the four commands read and write of their command call; the command layer implements it
// over the call record and its parameters.
class ISecurityCommandCall {
 public:
  virtual ~ISecurityCommandCall();
  virtual nexa::sLONG CountParameters() const = 0;
  // False (value unchanged) when the call has fewer parameters or the value is not a number.
  virtual bool GetOptionalLongParameter(nexa::sLONG index, nexa::sLONG* value) = 0;
  // The contents of BLOB parameter index; false when there is none (an error already reported).
  virtual bool GetBlobParameter(nexa::sLONG index, std::vector<uint8_t>* bytes) = 0;
  virtual bool SetBlobParameter(nexa::sLONG index, const void* bytes, size_t size) = 0;
  // The elements 1..n of an array parameter; false when the parameter is not an array of
  // longints (of texts), the command layer having reported its syntax error. Texts are UTF-8.
  virtual bool GetLongArrayParameter(nexa::sLONG index, std::vector<nexa::sLONG>* elements) = 0;
  virtual bool GetTextArrayParameter(nexa::sLONG index, std::vector<std::string>* elements) = 0;
  // Error (index of string list 91, code) in the running method; storePending false reports it
  // without setting the process's pending language error.
  virtual void ReportError(nexa::sLONG index, nexa::sLONG code, bool storePending) = 0;
  virtual void SetOKVariable(bool ok) = 0;
};

class Security {
 public:
  virtual ~Security();

  virtual qzsli::SLRSAKey* CreateRSAKey(int32_t bits);
  virtual void DestroyRSAKey(qzsli::SLRSAKey* key);
  virtual qzsli::SLSSLSocket* CreateSSLSocket(const char* host, int32_t port, int32_t verifyPeer);
  virtual qzsli::SLSSLSocket* CreateSSLSocketFromSocket(int socket, int32_t serverSide,
                                                        const qzsli::SLX509* certificate,
                                                        const qzsli::SLRSAKey* key, int32_t verifyPeer);
  virtual void DestroySSLSocket(qzsli::SLSSLSocket* socket);
  virtual qzsli::SLX509CSR* CreateX509CSR();
  virtual void DestroyX509CSR(qzsli::SLX509CSR* request);
  virtual qzsli::SLDigest* CreateDigest(const char* algorithm);
  virtual void DestroyDigest(qzsli::SLDigest* digest);
  virtual qzsli::SLNtlm* CreateNtlm();
  virtual void DestroyNtlm(qzsli::SLNtlm* ntlm);
  virtual qzsli::SLX509* CreateX509();
  virtual void DestroyX509(qzsli::SLX509* certificate);
  // The server's certificate and key: "cert.pem" and "key.pem" of the program's folder; null when
  // the file is missing or holds no certificate (no key).
  virtual qzsli::SLX509* GetServerCertificate();
  virtual qzsli::SLRSAKey* GetServerPrivateKey();
  virtual qzsli::SLX509* LoadDefaultCertificate();
  virtual qzsli::SLRSAKey* LoadDefaultPrivateKey();
  // The web server's "cert.pem" and "key.pem" of its certificate folder; both null unless both load.
  virtual bool LoadWebCertificateAndKey(const std::filesystem::path& certificateFolder,
                                        qzsli::SLX509** certificate, qzsli::SLRSAKey** key);
  virtual bool IsClientServerEncryptionOn();
  virtual bool HasClientConnectionValue();
  virtual bool GetWebServerFlag();
  virtual bool GenerateKeyPair(ISecurityCommandCall& call);
  virtual bool EncryptBlob(ISecurityCommandCall& call);
  virtual bool DecryptBlob(ISecurityCommandCall& call);
  virtual bool GenerateCertificateRequest(ISecurityCommandCall& call);
  virtual bool NtlmOperation1(const void* a, int32_t b, const void* c, void* d);
  virtual bool NtlmOperation2(const void* a, int32_t b, const void* c, void* d);
  virtual qzsli::SLRSAKey* ReadPrivateKeyParameter(ISecurityCommandCall& call, nexa::sLONG index);
  virtual qzsli::SLRSAKey* ReadPublicKeyParameter(ISecurityCommandCall& call, nexa::sLONG index);
  virtual bool WritePrivateKeyParameter(const qzsli::SLRSAKey* key, ISecurityCommandCall& call, nexa::sLONG index);
  virtual bool WritePublicKeyParameter(const qzsli::SLRSAKey* key, ISecurityCommandCall& call, nexa::sLONG index);
  virtual bool WriteCertificateRequestParameter(const qzsli::SLX509CSR* request, ISecurityCommandCall& call,
                                                nexa::sLONG index);
  // Room for the encryption of size bytes: whole blocks of the key's size plus 11.
  virtual int64_t GetEncryptedSize(const qzsli::SLRSAKey* key, size_t size);
  virtual int64_t GetDataSize(const qzsli::SLRSAKey* key, size_t size);

  // A certificate or private key from a file; null when the file is missing or unreadable.
  qzsli::SLX509* LoadCertificateFile(const std::filesystem::path& file);
  qzsli::SLRSAKey* LoadPrivateKeyFile(const std::filesystem::path& file);

 private:
  bool RunNtlm(bool (qzsli::SLNtlm::*operation)(const void*, int32_t, const void*, void*), const void* a, int32_t b,
               const void* c, void* d);
};

// Loads the library from the program's folder. False when already loaded or on failure.
bool LoadSSLLibrary();
// The same from a given file.
bool LoadSSLLibraryFrom(const std::filesystem::path& file);
void UnloadSSLLibrary();
bool IsSSLLibraryLoaded();
Security* GetSecurity();

nexa::sLONG SetCipherList(const char* list);
const char* GetCipherList();

void SetClientServerEncryption(bool on);
bool IsClientServerEncryptionOn();
void SetClientConnectionValue(nexa::sLONG value);
nexa::sLONG GetClientConnectionValue();
void SetWebServerFlag(bool on);
bool GetWebServerFlag();

// The commands 688 (key pair), 689 (encrypt BLOB), 690 (decrypt BLOB) and 691 (certificate
// request): without the library, error (113, 1) and OK 0; else OK = the operation's result.
void RunKeyPairCommand(ISecurityCommandCall& call);
void RunEncryptCommand(ISecurityCommandCall& call);
void RunDecryptCommand(ISecurityCommandCall& call);
void RunCertificateRequestCommand(ISecurityCommandCall& call);

// The progress callback of long encryptions.
int32_t EncryptionProgress(int32_t flag, void* context);
