#pragma once
// Reals in their stored and exchanged form: the 80-bit IEEE extended format, big-endian (sign
// and 15-bit exponent, then the 64-bit significand with its explicit integer bit).
#include "runtime/LegacyHandles.h"

constexpr nexa::sLONG kExtendedSize = 10;  // nexa::kExtended80Size

void DoubleToExtended(double value, uint8_t out[kExtendedSize]);
void ExtendedToDouble(const uint8_t in[kExtendedSize], double* out);

// Replace a real array's block of doubles by a new block of extendeds (or back); the old block
// is left to the caller. The result is the memory error.
nexa::sWORD DoubleBlockToExtendeds(Handle* block);
nexa::sWORD ExtendedBlockToDoubles(Handle* block);
nexa::sWORD ExtendedBlockIntoDoubles(Handle source, Handle target);
// Only when the first row is a real array: a new rows block whose rows get new element blocks
// in the other form; on failure the new blocks go and the variable is left unchanged.
nexa::sWORD RealRowsToExtended(Handle* rows);
nexa::sWORD RealRowsToDouble(Handle* rows);
