#include "network/protocol/QzLoginProof.h"

#include <openssl/crypto.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstdlib>

#include "platform/fundus/VValueText.h"

namespace {
constexpr const char* kPrefix = "hmac-sha256:";
}  // namespace

std::string MakeLoginNonce() {
  unsigned char bytes[24];
  if (RAND_bytes(bytes, sizeof bytes) != 1) std::abort();  // no randomness: no safe login
  return nexa::valuetext::HexDigits(bytes, sizeof bytes, false);
}

std::string MakeLoginProof(const std::string& digest, const std::string& nonce, nexa::uLONG counter,
                           const std::string& userName) {
  std::string text = nonce + ":" + std::to_string(counter) + ":" + userName;
  unsigned char mac[32];
  unsigned length = 0;
  HMAC(EVP_sha256(), digest.data(), int(digest.size()), reinterpret_cast<const unsigned char*>(text.data()),
       text.size(), mac, &length);
  return std::string(kPrefix) + std::to_string(counter) + ":" + nexa::valuetext::HexDigits(mac, length, false);
}

bool ParseLoginProof(const std::string& proof, nexa::uLONG& outCounter) {
  std::string prefix = kPrefix;
  if (proof.compare(0, prefix.size(), prefix) != 0) return false;
  size_t colon = proof.find(':', prefix.size());
  if (colon == std::string::npos || colon == prefix.size() || colon - prefix.size() > 10) return false;
  std::string digits = proof.substr(prefix.size(), colon - prefix.size());
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  unsigned long long value = std::strtoull(digits.c_str(), nullptr, 10);
  if (value > 0xFFFFFFFFull) return false;
  outCounter = nexa::uLONG(value);
  return proof.size() == colon + 1 + 64;
}

bool CheckLoginProof(const std::string& proof, const std::string& digest, const std::string& nonce,
                     const std::string& userName) {
  nexa::uLONG counter = 0;
  if (nonce.empty() || !ParseLoginProof(proof, counter)) return false;
  std::string expected = MakeLoginProof(digest, nonce, counter, userName);
  return expected.size() == proof.size() && CRYPTO_memcmp(expected.data(), proof.data(), proof.size()) == 0;
}
