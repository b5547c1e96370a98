#include "network/protocol/QzLoginProof.h"

#include <openssl/crypto.h>

#include <cstdlib>

#include "platform/fundus/VValueText.h"

namespace {
constexpr const char* kPrefix = "scram-sha-256:";
constexpr size_t kProofBytes = 32;

std::string AuthMessage(const std::string& nonce, nexa::uLONG counter, const std::string& userName) {
  return nonce + ":" + std::to_string(counter) + ":" + userName;
}

bool HexBytes(const std::string& hex, std::string& out) {
  auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
  out.clear();
  if (hex.size() % 2) return false;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]), low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    out.push_back(char(high << 4 | low));
  }
  return true;
}
}  // namespace

std::string MakeLoginNonce() {
  const std::string bytes = nexa::RandomBytes(24);
  return nexa::valuetext::HexDigits(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), false);
}

std::string MakeLoginProof(const nexa::VScramKeys& keys, const std::string& nonce, nexa::uLONG counter,
                           const std::string& userName) {
  const std::string proof = nexa::ScramClientProof(keys, AuthMessage(nonce, counter, userName));
  return std::string(kPrefix) + std::to_string(counter) + ":" +
         nexa::valuetext::HexDigits(reinterpret_cast<const unsigned char*>(proof.data()), proof.size(), false);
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
  return proof.size() == colon + 1 + 2 * kProofBytes;
}

bool CheckLoginProof(const std::string& proof, const nexa::VPasswordVerifier& verifier, const std::string& nonce,
                     const std::string& userName) {
  nexa::uLONG counter = 0;
  std::string bytes;
  if (nonce.empty() || !ParseLoginProof(proof, counter) || !HexBytes(proof.substr(proof.size() - 2 * kProofBytes), bytes))
    return false;
  return verifier.CheckProof(AuthMessage(nonce, counter, userName), bytes);
}

QzLoginSecret& QzLoginSecret::operator=(const QzLoginSecret& other) {
  if (this == &other) return *this;
  std::scoped_lock lock(fLock, other.fLock);
  OPENSSL_cleanse(fPassword.data(), fPassword.size());
  fPassword = other.fPassword;
  fKeys.clear();
  return *this;
}

QzLoginSecret::~QzLoginSecret() { OPENSSL_cleanse(fPassword.data(), fPassword.size()); }

nexa::VScramKeys QzLoginSecret::KeysFor(const std::string& salt, nexa::sLONG iterations) const {
  const std::string key = std::to_string(iterations) + "$" + salt;
  {
    std::lock_guard<std::mutex> lock(fLock);
    if (auto it = fKeys.find(key); it != fKeys.end()) return it->second;
  }
  // A count the server names is bounded as the verifiers' are: a server cannot hold the client
  // for hours.
  if (iterations < nexa::VPasswordVerifier::kMinIterations || iterations > nexa::VPasswordVerifier::kMaxIterations)
    return nexa::VScramKeys();
  nexa::VScramKeys keys = nexa::DeriveScramKeys(fPassword, salt, iterations);
  std::lock_guard<std::mutex> lock(fLock);
  return fKeys.emplace(key, std::move(keys)).first->second;
}
