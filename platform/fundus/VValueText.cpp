#include "platform/fundus/VValueText.h"

#include "platform/fundus/VString.h"

namespace nexa::valuetext {

std::string TrimmedUTF8(const VString& text) {
  std::string s = text.ToUTF8();
  size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  size_t last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

bool ReadDigits(std::string_view text, size_t& pos, int count, sLONG& out) {
  if (pos + size_t(count) > text.size()) return false;
  sLONG v = 0;
  for (int i = 0; i < count; ++i) {
    char c = text[pos + size_t(i)];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  pos += size_t(count);
  out = v;
  return true;
}

void AppendPadded(std::string& out, sLONG8 value, int width) {
  if (value < 0) {
    out += '-';
    value = -value;
  }
  std::string digits = std::to_string(value);
  if (int(digits.size()) < width) out.append(size_t(width) - digits.size(), '0');
  out += digits;
}

std::string HexDigits(const uBYTE* bytes, size_t count, bool upperCase) {
  const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  out.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

}  // namespace nexa::valuetext
