#pragma once
// The byte operations every client/server exchange goes through (endpoint transport). Statuses
// are 16-bit: 0 success, 3 without a connection, -10002 a broken connection, a socket error or a
// time-out, -10021 an address that does not resolve.
#include <functional>
#include <string>

#include "platform/fundus/Kernel.h"

class VQzConnection;

constexpr nexa::sWORD kQzStatus_NoConnection = 3;
constexpr nexa::sWORD kQzStatus_ConnectionBroken = -10002;
constexpr nexa::sWORD kQzStatus_AddressNotResolved = -10021;
// Port of an address text that names none.
constexpr nexa::sLONG kQzDefaultServerPort = 19813;

nexa::sWORD ReceiveBytes(VQzConnection* connection, void* buffer, nexa::VSize length);
// With a time-out in milliseconds (0: none); a time-out is -10002 too.
nexa::sWORD ReceiveBytesWithin(VQzConnection* connection, void* buffer, nexa::VSize length, nexa::sLONG timeoutMs);
// A body of `length` bytes the peer announced, received into memory that grows with what
// arrives, a step of at most kQzReceiveStep at a time: a peer announcing more than it sends gets
// no more reserved than it sent plus one step. `grow` makes room for that many bytes in all
// and answers where they start (null when memory fails: -108).
constexpr nexa::VSize kQzReceiveStep = 1 << 20;
nexa::sWORD ReceiveAnnouncedBytes(VQzConnection* connection, nexa::VSize length,
                                  const std::function<char*(nexa::VSize)>& grow);
// Pending output queued by SendBytesPartial leaves with these bytes in one write.
nexa::sWORD SendBytes(VQzConnection* connection, const void* buffer, nexa::VSize length);
nexa::sWORD SendBytesPartial(VQzConnection* connection, const void* buffer, nexa::VSize length);
nexa::sWORD CloseConnection(VQzConnection* connection);
nexa::sWORD AbortConnection(VQzConnection* connection);

// An address text: optional leading '^' (a TLS server), host, optional ':' or ',' and port.
struct QzServerAddress {
  std::string host;
  nexa::sLONG port = kQzDefaultServerPort;
  bool tls = false;
};
nexa::sWORD ResolveAddress(const std::string& text, QzServerAddress& out);

// Byte counters of the statistics; the reader resets them.
nexa::uLONG GetBytesReceived();
nexa::uLONG GetBytesSent();
void ResetByteCounters();
