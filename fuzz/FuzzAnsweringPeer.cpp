#include "fuzz/FuzzAnsweringPeer.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

class SharedListener {
 public:
  static SharedListener& Get() {
    // Never destroyed: its thread waits in accept until the process ends.
    static SharedListener* listener = new SharedListener();
    return *listener;
  }
  uint16_t GetPort() const { return fPort; }
  void SetAnswer(std::string answer) {
    std::lock_guard<std::mutex> lock(fMutex);
    fAnswer = std::move(answer);
  }

 private:
  SharedListener() {
    fListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fListener < 0 || ::bind(fListener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fListener, 8) != 0 || ::getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      std::abort();
    fPort = ntohs(address.sin_port);
    std::thread([this] { Serve(); }).detach();
  }

  void Serve() {
    for (;;) {
      const int peer = ::accept(fListener, nullptr, nullptr);
      if (peer < 0) {
        // Out of descriptors for a moment: the client's run frees its own.
        if (errno != EINTR && errno != ECONNABORTED) std::this_thread::yield();
        continue;
      }
      std::string answer;
      {
        std::lock_guard<std::mutex> lock(fMutex);
        answer = fAnswer;
      }
      for (size_t done = 0; done < answer.size();) {
        const ssize_t sent = ::send(peer, answer.data() + done, answer.size() - done, MSG_NOSIGNAL);
        if (sent <= 0) break;
        done += size_t(sent);
      }
      ::shutdown(peer, SHUT_WR);
      char block[4096];
      while (::recv(peer, block, sizeof block, 0) > 0) {
      }
      ::close(peer);
    }
  }

  int fListener = -1;
  uint16_t fPort = 0;
  std::mutex fMutex;
  std::string fAnswer;
};

}  // namespace

QzFuzzAnsweringPeer::QzFuzzAnsweringPeer(const uint8_t* data, size_t size) {
  SharedListener::Get().SetAnswer(std::string(reinterpret_cast<const char*>(data), size));
}

QzFuzzAnsweringPeer::~QzFuzzAnsweringPeer() { SharedListener::Get().SetAnswer(std::string()); }

uint16_t QzFuzzAnsweringPeer::GetPort() const { return SharedListener::Get().GetPort(); }
