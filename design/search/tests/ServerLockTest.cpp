// A replacement run on a client of a real qzserver on loopback: the design locks are the
// server's, and a method another client holds keeps its lines while the others are replaced.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VQzDatabase.h"
#include "design/MethodText.h"
#include "design/search/VSREngine.h"
#include "design/search/VSRParams.h"
#include "forms/VFormList.h"
#include "language/interpreter/VQzTokens.h"
#include "network/server/tests/ServerProcess.h"
#include "network/transport/VQzRemoteClient.h"
#include "network/transport/VQzUserLockManager_proxy.h"
#include "resources/VQzUserLockManager.h"
#include "security/VSecurityItem.h"
#include "ui/VMenuList.h"

using namespace nexa;

namespace {

std::string gAddress;
const char* const kAdministratorPassword = "counter-admin";

std::unique_ptr<VQzRemoteClient> Connect(const char* task) {
  auto client = std::make_unique<VQzRemoteClient>();
  std::string error;
  const QzLoginSecret digest(kAdministratorPassword);
  EXPECT_EQ(client->Open(gAddress, "", "Administrator", digest, task, error), 0) << error;
  return client;
}

// As a client of the server does: the locks of the database asked on a connection of their own.
VQzUserLockManager* ServerLocks(VQzDatabase* database) {
  return new VQzUserLockManager_proxy(database, Connect("Design locks"));
}

std::string MethodText(VQzDatabase* database, const char* name) {
  VString text;
  VRefPtr<VQzTokens> tokens = database->LoadMethodTokens(database->FindProjectMethod(VString(name)), nullptr);
  if (tokens) GetTokensText(*tokens, 0, text);
  return text.ToUTF8();
}

// The factory installed for a scope: a test that stops early leaves none that reaches its server.
class StUserLockManagerFactory {
 public:
  explicit StUserLockManagerFactory(UserLockManagerFactory factory) { SetUserLockManagerFactory(factory); }
  ~StUserLockManagerFactory() { SetUserLockManagerFactory(nullptr); }
  StUserLockManagerFactory(const StUserLockManagerFactory&) = delete;
  StUserLockManagerFactory& operator=(const StUserLockManagerFactory&) = delete;
};

TEST(SearchOnAServer, AMethodAnotherClientHoldsKeepsEveryMethodAsItIs) {
  ServerProcess server;
  ASSERT_TRUE(server.Start("search-locks", {"--no-tls"})) << server.GetLog();
  gAddress = server.GetAddress(false);
  InstallFormListServices();
  InstallMenuServices();
  StUserLockManagerFactory factory(&ServerLocks);
  {
    DatabaseCommandRunner runner(R"(<base name="Locks" uuid="5A1E0C0DE0000000000000000000E112">
      <table name="T"><field name="a" type="10" limiting_length="10"/></table></base>)",
                                 {{"methods/M.txt", "vName:=1"}, {"methods/N.txt", "vName:=2"}});
    ASSERT_TRUE(runner.IsOpen()) << runner.Problems();
    auto* database = reinterpret_cast<VQzDatabase*>(runner.Database());
    UnregisterUserLockManager(database);  // made from here on by the factory
    // The other developer edits M: the server holds its lock for that client.
    std::unique_ptr<VQzRemoteClient> other = Connect("Editor");
    auto holder = VRefPtr<VQzUserLockManager_proxy>::Adopt(new VQzUserLockManager_proxy(nullptr, other.get()));
    VQzUserLock* held = holder->LockMethod(database->FindProjectMethod(VString("M")), VString("M"), nullptr, 0, nullptr,
                                           nullptr);
    ASSERT_TRUE(held);

    auto params = VRefPtr<VSRParams>::Adopt(new VSRParams());
    params->fSearchType = kSRTypeVariable;
    params->fOperator = kSROperatorIs;
    params->fText = VString("vName");
    params->fReplacementText = VString("vLabel");
    params->SetFlag(kSRVariables, true);
    VSREngine engine(database, params.Get(), nullptr);
    ASSERT_TRUE(engine.RunToEnd(nullptr));
    ASSERT_EQ(engine.GetOccurrenceCount(), 2);
    engine.StartReplacing(nullptr);
    while (engine.GetPhase() == kSRPhaseReplacing) engine.ReplaceNext();
    EXPECT_EQ(MethodText(database, "M"), "vName:=1");
    EXPECT_EQ(MethodText(database, "N"), "vName:=2");
    EXPECT_EQ(engine.GetStatusText().ToUTF8(), "Nothing Replaced: an object to change is held elsewhere.");
    for (const auto& result : engine.GetAllResults()) EXPECT_FALSE(result->IsReplaced());
    // Let go, both methods are replaced in the next run.
    held->Release();
    engine.StartReplacing(nullptr);
    while (engine.GetPhase() == kSRPhaseReplacing) engine.ReplaceNext();
    EXPECT_EQ(MethodText(database, "M"), "vLabel:=1");
    EXPECT_EQ(MethodText(database, "N"), "vLabel:=2");
    UnregisterUserLockManager(database);
  }
}

}  // namespace
