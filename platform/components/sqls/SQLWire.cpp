#include "platform/components/sqls/SQLWire.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/fundus/VTask.h"
#include "platform/fundus/VTaskMgr.h"

namespace nexa {

namespace {

// A write on a connection the peer closed must fail, not stop the program with SIGPIPE: TLS
// writes cannot say so as send does with MSG_NOSIGNAL, so the signal is blocked for this thread
// while they run and a SIGPIPE they raise is taken away.
class StNoBrokenPipeSignal {
 public:
  StNoBrokenPipeSignal() {
    sigemptyset(&fPipe);
    sigaddset(&fPipe, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    fWasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &fPipe, &fOld);
  }
  ~StNoBrokenPipeSignal() {
    if (!fWasPending) {
      const timespec zero{};
      while (sigtimedwait(&fPipe, nullptr, &zero) > 0) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &fOld, nullptr);
  }

 private:
  sigset_t fPipe;
  sigset_t fOld;
  bool fWasPending = false;
};

}  // namespace

bool RunsWorkOthersWaitFor() {
  return VTask::GetCurrent() == VTask::GetMain() || VTaskMgr::Get()->IsCooperative();
}

bool WaitRunningThreadWork(const std::function<bool()>& ready, sLONG timeoutMs) {
  VTaskMgr* mgr = VTaskMgr::Get();
  VTask* self = VTask::GetCurrent();
  const bool main = self == VTask::GetMain();
  const auto start = std::chrono::steady_clock::now();
  while (!ready()) {
    if (timeoutMs > 0 && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeoutMs)) return false;
    if (mgr->IsCooperative()) mgr->GetFiberScheduler()->Yield();
    if (main && self->HasPendingMessages()) self->ExecuteMessages();
    if (!ready()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

VSQLWireStream::~VSQLWireStream() {
  if (fSSL) {
    StNoBrokenPipeSignal noSignal;
    SSL_shutdown(fSSL);
    SSL_free(fSSL);
  }
  if (fSocket >= 0) ::close(fSocket);
}

bool VSQLWireStream::Handshake(bool server) {
  if (!fSSL) return true;
  StNoBrokenPipeSignal noSignal;
  return (server ? SSL_accept(fSSL) : SSL_connect(fSSL)) == 1;
}

void VSQLWireStream::Shutdown() {
  if (fSocket >= 0) ::shutdown(fSocket, SHUT_RDWR);
}

void VSQLWireStream::ShutdownReading() {
  if (fSocket < 0) return;
  const timeval limit{5, 0};
  ::setsockopt(fSocket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  ::shutdown(fSocket, SHUT_RD);
}

void VSQLWireStream::SetWaitsRunningThreadWork(bool on, sLONG timeoutMs) {
  fRunsThreadWork = on;
  fWaitLimitMs = timeoutMs;
}

bool VSQLWireStream::WaitReadable(bool afterPartialRecord) {
  if (!fRunsThreadWork || (fSSL && SSL_pending(fSSL) > 0)) return true;
  if (!RunsWorkOthersWaitFor()) {
    if (!afterPartialRecord) return true;  // the blocking read waits, within the socket's time-out
    pollfd one{fSocket, POLLIN, 0};
    int n;
    while ((n = ::poll(&one, 1, fWaitLimitMs > 0 ? fWaitLimitMs : -1)) < 0 && errno == EINTR) {
    }
    return n > 0;
  }
  VTaskMgr* mgr = VTaskMgr::Get();
  if (VTask::GetCurrent() != VTask::GetMain()) {
    // A language process is parked until the bytes come; the others run meanwhile.
    return mgr->PollDescriptor(fSocket, POLLIN, fWaitLimitMs > 0 ? fWaitLimitMs : -1, nullptr) > 0;
  }
  return WaitRunningThreadWork(
      [this] {
        pollfd one{fSocket, POLLIN, 0};
        return ::poll(&one, 1, 0) != 0;
      },
      fWaitLimitMs);
}

bool VSQLWireStream::ReadExactly(void* buffer, size_t count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  bool partial = false;
  while (count > 0) {
    if (!WaitReadable(partial)) return false;
    partial = false;
    ssize_t n;
    if (fSSL) {
      StNoBrokenPipeSignal noSignal;
      n = SSL_read(fSSL, bytes, int(std::min<size_t>(count, 1 << 20)));
      // What came was no application data (a TLS 1.3 server's session tickets follow the
      // handshake) or only part of a record: wait for the rest as for the first bytes.
      if (n <= 0 && fRunsThreadWork && SSL_get_error(fSSL, int(n)) == SSL_ERROR_WANT_READ) {
        partial = true;
        continue;
      }
    } else {
      n = ::recv(fSocket, bytes, count, 0);
      if (n < 0 && errno == EINTR) continue;
    }
    if (n <= 0) return false;
    bytes += n;
    count -= size_t(n);
  }
  return true;
}

bool VSQLWireStream::WriteAll(const void* buffer, size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  while (count > 0) {
    ssize_t n;
    if (fSSL) {
      StNoBrokenPipeSignal noSignal;
      n = SSL_write(fSSL, bytes, int(std::min<size_t>(count, 1 << 20)));
    } else {
      n = ::send(fSocket, bytes, count, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
    }
    if (n <= 0) return false;
    bytes += n;
    count -= size_t(n);
  }
  return true;
}

bool VSQLWireStream::ReadMessage(std::string& out) {
  unsigned char header[4];
  if (!ReadExactly(header, 4)) return false;
  const size_t length = (size_t(header[0]) << 24) | (size_t(header[1]) << 16) | (size_t(header[2]) << 8) | header[3];
  if (length > kSQLWireMaxMessage) return false;
  // The memory follows the bytes that arrive, a megabyte at a time: a peer announcing a long
  // message it never sends (before any login) cannot make the server reserve it.
  out.clear();
  while (out.size() < length) {
    const size_t got = out.size();
    out.resize(std::min(length, got + std::max(got, size_t(1) << 20)));
    if (!ReadExactly(out.data() + got, out.size() - got)) return false;
  }
  return true;
}

bool VSQLWireStream::WriteMessage(const std::string& message) {
  if (message.size() > kSQLWireMaxMessage) return false;
  const size_t n = message.size();
  // One write with its length: written apart, the body would wait for the peer's delayed
  // acknowledgement of the length (40 ms an answer over TCP).
  std::string framed;
  framed.reserve(4 + n);
  framed.push_back(char(uBYTE(n >> 24)));
  framed.push_back(char(uBYTE(n >> 16)));
  framed.push_back(char(uBYTE(n >> 8)));
  framed.push_back(char(uBYTE(n)));
  framed.append(message);
  return WriteAll(framed.data(), framed.size());
}

}  // namespace nexa
