#include "security/VSecurityItem.h"

#include <string>

#include "platform/fundus/VChecksumMD5.h"
#include "platform/fundus/VTime.h"

using namespace nexa;

namespace {

const VString kID("id");
const VString kName("name");
const VString kPassword("password");
const VString kClearPassword("clear_password");
const VString kPasswordKept("has_password");
const VString kCarriedVerifier("password_verifier");
const VString kStartupMethod("startup_method");
const VString kDefaultOwner("default_owner");
const VString kLastUseTime("last_use_time");
const VString kUseCount("use_count");
const VString kExtraProperties("extra_properties");
const VString kMember("member");
const VString kOwner("owner");
const VString kGroupID("group_id");
const VString kSchemaGroups[3] = {VString("ro_group"), VString("rw_group"), VString("all_group")};

// Compares every byte of two texts of one length, so that the time taken tells nothing of where
// they differ.
bool EqualInConstantTime(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

VString ComputePasswordDigest(const VString& password) {
  if (password.IsEmpty()) return VString();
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

bool ComparePasswordDigests(const VString& candidate, const VString& stored) {
  if (candidate.IsEmpty() || stored.IsEmpty()) return candidate.IsEmpty() && stored.IsEmpty();
  const std::string given = candidate.ToUTF8(), kept = stored.ToUTF8();
  if (EqualInConstantTime(given, kept)) return true;
  constexpr size_t kHexFormLength = 40;
  if (given.size() != kHexFormLength || given.compare(0, 7, "flex(&h") != 0 || given.back() != ')') return false;
  VChecksumMD5::Digest digest;
  bool valid = true;
  for (size_t i = 0; i < digest.size(); ++i) {
    int high = HexDigit(given[7 + 2 * i]), low = HexDigit(given[8 + 2 * i]);
    valid &= high >= 0 && low >= 0;
    digest[i] = uBYTE((high & 15) << 4 | (low & 15));
  }
  VString encoded;
  VChecksumMD5::EncodeChecksumBase64(digest, encoded);
  return EqualInConstantTime(encoded.ToUTF8(), kept) && valid;
}

VSecurityItem::VSecurityItem(sLONG id, const VString& name) : fID(id), fBag(VRefPtr<VValueBag>::Adopt(new VValueBag)) {
  fBag->SetLong(kID, id);
  fBag->SetString(kName, name);
}

VSecurityItem::VSecurityItem(VValueBag* bag) : fBag(bag) {
  if (!fBag) fBag = VRefPtr<VValueBag>::Adopt(new VValueBag);
  if (!fBag->GetLong(kID, fID)) fID = 0;
}

VSecurityItem::VSecurityItem(const VSecurityItem& other)
    : VRefCountable(), fID(other.fID), fBag(VRefPtr<VValueBag>::Adopt(new VValueBag(*other.fBag))) {}

VSecurityItem::~VSecurityItem() = default;

VString VSecurityItem::GetName() const {
  VString name;
  fBag->GetString(kName, name);
  return name;
}

void VSecurityItem::SetName(const VString& name) { fBag->SetString(kName, name); }

bool VSecurityItem::GetString(const VString& key, VString& out) const {
  out.Clear();
  fBag->GetString(key, out);
  return !out.IsEmpty();
}

bool VSecurityItem::SetStringIfDifferent(const VString& key, const VString& text) {
  VString stored;
  if (fBag->GetString(key, stored) && stored == text) return false;
  fBag->SetString(key, text);
  return true;
}

sLONG VSecurityItem::GetLong(const VString& key) const {
  sLONG value = 0;
  return fBag->GetLong(key, value) ? value : 0;
}

bool VSecurityItem::SetLongIfDifferent(const VString& key, sLONG value) {
  sLONG stored = 0;
  if (fBag->GetLong(key, stored) && stored == value) return false;
  fBag->SetLong(key, value);
  return true;
}

bool VSecurityItem::GetBool(const VString& key) const {
  bool value = false;
  return fBag->GetBool(key, value) && value;
}

bool VSecurityItem::SetBoolIfDifferent(const VString& key, bool value) {
  bool stored = false;
  if (fBag->GetBool(key, stored) && stored == value) return false;
  fBag->SetBool(key, value);
  return true;
}

bool VSecurityItem::GetTime(const VString& key, VTime& out) const { return fBag->GetTime(key, out); }

bool VSecurityItem::SetTimeIfDifferent(const VString& key, const VTime& time) {
  VTime stored;
  if (fBag->GetTime(key, stored) && stored.GetStamp() == time.GetStamp()) return false;
  fBag->SetTime(key, time);
  return true;
}

VValueBag* VSecurityItem::RetainExtraProperties() {
  VValueBag* extra = fBag->GetOrCreateElement(kExtraProperties);
  extra->Retain();
  return extra;
}

void VSecurityItem::AppendBagTo(VBagArray& array) const { array.AddTail(fBag.Get()); }

void VSecurityItem::RemoveBagFrom(VBagArray& array) const {
  if (VIndex at = array.Find(fBag.Get()); at > 0) array.DeleteNth(at);
}

VString VSecurityItem::GetStartupMethod() const {
  VString name;
  GetString(kStartupMethod, name);
  return name;
}

bool VSecurityItem::SetStartupMethod(const VString& name) { return SetStringIfDifferent(kStartupMethod, name); }
bool VSecurityItem::GetLastUseTime(VTime& out) const { return GetTime(kLastUseTime, out); }
bool VSecurityItem::SetLastUseTime(const VTime& time) { return SetTimeIfDifferent(kLastUseTime, time); }

void VSecurityItem::GetLastUseDate(sWORD outDate[3]) const {
  outDate[0] = outDate[1] = outDate[2] = 0;
  VTime time;
  if (!GetLastUseTime(time)) return;
  sWORD hour, minute, second, ms;
  time.GetUTCTime(outDate[2], outDate[1], outDate[0], hour, minute, second, ms);
}

bool VSecurityItem::SetLastUseDate(const sWORD date[3]) {
  VTime time;
  time.FromUTCTime(date[2], date[1], date[0]);
  return SetLastUseTime(time);
}

sLONG VSecurityItem::GetUseCount() const { return GetLong(kUseCount); }
bool VSecurityItem::SetUseCount(sLONG count) { return SetLongIfDifferent(kUseCount, count); }
sLONG VSecurityItem::GetDefaultOwner() const { return GetLong(kDefaultOwner); }
bool VSecurityItem::SetDefaultOwner(sLONG owner) { return SetLongIfDifferent(kDefaultOwner, owner); }

void VSecurityItem::SetPassword(const VString& plain) {
  fBag->RemoveAttribute(kClearPassword);
  fBag->SetString(kPassword, ComputePasswordDigest(plain));
}

bool VSecurityItem::GetPasswordDigest(VString& out) const {
  out.Clear();
  if (fBag->GetString(kPassword, out)) return !out.IsEmpty();
  // An older structure kept the password in the clear; loading turns it into its digest.
  VString clear;
  if (fBag->GetString(kClearPassword, clear)) out = ComputePasswordDigest(clear);
  return !out.IsEmpty();
}

bool VSecurityItem::SetPasswordKept(bool kept) {
  bool changed = false;
  for (const VString* key : {&kClearPassword, &kPassword, &kPasswordKept}) {
    if (!fBag->AttributeExists(*key) || (kept && key == &kPasswordKept)) continue;
    fBag->RemoveAttribute(*key);
    changed = true;
  }
  if (kept) changed |= SetBoolIfDifferent(kPasswordKept, true);
  return changed;
}

bool VSecurityItem::IsPasswordKept() const { return GetBool(kPasswordKept); }

bool VSecurityItem::HasPassword() const {
  VString digest;
  return IsPasswordKept() || GetPasswordDigest(digest);
}

bool VSecurityItem::TakeCarriedVerifier(std::string& out) {
  VString text;
  out.clear();
  if (!fBag->GetString(kCarriedVerifier, text)) return false;
  fBag->RemoveAttribute(kCarriedVerifier);
  out = text.ToUTF8();
  return true;
}

void VSecurityItem::SetCarriedVerifier(const std::string& text) { fBag->SetString(kCarriedVerifier, VString(text.c_str())); }

bool VSecurityItem::DigestClearPassword() {
  VString clear;
  if (!fBag->GetString(kClearPassword, clear)) return false;
  VString digest;
  if (!fBag->GetString(kPassword, digest)) fBag->SetString(kPassword, ComputePasswordDigest(clear));
  fBag->RemoveAttribute(kClearPassword);
  return true;
}

bool VSecurityItem::CheckPassword(const VString* plain) const {
  VString digest;
  if (GetPasswordDigest(digest)) return plain && ComparePasswordDigests(ComputePasswordDigest(*plain), digest);
  return !plain || plain->IsEmpty();
}

bool VSecurityItem::CheckPasswordDigest(const VString& given) const {
  VString digest;
  if (GetPasswordDigest(digest)) return ComparePasswordDigests(given, digest);
  return given.IsEmpty();
}

sLONG VSecurityItem::GetOwner() const { return GetLong(kOwner); }
bool VSecurityItem::SetOwner(sLONG owner) { return SetLongIfDifferent(kOwner, owner); }

bool VSecurityItem::HasMember(sLONG id) const {
  const VBagArray* members = fBag->GetElements(kMember);
  for (VIndex i = members ? members->GetCount() : 0; i >= 1; --i) {
    sLONG member = 0;
    if (members->GetNth(i)->GetLong(kID, member) && member == id) return true;
  }
  return false;
}

bool VSecurityItem::AddMember(sLONG id) {
  if (HasMember(id)) return false;
  fBag->AddElement(kMember)->SetLong(kID, id);
  return true;
}

bool VSecurityItem::RemoveMember(sLONG id) {
  const VBagArray* members = fBag->GetElements(kMember);
  for (VIndex i = members ? members->GetCount() : 0; i >= 1; --i) {
    sLONG member = 0;
    if (members->GetNth(i)->GetLong(kID, member) && member == id) {
      fBag->RemoveElement(kMember, i);
      return true;
    }
  }
  return false;
}

sLONG VSecurityItem::GetMemberIDs(std::set<sLONG>& out) const {
  out.clear();
  const VBagArray* members = fBag->GetElements(kMember);
  for (VIndex i = 1; members && i <= members->GetCount(); ++i) {
    sLONG member = 0;
    if (members->GetNth(i)->GetLong(kID, member)) out.insert(member);
  }
  return sLONG(out.size());
}

void VSecurityItem::RemoveAllMembers() { fBag->RemoveElements(kMember); }

sLONG VSecurityItem::GetGroupID() const { return GetLong(kGroupID); }
bool VSecurityItem::SetGroupID(sLONG id) { return SetLongIfDifferent(kGroupID, id); }

void VSecurityItem::ClearGroupID() {
  if (GetLong(kGroupID) != 0) fBag->SetLong(kGroupID, 0);
}

bool VSecurityItem::IsGroupIDOutsideUserRange() const {
  sLONG id = 0;
  return !fBag->GetLong(kGroupID, id) || id == 0 || !IsUserID(id);
}

sLONG VSecurityItem::GetSchemaGroup(sLONG kind) const {
  sLONG id = 1;
  if (kind >= 1 && kind <= 3 && fBag->GetLong(kSchemaGroups[kind - 1], id)) return id;
  return 1;
}

void VSecurityItem::SetSchemaGroup(sLONG kind, sLONG id) {
  if (kind >= 1 && kind <= 3) fBag->SetLong(kSchemaGroups[kind - 1], id);
}
