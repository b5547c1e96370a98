#include "security/VSecurityManager.h"

#include <functional>
#include <type_traits>

#include "app/base/taskuser.h"
#include "platform/fundus/VChecksumMD5.h"
#include "platform/fundus/VPasswordVerifier.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VTime.h"
#include "resources/QzResourceTypes.h"
#include "runtime/QzStringLists.h"
#include "security/VSecurityLegacy.h"

using namespace nexa;

namespace {

const VString kAccessGranterKey("access_granter");
const VString kSchemaGranterKey("schema_granter");
const VString kVersion("version");
const VString kDigestHA1("digest_ha1");
const VString kDigestRealm("digest_realm");
constexpr sLONG kCurrentVersion = 2;
constexpr sLONG kAccessGranterStart = 3000;
constexpr sLONG kDefaultSchemaID = 1;
constexpr sLONG kNobody = 1;

bool ReadBag(const uBYTE* bytes, size_t length, VValueBag& out) {
  VConstPtrStream stream(bytes, length);
  if (stream.OpenReading() != VE_OK) return false;
  VError err = out.ReadFromStream(&stream);
  stream.CloseReading();
  return err == VE_OK;
}

bool WriteBag(const VValueBag& bag, std::vector<uBYTE>& out) {
  VPtrStream stream;
  if (stream.OpenWriting() != VE_OK) return false;
  VError err = bag.WriteToStream(&stream);
  stream.CloseWriting();
  if (err != VE_OK) return false;
  const auto* data = static_cast<const uBYTE*>(stream.GetDataPtr());
  out.assign(data, data + stream.GetDataSize());
  return true;
}

}  // namespace

VString VSecurityManager::BuiltInUserName(sLONG id) {
  VString name;
  const bool first = id == 1;
  if (!LookupIndexedString(name, first ? 133 : 132, first ? 1 : 7) || name.IsEmpty())
    name = first ? "Designer" : "Administrator";
  return name;
}

VSecurityManager::VSecurityManager(CPseudoResContainer* storage, bool remote) : fStorage(storage), fRemote(remote) {}

VSecurityManager::~VSecurityManager() { ReleaseTokens(); }

VRefPtr<VSecurityProvider> VSecurityManager::NewProvider(int part, VValueBag* bag) {
  return VRefPtr<VSecurityProvider>::Adopt(new VSecurityProvider_Qz(this, part, bag));
}

bool VSecurityManager::HasPart(int part) const {
  switch (part) {
    case 0: case 1: return fProviders[size_t(part)] != nullptr;
    case 2: return fAccessGranters != nullptr;
    case 3: return fSchemaGranters != nullptr;
    default: return false;
  }
}

VValueBag* VSecurityManager::PartBag(int part) {
  switch (part) {
    case 0: case 1: return GetProvider(part)->SyncBag();
    case 2:
      if (!fAccessGranters) return nullptr;
      fPart2->SetElements(kAccessGranterKey, &fAccessGranters->GetBagArray());
      return fPart2.Get();
    case 3:
      if (!fSchemaGranters) return nullptr;
      fPart3->SetElements(kSchemaGranterKey, &fSchemaGranters->GetBagArray());
      return fPart3.Get();
    default: return nullptr;
  }
}

const VValueBag* VSecurityManager::GetPart(int part) { return HasPart(part) ? PartBag(part) : nullptr; }

bool VSecurityManager::CreateEmptyPart(int part) {
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
  switch (part) {
    case 0:
    case 1:
      if (part == 0) bag->SetLong(kVersion, kCurrentVersion);
      fProviders[size_t(part)] = NewProvider(part, bag.Get());
      fProviders[size_t(part)]->SetModified();
      return true;
    case 2:
      fPart2 = bag;
      fAccessGranters = VRefPtr<VItemsIndex<VSecurityGranter>>::Adopt(new VItemsIndex<VSecurityGranter>(kAccessGranterStart));
      // Written once, so that the structure holds all four parts.
      fAccessGranters->SetModified();
      return true;
    case 3:
      fPart3 = bag;
      fSchemaGranters = VRefPtr<VItemsIndex<VSchemaGranter>>::Adopt(new VItemsIndex<VSchemaGranter>(1));
      fSchemaGranters->SetModified();
      return true;
    default: return false;
  }
}

