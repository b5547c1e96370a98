#include "database/VTokenBlock.h"

#include <cstring>

using namespace nexa;

sWORD GetTokenCount(const VTokenBlock& block) {
  if (block.size() < kTokenBlockHeaderSize) return 0;
  sWORD count;
  std::memcpy(&count, block.data() + 2, 2);
  return count;
}

bool ReadLoneFieldToken(const VTokenBlock& block, VFieldToken& out) {
  constexpr size_t kFieldTokenSize = 10;
  if (GetTokenCount(block) != 1 || block.size() < kTokenBlockHeaderSize + kFieldTokenSize) return false;
  const uBYTE* token = block.data() + kTokenBlockHeaderSize;
  if (token[0] != kFieldTokenKind) return false;
  out = VFieldToken::Read(token);
  return true;
}

VTokenBlock MakeFieldTokenBlock(sWORD table, sWORD field) {
  VTokenBlock block(kTokenBlockHeaderSize + 10, 0);
  sWORD count = 1, zero = 0;
  std::memcpy(block.data() + 2, &count, 2);
  uBYTE* token = block.data() + kTokenBlockHeaderSize;
  token[0] = kFieldTokenKind;
  std::memcpy(token + 2, &field, 2);
  std::memcpy(token + 4, &table, 2);
  std::memcpy(token + 6, &zero, 2);
  std::memcpy(token + 8, &zero, 2);
  return block;
}
