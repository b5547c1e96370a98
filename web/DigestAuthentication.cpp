#include "web/DigestAuthentication.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <strings.h>

#include "platform/components/VHTTPMessage.h"
#include "platform/components/VHTTPServerProject.h"
#include "platform/fundus/VSystem.h"

namespace {

nexa::VChecksumMD5::Digest MD5(const std::string& text) {
  nexa::VChecksumMD5::Digest digest;
  nexa::VChecksumMD5::GetChecksumFromBytes(text.data(), text.size(), digest);
  return digest;
}

}  // namespace

std::string DigestToHex(const nexa::VChecksumMD5::Digest& digest) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char b : digest) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string DigestHA1(const std::string& algorithm, const std::string& user, const std::string& realm,
                      const std::string& password, const std::string& nonce, const std::string& clientNonce) {
  nexa::VChecksumMD5::Digest first = MD5(user + ":" + realm + ":" + password);
  if (algorithm == "md5-sess") {
    std::string raw(first.begin(), first.end());
    return DigestToHex(MD5(raw + ":" + nonce + ":" + clientNonce));
  }
  return DigestToHex(first);
}

std::string DigestResponse(const std::string& ha1, const std::string& nonce, const std::string& nonceCount,
                           const std::string& clientNonce, const std::string& qop, const std::string& method,
                           const std::string& uri, const std::string& entityHash) {
  std::string a2 = method + ":" + uri;
  if (qop == "auth-int") a2 += ":" + entityHash.substr(0, 32);
  std::string ha2 = DigestToHex(MD5(a2));
  std::string text = ha1 + ":" + nonce + ":";
  if (!qop.empty()) text += nonceCount + ":" + clientNonce + ":" + qop + ":";
  return DigestToHex(MD5(text + ha2));
}

std::string ComputeDigestResponse(const std::string& user, const std::string& password, const std::string& algorithm,
                                  const std::string& realm, const std::string& nonce, const std::string& clientNonce,
                                  const std::string& qop, const std::string& nonceCount, const std::string& uri,
                                  const std::string& method) {
  std::string ha1 = DigestHA1(algorithm, user, realm, password, nonce, clientNonce);
  return DigestResponse(ha1, nonce, nonceCount, clientNonce, qop, method, uri, std::string(32, '\0'));
}

std::string MakeDigestNonce() {
  std::string text = std::to_string(long(int32_t(nexa::VSystem::GetMilliseconds())));
  unsigned char random[117];
  RAND_bytes(random, sizeof random);
  text.append(reinterpret_cast<const char*>(random), sizeof random);
  return DigestToHex(MD5(text));
}

bool CheckDigestRequest(const nexa::VHTTPRequest& request, nexa::VHTTPServerProject* project, const std::string& ha1,
                        bool takeCount) {
  if (request.GetAuthenticationKind() != nexa::kHTTPAuth_Digest || ha1.size() != 32) return false;
  std::string nonce = request.GetAuthenticationField("nonce");
  std::string uri = request.GetAuthenticationField("uri");
  std::string response = request.GetAuthenticationField("response");
  std::string qop = request.GetAuthenticationField("qop");
  std::string algorithm = request.GetAuthenticationField("algorithm");
  if (project && !project->IsDigestNonceValid(nonce)) return false;
  // The credentials must be for this very request.
  if (uri != request.GetURL()) return false;
  if (!qop.empty() && qop != "auth") return false;
  std::string key = ha1;
  if (::strcasecmp(algorithm.c_str(), "md5-sess") == 0) {
    std::string raw;
    for (size_t i = 0; i < 32; i += 2) raw += char(std::stoi(ha1.substr(i, 2), nullptr, 16));
    key = DigestToHex(MD5(raw + ":" + nonce + ":" + request.GetAuthenticationField("cnonce")));
  }
  std::string expected = DigestResponse(key, nonce, request.GetAuthenticationField("nc"),
                                        request.GetAuthenticationField("cnonce"), qop, request.GetMethodName(), uri,
                                        std::string(32, '\0'));
  if (expected.size() != response.size()) return false;
  std::string lower = response;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (CRYPTO_memcmp(expected.data(), lower.data(), expected.size()) != 0) return false;
  // The same credentials again are a replay: each request counts its nonce up.
  return !project || !takeCount || project->TakeDigestNonceCount(nonce, request.GetAuthenticationField("nc"));
}
