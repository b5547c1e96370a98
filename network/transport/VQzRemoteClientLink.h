#pragma once
// A client's process connection as the link that remote table contexts, resource stores and the
// SQL bridge send their requests on. It does not own the client, which must outlive it.
#include "database/IQzRemoteEngine.h"
#include "network/transport/VQzRemoteClient.h"

class VQzRemoteClientLink : public IQzRemoteEngine {
 public:
  explicit VQzRemoteClientLink(VQzRemoteClient* client) : fClient(client) {}
  nexa::VError Request(nexa::sWORD id, const std::function<void(nexa::VStream*)>& write,
                       const std::function<void(nexa::VStream*)>& read, nexa::sWORD* outStatus) override {
    return fClient->Request(id, write, read, outStatus);
  }
  nexa::sLONG GetServerEngineVersion() const override { return fClient->GetServerEngineVersion(); }

 private:
  VQzRemoteClient* fClient;
};
