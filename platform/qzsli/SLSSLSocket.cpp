#include <cerrno>
#include <string>

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>

#include "platform/qzsli/QzSLIInternal.h"

namespace qzsli {

namespace {

class TLSSocket final : public SLSSLSocket {
 public:
  TLSSocket(int socket, SSL_CTX* context, SSL* ssl) : fSocket(socket), fContext(context), fSSL(ssl) {}
  ~TLSSocket() override {
    SSL_free(fSSL);
    SSL_CTX_free(fContext);
    if (fSocket >= 0) ::close(fSocket);
  }

  int32_t Read(void* buffer, int32_t length) override {
    if (length <= 0) return 0;
    int n = SSL_read(fSSL, buffer, length);
    if (n > 0) return n;
    int error = SSL_get_error(fSSL, n);
    ERR_clear_error();
    return error == SSL_ERROR_ZERO_RETURN ? 0 : -1;
  }

  int32_t Write(const void* buffer, int32_t length) override {
    if (length <= 0) return 0;
    int n = SSL_write(fSSL, buffer, length);
    if (n > 0) return n;
    ERR_clear_error();
    return -1;
  }

  void Shutdown() override {
    SSL_shutdown(fSSL);
    ERR_clear_error();
  }

  int GetSocket() const override { return fSocket; }

 private:
  int fSocket;
  SSL_CTX* fContext;
  SSL* fSSL;
};

SSL_CTX* NewContext(bool serverSide, bool verifyPeer) {
  SSL_CTX* ctx = SSL_CTX_new(serverSide ? TLS_server_method() : TLS_client_method());
  if (!ctx) return nullptr;
  if (SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_cipher_list(ctx, serverSide ? CurrentServerCipherList() : CurrentCipherList()) != 1) {
    SSL_CTX_free(ctx);
    return nullptr;
  }
  if (verifyPeer) {
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    if (!serverSide && SSL_CTX_set_default_verify_paths(ctx) != 1) {
      SSL_CTX_free(ctx);
      return nullptr;
    }
  }
  return ctx;
}

// The handshake on the socket; the socket is closed on failure.
SLSSLSocket* Handshake(int socket, bool serverSide, const SLX509* certificate, const SLRSAKey* key, bool verifyPeer,
                       const char* host) {
  SSL_CTX* ctx = NewContext(serverSide, verifyPeer);
  SSL* ssl = nullptr;
  bool ok = ctx != nullptr;
  if (ok && serverSide) {
    X509* cert = CertificateOf(certificate);
    EVP_PKEY* pkey = KeyOf(key);
    ok = cert && pkey && SSL_CTX_use_certificate(ctx, cert) == 1 && SSL_CTX_use_PrivateKey(ctx, pkey) == 1 &&
         SSL_CTX_check_private_key(ctx) == 1;
  }
  if (ok) ssl = SSL_new(ctx);
  ok = ok && ssl && SSL_set_fd(ssl, socket) == 1;
  if (ok && !serverSide && host && *host) {
    ok = SSL_set_tlsext_host_name(ssl, host) == 1;
    if (ok && verifyPeer) ok = SSL_set1_host(ssl, host) == 1;
  }
  ok = ok && (serverSide ? SSL_accept(ssl) : SSL_connect(ssl)) == 1;
  ERR_clear_error();
  if (!ok) {
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    ::close(socket);
    return nullptr;
  }
  return new TLSSocket(socket, ctx, ssl);
}

int Connect(const char* host, int32_t port) {
  if (!host || !*host || port <= 0 || port > 65535) return -1;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host, std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  int socket = -1;
  for (addrinfo* a = found; a && socket < 0; a = a->ai_next) {
    socket = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (socket >= 0 && ::connect(socket, a->ai_addr, a->ai_addrlen) != 0) {
      ::close(socket);
      socket = -1;
    }
  }
  ::freeaddrinfo(found);
  return socket;
}

}  // namespace

SLSSLSocket* NewClientSocket(const char* host, int32_t port, bool verifyPeer) {
  int socket = Connect(host, port);
  if (socket < 0) return nullptr;
  return Handshake(socket, false, nullptr, nullptr, verifyPeer, host);
}

SLSSLSocket* NewSocketOnConnection(int socket, bool serverSide, const SLX509* certificate, const SLRSAKey* key,
                                   bool verifyPeer) {
  if (socket < 0) return nullptr;
  return Handshake(socket, serverSide, certificate, key, verifyPeer, nullptr);
}

void DeleteSSLSocket(SLSSLSocket* socket) { delete static_cast<TLSSocket*>(socket); }

}  // namespace qzsli
