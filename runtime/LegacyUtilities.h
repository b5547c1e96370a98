#pragma once
// Small helpers of the runtime that the language's values rely on.
#include "runtime/LegacyHandles.h"
#include "runtime/PStringUtilities.h"

// Rounds half away from zero, then converts to 32 bits. Values beyond the 32-bit range give
// the nearest limit and NaN gives 0, so the result never depends on the processor.
nexa::sLONG RoundRealToLong(double value);
nexa::sLONG RoundRealPtrToLong(const double* value);

// Bit n mod 8 of byte n / 8.
bool TestBit(const void* block, nexa::sLONG n);

// True for no handle, a variable reference without name, or a table/field reference whose
// table and field numbers are both 0.
bool IsEmptyPointerReference(Handle reference);
