#include "xml/php/VFastCGI.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VTaskMgr.h"

using nexa::sLONG;
using nexa::VError;

namespace {

enum : uint8_t {
  kBeginRequest = 1,
  kEndRequest = 3,
  kParams = 4,
  kStdin = 5,
  kStdout = 6,
  kStderr = 7,
  kData = 8,
  kGetValuesResult = 10,
};
constexpr uint8_t kKeepConnection = 1;
constexpr int kConnectAttempts = 41;

std::mutex gRequestIdLock;
uint16_t gLastRequestId = 0;

void AppendRecord(std::string& out, uint8_t type, uint16_t id, const std::string& content) {
  out.push_back(char(1));
  out.push_back(char(type));
  out.push_back(char(id >> 8));
  out.push_back(char(id & 0xFF));
  out.push_back(char((content.size() >> 8) & 0xFF));
  out.push_back(char(content.size() & 0xFF));
  out.push_back(0);
  out.push_back(0);
  out += content;
}

void AppendLength(std::string& out, size_t length) {
  if (length <= 127) {
    out.push_back(char(length));
    return;
  }
  out.push_back(char(((length >> 24) & 0x7F) | 0x80));
  out.push_back(char((length >> 16) & 0xFF));
  out.push_back(char((length >> 8) & 0xFF));
  out.push_back(char(length & 0xFF));
}

// A stream goes out as one record and the empty record that ends it.
void AppendStream(std::string& out, uint8_t type, uint16_t id, const std::string& bytes) {
  if (!bytes.empty()) AppendRecord(out, type, id, bytes);
  AppendRecord(out, type, id, std::string());
}

int64_t NowMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The size of the answer's records up to and including its end-request record, or 0 while that
// has not arrived whole.
size_t CompleteAnswerSize(const std::string& received) {
  size_t at = 0;
  while (at + 8 <= received.size()) {
    auto byte = [&](size_t i) { return uint8_t(received[at + i]); };
    size_t length = (size_t(byte(4)) << 8 | byte(5)) + byte(6);
    if (at + 8 + length > received.size()) return 0;
    uint8_t type = byte(1);
    at += 8 + length;
    if (type == kEndRequest) return at;
  }
  return 0;
}

}  // namespace

uint16_t NextRequestId() {
  std::lock_guard<std::mutex> lock(gRequestIdLock);
  gLastRequestId = gLastRequestId == 65535 ? 1 : uint16_t(gLastRequestId + 1);
  return gLastRequestId;
}

VError PushFastCGIError(sLONG code) {
  VError error = nexa::MakeVError(kFastCGIComponent, code);
  nexa::VTask::GetCurrent()->PushRetainedError(new nexa::VErrorBase(error));
  return error;
}

VFastCGI::VFastCGI() {
  const std::pair<const char*, const char*> defaults[] = {
      {"SERVER_SOFTWARE", "Qz/1.0.0"}, {"SERVER_PROTOCOL", "HTTP/1.1"}, {"GATEWAY_INTERFACE", "CGI/1.1"},
      {"SERVER_NAME", "localhost"},    {"SERVER_ADDR", "127.0.0.1"},    {"REMOTE_ADDR", "127.0.0.1"},
      {"REMOTE_HOST", "127.0.0.1"},    {"SERVER_PORT", "0"},            {"REMOTE_PORT", "0"},
      {"SERVER_PORT_SECURE", "0"},     {"HTTP_ACCEPT", "*/*"},          {"HTTP_HOST", "localhost"},
      {"HTTPS", "off"},                {"REQUEST_METHOD", "GET"},       {"CONTENT_LENGTH", "0"},
  };
  for (const auto& [name, value] : defaults) fDefaultParams[name] = value;
}

VFastCGI::~VFastCGI() { Close(); }

void VFastCGI::SetPort(uint16_t port) {
  fPort = port;
  fDefaultParams["SERVER_PORT"] = std::to_string(port);
  fDefaultParams["REMOTE_PORT"] = std::to_string(port);
}

