#include "network/transport/QzServerConnection.h"

#include "network/transport/QzClientGreeting.h"
#include "platform/linkwire/VTCPEndPoint.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

namespace {
constexpr sLONG kAttemptTimeoutMs = 20000;

uLONG Exchanged(uLONG v) { return (v << 16) | (v >> 16); }

uLONG VersionOf(const VValueBag& info, const char* key, uLONG byDefault) {
  sLONG value = 0;
  return info.GetLong(VString(key), value) ? uLONG(value) : byDefault;
}
}  // namespace

bool QzVersionAtLeast(uLONG version, uLONG other) { return Exchanged(version) >= Exchanged(other); }

sWORD CheckServerInformation(const VValueBag& info, const QzClientBuild& build) {
  VString signature;
  info.GetString(VString("engine_signature"), signature);
  if (!signature.IsEmpty() && signature.ToUTF8() != build.hardLink) return kQzConnect_Incompatible;
  uLONG minClient = VersionOf(info, "min_client_version", 0);
  uLONG maxClient = VersionOf(info, "max_client_version", 0xFFFFFFFF);
  sLONG base = sLONG(VersionOf(info, "base_version", 0));
  sLONG minBase = sLONG(VersionOf(info, "min_base_version", 0));
  sLONG maxBase = sLONG(VersionOf(info, "max_base_version", 0));
  bool clientAccepted = QzVersionAtLeast(build.version, minClient) && QzVersionAtLeast(maxClient, build.lowestRelease);
  bool buildAccepted = build.buildVersion == base || (build.buildVersion >= minBase && build.buildVersion <= maxBase);
  if (!clientAccepted || !buildAccepted) return maxBase == 0 ? sWORD(kQzConnect_Incompatible) : kQzConnect_UpdatePossible;
  sLONG maintenance = 0;
  if (info.GetLong(VString("server_maintenance_mode"), maintenance) && maintenance != 0) return kQzConnect_Maintenance;
  return 0;
}

sWORD ConnectToServerWithRetries(const QzServerAddress& address, const std::string& pinnedFingerprint,
                                 const VUUID& identity, VQzConnection*& outConnection, VError* outError,
                                 const QzConnectRetry& retry) {
  uLONG8 start = VSystem::GetMilliseconds();
  for (;;) {
    VError err = VE_OK;
    sWORD status = ConnectToServer(address, pinnedFingerprint, kAttemptTimeoutMs, identity, outConnection, &err);
    if (outError) *outError = err;
    if (status == 0) return 0;
    if (err == VE_SRVR_RESOLVE_FAILED) return kQzStatus_AddressNotResolved;
    // Only a server that is not listening (yet) is tried again; a refused handshake is final.
    if (err != VE_SRVR_CONNECT_FAILED) return status;
    if (VSystem::GetMilliseconds() - start >= uLONG8(retry.totalMs) || (retry.interrupted && retry.interrupted()))
      return kQzStatus_ConnectionBroken;
    if (retry.pause)
      retry.pause(retry.pauseMs);
    else
      VSystem::Sleep(retry.pauseMs);
  }
}
