#pragma once
// How a client proves a password without sending it, nor anything the server keeps: a SCRAM-SHA-256
// proof (platform/fundus/VPasswordVerifier.h). The server hands out a random nonce and the salt and
// count of the user the client's connection bag names (request 13's reply: "login_nonce",
// "login_salt" in Base64, "login_iterations"); each login (request 14) sends
//   "scram-sha-256:" counter ":" hex(ClientProof of the text nonce ":" counter ":" user)
// with a counter that grows from one login to the next, so that a proof seen on the wire cannot be
// replayed. The server checks it against the user's verifier, which logs nobody in.
#include <map>
#include <mutex>
#include <string>

#include "platform/fundus/Kernel.h"
#include "platform/fundus/VPasswordVerifier.h"

std::string MakeLoginNonce();
std::string MakeLoginProof(const nexa::VScramKeys& keys, const std::string& nonce, nexa::uLONG counter,
                           const std::string& userName);
// The counter of a proof text; false for a text that is not one.
bool ParseLoginProof(const std::string& proof, nexa::uLONG& outCounter);
// Whether the proof came from the password the verifier was made of.
bool CheckLoginProof(const std::string& proof, const nexa::VPasswordVerifier& verifier, const std::string& nonce,
                     const std::string& userName);

// A client's password and the keys it gives for the salts its server names, each derived once (a
// derivation takes tens of milliseconds, and a client logs in each of its processes). Kept in
// memory only.
class QzLoginSecret {
 public:
  QzLoginSecret() = default;
  explicit QzLoginSecret(std::string password) : fPassword(std::move(password)) {}
  QzLoginSecret(const QzLoginSecret& other) : fPassword(other.fPassword) {}
  QzLoginSecret& operator=(const QzLoginSecret& other);
  ~QzLoginSecret();

  nexa::VScramKeys KeysFor(const std::string& salt, nexa::sLONG iterations) const;

 private:
  std::string fPassword;
  mutable std::mutex fLock;
  mutable std::map<std::string, nexa::VScramKeys> fKeys;  // by count and salt
};
