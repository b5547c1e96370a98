#pragma once
// The security library QzSLI: 17 C entry points, found by name when the program loads the library
// at run time, and the objects they create. Both sides are built by this project with the same
// compiler, so the objects are C++ interfaces; each is destroyed by its own destroy entry point.
//
// Buffers follow one rule: *length holds the capacity on the way in and the bytes written on the
// way out; when the capacity is too small the call fails and *length holds the size needed.
#include <cstdint>

namespace qzsli {

// Called between the blocks of a long operation with a non-zero flag; its answer is ignored.
using SLProgressProc = int32_t (*)(int32_t flag, void* context);

// An RSA key, empty until generated, loaded or imported. Texts are PEM: the private key as
// PKCS #8 ("PRIVATE KEY"), the public key as SubjectPublicKeyInfo ("PUBLIC KEY"); imports also
// take the PKCS #1 forms and DER. Encryption works in blocks of at most size - 11 bytes (PKCS #1
// v1.5 padding), each giving size bytes; decryption takes whole blocks of size bytes.
class SLRSAKey {
 public:
  virtual bool IsValid() const = 0;
  virtual int32_t GetSize() const = 0;  // in bytes, 0 when empty
  virtual bool LoadPrivateKey(const char* path) = 0;
  virtual bool WritePublicKey(char* buffer, int32_t* length) const = 0;
  virtual bool WritePrivateKey(char* buffer, int32_t* length) const = 0;
  virtual bool ImportPrivateKey(const void* bytes, int32_t length) = 0;
  virtual bool ImportPublicKey(const void* bytes, int32_t length) = 0;
  virtual bool PrivateEncrypt(SLProgressProc progress, void* context, const void* input, int32_t inputLength,
                              void* output, int32_t* outputLength) const = 0;
  virtual bool PublicEncrypt(SLProgressProc progress, void* context, const void* input, int32_t inputLength,
                             void* output, int32_t* outputLength) const = 0;
  virtual bool PrivateDecrypt(SLProgressProc progress, void* context, const void* input, int32_t inputLength,
                              void* output, int32_t* outputLength) const = 0;
  virtual bool PublicDecrypt(SLProgressProc progress, void* context, const void* input, int32_t inputLength,
                             void* output, int32_t* outputLength) const = 0;

 protected:
  virtual ~SLRSAKey() = default;
};

// An X.509 certificate (PEM or DER).
class SLX509 {
 public:
  virtual bool IsValid() const = 0;
  virtual bool LoadFromFile(const char* path) = 0;
  virtual bool LoadFromBytes(const void* bytes, int32_t length) = 0;
  virtual bool WriteText(char* buffer, int32_t* length) const = 0;

 protected:
  virtual ~SLX509() = default;
};

// A certificate signing request. Subject entries are named by their OpenSSL NID (13 common name,
// 14 country, 15 locality, 16 state or province, 17 organization, 18 organizational unit,
// 48 e-mail address); texts are UTF-8. Signed with SHA-256.
class SLX509CSR {
 public:
  virtual bool AddSubjectEntry(int32_t code, const char* text, int32_t length) = 0;
  virtual bool Sign(const SLRSAKey* key) = 0;
  virtual bool WriteText(char* buffer, int32_t* length) const = 0;

 protected:
  virtual ~SLX509CSR() = default;
};

// A message digest of a named algorithm ("SHA256", "SHA1", "MD5"...).
class SLDigest {
 public:
  virtual int32_t GetSize() const = 0;
  virtual bool Update(const void* bytes, int32_t length) = 0;
  // Ends the digest; *length as for buffers.
  virtual bool Final(void* output, int32_t* length) = 0;

 protected:
  virtual ~SLDigest() = default;
};

// A TLS connection (TLS 1.2 at least) over a connected stream socket, handshake done.
class SLSSLSocket {
 public:
  // Bytes read or written; 0 when the peer closed; -1 on error.
  virtual int32_t Read(void* buffer, int32_t length) = 0;
  virtual int32_t Write(const void* buffer, int32_t length) = 0;
  virtual void Shutdown() = 0;
  virtual int GetSocket() const = 0;

