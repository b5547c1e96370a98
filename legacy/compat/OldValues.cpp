#include "legacy/compat/OldValues.h"

#include <algorithm>
#include <cstring>

namespace oldbox {

VString::VString(OldCharSet charSet, const void* bytes, sLONG byteCount) : fCharSet(charSet) {
  if (!bytes || byteCount <= 0) return;
  sLONG limit = charSet == kOldCharSetUTF16 ? 2 * kMaxOldStringLength : kMaxOldStringLength;
  if (charSet == kOldCharSetUTF16) byteCount &= ~sLONG(1);  // whole units only
  const auto* p = static_cast<const uint8_t*>(bytes);
  fBytes.assign(p, p + std::min(byteCount, limit));
}

sLONG VString::GetLength() const {
  return fCharSet == kOldCharSetUTF16 ? sLONG(fBytes.size() / 2) : sLONG(fBytes.size());
}

void VString::SetUniChars(const nexa::UniChar* units, sLONG count) {
  fCharSet = kOldCharSetUTF16;
  fBytes.clear();
  if (!units || count <= 0) return;
  count = std::min(count, kMaxOldStringLength);
  fBytes.resize(size_t(count) * 2);
  std::memcpy(fBytes.data(), units, fBytes.size());
}

VBlob::VBlob(const void* data, size_t size) {
  if (data && size) fData.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
}

}  // namespace oldbox
