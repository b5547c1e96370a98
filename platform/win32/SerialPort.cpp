#include "platform/win32/SerialPort.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/win32/IniFile.h"

namespace win32 {

namespace {

struct BaudRate {
  DWORD rate;
  speed_t speed;
};
constexpr BaudRate kBaudRates[] = {
    {50, B50},       {75, B75},       {110, B110},     {134, B134},       {150, B150},       {200, B200},
    {300, B300},     {600, B600},     {1200, B1200},   {1800, B1800},     {2400, B2400},     {4800, B4800},
    {9600, B9600},   {19200, B19200}, {38400, B38400}, {57600, B57600},   {115200, B115200}, {230400, B230400},
    {460800, B460800}, {921600, B921600},
};

bool SpeedOfRate(DWORD rate, speed_t* speed) {
  for (const BaudRate& b : kBaudRates)
    if (b.rate == rate) {
      *speed = b.speed;
      return true;
    }
  return false;
}

DWORD RateOfSpeed(speed_t speed) {
  for (const BaudRate& b : kBaudRates)
    if (b.speed == speed) return b.rate;
  return 0;
}

bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

bool FailErrno() {
  SetLastErrorFromErrno();
  return false;
}

bool Succeed() {
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool IsNotSupported(int err) { return err == ENOTTY || err == EINVAL || err == EOPNOTSUPP || err == ENOSYS; }

// Error counters of the open ports at the last ClearCommError, so that each call reports what is new.
std::mutex gCountersLock;
std::map<int, serial_icounter_struct> gCounters;

bool ReadCounters(int fd, serial_icounter_struct* counters) { return ::ioctl(fd, TIOCGICOUNT, counters) == 0; }

}  // namespace

int GetCommPortNumber(const std::string& deviceName) {
  std::string name = deviceName;
  if (name.rfind("\\\\.\\", 0) == 0) name = name.substr(4);
  if (name.size() < 4 || name.compare(0, 3, "COM") != 0) return 0;
  int port = 0;
  for (size_t i = 3; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9' || port > 9999) return 0;
    port = port * 10 + (name[i] - '0');
  }
  return port;
}

std::string GetCommDevicePath(int port, const std::string& iniPath) {
  if (port < 1) return {};
  std::string key = "COM" + std::to_string(port);
  if (const char* env = std::getenv(("QZ_" + key).c_str()); env && *env) return env;
  std::string configured = GetPrivateProfileString("Qz", key, std::string(), iniPath);
  if (!configured.empty()) return configured;
  return "/dev/ttyS" + std::to_string(port - 1);
}

CommHandle OpenCommDevice(const std::string& deviceName, const std::string& iniPath) {
  std::string path = GetCommDevicePath(GetCommPortNumber(deviceName), iniPath);
  if (path.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_COMM_HANDLE;
  }
  // Non-blocking only while opening, so that a port without carrier does not hang the open.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    SetLastErrorFromErrno();
    return INVALID_COMM_HANDLE;
  }
  if (!::isatty(fd)) {
    ::close(fd);
    SetLastError(ERROR_INVALID_FUNCTION);
    return INVALID_COMM_HANDLE;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    SetLastErrorFromErrno();
    ::close(fd);
    return INVALID_COMM_HANDLE;
  }
  serial_icounter_struct counters{};
  if (ReadCounters(fd, &counters)) {
    std::lock_guard<std::mutex> lock(gCountersLock);
    gCounters[fd] = counters;
  }
  SetLastError(ERROR_SUCCESS);
  return fd;
}

bool CloseCommDevice(CommHandle handle) {
  if (handle < 0) return Fail(ERROR_INVALID_HANDLE);
  {
    std::lock_guard<std::mutex> lock(gCountersLock);
    gCounters.erase(handle);
  }
  if (::close(handle) != 0) return FailErrno();
  return Succeed();
}

bool GetCommState(CommHandle handle, CommState* state) {
  termios t{};
  if (::tcgetattr(handle, &t) != 0) return FailErrno();
  CommState s;
  s.baudRate = RateOfSpeed(::cfgetospeed(&t));
  switch (t.c_cflag & CSIZE) {
    case CS5: s.byteSize = 5; break;
    case CS6: s.byteSize = 6; break;
    case CS7: s.byteSize = 7; break;
    default: s.byteSize = 8; break;
  }
  s.parity = (t.c_cflag & PARENB) ? ((t.c_cflag & PARODD) ? 1 : 2) : 0;
  s.stopBits = (t.c_cflag & CSTOPB) ? 2 : 0;
  s.parityCheck = (t.c_iflag & INPCK) != 0;
  s.outxCtsFlow = (t.c_cflag & CRTSCTS) != 0;
  s.outX = (t.c_iflag & IXON) != 0;
  s.inX = (t.c_iflag & IXOFF) != 0;
  s.xonChar = char(t.c_cc[VSTART]);
  s.xoffChar = char(t.c_cc[VSTOP]);
  int lines = 0;
  if (::ioctl(handle, TIOCMGET, &lines) == 0) {
    s.dtrControlEnable = (lines & TIOCM_DTR) != 0;
    s.rtsControlEnable = (lines & TIOCM_RTS) != 0;
  }
  *state = s;
  return Succeed();
}

bool SetCommState(CommHandle handle, const CommState& state) {
  termios t{};
  if (::tcgetattr(handle, &t) != 0) return FailErrno();
  speed_t speed;
  if (!SpeedOfRate(state.baudRate, &speed) || state.byteSize < 5 || state.byteSize > 8 || state.parity > 2 ||
      state.stopBits > 2)
    return Fail(ERROR_INVALID_PARAMETER);
  // Raw bytes: no line editing, echo, signals or translation.
  t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
  t.c_oflag &= ~tcflag_t(OPOST);
  t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD;
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag |= kSizes[state.byteSize - 5];
  if (state.parity != 0) t.c_cflag |= PARENB | (state.parity == 1 ? PARODD : 0);
  if (state.parityCheck) t.c_iflag |= INPCK;
  if (state.stopBits != 0) t.c_cflag |= CSTOPB;
  if (state.outxCtsFlow) t.c_cflag |= CRTSCTS;
  if (state.outX) t.c_iflag |= IXON;
  if (state.inX) t.c_iflag |= IXOFF;
  t.c_cc[VSTART] = cc_t(state.xonChar);
  t.c_cc[VSTOP] = cc_t(state.xoffChar);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0) return FailErrno();
  if (::tcsetattr(handle, TCSANOW, &t) != 0) return FailErrno();
  // tcsetattr succeeds when any change was made: check that the device took the ones that matter.
  termios now{};
  if (::tcgetattr(handle, &now) != 0) return FailErrno();
  constexpr tcflag_t kFrame = CSIZE | PARENB | PARODD | CSTOPB;
  if ((now.c_cflag & kFrame) != (t.c_cflag & kFrame) || ::cfgetospeed(&now) != speed)
    return Fail(ERROR_INVALID_PARAMETER);
  // Modem lines: devices without them (pseudo-terminals) ignore the request.
  int dtrRts = TIOCM_DTR | TIOCM_RTS;
  int set = (state.dtrControlEnable ? TIOCM_DTR : 0) | (state.rtsControlEnable ? TIOCM_RTS : 0);
  int clear = dtrRts & ~set;
  if ((set && ::ioctl(handle, TIOCMBIS, &set) != 0 && !IsNotSupported(errno)) ||
      (clear && ::ioctl(handle, TIOCMBIC, &clear) != 0 && !IsNotSupported(errno)))
    return FailErrno();
  return Succeed();
}

