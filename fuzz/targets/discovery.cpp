// What arrives on the discovery port: datagrams of any size, queries that a server answers and
// answers that a client gathers into the servers found. The input is a sequence of datagrams,
// each a length byte and that many bytes; the top bit of the first byte sends them to the client
// instead of the server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "network/transport/VQzServerDiscoveryService.h"
#include "platform/fundus/VTask.h"

namespace {

// One end point of each side for the whole run, and the socket the datagrams leave from.
struct DiscoveryFuzzPeers {
  std::unique_ptr<VQzServerDiscoveryServiceServer> server;
  std::unique_ptr<VQzServerDiscoveryServiceClient> client;
  int sender = -1;
};

DiscoveryFuzzPeers& DiscoveryPeers() {
  static DiscoveryFuzzPeers peers;
  if (peers.sender < 0) {
    peers.server = std::make_unique<VQzServerDiscoveryServiceServer>("", "Shop", false, 0, "127.0.0.1");
    peers.client = std::make_unique<VQzServerDiscoveryServiceClient>("", 0, "127.0.0.1");
    peers.sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(peers.sender, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  return peers;
}

void SendDiscoveryDatagram(int sender, nexa::sLONG port, const uint8_t* data, size_t size) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(uint16_t(port));
  ::sendto(sender, data, size, 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

}  // namespace

QZ_FUZZ_TARGET(discovery) {
  using namespace nexa;
  if (size < 1 || size > 16 * 1024) return 0;
  DiscoveryFuzzPeers& peers = DiscoveryPeers();
  if (!peers.server->HasEndPoint() || !peers.client->HasEndPoint()) std::abort();
  const bool toClient = (data[0] & 0x80) != 0;
  const sLONG port = toClient ? peers.client->GetLocalPort() : peers.server->GetLocalPort();
  // Room for the longest datagram the length byte gives, and for a record's size exactly.
  size_t sent = 0;
  for (size_t at = 1; at < size;) {
    size_t length = data[at++];
    if (length == 255) length = 96;
    length = std::min(length, size - at);
    SendDiscoveryDatagram(peers.sender, port, data + at, length);
    ++sent;
    at += length;
  }
  // A read round ends at an empty datagram as at the end of the queue, and each round reads one
  // at least: as many rounds as datagrams, so that none is left for the next input (whose
  // coverage would then depend on this one).
  for (size_t round = 0; round <= sent; ++round) {
    if (toClient) {
      std::vector<VServerInfo> servers;
      peers.client->ReadDiscoveryReplies(servers);
      for (const VServerInfo& info : servers) info.GetPublishedName().ToUTF8();
    } else {
      peers.server->AnswerDiscoveryQueries();
    }
  }
  // The server's answers go back to the sender: read away, so that they never pile up.
  char answer[512];
  while (::recv(peers.sender, answer, sizeof answer, MSG_DONTWAIT) > 0) {
  }
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
