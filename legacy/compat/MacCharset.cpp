#include "legacy/compat/MacCharset.h"

#include <cstring>
#include <mutex>

#include "app/base/QzApplicationFlags.h"
#include "platform/fundus/VMemory.h"

using nexa::sLONG;
using nexa::VRefPtr;
using nexa::VString;

namespace {

struct Converters {
  nexa::CharSet charSet = nexa::VTC_MAC_ROMAN;
  VRefPtr<nexa::VToUnicodeConverter> toUnicode;
  VRefPtr<nexa::VFromUnicodeConverter> fromUnicode;
};

std::mutex gLock;
Converters gConverters;

// The converters of the current set, made on first use.
Converters Current() {
  std::lock_guard<std::mutex> lock(gLock);
  if (!gConverters.toUnicode) {
    nexa::VTextConverters* all = nexa::VTextConverters::Get();
    gConverters.toUnicode = VRefPtr<nexa::VToUnicodeConverter>::Adopt(all->RetainToUnicodeConverter(gConverters.charSet));
    gConverters.fromUnicode =
        VRefPtr<nexa::VFromUnicodeConverter>::Adopt(all->RetainFromUnicodeConverter(gConverters.charSet));
  }
  return gConverters;
}

}  // namespace

void SetMacCharSet(nexa::CharSet charSet) {
  std::lock_guard<std::mutex> lock(gLock);
  gConverters = Converters{};
  gConverters.charSet = charSet;
}

nexa::CharSet GetMacCharSet() {
  std::lock_guard<std::mutex> lock(gLock);
  return gConverters.charSet;
}

bool MacStringToVString(const void* bytes, sLONG count, VString& out) {
  out.Clear();
  if (count <= 0) return true;
  Converters c = Current();
  if (!c.toUnicode) return false;
  return c.toUnicode->ConvertString(bytes, nexa::VSize(count), nullptr, out);
}

bool VStringToMacBytes(const VString& text, std::string& out, sLONG maxBytes) {
  out.clear();
  if (text.IsEmpty() || maxBytes == 0) return true;
  Converters c = Current();
  if (!c.fromUnicode) return false;
  if (maxBytes < 0) {
    void* block = nullptr;
    nexa::VSize size = 0;
    if (!c.fromUnicode->ConvertRealloc(text.GetCPointer(), text.GetLength(), block, size)) return false;
    out.assign(static_cast<const char*>(block), size);
    nexa::VMemory::Free(block);
    return true;
  }
  // The converter stops before a character that would not fit whole.
  out.resize(size_t(maxBytes));
  nexa::VSize produced = 0;
  if (!c.fromUnicode->Convert(text.GetCPointer(), text.GetLength(), nullptr, out.data(), out.size(), &produced)) {
    out.clear();
    return false;
  }
  out.resize(produced);
  return true;
}

void VStringToMacString(const VString& text, uint8_t* pstring, sLONG capacity) {
  if (capacity <= 0) return;
  if (capacity > 256) capacity = 256;
  std::string bytes;
  VStringToMacBytes(text, bytes, capacity - 1);
  pstring[0] = uint8_t(bytes.size());
  std::memcpy(pstring + 1, bytes.data(), bytes.size());
}

sLONG GetFirstCharCode(const void* bytes, sLONG count) {
  if (count <= 0) return 0;
  uint8_t first = *static_cast<const uint8_t*>(bytes);
  if (first < 128) return first;
  VString s;
  if (!MacStringToVString(bytes, count < 4 ? count : 4, s) || s.IsEmpty()) return first;
  return s[0];
}

void SetMacStringLength(uint8_t* pstring, sLONG length) {
  if (length < 0) length = 0;
  if (length > 255) length = 255;
  if (!IsNonRomanScript() || length >= pstring[0]) {
    pstring[0] = uint8_t(length);
    return;
  }
  VString text;
  if (!MacStringToVString(pstring + 1, pstring[0], text)) {
    pstring[0] = uint8_t(length);
    return;
  }
  VStringToMacString(text, pstring, length + 1);
}
