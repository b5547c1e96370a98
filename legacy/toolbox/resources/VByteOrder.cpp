#include "legacy/toolbox/resources/VByteOrder.h"

#include <cstring>

#include "platform/fundus/VByteSwap.h"
#include "platform/fundus/VExtended80.h"

namespace oldbox {

void* SwapBytes16InPlace(void* value) {
  uWORD v;
  std::memcpy(&v, value, 2);
  v = nexa::ByteSwapWord(v);
  std::memcpy(value, &v, 2);
  return value;
}

void* SwapBytes32InPlace(void* value) {
  uLONG v;
  std::memcpy(&v, value, 4);
  v = nexa::ByteSwapLong(v);
  std::memcpy(value, &v, 4);
  return value;
}

void* SwapBytes64InPlace(void* value) {
  nexa::uLONG8 v;
  std::memcpy(&v, value, 8);
  v = nexa::ByteSwapLong8(v);
  std::memcpy(value, &v, 8);
  return value;
}

void SwapArray16(void* values, sLONG count) {
  if (count > 0) nexa::ByteSwapWords(values, nexa::VSize(count));
}

void SwapArray32(void* values, sLONG count) {
  if (count > 0) nexa::ByteSwapLongs(values, nexa::VSize(count));
}

void SwapArray64(void* values, sLONG count) {
  if (count > 0) nexa::ByteSwapLong8s(values, nexa::VSize(count));
}

void StoreBigEndian64(void* value) {
  nexa::uLONG8 v;
  std::memcpy(&v, value, 8);
  auto* out = static_cast<uBYTE*>(value);
  for (int i = 7; i >= 0; --i, v >>= 8) out[i] = uBYTE(v & 0xFF);
}

void DoubleToExtended80(const double* value, uBYTE out[10]) { nexa::DoubleToExtended80(*value, out); }

void Extended80ToDouble(const uBYTE in[10], double* value) { *value = nexa::Extended80ToDouble(in); }

void DoublesToExtended80(const double* values, uBYTE* out, sLONG count) {
  for (sLONG i = 0; i < count; ++i) DoubleToExtended80(values + i, out + 10 * i);
}

void Extended80ToDoubles(const uBYTE* in, double* values, sLONG count) {
  for (sLONG i = 0; i < count; ++i) Extended80ToDouble(in + 10 * i, values + i);
}

sLONG HexDigitValue(uBYTE character) {
  if (character >= '0' && character <= '9') return character - '0';
  if (character >= 'A' && character <= 'F') return character - 'A' + 10;
  if (character >= 'a' && character <= 'f') return character - 'a' + 10;
  return character < 128 ? 255 : -1;
}

}  // namespace oldbox
