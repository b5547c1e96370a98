#include "plugins/chart/document/ChartExtended.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace qzchart {

void DoubleToExtended(double value, uint8_t out[10]) {
  std::memset(out, 0, 10);
  uint16_t sign = std::signbit(value) ? 0x8000 : 0;
  uint16_t exponent = 0;
  uint64_t mantissa = 0;
  if (std::isnan(value)) {
    exponent = 0x7FFF;
    mantissa = 0xC000000000000000ull;
  } else if (std::isinf(value)) {
    exponent = 0x7FFF;
    mantissa = 0x8000000000000000ull;
  } else if (value != 0) {
    int e = 0;
    const double m = std::frexp(std::fabs(value), &e);  // m in [0.5, 1)
    // m * 2^64 is exact for every double: 53 significant bits.
    mantissa = uint64_t(std::ldexp(m, 64));
    exponent = uint16_t(e - 1 + 16383);
  }
  const uint16_t head = sign | exponent;
  out[0] = uint8_t(head >> 8);
  out[1] = uint8_t(head);
  for (int i = 0; i < 8; ++i) out[2 + i] = uint8_t(mantissa >> (56 - 8 * i));
}

double ExtendedToDouble(const uint8_t in[10]) {
  const uint16_t head = uint16_t(in[0] << 8 | in[1]);
  uint64_t mantissa = 0;
  for (int i = 0; i < 8; ++i) mantissa = mantissa << 8 | in[2 + i];
  const bool negative = head & 0x8000;
  const int exponent = head & 0x7FFF;
  double v;
  if (exponent == 0x7FFF) {
    v = (mantissa << 1) == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
  } else if (mantissa == 0) {
    v = 0;
  } else {
    // ldexp rounds once to the nearest double; out-of-range exponents give 0 or infinity.
    v = std::ldexp(double(mantissa >> 11), exponent - 16383 - 63 + 11);
    if ((mantissa & 0x7FF) != 0) v = std::ldexp(double(mantissa), exponent - 16383 - 63);
  }
  return negative ? -v : v;
}

}  // namespace qzchart
