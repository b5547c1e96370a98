#pragma once
// A server on loopback that answers every connection with the same bytes: the targets of the
// program's clients (FastCGI, HTTP) connect to it and read what it sent, as from a real server.
#include <cstddef>
#include <cstdint>

class QzFuzzAnsweringPeer {
 public:
  // The answer of the connections made while this peer lives (one peer at a time). Every peer of
  // the process shares one listener on 127.0.0.1: a fuzzer's thousands of runs a second would
  // otherwise hold every loopback port within a minute, closed ones lingering. Aborts when
  // loopback itself fails (the target would test nothing). Each connection, one after the other,
  // gets the bytes, then the peer's sending side closes and what the client sends is read until
  // it lets go of the connection.
  QzFuzzAnsweringPeer(const uint8_t* data, size_t size);
  // Later connections get nothing; the client must have let go of its connections.
  ~QzFuzzAnsweringPeer();
  QzFuzzAnsweringPeer(const QzFuzzAnsweringPeer&) = delete;
  QzFuzzAnsweringPeer& operator=(const QzFuzzAnsweringPeer&) = delete;
  uint16_t GetPort() const;
};
