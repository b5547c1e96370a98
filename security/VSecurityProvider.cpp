#include "security/VSecurityProvider.h"

#include "security/VSecurityManager.h"

using namespace nexa;

namespace {
const VString kUserKey("user");
const VString kGroupKey("user_group");
}  // namespace

VSecurityProvider::VSecurityProvider(int part, VValueBag* bag)
    : fPart(part),
      fBag(bag),
      fGroups(VRefPtr<VItemsIndex<VGroup>>::Adopt(new VItemsIndex<VGroup>(part == 0 ? kMaxUserID + 1 : -kMaxUserID - 1))),
      fUsers(VRefPtr<VItemsIndex<VUser>>::Adopt(new VItemsIndex<VUser>(part == 0 ? 1 : -11))) {
  if (!fBag) fBag = VRefPtr<VValueBag>::Adopt(new VValueBag);
  // An empty list of elements is not kept in a bag: the index's own array stands for it until
  // the bag is written.
  if (!fBag->GetElements(kUserKey) || !fBag->GetElements(kGroupKey)) fModified = true;
  VRefPtr<VBagArray> groups = VRefPtr<VBagArray>::Adopt(fBag->RetainElements(kGroupKey));
  VRefPtr<VBagArray> users = VRefPtr<VBagArray>::Adopt(fBag->RetainElements(kUserKey));
  fGroups->Load(groups.Get());
  fUsers->Load(users.Get());
  fGroups->ClearModified();
  fUsers->ClearModified();
}

VSecurityProvider::~VSecurityProvider() = default;

bool VSecurityProvider::IsModified() const { return fModified || fGroups->IsModified() || fUsers->IsModified(); }

void VSecurityProvider::ClearModified() {
  fModified = false;
  fGroups->ClearModified();
  fUsers->ClearModified();
}

bool VSecurityProvider::Exists(sLONG id) const { return IsUserID(id) ? fUsers->Exists(id) : fGroups->Exists(id); }

void VSecurityProvider::RemoveItem(sLONG id) {
  if (IsUserID(id))
    fUsers->Remove(id);
  else
    fGroups->Remove(id);
}

bool VSecurityProvider::RemoveMemberFromAllGroups(sLONG id) {
  bool changed = false;
  fGroups->ForEach([&](VGroup* group) { changed |= group->RemoveMember(id); });
  return changed;
}

VValueBag* VSecurityProvider::SyncBag() {
  fBag->SetElements(kUserKey, &fUsers->GetBagArray());
  fBag->SetElements(kGroupKey, &fGroups->GetBagArray());
  return fBag.Get();
}

bool VSecurityProvider_Qz::CheckPassword(bool skipCheck, sLONG userID, const VString& password, bool alreadyHashed) const {
  // The check may give an older structure's user its verifier: the item changes.
  VUser* user = const_cast<VSecurityProvider_Qz*>(this)->Users().FindByID(userID);
  if (!user) return false;
  if (skipCheck) return true;
  return fManager ? fManager->CheckPasswordOf(*user, password, alreadyHashed)
                  : alreadyHashed ? user->CheckPasswordDigest(password) : user->CheckPassword(&password);
}