 protected:
  virtual ~SLSSLSocket() = default;
};

// NTLM version 1 computations. Operation 1: the NT one-way function of the password (UTF-16LE
// bytes, their count) into 16 bytes of output; the third argument is unused. Operation 2: the
// 24-byte NTLM v1 response to the 8-byte server challenge.
class SLNtlm {
 public:
  virtual bool Operation1(const void* password, int32_t length, const void* unused, void* output) = 0;
  virtual bool Operation2(const void* password, int32_t length, const void* challenge, void* output) = 0;

 protected:
  virtual ~SLNtlm() = default;
};

}  // namespace qzsli

#if defined(QZSLI_BUILD)
#define QZSLI_EXPORT __attribute__((visibility("default")))
#else
#define QZSLI_EXPORT
#endif

extern "C" {
QZSLI_EXPORT int32_t SLInitialize(void);
QZSLI_EXPORT void SLRelease(void);
// bits 0: an empty key, to be loaded or imported; else a new key of that many bits (null when
// the length is refused).
QZSLI_EXPORT qzsli::SLRSAKey* SLCTRSAKey(int32_t bits);
QZSLI_EXPORT void SLDTRSAKey(qzsli::SLRSAKey* key);
QZSLI_EXPORT qzsli::SLX509CSR* SLCTx509CSR(void);
QZSLI_EXPORT void SLDTx509CSR(qzsli::SLX509CSR* request);
QZSLI_EXPORT qzsli::SLDigest* SLCTDigest(const char* algorithm);
QZSLI_EXPORT void SLDTDigest(qzsli::SLDigest* digest);
// Connects to host:port and makes the client handshake; with verifyPeer the server's certificate
// must chain to the system's trusted authorities and name the host. Null on failure.
QZSLI_EXPORT qzsli::SLSSLSocket* SLCTSSLSocket(const char* host, int32_t port, int32_t verifyPeer);
QZSLI_EXPORT void SLDTSSLSocket(qzsli::SLSSLSocket* socket);
QZSLI_EXPORT qzsli::SLX509* SLCTx509(int32_t reserved);
QZSLI_EXPORT void SLDTx509(qzsli::SLX509* certificate);
// Makes the handshake on a connected socket, which the TLS socket then owns: the server side with
// the certificate and key, the client side verifying the peer as SLCTSSLSocket does.
QZSLI_EXPORT qzsli::SLSSLSocket* SLCTSSLSocketFromSock(int socket, int32_t serverSide, const qzsli::SLX509* certificate,
                                                       const qzsli::SLRSAKey* key, int32_t verifyPeer);
QZSLI_EXPORT qzsli::SLNtlm* SLCTNtlm(void);
QZSLI_EXPORT void SLDTNtlm(qzsli::SLNtlm* ntlm);
// The cipher list of TLS 1.2 connections made from now on (OpenSSL's syntax); the text belongs to
// the library.
QZSLI_EXPORT const char* SLGetCipherList(void);
// 1 when the list is taken, 0 when it names no usable cipher.
QZSLI_EXPORT int32_t SLSetCipherList(const char* list);
}

namespace qzsli {
using SLInitializeProc = int32_t (*)();
using SLReleaseProc = void (*)();
using SLCTRSAKeyProc = SLRSAKey* (*)(int32_t);
using SLDTRSAKeyProc = void (*)(SLRSAKey*);
using SLCTx509CSRProc = SLX509CSR* (*)();
using SLDTx509CSRProc = void (*)(SLX509CSR*);
using SLCTDigestProc = SLDigest* (*)(const char*);
using SLDTDigestProc = void (*)(SLDigest*);
using SLCTSSLSocketProc = SLSSLSocket* (*)(const char*, int32_t, int32_t);
using SLDTSSLSocketProc = void (*)(SLSSLSocket*);
using SLCTx509Proc = SLX509* (*)(int32_t);
using SLDTx509Proc = void (*)(SLX509*);
using SLCTSSLSocketFromSockProc = SLSSLSocket* (*)(int, int32_t, const SLX509*, const SLRSAKey*, int32_t);
using SLCTNtlmProc = SLNtlm* (*)();
using SLDTNtlmProc = void (*)(SLNtlm*);
using SLGetCipherListProc = const char* (*)();
using SLSetCipherListProc = int32_t (*)(const char*);
}  // namespace qzsli
