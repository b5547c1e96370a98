#include "network/transport/VQzNetworkManager.h"

#include "network/transport/VQzRemoteClient.h"

using namespace nexa;

VQzRequest* VQzNetworkManager::NewRequest(sWORD id) {
  if (!fClient || !fClient->GetProcessConnection()) return nullptr;
  return VQzRequest::NewConnectionRequest(fClient, fClient->GetProcessConnection(), id, false);
}

bool VQzNetworkManager::GetServerAddress(std::string* outHost, sLONG* outPort, sLONG* outPortPlusOne,
                                         bool* outTLS) const {
  if (!fClient || !fClient->GetProcessConnection()) return false;
  const QzServerAddress& address = fClient->GetServerAddress();
  if (outHost) *outHost = address.host;
  if (outPort) *outPort = address.port;
  if (outPortPlusOne) *outPortPlusOne = address.port + 1;
  if (outTLS) *outTLS = address.tls;
  return true;
}

uLONG VQzNetworkManager::GetServerVersion() const { return fClient ? fClient->GetServerVersion() : 0; }
