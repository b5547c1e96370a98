#pragma once
// 16.16 fixed-point arithmetic as the charts' geometry uses it: products and quotients rounded
// to the nearest and saturated instead of wrapping, and the 2.30 fractions of sines and cosines.
#include <cstdint>

namespace qzchart {

using Fixed = int32_t;
constexpr Fixed kFixedOne = 0x10000;
// 180 / pi in 16.16 (57.29578), the degrees per radian of the area's rotations.
constexpr Fixed kFixedDegreesPerRadian = 3753576;

int32_t Saturate32(int64_t v);
Fixed FixMul(Fixed a, Fixed b);
// a / b; a quotient by 0 saturates with the sign of the dividend.
Fixed FixDiv(Fixed a, Fixed b);
// A 16.16 value times a 2.30 fraction.
Fixed FracMul(Fixed a, int32_t fraction);
// Sine and cosine of 16.16 radians as 2.30 fractions.
int32_t FracSin(Fixed radians);
int32_t FracCos(Fixed radians);
// A 16.16 value rounded to the nearest integer, halves away from zero.
int32_t FixedRound(Fixed f);
inline Fixed IntToFixed(int32_t v) { return Fixed(uint32_t(v) << 16); }

}  // namespace qzchart
