#include "language/interpreter/TokenLine.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace nexa;

namespace {

uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void Write16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v & 0xFF);
  p[1] = uint8_t(v >> 8);
}

// A length-prefixed name or text of `len` characters, padded to an even size.
sLONG PaddedString(uint8_t len) { return ((sLONG(len) + 2) / 2) * 2; }

const uint8_t kEndToken[2] = {kTokenEndOfLine, 0};

// Kinds whose operand is a length-prefixed name from offset 2.
bool IsNameKind(uint8_t kind) {
  return kind == kTokenProcessVariable || kind == kTokenMethod || kind == kTokenPluginCommand ||
         kind == kTokenLocalVariable || kind == kTokenInterprocessVariable ||
         kind == kTokenNamedConstant || kind == kTokenMemberName;
}

// Kinds whose operand is two bytes, then a length-prefixed text from offset 4.
bool IsTextKind(uint8_t kind) {
  return kind == kTokenComment || kind == kTokenUnrecognisedText || kind == kTokenSQLText;
}

// Real constants are handed out as copies: first four bytes of the token, then a double.
constexpr int kRealRingSize = 16;
struct RealSlot {
  uint8_t bytes[12];
};
RealSlot gRealRing[kRealRingSize];
uint16_t gRealRingNext = 0;

}  // namespace

sLONG TokenSize(const uint8_t* token) {
  const uint8_t kind = token[0];
  if (IsNameKind(kind)) return PaddedString(token[2]) + 2;
  if (IsTextKind(kind)) return PaddedString(token[4]) + 4;
  switch (kind) {
    case kTokenOperator:
    case kTokenCommand:
    case kTokenParameter:
      return 4;
    case kTokenConstant:
      switch (token[2]) {
        case kTokenString: return PaddedString(token[4]) + 4;
        case kTokenReal: return 14;
        case kTokenDate: return 10;
        case kTokenLongint:
        case kTokenTime: return 8;
        case kTokenLong8: return 12;
        default: return 0;  // no size rule, the declared-length string among them
      }
    case kTokenField:
      return 8 + 2 * sLONG(Read16(token + 6));
    case kTokenReadAsEnd10:
    case kTokenReadAsEnd40:
      return 0;
    default:
      return kind > kTokenMemberName ? 0 : 2;
  }
}

sLONG TokenSizeWithin(const uint8_t* token, sLONG available) {
  if (available < 2) return 0;
  const uint8_t kind = token[0];
  // The size may depend on bytes past the kind: they must lie inside the data to be read.
  const sLONG needed = (kind == kTokenConstant || IsTextKind(kind)) ? 5
                       : kind == kTokenField                       ? 8
                       : IsNameKind(kind)                          ? 3
                                                                   : 2;
  if (needed > available) return 0;
  const sLONG size = TokenSize(token);
  return size <= available ? size : 0;
}

sWORD GetTokenDataLength(const uint8_t* line, size_t size) {
  if (!line || size < 4) return 0;
  return sWORD(Read16(line + 2));
}

bool HasTokenMarker(const uint8_t* line, size_t size) {
  return line && size >= size_t(kTokenLineHeaderSize) && Read16(line + 8) == kTokenMarker1 &&
         Read16(line + 10) == kTokenMarker2 && Read16(line + 12) == kTokenMarker3;
}

sWORD GetTokenLineVersion(const uint8_t* line, size_t size) {
  return HasTokenMarker(line, size) ? sWORD(Read16(line + 14)) : 0;
}

void WriteTokenLineHeader(uint8_t* line, sWORD dataLength) {
  std::memset(line, 0, size_t(kTokenLineHeaderSize));
  Write16(line + 2, uint16_t(dataLength));
  Write16(line + 8, kTokenMarker1);
  Write16(line + 10, kTokenMarker2);
  Write16(line + 12, kTokenMarker3);
  Write16(line + 14, uint16_t(kTokenFormatVersion));
}

const uint8_t* EndOfLineToken() { return kEndToken; }

