#include "sql/SQLAdministrator.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <vector>

#include "platform/tagwork/VPreferences.h"

using nexa::VString;

const char* const kSQLAdministratorName = "Administrator";

namespace {

constexpr int kIterations = 100000;
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;

bool Derive(const VString& password, const std::vector<char>& salt, int iterations, unsigned char* out) {
  const std::string text = password.ToUTF8();
  return PKCS5_PBKDF2_HMAC(text.data(), int(text.size()), reinterpret_cast<const unsigned char*>(salt.data()),
                           int(salt.size()), iterations, EVP_sha256(), kDigestBytes, out) == 1;
}

}  // namespace

VString MakeSQLPasswordHash(const VString& password) {
  std::vector<char> salt(kSaltBytes);
  unsigned char digest[kDigestBytes];
  if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1 ||
      !Derive(password, salt, kIterations, digest))
    return VString();
  VString saltText, digestText;
  saltText.EncodeBase64(salt.data(), kSaltBytes);
  digestText.EncodeBase64(digest, kDigestBytes);
  VString out("pbkdf2-sha256$");
  out.AppendLong(kIterations).AppendUniChar(u'$').AppendString(saltText).AppendUniChar(u'$').AppendString(digestText);
  return out;
}

bool CheckSQLPasswordHash(const VString& password, const VString& hash) {
  std::vector<VString> parts;
  if (!hash.GetSubStrings(u'$', parts) || parts.size() != 4 || parts[0] != VString("pbkdf2-sha256")) return false;
  const nexa::sLONG iterations = parts[1].GetLong();
  std::vector<char> salt, expected;
  if (iterations < 1000 || iterations > 10000000 || !parts[2].DecodeBase64(salt) || !parts[3].DecodeBase64(expected) ||
      expected.size() != kDigestBytes || salt.empty())
    return false;
  unsigned char digest[kDigestBytes];
  return Derive(password, salt, iterations, digest) && CRYPTO_memcmp(digest, expected.data(), kDigestBytes) == 0;
}

VString GetSQLAdministratorHash(const nexa::VPreferences* settings) {
  VString hash;
  if (settings) settings->GetStringPref("sql/access", "administrator_password_hash", hash);
  return hash;
}
