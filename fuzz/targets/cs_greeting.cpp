// What a client sends first on a new connection to the server: the greeting ("CUID", a
// big-endian length, the client identity as text), as the server task reads it.
#include "fuzz/FuzzLoopback.h"
#include "fuzz/FuzzTarget.h"
#include "network/protocol/VQzConnection.h"
#include "network/transport/QzClientGreeting.h"
#include "platform/fundus/VTask.h"

QZ_FUZZ_TARGET(cs_greeting) {
  using namespace nexa;
  if (size > 4096) return 0;
  QzFuzzLoopbackPeer peer(data, size);
  {
    VRefPtr<VQzConnection> connection = VRefPtr<VQzConnection>::Adopt(new VQzConnection(peer.GetEndPoint()));
    VUUID identity;
    if (ReadClientGreeting(connection.Get(), identity) == 0 && !identity.IsNull()) {
      // What the server does with it: names the session by it.
      VString text;
      identity.GetString(text);
    }
    connection->Close();
  }
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
