#include "legacy/compat/MacCharset.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "app/base/QzApplicationFlags.h"
#include "platform/fundus/VMemory.h"

using nexa::sLONG;
using nexa::sLONG8;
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
  // Plain ASCII is itself in every roman character set, as in VStringToMacString: names of
  // variables, compared at each step of a name search, go without the lock and the converter.
  if (!IsNonRomanScript()) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    sLONG ascii = 0;
    while (ascii < count && b[ascii] < 0x80) ++ascii;
    if (ascii == count) {
      nexa::UniChar* units = out.GetCPointerForWrite(count);
      if (!units) return false;
      for (sLONG i = 0; i < count; ++i) units[i] = b[i];
      return out.Validate(count);
    }
  }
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
  // Plain ASCII is itself in every roman character set: names of variables and fields mostly are.
  if (!IsNonRomanScript()) {
    const sLONG length = std::min<sLONG>(text.GetLength(), capacity - 1);
    const nexa::UniChar* units = text.GetCPointer();
    bool ascii = true;
    for (sLONG i = 0; i < length && ascii; ++i) ascii = units[i] < 0x80;
    if (ascii) {
      pstring[0] = uint8_t(length);
      for (sLONG i = 0; i < length; ++i) pstring[i + 1] = uint8_t(units[i]);
      return;
    }
  }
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

sLONG MacCharacterCode(const void* bytes, sLONG count) {
  if (count <= 0 || !bytes) return 0;
  const auto* b = static_cast<const uint8_t*>(bytes);
  if (!IsNonRomanScript() || b[0] < 0x80) return b[0];
  // One character is one or two bytes: the shortest run that decodes to one unit is it.
  for (sLONG width = 1; width <= 2 && width <= count; ++width) {
    VString one;
    if (MacStringToVString(b, width, one) && one.GetLength() == 1 && one[0] != 0xFFFD) {
      std::string back;
      if (VStringToMacBytes(one, back) && sLONG(back.size()) == width &&
          std::memcmp(back.data(), b, size_t(width)) == 0)
        return width == 1 ? b[0] : sLONG(b[0]) << 8 | b[1];
    }
  }
  return 0;
}

void UniTextToPString(const nexa::UniChar* units, sLONG count, uint8_t* pstring, sLONG capacity) {
  if (capacity <= 0) return;
  VString text;
  if (units && count > 0) text.FromBlock(units, count);
  VStringToMacString(text, pstring, capacity);
}

namespace {

// The legacy bytes of a text: at most `limit` bytes of whole characters.
bool MacTextBytes(const VString& text, sLONG limit, std::string& out) {
  const sLONG8 wanted = sLONG8(4) * text.GetLength() + 10;
  return VStringToMacBytes(text, out, sLONG(std::min<sLONG8>(wanted, limit)));
}

}  // namespace

nexa::sWORD VStringToMacTextHandle(const VString& text, vuzorere::Handle& out) {
  out = nullptr;
  if (text.IsEmpty()) return 0;
  std::string bytes;
  if (!MacTextBytes(text, kMaxMacTextSize, bytes)) return -3;
  if (bytes.empty()) return 0;
  out = vuzorere::NewHandle(vuzorere::Size(bytes.size()));
  if (!out) return -3;
  std::memcpy(*out, bytes.data(), bytes.size());
  return 0;
}

nexa::sWORD UniTextToMacTextHandle(const nexa::UniChar* units, sLONG count, vuzorere::Handle& out) {
  VString text;
  if (units && count > 0) text.FromBlock(units, count);
  return VStringToMacTextHandle(text, out);
}

nexa::sWORD VStringToMacHandle(const VString& text, vuzorere::Handle handle) {
  if (!handle) return -3;
  std::string bytes;
  if (!text.IsEmpty() && !MacTextBytes(text, kMaxMacTextSize - 1, bytes)) return -3;
  vuzorere::SetHandleSize(handle, vuzorere::Size(bytes.size()));
  if (vuzorere::GetHandleSize(handle) != vuzorere::Size(bytes.size())) return -3;
  if (!bytes.empty()) std::memcpy(*handle, bytes.data(), bytes.size());
  return 0;
}
