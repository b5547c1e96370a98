// What any client may send the application server before it has logged in: request frames (an id
// and a length in the server's byte order, then the body) on one connection, each read and
// answered by the server's request loop as a session does (the login, the version check, the
// client-update folder's lists and downloads, the message connection, the engine's handshake);
// every other request is refused unread. The server serves no database and listens nowhere.
#include <cstring>
#include <memory>

#include "fuzz/FuzzLoopback.h"
#include "fuzz/FuzzTarget.h"
#include "network/protocol/VQzConnection.h"
#include "network/server/VQzServer.h"
#include "platform/fundus/VTask.h"

namespace {

VQzServer* gServer = nullptr;

// The frames the bytes hold, a cut one included: how many requests the loop reads.
size_t CountFrames(const uint8_t* data, size_t size) {
  size_t frames = 0;
  for (size_t at = 0; at < size; ++frames) {
    if (size - at < 6) return frames + 1;
    nexa::uLONG length = 0;
    std::memcpy(&length, data + at + 2, 4);
    if (length > size - at - 6) return frames + 1;
    at += 6 + length;
  }
  return frames;
}

}  // namespace

QZ_FUZZ_SETUP(server_requests) {
  QzServerSettings settings;
  settings.port = 0;
  settings.tls = false;
  settings.publish = false;
  gServer = new VQzServer(settings);
}

QZ_FUZZ_TARGET(server_requests) {
  using namespace nexa;
  if (size > 1 << 16) return 0;
  const size_t frames = CountFrames(data, size);
  QzFuzzLoopbackPeer peer(data, size);
  {
    VRefPtr<VQzConnection> connection = VRefPtr<VQzConnection>::Adopt(new VQzConnection(peer.GetEndPoint()));
    VQzClientSession session;
    session.connection = connection.Get();
    // A download is then answered here, as the process a session hands it to answers it.
    session.sessionStarted = true;
    for (size_t i = 0; i < frames; ++i) ReceiveClientRequest(gServer, session, 1000);
    connection->Close();
  }
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
