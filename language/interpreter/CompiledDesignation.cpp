#include "language/interpreter/CompiledDesignation.h"

#include <cstring>
#include <random>

using nexa::sLONG;
using nexa::uLONG;

namespace {

uint64_t Secret() {
  static const uint64_t secret = [] {
    std::random_device device;
    return (uint64_t(device()) << 32) ^ device() ^ 0x9E3779B97F4A7C15ull;
  }();
  return secret;
}

uLONG Check(uint64_t address) {
  uint64_t z = address ^ Secret();
  for (int round = 0; round < 2; ++round) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
  }
  return uLONG(z >> 16);
}

}  // namespace

void MakeOffsetAddressForm(uint8_t* name, uint8_t mode, sLONG offset) {
  name[0] = kOffsetAddressLength;
  name[1] = mode;
  std::memcpy(name + 2, &offset, sizeof offset);
}

void MakeAbsoluteAddressForm(uint8_t* name, const ValueCell* cell) {
  uint64_t address = reinterpret_cast<uintptr_t>(cell);
  uLONG check = Check(address);
  name[0] = kAbsoluteAddressLength;
  name[1] = kAddressAbsolute;
  std::memcpy(name + 2, &address, sizeof address);
  std::memcpy(name + 10, &check, sizeof check);
}

sLONG AddressFormOffset(const uint8_t* name) {
  sLONG offset;
  std::memcpy(&offset, name + 2, sizeof offset);
  return offset;
}

ValueCell* AddressFormCell(const uint8_t* name) {
  if (name[0] < kAbsoluteAddressLength || name[1] != kAddressAbsolute) return nullptr;
  uint64_t address;
  uLONG check;
  std::memcpy(&address, name + 2, sizeof address);
  std::memcpy(&check, name + 10, sizeof check);
  if (address == 0 || check != Check(address)) return nullptr;
  return reinterpret_cast<ValueCell*>(uintptr_t(address));
}

uLONG AddressFormHold(const uint8_t* name) {
  if (name[0] < kHeldAddressLength || name[1] != kAddressAbsolute) return 0;
  uLONG hold;
  std::memcpy(&hold, name + 14, sizeof hold);
  return hold;
}

void SetAddressFormHold(uint8_t* name, uLONG hold) {
  if (name[1] != kAddressAbsolute || name[0] < kAbsoluteAddressLength || hold == 0) return;
  name[0] = kHeldAddressLength;
  std::memcpy(name + 14, &hold, sizeof hold);
}
