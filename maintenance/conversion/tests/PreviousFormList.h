// A form list of the current layout (big-endian, 12-byte head, 282-byte entries) written back in
// the previous layout (6-byte head, 270-byte entries), as structures of the previous format keep it.
// Only what the previous layout holds comes along; it marks each entry with the later-layout tag.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/fundus/Kernel.h"

namespace previous_form_list {

inline std::vector<nexa::uBYTE> FromCurrent(const std::vector<nexa::uBYTE>& current) {
  using nexa::uBYTE;
  auto get32 = [&](size_t at) {
    return at + 4 <= current.size() ? nexa::sLONG(nexa::uLONG(current[at]) << 24 | nexa::uLONG(current[at + 1]) << 16 |
                                                  nexa::uLONG(current[at + 2]) << 8 | current[at + 3])
                                    : 0;
  };
  std::vector<uBYTE> out;
  auto put16 = [&](size_t at, nexa::sLONG v) { out[at] = uBYTE(v >> 8), out[at + 1] = uBYTE(v); };
  const size_t count = current.size() < 12 ? 0 : std::min<size_t>(size_t(get32(0)), (current.size() - 12) / 282);
  out.assign(6 + 270 * count, 0);
  put16(0, nexa::sLONG(count));
  put16(2, get32(4));
  put16(4, get32(8));
  for (size_t i = 0; i < count; ++i) {
    const size_t n = 12 + 282 * i, o = 6 + 270 * i;
    std::memcpy(&out[o], &current[n], 32);
    const size_t words[][2] = {{32, 32}, {34, 40}, {36, 44}, {38, 48}, {40, 36}, {44, 52}, {46, 56}, {48, 60}, {218, 228}, {220, 232}};
    for (const auto& [old, now] : words) put16(o + old, get32(n + now));
    std::memcpy(&out[o + 50], &current[n + 92], 120);
    out[o + 170] = current[n + 91];
    put16(o + 192, 2004);
    out[o + 196] = current[n + 88], out[o + 197] = current[n + 89];
    std::memcpy(&out[o + 198], &current[n + 64], 4);
    out[o + 207] = current[n + 221] ? 1 : 0;
    out[o + 208] = current[n + 90];
    for (int bit = 0; bit < 8; ++bit) out[o + 209] |= uBYTE(current[n + 212 + bit] ? 1 << bit : 0);
    std::memcpy(&out[o + 222], &current[n + 236], 46);
    out[o + 268] = current[n + 220];
  }
  return out;
}

}  // namespace previous_form_list