void VFastCGI::SetDefaultParam(const std::string& name, const std::string& value) {
  if (!name.empty()) fDefaultParams[name] = value;
}

void VFastCGI::BeginRequest(uint16_t requestId, uint16_t role) {
  Reset(false);
  fRequestId = requestId;
  fRole = role;
}

void VFastCGI::AddParam(const std::string& name, const std::string& value) {
  if (!name.empty()) fParams[name] = value;
}

void VFastCGI::Reset(bool keepResults) {
  fRole = 0;
  fRequestId = 0;
  fParams.clear();
  fStdin.clear();
  fData.clear();
  fReceived.clear();
  if (!keepResults) {
    fStdout.clear();
    fStderr.clear();
    fApplicationStatus = 0;
    fProtocolStatus = 0;
  }
}

std::string VFastCGI::BuildRequest() const {
  std::string out;
  std::string begin;
  begin.push_back(char(fRole >> 8));
  begin.push_back(char(fRole & 0xFF));
  begin.push_back(char(kKeepConnection));
  begin.append(5, '\0');
  AppendRecord(out, kBeginRequest, fRequestId, begin);
  std::map<std::string, std::string> params = fDefaultParams;
  for (const auto& [name, value] : fParams) params[name] = value;
  std::string pairs;
  for (const auto& [name, value] : params) {
    AppendLength(pairs, name.size());
    AppendLength(pairs, value.size());
    pairs += name;
    pairs += value;
  }
  if (!pairs.empty()) AppendRecord(out, kParams, fRequestId, pairs);
  AppendRecord(out, kParams, fRequestId, std::string());
  AppendStream(out, kStdin, fRequestId, fStdin);
  if (!fData.empty()) AppendStream(out, kData, fRequestId, fData);
  return out;
}

VError VFastCGI::Connect() {
  if (fSocket >= 0) return 0;
  std::string port = std::to_string(fPort);
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(fAddress.c_str(), port.c_str(), &hints, &found) != 0) continue;
    for (addrinfo* each = found; each && fSocket < 0; each = each->ai_next) {
      int fd = ::socket(each->ai_family, each->ai_socktype | SOCK_CLOEXEC, each->ai_protocol);
      if (fd < 0) continue;
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
      int result = ::connect(fd, each->ai_addr, each->ai_addrlen);
      if (result != 0 && errno == EINPROGRESS) {
        pollfd waiting{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        if (::poll(&waiting, 1, fConnectTimeout) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
            error == 0)
          result = 0;
      }
      if (result == 0) {
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        fSocket = fd;
      } else {
        ::close(fd);
      }
    }
    ::freeaddrinfo(found);
    if (fSocket >= 0) return 0;
  }
  return PushFastCGIError(kFastCGIErrNoConnection);
}

VError VFastCGI::Reconnect() {
  Close();
  return Connect();
}

void VFastCGI::Close() {
  if (fSocket >= 0) ::close(fSocket);
  fSocket = -1;
}

VError VFastCGI::Fail(sLONG code) {
  PushFastCGIError(code);
  return nexa::MakeVError(kFastCGIComponent, code);
}

namespace {

bool WriteAll(int fd, const std::string& bytes, sLONG timeout) {
  size_t done = 0;
  int64_t deadline = NowMilliseconds() + timeout;
  while (done < bytes.size()) {
    ssize_t written = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (written > 0) {
      done += size_t(written);
      continue;
    }
    if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    int64_t left = deadline - NowMilliseconds();
    if (left <= 0) return false;
    pollfd waiting{fd, POLLOUT, 0};
    ::poll(&waiting, 1, int(left));
  }
  return true;
}

}  // namespace