bool VSecurityManager::LoadPartFromStorage(int part) {
  if (!fStorage || part < 0 || part > 3) return false;
  std::vector<uBYTE> data;
  if (fStorage->GetResource(kResType_SecurityPart, part, data) != 0) {
    if (!IsStorageWritable() || fRemote || fComplete) return false;
    if (fStorage->WriteResource(kResType_SecurityPart, part, nullptr, 0) != 0 ||
        fStorage->GetResource(kResType_SecurityPart, part, data) != 0)
      return false;
  }
  if (data.empty()) return fComplete || !IsStorageWritable() ? false : CreateEmptyPart(part);
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
  if (!ReadBag(data.data(), data.size(), *bag)) {
    // Kept as it is: what stands in for it in memory is never written over it.
    fUnreadable |= uBYTE(1u << part);
    return false;
  }
  fUnreadable &= uBYTE(~(1u << part));
  switch (part) {
    case 2:
    case 3: {
      const VString& key = part == 2 ? kAccessGranterKey : kSchemaGranterKey;
      VRefPtr<VBagArray> array = VRefPtr<VBagArray>::Adopt(bag->RetainElements(key));
      if (part == 2) {
        fPart2 = bag;
        fAccessGranters = VRefPtr<VItemsIndex<VSecurityGranter>>::Adopt(new VItemsIndex<VSecurityGranter>(kAccessGranterStart));
        fAccessGranters->Load(array.Get());
        fAccessGranters->ClearModified();
      } else {
        fPart3 = bag;
        fSchemaGranters = VRefPtr<VItemsIndex<VSchemaGranter>>::Adopt(new VItemsIndex<VSchemaGranter>(1));
        fSchemaGranters->Load(array.Get());
        fSchemaGranters->ClearModified();
      }
      break;
    }
    default: {
      fProviders[size_t(part)] = NewProvider(part, bag.Get());
      VSecurityProvider& provider = *fProviders[size_t(part)].Get();
      const bool moved = KeepPasswordsOfPart(provider);
      provider.ClearModified();
      if (moved) provider.SetModified();
      break;
    }
  }
  fReloadMask &= uBYTE(~(1u << part));
  return true;
}

bool VSecurityManager::SavePart(int part, bool forced) {
  if (!forced && !IsStorageWritable() && !fRemote) return true;
  if (part < 0 || part > 3 || (!forced && (fUnreadable & (1u << part)))) return false;
  const VValueBag* bag = PartBag(part);
  std::vector<uBYTE> data;
  if (!bag || !WriteBag(*bag, data)) return false;
  if (!fStorage) return !fRemote;
  const bool exists = fStorage->HasResource(kResType_SecurityPart, part);
  if (!exists && (fRemote || fStorage->IsReadOnly())) return false;
  if (fStorage->WriteResource(kResType_SecurityPart, part, data.data(), data.size()) != 0) return false;
  switch (part) {
    case 0: case 1: fProviders[size_t(part)]->ClearModified(); break;
    case 2: fAccessGranters->ClearModified(); break;
    default: fSchemaGranters->ClearModified(); break;
  }
  return true;
}

bool VSecurityManager::SaveModifiedParts() {
  // The verifiers first: a user marked as having a password whose verifier is not there yet is
  // refused, never let in.
  SavePasswordStore();
  for (int part = 0; part < 2; ++part)
    if (fProviders[size_t(part)] && fProviders[size_t(part)]->IsModified()) SavePart(part, false);
  if (fAccessGranters && fAccessGranters->IsModified()) SavePart(2, false);
  if (fSchemaGranters && fSchemaGranters->IsModified()) SavePart(3, false);
  fComplete = HasPart(0) && HasPart(1) && HasPart(2) && HasPart(3);
  return fComplete;
}

void VSecurityManager::MarkPartChanged(int part) {
  if (part >= 0 && part <= 3) fReloadMask |= uBYTE(1u << part);
}

void VSecurityManager::ReloadChangedParts() {
  if (!fComplete || !HasPart(0)) return;
  for (int part = 0; part < 4 && HasPart(0); ++part)
    if (fReloadMask & (1u << part)) LoadPartFromStorage(part);
}

sLONG VSecurityManager::LoadAll() {
  LoadPartFromStorage(0);
  LoadPartFromStorage(1);
  LoadPartFromStorage(2);
  CreateEmptyPart(3);
  if (LoadPartFromStorage(3)) {
  } else {
    // Kept as made: written when the default schema goes in.
  }
  EnsureBuiltInUsers();
  if (!HasPart(2) && !fRemote) CreateEmptyPart(2);
  EnsureDefaultSchema();
  SaveModifiedParts();
  return 0;
}

bool VSecurityManager::CreateEmptyAll() {
  for (int part = 0; part < 4; ++part) CreateEmptyPart(part);
  EnsureBuiltInUsers();
  EnsureDefaultSchema();
  return true;
}

VSecurityProvider* VSecurityManager::GetProvider(int part) {
  if (part != 0 && part != 1) return nullptr;
  if (!fProviders[size_t(part)]) CreateEmptyPart(part);
  return fProviders[size_t(part)].Get();
}

sLONG VSecurityManager::GetGroupCount(int part) {
  return part == 0 || part == 1 ? sLONG(GetProvider(part)->Groups().GetCount()) : 0;
}

sLONG VSecurityManager::GetUserCount(int part) {
  return part == 0 || part == 1 ? sLONG(GetProvider(part)->Users().GetCount()) : 0;
}

void VSecurityManager::EnsureBuiltInUsers() {
  if (!HasPart(0)) {
    // Parts that were read stay as they are.
    for (int part = 0; part < 4; ++part)
      if (!HasPart(part)) CreateEmptyPart(part);
    EnsureBuiltInUsers();
    EnsureDefaultSchema();
    return;
  }
  VSecurityProvider* part0 = GetProvider(0);
  for (sLONG id : {1, 2}) {
    if (part0->Users().Exists(id)) continue;
    const VString base = BuiltInUserName(id);
    VString name = base;
    auto taken = [&](const VString& n) {
      const VUser* user = part0->Users().FindByName(n);
      return (user && user->GetID() != 0) || (HasPart(1) && fProviders[1]->Users().FindByName(n));
    };
    for (sLONG n = 1; taken(name); ++n) {
      name = base;
      name.AppendCString("_").AppendLong(n);
    }
    auto user = VRefPtr<VUser>::Adopt(new VUser(id, name));
    part0->Users().AddAndAppend(user.Get());
  }
}

