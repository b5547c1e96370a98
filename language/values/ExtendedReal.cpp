#include "language/values/ExtendedReal.h"

#include <cstring>

#include "language/values/ValueCell.h"
#include "platform/fundus/VExtended80.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;

// The toolbox's conversions are exact both ways; these are the names the values use.
void DoubleToExtended(double value, uint8_t out[kExtendedSize]) { nexa::DoubleToExtended80(value, out); }

void ExtendedToDouble(const uint8_t in[kExtendedSize], double* out) { *out = nexa::Extended80ToDouble(in); }

namespace {

// Converts `count` elements between the two forms into a new block.
sWORD ConvertBlock(Handle source, Handle* result, bool toExtended) {
  sLONG from = toExtended ? kRealElementWidth : kExtendedSize;
  sLONG to = toExtended ? kExtendedSize : kRealElementWidth;
  sLONG8 count = GetHandleSizeOrZero(source) / from;
  Handle block = NewHandleChecked(count * to);
  if (!block) return GetLastMemoryError() ? GetLastMemoryError() : vuzorere::memFullErr;
  for (sLONG8 i = 0; i < count; ++i) {
    if (toExtended) {
      double d;
      std::memcpy(&d, *source + i * from, sizeof d);
      DoubleToExtended(d, reinterpret_cast<uint8_t*>(*block + i * to));
    } else {
      double d;
      ExtendedToDouble(reinterpret_cast<const uint8_t*>(*source + i * from), &d);
      std::memcpy(*block + i * to, &d, sizeof d);
    }
  }
  *result = block;
  return 0;
}

sWORD ConvertRows(Handle* rows, bool toExtended) {
  sLONG8 n = GetHandleSizeOrZero(*rows) / kRowElementWidth;
  if (n == 0) return 0;
  auto row = [&](Handle block, sLONG8 i) { return reinterpret_cast<ArrayRow*>(*block + i * kRowElementWidth); };
  if (row(*rows, 0)->type != VT_ARRAY_REAL) return 0;
  Handle copy = nullptr;
  sWORD err = DuplicateHandleChecked(*rows, copy);
  if (err != 0 || !copy) return err ? err : vuzorere::memFullErr;
  sLONG8 done = 0;
  for (; done < n; ++done) {
    ArrayRow* r = row(copy, done);
    Handle converted = nullptr;
    if (r->array.block && (err = ConvertBlock(r->array.block, &converted, toExtended)) != 0) break;
    r->array.block = converted;
  }
  if (err != 0) {
    for (sLONG8 i = 0; i < done; ++i) DisposeHandleChecked(row(copy, i)->array.block);
    DisposeHandleChecked(copy);
    SetLastMemoryError(err);
    return err;
  }
  *rows = copy;
  return 0;
}

}  // namespace

sWORD DoubleBlockToExtendeds(Handle* block) { return *block ? ConvertBlock(*block, block, true) : 0; }
sWORD ExtendedBlockToDoubles(Handle* block) { return *block ? ConvertBlock(*block, block, false) : 0; }

sWORD ExtendedBlockIntoDoubles(Handle source, Handle target) {
  sLONG8 count = GetHandleSizeOrZero(source) / kExtendedSize;
  sWORD err = SetHandleSizeChecked(target, count * kRealElementWidth);
  if (err != 0) return err;
  for (sLONG8 i = 0; i < count; ++i) {
    double d;
    ExtendedToDouble(reinterpret_cast<const uint8_t*>(*source + i * kExtendedSize), &d);
    std::memcpy(*target + i * kRealElementWidth, &d, sizeof d);
  }
  return 0;
}

sWORD RealRowsToExtended(Handle* rows) { return *rows ? ConvertRows(rows, true) : 0; }
sWORD RealRowsToDouble(Handle* rows) { return *rows ? ConvertRows(rows, false) : 0; }
