// The served database's structure resources for the resource stores of clients: each request
// carries the store's own body (resources/CPseudoResClientServer.h) and is answered by the
// store's request handler on the server's main resource container.
#include <vector>

#include "database/VQzDatabase.h"
#include "network/protocol/QzRequestIDs.h"
#include "network/protocol/VQzRequest.h"
#include "network/server/QzServerServices.h"
#include "network/server/VQzServer.h"
#include "resources/CPseudoResClientServer.h"
#include "resources/CPseudoResDBQz.h"
#include "security/VSecurityToken.h"

using namespace nexa;

bool DispatchResourceRequest(VQzRequestReply& request, VQzClientSession& session) {
  sWORD id = request.GetRequestID();
  if (!IsResourceRequest(id)) return false;
  // The application's resources are changed only by its designers and administrators.
  if (IsResourceWriteRequest(id) && !IsAdministratorSession(session)) {
    request.SetReplyStatus(kQzReply_NotAllowed);
    return true;
  }
  VQzDatabase* database = ServedDatabase(request);
  CPseudoResManager* manager = database ? database->GetPseudoResourceManager() : nullptr;
  auto* store = manager ? dynamic_cast<CPseudoResDBQz*>(manager->GetMainContainer()) : nullptr;
  if (!store) {
    request.SetReplyStatus(kQzReply_Unknown);
    return true;
  }
  VStream* in = request.GetRequestStream();
  std::vector<uBYTE> bytes(size_t(in->GetRemaining()));
  if (!bytes.empty()) in->GetData(bytes.data(), VSize(bytes.size()));
  VResWire body(std::move(bytes)), reply;
  sWORD status = VResourceRequestHandler(store).Handle(id, body, reply);
  request.SetReplyStatus(status);
  if (status == 0 && !reply.Bytes().empty())
    request.GetReplyStream()->PutData(reply.Bytes().data(), VSize(reply.Bytes().size()));
  return true;
}
