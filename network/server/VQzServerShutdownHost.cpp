// What a shutdown does to the running server: its clients, its listener, the operator's view
// (headless: lines on standard output) and the program's quit.
#include <iostream>

#include "network/server/VQzServer.h"
#include "network/server/VQzServerShutdown.h"

using namespace nexa;

namespace {

class VQzServerShutdownHost : public IServerShutdownHost {
 public:
  explicit VQzServerShutdownHost(VQzServer* server) : fServer(server) {}

  sLONG GetCountedClientCount() override { return fServer->GetClientCount(); }
  bool IsOnlyClient(const VUUID& user) override { return fServer->IsOnlyClientProgram(user); }
  void BroadcastServerMessage(VValueBag* bag) override { fServer->BroadcastServerMessage(bag); }
  void StopListening() override { fServer->StopListening(); }
  void StartListening() override {
    if (fServer->StartListening() == VE_OK) Log("listening again on port " + std::to_string(fServer->GetBoundPort()));
  }
  void AbortOtherClients(bool, const VUUID& user) override {
    for (const VRefPtr<VQzServerUser>& client : fServer->RetainClients()) {
      if (client->GetUUID() == user) continue;
      VRefPtr<VValueBag> bag = VQzServerShutdown::MakeShutdownNowToUser(fServer->GetClientCount());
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
