// The Resources loop between two clients of one qzserver on loopback: a file pasted into client
// A's Files page goes to the server first, A tells the server of the change, and client B (policy
// 1) hears of it, brings its copy up to date from the server's cache and announces it, which
// rebuilds a Files page.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "database/VQzDatabase.h"
#include "design/deploy/ResourceFolderNotifications.h"
#include "design/deploy/ResourceFolderSettings.h"
#include "design/deploy/tests/DeployClientFolders.h"
#include "design/toolbox/ToolKitResourceUpdater.h"
#include "design/toolbox/tests/ResourcesPageSession.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "lists/VTree.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "plugins/host/PluginHostCallbacks.h"
#include "network/server/tests/ServerProcess.h"
#include "network/protocol/QzChangeNotices.h"
#include "network/protocol/QzServiceRequestIDs.h"
#include "network/transport/VQzRemoteClient.h"
#include "platform/fundus/VTask.h"
#include "platform/fenestra/VScrap.h"
#include "runtime/StandardFolder.h"
#include "security/VSecurityItem.h"
#include "ui/dialogs/VFormObject_Chooser.h"
#include "ui/dialogs/VQzDialog.h"
#include "ui/dialogs/tests/DialogSessionTest.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

std::unique_ptr<VQzRemoteClient> Connect(const ServerProcess& server, const char* task) {
  auto client = std::make_unique<VQzRemoteClient>();
  std::string error;
  const QzLoginSecret digest("lovelace");
  EXPECT_EQ(client->Open(server.GetAddress(false), "", "Ada", digest, task, error), 0) << error;
  return client;
}

// The folder archive of the legacy toolbox expands the server's cache; its blocks are expanded by
// the host, as in the program.
oldbox::VToolboxInitRecord LoopToolboxInit() {
  oldbox::VToolboxInitRecord init;
  init.callbackEntry = EngineCallbackEntry;
  return init;
}

class LoopToolbox {
 public:
  LoopToolbox() : fEngine(LoopToolboxInit(), nullptr) { oldbox::VMemoryMgr::Install(&fManager); }
  ~LoopToolbox() { oldbox::VMemoryMgr::Install(nullptr); }

 private:
  oldbox::VMemoryMgr_Mac fManager;
  oldbox::VEngine fEngine;
};

class ResourcesLoop : public ResourcesPageSession {
 protected:
  // The server's Resources folder, and this client's copy, made empty.
  fs::path MakeFolders(const ServerProcess& server) {
    const fs::path served = server.GetFolder() / "Resources";
    fs::create_directories(served);
    fs::create_directories(fs::path(db->Folder()) / "Resources");
    return served;
  }
  // Another client tells the server that it added the file.
  static void TellAdded(VQzRemoteClient& other, const char* name) {
    VResourceFolderChangeNotification notice(VResourceFolderChangeNotification::kAdded, VString(name));
    other.Request(kQzRequest_ResourcesFolderChange, [&](VStream* out) { notice.WriteToStream(out); }, nullptr, nullptr);
  }
  LoopToolbox toolbox;
};

}  // namespace

