#include "language/interpreter/VQzTokens.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "language/interpreter/DecodedCode.h"
#include "language/interpreter/TokenLine.h"
#include "legacy/compat/MacCharset.h"
#include "legacy/compat/VSwapMgr.h"
#include "platform/fundus/VString.h"

using namespace nexa;

namespace {

constexpr sLONG kLinesGrowth = 100;
constexpr sLONG kMaxConvertedCharacters = 512;
constexpr sLONG kMaxLegacyStringBytes = 255;

void PutToken16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v & 0xFF));
  out.push_back(uint8_t(v >> 8));
}

uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void Write16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v & 0xFF);
  p[1] = uint8_t(v >> 8);
}

sLONG PaddedString(sLONG len) { return ((len + 2) / 2) * 2; }

const uint8_t* Bytes(Handle h) { return reinterpret_cast<const uint8_t*>(*h); }

// The bytes of the line's header and data as they stand in the handle (never past its end).
size_t StoredLength(Handle line) {
  const size_t size = size_t(GetHandleSizeOrZero(line));
  const sLONG length = std::max<sLONG>(0, GetTokenDataLength(Bytes(line), size));
  return std::min(size, size_t(kTokenLineHeaderSize + length));
}

bool IsWellFormedUTF8(const uint8_t* p, size_t n) {
  size_t i = 0;
  while (i < n) {
    const uint8_t c = p[i];
    size_t extra;
    if (c < 0x80) {
      extra = 0;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
    } else {
      return false;
    }
    if (i + extra >= n && extra > 0) return false;
    for (size_t k = 1; k <= extra; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

// Where the string of a token to convert starts (offset in the token); 0 for none.
sLONG ConvertedStringOffset(const uint8_t* token) {
  switch (token[0]) {
    case kTokenComment:
    case kTokenUnrecognisedText:
    case kTokenSQLText:
      return 4;
    case kTokenConstant:
      return token[2] == kTokenString ? 4 : token[2] == kTokenDeclaredString ? 6 : 0;
    case kTokenProcessVariable:
    case kTokenMethod:
    case kTokenLocalVariable:
    case kTokenInterprocessVariable:
      return 2;
    case kTokenPluginCommand:
    case kTokenNamedConstant:
      // A name by numbers is not text.
      return (token[2] == 5 && token[3] == 2) ? 0 : 2;
    default:
      return 0;
  }
}

// Lines of format 13 and later carry their strings in UTF-8: each is turned into the legacy
// character set, the tokens after it moving when its size changes.
void ConvertLineStrings(Handle line) {
  sLONG position = 0;
  for (;;) {
    const size_t size = size_t(GetHandleSizeOrZero(line));
    const sLONG length = std::min<sLONG>(GetTokenDataLength(Bytes(line), size),
                                         sLONG(size) - kTokenLineHeaderSize);
    if (position >= length) return;
    const uint8_t* token = Bytes(line) + kTokenLineHeaderSize + position;
    // A constant's kind, which both reads below take, lies past a line cut inside it.
    if (token[0] == kTokenConstant && position + 3 > length) return;
    const sLONG offset = ConvertedStringOffset(token);
    const bool sized = !(token[0] == kTokenConstant && token[2] == kTokenDeclaredString);
    if (offset != 0 && position + offset < length) {
      const uint8_t* string = token + offset;
      const sLONG oldLength = string[0];
      const bool inside = position + offset + 1 + oldLength <= length;
      const bool ascii = inside && std::all_of(string + 1, string + 1 + oldLength,
                                               [](uint8_t b) { return b < 0x80; });
      std::string legacy;
      if (inside && !ascii && IsWellFormedUTF8(string + 1, size_t(oldLength))) {
        VString text;
        text.FromUTF8(std::string_view(reinterpret_cast<const char*>(string + 1), size_t(oldLength)));
        if (text.GetLength() > kMaxConvertedCharacters) text.Truncate(kMaxConvertedCharacters);
        if (!VStringToMacBytes(text, legacy, kMaxLegacyStringBytes)) legacy.clear();
      }
      if (!legacy.empty()) {
        const sLONG newLength = sLONG(legacy.size());
        const sLONG delta = PaddedString(newLength) - PaddedString(oldLength);
        const size_t stringAt = size_t(kTokenLineHeaderSize + position + offset);
        if (delta > 0 && SetHandleSizeChecked(line, sLONG8(size) + delta) != 0) return;
        uint8_t* bytes = reinterpret_cast<uint8_t*>(*line);
        const size_t tailFrom = stringAt + size_t(PaddedString(oldLength));
        if (delta != 0) {
          std::memmove(bytes + tailFrom + delta, bytes + tailFrom, size - tailFrom);
          Write16(bytes + 2, uint16_t(length + delta));
        }
        bytes[stringAt] = uint8_t(newLength);
        std::memcpy(bytes + stringAt + 1, legacy.data(), size_t(newLength));
        if (PaddedString(newLength) > newLength + 1) bytes[stringAt + 1 + newLength] = 0;
        if (delta < 0) SetHandleSizeChecked(line, sLONG8(size) + delta);
      }
    }
    if (!sized) return;  // no size rule: nothing after it can be found
    // As above, no further than the bytes there are, whatever the line's header declares.
    const size_t now = size_t(GetHandleSizeOrZero(line));
    const sLONG current = std::min<sLONG>(GetTokenDataLength(Bytes(line), now), sLONG(now) - kTokenLineHeaderSize);
    const sLONG tokenSize =
        TokenSizeWithin(Bytes(line) + kTokenLineHeaderSize + position, current - position);
    if (tokenSize == 0) return;
    position += tokenSize;
  }
}

}  // namespace

VQzTokens::VQzTokens(Handle lines, sLONG count, sWORD version)
    : fLines(lines), fCount(std::abs(count)), fVersion(version) {}

VQzTokens::~VQzTokens() {
  DropDecoded();
  if (Handle* lines = Lines())
    for (sLONG i = 0; i < fCount; ++i) DisposeHandleChecked(lines[i]);
  DisposeHandleChecked(fLines);
}

const DecodedCode* VQzTokens::Decode() const {
  fDecoded = new DecodedCode(*this);
  return fDecoded;
}

void VQzTokens::DropDecoded() {
  if (!fDecoded) return;
  fDecoded->MarkStale();
  fDecoded->Drop();
  fDecoded = nullptr;
}

bool VQzTokens::AppendLine(Handle line) {
  DropDecoded();
  const sLONG8 needed = sLONG8(fCount + 1) * sLONG8(sizeof(Handle));
  if (!fLines || GetHandleSizeOrZero(fLines) < needed) {
    const sLONG8 grown = sLONG8(fCount + kLinesGrowth) * sLONG8(sizeof(Handle));
    if (!fLines ? !(fLines = NewHandleFilled(grown, 0))
                : SetHandleSizeFilled(fLines, grown, 0) != 0) {
      DisposeHandleChecked(line);
      return false;
    }
  }
  Lines()[fCount++] = line;
  return true;
}

bool VQzTokens::ReplaceLine(sLONG n, Handle line) {
  if (n < 1 || n > fCount || !line) return false;
  DropDecoded();
  Handle& slot = Lines()[n - 1];
  if (slot != line) DisposeHandleChecked(slot);
  slot = line;
  return true;
}

sWORD VQzTokens::GetLineMarker(sLONG n) const {
  if (n == fCount + 1) return fEndMarker;
  Handle line = GetLine(n);
  if (!line || GetHandleSizeOrZero(line) < 2) return 0;
  sWORD marker;
  std::memcpy(&marker, *line, sizeof marker);
  return marker;
}

bool VQzTokens::SetLineMarker(sLONG n, sWORD marker) {
  const sWORD old = GetLineMarker(n);
  if (n == fCount + 1) {
    fEndMarker = marker;
  } else {
    Handle line = GetLine(n);
    if (!line || GetHandleSizeOrZero(line) < 2) return false;
    std::memcpy(*line, &marker, sizeof marker);
  }
  // The decoded form counts its marked lines: marked code runs only through the main loop.
  if (fDecoded && (old == 0) != (marker == 0)) fDecoded->CountMarkedLine(marker != 0 ? 1 : -1);
  return true;
}

bool VQzTokens::Serialize(std::vector<uint8_t>& out, bool swap) const {
  out.clear();
  if (fCount > 0x7FFF) return false;  // the count is a signed 16-bit word
  size_t total = 10;
  for (sLONG i = 1; i <= fCount; ++i) total += 2 + StoredLength(GetLine(i)) + 2;
  out.reserve(total);
  PutToken16(out, kTokenMarker1);
  PutToken16(out, kTokenMarker2);
  PutToken16(out, kTokenMarker3);
  PutToken16(out, uint16_t(kTokenFormatVersion));
  PutToken16(out, uint16_t(-sWORD(fCount)));
  for (sLONG i = 1; i <= fCount; ++i) {
    Handle line = GetLine(i);
    const size_t stored = StoredLength(line);
    // A short line still gets a whole header so that the size word describes it.
    const size_t withHeader = std::max(stored, size_t(kTokenLineHeaderSize));
    PutToken16(out, uint16_t(withHeader + 2));
    const size_t start = out.size();
    out.insert(out.end(), Bytes(line), Bytes(line) + stored);
    out.resize(out.size() + (withHeader - stored), 0);
    // The marker word is the debugger's, for this run only.
    out[start] = 0;
    out[start + 1] = 0;
    out.push_back(kTokenEndOfLine);
    out.push_back(0);
  }
  if (swap && !VSwapMgr::SwapTokenBlob(out.data(), sLONG(out.size()), false)) return false;
  return true;
}

VQzTokens* NewEmptyTokens() {
  Handle lines = NewHandleFilled(sizeof(Handle), 0);
  return lines ? new VQzTokens(lines, 0, kTokenFormatVersion) : nullptr;
}

Handle NewEmptyTokenLine() {
  Handle line = NewHandleFilled(kMinTokenLineSize, 0);
  if (line) WriteTokenLineHeader(reinterpret_cast<uint8_t*>(*line), 0);
  return line;
}

VQzTokens* NewTokensFromBlob(const void* data, size_t size, sWORD* outResult) {
  sWORD result = 0;
  Handle lines = nullptr;
  sLONG count = 0;
  sWORD version = 0;
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (!data || size <= 9) {
    result = -1;
  } else {
    const bool marked = Read16(bytes) == kTokenMarker1 && Read16(bytes + 2) == kTokenMarker2 &&
                        Read16(bytes + 4) == kTokenMarker3;
    version = marked ? sWORD(Read16(bytes + 6)) : 0;
    count = std::abs(sLONG(sWORD(Read16(bytes + 8))));
    lines = NewHandleFilled(std::max<sLONG8>(1, count) * sLONG8(sizeof(Handle)), 0);
    if (!lines) result = -108;
    size_t at = 10;
    for (sLONG i = 0; lines && i < count && result == 0; ++i) {
      const sLONG lineSize = at + 2 <= size ? sWORD(Read16(bytes + at)) : 0;
      at += 2;
      if (lineSize <= 0 || at + size_t(lineSize) > size) {
        result = -1;
        break;
      }
      Handle line = NewHandleChecked(lineSize);
      if (!line) {
        result = -108;
        break;
      }
      std::memcpy(*line, bytes + at, size_t(lineSize));
      reinterpret_cast<Handle*>(*lines)[i] = line;
      at += size_t(lineSize);
    }
    if (result != 0 && lines) {
      for (sLONG i = 0; i < count; ++i) DisposeHandleChecked(reinterpret_cast<Handle*>(*lines)[i]);
      DisposeHandleAndClear(lines);
    }
    if (result != 0) count = 0;
  }
  if (outResult) *outResult = result;
  VQzTokens* tokens = nullptr;
  if (data && !lines) lines = NewHandleFilled(sizeof(Handle), 0);
  if (lines) {
    if (version > kTokenFormatVersion)
      for (sLONG i = 0; i < count; ++i) ConvertLineStrings(reinterpret_cast<Handle*>(*lines)[i]);
    tokens = new VQzTokens(lines, count, version);
  }
  // Callers test the last memory error after the call.
  SetLastMemoryError(result);
  return tokens;
}
