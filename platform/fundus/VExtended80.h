#pragma once
// 80-bit extended reals, the form every stored or exchanged real takes: 10 bytes, big-endian,
// the sign and 15-bit exponent (bias 16383) first, then the 64-bit significand with its explicit
// integer bit.
#include "platform/fundus/Kernel.h"

namespace nexa {

constexpr VSize kExtended80Size = 10;

// Exact: every double, denormals included, has an extended form that gives it back.
void DoubleToExtended80(Real value, uBYTE out[kExtended80Size]);

// Rounds to the nearest double (ties to even); too large gives an infinity, too small a zero or a
// denormal. Unnormal and pseudo-denormal forms are read by their value; NaNs stay NaNs.
Real Extended80ToDouble(const uBYTE in[kExtended80Size]);

}  // namespace nexa
