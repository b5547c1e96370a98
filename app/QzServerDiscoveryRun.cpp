#include "app/QzServerDiscoveryRun.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>

#include "app/QzCommandLine.h"
#include "network/transport/VQzServerDiscoveryService.h"

int RunServerDiscovery(const QzCommandLine& cl) {
  VQzServerDiscoveryServiceClient client("", cl.discoveryPort > 0 ? cl.discoveryPort : kQzDiscoveryQueryPort,
                                         cl.discoveryInterface);
  if (!client.HasEndPoint()) {
    std::cerr << "qzdeskrun: no datagram end point for the discovery\n";
    return 2;
  }
  std::vector<VServerInfo> found;
  // A query now and then for two seconds: a datagram may be lost, and servers answer at their
  // next round.
  for (int round = 0; round < 40; ++round) {
    if (round % 10 == 0) client.SendDiscoveryQuery();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<VServerInfo> answers;
    client.ReadDiscoveryReplies(answers);
    for (const VServerInfo& info : answers)
      if (std::find(found.begin(), found.end(), info) == found.end()) found.push_back(info);
  }
  for (const VServerInfo& info : found)
    std::cout << "server: " << info.GetPublishedName().ToUTF8() << " " << info.GetHostName().ToUTF8() << " "
              << info.GetAddress().ToUTF8() << "\n";
  return found.empty() ? 1 : 0;
}
