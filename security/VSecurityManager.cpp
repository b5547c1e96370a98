#include "security/VSecurityManager.h"

#include "app/base/taskuser.h"
#include "platform/fundus/VChecksumMD5.h"
#include "platform/fundus/VPtrStream.h"
#include "resources/QzResourceTypes.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

const VString kUser("user");
const VString kGroup("user_group");
const VString kID("id");
const VString kName("name");
const VString kPassword("password");

// The localized name of a built-in user, or its own when the texts have none.
VString BuiltInName(sLONG list, sLONG index, const char* fallback) {
  VString name;
  if (!LookupIndexedString(name, list, index) || name.IsEmpty()) name = fallback;
  return name;
}

}  // namespace

VSecurityManager::VSecurityManager(CPseudoResContainer* storage, bool remote) : fStorage(storage), fRemote(remote) {}
VSecurityManager::~VSecurityManager() = default;

const VValueBag* VSecurityManager::GetPart(int part) const {
  return part >= 0 && part < 4 ? fParts[size_t(part)].Get() : nullptr;
}

bool VSecurityManager::LoadPart(int part) {
  if (!fStorage) return false;
  std::vector<uBYTE> data;
  if (fStorage->GetResource(kResType_SecurityPart, part, data) != 0 || data.empty()) return false;
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
  VConstPtrStream stream(data.data(), data.size());
  if (stream.OpenReading() != VE_OK) return false;
  VError err = bag->ReadFromStream(&stream);
  stream.CloseReading();
  if (err != VE_OK) return false;
  fParts[size_t(part)] = bag;
  fModified[size_t(part)] = false;
  return true;
}

void VSecurityManager::CreateEmptyPart(int part) {
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
  if (part == 0) bag->SetLong(VString("version"), 2);
  fParts[size_t(part)] = bag;
  fModified[size_t(part)] = true;
}

bool VSecurityManager::SavePart(int part) {
  const VValueBag* bag = fParts[size_t(part)].Get();
  if (!bag) return false;
  // A read-only structure keeps its parts in memory.
  if (!fStorage || fStorage->IsReadOnly()) return !fRemote;
  VPtrStream stream;
  if (stream.OpenWriting() != VE_OK) return false;
  VError err = bag->WriteToStream(&stream);
  stream.CloseWriting();
  if (err != VE_OK) return false;
  if (fStorage->WriteResource(kResType_SecurityPart, part, stream.GetDataPtr(), stream.GetDataSize()) != 0) return false;
  fModified[size_t(part)] = false;
  return true;
}

void VSecurityManager::EnsureBuiltInUsers() {
  VValueBag* users = fParts[0].Get();
  const struct {
    sLONG id, list, index;
    const char* name;
  } kBuiltIn[] = {{1, 133, 1, "Designer"}, {2, 132, 7, "Administrator"}};
  for (const auto& b : kBuiltIn) {
    if (FindUser(b.id)) continue;
    VString base = BuiltInName(b.list, b.index, b.name), name = base;
    for (sLONG n = 1; FindUserID(1, name) != 0; ++n) {
      name = base;
      name.AppendCString("_").AppendLong(n);
    }
    VValueBag* user = users->AddElement(kUser);
    user->SetLong(kID, b.id);
    user->SetString(kName, name);
    fModified[0] = true;
  }
}

bool VSecurityManager::CreateEmptyAll() {
  for (int part = 0; part < 4; ++part) CreateEmptyPart(part);
  EnsureBuiltInUsers();
  return true;
}

sLONG VSecurityManager::LoadAll() {
  for (int part = 0; part < 4; ++part)
    if (!LoadPart(part)) CreateEmptyPart(part);
  EnsureBuiltInUsers();
  SaveModifiedParts();
  return 0;
}

bool VSecurityManager::SaveModifiedParts() {
  bool complete = true;
  for (int part = 0; part < 4; ++part) {
    if (fModified[size_t(part)]) SavePart(part);
    if (!fParts[size_t(part)]) complete = false;
  }
  return complete;
}

const VValueBag* VSecurityManager::FindUserWhere(const std::function<bool(const VValueBag&)>& match) const {
  for (int part = 0; part < 2; ++part) {
    const VValueBag* bag = fParts[size_t(part)].Get();
    if (!bag) continue;
    VIndex count = bag->GetElementsCount(kUser);
    for (VIndex i = 1; i <= count; ++i)
      if (const VValueBag* user = bag->GetElement(kUser, i); match(*user)) return user;
  }
  return nullptr;
}

