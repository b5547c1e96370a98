#pragma once
// A server on loopback that answers every connection with the same bytes: the targets of the
// program's clients (FastCGI, HTTP) connect to it and read what it sent, as from a real server.
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

class QzFuzzAnsweringPeer {
 public:
  // Listens on 127.0.0.1 (aborts when loopback itself fails: the target would test nothing).
  // Each connection, one after the other, gets the bytes, then the peer's sending side closes
  // and what the client sends is read until it lets go of the connection.
  QzFuzzAnsweringPeer(const uint8_t* data, size_t size);
  // Stops listening; the client must have let go of its connections.
  ~QzFuzzAnsweringPeer();
  QzFuzzAnsweringPeer(const QzFuzzAnsweringPeer&) = delete;
  QzFuzzAnsweringPeer& operator=(const QzFuzzAnsweringPeer&) = delete;
  uint16_t GetPort() const { return fPort; }

 private:
  void Serve();

  std::string fAnswer;
  int fListener = -1;
  uint16_t fPort = 0;
  std::thread fThread;
};
