#include "platform/fundus/VUUID.h"

#include <openssl/rand.h>
#include <pthread.h>
#include <sys/random.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/fundus/VString.h"
#include "platform/fundus/VValueText.h"

namespace nexa {

namespace {

// Fills the buffer from the kernel's random source, falling back on OpenSSL's generator.
void FillFromKernel(uBYTE* bytes, size_t size) {
  size_t filled = 0;
  while (filled < size) {
    ssize_t n = getrandom(bytes + filled, size - filled, 0);
    if (n <= 0) break;
    filled += size_t(n);
  }
  if (filled < size && RAND_bytes(bytes, int(size)) != 1) std::abort();
}

// Each thread takes the kernel's random bytes for 32 identifiers at a time (a system call each
// was a good part of making a process's engine context). A forked child starts with none left:
// it must not hand out the identifiers its parent will.
struct RandomStock {
  uBYTE bytes[32 * sizeof(VUUIDBuffer)];
  size_t used = sizeof(bytes);
};
thread_local RandomStock tStock;

void EmptyStockInChild() { tStock.used = sizeof(tStock.bytes); }

void FillRandom(VUUIDBuffer& out) {
  static const bool forkWatched = (pthread_atfork(nullptr, nullptr, &EmptyStockInChild), true);
  (void)forkWatched;
  RandomStock& stock = tStock;
  if (stock.used + out.size() > sizeof(stock.bytes)) {
    FillFromKernel(stock.bytes, sizeof(stock.bytes));
    stock.used = 0;
  }
  std::memcpy(out.data(), stock.bytes + stock.used, out.size());
  // Bytes handed out are not kept.
  std::memset(stock.bytes + stock.used, 0, out.size());
  stock.used += out.size();
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsAllZero(const VUUIDBuffer& bytes) {
  for (uBYTE b : bytes)
    if (b) return false;
  return true;
}

}  // namespace

VUUID::VUUID(bool generate) {
  if (generate)
    Regenerate();
  else
    fIsNull = true;
}

void VUUID::Regenerate() {
  FillRandom(fBytes);
  fBytes[6] = uBYTE((fBytes[6] & 0x0F) | 0x40);  // version 4
  fBytes[8] = uBYTE((fBytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  fIsNull = false;
}

void VUUID::FromBuffer(const VUUIDBuffer& bytes) {
  fBytes = bytes;
  fIsNull = IsAllZero(bytes);
}

uLONG VUUID::GetHashValue() const {
  uLONG h = 2166136261u;  // FNV-1a
  for (uBYTE b : fBytes) h = (h ^ b) * 16777619u;
  return h;
}

void VUUID::GetString(VString& out) const {
  out.FromUTF8(valuetext::HexDigits(fBytes.data(), fBytes.size(), true));
}

bool VUUID::FromXMLString(const VString& text) {
  std::string s = valuetext::TrimmedUTF8(text);
  if (s.size() >= 2 && s.front() == '{' && s.back() == '}') s = s.substr(1, s.size() - 2);
  if (s.size() == 36) {
    for (size_t dash : {8, 13, 18, 23})
      if (s[dash] != '-') s.clear();
    if (!s.empty()) s = s.substr(0, 8) + s.substr(9, 4) + s.substr(14, 4) + s.substr(19, 4) + s.substr(24);
  }
  VUUIDBuffer bytes{};
  bool ok = s.size() == 32;
  for (size_t i = 0; ok && i < 16; ++i) {
    int hi = HexValue(s[2 * i]), lo = HexValue(s[2 * i + 1]);
    ok = hi >= 0 && lo >= 0;
    bytes[i] = uBYTE(hi * 16 + lo);
  }
  if (!ok) {
    Clear();
    return false;
  }
  FromBuffer(bytes);
  return true;
}

bool VUUID::FromValueSameKind(const VValue* other) {
  if (!IsSameKind(other)) return false;
  *this = *static_cast<const VUUID*>(other);
  return true;
}

CompareResult VUUID::CompareToSameKind(const VValue* other, bool) const {
  if (!IsSameKind(other)) return CR_UNRELEVANT;
  return CompareValues(fBytes, static_cast<const VUUID*>(other)->fBytes);
}

void VUUID::Clear() {
  fBytes.fill(0);
  fIsNull = true;
}

void* VUUID::WriteToPtr(void* ptr) const {
  std::memcpy(ptr, fBytes.data(), fBytes.size());
  return static_cast<char*>(ptr) + fBytes.size();
}

const void* VUUID::LoadFromPtr(const void* ptr) {
  VUUIDBuffer bytes;
  std::memcpy(bytes.data(), ptr, bytes.size());
  FromBuffer(bytes);
  return static_cast<const char*>(ptr) + bytes.size();
}

}  // namespace nexa