const VValueBag* VSecurityManager::FindUser(sLONG id) const {
  return FindUserWhere([id](const VValueBag& user) {
    sLONG userID = 0;
    return user.GetLong(kID, userID) && userID == id;
  });
}

bool VSecurityManager::IsPasswordSystemOff() const {
  const VValueBag* first = FindUser(1);
  VString password;
  return !first || !first->GetString(kPassword, password) || password.IsEmpty();
}

sLONG VSecurityManager::FindUserID(sLONG kind, const VString& name) const {
  if (kind != 1) return 0;
  if (name.IsEmpty()) {
    sLONG id = fDefaultUser != 0 ? fDefaultUser : 1;
    return FindUser(id) ? id : 0;
  }
  sLONG found = 0;
  FindUserWhere([&](const VValueBag& user) {
    VString userName;
    sLONG id = 0;
    if (!user.GetString(kName, userName) || !userName.EqualToString(name) || !user.GetLong(kID, id) || id == 0) return false;
    found = id;
    return true;
  });
  return found;
}

bool VSecurityManager::GetUserName(sLONG id, VString& out) const {
  const VValueBag* user = FindUser(id);
  out.Clear();
  return user && user->GetString(kName, out);
}

bool VSecurityManager::SetProcessUser(sLONG userID) {
  if (!FindUser(userID)) return false;
  fCurrentUser = userID;
  return true;
}

sLONG VSecurityManager::GetCurrentUserID() const {
  const taskuser* record = GetCurrentTaskUser();
  return record && record->HasProcessUser() ? record->GetProcessUserID() : fCurrentUser;
}

bool VSecurityManager::CheckUserAccess(sLONG group) const {
  const sLONG user = GetCurrentUserID();
  return group == 0 || user == 1 || user == 2;
}

void VSecurityManager::ReadSettings(const VValueBag* settings) {
  fDefaultUser = 0;
  if (settings) settings->GetLong(VString("default_user"), fDefaultUser);
}

// --- passwords --------------------------------------------------------------------------------