void VSecurityManager::EnsureDefaultSchema() {
  if (!HasPart(3)) CreateEmptyPart(3);
  if (!fSchemaGranters->Exists(kDefaultSchemaID)) AddSchemaGranter(kDefaultSchemaID, VString("DEFAULT_SCHEMA"));
}

void VSecurityManager::EnsureAccessGranters() {
  if (!HasPart(2) && !fRemote) CreateEmptyPart(2);
}

void VSecurityManager::UpgradeToVersion2(const VValueBag* settings) {
  VValueBag* bag = GetProvider(0)->GetBag();
  sLONG version = 0;
  bag->GetLong(kVersion, version);
  if (version >= kCurrentVersion) return;
  if (settings) {
    EnsureDefaultSchema();
    const char* keys[3] = {"data_read_only", "data_read_write", "full"};
    for (sLONG kind = 1; kind <= 3; ++kind) {
      sLONG group = 0;
      if (settings->GetLong(VString(keys[kind - 1]), group)) SetSchemaGranterGroup(kind, kDefaultSchemaID, group);
    }
  }
  bag->SetLong(kVersion, kCurrentVersion);
  GetProvider(0)->SetModified();
  SaveModifiedParts();
}

std::vector<uBYTE> VSecurityManager::ExportUsers(bool includePart0) {
  // The block carries its users' verifiers (not password equivalents), so that importing it
  // keeps their passwords.
  auto withVerifiers = [this](int part, std::vector<uBYTE>& out) {
    VValueBag copy(*PartBag(part));
    VRefPtr<VBagArray> users = VRefPtr<VBagArray>::Adopt(copy.RetainElements(VString("user")));
    for (VIndex i = 1; users && i <= users->GetCount(); ++i) {
      VUser user(users->GetNth(i));
      if (auto verifier = fStore.GetVerifier(user.GetID())) user.SetCarriedVerifier(verifier->ToText());
    }
    return WriteBag(copy, out);
  };
  std::vector<uBYTE> out;
  if (!withVerifiers(1, out)) return {};
  std::vector<uBYTE> second;
  if (includePart0 && withVerifiers(0, second)) out.insert(out.end(), second.begin(), second.end());
  return out;
}

bool VSecurityManager::ImportUsers(const uBYTE* bytes, size_t length) {
  if (!bytes || length <= 4) return false;
  const uLONG tag = uLONG(bytes[0]) | uLONG(bytes[1]) << 8 | uLONG(bytes[2]) << 16 | uLONG(bytes[3]) << 24;
  VRefPtr<VSecurityProvider> imported;
  if (tag == 0x56424147) {
    auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
    if (!ReadBag(bytes, length, *bag)) return false;
    imported = NewProvider(1, bag.Get());
  } else {
    // The previous layout: big-endian and scrambled.
    std::vector<uBYTE> block(bytes, bytes + length);
    if (!SwapLegacyBlock(true, block.data(), block.size(), true)) return false;
    imported = NewProvider(1, nullptr);
    ReadLegacyUsersAndGroups(1, block.data(), block.size(), nullptr, imported.Get(), true);
  }
  if (!HasPart(0) || VerifyParts(fProviders[0].Get(), imported.Get(), false, nullptr) == -1) return false;
  imported->Users().RebuildFreeIDs();
  imported->Groups().RebuildFreeIDs();
  fStore.RemovePart1();
  KeepPasswordsOfPart(*imported);
  imported->SetModified();
  fProviders[1] = imported;
  SaveModifiedParts();
  return true;
}

void VSecurityManager::ReleaseAll() {
  SaveModifiedParts();
  ReleaseTokens();
  fProviders[0] = nullptr;
  fProviders[1] = nullptr;
}

void VSecurityManager::ReadSettings(const VValueBag* settings) {
  fDefaultUser = 0;
  fDesignAccessGroup = 0;
  if (!settings) return;
  settings->GetLong(VString("default_user"), fDefaultUser);
  settings->GetLong(VString("design_acces"), fDesignAccessGroup);
}

sLONG VSecurityManager::GetDesignAccessGroup() {
  if (fDesignAccessGroup != 0 && !ItemExists(fDesignAccessGroup)) fDesignAccessGroup = 0;
  return fDesignAccessGroup;
}

sLONG VSecurityManager::GetDefaultUser() {
  if (fDefaultUser != 0 && !ItemExists(fDefaultUser)) fDefaultUser = 0;
  return fDefaultUser;
}

// --- users and groups ----------------------------------------------------------------------------

namespace {

template <class F>
auto InBothParts(VSecurityManager& manager, bool hasPart1, F&& f) -> decltype(f(manager.GetProvider(0))) {
  if (auto found = f(manager.GetProvider(0))) return found;
  return hasPart1 ? f(manager.GetProvider(1)) : decltype(f(manager.GetProvider(0))){};
}

}  // namespace

sLONG VSecurityManager::GetUserIDByName(const VString& name) {
  return InBothParts(*this, HasPart(1), [&](VSecurityProvider* p) { return p->Users().GetIDByName(name); });
}

sLONG VSecurityManager::GetGroupIDByName(const VString& name) {
  return InBothParts(*this, HasPart(1), [&](VSecurityProvider* p) { return p->Groups().GetIDByName(name); });
}

