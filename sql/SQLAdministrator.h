#pragma once
// The account with which the application's own SQL clients log in: the name "Administrator"
// and a password of the database settings ("sql/access", attribute
// "administrator_password_hash"), kept only as a salted PBKDF2 digest. There is no built-in
// password: without the setting nobody logs in with that account.
#include "platform/fundus/VString.h"

namespace nexa {
class VPreferences;
}

extern const char* const kSQLAdministratorName;

// "pbkdf2-sha256$<iterations>$<salt>$<digest>", salt and digest in Base64.
nexa::VString MakeSQLPasswordHash(const nexa::VString& password);
// Whether the password gives the digest (compared in constant time); false for an empty or
// malformed digest.
bool CheckSQLPasswordHash(const nexa::VString& password, const nexa::VString& hash);
// The digest of the settings; empty when none.
nexa::VString GetSQLAdministratorHash(const nexa::VPreferences* settings);