namespace {

const VString kDigestHA1("digest_ha1");
const VString kDigestRealm("digest_realm");

bool EqualInConstantTime(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

VString VSecurityManager::ComputePasswordDigest(const VString& password) {
  if (password.IsEmpty()) return VString();
  // The stored form: MD5 of the UTF-16 units, little-endian, and a closing zero unit.
  std::string bytes;
  for (UniChar unit : password.View()) {
    bytes.push_back(char(unit & 0xFF));
    bytes.push_back(char(unit >> 8));
  }
  bytes.append(2, '\0');
  VChecksumMD5::Digest digest;
  VChecksumMD5::GetChecksumFromBytes(bytes.data(), bytes.size(), digest);
  VString out;
  VChecksumMD5::EncodeChecksumBase64(digest, out);
  return out;
}

bool VSecurityManager::ComparePasswordDigests(const VString& candidate, const VString& stored) {
  if (candidate.IsEmpty() || stored.IsEmpty()) return candidate.IsEmpty() && stored.IsEmpty();
  const std::string given = candidate.ToUTF8(), kept = stored.ToUTF8();
  if (EqualInConstantTime(given, kept)) return true;
  // A digest given in hexadecimal: "flex(&h" and 32 lower-case digits, then ")".
  constexpr size_t kHexFormLength = 40;
  if (given.size() != kHexFormLength || given.compare(0, 7, "flex(&h") != 0 || given.back() != ')') return false;
  VChecksumMD5::Digest digest;
  for (size_t i = 0; i < digest.size(); ++i) {
    int halves[2];
    for (int h = 0; h < 2; ++h) {
      char c = given[7 + 2 * i + size_t(h)];
      if (c >= '0' && c <= '9')
        halves[h] = c - '0';
      else if (c >= 'a' && c <= 'f')
        halves[h] = c - 'a' + 10;
      else
        return false;
    }
    digest[i] = uBYTE(halves[0] << 4 | halves[1]);
  }
  VString encoded;
  VChecksumMD5::EncodeChecksumBase64(digest, encoded);
  return EqualInConstantTime(encoded.ToUTF8(), kept);
}

std::string VSecurityManager::ComputeDigestHA1(const VString& name, const VString& realm, const VString& password) {
  std::string text = name.ToUTF8() + ":" + realm.ToUTF8() + ":" + password.ToUTF8();
  VString hex;
  VChecksumMD5::GetChecksumFromBytesHexa(text.data(), text.size(), hex);
  return hex.ToUTF8();
}

bool VSecurityManager::UserNameExists(const VString& name) const { return !name.IsEmpty() && FindUserID(1, name) != 0; }

namespace {

// The digest kept for a user's password, else that of a password kept in the clear by an older
// structure; empty when it has none.
VString StoredDigest(const VValueBag& user) {
  VString stored, clear;
  if (!user.GetString(kPassword, stored) && user.GetString(VString("clear_password"), clear))
    stored = VSecurityManager::ComputePasswordDigest(clear);
  return stored;
}

}  // namespace

sLONG VSecurityManager::FindUserByNameAndPassword(const VString& name, const VString& password, sLONG* status) const {
  return FindUserByNameAndDigest(name, password.IsEmpty() ? VString() : ComputePasswordDigest(password), status);
}

sLONG VSecurityManager::FindUserByNameAndDigest(const VString& name, const VString& digest, sLONG* status) const {
  if (status) *status = 1;
  if (name.IsEmpty()) return 0;
  sLONG id = FindUserID(1, name);
  const VValueBag* user = id ? FindUser(id) : nullptr;
  if (!user) return 0;
  const VString stored = StoredDigest(*user);
  bool accepted = stored.IsEmpty() ? digest.IsEmpty() : ComparePasswordDigests(digest, stored);
  if (!accepted) {
    if (status) *status = 2;
    return 0;
  }
  if (status) *status = 0;
  return id;
}

bool VSecurityManager::GetUserNameAndDigest(sLONG id, VString& outName, VString& outDigest) const {
  outName.Clear();
  outDigest.Clear();
  const VValueBag* user = FindUser(id);
  if (!user || !user->GetString(kName, outName)) return false;
  outDigest = StoredDigest(*user);
  return true;
}

std::vector<std::pair<sLONG, VString>> VSecurityManager::GetUsersOrGroups(sLONG kind) const {
  std::vector<std::pair<sLONG, VString>> out;
  const VString& element = kind == 0 ? kUser : kGroup;
  for (int part = 0; part < 2; ++part) {
    const VValueBag* bag = fParts[size_t(part)].Get();
    if (!bag) continue;
    for (VIndex i = 1; i <= bag->GetElementsCount(element); ++i) {
      const VValueBag* entry = bag->GetElement(element, i);
      sLONG id = 0;
      VString name;
      if (entry && entry->GetLong(kID, id) && entry->GetString(kName, name)) out.emplace_back(id, name);
    }
  }
  return out;
}

bool VSecurityManager::GetUserDigestHA1(const VString& name, const VString& realm, std::string& out) const {
  sLONG id = name.IsEmpty() ? 0 : FindUserID(1, name);
  const VValueBag* user = id ? FindUser(id) : nullptr;
  VString hash, storedRealm;
  if (!user || !user->GetString(kDigestHA1, hash) || hash.IsEmpty()) return false;
  user->GetString(kDigestRealm, storedRealm);
  if (!storedRealm.EqualToStringRaw(realm)) return false;
  out = hash.ToUTF8();
  return true;
}

bool VSecurityManager::SetUserPassword(sLONG id, const VString& password, const VString& realm) {
  VValueBag* users = fParts[0].Get();
  if (!users) return false;
  VIndex count = users->GetElementsCount(kUser);
  for (VIndex i = 1; i <= count; ++i) {
    auto* user = const_cast<VValueBag*>(users->GetElement(kUser, i));
    sLONG userID = 0;
    if (!user->GetLong(kID, userID) || userID != id) continue;
    VString name;
    user->GetString(kName, name);
    user->SetString(kPassword, ComputePasswordDigest(password));
    user->RemoveAttribute(VString("clear_password"));
    user->SetString(kDigestHA1, password.IsEmpty() ? VString() : VString(ComputeDigestHA1(name, realm, password).c_str()));
    user->SetString(kDigestRealm, realm);
    fModified[0] = true;
    return true;
  }
  return false;
}

sLONG VSecurityManager::AddUser(const VString& name, const VString& password, const VString& realm) {
  VValueBag* users = fParts[0].Get();
  if (!users || name.IsEmpty() || FindUserID(1, name) != 0) return 0;
  sLONG id = 3;
  while (FindUser(id)) ++id;
  VValueBag* user = users->AddElement(kUser);
  user->SetLong(kID, id);
  user->SetString(kName, name);
  fModified[0] = true;
  SetUserPassword(id, password, realm);
  return id;
}
