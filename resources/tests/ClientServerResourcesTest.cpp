#include <gtest/gtest.h>

#include "platform/storex/tests/StorexTestSupport.h"
#include "resources/CPseudoResClientServer.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"

namespace {

using namespace nexa;
using storex_test::TempDir;

constexpr OsType kText = MakeOsType('T', 'E', 'X', 'T');

// The server in the same process: each request goes through the wire bytes and the server's
// handler, as it would over a connection.
struct Loopback : IResourceRequestChannel {
  explicit Loopback(CPseudoResDBQz* store) : handler(store) {}
  sWORD Send(sWORD request, VResWire& body, VResWire& reply) override {
    ++requests[request];
    VResWire received(body.Bytes());
    VResWire answered;
    const sWORD err = handler.Handle(request, received, answered);
    reply = VResWire(answered.Bytes());
    if (cutReply && !reply.Bytes().empty()) reply = VResWire(std::vector<uBYTE>(reply.Bytes().begin(), reply.Bytes().end() - 1));
    return err;
  }
  VResourceRequestHandler handler;
  std::map<sWORD, int> requests;
  bool cutReply = false;
};

struct Server {
  TempDir dir;
  VRefPtr<CDBQzBase> base = storex_test::CreateBase(dir.File("server.QZB"));
  VRefPtr<CPseudoResDBQz> store = VRefPtr<CPseudoResDBQz>::Adopt(new CPseudoResDBQz(base.Get(), false));
  Loopback channel{store.Get()};
  ~Server() { base->Close(); }
};

TEST(ClientServerResources, DataIsFetchedOnceWhenFirstNeeded) {
  Server server;
  VString name("greeting");
  server.store->WriteResource(kText, 1, "hello", 5, &name);
  server.store->WriteResource(kText, 2, "", 0);
  auto client = VRefPtr<CPseudoResClientServer>::Adopt(new CPseudoResClientServer(&server.channel));
  ASSERT_EQ(client->OpenClientServerStore(7, 8), 0);
  EXPECT_TRUE(client->HasResource(kText, 1));
  EXPECT_EQ(client->GetResourceIDs(kText), (std::vector<sLONG>{1, 2}));
  VString got;
  EXPECT_EQ(client->GetResourceName(kText, 1, got), 0);
  EXPECT_EQ(got.ToUTF8(), "greeting");
  EXPECT_EQ(client->CountFetches(), 0u);  // the map carries no data
  std::vector<uBYTE> data;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(client->GetResource(kText, 1, data), 0);
    EXPECT_EQ(std::string(data.begin(), data.end()), "hello");
    ASSERT_EQ(client->GetResource(kText, 2, data), 0);
    EXPECT_TRUE(data.empty());
  }
  EXPECT_EQ(client->CountFetches(), 2u);  // an empty resource is not fetched again either
  EXPECT_EQ(client->GetResource(kText, 3, data), -5);
}

TEST(ClientServerResources, ChangesGoToTheServerFirst) {
  Server server;
  auto client = VRefPtr<CPseudoResClientServer>::Adopt(new CPseudoResClientServer(&server.channel));
  ASSERT_EQ(client->OpenClientServerStore(1, 0), 0);
  ASSERT_EQ(client->WriteResource(kText, 4, "four", 4), 0);
  std::vector<uBYTE> data;
  ASSERT_EQ(server.store->GetResource(kText, 4, data), 0);
  EXPECT_EQ(std::string(data.begin(), data.end()), "four");
  EXPECT_EQ(client->UniqueID(kText), 1);
  ASSERT_EQ(client->SetResourceName(kText, 4, VString("Four")), 0);
  VString name;
  server.store->GetResourceName(kText, 4, name);
  EXPECT_EQ(name.ToUTF8(), "Four");
  ASSERT_EQ(client->RemoveResource(kText, 4), 0);
  EXPECT_FALSE(server.store->HasResource(kText, 4));
  EXPECT_FALSE(client->HasResource(kText, 4));
  EXPECT_EQ(client->RemoveResource(kText, 4), -5);  // the server's answer
}

TEST(ClientServerResources, ASecondLookTakesOnlyWhatChanged) {
  Server server;
  for (sLONG id = 1; id <= 3; ++id) server.store->WriteResource(kText, id, "x", 1);
  auto client = VRefPtr<CPseudoResClientServer>::Adopt(new CPseudoResClientServer(&server.channel));
  ASSERT_EQ(client->OpenClientServerStore(1, 0), 0);
  std::vector<uBYTE> data;
  ASSERT_EQ(client->GetResource(kText, 1, data), 0);
  // Changes made by another client.
  server.store->RemoveResource(kText, 2);
  server.store->WriteResource(kText, 9, "nine", 4);
  ASSERT_EQ(client->SynchronizeCache(), 0);
  EXPECT_EQ(client->GetResourceIDs(kText), (std::vector<sLONG>{1, 3, 9}));
  const size_t fetches = client->CountFetches();
  ASSERT_EQ(client->GetResource(kText, 1, data), 0);  // kept from before: not fetched again
  EXPECT_EQ(client->CountFetches(), fetches);
  // A reply cut short is refused and changes nothing.
  server.channel.cutReply = true;
  EXPECT_EQ(client->SynchronizeCache(), -36);
  EXPECT_EQ(client->GetResourceIDs(kText), (std::vector<sLONG>{1, 3, 9}));
}

TEST(ClientServerResources, OwnStampsWaitForTheServers) {
  Server server;
  auto client = VRefPtr<CPseudoResClientServer>::Adopt(new CPseudoResClientServer(&server.channel));
  ASSERT_EQ(client->OpenClientServerStore(1, 0), 0);
  const sLONG8 c = client->GetStamp();
  client->AdvanceStamp(c + 1);
  EXPECT_EQ(client->GetStamp(), c + 1);
  client->AdvanceStamp(c + 3);  // waits
  EXPECT_EQ(client->GetStamp(), c + 1);
  VResourceAction added;
  added.kind = 3;
  added.type = kText;
  added.id = 5;
  added.stamp = c + 2;
  added.name = VString("five");
  client->ApplyResourceAction(added);
  EXPECT_EQ(client->GetStamp(), c + 3);
  EXPECT_TRUE(client->HasResource(kText, 5));
  VResourceAction removed = added;
  removed.kind = 4;
  removed.stamp = c + 4;
  client->ApplyResourceAction(removed);
  EXPECT_EQ(client->GetStamp(), c + 4);
  EXPECT_FALSE(client->HasResource(kText, 5));
}

TEST(ClientServerResources, MalformedRequestsAreRefused) {
  Server server;
  VResWire reply;
  VResWire empty;
  EXPECT_EQ(server.channel.handler.Handle(1, empty, reply), -36);
  VResWire lying;
  lying.PutWord(1).PutLong(kText).PutLong(1).PutLong(0x7FFFFFFF);  // a name longer than the body
  EXPECT_EQ(server.channel.handler.Handle(2, lying, reply), -36);
  EXPECT_FALSE(server.store->HasResource(kText, 1));
}

}  // namespace