VError VFastCGI::Receive() {
  fReceived.clear();
  if (fSocket < 0) return Fail(kFastCGIErrNoConnection);
  int64_t deadline = NowMilliseconds() + fReadTimeout;
  char block[8192];
  while (true) {
    size_t complete = CompleteAnswerSize(fReceived);
    if (complete) {
      const std::string& end = fReceived;
      size_t at = complete - 8;
      fApplicationStatus = sLONG(uint32_t(uint8_t(end[at])) << 24 | uint32_t(uint8_t(end[at + 1])) << 16 |
                                 uint32_t(uint8_t(end[at + 2])) << 8 | uint32_t(uint8_t(end[at + 3])));
      fProtocolStatus = uint8_t(end[at + 4]);
      fReceived.resize(complete);
      return 0;
    }
    int64_t left = deadline - NowMilliseconds();
    if (left <= 0) return nexa::MakeVError(kFastCGIComponent, kFastCGIErrTimeout);
    int ready;
    if (fLetsFibersRun) {
      ready = nexa::VTaskMgr::Get()->PollDescriptor(fSocket, POLLIN, sLONG(left), nullptr);
    } else {
      pollfd waiting{fSocket, POLLIN, 0};
      ready = ::poll(&waiting, 1, int(left));
    }
    if (ready < 0 && errno != EINTR) return Fail(kFastCGIErrIO);
    if (ready <= 0) continue;
    ssize_t count = ::recv(fSocket, block, sizeof block, 0);
    if (count > 0) {
      fReceived.append(block, size_t(count));
    } else if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      // The server closed the connection before the answer ended.
      Close();
      return Fail(kFastCGIErrIO);
    }
  }
}

VError VFastCGI::ParseAnswer(const std::string& received, std::string& out, std::string& err) {
  out.clear();
  err.clear();
  if (received.empty()) return nexa::MakeVError(kFastCGIComponent, kFastCGIErrEmpty);
  size_t at = 0;
  while (at < received.size()) {
    if (at + 8 > received.size()) return nexa::MakeVError(kFastCGIComponent, kFastCGIErrIO);
    auto byte = [&](size_t i) { return uint8_t(received[at + i]); };
    if (byte(0) != 1) return nexa::MakeVError(kFastCGIComponent, kFastCGIErrVersion);
    uint8_t type = byte(1);
    if (type != kEndRequest && type != kStdout && type != kStderr && type != kGetValuesResult)
      return nexa::MakeVError(kFastCGIComponent, kFastCGIErrType);
    size_t length = size_t(byte(4)) << 8 | byte(5);
    size_t padding = byte(6);
    if (at + 8 + length + padding > received.size()) return nexa::MakeVError(kFastCGIComponent, kFastCGIErrIO);
    if (type == kEndRequest || type == kGetValuesResult) return 0;
    (type == kStdout ? out : err).append(received, at + 8, length);
    at += 8 + length + padding;
  }
  return 0;
}

VError VFastCGI::SendRequest(std::string* out, std::string* err, sLONG* applicationStatus, sLONG* protocolStatus) {
  std::string request = BuildRequest();
  VError error = 0;
  if (request.size() > kMaxFastCGIRequest) {
    error = Fail(kFastCGIErrTooLong);
  } else if ((error = Connect()) == 0) {
    if (!WriteAll(fSocket, request, fReadTimeout)) {
      // A kept connection the server has since closed: one more try on a new one.
      if ((error = Reconnect()) == 0 && !WriteAll(fSocket, request, fReadTimeout)) error = Fail(kFastCGIErrIO);
    }
    if (error == 0) error = Receive();
    if (error == 0) {
      error = ParseAnswer(fReceived, fStdout, fStderr);
      if (error != 0) PushFastCGIError(sLONG(error & 0xFFFFFFFF));
    }
  }
  if (out) *out = fStdout;
  if (err) *err = fStderr;
  if (applicationStatus) *applicationStatus = fApplicationStatus;
  if (protocolStatus) *protocolStatus = fProtocolStatus;
  Reset(true);
  if (error == 0) return 0;
  VError failed = nexa::MakeVError(kFastCGIComponent, kFastCGIErrRequest);
  auto* report = new nexa::VErrorBase(failed);
  report->SetParameter("context", nexa::VString("SendRequest"));
  report->SetParameter("ip", nexa::VString(fAddress.c_str()));
  nexa::VString port;
  port.AppendLong(fPort);
  report->SetParameter("port", port);
  nexa::VTask::GetCurrent()->PushRetainedError(report);
  return failed;
}
