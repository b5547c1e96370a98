#pragma once
// The 80-bit extended real of stored charts: the sign and the 15-bit exponent (bias 16383) in
// the first two bytes, then the 64-bit mantissa with its explicit integer bit, both with the
// most significant byte first. Doubles convert exactly into it and back.
#include <cstdint>

namespace qzchart {

void DoubleToExtended(double value, uint8_t out[10]);
double ExtendedToDouble(const uint8_t in[10]);

}  // namespace qzchart
