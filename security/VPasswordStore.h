#pragma once
// The passwords of a structure's users, kept out of the structure: a file of its own beside it,
// NAME.qzpasswords for NAME.QZB, readable by its owner only, which the server and a single-user
// application read and no client is given (the structure is copied to clients; this file never).
// Each user with a password has a SCRAM-SHA-256 verifier (VPasswordVerifier.h), which checks a
// password or a login proof and logs nobody in; a user also has the HTTP Digest hash
// (MD5 of "name:realm:password", which Digest logins need and which does log in) only while the
// web server takes Digest logins. The SQL server's Administrator has its verifier here too.
//
// The file is text, one entry a line, written whole under a passing name and renamed:
//   qzpasswords 1
//   user ID VERIFIER [REALM-BASE64 HA1-HEX]
//   sql-administrator SETTING
// The map is shared by the threads that check logins: every operation takes the store's lock.
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/fundus/Kernel.h"
#include "platform/fundus/VPasswordVerifier.h"

class VPasswordStore {
 public:
  // NAME.qzpasswords beside NAME.EXT.
  static std::string PathBeside(const std::string& structurePath);

  // Empty path: kept in memory only.
  explicit VPasswordStore(std::string path = std::string());
  const std::string& GetPath() const { return fPath; }
  void SetPath(std::string path) { fPath = std::move(path); }

  // Reads the file; a missing one is an empty store. False, with the reason, when it cannot be
  // read or is not one: the store is then empty and Save refuses to write over the file.
  bool Load(std::string* outProblem = nullptr);
  // Writes the file whole (mode 600) when it changed, or removes it when the store is empty;
  // true without a path.
  bool Save(std::string* outProblem = nullptr);
  bool IsUnreadable() const { return fUnreadable; }
  bool IsModified() const;

  bool Has(nexa::sLONG userID) const;
  std::optional<nexa::VPasswordVerifier> GetVerifier(nexa::sLONG userID) const;
  // A new verifier of the password; the Digest hash too when a realm is given (else none).
  void SetPassword(nexa::sLONG userID, const std::string& userName, const std::string& password,
                   const std::string& digestRealm);
  void SetVerifier(nexa::sLONG userID, const nexa::VPasswordVerifier& verifier);
  void Remove(nexa::sLONG userID);
  // The users of part 1 (ids 0 and below), which an import of users replaces.
  void RemovePart1();
  // Whether the password is the user's (false without a verifier). A password found right is
  // remembered for a while as a keyed hash, so that a client sending it with every request (HTTP
  // Basic) does not cost a derivation each time.
  bool CheckPassword(nexa::sLONG userID, const std::string& password);
  bool GetDigestHA1(nexa::sLONG userID, const std::string& realm, std::string& outHA1) const;
  // Drops every Digest hash (the web server no longer takes Digest logins).
  void DropDigestHashes();
  bool HasDigestHashes() const;

  // The SQL Administrator's setting as qzbuild moved it here (either form of sql/SQLAdministrator.h);
  // empty when none.
  std::string GetSQLAdministrator() const;
  void SetSQLAdministrator(const std::string& setting);

 private:
  struct Entry {
    nexa::VPasswordVerifier verifier;
    std::string realm, ha1;
    std::string checked;  // a keyed hash of the password found right last
  };

  mutable std::mutex fLock;
  std::string fPath;
  std::map<nexa::sLONG, Entry> fUsers;
  std::string fSQLAdministrator;
  bool fModified = false;
  bool fUnreadable = false;
};
