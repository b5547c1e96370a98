#include "forms/themes/LegacyPatterns.h"

#include <bit>
#include <cstring>
#include <iterator>

using nexa::sWORD;
using nexa::uBYTE;

namespace {

constexpr LegacyPattern kSolid = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr LegacyPattern kEmpty = {0, 0, 0, 0, 0, 0, 0, 0};
// The classic dash patterns, in the order of their dash index from 1.
constexpr LegacyPattern kDashes[] = {
    {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC},
    {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0},
    {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA},
    {0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC},
};

uBYTE Mix(uBYTE fore, uBYTE back, sWORD percent) {
  return uBYTE((fore * percent + back * (255 - percent)) / 255);
}

}  // namespace

const LegacyPattern& GetSolidPattern() { return kSolid; }
const LegacyPattern& GetEmptyPattern() { return kEmpty; }
bool IsSolidPattern(const uBYTE* pattern) { return std::memcmp(pattern, kSolid, 8) == 0; }
bool IsEmptyPattern(const uBYTE* pattern) { return std::memcmp(pattern, kEmpty, 8) == 0; }

sWORD GetPatternDashIndex(const uBYTE* pattern) {
  for (size_t i = 0; i < std::size(kDashes); ++i)
    if (std::memcmp(pattern, kDashes[i], 8) == 0) return sWORD(i + 1);
  return 0;
}

sWORD GetPatternPercent(const uBYTE* pattern) {
  if (IsSolidPattern(pattern) || IsEmptyPattern(pattern)) return 0;
  int ink = 0;
  for (int i = 0; i < 8; ++i) ink += std::popcount(unsigned(pattern[i]));
  return sWORD(ink * 255 / 64);
}

void MixColorsByPattern(const uBYTE* pattern, const VQzColor& fore, const VQzColor& back, VQzColor& out) {
  if (IsSolidPattern(pattern)) {
    out = fore;
  } else if (IsEmptyPattern(pattern)) {
    out = back;
  } else {
    MixColorsByPercent(GetPatternPercent(pattern), fore, back, out);
  }
}

void MixColorsByPercent(sWORD percent, const VQzColor& fore, const VQzColor& back, VQzColor& out) {
  out = VQzColor(Mix(fore.GetRed(), back.GetRed(), percent), Mix(fore.GetGreen(), back.GetGreen(), percent),
                 Mix(fore.GetBlue(), back.GetBlue(), percent));
}