VRefPtr<VUser> VSecurityManager::RetainUserByName(const VString& name) {
  return InBothParts(*this, HasPart(1), [&](VSecurityProvider* p) { return p->Users().RetainByName(name); });
}

VRefPtr<VGroup> VSecurityManager::RetainGroupByName(const VString& name) {
  return InBothParts(*this, HasPart(1), [&](VSecurityProvider* p) { return p->Groups().RetainByName(name); });
}

VRefPtr<VUser> VSecurityManager::RetainUser(sLONG id) { return GetProviderForID(id)->Users().RetainByID(id); }
VRefPtr<VGroup> VSecurityManager::RetainGroup(sLONG id) { return GetProviderForID(id)->Groups().RetainByID(id); }

bool VSecurityManager::GetUserName(sLONG id, VString& out) { return GetProviderForID(id)->Users().GetNameByID(id, out); }
bool VSecurityManager::GetGroupName(sLONG id, VString& out) {
  return GetProviderForID(id)->Groups().GetNameByID(id, out);
}

bool VSecurityManager::ItemExists(sLONG id) { return GetProviderForID(id)->Exists(id); }

sLONG VSecurityManager::GetGroupOwner(sLONG groupID) {
  const VGroup* group = GetProviderForID(groupID)->Groups().FindByID(groupID);
  return group ? group->GetOwner() : 0;
}

sLONG VSecurityManager::GetGroupMemberIDs(sLONG groupID, std::set<sLONG>& out) {
  out.clear();
  const VGroup* group = GetProviderForID(groupID)->Groups().FindByID(groupID);
  return group ? group->GetMemberIDs(out) : 0;
}

sLONG VSecurityManager::ListUsersOfPart(int part, std::vector<VSecurityID>& out, sLONG granterID) {
  if (part == 0 || part == 1) return GetProvider(part)->Users().ListIDs(out);
  if (part == 2) GetOrCreateAccessGranter(granterID, nullptr, true);
  return 0;
}

sLONG VSecurityManager::ListGroupsOfPart(int part, std::vector<VSecurityID>& out) {
  if (part == 0 || part == 1) return GetProvider(part)->Groups().ListIDs(out);
  return sLONG(out.size());
}

std::vector<sLONG> VSecurityManager::GetGroupsOfMember(sLONG id) {
  std::vector<sLONG> groups;
  for (int part = 0; part < 2; ++part) {
    if (!HasPart(part)) continue;
    GetProvider(part)->Groups().ForEach([&](VGroup* group) {
      if (group->HasMember(id)) groups.push_back(group->GetID());
    });
  }
  return groups;
}

sLONG VSecurityManager::CreateUser(bool part1, const VString& name) {
  if (name.IsEmpty() || GetUserIDByName(name) != 0) return 0;
  const VUser* user = GetProvider(part1 ? 1 : 0)->Users().CreateItem(name);
  return user ? user->GetID() : 0;
}

sLONG VSecurityManager::CreateGroup(bool part1, const VString& name) {
  if (name.IsEmpty() || GetGroupIDByName(name) != 0) return 0;
  const VGroup* group = GetProvider(part1 ? 1 : 0)->Groups().CreateItem(name);
  return group ? group->GetID() : 0;
}

template <class T>
VRefPtr<T> VSecurityManager::RetainForChange(sLONG id, const VString& name, bool& outRenamed) {
  if (name.IsEmpty()) return nullptr;
  VSecurityProvider* provider = GetProviderForID(id);
  T* item;
  sLONG holder;
  if constexpr (std::is_same_v<T, VUser>) {
    item = provider->Users().FindByID(id);
    holder = item ? GetUserIDByName(name) : 0;
  } else {
    item = provider->Groups().FindByID(id);
    holder = item ? GetGroupIDByName(name) : 0;
  }
  outRenamed = false;
  if (!item) return nullptr;
  if (item->GetName() == name) return VRefPtr<T>(item);
  outRenamed = true;
  if (holder != 0 && holder != id) return nullptr;
  auto copy = VRefPtr<T>::Adopt(new T(*item));
  copy->SetName(name);
  return copy;
}

template <class T>
bool VSecurityManager::PutBack(T* item, bool renamed) {
  VSecurityProvider* provider = GetProviderForID(item->GetID());
  if (!renamed) {
    provider->SetModified();
    return true;
  }
  if constexpr (std::is_same_v<T, VUser>)
    return provider->Users().AddAndAppend(item);
  else
    return provider->Groups().AddAndAppend(item);
}

bool VSecurityManager::SetUserProperties(sLONG id, const UserProperties& p) {
  bool renamed = false;
  VRefPtr<VUser> user = RetainForChange<VUser>(id, p.name, renamed);
  if (!user) return false;
  user->SetStartupMethod(p.startupMethod);
  user->SetUseCount(p.useCount);
  user->SetLastUseDate(p.lastUse);
  if (p.defaultOwner) user->SetDefaultOwner(*p.defaultOwner);
  if (p.groups) {
    for (int part = 0; part < 2; ++part)
      if (HasPart(part)) GetProvider(part)->RemoveMemberFromAllGroups(id);
    AddUserToGroups(id, *p.groups);
  }
  if (!PutBack(user.Get(), renamed)) return false;
  // The verifier once the user has its name: a Digest hash is made of the name.
  return !p.password || SetUserPassword(id, *p.password, VString());
}

