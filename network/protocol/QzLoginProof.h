#pragma once
// How a client proves a password without sending it, nor the digest the server stores: the
// server hands out a random nonce (request 13's reply); each login (request 14) sends
//   "hmac-sha256:" counter ":" hex(HMAC-SHA256(key: stored digest, text: nonce ":" counter ":" user))
// with a counter that grows from one login to the next, so a proof seen on the wire cannot be
// replayed.
#include <string>

#include "platform/fundus/Kernel.h"

std::string MakeLoginNonce();
std::string MakeLoginProof(const std::string& digest, const std::string& nonce, nexa::uLONG counter,
                           const std::string& userName);
// The counter of a proof text; false for a text that is not one.
bool ParseLoginProof(const std::string& proof, nexa::uLONG& outCounter);
// Whether the proof is the one the digest gives, compared in constant time.
bool CheckLoginProof(const std::string& proof, const std::string& digest, const std::string& nonce,
                     const std::string& userName);
