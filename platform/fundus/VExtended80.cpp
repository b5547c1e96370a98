#include "platform/fundus/VExtended80.h"

#include <bit>

namespace nexa {

namespace {

constexpr uLONG8 kIntegerBit = uLONG8(1) << 63;
constexpr uLONG8 kDoubleFraction = (uLONG8(1) << 52) - 1;
constexpr int kExtendedBias = 16383;
constexpr int kDoubleBias = 1023;

}  // namespace

void DoubleToExtended80(Real value, uBYTE out[kExtended80Size]) {
  uLONG8 bits = std::bit_cast<uLONG8>(value);
  uWORD sign = uWORD((bits >> 63) << 15);
  int exponent = int((bits >> 52) & 0x7FF);
  uLONG8 fraction = bits & kDoubleFraction;
  uWORD e80;
  uLONG8 mantissa;
  if (exponent == 0x7FF) {
    // Infinity keeps a bare integer bit; a NaN keeps its payload and its quiet bit.
    e80 = 0x7FFF;
    mantissa = kIntegerBit | (fraction << 11);
  } else if (exponent == 0) {
    if (fraction == 0) {
      e80 = 0;
      mantissa = 0;
    } else {
      // A denormal double is a normal extended: fraction * 2^-1074, normalised.
      int shift = std::countl_zero(fraction);
      mantissa = fraction << shift;
      e80 = uWORD(kExtendedBias + 63 - 1074 - shift);
    }
  } else {
    e80 = uWORD(exponent - kDoubleBias + kExtendedBias);
    mantissa = kIntegerBit | (fraction << 11);
  }
  uWORD head = sign | e80;
  out[0] = uBYTE(head >> 8);
  out[1] = uBYTE(head);
  for (int i = 0; i < 8; ++i) out[2 + i] = uBYTE(mantissa >> (56 - 8 * i));
}

Real Extended80ToDouble(const uBYTE in[kExtended80Size]) {
  uWORD head = uWORD((in[0] << 8) | in[1]);
  uLONG8 sign = uLONG8(head >> 15) << 63;
  int e80 = head & 0x7FFF;
  uLONG8 mantissa = 0;
  for (int i = 0; i < 8; ++i) mantissa = (mantissa << 8) | in[2 + i];

  if (e80 == 0x7FFF) {
    uLONG8 payload = mantissa & ~kIntegerBit;
    if (payload == 0) return std::bit_cast<Real>(sign | (uLONG8(0x7FF) << 52));
    uLONG8 fraction = (payload >> 11) & kDoubleFraction;
    if (fraction == 0) fraction = uLONG8(1) << 51;  // payload only in the lost bits: stay a NaN
    return std::bit_cast<Real>(sign | (uLONG8(0x7FF) << 52) | fraction);
  }
  if (mantissa == 0) return std::bit_cast<Real>(sign);

  // value = mantissa * 2^scale; normalise so that the top bit is set.
  int scale = (e80 == 0 ? 1 : e80) - kExtendedBias - 63;
  int shift = std::countl_zero(mantissa);
  mantissa <<= shift;
  scale -= shift;
  int exponent = scale + 63;  // value = 1.f * 2^exponent

  if (exponent > kDoubleBias) return std::bit_cast<Real>(sign | (uLONG8(0x7FF) << 52));

  // Drop the bits below the double's last place, rounding half to even.
  int drop = exponent >= 1 - kDoubleBias ? 11 : -1074 - scale;
  if (drop > 64) return std::bit_cast<Real>(sign);
  uLONG8 kept = drop == 64 ? 0 : mantissa >> drop;
  uLONG8 rest = drop == 64 ? mantissa : mantissa & ((uLONG8(1) << drop) - 1);
  uLONG8 half = uLONG8(1) << (drop - 1);
  if (rest > half || (rest == half && (kept & 1))) ++kept;

  if (drop != 11) return std::bit_cast<Real>(sign | kept);  // denormal; a carry makes it the least normal
  if (kept == uLONG8(1) << 53) {
    kept >>= 1;
    ++exponent;
    if (exponent > kDoubleBias) return std::bit_cast<Real>(sign | (uLONG8(0x7FF) << 52));
  }
  return std::bit_cast<Real>(sign | (uLONG8(exponent + kDoubleBias) << 52) | (kept & kDoubleFraction));
}

}  // namespace nexa