bool VSecurityManager::GetUserProperties(sLONG id, UserProperties& out, sLONG* outDefaultOwner,
                                         std::vector<sLONG>* outGroups) {
  out = UserProperties();
  if (outDefaultOwner) *outDefaultOwner = 0;
  if (outGroups) outGroups->clear();
  const VUser* user = GetProviderForID(id)->Users().FindByID(id);
  if (!user) return false;
  out.name = user->GetName();
  out.startupMethod = user->GetStartupMethod();
  out.useCount = user->GetUseCount();
  user->GetLastUseDate(out.lastUse);
  if (outDefaultOwner) *outDefaultOwner = user->GetDefaultOwner();
  if (outGroups) *outGroups = GetGroupsOfMember(id);
  return true;
}

bool VSecurityManager::SetGroupProperties(sLONG id, const VString& name, sLONG owner, const std::vector<sLONG>* members) {
  bool renamed = false;
  VRefPtr<VGroup> group = RetainForChange<VGroup>(id, name, renamed);
  if (!group) return false;
  group->GetBag()->SetLong(VString("owner"), owner);
  if (members) {
    group->RemoveAllMembers();
    for (sLONG member : *members)
      if (member != 0 && ItemExists(member)) group->AddMember(member);
  }
  return PutBack(group.Get(), renamed);
}

void VSecurityManager::AddUserToGroups(sLONG userID, const std::vector<sLONG>& groups) {
  for (sLONG groupID : groups) {
    VGroup* group = GetProviderForID(groupID)->Groups().FindByID(groupID);
    if (group && GetProviderForID(userID)->Users().Exists(userID) && group->AddMember(userID))
      GetProviderForID(groupID)->SetModified();
  }
}

void VSecurityManager::DeleteUserOrGroup(sLONG id) {
  for (int part = 0; part < 2; ++part)
    if (HasPart(part)) GetProvider(part)->RemoveMemberFromAllGroups(id);
  GetProviderForID(id)->RemoveItem(id);
}

// --- logins and rights ---------------------------------------------------------------------------

bool VSecurityManager::PasswordSystemOff() { return !HasPart(0) || !UserHasPassword(1); }

bool VSecurityManager::IsUserInGroup(sLONG groupID, sLONG userID) {
  if (groupID == 0) return true;
  if (IsUserID(groupID)) return false;
  std::set<sLONG> visited;
  // Depth first, members in increasing id order; a group met twice is not walked again.
  std::function<bool(sLONG)> walk = [&](sLONG id) -> bool {
    const VGroup* group = GetProviderForID(id)->Groups().FindByID(id);
    if (!group || !visited.insert(id).second) return false;
    if (group->HasMember(userID)) return true;
    std::set<sLONG> members;
    group->GetMemberIDs(members);
    for (sLONG member : members)
      if (!IsUserID(member) && walk(member)) return true;
    return false;
  };
  return walk(groupID);
}

bool VSecurityManager::CheckUserPassword(sLONG userID, const VString& password, bool alreadyHashed) {
  // A user who has a password is asked for it even while the designer has none: the password
  // system being off opens the rights, not the logins.
  return GetProviderForID(userID)->CheckPassword(false, userID, password, alreadyHashed);
}

bool VSecurityManager::CheckPasswordOf(VUser& user, const VString& password, bool alreadyHashed) {
  const sLONG id = user.GetID();
  VString digest;
  const bool hasDigest = user.GetPasswordDigest(digest);
  if (alreadyHashed) {
    const std::string given = password.ToUTF8();
    constexpr std::string_view kKey = "scram-key:";
    if (given.compare(0, kKey.size(), kKey) == 0) {
      const auto verifier = fStore.GetVerifier(id);
      std::string clientKey;
      return verifier && Base64Bytes(std::string_view(given).substr(kKey.size()), clientKey) &&
             verifier->CheckClientKey(clientKey);
    }
    if (hasDigest && !fStore.Has(id)) return ComparePasswordDigests(password, digest);
    return !user.HasPassword() && !fStore.Has(id) && password.IsEmpty();
  }
  if (fStore.Has(id)) return fStore.CheckPassword(id, password.ToUTF8());
  if (hasDigest) {
    if (!ComparePasswordDigests(ComputePasswordDigest(password), digest)) return false;
    // A structure written before the verifiers: the password found right gets its verifier, and
    // the digest, which logs in as it, goes.
    if (fStoreAttached && !fRemote && IsStorageWritable()) {
      fStore.SetPassword(id, user.GetName().ToUTF8(), password.ToUTF8(), fDigestRealm);
      user.SetPasswordKept(true);
      GetProviderForID(id)->SetModified();
      SavePasswordStore();
    }
    return true;
  }
  // Marked, without its verifier here: it is the server's to check (or it was lost), never open.
  if (user.IsPasswordKept()) return false;
  return password.IsEmpty();
}

