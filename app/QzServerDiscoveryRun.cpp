#include "app/QzServerDiscoveryRun.h"

#include <iostream>

#include "app/QzCommandLine.h"
#include "network/transport/QzTransportSwitch.h"
#include "network/transport/VQzServerDiscoveryService.h"

namespace {
constexpr nexa::sLONG kListenMs = 10000;
}

int RunServerDiscovery(const QzCommandLine& cl) {
  const nexa::sLONG port = cl.discoveryPort > 0 ? cl.discoveryPort : kQzDiscoveryQueryPort;
  std::vector<VServerInfo> found;
  if (IsLegacyTransport()) {
    // The legacy servers answer a broadcast on their own port.
    found = CollectLegacyServers(port, cl.discoveryInterface, kListenMs);
  } else {
    VQzServerDiscoveryServiceClient client("", port, cl.discoveryInterface);
    if (!client.HasEndPoint()) {
      std::cerr << "qzdeskrun: no datagram end point for the discovery\n";
      return 2;
    }
    found = client.CollectServers(kListenMs);
  }
  for (const VServerInfo& info : found)
    std::cout << "server: " << info.GetPublishedName().ToUTF8() << " " << info.GetHostName().ToUTF8() << " "
              << info.GetAddress().ToUTF8() << "\n";
  return found.empty() ? 1 : 0;
}