void NextToken(const uint8_t* line, size_t size, const uint8_t** outToken, sWORD* ioPosition) {
  // The data ends at the header's length, and never past the bytes the line really has.
  sLONG length = GetTokenDataLength(line, size);
  const sLONG available = size > size_t(kTokenLineHeaderSize)
                              ? sLONG(std::min<size_t>(size - kTokenLineHeaderSize, 0x7FFF))
                              : 0;
  if (length > available) length = available;
  const sLONG position = *ioPosition;
  if (position < 0 || position >= length) {
    *outToken = kEndToken;
    return;
  }
  const uint8_t* token = line + kTokenLineHeaderSize + position;
  const uint8_t kind = token[0];
  if (kind == kTokenReadAsEnd10 || kind == kTokenReadAsEnd40 || kind > kTokenMemberName) {
    *outToken = kEndToken;
    *ioPosition = sWORD(std::min(position + 2, length));
    return;
  }
  const sLONG tokenSize = TokenSizeWithin(token, length - position);
  if (tokenSize == 0) {
    *outToken = kEndToken;
    *ioPosition = sWORD(length);
    return;
  }
  *ioPosition = sWORD(position + tokenSize);
  if (kind == kTokenConstant && token[2] == kTokenReal) {
    RealSlot& slot = gRealRing[gRealRingNext++ % kRealRingSize];
    std::memcpy(slot.bytes, token, 4);
    const double value = ReadTokenReal(token + 4);
    std::memcpy(slot.bytes + 4, &value, sizeof value);
    *outToken = slot.bytes;
    return;
  }
  *outToken = token;
}

void MakeNumberedReference(sLONG first, sLONG second, uint8_t* out) {
  out[0] = 5;
  out[1] = 2;
  Write16(out + 2, uint16_t(first));
  Write16(out + 4, uint16_t(second));
}

bool ReadNumberedReference(const uint8_t* name, sLONG* first, sLONG* second) {
  if (!name || name[0] != 5 || name[1] != 2) return false;
  *first = sWORD(Read16(name + 2));
  *second = sWORD(Read16(name + 4));
  return true;
}

double ReadTokenReal(const uint8_t* e) {
  const uint16_t signAndExponent = uint16_t(e[0] << 8 | e[1]);
  uint64_t mantissa = 0;
  for (int i = 2; i < 10; ++i) mantissa = mantissa << 8 | e[i];
  const bool negative = signAndExponent & 0x8000;
  const int exponent = signAndExponent & 0x7FFF;
  double value;
  if (exponent == 0 && mantissa == 0) {
    value = 0.0;
  } else if (exponent == 0x7FFF) {
    value = (mantissa << 1) == 0 ? std::numeric_limits<double>::infinity()
                                 : std::numeric_limits<double>::quiet_NaN();
  } else {
    value = std::ldexp(double(mantissa), exponent - 16383 - 63);
  }
  return negative ? -value : value;
}

void WriteTokenReal(double value, uint8_t* e) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const uint16_t sign = (bits >> 63) ? 0x8000 : 0;
  const int exponent = int((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
  int extendedExponent;
  uint64_t mantissa;
  if (exponent == 0 && fraction == 0) {
    extendedExponent = 0;
    mantissa = 0;
  } else if (exponent == 0x7FF) {
    extendedExponent = 0x7FFF;
    mantissa = (uint64_t(1) << 63) | (fraction << 11);
  } else if (exponent == 0) {
    // A subnormal double is a normal extended real.
    const int top = 63 - __builtin_clzll(fraction);
    mantissa = fraction << (63 - top);
    extendedExponent = 16383 + top - 1074;
  } else {
    extendedExponent = exponent - 1023 + 16383;
    mantissa = (uint64_t(1) << 63) | (fraction << 11);
  }
  const uint16_t head = uint16_t(sign | extendedExponent);
  e[0] = uint8_t(head >> 8);
  e[1] = uint8_t(head & 0xFF);
  for (int i = 9; i >= 2; --i) {
    e[i] = uint8_t(mantissa & 0xFF);
    mantissa >>= 8;
  }
}
