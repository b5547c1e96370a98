#include "platform/storex/DBQzUUID.h"

#include <cstring>
#include <mutex>
#include <random>

namespace nexa {

DBQzUUID DBQzUUID::Generate() {
  static std::mutex mutex;
  static std::mt19937_64 engine{std::random_device{}()};
  DBQzUUID id;
  {
    std::lock_guard<std::mutex> lock(mutex);
    uLONG8 a = engine(), b = engine();
    std::memcpy(id.fBytes.data(), &a, 8);
    std::memcpy(id.fBytes.data() + 8, &b, 8);
  }
  id.fBytes[6] = uBYTE((id.fBytes[6] & 0x0F) | 0x40);
  id.fBytes[8] = uBYTE((id.fBytes[8] & 0x3F) | 0x80);
  return id;
}

bool DBQzUUID::FromText(std::string_view text, DBQzUUID& out) {
  out = DBQzUUID();
  DBQzUUID id;
  size_t digits = 0;
  for (char c : text) {
    if (c == '-') continue;
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else return false;
    if (digits >= 32) return false;
    id.fBytes[digits / 2] = uBYTE(id.fBytes[digits / 2] | (digits % 2 ? v : v << 4));
    ++digits;
  }
  if (digits != 32) return false;
  out = id;
  return true;
}

bool DBQzUUID::IsNull() const {
  for (uBYTE b : fBytes)
    if (b) return false;
  return true;
}

std::string DBQzUUID::ToText() const {
  static const char kHex[] = "0123456789ABCDEF";
  std::string s(32, '0');
  for (size_t i = 0; i < 16; ++i) {
    s[2 * i] = kHex[fBytes[i] >> 4];
    s[2 * i + 1] = kHex[fBytes[i] & 15];
  }
  return s;
}

void DBQzUUID::FromBytes(const void* bytes) { std::memcpy(fBytes.data(), bytes, 16); }

}  // namespace nexa
