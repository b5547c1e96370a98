#pragma once
// Non-blocking POSIX sockets of the legacy transport, with their own receive buffer, so that
// small reads (12-byte headers, lines) are served without a system call each.
#include <netinet/in.h>

#include <memory>

#include "network/transport/legacy/CommPB.h"

namespace legacynet {

// Socket types of Open: stream, datagram, and a listening stream.
enum : nexa::sLONG { kSock_Stream = 1, kSock_Datagram = 2, kSock_Listen = 3 };
// Step results beside 0 done, 1 in progress and -1 failed.
constexpr nexa::sLONG kSock_TimedOut = 2;
constexpr nexa::sLONG kSockBufferSize = 30000;

class SockGen {
 public:
  SockGen() = default;
  ~SockGen();
  SockGen(const SockGen&) = delete;
  SockGen& operator=(const SockGen&) = delete;

  // Adopts `adopt` when it is an open socket, else creates one. -10001 no socket, -10002 when it
  // cannot be made non-blocking.
  nexa::sLONG Open(nexa::sLONG type, nexa::sLONG adopt = -1);
  nexa::sLONG Listen(nexa::uWORD port, nexa::uLONG bindAddressHostOrder);
  nexa::sLONG ConnectStep(const QzLegacyAddress& address);
  nexa::sLONG ReadExactly(void* buffer, nexa::sLONG n);
  nexa::sLONG ReadAvailable(void* buffer, nexa::sLONG& ioCount);
  nexa::sLONG ReadLine(void* buffer, nexa::sLONG& outCount);
  nexa::sLONG Write(const void* data, nexa::sLONG n);
  // 0 with a socket or without one when nothing waits; -10001 when accepting fails.
  nexa::sLONG Accept(std::unique_ptr<SockGen>& out, sockaddr_in* outPeer);
  nexa::sLONG ReceiveFrom(void* buffer, nexa::sLONG& ioCount, sockaddr_in& from);
  nexa::sLONG SendTo(const void* data, nexa::sLONG n, const sockaddr_in& to);
  // Shuts sending down, reads what is left, closes.
  void Close();
  bool IsClosed() const { return fSocket < 0; }
  int GetSocket() const { return fSocket; }
  nexa::uWORD GetLocalPort() const;
  // Bytes received and not delivered yet.
  nexa::sLONG GetBuffered() const { return fEnd - fBegin; }
  void DiscardBuffered() { fBegin = fEnd = 0; }
  // Whether the socket became readable, without waiting (the peer closed counts).
  bool HasInput() const;

  nexa::sLONG lastError = 0;
  // A receive met the peer's end closed (its orderly close, or a reset): a peer that went away,
  // not a network that failed between the two.
  bool peerClosed = false;
  nexa::sLONG connectTimeout = 20;  // seconds
  bool paused = false;
  bool blocked = false;
  bool trackBlocked = false;

 private:
  // One receive into the empty buffer: 0 got bytes, 1 would block, -1 error or peer close.
  nexa::sLONG Fill();
  void NoteError(int error);

  int fSocket = -1;
  nexa::sLONG fType = kSock_Stream;
  std::unique_ptr<char[]> fBuffer;
  nexa::sLONG fBegin = 0;
  nexa::sLONG fEnd = 0;
  nexa::sLONG fDelivered = 0;  // of the current ReadExactly
  nexa::sLONG fWritten = 0;    // of the current Write
  nexa::uLONG8 fConnectStartMs = 0;
  bool fConnectStarted = false;
  nexa::sLONG fConnectAttempts = 0;
};

// Dotted decimal text of an IPv4 address in network order.
void FormatIPv4(nexa::uLONG networkOrder, char out[16]);

}  // namespace legacynet
