#pragma once
// One user, group or granter of a database's security: an id and a bag of attributes. The bag is
// the item's only state and the very bag the stored part holds, so changing an item changes the
// part. Ids: users 1 to 15000 (part 0) and -11 to -15000 (part 1); groups beyond 15000 either
// way; 0 as a group reference means everybody.
#include <set>
#include <string>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VValueBag.h"

namespace nexa {
class VTime;
}

constexpr nexa::sLONG kMaxUserID = 15000;
// The id names a user (else a group); granter ids are never compared with these.
inline bool IsUserID(nexa::sLONG id) { return id >= -kMaxUserID && id <= kMaxUserID; }
// The part of a user or group id: 1 for 0 and below, 0 above.
inline int PartOfID(nexa::sLONG id) { return id <= 0 ? 1 : 0; }

// The digest of a password as stored: Base64 of the MD5 of its UTF-16 units, little-endian,
// with a closing zero unit; empty for an empty password.
nexa::VString ComputePasswordDigest(const nexa::VString& password);
// Whether a candidate (a digest, or "flex(&h" + 32 lower-case hexadecimal digits + ")") is the
// stored digest; two empty texts are equal. In constant time for texts of one length.
bool ComparePasswordDigests(const nexa::VString& candidate, const nexa::VString& stored);

class VSecurityItem : public nexa::VRefCountable {
 public:
  VSecurityItem(nexa::sLONG id, const nexa::VString& name);
  // Shares the bag (not copied); the id comes from its "id" (0 when absent).
  explicit VSecurityItem(nexa::VValueBag* bag);
  // The same id over a deep copy of the bag.
  VSecurityItem(const VSecurityItem& other);
  VSecurityItem& operator=(const VSecurityItem&) = delete;

  nexa::sLONG GetID() const { return fID; }
  nexa::VValueBag* GetBag() const { return fBag.Get(); }
  nexa::VString GetName() const;
  void SetName(const nexa::VString& name);

  bool GetString(const nexa::VString& key, nexa::VString& out) const;  // whether non-empty
  bool SetStringIfDifferent(const nexa::VString& key, const nexa::VString& text);
  nexa::sLONG GetLong(const nexa::VString& key) const;
  bool SetLongIfDifferent(const nexa::VString& key, nexa::sLONG value);
  bool GetBool(const nexa::VString& key) const;
  bool SetBoolIfDifferent(const nexa::VString& key, bool value);
  bool GetTime(const nexa::VString& key, nexa::VTime& out) const;
  bool SetTimeIfDifferent(const nexa::VString& key, const nexa::VTime& time);
  nexa::VValueBag* RetainExtraProperties();
  void AppendBagTo(nexa::VBagArray& array) const;
  void RemoveBagFrom(nexa::VBagArray& array) const;

  // Users.
  nexa::VString GetStartupMethod() const;
  bool SetStartupMethod(const nexa::VString& name);
  bool GetLastUseTime(nexa::VTime& out) const;
  bool SetLastUseTime(const nexa::VTime& time);
  // Day, month, year (UTC); all 0 without a last use.
  void GetLastUseDate(nexa::sWORD outDate[3]) const;
  bool SetLastUseDate(const nexa::sWORD date[3]);
  nexa::sLONG GetUseCount() const;
  bool SetUseCount(nexa::sLONG count);
  nexa::sLONG GetDefaultOwner() const;
  bool SetDefaultOwner(nexa::sLONG owner);
  // Stores the digest of the older form and forgets any password kept in the clear: what a
  // structure of the previous format gives (VSecurityManager::SetUserPassword keeps a verifier
  // instead, away from the structure).
  void SetPassword(const nexa::VString& plain);
  // The digest of the older form ("password", or that of "clear_password"); whether there is one.
  bool GetPasswordDigest(nexa::VString& out) const;
  // Marks whether the user has a password whose verifier the password store keeps (the item keeps
  // no form of it); either way the digest of the older form and a clear password go.
  bool SetPasswordKept(bool kept);
  bool IsPasswordKept() const;
  // A password of either form: the user is asked for one.
  bool HasPassword() const;
  // The verifier a client's structure carries to its server ("password_verifier"), taken out of
  // the bag; whether there was one.
  bool TakeCarriedVerifier(std::string& out);
  void SetCarriedVerifier(const std::string& text);
  // Replaces a password kept in the clear by older structures with its digest; whether the bag
  // changed.
  bool DigestClearPassword();
  // No password given: `plain` null.
  bool CheckPassword(const nexa::VString* plain) const;
  // The given text is already a digest (or its hexadecimal form).
  bool CheckPasswordDigest(const nexa::VString& given) const;

  // Groups.
  nexa::sLONG GetOwner() const;
  bool SetOwner(nexa::sLONG owner);
  bool HasMember(nexa::sLONG id) const;
  bool AddMember(nexa::sLONG id);
  bool RemoveMember(nexa::sLONG id);
  nexa::sLONG GetMemberIDs(std::set<nexa::sLONG>& out) const;
  void RemoveAllMembers();

  // Granters.
  nexa::sLONG GetGroupID() const;
  bool SetGroupID(nexa::sLONG id);
  void ClearGroupID();
  bool IsGroupIDOutsideUserRange() const;
  // Kind 1 read-only, 2 read-write, 3 full access; 1 (nobody) when absent.
  nexa::sLONG GetSchemaGroup(nexa::sLONG kind) const;
  void SetSchemaGroup(nexa::sLONG kind, nexa::sLONG id);

 protected:
  ~VSecurityItem() override;

 private:
  nexa::sLONG fID = 0;
  nexa::VRefPtr<nexa::VValueBag> fBag;
};

// The class tells only which index may hold the item.
class VUser : public VSecurityItem {
 public:
  using VSecurityItem::VSecurityItem;
  VUser(const VUser& other) : VSecurityItem(other) {}
};
class VGroup : public VSecurityItem {
 public:
  using VSecurityItem::VSecurityItem;
  VGroup(const VGroup& other) : VSecurityItem(other) {}
};
class VSecurityGranter : public VSecurityItem {
 public:
  using VSecurityItem::VSecurityItem;
  VSecurityGranter(const VSecurityGranter& other) : VSecurityItem(other) {}
};
class VSchemaGranter : public VSecurityItem {
 public:
  using VSecurityItem::VSecurityItem;
  VSchemaGranter(const VSchemaGranter& other) : VSecurityItem(other) {}
};

// An id and a name, the element of the lists of items.
struct VSecurityID {
  nexa::sLONG id = 0;
  nexa::VString name;
};
