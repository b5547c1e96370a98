#include <algorithm>
#include <mutex>
#include <string>

#include <openssl/err.h>

#include "platform/fundus/VTLSCiphers.h"
#include "platform/qzsli/QzSLIInternal.h"

namespace qzsli {

namespace {
std::mutex gCipherLock;
std::string gCipherList = "HIGH:!aNULL:!eNULL:!MD5:!RC4:!3DES";
// The server side offers the modern suites only (VTLSCiphers.h), until a list is set for both.
std::string gServerCipherList = nexa::kDefaultServerTLS12Ciphers;
}  // namespace

const char* CurrentCipherList() {
  std::lock_guard<std::mutex> lock(gCipherLock);
  return gCipherList.c_str();
}

const char* CurrentServerCipherList() {
  std::lock_guard<std::mutex> lock(gCipherLock);
  return gServerCipherList.c_str();
}

bool WriteText(const std::function<int(BIO*)>& write, char* buffer, int32_t* length) {
  if (!length) return false;
  BIO* bio = BIO_new(BIO_s_mem());
  char* data = nullptr;
  long size = bio && write(bio) == 1 ? BIO_get_mem_data(bio, &data) : -1;
  bool ok = size >= 0 && size <= INT32_MAX && buffer && *length >= size;
  if (ok) std::copy(data, data + size, buffer);
  if (size >= 0 && size <= INT32_MAX) *length = int32_t(size);
  BIO_free(bio);
  ERR_clear_error();
  return ok;
}

}  // namespace qzsli

using namespace qzsli;

extern "C" {

int32_t SLInitialize(void) {
  return OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr) == 1 ? 0 : -1;
}

// OpenSSL cleans up after itself when the process ends; it cannot be started again if done here.
void SLRelease(void) { ERR_clear_error(); }

SLRSAKey* SLCTRSAKey(int32_t bits) { return NewRSAKey(bits); }
void SLDTRSAKey(SLRSAKey* key) { DeleteRSAKey(key); }
SLX509CSR* SLCTx509CSR(void) { return NewX509CSR(); }
void SLDTx509CSR(SLX509CSR* request) { DeleteX509CSR(request); }
SLDigest* SLCTDigest(const char* algorithm) { return NewDigest(algorithm); }
void SLDTDigest(SLDigest* digest) { DeleteDigest(digest); }
SLSSLSocket* SLCTSSLSocket(const char* host, int32_t port, int32_t verifyPeer) {
  return NewClientSocket(host, port, verifyPeer != 0);
}
void SLDTSSLSocket(SLSSLSocket* socket) { DeleteSSLSocket(socket); }
SLX509* SLCTx509(int32_t) { return NewX509(); }
void SLDTx509(SLX509* certificate) { DeleteX509(certificate); }
SLSSLSocket* SLCTSSLSocketFromSock(int socket, int32_t serverSide, const SLX509* certificate, const SLRSAKey* key,
                                   int32_t verifyPeer) {
  return NewSocketOnConnection(socket, serverSide != 0, certificate, key, verifyPeer != 0);
}
SLNtlm* SLCTNtlm(void) { return NewNtlm(); }
void SLDTNtlm(SLNtlm* ntlm) { DeleteNtlm(ntlm); }

const char* SLGetCipherList(void) { return CurrentCipherList(); }

int32_t SLSetCipherList(const char* list) {
  if (!list || !*list) return 0;
  SSL_CTX* probe = SSL_CTX_new(TLS_method());
  bool usable = probe && SSL_CTX_set_cipher_list(probe, list) == 1;
  SSL_CTX_free(probe);
  ERR_clear_error();
  if (!usable) return 0;
  std::lock_guard<std::mutex> lock(gCipherLock);
  gCipherList = list;
  gServerCipherList = list;
  return 1;
}

}  // extern "C"