TEST_F(ResourcesLoop, APasteOnOneClientReachesTheServerAndTheOtherClient) {
  ServerProcess server;
  ASSERT_TRUE(server.Start("resources-loop", {"--no-tls"})) << server.GetLog();
  const fs::path served = server.GetFolder() / "Resources";
  fs::create_directories(served);
  std::ofstream(served / "ReadMe.txt") << "served";

  // Client A: this process's database, its Files page open, a client of the server.
  fs::create_directories(fs::path(db->Folder()) / "Resources");
  std::unique_ptr<VQzRemoteClient> pageLink = Connect(server, "A page");
  SetResourceClientOverride(1);
  SetResourceServerLinkProvider([&] { return ResourceServerLink{pageLink.get(), pageLink->GetProcessConnection()}; });
  VResourceFolderClient clientA(db->Database(), db->Database(), Connect(server, "A loop"));
  ASSERT_NE(OpenToolboxPage(9, nullptr), nullptr);
  ToolKitResourceUpdater* page = ToolKitResourceUpdater::GetResourcesPage();
  ASSERT_TRUE(page && page->IsRemote());

  // Client B: its copy of the folder elsewhere, mirrored once as at its connection.
  const fs::path folderB = fs::path(db->Folder()) / "Client B";
  fs::create_directories(folderB / "Resources");
  DeployClientFolders localB(folderB);
  auto* keyB = reinterpret_cast<VQzDatabase*>(&localB);  // the signals of B, apart from A's
  VResourceFolderClient clientB(keyB, &localB, Connect(server, "B loop"));
  int rebuilds = 0;
  GetResourceFolderSignal(keyB, VString("res_folder_updated"))
      ->Connect(&rebuilds, nullptr, [&](VQzDatabase*, VRefPtr<VValueBag>) { ++rebuilds; });
  GetResourceFolderSignal(keyB, VString("res_folder_forcesync"))->Trigger(keyB, VRefPtr<VValueBag>::Adopt(new VValueBag()));
  for (int i = 0; i < 50 && rebuilds == 0; ++i) clientB.Step(100);
  ASSERT_EQ(rebuilds, 1) << server.GetLog();
  EXPECT_TRUE(fs::exists(folderB / "Resources" / "ReadMe.txt"));

  // A pastes a PNG whose URI another program put on the clipboard.
  const fs::path png = fs::path(db->Folder()) / "outside" / "pasted logo.png";
  fs::create_directories(png.parent_path());
  const std::string bytes("\x89PNG\r\n\x1a\n not really a picture", 29);
  std::ofstream(png, std::ios::binary) << bytes;
  auto clipboard = VRefPtr<VScrap>::Adopt(new VPrivateScrap());
  const std::string uris = MakeFileURIList({png.string()});
  clipboard->PutData(VScrapKindManager::Get()->GetCode(VString(kResourceScrapURIList)), uris.data(), uris.size());
  ASSERT_EQ(page->PasteFromScrap(clipboard.Get()), 1) << ErrorCode(page->GetLastError());
  // The server has it, and so has A's own copy.
  EXPECT_TRUE(fs::is_regular_file(served / "pasted logo.png"));
  EXPECT_TRUE(fs::is_regular_file(fs::path(db->Folder()) / "Resources" / "pasted logo.png"));

  // B hears of it, updates its copy and announces it.
  for (int i = 0; i < 100 && rebuilds < 2; ++i) clientB.Step(100);
  EXPECT_EQ(rebuilds, 2);
  EXPECT_EQ(clientB.GetLastUpdateResult(), VE_OK);
  std::ifstream copied(folderB / "Resources" / "pasted logo.png", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), std::istreambuf_iterator<char>()), bytes);
  // A, the sender, is not told of its own change.
  clientA.Step(200);
  EXPECT_EQ(clientA.CountUpdates(), 0);
  pageLink.reset();
  EXPECT_EQ(server.Stop(), 0) << server.GetLog();
}

// The database's Resources loop, as the program starts it when it connects, follows the server
// from the run loop: another client's notice brings the copy up to date and an open Files page
// rebuilds with the new file.
TEST_F(ResourcesLoop, AnOpenPageFollowsTheServersNotices) {
  ServerProcess server;
  ASSERT_TRUE(server.Start("resources-idle", {"--no-tls"})) << server.GetLog();
  const fs::path served = server.GetFolder() / "Resources";
  fs::create_directories(served);
  fs::create_directories(fs::path(db->Folder()) / "Resources");
  SetResourceClientOverride(1);
  std::unique_ptr<VResourceFolderClient> loop = StartResourceFolderClient(db->Database(), Connect(server, "loop"), 50);
  ASSERT_TRUE(loop);
  ASSERT_EQ(VResourceFolderClient::Get(db->Database()), loop.get());
  ASSERT_NE(OpenToolboxPage(9, nullptr), nullptr);
  ToolKitResourceUpdater* page = ToolKitResourceUpdater::GetResourcesPage();
  ASSERT_TRUE(page);
  VResourceFolderClient& client = *loop;
  // Another client changed the server's folder and says so.
  std::ofstream(served / "new.txt") << "new";
  std::unique_ptr<VQzRemoteClient> other = Connect(server, "other");
  VResourceFolderChangeNotification notice(VResourceFolderChangeNotification::kAdded, VString("new.txt"));
  sWORD status = -1;
  other->Request(kQzRequest_ResourcesFolderChange, [&](VStream* out) { notice.WriteToStream(out); }, nullptr, &status);
  EXPECT_EQ(status, 0);
  // The run loop: the task's messages, among them the loop's Steps.
  for (int i = 0; i < 200 && (client.CountUpdates() == 0 || client.IsUpdating()); ++i) {
    VTask::GetCurrent()->ExecuteMessages();
    VTask::Sleep(50);
  }
  for (int i = 0; i < 10; ++i) VTask::GetCurrent()->ExecuteMessages();
  EXPECT_EQ(client.CountUpdates(), 1);
  EXPECT_TRUE(fs::is_regular_file(fs::path(db->Folder()) / "Resources" / "new.txt"));
  VRefPtr<VTree> files = VRefPtr<VTree>::Adopt(page->RetainFileListOfFolderItem(page->GetRootItem()));
  ASSERT_TRUE(files);
  ASSERT_EQ(files->GetItemCount(), 1);
  EXPECT_EQ(files->GetItemAt(1)->GetTextRef().ToUTF8(), "new.txt");
  other.reset();
  CloseToolboxWindow();
  EXPECT_EQ(VResourceFolderClient::Get(db->Database()), loop.get()) << "the loop outlives the page";
  loop.reset();
  EXPECT_EQ(VResourceFolderClient::Get(db->Database()), nullptr);
  EXPECT_EQ(server.Stop(), 0) << server.GetLog();
}

