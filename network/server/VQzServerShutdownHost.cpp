// What a shutdown does to the running server: its clients, its listener, the operator's view
// (headless: lines on standard output) and the program's quit.
#include <algorithm>
#include <iostream>
#include <vector>

#include "network/server/VQzServer.h"
#include "network/server/VQzServerShutdown.h"

using namespace nexa;

namespace {

class VQzServerShutdownHost : public IServerShutdownHost {
 public:
  explicit VQzServerShutdownHost(VQzServer* server) : fServer(server) {}

  sLONG GetCountedClientCount() override { return fServer->GetClientProgramCount(); }
  bool IsOnlyClient(const VUUID& user) override { return fServer->IsOnlyClientProgram(user); }
  void BroadcastServerMessage(VValueBag* bag) override { fServer->BroadcastServerMessage(bag); }
  void StopListening() override { fServer->StopListening(); }
  void StartListening() override {
    if (fServer->StartListening() == VE_OK) Log("listening again on port " + std::to_string(fServer->GetBoundPort()));
  }
  void AbortOtherClients(bool, const VUUID& user) override {
    const std::vector<VRefPtr<VQzServerUser>> clients = fServer->RetainClients();
    auto asking = std::find_if(clients.begin(), clients.end(),
                               [&](const VRefPtr<VQzServerUser>& client) { return client->GetUUID() == user; });
    const sLONG count = fServer->GetClientProgramCount();
    for (const VRefPtr<VQzServerUser>& client : clients) {
      // The asker's own helper connections stay with it: they are not other clients.
      if (client->GetUUID() == user || (asking != clients.end() && VQzServer::IsSameClientProgram(**asking, *client)))
        continue;
      VRefPtr<VValueBag> bag = VQzServerShutdown::MakeShutdownNowToUser(count);
      client->PostServerMessage(bag.Get());
      client->PushServerMessages();
    }
  }
  bool ShowShutdownProgress(sLONG8, sLONG, const VString& text) override {
    std::string line = text.ToUTF8();
    if (line != fLastText) Log(line);
    fLastText = line;
    return false;
  }
  void EndShutdownProgress(bool cancelled) override {
    fLastText.clear();
    if (cancelled) Log("cancelled");
  }
  void Quit(const VValueBag* restartOperation) override {
    VString operation;
    if (restartOperation) restartOperation->GetString(VString("which_operation"), operation);
    Log(operation.IsEmpty() ? std::string("quit") : "quit, to restart with " + operation.ToUTF8());
    fServer->SetRestartOperation(operation.IsEmpty() ? nullptr : restartOperation);
    fServer->RequestShutdown();
  }
  bool IsQuitRequested() override { return fServer->IsShutdownRequested() || fServer->IsStopping(); }

 private:
  static void Log(const std::string& text) {
    std::cout << "qzserver: shutdown: " << text << "\n";
    std::cout.flush();
  }
  VQzServer* fServer;
  std::string fLastText;
};

}  // namespace

VQzServerShutdown& VQzServer::GetShutdown() {
  std::lock_guard<std::mutex> lock(fListenLock);
  if (!fShutdown) {
    fShutdownHost = std::make_unique<VQzServerShutdownHost>(this);
    fShutdown = std::make_unique<VQzServerShutdown>(fShutdownHost.get());
  }
  return *fShutdown;
}

void VQzServer::BroadcastServerMessage(VValueBag* bag, const VQzServerUser* except) {
  for (const VRefPtr<VQzServerUser>& client : RetainClients()) {
    if (client.Get() == except) continue;
    client->PostServerMessage(bag);
    client->PushServerMessages();
  }
}