bool VSecurityManager::KeepPasswordsOfPart(VSecurityProvider& provider) {
  bool changed = false;
  provider.Users().ForEach([&](VUser* user) {
    VValueBag* bag = user->GetBag();
    // The Digest hashes older structures kept in the users' bags log in as their users.
    for (const VString* key : {&kDigestHA1, &kDigestRealm}) {
      if (!bag->AttributeExists(*key)) continue;
      bag->RemoveAttribute(*key);
      changed = true;
    }
    std::string carried;
    if (user->TakeCarriedVerifier(carried)) {
      changed = true;
      if (const auto verifier = VPasswordVerifier::Parse(carried)) {
        fStore.SetVerifier(user->GetID(), *verifier);
        user->SetPasswordKept(true);
      }
    }
    VString clear;
    if (fStoreAttached && bag->GetString(VString("clear_password"), clear)) {
      // A password of an older structure, kept in the clear: its verifier replaces it.
      if (!clear.IsEmpty()) fStore.SetPassword(user->GetID(), user->GetName().ToUTF8(), clear.ToUTF8(), fDigestRealm);
      user->SetPasswordKept(!clear.IsEmpty());
      changed = true;
    } else {
      // Without a store, its digest (of the older form) stands in for it.
      changed |= user->DigestClearPassword();
    }
  });
  return changed;
}

bool VSecurityManager::AttachPasswordStore(const std::string& path, std::string* outProblem) {
  fStore.SetPath(path);
  fStoreAttached = !path.empty();
  return fStore.Load(outProblem);
}

bool VSecurityManager::SavePasswordStore(std::string* outProblem) {
  if (!fStoreAttached || fRemote || (fStorage && fStorage->IsReadOnly())) return true;
  return fStore.Save(outProblem);
}

void VSecurityManager::SetDigestRealm(const std::string& realm) {
  fDigestRealm = realm;
  if (realm.empty() && fStore.HasDigestHashes()) {
    fStore.DropDigestHashes();
    SavePasswordStore();
  }
}

bool VSecurityManager::UserHasPassword(sLONG id) {
  if (!HasPart(PartOfID(id))) return false;
  const VUser* user = GetProviderForID(id)->Users().FindByID(id);
  return user && (user->HasPassword() || fStore.Has(id));
}

std::optional<VPasswordVerifier> VSecurityManager::GetPasswordVerifier(sLONG id) { return fStore.GetVerifier(id); }

sLONG VSecurityManager::CountUsersWithOlderDigests() {
  sLONG count = 0;
  for (int part = 0; part < 2; ++part) {
    if (!HasPart(part)) continue;
    GetProvider(part)->Users().ForEach([&](VUser* user) {
      VString digest;
      if (user->GetPasswordDigest(digest) && !fStore.Has(user->GetID())) ++count;
    });
  }
  return count;
}

void VSecurityManager::GetLoginSalt(const VString& name, std::string& outSalt, sLONG& outIterations) {
  const sLONG id = name.IsEmpty() ? 0 : GetUserIDByName(name);
  if (const auto verifier = id ? fStore.GetVerifier(id) : std::nullopt) {
    outSalt = verifier->GetSalt();
    outIterations = verifier->GetIterations();
    return;
  }
  // The same made-up salt for a name at every ask (of this run), so that asking twice does not
  // tell a name that is nobody's.
  static const std::string key = RandomBytes(32);
  outSalt = ScramSignature(key, "salt:" + name.ToUTF8()).substr(0, VPasswordVerifier::kSaltBytes);
  outIterations = VPasswordVerifier::kDefaultIterations;
}

VString VSecurityManager::MakeRememberedLogin(sLONG id, const VString& password) {
  const auto verifier = fStore.GetVerifier(id);
  if (!verifier || !CheckUserPassword(id, password, false)) return VString();
  const VScramKeys keys = DeriveScramKeys(password.ToUTF8(), verifier->GetSalt(), verifier->GetIterations());
  return VString(("scram-key:" + Base64Text(keys.clientKey)).c_str());
}

sLONG VSecurityManager::FindUserID(sLONG kind, const VString& name) {
  if (kind != 1) return 0;
  if (name.IsEmpty()) {
    sLONG id = fDefaultUser != 0 ? fDefaultUser : 1;
    return HasPart(PartOfID(id)) && GetProviderForID(id)->Users().Exists(id) ? id : 0;
  }
  return GetUserIDByName(name);
}

bool VSecurityManager::UserNameExists(const VString& name) { return !name.IsEmpty() && GetUserIDByName(name) != 0; }

sLONG VSecurityManager::FindUserByNameAndPassword(const VString& name, const VString& password, sLONG* status,
                                                  bool alreadyHashed) {
  sLONG ignored = 0;
  sLONG& s = status ? *status : ignored;
  s = 1;
  const sLONG id = name.IsEmpty() ? 0 : GetUserIDByName(name);
  if (id == 0) {
    // A name that is nobody's costs the check of a password all the same: the time of a refusal
    // does not tell which names are users.
    std::string salt;
    sLONG iterations = 0;
    GetLoginSalt(name, salt, iterations);
    DeriveScramKeys(password.ToUTF8(), salt, iterations);
    return 0;
  }
  if (!CheckUserPassword(id, password, alreadyHashed)) {
    s = 2;
    return 0;
  }
  s = 0;
  return id;
}

sLONG VSecurityManager::FindUserByNameAndDigest(const VString& name, const VString& digest, sLONG* status) {
  sLONG ignored = 0;
  sLONG& s = status ? *status : ignored;
  s = 1;
  const sLONG id = name.IsEmpty() ? 0 : GetUserIDByName(name);
  if (id == 0) return 0;
  if (!CheckUserPassword(id, digest, true)) {
    s = 2;
    return 0;
  }
  s = 0;
  return id;
}

