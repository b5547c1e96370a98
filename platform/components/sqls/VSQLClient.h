#pragma once
// A client of the SQL server (another application's, or this one's): it connects over TCP,
// with TLS when asked, and exchanges SQLWire messages.
#include <memory>
#include <string>

#include "platform/fundus/VString.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace nexa {

class VSQLWireStream;

class VSQLClient {
 public:
  VSQLClient();
  ~VSQLClient();
  VSQLClient(const VSQLClient&) = delete;
  VSQLClient& operator=(const VSQLClient&) = delete;

  // With TLS the server's certificate must chain to the authorities of `trustFile` (PEM) when
  // one is given, else to the system's, and name the host. 'SQLS' 1503 with a message when the
  // server cannot be reached. With a time-out (milliseconds, above 0) the connection must be made,
  // and later each request sent and answered, within it.
  VError Connect(const std::string& host, sLONG port, bool tls, const std::string& trustFile, VString& outMessage,
                 sLONG timeoutMs = 0);
  // The time a request may wait for its answer from now on (0: as long as it takes).
  void SetTimeout(sLONG milliseconds);
  bool IsConnected() const { return fStream != nullptr; }
  // One request and its answer (JSON texts); false when the connection failed or closed.
  bool Request(const std::string& request, std::string& outAnswer);
  void Close();

 private:
  std::unique_ptr<VSQLWireStream> fStream;
  SSL_CTX* fTLS = nullptr;
  int fSocket = -1;  // owned by the stream
};

}  // namespace nexa
