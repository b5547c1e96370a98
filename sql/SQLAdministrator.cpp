#include "sql/SQLAdministrator.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <vector>

#include "platform/tagwork/VPreferences.h"
#include "security/VSecurityManager.h"

using nexa::VPasswordVerifier;
using nexa::VString;

const char* const kSQLAdministratorName = "Administrator";

namespace {

constexpr int kDigestBytes = 32;

// The older form's parts: false when it is not that form.
bool ReadPBKDF2Setting(const VString& hash, std::string& outSalt, nexa::sLONG& outIterations, std::string& outDigest) {
  std::vector<VString> parts;
  if (!hash.GetSubStrings(u'$', parts) || parts.size() != 4 || parts[0] != VString("pbkdf2-sha256")) return false;
  outIterations = parts[1].GetLong();
  std::vector<char> salt, expected;
  if (outIterations < 1000 || outIterations > 10000000 || !parts[2].DecodeBase64(salt) ||
      !parts[3].DecodeBase64(expected) || expected.size() != kDigestBytes || salt.empty())
    return false;
  outSalt.assign(salt.begin(), salt.end());
  outDigest.assign(expected.begin(), expected.end());
  return true;
}

}  // namespace

VString MakeSQLPasswordHash(const VString& password) {
  if (password.IsEmpty()) return VString();
  return VString(VPasswordVerifier::Make(password.ToUTF8()).ToText().c_str());
}

bool CheckSQLPasswordHash(const VString& password, const VString& hash) {
  if (password.IsEmpty()) return false;
  if (const auto verifier = VPasswordVerifier::Parse(hash.ToUTF8())) return verifier->CheckPassword(password.ToUTF8());
  std::string salt, expected;
  nexa::sLONG iterations = 0;
  if (!ReadPBKDF2Setting(hash, salt, iterations, expected)) return false;
  const std::string text = password.ToUTF8();
  unsigned char digest[kDigestBytes];
  return PKCS5_PBKDF2_HMAC(text.data(), int(text.size()), reinterpret_cast<const unsigned char*>(salt.data()),
                           int(salt.size()), int(iterations), EVP_sha256(), kDigestBytes, digest) == 1 &&
         CRYPTO_memcmp(digest, expected.data(), kDigestBytes) == 0;
}

bool IsSQLPasswordHash(const VString& hash) {
  std::string salt, digest;
  nexa::sLONG iterations = 0;
  return VPasswordVerifier::Parse(hash.ToUTF8()).has_value() || ReadPBKDF2Setting(hash, salt, iterations, digest);
}

namespace {
// The setting in force: the passwords file's, else the settings'.
VString AdministratorSetting(const nexa::VPreferences* settings, VSecurityManager* security) {
  if (security)
    if (std::string kept = security->GetPasswordStore().GetSQLAdministrator(); !kept.empty()) return VString(kept.c_str());
  return GetSQLAdministratorHash(settings);
}
}  // namespace

VString GetSQLAdministratorHash(const nexa::VPreferences* settings) {
  VString hash;
  if (settings) settings->GetStringPref("sql/access", "administrator_password_hash", hash);
  return hash;
}

std::optional<VPasswordVerifier> GetSQLAdministratorVerifier(const nexa::VPreferences* settings,
                                                             VSecurityManager* security) {
  return VPasswordVerifier::Parse(AdministratorSetting(settings, security).ToUTF8());
}

bool HasSQLAdministrator(const nexa::VPreferences* settings, VSecurityManager* security) {
  return !AdministratorSetting(settings, security).IsEmpty();
}

bool CheckSQLAdministratorPassword(const nexa::VPreferences* settings, VSecurityManager* security,
                                   const VString& password) {
  return CheckSQLPasswordHash(password, AdministratorSetting(settings, security));
}
