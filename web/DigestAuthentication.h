#pragma once
// HTTP Digest authentication (RFC 2617), computed in one place for the client and the server.
#include <string>

#include "platform/fundus/VChecksumMD5.h"

namespace nexa {
class VHTTPRequest;
class VHTTPServerProject;
}

std::string DigestToHex(const nexa::VChecksumMD5::Digest& digest);
std::string DigestHA1(const std::string& algorithm, const std::string& user, const std::string& realm,
                      const std::string& password, const std::string& nonce, const std::string& clientNonce);
std::string DigestResponse(const std::string& ha1, const std::string& nonce, const std::string& nonceCount,
                           const std::string& clientNonce, const std::string& qop, const std::string& method,
                           const std::string& uri, const std::string& entityHash);
std::string ComputeDigestResponse(const std::string& user, const std::string& password, const std::string& algorithm,
                                  const std::string& realm, const std::string& nonce, const std::string& clientNonce,
                                  const std::string& qop, const std::string& nonceCount, const std::string& uri,
                                  const std::string& method);
std::string MakeDigestNonce();

// The server's check of a request's Digest credentials against the user's HA1: the nonce must be
// one the project issued and still fresh, the URI the request's, the response right, and its
// nonce count above the ones the nonce came with before (a replayed request is refused). A check
// made again within the same request (a method validating the credentials the server checked)
// does not take the count.
bool CheckDigestRequest(const nexa::VHTTPRequest& request, nexa::VHTTPServerProject* project,
                        const std::string& ha1, bool takeCount = true);
