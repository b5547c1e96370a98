#pragma once
// A database's users and groups. They are kept in four stored parts, the resources 'PAQZ' 0 to 3
// of the structure (each a value bag in the toolbox's stream form): parts 0 and 1 hold users
// ("user") and groups ("user_group"), part 2 the access granters, part 3 the schema granters.
// Built-in user 1 (the designer) has every right; while it has no password, no password is
// asked of anybody. User 2 is the administrator.
#include <array>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/fundus/VValueBag.h"
#include "resources/CPseudoResContainer.h"
#include "security/VPasswordStore.h"
#include "security/VSecurityProvider.h"
#include "security/VSecurityToken.h"

// Where verification writes what it finds (problem) and what it mends (repair): a message of
// string list 8020 by index with its Name and Name2.
class ISecurityReport {
 public:
  virtual ~ISecurityReport() = default;
  virtual void WriteProblem(nexa::sLONG index, const nexa::VString& name, const nexa::VString& name2) = 0;
  virtual void WriteRepair(nexa::sLONG index, const nexa::VString& name, const nexa::VString& name2) = 0;
};

class VSecurityManager : public nexa::VRefCountable {
 public:
  // Over the structure's resource container (null: parts kept in memory only).
  explicit VSecurityManager(CPseudoResContainer* storage, bool remote = false);

  // --- stored parts ---
  // Reads the four parts, making missing ones, the built-in users and the default schema; 0.
  nexa::sLONG LoadAll();
  // Empty parts, the built-in users and the default schema, for a new structure; true.
  bool CreateEmptyAll();
  bool LoadPartFromStorage(int part);
  bool CreateEmptyPart(int part);
  bool SavePart(int part, bool forced);
  // Saves the parts that changed; true when all four are present.
  bool SaveModifiedParts();
  // A part changed in the storage (written by another program or the server): it is read again
  // at the next reload.
  void MarkPartChanged(int part);
  void ReloadChangedParts();
  void Refresh() { ReloadChangedParts(); }
  void ReleaseAll();
  // The part's bag as it is stored (null when the part is not loaded).
  const nexa::VValueBag* GetPart(int part);
  bool HasPart(int part) const;

  // Part 0 or 1, made empty when missing.
  VSecurityProvider* GetProvider(int part);
  VSecurityProvider* GetProviderForID(nexa::sLONG id) { return GetProvider(PartOfID(id)); }
  void MarkPartModifiedForID(nexa::sLONG id) { GetProviderForID(id)->SetModified(); }
  nexa::sLONG GetGroupCount(int part);
  nexa::sLONG GetUserCount(int part);
  void EnsureBuiltInUsers();
  void EnsureDefaultSchema();
  void EnsureAccessGranters();
  // Brings part 0 written before its "version" 2 up to date: the default schema takes its
  // groups from the SQL access settings given.
  void UpgradeToVersion2(const nexa::VValueBag* settings);
  // Part 1's bag in the stream form, followed by part 0's when asked; empty on failure.
  std::vector<nexa::uBYTE> ExportUsers(bool includePart0);
  // Replaces part 1 by the users and groups of a block that ExportUsers wrote (or of the
  // previous layout); false (nothing replaced) when it cannot be read or part 0 is missing.
  bool ImportUsers(const nexa::uBYTE* bytes, size_t length);
  void ReadSettings(const nexa::VValueBag* settings);
  nexa::sLONG GetDesignAccessGroup();
  nexa::sLONG GetDefaultUser();

  // --- users and groups ---
  nexa::sLONG GetUserIDByName(const nexa::VString& name);
  nexa::sLONG GetGroupIDByName(const nexa::VString& name);
  nexa::VRefPtr<VUser> RetainUserByName(const nexa::VString& name);
  nexa::VRefPtr<VGroup> RetainGroupByName(const nexa::VString& name);
  nexa::VRefPtr<VUser> RetainUser(nexa::sLONG id);
  nexa::VRefPtr<VGroup> RetainGroup(nexa::sLONG id);
  bool GetUserName(nexa::sLONG id, nexa::VString& out);
  bool GetGroupName(nexa::sLONG id, nexa::VString& out);
  bool ItemExists(nexa::sLONG id);
  nexa::sLONG GetGroupOwner(nexa::sLONG groupID);
  nexa::sLONG GetGroupMemberIDs(nexa::sLONG groupID, std::set<nexa::sLONG>& out);
  nexa::sLONG ListUsersOfPart(int part, std::vector<VSecurityID>& out, nexa::sLONG granterID = 0);
  nexa::sLONG ListGroupsOfPart(int part, std::vector<VSecurityID>& out);
  // The groups of both parts that have the user (or group) as a direct member, by id.
  std::vector<nexa::sLONG> GetGroupsOfMember(nexa::sLONG id);

