#pragma once
// Passwords kept as SCRAM-SHA-256 verifiers (RFC 5802, RFC 7677), and the proofs that log in
// against them. From the password (its UTF-8 bytes), a random salt and an iteration count:
//   SaltedPassword = PBKDF2-HMAC-SHA-256(password, salt, iterations)
//   ClientKey = HMAC(SaltedPassword, "Client Key"), StoredKey = SHA-256(ClientKey)
//   ServerKey = HMAC(SaltedPassword, "Server Key")
// The server keeps StoredKey and ServerKey: they check a password or a proof, and neither logs in
// (a login proves ClientKey, which only the password gives). A proof over an exchange's own text
// (its nonces, so that it cannot be replayed):
//   ClientProof = ClientKey XOR HMAC(StoredKey, message); the server checks that
//   SHA-256(ClientProof XOR HMAC(StoredKey, message)) is StoredKey, and may answer
//   ServerSignature = HMAC(ServerKey, message), which proves to the client that it knew the
//   verifier.
#include <optional>
#include <string>
#include <string_view>

#include "platform/fundus/Kernel.h"

namespace nexa {

// What the password gives for one salt and count: the client's side of a login. Raw bytes.
struct VScramKeys {
  std::string clientKey, storedKey, serverKey;
};
VScramKeys DeriveScramKeys(std::string_view password, std::string_view salt, sLONG iterations);
// How many derivations this process has run: what a check costs, without timing it.
sLONG8 CountScramDerivations();
std::string ScramClientProof(const VScramKeys& keys, std::string_view message);
std::string ScramSignature(std::string_view key, std::string_view message);
// Two byte texts compared in a time that does not tell where they differ.
bool EqualBytesInConstantTime(std::string_view a, std::string_view b);
// Standard Base64 (with padding) of bytes, and back; false for a text that is none.
std::string Base64Text(std::string_view bytes);
bool Base64Bytes(std::string_view text, std::string& out);
// Random bytes from the system's generator (the program stops without one: no safe login).
std::string RandomBytes(size_t count);

class VPasswordVerifier {
 public:
  static constexpr sLONG kDefaultIterations = 100000;
  // Counts outside these are refused when read: a low one makes guessing cheap, a huge one would
  // hold a check for minutes.
  static constexpr sLONG kMinIterations = 4096;
  static constexpr sLONG kMaxIterations = 10000000;
  static constexpr size_t kSaltBytes = 16;

  VPasswordVerifier() = default;
  // A verifier of the password with a new random salt.
  static VPasswordVerifier Make(std::string_view password, sLONG iterations = kDefaultIterations);
  // From what the password gives for a salt (the keys of DeriveScramKeys).
  static VPasswordVerifier FromKeys(std::string_view salt, sLONG iterations, const VScramKeys& keys);
  // "scram-sha-256$ITERATIONS$SALT$STOREDKEY$SERVERKEY", the three in Base64; none when malformed.
  static std::optional<VPasswordVerifier> Parse(std::string_view text);
  std::string ToText() const;

  bool IsValid() const { return !fStoredKey.empty(); }
  const std::string& GetSalt() const { return fSalt; }
  sLONG GetIterations() const { return fIterations; }
  const std::string& GetStoredKey() const { return fStoredKey; }
  const std::string& GetServerKey() const { return fServerKey; }

  // Whether the password is the one the verifier was made of (one PBKDF2 run).
  bool CheckPassword(std::string_view password) const;
  // Whether the proof (raw bytes) of the message came from the password's ClientKey.
  bool CheckProof(std::string_view message, std::string_view proof) const;
  // Whether the bytes are the password's ClientKey (what a client that remembers a login keeps).
  bool CheckClientKey(std::string_view clientKey) const;
  std::string ServerSignature(std::string_view message) const { return ScramSignature(fServerKey, message); }

 private:
  std::string fSalt;
  sLONG fIterations = 0;
  std::string fStoredKey, fServerKey;
};

}  // namespace nexa
