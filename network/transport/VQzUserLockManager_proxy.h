#pragma once
// The design locks of a client: each question goes to the server's table (requests 86 and 87).
// A granted lock is used only once this client took in the server's messages sent before it, so
// that its copy of the object is current; after a fatal network failure nothing is sent. Locks
// are asked and given back from any task (a compilation gives its lock back from its own): one
// exchange with the server at a time.
#include <memory>

#include "platform/fundus/VCriticalSection.h"
#include "resources/VQzUserLockManager.h"

class VQzRemoteClient;

class VQzUserLockManager_proxy final : public VQzUserLockManager {
 public:
  // The client is borrowed: it outlives the manager's use of it.
  VQzUserLockManager_proxy(VQzDatabase* database, VQzRemoteClient* client);
  // A client of the manager's own, closed with it.
  VQzUserLockManager_proxy(VQzDatabase* database, std::unique_ptr<VQzRemoteClient> client);
  ~VQzUserLockManager_proxy() override;

  bool TryLock(nexa::VValueBag& request, nexa::VRefPtr<nexa::VValueBag>& outHolder, nexa::VUUID& outLockID) override;
  bool Unlock(const nexa::VUUID& lockID) override;
  bool TestLock(nexa::VValueBag& request, nexa::VRefPtr<nexa::VValueBag>& outHolder, nexa::VUUID& outLockID) override;

  static constexpr nexa::sLONG kStampWaitMs = 3000;

 private:
  bool LockOrTest(nexa::VValueBag& request, nexa::VRefPtr<nexa::VValueBag>& outHolder, nexa::VUUID& outLockID,
                  bool take);
  std::unique_ptr<VQzRemoteClient> fOwned;
  VQzRemoteClient* fClient;
  // Held by a task, not a thread: language processes are fibers of one thread, and one waiting
  // for the server inside an exchange lets the others run. A refused wait gives its lock back
  // inside the exchange (the section is recursive for its task).
  nexa::VCriticalSection fExchange;
};
