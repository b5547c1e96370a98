#include "runtime/PStringUtilities.h"

#include <algorithm>
#include <cstring>

using namespace nexa;

namespace {

constexpr sLONG kMaxLength = 255;

// A 1-based position as an offset into the string's bytes, within 0..length.
sLONG ClampPosition(sLONG position, sLONG length) { return std::clamp<sLONG>(position - 1, 0, length); }

}  // namespace

void InsertPString(const uint8_t* source, uint8_t* destination, sWORD position) {
  if (!source || !destination) return;
  const sLONG length = destination[0];
  const sLONG at = ClampPosition(position, length);
  const sLONG inserted = std::min<sLONG>(source[0], kMaxLength - length);
  if (inserted <= 0) return;
  uint8_t copy[256];
  std::memcpy(copy, source + 1, size_t(inserted));  // the source may be the destination
  std::memmove(destination + 1 + at + inserted, destination + 1 + at, size_t(length - at));
  std::memcpy(destination + 1 + at, copy, size_t(inserted));
  destination[0] = uint8_t(length + inserted);
}

void DeletePStringChars(uint8_t* string, sWORD position, sWORD count) {
  if (!string || count <= 0) return;
  const sLONG length = string[0];
  if (position < 1 || position > length) return;
  const sLONG at = position - 1;
  const sLONG removed = std::min<sLONG>(count, length - at);
  std::memmove(string + 1 + at, string + 1 + at + removed, size_t(length - at - removed));
  string[0] = uint8_t(length - removed);
}

sLONG ComparePStrings(const uint8_t* first, const uint8_t* second) {
  const sLONG a = first ? first[0] : 0, b = second ? second[0] : 0;
  for (sLONG i = 1; i <= std::min(a, b); ++i)
    if (first[i] != second[i]) return first[i] > second[i] ? 1 : -1;
  return a - b;
}

void ConcatTwoPStrings(uint8_t* destination, const uint8_t* first, const uint8_t* second) {
  ConcatPStrings(destination, 256, {first, second});
}

sWORD FindPString(const uint8_t* pattern, const uint8_t* text) {
  const sLONG p = pattern ? pattern[0] : 0, t = text ? text[0] : 0;
  if (p == 0) return 1;
  for (sLONG i = 0; i + p <= t; ++i)
    if (std::memcmp(text + 1 + i, pattern + 1, size_t(p)) == 0) return sWORD(i + 1);
  return 0;
}

void CopyPStringPart(uint8_t* destination, sLONG size, const uint8_t* source, sWORD position, sWORD count) {
  if (!destination || size <= 0) return;
  size = std::min<sLONG>(size, 256);
  const sLONG length = source ? source[0] : 0;
  const sLONG at = ClampPosition(position, length);
  const sLONG copied = std::clamp<sLONG>(std::min<sLONG>(count, length - at), 0, size - 1);
  uint8_t copy[256];
  if (copied) std::memcpy(copy, source + 1 + at, size_t(copied));
  std::memcpy(destination + 1, copy, size_t(copied));
  destination[0] = uint8_t(copied);
}

void CopyPString(const uint8_t* source, uint8_t* destination, sLONG capacity) {
  CopyPStringPart(destination, capacity, source, 1, 255);
}

void ConcatPStrings(uint8_t* destination, sLONG size, std::initializer_list<PStringPiece> pieces) {
  if (!destination || size <= 0) return;
  size = std::min<sLONG>(size, 256);
  // Built apart: the destination may be one of the pieces.
  uint8_t built[256];
  sLONG length = 0;
  for (const PStringPiece& piece : pieces) {
    if (length >= size - 1) break;
    if (!piece.string) {
      built[1 + length++] = piece.byte;
      continue;
    }
    const sLONG taken = std::min<sLONG>(piece.string[0], size - 1 - length);
    std::memcpy(built + 1 + length, piece.string + 1, size_t(taken));
    length += taken;
  }
  built[0] = uint8_t(length);
  std::memcpy(destination, built, size_t(length + 1));
}

void CStringToPString(const char* source, uint8_t* destination) {
  if (!destination) return;
  const size_t length = source ? std::min<size_t>(std::strlen(source), kMaxLength) : 0;
  std::memmove(destination + 1, source, length);
  destination[0] = uint8_t(length);
}

void PStringToCString(const uint8_t* source, char* destination) {
  if (!destination) return;
  const sLONG length = source ? source[0] : 0;
  std::memmove(destination, source + 1, size_t(length));
  destination[length] = 0;
}

void PStringToCStringInPlace(uint8_t* string) {
  if (!string) return;
  const sLONG length = string[0];
  std::memmove(string, string + 1, size_t(length));
  string[length] = 0;
}

void CStringToPStringInPlace(char* string) {
  if (!string) return;
  const size_t length = std::min<size_t>(std::strlen(string), kMaxLength);
  std::memmove(string + 1, string, length);
  string[0] = char(uint8_t(length));
}

void ZeroBytes(void* buffer, sLONG count) {
  if (buffer && count > 0) std::memset(buffer, 0, size_t(count));
}
