// What any client may send the application server before it has logged in: request frames (an id
// and a length in the server's byte order, then the body) on one connection, each read and
// answered by the server's request loop as a session does (the login, the version check, the
// client-update folder's lists and downloads, the message connection, the engine's handshake);
// every other request is refused unread. The server serves a database of one table without
// passwords, so that the login bag is read into a client (AddClient), a process login is checked
// against the database's users, and a session is asked for (StartClientSession: no language
// process runs in the fuzz program, so it answers that none could start). The connection comes
// with a new identity each run, as a greeting gives, and the run's clients leave at its end. The
// server listens nowhere.
#include <cstring>
#include <memory>

#include "database/VQzDatabase.h"
#include "fuzz/FuzzDatabase.h"
#include "fuzz/FuzzLoopback.h"
#include "fuzz/FuzzTarget.h"
#include "network/protocol/VQzConnection.h"
#include "network/server/VQzServer.h"
#include "platform/fundus/VGuessThrottle.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VUUID.h"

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
  VQzDatabase_application_impl* database = QzFuzzOpenDatabase(
      "server-requests", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<base name=\"Shop\">\n"
                         "  <table name=\"T\"><field name=\"f\" type=\"8\"/></table>\n</base>\n");
  // Its server task is a language process, which cannot start here: the start fails after taking
  // the database, and stops listening.
  gServer->Start(database);
  if (!gServer->GetServedDatabase()) std::abort();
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
    session.identity = VUUID(true);
    // A download is then answered here, as the process a session hands it to answers it.
    session.sessionStarted = true;
    for (size_t i = 0; i < frames; ++i) ReceiveClientRequest(gServer, session, 1000);
    connection->Close();
  }
  for (const VRefPtr<VQzServerUser>& client : gServer->RetainClients()) gServer->QueueClientForRemoval(client.Get());
  gServer->RemovePendingClients();
  // Each run's logins are its own: none is refused for the guesses of earlier runs.
  VGuessThrottle::Shared().Clear();
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
