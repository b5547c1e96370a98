#include "network/transport/VQzUserLockManager_proxy.h"

#include "network/protocol/QzServiceRequestIDs.h"
#include "network/transport/VQzRemoteClient.h"
#include "platform/fundus/VStream.h"

using namespace nexa;

VQzUserLockManager_proxy::VQzUserLockManager_proxy(VQzDatabase* database, VQzRemoteClient* client)
    : VQzUserLockManager(database), fClient(client) {}

VQzUserLockManager_proxy::VQzUserLockManager_proxy(VQzDatabase* database, std::unique_ptr<VQzRemoteClient> client)
    : VQzUserLockManager(database), fOwned(std::move(client)), fClient(fOwned.get()) {}

VQzUserLockManager_proxy::~VQzUserLockManager_proxy() = default;

bool VQzUserLockManager_proxy::TryLock(VValueBag& request, VRefPtr<VValueBag>& outHolder, VUUID& outLockID) {
  return LockOrTest(request, outHolder, outLockID, true);
}

bool VQzUserLockManager_proxy::TestLock(VValueBag& request, VRefPtr<VValueBag>& outHolder, VUUID& outLockID) {
  return LockOrTest(request, outHolder, outLockID, false);
}

bool VQzUserLockManager_proxy::LockOrTest(VValueBag& request, VRefPtr<VValueBag>& outHolder, VUUID& outLockID,
                                          bool take) {
  outHolder = nullptr;
  outLockID = VUUID();
  StCriticalSectionLocker exchange(fExchange);
  if (!fClient || fClient->HasFailed()) return false;
  sLONG status = 1;
  uLONG stamp = 0;
  VUUID lockID;
  VRefPtr<VValueBag> holder;
  sWORD replyStatus = 0;
  VError err = fClient->Request(
      kQzRequest_UserLock,
      [&](VStream* out) {
        out->PutByte(take ? 1 : 0);
        request.WriteToStream(out);
      },
      [&](VStream* in) {
        status = in->GetLong();
        if (in->GetValue(lockID) != VE_OK) {
          status = 1;
          return;
        }
        if (status == -1) {
          holder = VRefPtr<VValueBag>::Adopt(new VValueBag());
          if (holder->ReadFromStream(in) != VE_OK) holder = nullptr;
        }
        stamp = uLONG(in->GetLong());
        if (in->GetLastError() != VE_OK) status = 1;
      },
      &replyStatus);
  if (err != VE_OK || replyStatus != 0) return false;
  outHolder = holder;
  outLockID = lockID;
  if (status != 0) return false;
  if (take && !fClient->WaitForServerStamp(stamp, kStampWaitMs)) {
    Unlock(lockID);
    outLockID = VUUID();
    return false;
  }
  return true;
}

bool VQzUserLockManager_proxy::Unlock(const VUUID& lockID) {
  StCriticalSectionLocker exchange(fExchange);
  // After a fatal failure the server has ended the connection and freed its locks itself.
  if (!fClient || fClient->HasFailed()) return true;
  sLONG status = 1;
  sWORD replyStatus = 0;
  VError err = fClient->Request(
      kQzRequest_UserUnlock, [&](VStream* out) { out->PutValue(lockID); },
      [&](VStream* in) {
        status = in->GetLong();
        if (in->GetLastError() != VE_OK) status = 1;
      },
      &replyStatus);
  return err == VE_OK && replyStatus == 0 && status == 0;
}