bool SetCommMask(CommHandle handle, DWORD) {
  if (::fcntl(handle, F_GETFD) < 0) return Fail(ERROR_INVALID_HANDLE);
  return Succeed();
}

bool SetupComm(CommHandle handle, DWORD, DWORD) { return SetCommMask(handle, 0); }

bool ReadComm(CommHandle handle, void* buffer, DWORD count, DWORD* read, int timeoutMs) {
  *read = 0;
  if (count == 0) return Succeed();
  pollfd p{handle, POLLIN, 0};
  int ready;
  do ready = ::poll(&p, 1, timeoutMs);
  while (ready < 0 && errno == EINTR);
  if (ready < 0) return FailErrno();
  if (ready == 0) return Succeed();
  if (p.revents & POLLNVAL) return Fail(ERROR_INVALID_HANDLE);
  ssize_t n;
  do n = ::read(handle, buffer, count);
  while (n < 0 && errno == EINTR);
  if (n < 0) return FailErrno();
  *read = DWORD(n);
  return Succeed();
}

bool WriteComm(CommHandle handle, const void* buffer, DWORD count, DWORD* written) {
  *written = 0;
  const char* p = static_cast<const char*>(buffer);
  while (*written < count) {
    ssize_t n = ::write(handle, p + *written, count - *written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return FailErrno();
    }
    *written += DWORD(n);
  }
  return Succeed();
}

bool GetCommInputCount(CommHandle handle, DWORD* count) {
  int n = 0;
  if (::ioctl(handle, FIONREAD, &n) != 0) return FailErrno();
  *count = DWORD(n);
  return Succeed();
}

bool ClearCommError(CommHandle handle, DWORD* errors) {
  *errors = 0;
  if (::fcntl(handle, F_GETFD) < 0) return Fail(ERROR_INVALID_HANDLE);
  serial_icounter_struct now{};
  if (!ReadCounters(handle, &now)) {
    if (IsNotSupported(errno)) return Succeed();
    return FailErrno();
  }
  std::lock_guard<std::mutex> lock(gCountersLock);
  serial_icounter_struct& before = gCounters[handle];
  if (now.buf_overrun != before.buf_overrun) *errors |= CE_RXOVER;
  if (now.overrun != before.overrun) *errors |= CE_OVERRUN;
  if (now.parity != before.parity) *errors |= CE_RXPARITY;
  if (now.frame != before.frame) *errors |= CE_FRAME;
  if (now.brk != before.brk) *errors |= CE_BREAK;
  before = now;
  return Succeed();
}

bool SetCommBreak(CommHandle handle) {
  if (::ioctl(handle, TIOCSBRK) != 0) return FailErrno();
  return Succeed();
}

bool ClearCommBreak(CommHandle handle) {
  if (::ioctl(handle, TIOCCBRK) != 0) return FailErrno();
  return Succeed();
}

bool CancelIo(CommHandle handle) { return SetCommMask(handle, 0); }

}  // namespace win32
