#include "web/StStringBuffer.h"

#include <cstring>

StStringBuffer& StStringBuffer::AppendCString(const char* bytes, nexa::sLONG length) {
  if (bytes) fBytes.append(bytes, length < 0 ? std::strlen(bytes) : size_t(length));
  return *this;
}

StStringBuffer& StStringBuffer::AppendString(const nexa::VString& text) {
  fBytes += text.ToUTF8();
  return *this;
}

nexa::VString XMLEscaped(const nexa::VString& text) {
  const std::u16string_view units = text.View();
  if (units.find_first_of(u"&<>\"'\r") == std::u16string_view::npos) return text;
  std::u16string out;
  out.reserve(units.size() + 16);
  for (char16_t c : units) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      case u'\'': out += u"&apos;"; break;
      case u'\r': out += u"&#13;"; break;
      default: out.push_back(c);
    }
  }
  nexa::VString escaped;
  escaped.FromBlock(out.data(), nexa::sLONG(out.size()));
  return escaped;
}

char32_t FirstCharacterXMLCannotCarry(const nexa::VString& text) {
  const std::u16string_view units = text.View();
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t c = units[i];
    if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') return c;
    if (c == 0xFFFE || c == 0xFFFF) return c;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        ++i;
        continue;
      }
      return c;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) return c;
  }
  return 0;
}

StStringBuffer& StStringBuffer::AppendXMLEscaped(const nexa::VString& text) { return AppendString(XMLEscaped(text)); }

StStringBuffer& StStringBuffer::AppendLong(nexa::sLONG value) {
  fBytes += std::to_string(value);
  return *this;
}

StStringBuffer& StStringBuffer::AppendBuffer(const StStringBuffer& other) {
  fBytes += other.fBytes;
  return *this;
}

StStringBuffer& StStringBuffer::AppendBase64(const void* bytes, size_t length) {
  if (length == 0) return *this;
  nexa::VString encoded;
  return AppendString(encoded.EncodeBase64(bytes, nexa::VSize(length)));
}

StStringBuffer& StStringBuffer::AppendBytes(const void* bytes, size_t length) {
  if (bytes) fBytes.append(static_cast<const char*>(bytes), length);
  return *this;
}
