#pragma once
// Legacy resources and binary structures are stored big-endian; the program runs
// little-endian. In-place byte reversal, the 10-byte extended reals, hexadecimal digits, and
// the flipper that knows the layout of every structured resource type of the toolbox.
#include "legacy/toolbox/core/OldTypes.h"

namespace oldbox {

void* SwapBytes16InPlace(void* value);
void* SwapBytes32InPlace(void* value);
void* SwapBytes64InPlace(void* value);
// Nothing for a count of 0 or less.
void SwapArray16(void* values, sLONG count);
void SwapArray32(void* values, sLONG count);
void SwapArray64(void* values, sLONG count);
// The 64-bit host value found there becomes its eight bytes, most significant first.
void StoreBigEndian64(void* value);
void DoubleToExtended80(const double* value, uBYTE out[10]);
void Extended80ToDouble(const uBYTE in[10], double* value);
void DoublesToExtended80(const double* values, uBYTE* out, sLONG count);
void Extended80ToDoubles(const uBYTE* in, double* values, sLONG count);
// 0-15 for a hexadecimal digit, 255 for any other character below 128, -1 from 128 on.
sLONG HexDigitValue(uBYTE character);

// Direction 0: the data are in host order and about to be stored; 1: just read in stored
// order. True when the type is known (its fields were converted, never beyond the size);
// false, with nothing touched, for any other type.
bool FlipResource(sLONG direction, uLONG type, sLONG size, void* data);
// A resource just read in the other byte order, to host order: FlipResource's types, and a
// string list's count (its strings are bytes), which FlipResource does not know.
void ConvertStoredResource(uLONG type, sLONG size, void* data);

}  // namespace oldbox