bool VSecurityManager::SetProcessUser(sLONG userID) {
  VUser* user = HasPart(PartOfID(userID)) ? GetProviderForID(userID)->Users().FindByID(userID) : nullptr;
  if (!user) return false;
  // A process that runs as a user of its own (a web process, one serving an SQL client) changes
  // that user alone; the others share the application's.
  if (taskuser* record = GetCurrentTaskUser(); record && record->HasProcessUser())
    record->SetProcessUserID(userID);
  else
    fCurrentUser = userID;
  if (!fRemote && IsStorageWritable()) {
    VTime now;
    VTime::Now(now);
    user->SetLastUseTime(now);
    user->SetUseCount(user->GetUseCount() + 1);
    GetProviderForID(userID)->SetModified();
  }
  return true;
}

sLONG VSecurityManager::GetCurrentUserID() const {
  const taskuser* record = GetCurrentTaskUser();
  return record && record->HasProcessUser() ? record->GetProcessUserID() : fCurrentUser;
}

bool VSecurityManager::CheckUserAccess(sLONG group) {
  const sLONG user = GetCurrentUserID();
  return group == 0 || user == 1 || user == 2 || (user != 0 && IsUserInGroup(group, user));
}

std::vector<std::pair<sLONG, VString>> VSecurityManager::GetUsersOrGroups(sLONG kind) {
  std::vector<std::pair<sLONG, VString>> out;
  for (int part = 0; part < 2; ++part) {
    if (!HasPart(part)) continue;
    std::vector<VSecurityID> ids;
    if (kind == 0)
      GetProvider(part)->Users().ListIDs(ids);
    else
      GetProvider(part)->Groups().ListIDs(ids);
    for (auto& entry : ids) out.emplace_back(entry.id, entry.name);
  }
  return out;
}

std::string VSecurityManager::ComputeDigestHA1(const VString& name, const VString& realm, const VString& password) {
  std::string text = name.ToUTF8() + ":" + realm.ToUTF8() + ":" + password.ToUTF8();
  VString hex;
  VChecksumMD5::GetChecksumFromBytesHexa(text.data(), text.size(), hex);
  return hex.ToUTF8();
}

bool VSecurityManager::GetUserDigestHA1(const VString& name, const VString& realm, std::string& out) {
  const sLONG id = name.IsEmpty() ? 0 : GetUserIDByName(name);
  return id != 0 && fStore.GetDigestHA1(id, realm.ToUTF8(), out);
}

bool VSecurityManager::SetUserPassword(sLONG id, const VString& password, const VString& realm) {
  VUser* user = GetProviderForID(id)->Users().FindByID(id);
  if (!user) return false;
  if (password.IsEmpty()) {
    fStore.Remove(id);
  } else {
    fStore.SetPassword(id, user->GetName().ToUTF8(), password.ToUTF8(), realm.IsEmpty() ? fDigestRealm : realm.ToUTF8());
    // A client's structure takes the verifier to its server, which keeps it in its own store.
    if (fRemote && !fStoreAttached)
      if (const auto verifier = fStore.GetVerifier(id)) user->SetCarriedVerifier(verifier->ToText());
  }
  user->SetPasswordKept(!password.IsEmpty());
  for (const VString* key : {&kDigestHA1, &kDigestRealm})
    if (user->GetBag()->AttributeExists(*key)) user->GetBag()->RemoveAttribute(*key);
  GetProviderForID(id)->SetModified();
  return true;
}

sLONG VSecurityManager::AddUser(const VString& name, const VString& password, const VString& realm) {
  const sLONG id = CreateUser(false, name);
  if (id != 0) SetUserPassword(id, password, realm);
  return id;
}

// --- granters ------------------------------------------------------------------------------------

VSecurityGranter* VSecurityManager::GetOrCreateAccessGranter(sLONG id, const VString* name, bool create) {
  if (!HasPart(2)) CreateEmptyPart(2);
  if (VSecurityGranter* granter = fAccessGranters->FindByID(id)) {
    if (name && !name->IsEmpty() && granter->GetName().BeginsWith(VString("#"))) fAccessGranters->Rename(id, *name);
    return granter;
  }
  if (!create) return nullptr;
  VString placeholder("#");
  placeholder.AppendLong(id);
  auto granter = VRefPtr<VSecurityGranter>::Adopt(new VSecurityGranter(id, name && !name->IsEmpty() ? *name : placeholder));
  granter->ClearGroupID();
  return fAccessGranters->AddAndAppend(granter.Get()) ? granter.Get() : nullptr;
}

sLONG VSecurityManager::GetAccessGranterGroup(sLONG id, const VString* name) {
  const VSecurityGranter* granter = GetOrCreateAccessGranter(id, name, true);
  if (!granter || !granter->IsGroupIDOutsideUserRange()) return kNobody;
  const sLONG group = granter->GetGroupID();
  if (group == 0) return 0;
  return ItemExists(group) ? group : kNobody;
}

void VSecurityManager::SetAccessGranterGroup(sLONG id, sLONG group, const VString* name) {
  VSecurityGranter* granter = GetOrCreateAccessGranter(id, name, true);
  if (!granter) return;
  if (group != 0 && group != kNobody && !ItemExists(group)) group = kNobody;
  if (granter->SetGroupID(group)) fAccessGranters->SetModified();
}

