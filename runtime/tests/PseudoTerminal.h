#pragma once
// A pseudo-terminal for tests of serial ports: the program opens the terminal side as its port
// (a QZ_COM<n> variable names it), the test talks on the other side.
#include <algorithm>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

struct PseudoTerminal {
  int master = -1;
  std::string terminalPath;
  PseudoTerminal() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) terminalPath = ::ptsname(master);
  }
  ~PseudoTerminal() {
    if (master >= 0) ::close(master);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  std::string ReadExactly(size_t count) const {
    std::string bytes;
    char buffer[64];
    while (bytes.size() < count) {
      ssize_t n = ::read(master, buffer, std::min(sizeof buffer, count - bytes.size()));
      if (n <= 0) break;
      bytes.append(buffer, size_t(n));
    }
    return bytes;
  }
};
