#pragma once
// What the library's files share; not part of the library's interface.
#include <functional>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "platform/qzsli/QzSLI.h"

namespace qzsli {

SLRSAKey* NewRSAKey(int32_t bits);
void DeleteRSAKey(SLRSAKey* key);
SLX509* NewX509();
void DeleteX509(SLX509* certificate);
SLX509CSR* NewX509CSR();
void DeleteX509CSR(SLX509CSR* request);
SLDigest* NewDigest(const char* algorithm);
void DeleteDigest(SLDigest* digest);
SLSSLSocket* NewClientSocket(const char* host, int32_t port, bool verifyPeer);
SLSSLSocket* NewSocketOnConnection(int socket, bool serverSide, const SLX509* certificate, const SLRSAKey* key,
                                   bool verifyPeer);
void DeleteSSLSocket(SLSSLSocket* socket);
SLNtlm* NewNtlm();
void DeleteNtlm(SLNtlm* ntlm);

// The OpenSSL objects behind the library's own (null when empty).
EVP_PKEY* KeyOf(const SLRSAKey* key);
X509* CertificateOf(const SLX509* certificate);

// Writes an object as text (write answers 1 on success) under the buffer rule of QzSLI.h.
bool WriteText(const std::function<int(BIO*)>& write, char* buffer, int32_t* length);

// The cipher list applied to new TLS contexts.
const char* CurrentCipherList();
// The list of the server side of a TLS socket.
const char* CurrentServerCipherList();

}  // namespace qzsli
