#pragma once
// The link of one process to the application server whose data its remote table contexts show:
// each operation of a remote table context is an engine request on it (the ids and bodies are
// the client/server protocol's, network/protocol/QzEngineRequests.h). The network layer makes
// the links; the database layer only sends on them.
#include <functional>

#include "platform/fundus/VObject.h"

namespace nexa {
class VStream;
}

class IQzRemoteEngine : public nexa::VRefCountable {
 public:
  // Writes the body, sends, and reads the reply body when the status is 0. The answer is the
  // request's error (a refused status gives one too); outStatus the reply's status.
  virtual nexa::VError Request(nexa::sWORD id, const std::function<void(nexa::VStream*)>& write,
                               const std::function<void(nexa::VStream*)>& read, nexa::sWORD* outStatus) = 0;
  // The engine version the server announced at the handshake: a request of a later version is
  // not sent to it.
  virtual nexa::sLONG GetServerEngineVersion() const = 0;
};