  // Part selector false: part 0, true: part 1. The new id, 0 when the name is empty or taken.
  nexa::sLONG CreateUser(bool part1, const nexa::VString& name);
  nexa::sLONG CreateGroup(bool part1, const nexa::VString& name);
  struct UserProperties {
    nexa::VString name;
    nexa::VString startupMethod;
    const nexa::VString* password = nullptr;  // null: kept
    nexa::sLONG useCount = 0;
    nexa::sWORD lastUse[3] = {0, 0, 0};  // day, month, year
    const nexa::sLONG* defaultOwner = nullptr;
    const std::vector<nexa::sLONG>* groups = nullptr;  // null: memberships kept
  };
  bool SetUserProperties(nexa::sLONG id, const UserProperties& properties);
  // Never gives a password back.
  bool GetUserProperties(nexa::sLONG id, UserProperties& out, nexa::sLONG* outDefaultOwner,
                         std::vector<nexa::sLONG>* outGroups);
  bool SetGroupProperties(nexa::sLONG id, const nexa::VString& name, nexa::sLONG owner,
                          const std::vector<nexa::sLONG>* members);
  void AddUserToGroups(nexa::sLONG userID, const std::vector<nexa::sLONG>& groups);
  void DeleteUserOrGroup(nexa::sLONG id);

  // --- logins and rights ---
  // True when part 0 or user 1 is missing, or user 1 has no password.
  bool PasswordSystemOff();
  bool IsPasswordSystemOff() { return PasswordSystemOff(); }
  bool IsPasswordSystemActive() { return !PasswordSystemOff(); }
  // Whether the user belongs to the group, directly or through groups inside it; group 0 is
  // everybody.
  bool IsUserInGroup(nexa::sLONG groupID, nexa::sLONG userID);
  // The password is the user's. `alreadyHashed`: the text is what a login keeps instead of the
  // password (MakeRememberedLogin), or the digest of the older form for a user that still has one.
  bool CheckUserPassword(nexa::sLONG userID, const nexa::VString& password, bool alreadyHashed);
  // The id of the user of that name (kind 1: users); the empty name stands for the default
  // user, the designer unless the settings name another. 0 when there is none.
  nexa::sLONG FindUserID(nexa::sLONG kind, const nexa::VString& name);
  bool UserNameExists(const nexa::VString& name);
  // The id of the user of that name whose password it is (`alreadyHashed` as CheckUserPassword
  // takes it); 0 with status 1 (unknown name) or 2 (wrong password).
  nexa::sLONG FindUserByNameAndPassword(const nexa::VString& name, const nexa::VString& password, nexa::sLONG* status,
                                        bool alreadyHashed = false);
  nexa::sLONG FindUserByNameAndDigest(const nexa::VString& name, const nexa::VString& digest, nexa::sLONG* status);
  // The user becomes the current user of the language processes, its last use and use count
  // stamped on a local writable structure; false for an unknown user.
  bool SetProcessUser(nexa::sLONG userID);
  // The user of the running process: its own (a web process's), else the one of SetProcessUser.
  nexa::sLONG GetCurrentUserID() const;
  // Whether the current user may use what the group is given: group 0, users 1 and 2, members.
  bool CheckUserAccess(nexa::sLONG group);
  // The users (kind 0) or the groups (kind 1) of both parts, id and name, in id order.
  std::vector<std::pair<nexa::sLONG, nexa::VString>> GetUsersOrGroups(nexa::sLONG kind);

