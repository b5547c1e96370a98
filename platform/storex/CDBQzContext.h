#pragma once
#include <map>
#include <mutex>
#include <optional>

#include "platform/fundus/VUUID.h"
#include "platform/storex/DBQzBag.h"

namespace nexa {

class CDBQzBase;
class CDBQzBaseContext;

// The engine context of one language process. It gives one base context per open base, and
// keeps the description of its owner that other contexts read when they meet its locks.
class CDBQzContext : public VRefCountable {
 public:
  static VRefPtr<CDBQzContext> New();

  VRefPtr<CDBQzBaseContext> RetainBaseContext(CDBQzBase* base);
  // The lock-owner description (task_id, user_name, host_name, task_name...): a copy.
  VRefPtr<DBQzBag> RetainLockOwnerDescription() const;
  void SetLockOwnerDescription(const DBQzBag* description);
  // The owner by its fields: the description (task_id, user_name, host_name, task_name,
  // is_remote_context) is made of them when one is asked for; most contexts never meet another's
  // lock. Replaces the description set before.
  struct LockOwner {
    sLONG taskID = 0;
    VString userName, hostName, taskName;
    bool remoteContext = false;
  };
  void SetLockOwner(const LockOwner& owner);
  // The owner's fields written over the description held, keeping its other keys (a client's
  // user id...); with none held, as SetLockOwner. No bag is made for a context described by fields.
  void UpdateLockOwner(const LockOwner& owner);
  // Whether a description or an owner's fields are held.
  bool HasLockOwnerDescription() const;
  bool IsRemote() const { return false; }
  // Names the context's owner in the request log.
  const VUUID& GetID() const { return fID; }

 private:
  CDBQzContext() = default;
  ~CDBQzContext() override;

  mutable std::mutex fMutex;
  std::map<CDBQzBase*, VRefPtr<CDBQzBaseContext>> fBaseContexts;
  VRefPtr<DBQzBag> fOwnerDescription;
  std::optional<LockOwner> fOwner;
  VUUID fID{true};
};

}  // namespace nexa
