#include "network/protocol/QzRequestIDs.h"

#include <atomic>

#include "network/protocol/QzEngineRequests.h"

namespace {
std::atomic<nexa::uLONG> gMaxRequestSize{kQzDefaultMaxRequestSize};
}

bool IsRequestAllowedBeforeLogin(nexa::sWORD id) {
  switch (id) {
    case 1: case 8: case 10: case 11: case 13: case 14: case 19: case 20: case 54: case 58:
    // The message connection of a client that opened its connection: it proves itself with the
    // client's token, and serves nothing but the server's messages.
    case 15:
    case kQzEngine_Handshake:
      return true;
    default:
      return false;
  }
}

nexa::uLONG GetMaxRequestSize() { return gMaxRequestSize.load(); }
void SetMaxRequestSize(nexa::uLONG bytes) { gMaxRequestSize = bytes; }