  // --- passwords ---
  // The users' verifiers live in the password store beside the structure (VPasswordStore.h), not
  // in the parts: a user item only says that it has a password. Attached before LoadAll, which
  // moves into it what older structures kept (clear passwords) and what a client's structure
  // carries (verifiers of passwords set there). Without a store attached (a client) the
  // verifiers are the manager's in memory, and a user with a password is checked by the server.
  bool AttachPasswordStore(const std::string& path, std::string* outProblem = nullptr);
  VPasswordStore& GetPasswordStore() { return fStore; }
  // Saves the store when it changed (beside SaveModifiedParts, which saves the parts).
  bool SavePasswordStore(std::string* outProblem = nullptr);
  // The realm whose HTTP Digest hash ("name:realm:password", which logs in by Digest) is kept with
  // each new password: the web server's while it takes Digest logins. Empty keeps none, and drops
  // those kept.
  void SetDigestRealm(const std::string& realm);
  const std::string& GetDigestRealm() const { return fDigestRealm; }
  bool UserHasPassword(nexa::sLONG id);
  // The users whose password is still the digest of an older structure (none of a structure
  // qzbuild built since): the server cannot check their proofs; a local check of the password
  // gives them a verifier.
  nexa::sLONG CountUsersWithOlderDigests();
  std::optional<nexa::VPasswordVerifier> GetPasswordVerifier(nexa::sLONG id);
  // What a login by name proves against (the client derives its keys from them): the user's salt
  // and count, or for a name that has no verifier, ones that are the same at every ask and tell
  // nothing of it.
  void GetLoginSalt(const nexa::VString& name, std::string& outSalt, nexa::sLONG& outIterations);
  // What a login may keep instead of the password ("scram-key:" and the Base64 of its ClientKey,
  // which the store cannot give), for `alreadyHashed` checks; empty when the password is wrong.
  nexa::VString MakeRememberedLogin(nexa::sLONG id, const nexa::VString& password);
  // The digest of the older form (VSecurityItem.h), for the structures and protocols that name it.
  static nexa::VString ComputePasswordDigest(const nexa::VString& password) { return ::ComputePasswordDigest(password); }
  static bool ComparePasswordDigests(const nexa::VString& candidate, const nexa::VString& stored) {
    return ::ComparePasswordDigests(candidate, stored);
  }
  static std::string ComputeDigestHA1(const nexa::VString& name, const nexa::VString& realm,
                                      const nexa::VString& password);
  bool GetUserDigestHA1(const nexa::VString& name, const nexa::VString& realm, std::string& out);
  // Adds a user of part 0 with a password; its id (0 when the name is empty or taken). The realm,
  // when given, is the Digest realm of this password's hash (else SetDigestRealm's).
  nexa::sLONG AddUser(const nexa::VString& name, const nexa::VString& password, const nexa::VString& realm);
  // A new verifier of the password (none for an empty one); the parts and the store are saved by
  // their owner (SaveModifiedParts).
  bool SetUserPassword(nexa::sLONG id, const nexa::VString& password, const nexa::VString& realm);

  // --- tokens ---
  // A token for the user when the password (or, `alreadyHashed`, its digest) is its; cached, one
  // per user, and checked again at every call.
  nexa::VRefPtr<VSecurityToken> RetainToken(nexa::sLONG userID, const nexa::VString& password, bool alreadyHashed);
  // Status 0 with a token, 1 for an unknown name, 2 for a refused password.
  nexa::VRefPtr<VSecurityToken> RetainTokenByName(const nexa::VString& name, const nexa::VString& password,
                                                  bool alreadyHashed, nexa::sLONG* outStatus);
  // Without a check, for what runs on behalf of a user already admitted (web processes).
  nexa::VRefPtr<VSecurityToken> RetainTokenWithoutPassword(nexa::sLONG userID);
  void ReleaseTokens();