// With "update_resources_folder" 0 the server's notices are dropped: the copy stays as it was.
TEST_F(ResourcesLoop, PolicyZeroLeavesTheCopyAlone) {
  ServerProcess server;
  ASSERT_TRUE(server.Start("resources-policy", {"--no-tls"})) << server.GetLog();
  const fs::path served = MakeFolders(server);
  // Where the conversion of an old database stores it.
  db->Database()->GetPreferences()->SetLongPref(kResourceFolderUpdatePath, kResourceFolderUpdateName, 0);
  SetResourceClientOverride(1);
  std::unique_ptr<VResourceFolderClient> loop = StartResourceFolderClient(db->Database(), Connect(server, "loop"), 50);
  ASSERT_TRUE(loop);
  EXPECT_EQ(loop->GetManager().GetUpdatePolicy(), 0);
  std::ofstream(served / "new.txt") << "new";
  std::unique_ptr<VQzRemoteClient> other = Connect(server, "other");
  TellAdded(*other, "new.txt");
  for (int i = 0; i < 20; ++i) {
    VTask::GetCurrent()->ExecuteMessages();
    VTask::Sleep(50);
  }
  EXPECT_EQ(loop->CountUpdates(), 0);
  EXPECT_EQ(loop->GetManager().GetPendingChanges(), 0) << "dropped";
  EXPECT_FALSE(fs::exists(fs::path(db->Folder()) / "Resources" / "new.txt"));
  other.reset();
  loop.reset();
  EXPECT_EQ(server.Stop(), 0) << server.GetLog();
}

// A server gone away: the update's attempts fail, but each Step returns at once, the next
// attempt left for a later Step, so the task that steps the loop is never held.
TEST_F(ResourcesLoop, AnUpdateThatCannotReachTheServerNeverHoldsAStep) {
  ServerProcess server;
  ASSERT_TRUE(server.Start("resources-gone", {"--no-tls"})) << server.GetLog();
  fs::create_directories(fs::path(db->Folder()) / "Resources");
  VResourceFolderClient loop(db->Database(), db->Database(), Connect(server, "loop"));
  EXPECT_EQ(server.Stop(), 0) << server.GetLog();
  GetResourceFolderSignal(db->Database(), VString("res_folder_forcesync"))
      ->Trigger(db->Database(), VRefPtr<VValueBag>::Adopt(new VValueBag()));
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    loop.Step(0);
    // The retries of the update take 15 s in all; a Step makes at most one attempt.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << i;
  }
  EXPECT_EQ(loop.CountUpdates(), 1);
  EXPECT_TRUE(loop.IsUpdating()) << "waiting for the next attempt";
  EXPECT_NE(loop.GetLastUpdateResult(), VE_OK);
  // A change made here that the server cannot be told of is said.
  testing::internal::CaptureStderr();
  loop.GetManager().NotifyChange(false);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("the server was not told"), std::string::npos);
}

