#include "plugins/chart/document/ChartTexts.h"

#include "platform/vuzorere/quickdraw/QDCairo.h"

#include <algorithm>
#include <vector>

namespace qzchart {

namespace {

// The code point at `at` and its length in bytes; 0 bytes when the sequence is not UTF-8.
uint32_t DecodeTextPoint(const std::string& s, size_t at, size_t& length) {
  const auto b = [&](size_t k) { return uint8_t(s[at + k]); };
  const uint8_t first = b(0);
  length = 0;
  size_t n;
  uint32_t c;
  if (first < 0x80) return length = 1, first;
  if (first >= 0xC2 && first <= 0xDF) n = 2, c = first & 0x1F;
  else if (first >= 0xE0 && first <= 0xEF) n = 3, c = first & 0x0F;
  else if (first >= 0xF0 && first <= 0xF4) n = 4, c = first & 0x07;
  else return 0;
  if (at + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    c = c << 6 | (b(k) & 0x3F);
  }
  // Overlong forms, surrogates and points past U+10FFFF are no text.
  if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  length = n;
  return c;
}

void AppendTextPoint(std::string& s, uint32_t c) {
  if (c < 0x80) {
    s += char(c);
  } else if (c < 0x800) {
    s += char(0xC0 | c >> 6);
    s += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += char(0xE0 | c >> 12);
    s += char(0x80 | (c >> 6 & 0x3F));
    s += char(0x80 | (c & 0x3F));
  } else {
    s += char(0xF0 | c >> 18);
    s += char(0x80 | (c >> 12 & 0x3F));
    s += char(0x80 | (c >> 6 & 0x3F));
    s += char(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string MacRomanOfText(const std::string& utf8, bool* exact) {
  std::string mac = vuzorere::UTF8ToMacRoman(utf8);
  if (exact) *exact = TextOfMacRoman(mac) == utf8;
  return mac;
}

std::string TextOfMacRoman(const uint8_t* bytes, size_t length) { return vuzorere::MacRomanToUTF8(bytes, length); }

std::string CutText(const std::string& utf8, size_t characters) {
  size_t at = 0;
  for (size_t n = 0; at < utf8.size() && n < characters; ++n) {
    size_t length = 0;
    DecodeTextPoint(utf8, at, length);
    at += length ? length : 1;
  }
  return utf8.substr(0, std::min(at, utf8.size()));
}

bool IsValidText(const std::string& utf8) {
  for (size_t at = 0; at < utf8.size();) {
    size_t length = 0;
    DecodeTextPoint(utf8, at, length);
    if (!length) return false;
    at += length;
  }
  return true;
}

std::string TextOfUTF16(const uint16_t* units, size_t length) {
  std::string s;
  for (size_t i = 0; units && i < length; ++i) {
    uint32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    else if (c >= 0xD800 && c <= 0xDFFF)
      c = 0xFFFD;
    AppendTextPoint(s, c);
  }
  return s;
}

std::u16string UTF16OfText(const std::string& utf8) {
  std::u16string out;
  for (size_t at = 0; at < utf8.size();) {
    size_t length = 0;
    uint32_t c = DecodeTextPoint(utf8, at, length);
    if (!length) c = 0xFFFD, length = 1;
    at += length;
    if (c >= 0x10000) {
      out += char16_t(0xD800 + ((c - 0x10000) >> 10));
      out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += char16_t(c);
    }
  }
  return out;
}

Block TextBlock(const std::string& utf8) {
  if (utf8.empty()) return Block{};
  bool exact = true;
  const std::string mac = MacRomanOfText(utf8, &exact);
  Block b = Block::Of(Bytes(mac.begin(), mac.end()));
  if (!exact) b.unicode = utf8;
  return b;
}

void ReplaceBlockText(Block& b, size_t from, size_t to, const std::string& macRoman) {
  to = std::min(to, b.bytes.size());
  from = std::min(from, to);
  std::string unicode;
  if (!b.unicode.empty()) {
    // The byte offset of each character: the Unicode form follows the bytes only when it has as
    // many characters as they have bytes.
    std::vector<size_t> starts;
    for (size_t at = 0; at < b.unicode.size();) {
      size_t length = 0;
      DecodeTextPoint(b.unicode, at, length);
      starts.push_back(at);
      at += length ? length : 1;
    }
    starts.push_back(b.unicode.size());
    if (starts.size() == b.bytes.size() + 1)
      unicode = b.unicode.substr(0, starts[from]) + TextOfMacRoman(macRoman) + b.unicode.substr(starts[to]);
  }
  b.bytes.erase(b.bytes.begin() + long(from), b.bytes.begin() + long(to));
  b.bytes.insert(b.bytes.begin() + long(from), macRoman.begin(), macRoman.end());
  b.present = true;
  b.unicode = !unicode.empty() && unicode != TextOfMacRoman(b.bytes.data(), b.bytes.size()) ? unicode : std::string();
}

std::string BlockText(const Block& b) {
  if (!b.present) return {};
  if (!b.unicode.empty()) return b.unicode;
  return TextOfMacRoman(b.bytes.data(), b.bytes.size());
}

}  // namespace qzchart
