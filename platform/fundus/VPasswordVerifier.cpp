#include "platform/fundus/VPasswordVerifier.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <vector>

namespace nexa {

namespace {

constexpr std::string_view kPrefix = "scram-sha-256$";
constexpr size_t kKeyBytes = 32;

const unsigned char* Bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

std::string HMACSHA256(std::string_view key, std::string_view message) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (!HMAC(EVP_sha256(), key.data(), int(key.size()), Bytes(message), message.size(), mac, &length)) std::abort();
  return std::string(reinterpret_cast<const char*>(mac), length);
}

std::string SHA256Of(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(Bytes(bytes), bytes.size(), digest);
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

std::string XorBytes(std::string_view a, std::string_view b) {
  std::string out(a);
  for (size_t i = 0; i < out.size() && i < b.size(); ++i) out[i] = char(out[i] ^ b[i]);
  return out;
}

}  // namespace

std::string RandomBytes(size_t count) {
  std::string out(count, '\0');
  if (count && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), int(count)) != 1) std::abort();
  return out;
}

std::string Base64Text(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), Bytes(bytes), int(bytes.size()));
  out.resize(size_t(length));
  return out;
}

bool Base64Bytes(std::string_view text, std::string& out) {
  out.clear();
  if (text.size() % 4 != 0) return false;
  for (char c : text)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=')) return false;
  out.resize(text.size() / 4 * 3);
  const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), Bytes(text), int(text.size()));
  if (length < 0) return false;
  size_t padding = 0;
  for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) ++padding;
  if (padding > 2) return false;
  out.resize(size_t(length) - padding);
  return true;
}

bool EqualBytesInConstantTime(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

namespace {
VScramKeys KeysOfSaltedPassword(std::string_view salted) {
  VScramKeys keys;
  keys.clientKey = HMACSHA256(salted, "Client Key");
  keys.storedKey = SHA256Of(keys.clientKey);
  keys.serverKey = HMACSHA256(salted, "Server Key");
  return keys;
}
}  // namespace

namespace {
std::atomic<sLONG8> gDerivations{0};
}  // namespace

sLONG8 CountScramDerivations() { return gDerivations.load(); }

VScramKeys DeriveScramKeys(std::string_view password, std::string_view salt, sLONG iterations) {
  ++gDerivations;
  unsigned char salted[kKeyBytes];
  if (PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), Bytes(salt), int(salt.size()), int(iterations),
                        EVP_sha256(), int(kKeyBytes), salted) != 1)
    std::abort();
  VScramKeys keys = KeysOfSaltedPassword(std::string_view(reinterpret_cast<const char*>(salted), kKeyBytes));
  OPENSSL_cleanse(salted, sizeof salted);
  return keys;
}

std::string ScramClientProof(const VScramKeys& keys, std::string_view message) {
  return XorBytes(keys.clientKey, HMACSHA256(keys.storedKey, message));
}

std::string ScramSignature(std::string_view key, std::string_view message) { return HMACSHA256(key, message); }

VPasswordVerifier VPasswordVerifier::Make(std::string_view password, sLONG iterations) {
  const std::string salt = RandomBytes(kSaltBytes);
  return FromKeys(salt, iterations, DeriveScramKeys(password, salt, iterations));
}

VPasswordVerifier VPasswordVerifier::FromKeys(std::string_view salt, sLONG iterations, const VScramKeys& keys) {
  VPasswordVerifier verifier;
  verifier.fSalt = salt;
  verifier.fIterations = iterations;
  verifier.fStoredKey = keys.storedKey;
  verifier.fServerKey = keys.serverKey;
  return verifier;
}

std::optional<VPasswordVerifier> VPasswordVerifier::Parse(std::string_view text) {
  if (text.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  text.remove_prefix(kPrefix.size());
  std::vector<std::string_view> parts;
  for (size_t at = 0;;) {
    const size_t end = text.find('$', at);
    parts.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  if (parts.size() != 4) return std::nullopt;
  VPasswordVerifier verifier;
  const auto [end, ec] = std::from_chars(parts[0].data(), parts[0].data() + parts[0].size(), verifier.fIterations);
  if (ec != std::errc() || end != parts[0].data() + parts[0].size() || verifier.fIterations < kMinIterations ||
      verifier.fIterations > kMaxIterations)
    return std::nullopt;
  if (!Base64Bytes(parts[1], verifier.fSalt) || verifier.fSalt.empty() || !Base64Bytes(parts[2], verifier.fStoredKey) ||
      !Base64Bytes(parts[3], verifier.fServerKey) || verifier.fStoredKey.size() != kKeyBytes ||
      verifier.fServerKey.size() != kKeyBytes)
    return std::nullopt;
  return verifier;
}

std::string VPasswordVerifier::ToText() const {
  if (!IsValid()) return std::string();
  return std::string(kPrefix) + std::to_string(fIterations) + "$" + Base64Text(fSalt) + "$" + Base64Text(fStoredKey) +
         "$" + Base64Text(fServerKey);
}

bool VPasswordVerifier::CheckPassword(std::string_view password) const {
  if (!IsValid()) return false;
  return EqualBytesInConstantTime(DeriveScramKeys(password, fSalt, fIterations).storedKey, fStoredKey);
}

bool VPasswordVerifier::CheckProof(std::string_view message, std::string_view proof) const {
  if (!IsValid() || proof.size() != kKeyBytes) return false;
  return CheckClientKey(XorBytes(proof, HMACSHA256(fStoredKey, message)));
}

bool VPasswordVerifier::CheckClientKey(std::string_view clientKey) const {
  return IsValid() && clientKey.size() == kKeyBytes && EqualBytesInConstantTime(SHA256Of(clientKey), fStoredKey);
}

}  // namespace nexa
