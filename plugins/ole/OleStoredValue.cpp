#include "plugins/ole/OleStoredValue.h"

#include <cstring>

std::vector<uint8_t> BuildOleStoredValue(const OleStoredValue& value) {
  std::vector<uint8_t> out;
  for (const auto* part : {&value.placeholder, &value.storage, &value.iconRecord, &value.iconBits})
    out.insert(out.end(), part->begin(), part->end());
  for (const auto* part : {&value.placeholder, &value.storage, &value.iconRecord, &value.iconBits})
    PutLE32(out, uint32_t(part->size()));
  PutLE32(out, uint32_t(value.kind));
  for (char c : {'~', 'E', 'L', 'O'}) out.push_back(uint8_t(c));
  out.insert(out.end(), 6, 0);
  return out;
}

bool ParseOleStoredValue(const uint8_t* bytes, size_t size, OleStoredValue& out) {
  if (!bytes || size <= kOleTrailerSize) return false;
  const uint8_t* trailer = bytes + size - kOleTrailerSize;
  if (std::memcmp(trailer + 20, "~ELO", 4) != 0) return false;
  uint64_t sizes[4], total = 0;
  for (int i = 0; i < 4; ++i) total += sizes[i] = GetLE32(trailer + 4 * i);
  if (total > size - kOleTrailerSize) return false;
  OleStoredValue parsed;
  std::vector<uint8_t>* parts[] = {&parsed.placeholder, &parsed.storage, &parsed.iconRecord, &parsed.iconBits};
  size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    parts[i]->assign(bytes + at, bytes + at + sizes[i]);
    at += sizes[i];
  }
  parsed.kind = int32_t(GetLE32(trailer + 16));
  out = std::move(parsed);
  return true;
}
