// VString formatting, splitting and conversion to other forms. Nothing here depends on a
// locale: numbers always use '.' and ASCII digits.
#include "platform/fundus/UTF8Cut.h"
#include "platform/fundus/VString.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "platform/fundus/VTextConverters.h"

namespace nexa {

namespace {

// --- printf ----------------------------------------------------------------------------------

struct FormatSpec {
  bool left = false, plus = false, space = false, zero = false, alternate = false;
  sLONG width = 0;
  sLONG precision = -1;  // none
  char conversion = 0;
};

constexpr sLONG kMaxWidth = 1 << 16;
constexpr sLONG kMaxPrecision = 500;

// Appends sign/prefix and body padded to the width: zeros go between them, blanks outside.
void AppendPadded(VString& out, const FormatSpec& spec, std::string_view prefix, const VString& body, bool zeroPad) {
  sLONG length = sLONG(prefix.size()) + body.GetLength();
  sLONG pad = spec.width > length ? spec.width - length : 0;
  if (!spec.left && !zeroPad)
    for (sLONG i = 0; i < pad; ++i) out.AppendUniChar(u' ');
  out.AppendCString(std::string(prefix).c_str());
  if (!spec.left && zeroPad)
    for (sLONG i = 0; i < pad; ++i) out.AppendUniChar(u'0');
  out.AppendString(body);
  if (spec.left)
    for (sLONG i = 0; i < pad; ++i) out.AppendUniChar(u' ');
}

void AppendInteger(VString& out, const FormatSpec& spec, uLONG8 magnitude, bool negative) {
  char c = spec.conversion;
  int base = (c == 'x' || c == 'X') ? 16 : (c == 'o' ? 8 : 10);
  bool upper = c == 'X';
  char digits[72];
  auto r = std::to_chars(digits, digits + sizeof digits, magnitude, base);
  std::string body(digits, r.ptr);
  if (upper) std::transform(body.begin(), body.end(), body.begin(), [](char c) { return char(std::toupper(c)); });
  if (spec.precision >= 0) {
    if (spec.precision == 0 && magnitude == 0) body.clear();
    if (sLONG(body.size()) < spec.precision) body.insert(0, size_t(spec.precision) - body.size(), '0');
  }
  std::string prefix;
  if (negative)
    prefix = "-";
  else if (spec.plus && base == 10)
    prefix = "+";
  else if (spec.space && base == 10)
    prefix = " ";
  if (spec.alternate && magnitude != 0 && base == 16) prefix += upper ? "0X" : "0x";
  if (spec.alternate && base == 8 && (body.empty() || body[0] != '0')) body.insert(0, "0");
  AppendPadded(out, spec, prefix, VString(body.c_str()), spec.zero && spec.precision < 0);
}

void AppendRealNumber(VString& out, const FormatSpec& spec, Real value) {
  char buffer[1024];
  sLONG precision = spec.precision < 0 ? 6 : std::min(spec.precision, kMaxPrecision);
  std::chars_format format = std::chars_format::general;
  char c = spec.conversion;
  if (c == 'f' || c == 'F') format = std::chars_format::fixed;
  if (c == 'e' || c == 'E') format = std::chars_format::scientific;
  if ((c == 'g' || c == 'G') && precision == 0) precision = 1;
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
  std::string text = r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string("?");
  if (c == 'F' || c == 'E' || c == 'G')
    std::transform(text.begin(), text.end(), text.begin(), [](char ch) { return char(std::toupper(ch)); });
  std::string prefix;
  if (!text.empty() && text[0] == '-') {
    prefix = "-";
    text.erase(0, 1);
  } else if (spec.plus) {
    prefix = "+";
  } else if (spec.space) {
    prefix = " ";
  }
  bool finite = value == value && value - value == 0;
  AppendPadded(out, spec, prefix, VString(text.c_str()), spec.zero && finite);
}

void AppendText(VString& out, const FormatSpec& spec, const VPrintfArg& arg) {
  VString text;
  switch (arg.fKind) {
    case VPrintfArg::kUTF8:
      text = arg.fUTF8 ? arg.fUTF8 : "(null)";
      break;
    case VPrintfArg::kUTF16:
      if (arg.fUTF16)
        text.FromUniCString(arg.fUTF16);
      else
        text = "(null)";
      break;
    case VPrintfArg::kString:
      text = *arg.fString;
      break;
    case VPrintfArg::kChar:
      text.AppendUniChar(arg.fChar);
      break;
    case VPrintfArg::kSigned:
      text.AppendLong8(arg.fSigned);
      break;
    case VPrintfArg::kUnsigned:
      text.AppendCString(std::to_string(arg.fUnsigned).c_str());
      break;
    case VPrintfArg::kReal:
      text.AppendReal(arg.fReal);
      break;
  }
  if (spec.precision >= 0 && text.GetLength() > spec.precision) {
    sLONG keep = spec.precision;
    if (keep > 0 && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;  // not half a pair
    text.Truncate(keep);
  }
  AppendPadded(out, spec, "", text, false);
}

void AppendCodePoint(VString& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x10000) {
    out.AppendUniChar(UniChar(cp));
  } else {
    out.AppendUniChar(UniChar(0xD800 + ((cp - 0x10000) >> 10)));
    out.AppendUniChar(UniChar(0xDC00 + ((cp - 0x10000) & 0x3FF)));
  }
}

void AppendArgument(VString& out, const FormatSpec& spec, const VPrintfArg* arg) {
  if (!arg) return;  // more conversions than arguments: nothing
  char c = spec.conversion;
  bool isText =
      arg->fKind == VPrintfArg::kUTF8 || arg->fKind == VPrintfArg::kUTF16 || arg->fKind == VPrintfArg::kString;
  if (c == 's' || c == 'S' || isText) {
    AppendText(out, spec, *arg);
    return;
  }
  if (c == 'c') {
    VString one;
    uLONG8 code = arg->fKind == VPrintfArg::kChar       ? arg->fChar
                  : arg->fKind == VPrintfArg::kReal     ? uLONG8(0xFFFD)
                  : arg->fKind == VPrintfArg::kUnsigned ? arg->fUnsigned
                                                        : uLONG8(arg->fSigned);
    AppendCodePoint(one, code > 0x10FFFF ? 0xFFFD : char32_t(code));
    AppendPadded(out, spec, "", one, false);
    return;
  }
  bool real = c == 'f' || c == 'F' || c == 'e' || c == 'E' || c == 'g' || c == 'G';
  if (real) {
    Real v = arg->fKind == VPrintfArg::kReal       ? arg->fReal
             : arg->fKind == VPrintfArg::kUnsigned ? Real(arg->fUnsigned)
             : arg->fKind == VPrintfArg::kChar     ? Real(arg->fChar)
                                                   : Real(arg->fSigned);
    AppendRealNumber(out, spec, v);
    return;
  }
  if (arg->fKind == VPrintfArg::kReal) {
    // An integer conversion of a real prints the real as it is.
    FormatSpec general = spec;
    general.conversion = 'g';
    general.precision = 17;
    AppendRealNumber(out, general, arg->fReal);
    return;
  }
  bool isSigned = c == 'd' || c == 'i';
  if (arg->fKind == VPrintfArg::kSigned && arg->fSigned < 0) {
    if (isSigned) {
      AppendInteger(out, spec, uLONG8(0) - uLONG8(arg->fSigned), true);
    } else {
      // As C does: the two's complement in the argument's own width.
      uLONG8 mask = arg->fSize >= 8 ? ~uLONG8(0) : ((uLONG8(1) << (arg->fSize * 8)) - 1);
      AppendInteger(out, spec, uLONG8(arg->fSigned) & mask, false);
    }
    return;
  }
  uLONG8 magnitude = arg->fKind == VPrintfArg::kChar       ? arg->fChar
                     : arg->fKind == VPrintfArg::kUnsigned ? arg->fUnsigned
                                                           : uLONG8(arg->fSigned);
  AppendInteger(out, spec, magnitude, false);
}

// --- base64 ------------------------------------------------------------------------------

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(UniChar c) {
  if (c >= u'A' && c <= u'Z') return c - u'A';
  if (c >= u'a' && c <= u'z') return c - u'a' + 26;
  if (c >= u'0' && c <= u'9') return c - u'0' + 52;
  if (c == u'+') return 62;
  if (c == u'/') return 63;
  return -1;
}

bool IsBlank(UniChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

int HexValue(UniChar c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

VString& VString::AppendPrintfArgs(const char* format, std::initializer_list<VPrintfArg> args) {
  if (!format) return *this;
  const VPrintfArg* next = args.begin();
  auto take = [&]() -> const VPrintfArg* { return next != args.end() ? next++ : nullptr; };
  auto takeInt = [&](sLONG fallback) -> sLONG {
    const VPrintfArg* a = take();
    if (!a) return fallback;
    if (a->fKind == VPrintfArg::kSigned) return sLONG(std::clamp<sLONG8>(a->fSigned, -kMaxWidth, kMaxWidth));
    if (a->fKind == VPrintfArg::kUnsigned) return sLONG(std::min<uLONG8>(a->fUnsigned, kMaxWidth));
    return fallback;
  };
  const char* literal = format;
  const char* p = format;
  auto flushLiteral = [&](const char* end) {
    if (end > literal) AppendCString(std::string(literal, end).c_str());
  };
  while (*p) {
    if (*p != '%') {
      ++p;
      continue;
    }
    flushLiteral(p);
    literal = p;
    ++p;
    if (*p == '%') {
      AppendUniChar(u'%');
      literal = ++p;
      continue;
    }
    FormatSpec spec;
    for (;; ++p) {
      if (*p == '-')
        spec.left = true;
      else if (*p == '+')
        spec.plus = true;
      else if (*p == ' ')
        spec.space = true;
      else if (*p == '0')
        spec.zero = true;
      else if (*p == '#')
        spec.alternate = true;
      else
        break;
    }
    if (*p == '*') {
      spec.width = takeInt(0);
      if (spec.width < 0) {
        spec.left = true;
        spec.width = -spec.width;
      }
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') spec.width = std::min(spec.width * 10 + (*p++ - '0'), kMaxWidth);
    }
    if (*p == '.') {
      ++p;
      spec.precision = 0;
      if (*p == '*') {
        spec.precision = takeInt(-1);
        ++p;
      } else {
        while (*p >= '0' && *p <= '9') spec.precision = std::min(spec.precision * 10 + (*p++ - '0'), kMaxWidth);
      }
    }
    while (*p && std::strchr("hlLqjzt", *p)) ++p;
    if (!*p) {  // a format ending inside a conversion: the rest is dropped
      literal = p;
      break;
    }
    spec.conversion = *p++;
    if (std::strchr("diuxXocsSfFeEgG", spec.conversion)) AppendArgument(*this, spec, take());
    literal = p;
  }
  flushLiteral(p);
  return *this;
}

VString& VString::Format(const IFormatValues& values) {
  std::u16string_view text = View();
  VString out;
  size_t done = 0;
  for (size_t open = text.find(u'{'); open != std::u16string_view::npos; open = text.find(u'{', open + 1)) {
    size_t close = text.find(u'}', open + 1);
    if (close == std::u16string_view::npos) break;
    std::u16string_view name = text.substr(open + 1, close - open - 1);
    if (name.empty() || name.find(u'{') != std::u16string_view::npos) continue;
    VString value;
    if (!values.GetFormatValue(VString(name), value)) continue;
    out.AppendUniChars(text.data() + done, sLONG(open - done));
    out.AppendString(value);
    done = close + 1;
    open = close;
  }
  if (done == 0) return *this;
  out.AppendUniChars(text.data() + done, sLONG(text.size() - done));
  *this = std::move(out);
  return *this;
}

// --- splitting and trimming ---------------------------------------------------------------

bool VString::GetSubStrings(UniChar divider, std::vector<VString>& outParts, bool keepEmptyParts,
                            bool trimSpaces) const {
  outParts.clear();
  std::u16string_view text = View();
  size_t start = 0;
  for (;;) {
    size_t end = text.find(divider, start);
    if (end == std::u16string_view::npos) end = text.size();
    VString part(text.substr(start, end - start));
    if (trimSpaces) part.RemoveWhiteSpaces();
    if (keepEmptyParts || !part.IsEmpty()) outParts.push_back(std::move(part));
    if (end == text.size()) break;
    start = end + 1;
  }
  if (IsEmpty()) outParts.clear();
  return !outParts.empty();
}

VString& VString::RemoveWhiteSpaces(bool leading, bool trailing) {
  sLONG first = 0, last = fLength;
  if (leading)
    while (first < last && u_isUWhiteSpace(fBuffer[first])) ++first;
  if (trailing)
    while (last > first && u_isUWhiteSpace(fBuffer[last - 1])) --last;
  if (first > 0 || last < fLength) SubString(first + 1, last - first);
  return *this;
}

void VString::ConvertCarriageReturns(ECarriageReturnMode mode) {
  if (mode == eCRM_NONE || IsEmpty()) return;
  std::u16string_view text = View();
  if (text.find_first_of(u"\r\n") == std::u16string_view::npos) return;
  std::u16string_view ending = mode == eCRM_CRLF ? u"\r\n" : (mode == eCRM_CR ? u"\r" : u"\n");
  std::u16string out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    UniChar c = text[i];
    if (c == u'\r') {
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out += ending;
    } else if (c == u'\n') {
      out += ending;
    } else {
      out.push_back(c);
    }
  }
  FromBlock(out.data(), sLONG(out.size()));
}

// --- numbers and codes -----------------------------------------------------------------------

VString& VString::FromHexLong(uLONG value, bool withPrefix) { return FromHexLong8(value, withPrefix); }

VString& VString::FromHexLong8(uLONG8 value, bool withPrefix) {
  Clear();
  return AppendPrintf(withPrefix ? "0x%llX" : "%llX", value);
}

sLONG8 VString::GetHexLong() const {
  std::u16string_view text = View();
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X'))
    i += 2;
  else if (i < text.size() && text[i] == u'$')
    ++i;
  uLONG8 value = 0;
  for (; i < text.size() && HexValue(text[i]) >= 0; ++i) value = (value << 4) | uLONG8(HexValue(text[i]));
  return sLONG8(value);
}

VString& VString::FromOsType(OsType code) {
  Clear();
  for (int shift = 24; shift >= 0; shift -= 8) AppendUniChar(UniChar((code >> shift) & 0xFF));
  return *this;
}

OsType VString::GetOsType() const {
  OsType code = 0;
  for (sLONG i = 0; i < 4; ++i) {
    UniChar c = i < fLength ? fBuffer[i] : u' ';
    code = (code << 8) | (c > 0xFF ? uLONG('?') : uLONG(c));
  }
  return code;
}

// --- character sets, C strings, base64, XML ----------------------------------------------

VString& VString::FromBlock(const void* bytes, VSize size, CharSet charSet) {
  VTextConverters::Get()->ConvertToVString(bytes, size, charSet, *this);
  return *this;
}

bool VString::ToBlock(CharSet charSet, std::vector<char>& outBytes) const {
  return VTextConverters::Get()->ConvertFromVString(*this, charSet, outBytes);
}

void VString::ToCString(char* buffer, VSize capacity) const {
  if (!buffer || capacity == 0) return;
  std::string utf8 = ToUTF8();
  const size_t n = UTF8CutLength(utf8, capacity - 1);
  std::memcpy(buffer, utf8.data(), n);
  buffer[n] = 0;
}

size_t UTF8CutLength(std::string_view utf8, size_t maxBytes) {
  if (utf8.size() <= maxBytes) return utf8.size();
  size_t n = maxBytes;
  while (n > 0 && (uBYTE(utf8[n]) & 0xC0) == 0x80) --n;
  return n;
}

VString& VString::EncodeBase64(const void* bytes, VSize size) {
  Clear();
  if (!bytes) return *this;
  const auto* b = static_cast<const uBYTE*>(bytes);
  std::u16string out;
  out.reserve((size + 2) / 3 * 4);
  for (VSize i = 0; i < size; i += 3) {
    uLONG group = uLONG(b[i]) << 16;
    if (i + 1 < size) group |= uLONG(b[i + 1]) << 8;
    if (i + 2 < size) group |= b[i + 2];
    out.push_back(UniChar(kBase64[(group >> 18) & 63]));
    out.push_back(UniChar(kBase64[(group >> 12) & 63]));
    out.push_back(i + 1 < size ? UniChar(kBase64[(group >> 6) & 63]) : u'=');
    out.push_back(i + 2 < size ? UniChar(kBase64[group & 63]) : u'=');
  }
  return FromBlock(out.data(), sLONG(out.size()));
}

bool VString::DecodeBase64(std::vector<char>& outBytes) const {
  outBytes.clear();
  uLONG group = 0;
  int count = 0, padding = 0;
  for (UniChar c : View()) {
    if (IsBlank(c)) continue;
    if (c == u'=') {
      ++padding;
      continue;
    }
    int v = Base64Value(c);
    if (v < 0 || padding) {  // a foreign character, or data after the padding
      outBytes.clear();
      return false;
    }
    group = (group << 6) | uLONG(v);
    if (++count == 4) {
      outBytes.push_back(char(group >> 16));
      outBytes.push_back(char(group >> 8));
      outBytes.push_back(char(group));
      group = 0;
      count = 0;
    }
  }
  if (count == 1 || padding > 2) {
    outBytes.clear();
    return false;
  }
  if (count == 2) outBytes.push_back(char(group >> 4));
  if (count == 3) {
    outBytes.push_back(char(group >> 10));
    outBytes.push_back(char(group >> 2));
  }
  return true;
}

bool VString::DecodeBase64(CharSet charSet) {
  std::vector<char> bytes;
  if (!DecodeBase64(bytes)) return false;
  return VTextConverters::Get()->ConvertToVString(bytes.data(), bytes.size(), charSet, *this);
}

VString& VString::TranscodeToXML(bool escapeLineEndings) {
  std::u16string_view text = View();
  if (text.find_first_of(u"&<>\"'\r\n\t") == std::u16string_view::npos) return *this;
  struct Escape {
    UniChar c;
    const char16_t* text;
    bool lineEnding;
  };
  static const Escape kEscapes[] = {{u'&', u"&amp;", false},  {u'<', u"&lt;", false},    {u'>', u"&gt;", false},
                                    {u'"', u"&quot;", false}, {u'\'', u"&apos;", false}, {u'\r', u"&#xD;", true},
                                    {u'\n', u"&#xA;", true},  {u'\t', u"&#x9;", true}};
  std::u16string out;
  out.reserve(text.size() + 16);
  for (UniChar c : text) {
    const Escape* escape = nullptr;
    for (const Escape& e : kEscapes)
      if (e.c == c && (escapeLineEndings || !e.lineEnding)) escape = &e;
    if (escape)
      out += escape->text;
    else
      out.push_back(c);
  }
  FromBlock(out.data(), sLONG(out.size()));
  return *this;
}

}  // namespace nexa
