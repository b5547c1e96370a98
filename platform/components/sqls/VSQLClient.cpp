#include "platform/components/sqls/VSQLClient.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstring>

#include "platform/components/sqls/SQLSErrors.h"
#include "platform/components/sqls/SQLWire.h"

namespace nexa {

namespace {

// connect() bounded by the time-out: the socket is non-blocking while the connection is made.
bool ConnectWithin(int s, const sockaddr* address, socklen_t length, sLONG timeoutMs) {
  if (timeoutMs <= 0) return ::connect(s, address, length) == 0;
  const int flags = ::fcntl(s, F_GETFL);
  ::fcntl(s, F_SETFL, flags | O_NONBLOCK);
  bool made = ::connect(s, address, length) == 0;
  if (!made && errno == EINPROGRESS) {
    pollfd p{s, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    if (::poll(&p, 1, timeoutMs) == 1 && ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) == 0) {
      made = error == 0;
      errno = error;
    } else {
      errno = ETIMEDOUT;
    }
  }
  ::fcntl(s, F_SETFL, flags);
  return made;
}

}  // namespace

VSQLClient::VSQLClient() = default;

VSQLClient::~VSQLClient() { Close(); }

VError VSQLClient::Connect(const std::string& host, sLONG port, bool tls, const std::string& trustFile,
                           VString& outMessage, sLONG timeoutMs) {
  Close();
  auto fail = [&](const std::string& why) {
    outMessage = VString(why.c_str());
    return MakeSQLSError(kSQLSErr_Network);
  };
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found)
    return fail("the address " + host + " cannot be found");
  int s = -1;
  for (addrinfo* a = found; a && s < 0; a = a->ai_next) {
    s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (s >= 0 && !ConnectWithin(s, a->ai_addr, a->ai_addrlen, timeoutMs)) {
      ::close(s);
      s = -1;
    }
  }
  ::freeaddrinfo(found);
  if (s < 0) return fail("no SQL server answers at " + host + " port " + service + ": " + std::strerror(errno));
  fSocket = s;
  SetTimeout(timeoutMs);  // the handshake too
  SSL* ssl = nullptr;
  if (tls) {
    fTLS = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(fTLS, TLS1_2_VERSION);
    SSL_CTX_set_verify(fTLS, SSL_VERIFY_PEER, nullptr);
    if (trustFile.empty() ? SSL_CTX_set_default_verify_paths(fTLS) != 1
                          : SSL_CTX_load_verify_locations(fTLS, trustFile.c_str(), nullptr) != 1) {
      fSocket = -1;
      ::close(s);
      return fail("the trusted certificates cannot be read");
    }
    ssl = SSL_new(fTLS);
    SSL_set_fd(ssl, s);
    SSL_set_tlsext_host_name(ssl, host.c_str());
    SSL_set1_host(ssl, host.c_str());
    SSL_clear_mode(ssl, SSL_MODE_AUTO_RETRY);  // see SetWaitsRunningThreadWork
  }
  fStream = std::make_unique<VSQLWireStream>(s, ssl);
  fStream->SetWaitsRunningThreadWork(true, timeoutMs);
  if (!fStream->Handshake(false)) {
    char text[256] = "";
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    Close();
    return fail(std::string("the TLS handshake failed: ") + text);
  }
  return VE_OK;
}

bool VSQLClient::Request(const std::string& request, std::string& outAnswer) {
  return fStream && fStream->WriteMessage(request) && fStream->ReadMessage(outAnswer);
}

void VSQLClient::SetTimeout(sLONG milliseconds) {
  if (fSocket < 0) return;
  if (fStream) fStream->SetWaitsRunningThreadWork(true, milliseconds);
  timeval limit{};
  if (milliseconds > 0) {
    limit.tv_sec = milliseconds / 1000;
    limit.tv_usec = (milliseconds % 1000) * 1000;
  }
  ::setsockopt(fSocket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fSocket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

void VSQLClient::Close() {
  fSocket = -1;
  fStream.reset();
  SSL_CTX_free(fTLS);
  fTLS = nullptr;
}

}  // namespace nexa
