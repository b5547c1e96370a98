#pragma once
// A database's users and groups. They are kept in four stored parts, the resources 'PAQZ' 0 to 3
// of the structure (each a value bag in the toolbox's stream form): parts 0 and 1 hold users
// ("user") and groups ("user_group"), part 2 the access granters, part 3 the schema granters.
//
// This holds what opening a database needs: the parts, the built-in users 1 (the designer) and
// 2 (the administrator), whether passwords are asked for, and the current user. The operations
// on users, groups, passwords and granters come with the users-and-groups subsystem.
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/fundus/VValueBag.h"
#include "resources/CPseudoResContainer.h"

class VSecurityManager : public nexa::VRefCountable {
 public:
  // Over the structure's resource container (null: parts kept in memory only).
  explicit VSecurityManager(CPseudoResContainer* storage, bool remote = false);

  // Reads the four parts, making missing ones and the built-in users; 0.
  nexa::sLONG LoadAll();
  // Empty parts and the built-in users, for a new structure; true.
  bool CreateEmptyAll();
  // Saves the parts that changed; true when all four are present.
  bool SaveModifiedParts();

  // True when there is no first user or it has no password.
  bool IsPasswordSystemOff() const;
  // The id of the user of that name (kind 1: users); the empty name stands for the default
  // user, the designer unless the settings name another. 0 when there is none.
  nexa::sLONG FindUserID(nexa::sLONG kind, const nexa::VString& name) const;
  bool GetUserName(nexa::sLONG id, nexa::VString& out) const;
  // The user becomes the current user of the language processes; false for an unknown user.
  bool SetProcessUser(nexa::sLONG userID);
  // The user of the running process: its own (a web process's), else the one of SetProcessUser.
  nexa::sLONG GetCurrentUserID() const;
  // True for group 0, and for the designer and the administrator, who belong to every group.
  bool CheckUserAccess(nexa::sLONG group) const;
  void Refresh() {}
  void ReadSettings(const nexa::VValueBag* settings);

  const nexa::VValueBag* GetPart(int part) const;

  // Passwords. A user keeps the digest of its password (MD5 of its UTF-16 units, little-endian,
  // with a closing zero unit, in Base64) and, for HTTP Digest, the hash of "name:realm:password" for the realm it was
  // made for; never the password itself.
  static nexa::VString ComputePasswordDigest(const nexa::VString& password);
  // Whether a digest given (the Base64 digest, or "flex(&h" and its 32 lower-case hexadecimal
  // digits and ")") is the one kept; two empty texts are equal. In constant time.
  static bool ComparePasswordDigests(const nexa::VString& candidate, const nexa::VString& stored);
  static std::string ComputeDigestHA1(const nexa::VString& name, const nexa::VString& realm,
                                      const nexa::VString& password);
  bool IsPasswordSystemActive() const { return !IsPasswordSystemOff(); }
  bool UserNameExists(const nexa::VString& name) const;
  // The id of the user of that name whose password it is; 0 with status 1 (unknown name) or 2
  // (wrong password). Compared in constant time.
  nexa::sLONG FindUserByNameAndPassword(const nexa::VString& name, const nexa::VString& password,
                                        nexa::sLONG* status) const;
  // The same with the password's digest given instead of the password (a digest kept by a
  // shortcut); compared in constant time.
  nexa::sLONG FindUserByNameAndDigest(const nexa::VString& name, const nexa::VString& digest, nexa::sLONG* status) const;
  // A user's name and the digest kept for its password (empty when it has none).
  bool GetUserNameAndDigest(nexa::sLONG id, nexa::VString& outName, nexa::VString& outDigest) const;
  // The users (kind 0) or the groups (kind 1), id and name, in their stored order.
  std::vector<std::pair<nexa::sLONG, nexa::VString>> GetUsersOrGroups(nexa::sLONG kind) const;
  // The stored Digest hash of a user for the realm; false when there is none for that realm.
  bool GetUserDigestHA1(const nexa::VString& name, const nexa::VString& realm, std::string& out) const;
  // Adds a user with a password (a new id from 3 up); its id. Realm: the Digest realm.
  nexa::sLONG AddUser(const nexa::VString& name, const nexa::VString& password, const nexa::VString& realm);
  // Sets a user's password (both digests).
  bool SetUserPassword(nexa::sLONG id, const nexa::VString& password, const nexa::VString& realm);

 private:
  ~VSecurityManager() override;
  bool LoadPart(int part);
  void CreateEmptyPart(int part);
  bool SavePart(int part);
  void EnsureBuiltInUsers();
  const nexa::VValueBag* FindUser(nexa::sLONG id) const;
  const nexa::VValueBag* FindUserWhere(const std::function<bool(const nexa::VValueBag&)>& match) const;

  nexa::VRefPtr<CPseudoResContainer> fStorage;
  bool fRemote;
  std::array<nexa::VRefPtr<nexa::VValueBag>, 4> fParts;
  std::array<bool, 4> fModified{};
  nexa::sLONG fDefaultUser = 0;
  nexa::sLONG fCurrentUser = 0;
};
