// The endpoint transport's connection set-up: the client greeting byte for byte, its reading on
// the server with the cap on the identity, and the peer-address rules.
#include <gtest/gtest.h>

#include "network/protocol/VQzConnection.h"
#include "network/protocol/tests/LoopbackPeer.h"
#include "network/transport/QzClientGreeting.h"
#include "network/transport/VAllowDenyTable.h"
#include "platform/fundus/VString.h"

using namespace nexa;

TEST(ClientGreeting, IsCUIDThenABigEndianLengthThenTheIdentity) {
  VUUID identity;
  ASSERT_TRUE(identity.FromXMLString(VString("0123456789ABCDEF0123456789ABCDEF")));
  std::string greeting = MakeClientGreeting(identity);
  VString text;
  identity.GetString(text);
  std::string id = text.ToUTF8();
  ASSERT_EQ(greeting.size(), 8 + id.size());
  EXPECT_EQ(greeting.substr(0, 4), "CUID");
  EXPECT_EQ(greeting.substr(4, 4), std::string("\0\0\0", 3) + char(id.size()));
  EXPECT_EQ(greeting.substr(8), id);
}

TEST(ClientGreeting, TheServerReadsWhatTheClientSent) {
  VUUID sent(true);
  struct Case {
    const char* name;
    std::string bytes;
    sWORD status;
    bool identified;
  } cases[] = {
      {"a greeting", MakeClientGreeting(sent), 0, true},
      {"no greeting: anonymous", std::string("\x0d\x00\x00\x00\x00\x00", 6), 0, false},
      {"an identity over the cap", std::string("CUID\x00\x00\x01\x00", 8) + std::string(300, 'x'), -10002, false},
      {"cut short", std::string("CUID\x00\x00", 6), -10002, false},
  };
  for (const Case& c : cases) {
    LoopbackPeer peer;
    peer.Serve([&](int fd) { LoopbackPeer::WriteBytes(fd, c.bytes); });
    VError err = VE_OK;
    VRefPtr<VTCPEndPoint> endPoint =
        VTCPEndPointFactory::CreateClientConnection("127.0.0.1", peer.GetPort(), false, "", 10000, err);
    ASSERT_TRUE(endPoint) << c.name;
    auto connection = VRefPtr<VQzConnection>::Adopt(new VQzConnection(endPoint.Get()));
    peer.Join();  // everything sent, the peer gone
    VUUID identity;
    EXPECT_EQ(ReadClientGreeting(connection.Get(), identity), c.status) << c.name;
    EXPECT_EQ(!identity.IsNull(), c.identified) << c.name;
    if (c.identified) {
      EXPECT_TRUE(identity == sent) << c.name;
    }
  }
}

TEST(AllowDenyTable, PatternsAndRules) {
  struct Match {
    const char* pattern;
    const char* text;
    bool matches;
  } matches[] = {
      {"10.0.0.*", "10.0.0.7", true},  {"10.0.0.*", "10.0.1.7", false}, {"*", "", true},
      {"1?.0.0.7", "10.0.0.7", true},  {"1?.0.0.7", "1.0.0.7", false},  {"10.0.0.7", "10.0.0.70", false},
      {"*.*.*.7", "192.168.1.7", true}, {"a*b*c", "aXbYbZc", true},       {"a*b*c", "aXbYbZ", false},
  };
  for (const Match& m : matches)
    EXPECT_EQ(VAllowDenyTable::MatchPattern(m.pattern, m.text), m.matches) << m.pattern << " " << m.text;

  VAllowDenyTable table;
  EXPECT_TRUE(table.IsPeerAllowed("10.0.0.7"));  // no rules: everybody
  table.SetRules({"-10.0.0.66", "+10.0.0.*", "not a rule"});
  EXPECT_TRUE(table.IsPeerAllowed("10.0.0.7"));
  EXPECT_TRUE(table.IsPeerAllowed("::ffff:10.0.0.7"));  // IPv4 in IPv6 form
  EXPECT_FALSE(table.IsPeerAllowed("10.0.0.66"));
  EXPECT_FALSE(table.IsPeerAllowed("192.168.1.1"));  // no rule matches: refused
  table.SetRules({"+192.168.*"});                     // the second set replaces the first
  EXPECT_FALSE(table.IsPeerAllowed("10.0.0.7"));
  EXPECT_TRUE(table.IsPeerAllowed("192.168.1.1"));
  table.SetRules({});  // nothing given changes nothing
  EXPECT_TRUE(table.IsPeerAllowed("192.168.1.1"));
}
