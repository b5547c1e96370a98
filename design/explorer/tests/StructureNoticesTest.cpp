// Two design clients of one qzserver on loopback: what one client changes in the groups reaches
// the other as a structure notice, which its groups and explorer follow once and only once; a
// comment one client holds through the server's locks shows read-only on the other.
#include <gtest/gtest.h>

#include <vector>

#include "database/VDatabaseServices.h"
#include "database/VQzDatabase.h"
#include "design/VExplorerFolders.h"
#include "design/VMethodList.h"
#include "design/deploy/ResourceFolderNotifications.h"
#include "design/explorer/GroupMgr.h"
#include "design/explorer/ObjectQzGroup.h"
#include "design/explorer/VExplorer.h"
#include "network/protocol/QzChangeNotices.h"
#include "network/protocol/QzServiceRequestIDs.h"
#include "network/server/tests/ServerProcess.h"
#include "network/transport/VQzRemoteClient.h"
#include "network/transport/VQzUserLockManager_proxy.h"
#include "design/VComment.h"
#include "resources/VQzUserLockManager.h"
#include "ui/dialogs/VQzDialog.h"
#include "platform/storex/CDBQzBase.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "security/VSecurityItem.h"
#include "ui/dialogs/tests/DialogSessionTest.h"

using namespace nexa;

namespace {

constexpr OsType kSharedGroupType = MakeOsType('#', 'G', 'R', 'P');

const char* kNoticeStructure = R"(<base name="Notices" uuid="5A1E0C0DE0000000000000000000D1AB">
  <table name="Item"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

std::unique_ptr<VQzRemoteClient> ConnectAs(const ServerProcess& server, const char* user, const char* password,
                                         const char* task) {
  auto client = std::make_unique<VQzRemoteClient>();
  std::string error;
  const QzLoginSecret digest(password);
  EXPECT_EQ(client->Open(server.GetAddress(false), "", user, digest, task, error), 0) << error;
  return client;
}

class StructureNotices : public DialogSessionTest {
 protected:
  void SetUp() override {
    InstallGroupServices();
    OpenDialogSession(kNoticeStructure, {{"methods/Alpha.txt", "$0:=1"}, {"methods/Beta.txt", "$0:=2"}});
  }
  void TearDown() override {
    VExplorer::ForgetAll();
    CloseDialogSession();
    GetDatabaseServices().newGroupManager = nullptr;
    VExplorerFolders::SetStore({});
  }
  GroupMgr* Groups() { return GetGroupMgr(db->Database()); }
  CPseudoResContainer* Container() { return db->Database()->GetPseudoResourceManager()->GetMainContainer(); }
  ObjectQz* Method(const char* name) {
    return Groups()->FindMethodObject(db->Database()->GetMethodList()->FindIdByName(VString(name)));
  }
  // What the other client's store holds after its change: the server's store is the one both read.
  void StoreGroup(sLONG id, const char* name, const std::vector<GroupEntry>& entries) {
    const std::vector<uBYTE> data = WriteGroupEntries(entries);
    ASSERT_EQ(Container()->WriteResourceData(data.data(), sLONG(data.size()), kSharedGroupType, id, nullptr, nullptr, false), 0);
    Container()->SetResourceName(kSharedGroupType, id, VString(name));
  }
  static void Announce(VQzRemoteClient& other, const VStructInfo& notice) {
    sWORD status = -1;
    other.Request(kQzRequest_AnnounceStructureChange, [&](VStream* s) { notice.WriteToStream(s); }, nullptr, &status);
    EXPECT_EQ(status, 0);
  }
};

TEST_F(StructureNotices, WhatAnotherClientFiledShowsHereOnceItsNoticeArrives) {
  ServerProcess server;
  ASSERT_TRUE(server.Start("explorer-notices", {"--no-tls"})) << server.GetLog();
  ASSERT_NE(Groups(), nullptr);
  // This process is client B of the server; its design tools hear the others on its loop.
  db->Database()->GetEngineDatabase()->SetRemote(true);
  ObjectQzGroup* tools = Groups()->CreateGroup(VString("Tools"), false);
  ASSERT_NE(tools, nullptr);
  VExplorer* explorer = VExplorer::Get(db->Database(), true);
  ASSERT_TRUE(explorer->Open(kExplorerPageHome));
  int refreshes = 0;
  const sLONG connection = Groups()->GetRefreshSignal().Connect([&] { ++refreshes; });
  VResourceFolderClient listener(db->Database(), db->Database(), ConnectAs(server, "Ada", "lovelace", "B loop"));
  std::unique_ptr<VQzRemoteClient> clientA = ConnectAs(server, "Administrator", "counter-admin", "A design");

  // A files Alpha in Tools and says so.
  ObjectQz* alpha = Method("Alpha");
  ASSERT_NE(alpha, nullptr);
  StoreGroup(tools->GetID(), "Tools", {{kExplorerMethod, alpha->GetID()}});
  Announce(*clientA, VStructInfo(0x60000, tools->GetID(), 0));
  for (int i = 0; i < 100 && alpha->GetParent() != tools; ++i) listener.Step(100);
  EXPECT_EQ(alpha->GetParent(), tools);
  EXPECT_EQ(refreshes, 1);

  // The same notice heard again finds the stamp it knows: nothing moves and nothing is redrawn.
  // A new group A made afterwards shows when its own notice arrives, inside Tools.
  Announce(*clientA, VStructInfo(0x60000, tools->GetID(), 0));
  const sLONG shared = Container()->UniqueID(kSharedGroupType) + 40;
  ObjectQz* beta = Method("Beta");
  StoreGroup(shared, "Shared", {{kExplorerMethod, beta->GetID()}});
  VStructInfo created(0x60005, shared, 0);
  created.group_id = tools->GetID();
  Announce(*clientA, created);
  for (int i = 0; i < 100 && !Groups()->FindGroupObject(shared); ++i) listener.Step(100);
  ObjectQzGroup* group = Groups()->FindGroupObject(shared);
  ASSERT_NE(group, nullptr) << server.GetLog();
  EXPECT_EQ(group->GetNameText().ToUTF8(), "Shared");
  EXPECT_EQ(group->GetParent(), tools);
  EXPECT_EQ(beta->GetParent(), group);
  EXPECT_EQ(alpha->GetParent(), tools);
  EXPECT_EQ(refreshes, 2);
  // The home page lists it.
  ASSERT_TRUE(explorer->SelectObject(group));
  EXPECT_EQ(explorer->GetSelectedObject(), group);

  Groups()->GetRefreshSignal().Disconnect(connection);
  clientA.reset();
  EXPECT_EQ(server.Stop(), 0) << server.GetLog();
}

std::string gLockServer;
// As a client of the server does: the locks of the database asked on a connection of their own.
VQzUserLockManager* ServerLocks(VQzDatabase* database) {
  auto client = std::make_unique<VQzRemoteClient>();
  std::string error;
  const QzLoginSecret digest("counter-admin");
  EXPECT_EQ(client->Open(gLockServer, "", "Administrator", digest, "B locks", error), 0) << error;
  return new VQzUserLockManager_proxy(database, std::move(client));
}

// The server's locks for the database while it lives: a test that stops early leaves none behind.
class StServerLocks {
 public:
  explicit StServerLocks(VQzDatabase* database) : fDatabase(database) {
    SetUserLockManagerFactory(&ServerLocks);
    UnregisterUserLockManager(database);  // made from here on by the factory, on the server
  }
  ~StServerLocks() {
    VExplorer::ForgetAll();
    UnregisterUserLockManager(fDatabase);
    SetUserLockManagerFactory(nullptr);
  }
  StServerLocks(const StServerLocks&) = delete;
  StServerLocks& operator=(const StServerLocks&) = delete;

