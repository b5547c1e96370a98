#pragma once
// The TLS 1.2 cipher suites the program's servers offer (the web server, the application server,
// the SQL server): by default only ephemeral key exchanges with authenticated encryption (ECDHE
// with AES-GCM or ChaCha20-Poly1305), so that a recorded session cannot be read with the server's
// key later, and no CBC suite. TLS 1.3 offers OpenSSL's suites, all of that kind. Database
// parameter 64 replaces the list (OpenSSL's syntax) for the servers started afterwards.
#include <string>

namespace nexa {

inline constexpr const char* kDefaultServerTLS12Ciphers =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

std::string GetServerTLS12Ciphers();
// An empty list brings the default back.
void SetServerTLS12Ciphers(const std::string& list);

}  // namespace nexa