// With "update_resources_folder" 2 the loop asks through "doconfirm": No drops what is pending,
// Yes brings the copy up to date.
TEST_F(ResourcesLoop, PolicyTwoAsksThroughItsWindowAndFollowsTheAnswer) {
  ServerProcess server;
  ASSERT_TRUE(server.Start("resources-ask", {"--no-tls"})) << server.GetLog();
  const fs::path served = MakeFolders(server);
  db->Database()->GetPreferences()->SetLongPref(kResourceFolderUpdatePath, kResourceFolderUpdateName, 2);
  std::unique_ptr<VResourceFolderClient> loop = StartResourceFolderClient(db->Database(), Connect(server, "loop"), 1000000);
  ASSERT_TRUE(loop);
  ResourceUpdateQuestion* question = InstallResourceUpdateQuestion(*loop);
  std::unique_ptr<VQzRemoteClient> other = Connect(server, "other");
  auto announce = [&](const char* name) {
    std::ofstream(served / name) << name;
    TellAdded(*other, name);
    for (int i = 0; i < 100 && !question->GetDialog(); ++i) loop->Step(50);
  };
  announce("first.txt");
  VQzDialog* dialog = question->GetDialog();
  ASSERT_TRUE(dialog) << "asked";
  VString text;
  dialog->GetTextVariable(VString("mess0"), text);
  EXPECT_FALSE(text.IsEmpty());
  dialog->GetObjectTitle(VString("bOk"), false, text);
  EXPECT_EQ(text.ToUTF8(), "Yes");
  for (int i = 0; i < 5; ++i) loop->Step(20);
  EXPECT_EQ(question->GetDialog(), dialog) << "one question at a time";
  dialog->Cancel();
  dialog->Close();
  EXPECT_EQ(question->GetDialog(), nullptr);
  EXPECT_EQ(loop->GetManager().GetPendingChanges(), 0) << "No drops them";
  for (int i = 0; i < 5; ++i) loop->Step(20);
  EXPECT_EQ(loop->CountUpdates(), 0);

  announce("second.txt");
  dialog = question->GetDialog();
  ASSERT_TRUE(dialog) << "asked again for a new change";
  dialog->Accept();
  dialog->Close();
  for (int i = 0; i < 100 && (loop->CountUpdates() == 0 || loop->IsUpdating()); ++i) loop->Step(50);
  EXPECT_EQ(loop->CountUpdates(), 1);
  EXPECT_EQ(loop->GetLastUpdateResult(), VE_OK);
  EXPECT_TRUE(fs::is_regular_file(fs::path(db->Folder()) / "Resources" / "second.txt"));
  other.reset();
  loop.reset();
  EXPECT_EQ(server.Stop(), 0) << server.GetLog();
}

// The server made the change but this copy could not (a file is where the folder would go): the
// other clients are told all the same, and the failure is this copy's own.
TEST_F(ResourcesLoop, AChangeTheServerMadeIsToldEvenWhenThisCopyCannotFollow) {
  ServerProcess server;
  ASSERT_TRUE(server.Start("resources-half", {"--no-tls"})) << server.GetLog();
  const fs::path served = MakeFolders(server);
  std::ofstream(fs::path(db->Folder()) / "Resources" / "New") << "a file in the way";
  std::unique_ptr<VQzRemoteClient> pageLink = Connect(server, "A page");
  SetResourceClientOverride(1);
  SetResourceServerLinkProvider([&] { return ResourceServerLink{pageLink.get(), pageLink->GetProcessConnection()}; });
  VResourceFolderClient clientA(db->Database(), db->Database(), Connect(server, "A loop"));
  const fs::path folderB = fs::path(db->Folder()) / "Client B";
  fs::create_directories(folderB / "Resources");
  DeployClientFolders localB(folderB);
  auto* keyB = reinterpret_cast<VQzDatabase*>(&localB);
  VResourceFolderClient clientB(keyB, &localB, Connect(server, "B loop"));
  clientB.GetManager().SetUpdatePolicy(2);  // asked, but nobody to ask: the notices stay pending
  ASSERT_NE(OpenToolboxPage(9, nullptr), nullptr);
  ToolKitResourceUpdater* page = ToolKitResourceUpdater::GetResourcesPage();
  ASSERT_TRUE(page && page->IsRemote());
  testing::internal::CaptureStderr();
  EXPECT_EQ(page->CreateResourceFolder(page->GetRootItem(), VString("New")), kResourceLocalFailure);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fs::is_directory(served / "New"));
  EXPECT_NE(said.find("the server made the change, this copy could not"), std::string::npos) << said;
  for (int i = 0; i < 50 && clientB.GetManager().GetPendingChanges() == 0; ++i) clientB.Step(100);
  EXPECT_GT(clientB.GetManager().GetPendingChanges(), 0) << "B was told";
  pageLink.reset();
  EXPECT_EQ(server.Stop(), 0) << server.GetLog();
}

