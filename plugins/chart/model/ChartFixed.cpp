#include "plugins/chart/model/ChartFixed.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qzchart {

namespace {
int64_t RoundedShift(int64_t v, int shift) {
  const int64_t half = int64_t(1) << (shift - 1);
  return v >= 0 ? (v + half) >> shift : -((-v + half) >> shift);
}
}  // namespace

int32_t Saturate32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

Fixed FixMul(Fixed a, Fixed b) { return Saturate32(RoundedShift(int64_t(a) * b, 16)); }

Fixed FixDiv(Fixed a, Fixed b) {
  if (b == 0) return a < 0 ? INT32_MIN : INT32_MAX;
  const int64_t n = int64_t(a) * 65536;
  // Rounded to the nearest: the division truncates towards zero, so half the divisor goes with
  // the dividend's sign whatever the divisor's.
  const int64_t q = (n + (n < 0 ? -1 : 1) * (std::abs(int64_t(b)) / 2)) / b;
  return Saturate32(q);
}

Fixed FracMul(Fixed a, int32_t fraction) { return Saturate32(RoundedShift(int64_t(a) * fraction, 30)); }

int32_t FracSin(Fixed radians) { return int32_t(std::lround(std::sin(radians / 65536.0) * 1073741824.0)); }
int32_t FracCos(Fixed radians) {
  // cos 0 is exactly 1.0 (2^30), which still fits.
  return int32_t(std::clamp<long>(std::lround(std::cos(radians / 65536.0) * 1073741824.0), INT32_MIN, INT32_MAX));
}

int32_t FixedRound(Fixed f) {
  const int64_t m = (std::abs(int64_t(f)) + 0x8000) >> 16;
  return int32_t(f < 0 ? -m : m);
}

}  // namespace qzchart