bool VSecurityManager::CanUseAccessGranter(sLONG id, sLONG userID, const VString* name) {
  if (PasswordSystemOff()) return true;
  const sLONG group = GetAccessGranterGroup(id, name);
  return group == 0 || (group != kNobody && IsUserInGroup(group, userID));
}

sLONG8 VSecurityManager::AddSchemaGranter(sLONG id, const VString& name) {
  if (!HasPart(3)) return kRefused;
  auto granter = VRefPtr<VSchemaGranter>::Adopt(new VSchemaGranter(id, name));
  return fSchemaGranters->AddAndAppend(granter.Get()) ? 0 : kRefused;
}

sLONG8 VSecurityManager::RemoveSchemaGranter(sLONG id) {
  if (!HasPart(3)) return kRefused;
  fSchemaGranters->Remove(id);
  return 0;
}

sLONG8 VSecurityManager::RenameSchemaGranter(sLONG id, const VString& name) {
  return HasPart(3) && fSchemaGranters->Rename(id, name) ? 0 : kRefused;
}

sLONG8 VSecurityManager::SetSchemaGranterGroup(sLONG kind, sLONG id, sLONG group) {
  if (!HasPart(3)) return kRefused;
  VSchemaGranter* granter = fSchemaGranters->FindByID(id);
  if (!granter) return kNoGranter;
  granter->SetSchemaGroup(kind, group);
  fSchemaGranters->SetModified();
  return 0;
}

sLONG8 VSecurityManager::GetSchemaGranterGroups(sLONG id, sLONG* readOnly, sLONG* readWrite, sLONG* full) {
  const VSchemaGranter* granter = HasPart(3) ? fSchemaGranters->FindByID(id) : nullptr;
  if (!granter) return kRefused;
  if (readOnly) *readOnly = granter->GetSchemaGroup(1);
  if (readWrite) *readWrite = granter->GetSchemaGroup(2);
  if (full) *full = granter->GetSchemaGroup(3);
  return 0;
}

bool VSecurityManager::SchemaGranterExistsByName(const VString& name) {
  return HasPart(3) && fSchemaGranters->FindByName(name) != nullptr;
}

bool VSecurityManager::SchemaGranterExistsByID(sLONG id) { return HasPart(3) && fSchemaGranters->Exists(id); }

sLONG VSecurityManager::GetSchemaGranterIDByName(const VString& name) {
  const VSchemaGranter* granter = HasPart(3) ? fSchemaGranters->FindByName(name) : nullptr;
  return granter ? granter->GetID() : 0;
}

bool VSecurityManager::CheckSchemaAccess(sLONG userID, const std::set<sLONG>& read, const std::set<sLONG>& write,
                                         const std::set<sLONG>& full) {
  if (PasswordSystemOff()) return true;
  if (!HasPart(3)) return false;
  // Each set with the kinds that grant it, in the order they are tried.
  const struct {
    const std::set<sLONG>* schemas;
    std::vector<sLONG> kinds;
  } sets[] = {{&full, {3}}, {&write, {3, 2}}, {&read, {3, 2, 1}}};
  for (const auto& s : sets) {
    for (sLONG schema : *s.schemas) {
      const VSchemaGranter* granter = fSchemaGranters->FindByID(schema);
      if (!granter) return false;
      bool passed = false;
      for (sLONG kind : s.kinds)
        if ((passed = IsUserInGroup(granter->GetSchemaGroup(kind), userID))) break;
      if (!passed) return false;
    }
  }
  return true;
}

// --- tokens --------------------------------------------------------------------------------------

void VSecurityManager::ReleaseTokens() {
  for (auto& token : fTokens) token->Detach();
  fTokens.clear();
}

VRefPtr<VSecurityToken> VSecurityManager::RetainToken(sLONG userID, const VString& password, bool alreadyHashed) {
  for (const auto& token : fTokens)
    if (token->GetUserID() == userID) return token->CheckPassword(false, password, alreadyHashed) ? token : VRefPtr<VSecurityToken>();
  auto token = VRefPtr<VSecurityToken>::Adopt(new VSecurityToken(userID, this));
  if (!token->CheckPassword(false, password, alreadyHashed)) return nullptr;
  fTokens.push_back(token);
  return token;
}

VRefPtr<VSecurityToken> VSecurityManager::RetainTokenByName(const VString& name, const VString& password,
                                                            bool alreadyHashed, sLONG* outStatus) {
  sLONG ignored = 0;
  sLONG& status = outStatus ? *outStatus : ignored;
  const sLONG id = name.IsEmpty() ? 0 : GetUserIDByName(name);
  if (id == 0) {
    status = 1;
    return nullptr;
  }
  VRefPtr<VSecurityToken> token = RetainToken(id, password, alreadyHashed);
  status = token ? 0 : 2;
  return token;
}

VRefPtr<VSecurityToken> VSecurityManager::RetainTokenWithoutPassword(sLONG userID) {
  for (const auto& token : fTokens)
    if (token->GetUserID() == userID) return token;
  if (!GetProviderForID(userID)->Users().Exists(userID)) return nullptr;
  auto token = VRefPtr<VSecurityToken>::Adopt(new VSecurityToken(userID, this));
  fTokens.push_back(token);
  return token;
}
