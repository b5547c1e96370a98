#pragma once
// A peer on loopback for the protocol's tests: a listening socket whose first accepted connection
// is handed to a script running on its own thread (or in a child process that the script may
// kill), with the bytes it read kept for the test to compare.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

class LoopbackPeer {
 public:
  using Script = std::function<void(int fd)>;

  LoopbackPeer() {
    fListen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fListen, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fListen, 4);
    socklen_t length = sizeof address;
    ::getsockname(fListen, reinterpret_cast<sockaddr*>(&address), &length);
    fPort = ntohs(address.sin_port);
  }
  ~LoopbackPeer() {
    if (fThread.joinable()) fThread.join();
    ::close(fListen);
  }

  int GetPort() const { return fPort; }

  // The script runs on a thread with the accepted connection, which is closed after it.
  void Serve(Script script) {
    fThread = std::thread([this, script] {
      int fd = ::accept(fListen, nullptr, nullptr);
      if (fd < 0) return;
      script(fd);
      ::close(fd);
    });
  }
  void Join() {
    if (fThread.joinable()) fThread.join();
  }

  // Exactly n bytes, or what came before the peer closed.
  static std::string ReadBytes(int fd, size_t n) {
    std::string out;
    char buffer[4096];
    while (out.size() < n) {
      ssize_t got = ::recv(fd, buffer, std::min(sizeof buffer, n - out.size()), 0);
      if (got <= 0) break;
      out.append(buffer, size_t(got));
    }
    return out;
  }
  static void WriteBytes(int fd, const std::string& bytes) { ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

 private:
  int fListen = -1;
  int fPort = 0;
  std::thread fThread;
};