 private:
  VQzDatabase* fDatabase;
};

TEST_F(StructureNotices, ACommentAnotherClientHoldsShowsReadOnly) {
  ServerProcess server;
  ASSERT_TRUE(server.Start("explorer-comment-locks", {"--no-tls"})) << server.GetLog();
  gLockServer = server.GetAddress(false);
  std::unique_ptr<VQzRemoteClient> clientA = ConnectAs(server, "Administrator", "counter-admin", "A locks");
  auto locks = std::make_unique<StServerLocks>(db->Database());
  ObjectQz* beta = Method("Beta");
  ASSERT_NE(beta, nullptr);
  // Client A edits Beta's comment: the server holds its lock for A.
  auto holder = VRefPtr<VQzUserLockManager_proxy>::Adopt(new VQzUserLockManager_proxy(nullptr, clientA.get()));
  VQzUserLock* held = holder->LockMethodComment(beta->GetID(), VString("Beta"), 0, nullptr, nullptr);
  ASSERT_NE(held, nullptr);

  VExplorer* explorer = VExplorer::Get(db->Database(), true);
  ASSERT_TRUE(explorer->Open(kExplorerPageMethods));
  ASSERT_TRUE(explorer->SelectObject(beta));
  explorer->UpdateCommentPane();
  ASSERT_NE(explorer->GetShownComment(), nullptr);
  EXPECT_TRUE(explorer->GetShownComment()->IsReadOnly());
  EXPECT_FALSE(explorer->GetDialog()->IsObjectEnabled(VString("explo_comment"), false));
  // A let go: B may write it.
  held->Release();
  explorer->UpdateCommentPane();
  ASSERT_NE(explorer->GetShownComment(), nullptr);
  EXPECT_FALSE(explorer->GetShownComment()->IsReadOnly());
  locks.reset();
  holder = nullptr;
  clientA.reset();
  EXPECT_EQ(server.Stop(), 0) << server.GetLog();
}

TEST_F(StructureNotices, OnlyStructureBagsAreApplied) {
  VValueBag other;
  other.SetString(VString("kind"), VString(kQzMessage_ResourcesFolderChanged));
  EXPECT_FALSE(ApplyStructureNotice(db->Database(), other));
  EXPECT_FALSE(ApplyStructureNotice(db->Database(), VValueBag()));
  // A standalone database ignores what would come from a server.
  EXPECT_TRUE(ApplyStructureNotice(db->Database(), *VStructInfo(0x60000, 1, 0).ToBag()));
}

}  // namespace
