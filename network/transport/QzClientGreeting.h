#pragma once
// The greeting a client sends right after connecting on the endpoint transport, big-endian:
// "CUID", a 32-bit length n, then n bytes of the client identity (a UUID as text).
#include <string>

#include "network/protocol/QzTransport.h"
#include "platform/fundus/VUUID.h"

class VQzConnection;

// An identity text longer than this is not read: the client stays anonymous and the connection
// is dropped (a UUID as text takes 36 bytes).
constexpr nexa::uLONG kQzMaxGreetingLength = 64;
constexpr nexa::sLONG kQzGreetingTimeoutMs = 3000;

// The bytes of a greeting.
std::string MakeClientGreeting(const nexa::VUUID& identity);
// Reads a greeting: 0 with the identity (null when the client sent none); a non-zero status
// when the connection failed or announced an identity too long to be one.
nexa::sWORD ReadClientGreeting(VQzConnection* connection, nexa::VUUID& outIdentity);

// Opens a client connection and sends the greeting of the identity in one write.
// pinnedFingerprint: the SHA-256 the server's certificate must have (TLS only; empty accepts any
// and reports it).
nexa::sWORD ConnectToServer(const QzServerAddress& address, const std::string& pinnedFingerprint,
                            nexa::sLONG timeoutMs, const nexa::VUUID& identity, VQzConnection*& outConnection,
                            nexa::VError* outError = nullptr);
