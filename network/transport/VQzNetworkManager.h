#pragma once
// What the database engine asks of the client's connection to its server: new requests on the
// client's connection, where the server is, and its version.
#include <string>

#include "network/protocol/VQzRequest.h"

class VQzRemoteClient;

class VQzNetworkManager : public nexa::VRefCountable {
 public:
  explicit VQzNetworkManager(VQzRemoteClient* client) : fClient(client) {}

  // A new request of that id (one reference), or null without a connection.
  VQzRequest* NewRequest(nexa::sWORD id);
  // Each output is optional; false without a server.
  bool GetServerAddress(std::string* outHost, nexa::sLONG* outPort, nexa::sLONG* outPortPlusOne, bool* outTLS) const;
  nexa::uLONG GetServerVersion() const;
  bool IsAvailable() const { return true; }

 private:
  VQzRemoteClient* fClient;  // not retained: the client outlives the engine's use of it
};
