// Design locks of the served database for its clients (86 lock or test, 87 unlock), on the
// database's local table. Each connection keeps the ids granted on it; they are freed when it
// ends, so a client that dies never leaves an object locked.
#include "network/protocol/QzRequestIDs.h"
#include "network/protocol/QzServiceRequestIDs.h"
#include "network/protocol/VQzRequest.h"
#include "network/server/QzServerServices.h"
#include "network/server/VQzServer.h"
#include "platform/fundus/VStream.h"
#include "resources/VQzUserLockManager.h"

using namespace nexa;

namespace {

VQzUserLockManager* ServedLockManager(VQzServer* server) {
  VQzDatabase* database = server ? server->GetServedDatabase() : nullptr;
  return database ? GetUserLockManager(database) : nullptr;
}

// Reply statuses of 86's body: granted, refused by a holder, refused for another reason.
constexpr sLONG kLockGranted = 0, kLockHeld = -1, kLockRefused = 1;

void LockOrTest(VQzRequestReply& request, VQzClientSession& session) {
  VQzUserLockManager* manager = ServedLockManager(request.GetServer());
  VStream* in = request.GetRequestStream();
  const uBYTE take = in->GetByte();
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
  if (!manager || in->GetLastError() != VE_OK || bag->ReadFromStream(in) != VE_OK) {
    request.SetReplyStatus(kQzReply_Unknown);
    return;
  }
  VRefPtr<VValueBag> holder;
  VUUID lockID;
  const bool ok = take ? manager->TryLock(*bag, holder, lockID) : manager->TestLock(*bag, holder, lockID);
  if (ok && take) session.lockIDs.insert(lockID);
  request.SetReplyStatus(0);
  VStream* out = request.GetReplyStream();
  out->PutLong(ok ? kLockGranted : holder ? kLockHeld : kLockRefused);
  out->PutValue(ok && take ? lockID : VUUID());
  if (!ok && holder) holder->WriteToStream(out);
  out->PutLong(sLONG(session.client ? session.client->GetMessageStamp() : 0));
}

void Unlock(VQzRequestReply& request, VQzClientSession& session) {
  VQzUserLockManager* manager = ServedLockManager(request.GetServer());
  VUUID lockID;
  if (!manager || request.GetRequestStream()->GetValue(lockID) != VE_OK) {
    request.SetReplyStatus(kQzReply_Unknown);
    return;
  }
  session.lockIDs.erase(lockID);
  const bool freed = manager->Unlock(lockID);
  request.SetReplyStatus(0);
  request.GetReplyStream()->PutLong(freed ? 0 : 1);
}

}  // namespace

bool DispatchUserLockRequest(VQzRequestReply& request, VQzClientSession& session) {
  const sWORD id = request.GetRequestID();
  if (id != kQzRequest_UserLock && id != kQzRequest_UserUnlock) return false;
  // The design is locked only by those who may change it.
  if (!IsAdministratorSession(session)) {
    request.SetReplyStatus(kQzReply_NotAllowed);
    return true;
  }
  if (id == kQzRequest_UserLock)
    LockOrTest(request, session);
  else
    Unlock(request, session);
  return true;
}

void ReleaseSessionLocks(VQzServer* server, VQzClientSession& session) {
  if (session.lockIDs.empty()) return;
  if (VQzUserLockManager* manager = ServedLockManager(server)) manager->UnlockAll(session.lockIDs);
  session.lockIDs.clear();
}
