#include "platform/fundus/VURLText.h"

#include <string>

namespace nexa {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string DecodeURLBytes(std::string_view in, bool plusIsBlank) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const int high = in[i] == '%' && i + 2 < in.size() ? HexDigit(in[i + 1]) : -1;
    const int low = high >= 0 ? HexDigit(in[i + 2]) : -1;
    if (low >= 0) {
      out += char(high * 16 + low);
      i += 2;
    } else {
      out += plusIsBlank && in[i] == '+' ? ' ' : in[i];
    }
  }
  return out;
}

VString DecodeURLText(const VString& text) {
  VString decoded;
  decoded.FromUTF8(DecodeURLBytes(text.ToUTF8(), false));
  return decoded;
}

}  // namespace nexa
