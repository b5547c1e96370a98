#pragma once
// The account with which the application's own SQL clients log in: the name "Administrator"
// and a password kept only as a verifier. qzbuild moves the database setting ("sql/access",
// attribute "administrator_password_hash") into the passwords file beside the structure
// (security/VPasswordStore.h), so that the structure a client gets holds none. There is no
// built-in password: without a verifier nobody logs in with that account.
#include <optional>

#include "platform/fundus/VPasswordVerifier.h"
#include "platform/fundus/VString.h"

namespace nexa {
class VPreferences;
}
class VSecurityManager;

extern const char* const kSQLAdministratorName;

// The setting's form: "scram-sha-256$<iterations>$<salt>$<stored key>$<server key>" (Base64).
// The older "pbkdf2-sha256$<iterations>$<salt>$<digest>" is still read.
nexa::VString MakeSQLPasswordHash(const nexa::VString& password);
// Whether the password gives the setting (of either form), compared in constant time; false for
// an empty or malformed one.
bool CheckSQLPasswordHash(const nexa::VString& password, const nexa::VString& hash);
// Whether the text is a setting of either form.
bool IsSQLPasswordHash(const nexa::VString& hash);
// The digest of the settings; empty when none.
nexa::VString GetSQLAdministratorHash(const nexa::VPreferences* settings);
// The Administrator's verifier for a login's proof: that of the passwords file's setting, else of
// the settings'. A setting of the older form gives none, and the account then logs in with its
// password over TLS only: its digest is the SCRAM salted password, and whoever had a structure
// that held it could make a proof.
std::optional<nexa::VPasswordVerifier> GetSQLAdministratorVerifier(const nexa::VPreferences* settings,
                                                                   VSecurityManager* security);
// Whether the account exists, and whether the password is its own.
bool HasSQLAdministrator(const nexa::VPreferences* settings, VSecurityManager* security);
bool CheckSQLAdministratorPassword(const nexa::VPreferences* settings, VSecurityManager* security,
                                   const nexa::VString& password);
