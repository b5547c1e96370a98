// A published name found among the servers that answer the discovery on loopback, and a name
// that nobody publishes given up within the wait.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "network/transport/VQzServerDiscoveryService.h"
#include "network/transport/tests/AnsweringDiscoveryServer.h"

using namespace nexa;

namespace {

// Forgets the port and interface the test asked for when it ends.
class StDiscoveryQuery {
 public:
  StDiscoveryQuery(int port, const char* interfaceIP) { SetDiscoveryQuery(port, interfaceIP); }
  ~StDiscoveryQuery() { SetDiscoveryQuery(0, std::string()); }
};

}  // namespace

TEST(PublishedServer, TheNameIsFoundAndAnUnknownOneGivenUpInTime) {
  AnsweringDiscoveryServer server("Shop", false, 35000);
  StDiscoveryQuery query(server.GetPort(), "127.0.0.1");
  EXPECT_EQ(GetDiscoveryQueryPort(), server.GetPort());
  VServerInfo found{VString(), VString(), VString()};
  ASSERT_TRUE(FindPublishedServer(VString("shop"), 20000, &found));
  EXPECT_EQ(found.GetAddress().ToUTF8(), "127.0.0.1");

  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(FindPublishedServer(VString("Stock"), 600, &found));
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_LT(waited.count(), 3000);
  EXPECT_FALSE(FindPublishedServer(VString(), 600, &found));
}
