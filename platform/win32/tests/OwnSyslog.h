#pragma once
// A system log of a test's own: a socket of the given type bound in a folder of its own, which the
// event log is pointed at (win32::SetSyslogSocketPath, or QZ_SYSLOG_SOCKET for a program run).
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

class OwnSyslog {
 public:
  explicit OwnSyslog(int type) : fType(type) {
    char folder[] = "/tmp/qz-syslog-XXXXXX";
    fFolder = ::mkdtemp(folder) ? folder : "";
    fPath = fFolder + "/log";
    fFd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, fPath.c_str(), sizeof address.sun_path - 1);
    fBound = !fFolder.empty() && fFd >= 0 &&
             ::bind(fFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
             (type != SOCK_STREAM || ::listen(fFd, 4) == 0);
    timeval wait{5, 0};
    ::setsockopt(fFd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  }
  ~OwnSyslog() {
    if (fFd >= 0) ::close(fFd);
    std::error_code ec;
    if (!fFolder.empty()) std::filesystem::remove_all(fFolder, ec);
  }
  OwnSyslog(const OwnSyslog&) = delete;
  OwnSyslog& operator=(const OwnSyslog&) = delete;

  bool IsBound() const { return fBound; }
  const std::string& Path() const { return fPath; }
  // The next message, as the log receives it (empty after 5 s without one).
  std::string Receive() const {
    int from = fFd;
    if (fType == SOCK_STREAM) from = ::accept(fFd, nullptr, nullptr);
    char buffer[2048];
    const ssize_t got = from < 0 ? -1 : ::recv(from, buffer, sizeof buffer, 0);
    if (from != fFd && from >= 0) ::close(from);
    return got < 0 ? std::string() : std::string(buffer, size_t(got));
  }

 private:
  int fType;
  int fFd = -1;
  bool fBound = false;
  std::string fFolder, fPath;
};
