#pragma once
// A block of tokenized code as the structure layer handles it: a 16-byte header whose second
// 16-bit word is the token count, then the tokens; a field-reference token is kind 3 followed
// by its numbers (see VFieldToken). The interpreter owns the full format; only what sort lines
// need is read and written here.
#include <vector>

#include "database/TableProxyHelpers.h"

using VTokenBlock = std::vector<nexa::uBYTE>;

constexpr size_t kTokenBlockHeaderSize = 16;
constexpr nexa::uBYTE kFieldTokenKind = 3;

nexa::sWORD GetTokenCount(const VTokenBlock& block);
// True when the block holds exactly one token and it is a field reference.
bool ReadLoneFieldToken(const VTokenBlock& block, VFieldToken& out);
VTokenBlock MakeFieldTokenBlock(nexa::sWORD table, nexa::sWORD field);
