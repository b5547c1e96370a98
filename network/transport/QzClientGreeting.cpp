#include "network/transport/QzClientGreeting.h"

#include <cstring>

#include "network/protocol/VQzConnection.h"
#include "network/transport/QzTransportSwitch.h"
#include "platform/fundus/VString.h"

using namespace nexa;

std::string MakeClientGreeting(const VUUID& identity) {
  VString text;
  identity.GetString(text);
  std::string id = text.ToUTF8();
  std::string out = "CUID";
  uLONG n = __builtin_bswap32(uLONG(id.size()));
  out.append(reinterpret_cast<const char*>(&n), 4);
  out += id;
  return out;
}

sWORD ReadClientGreeting(VQzConnection* connection, VUUID& outIdentity) {
  outIdentity = VUUID();
  char tag[4];
  VError err = connection->ReadExactly(tag, 4, kQzGreetingTimeoutMs);
  if (err == VE_SRVR_READ_TIMEOUT) return 0;
  if (err != VE_OK) return kQzStatus_ConnectionBroken;
  if (std::memcmp(tag, "CUID", 4) != 0) return 0;
  uLONG length = 0;
  err = connection->ReadExactly(&length, 4, kQzGreetingTimeoutMs);
  if (err != VE_OK) return kQzStatus_ConnectionBroken;
  length = __builtin_bswap32(length);
  if (length > kQzMaxGreetingLength) return kQzStatus_ConnectionBroken;
  char text[kQzMaxGreetingLength + 1] = {};
  err = connection->ReadExactly(text, length, kQzGreetingTimeoutMs);
  if (err != VE_OK) return kQzStatus_ConnectionBroken;
  VUUID identity;
  if (identity.FromXMLString(VString(text))) outIdentity = identity;
  return 0;
}

sWORD ConnectToServer(const QzServerAddress& address, const std::string& pinnedFingerprint, sLONG timeoutMs,
                      const VUUID& identity, VQzConnection*& outConnection, VError* outError) {
  if (IsLegacyTransport()) {
    // No TLS on the legacy sockets here: a TLS server is refused rather than met in the clear.
    outConnection = nullptr;
    if (outError) *outError = address.tls ? VE_SRVR_TLS_FAILED : VE_OK;
    if (address.tls) return kQzStatus_ConnectionBroken;
    sWORD status = ConnectLegacyServer(address, timeoutMs, outConnection);
    if (status != 0) {
      if (outError) *outError = VE_SRVR_CONNECT_FAILED;
      return status;
    }
    const std::string greeting = MakeClientGreeting(identity);
    outConnection->Write(greeting.data(), VSize(greeting.size()), 0);
    return 0;
  }
  outConnection = nullptr;
  VError err = VE_OK;
  VRefPtr<VTCPEndPoint> endPoint =
      VTCPEndPointFactory::CreateClientConnection(address.host, address.port, address.tls, pinnedFingerprint,
                                                  timeoutMs, err);
  if (outError) *outError = err;
  if (!endPoint) return sWORD(ErrorCode(err) & 0xFFFF);
  outConnection = new VQzConnection(endPoint.Get());
  std::string greeting = MakeClientGreeting(identity);
  outConnection->Write(greeting.data(), VSize(greeting.size()), 0);
  return 0;
}
