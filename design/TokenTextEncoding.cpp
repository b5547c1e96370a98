#include "design/TokenTextEncoding.h"

#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VTextConverters.h"

using namespace nexa;

namespace {

// The converter into the legacy set that start-up chose, kept for the thread's last call.
VFromUnicodeConverter* LegacyConverter() {
  thread_local VRefPtr<VFromUnicodeConverter> converter;
  converter = VRefPtr<VFromUnicodeConverter>::Adopt(RetainMacFromUnicodeConverter());
  return converter && converter->IsValid() ? converter.Get() : nullptr;
}

bool IsHighSurrogate(UniChar c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(UniChar c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Appends the UTF-8 form of the character at `at` when it fits; gives the units it took, 0
// when it does not fit.
sLONG AppendUTF8Char(const UniChar* text, sLONG length, sLONG at, sLONG room, std::string& out) {
  uint32_t code = text[at];
  sLONG units = 1;
  if (IsHighSurrogate(text[at]) && at + 1 < length && IsLowSurrogate(text[at + 1])) {
    code = 0x10000 + ((uint32_t(text[at]) - 0xD800) << 10) + (uint32_t(text[at + 1]) - 0xDC00);
    units = 2;
  } else if (IsHighSurrogate(text[at]) || IsLowSurrogate(text[at])) {
    code = 0xFFFD;  // a lone surrogate has no UTF-8 form
  }
  const sLONG size = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
  if (size > room) return 0;
  if (size == 1) {
    out.push_back(char(code));
  } else if (size == 2) {
    out.push_back(char(0xC0 | (code >> 6)));
    out.push_back(char(0x80 | (code & 0x3F)));
  } else if (size == 3) {
    out.push_back(char(0xE0 | (code >> 12)));
    out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(char(0x80 | (code & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (code >> 18)));
    out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(char(0x80 | (code & 0x3F)));
  }
  return units;
}

}  // namespace

sLONG TokenTextEncoding::Encode(const VString& text, sLONG from, sLONG maxBytes, std::string& out,
                                sLONG maxUnits) const {
  out.clear();
  const UniChar* units = text.GetCPointer();
  sLONG end = text.GetLength();
  if (maxUnits >= 0 && from + maxUnits < end) {
    end = from + maxUnits;
    if (end > from && IsHighSurrogate(units[end - 1]) && IsLowSurrogate(units[end])) --end;
  }
  if (from >= end || maxBytes <= 0) return 0;
  if (fUTF8) {
    sLONG at = from;
    while (at < end) {
      const sLONG taken = AppendUTF8Char(units, end, at, maxBytes - sLONG(out.size()), out);
      if (taken == 0) break;
      at += taken;
    }
    return at - from;
  }
  VFromUnicodeConverter* converter = LegacyConverter();
  if (!converter) return 0;
  out.resize(size_t(maxBytes));
  VIndex consumed = 0;
  VSize produced = 0;
  if (!converter->Convert(units + from, end - from, &consumed, out.data(), out.size(), &produced)) {
    out.clear();
    return 0;
  }
  out.resize(produced);
  return sLONG(consumed);
}

std::string TokenTextEncoding::Counted(const VString& text, sLONG maxUnits, sLONG maxBytes) const {
  std::string bytes;
  Encode(text, 0, maxBytes > 255 ? 255 : maxBytes, bytes, maxUnits);
  return std::string(1, char(uint8_t(bytes.size()))) + bytes;
}

void TokenTextEncoding::Decode(const uint8_t* bytes, sLONG count, VString& out) const {
  out.Clear();
  if (count <= 0) return;
  if (fUTF8) {
    out.FromUTF8(std::string_view(reinterpret_cast<const char*>(bytes), size_t(count)));
    return;
  }
  MacStringToVString(bytes, count, out);
}

bool TokenTextEncoding::FitsLegacySet(const VString& text) {
  const UniChar* units = text.GetCPointer();
  bool ascii = true;
  for (sLONG i = 0; i < text.GetLength() && ascii; ++i) ascii = units[i] < 0x80;
  if (ascii) return true;
  // Characters the set lacks come back as substitutes.
  std::string bytes;
  VStringToMacBytes(text, bytes);
  VString back;
  return MacStringToVString(bytes.data(), sLONG(bytes.size()), back) && back == text;
}
