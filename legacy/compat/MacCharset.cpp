#include "legacy/compat/MacCharset.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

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

uint16_t TableWord(const uint8_t* at) { return uint16_t(at[0] << 8 | at[1]); }

// The tables of one script as the legacy toolbox reads them: a 12-byte header (bytes per
// character, 1 or 2, at offset 8 of the UTF-16 to Mac table), then for one byte per character
// 256 units and 65536 bytes; for two, 256 lead flags, 256 trail flags and 65536 units, and
// 65536 codes. Every 16-bit value big-endian.
struct MacTables {
  bool twoBytes = false;
  std::vector<uint8_t> toUni, fromUni;

  bool IsLead(uint8_t byte) const { return twoBytes && toUni[12 + byte] != 0; }
  nexa::UniChar Unit(uint16_t code) const { return TableWord(toUni.data() + 12 + (twoBytes ? 512 : 0) + 2 * code); }
  // 0 for a unit the set lacks (but U+0000).
  uint16_t Code(nexa::UniChar unit) const {
    return twoBytes ? TableWord(fromUni.data() + 12 + 2 * unit) : fromUni[12 + unit];
  }
};

class VMacTablesToUnicode final : public nexa::VToUnicodeConverter {
 public:
  VMacTablesToUnicode(nexa::CharSet charSet, std::shared_ptr<const MacTables> tables)
      : fCharSet(charSet), fTables(std::move(tables)) {}
  bool IsValid() const override { return true; }
  sLONG GetCharSize() const override { return fTables->twoBytes ? 0 : 1; }
  nexa::CharSet GetCharSet() const override { return fCharSet; }
  bool Convert(const void* source, nexa::VSize sourceBytes, nexa::VSize* outConsumedBytes, nexa::UniChar* dest,
               nexa::VIndex destMaxChars, nexa::VIndex* outProducedChars, sLONG* outSubstitutions) override {
    const auto* bytes = static_cast<const uint8_t*>(source);
    nexa::VSize at = 0;
    nexa::VIndex produced = 0;
    while (at < sourceBytes && (destMaxChars < 0 || produced < destMaxChars)) {
      uint16_t code = bytes[at];
      nexa::VSize length = 1;
      // ASCII passes unchanged in a set of two-byte characters; a lead byte takes the next one.
      if (fTables->IsLead(bytes[at]) && bytes[at] >= 0x80) {
        if (at + 1 >= sourceBytes && outConsumedBytes) break;
        if (at + 1 < sourceBytes) code = uint16_t(bytes[at] << 8 | bytes[at + 1]), length = 2;
      }
      const nexa::UniChar unit = fTables->twoBytes && code < 0x80 ? nexa::UniChar(code) : fTables->Unit(code);
      if (dest) dest[produced] = unit;
      ++produced;
      at += length;
    }
    if (outConsumedBytes) *outConsumedBytes = at;
    if (outProducedChars) *outProducedChars = produced;
    if (outSubstitutions) *outSubstitutions = 0;
    return true;
  }

 private:
  nexa::CharSet fCharSet;
  std::shared_ptr<const MacTables> fTables;
};

class VMacTablesFromUnicode final : public nexa::VFromUnicodeConverter {
 public:
  VMacTablesFromUnicode(nexa::CharSet charSet, std::shared_ptr<const MacTables> tables)
      : fCharSet(charSet), fTables(std::move(tables)) {}
  bool IsValid() const override { return true; }
  sLONG GetCharSize() const override { return fTables->twoBytes ? 0 : 1; }
  nexa::CharSet GetCharSet() const override { return fCharSet; }
  bool Convert(const nexa::UniChar* source, nexa::VIndex count, nexa::VIndex* outConsumedChars, void* dest,
               nexa::VSize destMaxBytes, nexa::VSize* outProducedBytes, sLONG* outSubstitutions) override {
    auto* bytes = static_cast<uint8_t*>(dest);
    nexa::VIndex at = 0;
    nexa::VSize produced = 0;
    sLONG substitutions = 0;
    for (; at < count; ++at) {
      const nexa::UniChar unit = source[at];
      uint16_t code = unit;
      // The line and paragraph separators end a line as a return does.
      if (unit == 0x2028 || unit == 0x2029) {
        code = 0x0D;
      } else if (!fTables->twoBytes || unit >= 0x80) {
        code = fTables->Code(unit);
        if (code == 0 && unit != 0) code = '?', ++substitutions;
      }
      const nexa::VSize length = code > 0xFF ? 2 : 1;
      if (produced + length > destMaxBytes) break;
      if (bytes) {
        if (length == 2) bytes[produced] = uint8_t(code >> 8);
        bytes[produced + length - 1] = uint8_t(code);
      }
      produced += length;
    }
    if (outConsumedChars) *outConsumedChars = at;
    if (outProducedBytes) *outProducedBytes = produced;
    if (outSubstitutions) *outSubstitutions = substitutions;
    return true;
  }

 private:
  nexa::CharSet fCharSet;
  std::shared_ptr<const MacTables> fTables;
};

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

bool InstallMacCharSetTables(nexa::CharSet charSet, const uint8_t* macToUni, const uint8_t* uniToMac) {
  if (!macToUni || !uniToMac) return false;
  const uint16_t width = TableWord(uniToMac + 8);
  if (width != 1 && width != 2) return false;
  auto tables = std::make_shared<MacTables>();
  tables->twoBytes = width == 2;
  tables->toUni.assign(macToUni, macToUni + (width == 2 ? 12 + 512 + 2 * 65536 : 12 + 2 * 256));
  tables->fromUni.assign(uniToMac, uniToMac + (width == 2 ? 12 + 2 * 65536 : 12 + 65536));
  std::lock_guard<std::mutex> lock(gLock);
  gConverters.charSet = charSet;
  gConverters.toUnicode = VRefPtr<nexa::VToUnicodeConverter>::Adopt(new VMacTablesToUnicode(charSet, tables));
  gConverters.fromUnicode = VRefPtr<nexa::VFromUnicodeConverter>::Adopt(new VMacTablesFromUnicode(charSet, tables));
  return true;
}

nexa::VFromUnicodeConverter* RetainMacFromUnicodeConverter() {
  Converters c = Current();
  if (c.fromUnicode) c.fromUnicode->Retain();
  return c.fromUnicode.Get();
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
