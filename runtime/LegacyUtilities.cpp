#include "runtime/LegacyUtilities.h"

#include <cmath>
#include <cstring>
#include <limits>

using nexa::sLONG;

sLONG RoundRealToLong(double value) {
  // Most values met are whole numbers in range (loop counters, indexes): no rounding to do.
  if (value > -2147483648.0 && value < 2147483647.0) {
    const sLONG whole = sLONG(value);
    if (double(whole) == value) return whole;
  }
  if (std::isnan(value)) return 0;
  double r = std::round(value);
  if (r >= 2147483647.0) return std::numeric_limits<sLONG>::max();
  if (r <= -2147483648.0) return std::numeric_limits<sLONG>::min();
  return sLONG(r);
}

sLONG RoundRealPtrToLong(const double* value) { return RoundRealToLong(*value); }

bool TestBit(const void* block, sLONG n) {
  return (static_cast<const uint8_t*>(block)[n / 8] >> (n % 8)) & 1;
}

bool IsEmptyPointerReference(Handle reference) {
  // Offsets of the 42-byte variable reference: 0 variable flag, 2 name (or field number), 4 table.
  if (!reference || GetHandleSizeOrZero(reference) < 6) return true;
  const auto* r = reinterpret_cast<const uint8_t*>(*reference);
  if (r[0] != 0) return r[2] == 0;
  nexa::sWORD field, table;
  std::memcpy(&field, r + 2, 2);
  std::memcpy(&table, r + 4, 2);
  return field == 0 && table == 0;
}