// The quit closes the loop from its own task while the task that steps it is inside a Step (here
// held in a receiver of the server's notice): the close waits for that Step to end before the
// loop's connection and manager go, and a Step still queued then does nothing.
TEST_F(ResourcesLoop, ClosingFromAnotherTaskWaitsForTheStepUnderWay) {
  ServerProcess server;
  ASSERT_TRUE(server.Start("resources-quit", {"--no-tls"})) << server.GetLog();
  MakeFolders(server);
  db->Database()->GetPreferences()->SetLongPref(kResourceFolderUpdatePath, kResourceFolderUpdateName, 0);
  std::unique_ptr<VResourceFolderClient> loop = StartResourceFolderClient(db->Database(), Connect(server, "loop"), 20);
  ASSERT_TRUE(loop);
  std::atomic<bool> inStep{false}, closing{false}, closed{false};
  int held = 0;
  GetResourceFolderSignal(db->Database(), VString("res_folder_change"))
      ->Connect(&held, nullptr, [&](VQzDatabase*, VRefPtr<VValueBag>) {
        if (held++ > 0) return;
        inStep = true;
        for (int i = 0; i < 2000 && !closing; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Long enough for a close that does not wait to have freed what this Step goes on with.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(closed) << "the loop closed under its own Step";
      });
  std::thread quit([&] {
    for (int i = 0; i < 2000 && !inStep; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    closing = true;
    loop.reset();
    closed = true;
  });
  std::unique_ptr<VQzRemoteClient> other = Connect(server, "other");
  TellAdded(*other, "new.txt");
  for (int i = 0; i < 2000 && !closed; ++i) {
    VTask::GetCurrent()->ExecuteMessages();
    VTask::Sleep(5);
  }
  quit.join();
  EXPECT_TRUE(inStep) << "the notice reached the loop";
  EXPECT_TRUE(closed);
  for (int i = 0; i < 10; ++i) VTask::GetCurrent()->ExecuteMessages();
  EXPECT_EQ(VResourceFolderClient::Get(db->Database()), nullptr);
  GetResourceFolderSignal(db->Database(), VString("res_folder_change"))->Disconnect(&held);
  other.reset();
  EXPECT_EQ(server.Stop(), 0) << server.GetLog();
}

// Bytes pasted on a client's Files page (a picture, not a file) go to the server first, as a
// file does; without the server nothing is written here either.
TEST_F(ResourcesLoop, PastedBytesGoToTheServerFirst) {
  ServerProcess server;
  ASSERT_TRUE(server.Start("resources-bytes", {"--no-tls"})) << server.GetLog();
  const fs::path served = MakeFolders(server);
  const fs::path local = fs::path(db->Folder()) / "Resources";
  SetResourceClientOverride(1);
  SetResourceServerLinkProvider([] { return ResourceServerLink{}; });
  const std::vector<char> bytes = {'\x89', 'P', 'N', 'G', '\r', '\n'};
  EXPECT_NE(WriteBlobIntoResources(db->Database(), bytes, VString("alone.png"), "", nullptr), VE_OK);
  EXPECT_FALSE(fs::exists(local / "alone.png"));
  std::unique_ptr<VQzRemoteClient> link = Connect(server, "page");
  SetResourceServerLinkProvider([&] { return ResourceServerLink{link.get(), link->GetProcessConnection()}; });
  ASSERT_EQ(WriteBlobIntoResources(db->Database(), bytes, VString("pasted.png"), "", nullptr), VE_OK);
  for (const fs::path& folder : {served, local}) {
    std::ifstream in(folder / "pasted.png", std::ios::binary);
    EXPECT_EQ(std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), bytes) << folder;
  }
  link.reset();
  EXPECT_EQ(server.Stop(), 0) << server.GetLog();
}
