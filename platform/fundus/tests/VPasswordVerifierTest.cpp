// SCRAM-SHA-256 verifiers and proofs against the exchange of RFC 7677, section 3.
#include <gtest/gtest.h>

#include "platform/fundus/VPasswordVerifier.h"

using namespace nexa;

namespace {

const std::string kAuthMessage =
    "n=user,r=rOprNGfwEbeRWgbNEkqO,"
    "r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=4096,"
    "c=biws,r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0";

std::string Decoded(const std::string& text) {
  std::string out;
  EXPECT_TRUE(Base64Bytes(text, out)) << text;
  return out;
}

}  // namespace

TEST(PasswordVerifierTest, TheProofAndSignatureAreThoseOfTheStandardsExchange) {
  const std::string salt = Decoded("W22ZaJ0SNY7soEsUEjb6gQ==");
  const VScramKeys keys = DeriveScramKeys("pencil", salt, 4096);
  EXPECT_EQ(Base64Text(ScramClientProof(keys, kAuthMessage)), "dHzbZapWIk4jUhN+Ute9ytag9zjfMHgsqmmiz7AndVQ=");
  const VPasswordVerifier verifier = VPasswordVerifier::FromKeys(salt, 4096, keys);
  EXPECT_EQ(Base64Text(verifier.ServerSignature(kAuthMessage)), "6rriTRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4=");
  EXPECT_TRUE(verifier.CheckProof(kAuthMessage, Decoded("dHzbZapWIk4jUhN+Ute9ytag9zjfMHgsqmmiz7AndVQ=")));
}

TEST(PasswordVerifierTest, AVerifierChecksPasswordsProofsAndKeysButHoldsNoneOfThem) {
  const VPasswordVerifier verifier = VPasswordVerifier::Make("pencil", 4096);
  ASSERT_TRUE(verifier.IsValid());
  EXPECT_EQ(verifier.GetSalt().size(), VPasswordVerifier::kSaltBytes);
  EXPECT_TRUE(verifier.CheckPassword("pencil"));
  EXPECT_FALSE(verifier.CheckPassword("Pencil"));
  EXPECT_FALSE(verifier.CheckPassword(""));
  // Two verifiers of one password differ by their salts.
  EXPECT_NE(VPasswordVerifier::Make("pencil", 4096).GetStoredKey(), verifier.GetStoredKey());
  const VScramKeys keys = DeriveScramKeys("pencil", verifier.GetSalt(), verifier.GetIterations());
  EXPECT_TRUE(verifier.CheckClientKey(keys.clientKey));
  // What the verifier holds does not stand for the client key, nor prove a login.
  EXPECT_FALSE(verifier.CheckClientKey(verifier.GetStoredKey()));
  EXPECT_FALSE(verifier.CheckClientKey(verifier.GetServerKey()));
  EXPECT_TRUE(verifier.CheckProof("m", ScramClientProof(keys, "m")));
  EXPECT_FALSE(verifier.CheckProof("another message", ScramClientProof(keys, "m")));
  VScramKeys fromVerifier{verifier.GetStoredKey(), verifier.GetStoredKey(), verifier.GetServerKey()};
  EXPECT_FALSE(verifier.CheckProof("m", ScramClientProof(fromVerifier, "m")));
  EXPECT_FALSE(verifier.CheckProof("m", ""));
}

TEST(PasswordVerifierTest, TheTextFormReadsBackAndMalformedTextsAreRefused) {
  const VPasswordVerifier verifier = VPasswordVerifier::Make("pencil", 5000);
  const std::string text = verifier.ToText();
  EXPECT_EQ(text.rfind("scram-sha-256$5000$", 0), 0u) << text;
  const auto read = VPasswordVerifier::Parse(text);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->CheckPassword("pencil"));
  EXPECT_EQ(read->ToText(), text);
  const std::string key = Base64Text(std::string(32, 'k')), salt = Base64Text("salt");
  for (const std::string& bad : {std::string(), std::string("scram-sha-256$"), "pbkdf2-sha256$5000$" + salt + "$" + key,
                                 "scram-sha-256$100$" + salt + "$" + key + "$" + key,       // too few rounds
                                 "scram-sha-256$99999999$" + salt + "$" + key + "$" + key,  // too many
                                 "scram-sha-256$5000x$" + salt + "$" + key + "$" + key,
                                 "scram-sha-256$5000$$" + key + "$" + key,                  // no salt
                                 "scram-sha-256$5000$" + salt + "$" + Base64Text("short") + "$" + key,
                                 "scram-sha-256$5000$" + salt + "$" + key + "$" + key + "$" + key,
                                 "scram-sha-256$5000$" + salt + "$" + key + "$!" + key.substr(1)})
    EXPECT_FALSE(VPasswordVerifier::Parse(bad)) << bad;
}