  // --- granters ---
  // Access granters (part 2): 3000 the web server ("WEB"), 3001 SOAP ("SOAP"), others for
  // plug-ins. Group 0 is everybody, 1 nobody.
  VSecurityGranter* GetOrCreateAccessGranter(nexa::sLONG id, const nexa::VString* name, bool create);
  nexa::sLONG GetAccessGranterGroup(nexa::sLONG id, const nexa::VString* name);
  void SetAccessGranterGroup(nexa::sLONG id, nexa::sLONG group, const nexa::VString* name);
  bool CanUseAccessGranter(nexa::sLONG id, nexa::sLONG userID, const nexa::VString* name);
  // Schema granters (part 3). Results: 0, kRefused ('nexa' 401) or kNoGranter ('nexa' 100).
  static constexpr nexa::sLONG8 kRefused = (nexa::sLONG8(nexa::MakeOsType('n', 'e', 'x', 'a')) << 32) | 401;
  static constexpr nexa::sLONG8 kNoGranter = (nexa::sLONG8(nexa::MakeOsType('n', 'e', 'x', 'a')) << 32) | 100;
  nexa::sLONG8 AddSchemaGranter(nexa::sLONG id, const nexa::VString& name);
  nexa::sLONG8 RemoveSchemaGranter(nexa::sLONG id);
  nexa::sLONG8 RenameSchemaGranter(nexa::sLONG id, const nexa::VString& name);
  nexa::sLONG8 SetSchemaGranterGroup(nexa::sLONG kind, nexa::sLONG id, nexa::sLONG group);
  nexa::sLONG8 GetSchemaGranterGroups(nexa::sLONG id, nexa::sLONG* readOnly, nexa::sLONG* readWrite, nexa::sLONG* full);
  bool SchemaGranterExistsByName(const nexa::VString& name);
  bool SchemaGranterExistsByID(nexa::sLONG id);
  nexa::sLONG GetSchemaGranterIDByName(const nexa::VString& name);  // 0 when none
  bool CheckSchemaAccess(nexa::sLONG userID, const std::set<nexa::sLONG>& read, const std::set<nexa::sLONG>& write,
                         const std::set<nexa::sLONG>& full);

  // --- verification ---
  // -1 without part 0; 0 when all is in order; 1 when something was found (and, repairing,
  // mended). Nothing is written without a report.
  nexa::sLONG VerifyUsersAndGroups(bool repair, ISecurityReport* report);
  static nexa::sLONG VerifyParts(VSecurityProvider* part0, VSecurityProvider* part1, bool repair,
                                 ISecurityReport* report);

  // The localized name of built-in user 1 or 2.
  static nexa::VString BuiltInUserName(nexa::sLONG id);

 private:
  ~VSecurityManager() override;
  bool IsStorageWritable() const { return fStorage && !fStorage->IsReadOnly(); }
  nexa::VValueBag* PartBag(int part);
  nexa::VRefPtr<VSecurityProvider> NewProvider(int part, nexa::VValueBag* bag);
  template <class T>
  nexa::VRefPtr<T> RetainForChange(nexa::sLONG id, const nexa::VString& name, bool& outRenamed);
  template <class T>
  bool PutBack(T* item, bool renamed);

  nexa::VRefPtr<CPseudoResContainer> fStorage;
  bool fRemote;
  nexa::VRefPtr<VItemsIndex<VSecurityGranter>> fAccessGranters;
  nexa::VRefPtr<nexa::VValueBag> fPart2;
  nexa::VRefPtr<VItemsIndex<VSchemaGranter>> fSchemaGranters;
  nexa::VRefPtr<nexa::VValueBag> fPart3;
  std::array<nexa::VRefPtr<VSecurityProvider>, 2> fProviders;
  bool fComplete = false;
  nexa::uBYTE fReloadMask = 0;
  nexa::uBYTE fUnreadable = 0;  // parts whose stored bytes could not be read
  nexa::sLONG fDesignAccessGroup = 0;
  nexa::sLONG fDefaultUser = 0;
  nexa::sLONG fCurrentUser = 0;
  std::vector<nexa::VRefPtr<VSecurityToken>> fTokens;
  VPasswordStore fStore;
  bool fStoreAttached = false;
  std::string fDigestRealm;

  bool CheckPasswordOf(VUser& user, const nexa::VString& password, bool alreadyHashed);
  // Moves what the bags of a part hold of passwords into the store; whether a bag changed.
  bool KeepPasswordsOfPart(VSecurityProvider& provider);
  friend class VSecurityProvider_Qz;
};
