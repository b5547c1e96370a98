#pragma once
// The token of a logged-in user: what a process carries as its current user and asks its rights
// of. A token belongs to the manager that made it, which caches one per user.
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VSecurityManager;

class VSecurityToken : public nexa::VRefCountable {
 public:
  VSecurityToken(nexa::sLONG userID, VSecurityManager* manager);

  nexa::sLONG GetUserID() const { return fUserID; }
  bool IsFirstUser() const { return fUserID == 0 || fUserID == 1; }
  bool IsBuiltInUser() const { return fUserID >= 0 && fUserID <= 2; }
  // Whether the password (or, `alreadyHashed`, its digest) is the user's; any with `skipCheck`.
  bool CheckPassword(bool skipCheck, const nexa::VString& password, bool alreadyHashed) const;
  // Stores the new password's digest and saves the parts; true.
  bool SetPassword(const nexa::VString& password);
  bool AcceptWithoutPassword(bool skipCheck) const { return skipCheck; }
  // User 0 and 1, and everybody while part 0 has no user, have every right; group 0 is
  // everybody; otherwise the user must be in the group.
  bool HasAccess(nexa::sLONG groupID);
  bool GetUserName(nexa::VString& out) const;
  // Rebuilds the rights at the next question (after memberships changed).
  void MarkStale() { fStale = true; }
  void Detach() { fManager = nullptr; }

 protected:
  ~VSecurityToken() override = default;

 private:
  void BuildAccessInfo();

  nexa::sLONG fUserID;
  VSecurityManager* fManager;  // not retained: the manager releases its tokens before it goes
  bool fFullAccess = false;
  bool fStale = false;
};
