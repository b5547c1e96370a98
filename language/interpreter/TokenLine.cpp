#include "language/interpreter/TokenLine.h"

#include <algorithm>
#include <cstring>

#include "language/values/ExtendedReal.h"
#include "legacy/compat/MacCharset.h"

using namespace nexa;

namespace {

uint16_t ReadLineWord(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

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
bool IsLineTextKind(uint8_t kind) {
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
  if (IsLineTextKind(kind)) return PaddedString(token[4]) + 4;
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
      return 8 + 2 * sLONG(ReadLineWord(token + 6));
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
  const sLONG needed = (kind == kTokenConstant || IsLineTextKind(kind)) ? 5
                       : kind == kTokenField                       ? 8
                       : IsNameKind(kind)                          ? 3
                                                                   : 2;
  if (needed > available) return 0;
  const sLONG size = TokenSize(token);
  return size <= available ? size : 0;
}

sWORD GetTokenDataLength(const uint8_t* line, size_t size) {
  if (!line || size < 4) return 0;
  return sWORD(ReadLineWord(line + 2));
}

bool HasTokenMarker(const uint8_t* line, size_t size) {
  return line && size >= size_t(kTokenLineHeaderSize) && ReadLineWord(line + 8) == kTokenMarker1 &&
         ReadLineWord(line + 10) == kTokenMarker2 && ReadLineWord(line + 12) == kTokenMarker3;
}

sWORD GetTokenLineVersion(const uint8_t* line, size_t size) {
  return HasTokenMarker(line, size) ? sWORD(ReadLineWord(line + 14)) : 0;
}

void DecodeTokenText(Handle line, const uint8_t* bytes, sLONG count, VString& out) {
  out.Clear();
  if (count <= 0) return;
  const size_t size = size_t(GetHandleSizeOrZero(line));
  if (line && GetTokenLineVersion(reinterpret_cast<const uint8_t*>(*line), size) >= kUTF8TokenFormatVersion) {
    out.FromUTF8(std::string_view(reinterpret_cast<const char*>(bytes), size_t(count)));
    return;
  }
  if (!MacStringToVString(bytes, count, out)) out.Clear();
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

void NextToken(Handle line, const uint8_t** outToken, sWORD* ioPosition) {
  if (!line || !*line) {
    *outToken = kEndToken;
    return;
  }
  NextToken(reinterpret_cast<const uint8_t*>(*line), size_t(GetHandleSizeOrZero(line)), outToken,
            ioPosition);
}

const uint8_t* StepToken(const uint8_t* line, size_t size, sWORD* ioPosition) {
  // The data ends at the header's length, and never past the bytes the line really has.
  sLONG length = GetTokenDataLength(line, size);
  const sLONG available = size > size_t(kTokenLineHeaderSize)
                              ? sLONG(std::min<size_t>(size - kTokenLineHeaderSize, 0x7FFF))
                              : 0;
  if (length > available) length = available;
  const sLONG position = *ioPosition;
  if (position < 0 || position >= length) return nullptr;
  const uint8_t* token = line + kTokenLineHeaderSize + position;
  const uint8_t kind = token[0];
  if (kind == kTokenReadAsEnd10 || kind == kTokenReadAsEnd40 || kind > kTokenMemberName) {
    *ioPosition = sWORD(std::min(position + 2, length));
    return nullptr;
  }
  const sLONG tokenSize = TokenSizeWithin(token, length - position);
  if (tokenSize == 0) {
    *ioPosition = sWORD(length);
    return nullptr;
  }
  *ioPosition = sWORD(position + tokenSize);
  return token;
}

void NextToken(const uint8_t* line, size_t size, const uint8_t** outToken, sWORD* ioPosition) {
  const uint8_t* token = StepToken(line, size, ioPosition);
  if (!token) {
    *outToken = kEndToken;
    return;
  }
  const uint8_t kind = token[0];
  if (kind == kTokenConstant && token[2] == kTokenReal) {
    RealSlot& slot = gRealRing[gRealRingNext++ % kRealRingSize];
    std::memcpy(slot.bytes, token, 4);
    double value = 0;
    ExtendedToDouble(token + 4, &value);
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
  *first = sWORD(ReadLineWord(name + 2));
  *second = sWORD(ReadLineWord(name + 4));
  return true;
}
