#include "network/protocol/QzTransport.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "network/protocol/VQzConnection.h"

using namespace nexa;

namespace {
std::atomic<uLONG> gReceived{0};
std::atomic<uLONG> gSent{0};

sWORD StatusOf(VError err) { return err == VE_OK ? 0 : kQzStatus_ConnectionBroken; }
}  // namespace

sWORD ReceiveBytes(VQzConnection* connection, void* buffer, VSize length) {
  return ReceiveBytesWithin(connection, buffer, length, 0);
}

sWORD ReceiveBytesWithin(VQzConnection* connection, void* buffer, VSize length, sLONG timeoutMs) {
  if (!connection) return kQzStatus_NoConnection;
  sWORD status = StatusOf(connection->ReadExactly(buffer, length, timeoutMs));
  if (status == 0) gReceived += uLONG(length);
  return status;
}

sWORD ReceiveAnnouncedBytes(VQzConnection* connection, VSize length, const std::function<char*(VSize)>& grow) {
  VSize got = 0;
  while (got < length) {
    const VSize next = std::min(length, got + std::max(got, kQzReceiveStep));
    char* room = grow(next);
    if (!room) return -108;
    if (sWORD status = ReceiveBytes(connection, room + got, next - got); status != 0) return status;
    got = next;
  }
  return 0;
}

sWORD SendBytes(VQzConnection* connection, const void* buffer, VSize length) {
  if (!connection) return kQzStatus_NoConnection;
  sWORD status = StatusOf(connection->Write(buffer, length, 0));
  if (status == 0) gSent += uLONG(length);
  return status;
}

sWORD SendBytesPartial(VQzConnection* connection, const void* buffer, VSize length) {
  if (!connection) return kQzStatus_NoConnection;
  connection->QueueWrite(buffer, length);
  gSent += uLONG(length);
  return 0;
}

sWORD CloseConnection(VQzConnection* connection) {
  if (connection) connection->Close();
  return 0;
}

sWORD AbortConnection(VQzConnection* connection) {
  if (!connection) return kQzStatus_NoConnection;
  connection->Close();
  return 0;
}

sWORD ResolveAddress(const std::string& text, QzServerAddress& out) {
  out = QzServerAddress();
  std::string rest = text;
  if (!rest.empty() && rest[0] == '^') {
    out.tls = true;
    rest.erase(0, 1);
  }
  if (rest.empty()) return kQzStatus_AddressNotResolved;
  for (char& c : rest)
    if (c == ',') c = ':';
  size_t colon = rest.find(':');
  if (colon != std::string::npos) {
    std::string port = rest.substr(colon + 1);
    char* end = nullptr;
    long value = std::strtol(port.c_str(), &end, 10);
    if (port.empty() || *end || value <= 0 || value > 65535) return kQzStatus_AddressNotResolved;
    out.port = sLONG(value);
    rest.resize(colon);
  }
  if (rest.empty()) return kQzStatus_AddressNotResolved;
  out.host = rest;
  return 0;
}

uLONG GetBytesReceived() { return gReceived.load(); }
uLONG GetBytesSent() { return gSent.load(); }
void ResetByteCounters() {
  gReceived = 0;
  gSent = 0;
}
