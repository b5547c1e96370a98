#pragma once
// One of the two parts that hold users and groups (part 0, ids above 0; part 1, ids of 0 and
// below: the part that an import of users replaces), over the part's stored bag.
#include "security/VItemsIndex.h"

class VSecurityManager;

class VSecurityProvider : public nexa::VRefCountable {
 public:
  VSecurityProvider(int part, nexa::VValueBag* bag);

  int GetPart() const { return fPart; }
  nexa::VValueBag* GetBag() const { return fBag.Get(); }
  VItemsIndex<VUser>& Users() { return *fUsers; }
  VItemsIndex<VGroup>& Groups() { return *fGroups; }
  const VItemsIndex<VUser>& Users() const { return *fUsers; }
  const VItemsIndex<VGroup>& Groups() const { return *fGroups; }

  virtual bool IsModified() const;
  virtual void SetModified() { fModified = true; }
  void ClearModified();
  virtual bool IsAvailable() const = 0;
  // Whether the password is the user's; with `skipCheck` any existing user passes.
  virtual bool CheckPassword(bool skipCheck, nexa::sLONG userID, const nexa::VString& password,
                             bool alreadyHashed) const = 0;

  // Groups beyond 15000 either way, users within.
  bool Exists(nexa::sLONG id) const;
  void RemoveItem(nexa::sLONG id);
  // Takes the id out of the members of every group; whether any group changed.
  bool RemoveMemberFromAllGroups(nexa::sLONG id);
  // Puts the indexes' arrays into the bag before it is written.
  nexa::VValueBag* SyncBag();

 protected:
  ~VSecurityProvider() override;

 private:
  int fPart;
  nexa::VRefPtr<nexa::VValueBag> fBag;
  nexa::VRefPtr<VItemsIndex<VGroup>> fGroups;
  nexa::VRefPtr<VItemsIndex<VUser>> fUsers;
  bool fModified = false;
};

class VSecurityProvider_Qz final : public VSecurityProvider {
 public:
  VSecurityProvider_Qz(VSecurityManager* manager, int part, nexa::VValueBag* bag)
      : VSecurityProvider(part, bag), fManager(manager) {}
  bool IsAvailable() const override { return true; }
  bool CheckPassword(bool skipCheck, nexa::sLONG userID, const nexa::VString& password,
                     bool alreadyHashed) const override;
  VSecurityManager* GetManager() const { return fManager; }

 private:
  VSecurityManager* fManager;  // not retained: the manager owns the provider
};
