#include "runtime/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VIntlMgr.h"
#include "runtime/LocalizedTexts.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;
using nexa::uLONG;
using nexa::UniChar;
using nexa::VString;

namespace {

UniChar sDecimalSeparator = u'.';
UniChar sThousandsSeparator = u',';

constexpr UniChar kMinusSign = 0x2212;
constexpr char kHexDigits[] = "0123456789ABCDEF";
// Exponents are read up to this size; beyond it every result is already 0 or infinite.
constexpr sLONG8 kExponentCeiling = 100000;

bool IsNumberTextDigit(UniChar c) { return c >= u'0' && c <= u'9'; }
bool IsMinus(UniChar c) { return c == u'-' || c == kMinusSign; }
bool IsSign(UniChar c) { return c == u'+' || IsMinus(c); }

void SetPString(const std::string& ascii, uint8_t* out) {
  size_t n = ascii.size() > 255 ? 255 : ascii.size();
  out[0] = uint8_t(n);
  std::memcpy(out + 1, ascii.data(), n);
}

void WriteHex(uLONG value, int digits, char* out) {
  for (int i = digits - 1; i >= 0; --i, value >>= 4) out[i] = kHexDigits[value & 0xF];
  out[digits] = 0;
}

// The parts of a number found in a text.
struct DecimalParts {
  bool negative = false;
  std::string integerDigits;
  std::string fractionDigits;
  sLONG8 exponent = 0;
};

double PartsToDouble(const DecimalParts& d) {
  std::string fraction = d.fractionDigits;
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  std::string significant = d.integerDigits + fraction;
  size_t firstNonZero = significant.find_first_not_of('0');
  if (firstNonZero == std::string::npos) return d.negative ? -0.0 : 0.0;
  significant.erase(0, firstNonZero);

  double result;
  sLONG8 power = d.exponent - sLONG8(fraction.size());
  if (significant.size() <= 15 && power >= 0 && sLONG8(significant.size()) + power <= 15) {
    // Exact: an integer below 10^15.
    uint64_t mantissa = 0;
    for (char c : significant) mantissa = mantissa * 10 + uint64_t(c - '0');
    for (sLONG8 i = 0; i < power; ++i) mantissa *= 10;
    result = double(mantissa);
  } else {
    std::string text = (d.integerDigits.empty() ? std::string("0") : d.integerDigits) + "." + d.fractionDigits +
                       "e" + std::to_string(d.exponent);
    auto r = std::from_chars(text.data(), text.data() + text.size(), result);
    if (r.ec == std::errc::result_out_of_range) {
      // Beyond the doubles: infinite when the first significant digit stands above the units.
      size_t first = d.integerDigits.find_first_not_of('0');
      sLONG8 magnitude = first != std::string::npos
                             ? sLONG8(d.integerDigits.size() - first) + d.exponent
                             : d.exponent - sLONG8(d.fractionDigits.find_first_not_of('0'));
      result = magnitude > 0 ? HUGE_VAL : 0.0;
    } else if (r.ec != std::errc()) {
      result = 0.0;
    }
  }
  return d.negative ? -result : result;
}

}  // namespace

void InitSystemNumberSeparators(const VString& decimalSeparator, const VString& thousandsSeparator) {
  if (!decimalSeparator.IsEmpty()) sDecimalSeparator = decimalSeparator[0];
  if (!thousandsSeparator.IsEmpty()) sThousandsSeparator = thousandsSeparator[0];
}

void InitSystemNumberSeparatorsFromSettings() {
  VString decimal, thousands;
  nexa::VIntlMgr* intl = nexa::VIntlMgr::GetDefaultMgr();
  intl->GetDecimalSeparator(decimal);
  intl->GetThousandsSeparator(thousands);
  InitSystemNumberSeparators(decimal, thousands);
}

UniChar GetSystemDecimalSeparator() { return sDecimalSeparator; }
UniChar GetSystemThousandsSeparator() { return sThousandsSeparator; }

// --- integers ----------------------------------------------------------------------------

sLONG PStringToLong(const uint8_t* pstring) {
  uint32_t value = 0;  // wraps rather than overflowing
  bool negative = false;
  for (int i = 1; i <= pstring[0]; ++i) {
    uint8_t c = pstring[i];
    if (c >= '0' && c <= '9')
      value = value * 10 + uint32_t(c - '0');
    else if (c == '-')
      negative = !negative;
  }
  return sLONG(negative ? 0u - value : value);
}

void LongToPString(sLONG value, uint8_t* out) { SetPString(std::to_string(value), out); }

void LongToHexPString(uLONG value, uint8_t* out, bool pad) {
  char digits[9];
  WriteHex(value, 8, digits);
  std::string text(digits);
  if (pad) {
    text.erase(0, value <= 0xFFFF ? 4 : 0);
    text.insert(0, "0x");
  } else {
    size_t first = text.find_first_not_of('0');
    text.erase(0, first == std::string::npos ? 7 : first);
  }
  SetPString(text, out);
}

uLONG PStringHexToLong(const uint8_t* pstring) {
  uLONG value = 0;
  for (int i = 1; i <= pstring[0]; ++i) {
    uint8_t c = pstring[i];
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit >= 0) value = (value << 4) | uLONG(digit);
  }
  return value;
}

void ByteToHex(uint8_t value, char* out) { WriteHex(value, 2, out); }
void WordToHex(nexa::uWORD value, char* out) { WriteHex(value, 4, out); }
void LongToHex(uLONG value, char* out) { WriteHex(value, 8, out); }

// --- reals -------------------------------------------------------------------------------

double ParseRealString(const VString& text, UniChar separator) {
  if (separator == 0) separator = sDecimalSeparator;
  const UniChar* p = text.GetCPointer();
  sLONG n = text.GetLength();
  auto startsFraction = [&](sLONG k) { return p[k] == separator && k + 1 < n && IsNumberTextDigit(p[k + 1]); };
  auto startsExponent = [&](sLONG k) {
    return (p[k] == u'E' || p[k] == u'e') && k + 1 < n && (IsNumberTextDigit(p[k + 1]) || IsSign(p[k + 1]));
  };

  DecimalParts d;
  sLONG i = 0;
  for (; i < n; ++i) {
    if (IsNumberTextDigit(p[i]) || startsFraction(i)) break;
    if (p[i] == u'+') {
      ++i;
      break;
    }
    if (IsMinus(p[i])) {
      d.negative = true;
      ++i;
      break;
    }
  }

  enum { kInteger, kFraction, kExponent, kDone } part = kInteger;
  for (; i < n && part == kInteger; ++i) {
    if (IsNumberTextDigit(p[i]))
      d.integerDigits.push_back(char(p[i]));
    else if (startsFraction(i))
      part = kFraction;
    else if (IsMinus(p[i]))
      part = kDone;
    else if (startsExponent(i))
      part = kExponent;
  }
  for (; i < n && part == kFraction; ++i) {
    if (IsNumberTextDigit(p[i]))
      d.fractionDigits.push_back(char(p[i]));
    else if (startsExponent(i))
      part = kExponent;
    else if (IsMinus(p[i]))  // as in the integer part: "1.5-3" is 1.5
      part = kDone;
  }
  if (part == kExponent) {
    bool negativeExponent = false;
    if (i < n && IsSign(p[i])) negativeExponent = p[i++] != u'+';
    for (; i < n; ++i)
      if (IsNumberTextDigit(p[i]) && d.exponent < kExponentCeiling) d.exponent = d.exponent * 10 + (p[i] - u'0');
    if (negativeExponent) d.exponent = -d.exponent;
  }
  return PartsToDouble(d);
}

void ParseRealPString(const uint8_t* pstring, double* out, bool usePeriod) {
  VString text;
  MacStringToVString(pstring + 1, pstring[0], text);
  *out = ParseRealString(text, usePeriod ? u'.' : 0);
}

void FormatRealNumber(UniChar separator, double value, VString& out) {
  out.Clear();
  if (std::isnan(value)) return;
  if (std::isinf(value)) {
    out = value < 0 ? "-INF" : "INF";
    return;
  }
  if (separator == 0) separator = sDecimalSeparator;
  double magnitude = std::fabs(value);
  if (magnitude >= 1 || magnitude < 1e-16) {
    // The digits of "%.15g", as the formatter makes them, in place: a formatted VString searched
    // for its point cost more than the digits.
    char digits[48];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 15);
    const sLONG length = end.ec == std::errc() ? sLONG(end.ptr - digits) : 0;
    UniChar chars[48];
    for (sLONG i = 0; i < length; ++i) chars[i] = digits[i] == '.' ? separator : UniChar(uint8_t(digits[i]));
    out.AppendUniChars(chars, length);
    return;
  }
  // Plain decimals: 15 significant digits after the leading zeros.
  int places = int(std::fabs(std::log10(magnitude))) + 15;
  long double limit = std::pow(10.0L, places);
  long double scaled = std::floor((long double)magnitude * limit + 0.5L);
  if (value < 0) out.AppendUniChar(u'-');
  if (scaled >= limit) {
    out.AppendUniChar(u'1');
    return;
  }
  std::string digits = std::to_string(uint64_t(scaled));
  digits.insert(0, size_t(places) - digits.size(), '0');
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  out.AppendUniChar(u'0').AppendUniChar(separator).AppendCString(digits.c_str());
}

void RealToString(double value, VString& out, bool usePeriod) {
  if (value >= -2147483648.0 && value <= 2147483647.0 && value == double(sLONG(value))) {
    out.Clear();
    out.AppendLong(sLONG(value));
    return;
  }
  FormatRealNumber(usePeriod ? u'.' : sDecimalSeparator, value, out);
}

void RealToPString(double value, uint8_t* out81, bool usePeriod) {
  VString text;
  RealToString(value, text, usePeriod);
  VStringToMacString(text, out81, 81);
}

// --- booleans ----------------------------------------------------------------------------

void BooleanToPString(bool value, uint8_t* out81) {
  VString word;
  GetCommandNameString(value ? kTrueCommandName : kFalseCommandName, word);
  VStringToMacString(word, out81, 81);
}

bool IsTrueWord(const VString& text) {
  VString word;
  GetCommandNameString(kTrueCommandName, word);
  return text.EqualToString(word, false);
}

void ParseBooleanPString(const uint8_t* pstring, sWORD* out) {
  VString text;
  MacStringToVString(pstring + 1, pstring[0], text);
  *out = IsTrueWord(text) ? 1 : 0;
}

// --- arithmetic --------------------------------------------------------------------------

double IntegerPower(double x, sLONG n) {
  uint64_t m = n < 0 ? uint64_t(-sLONG8(n)) : uint64_t(n);
  double result = 1.0;
  for (double base = x; m; m >>= 1, base *= base)
    if (m & 1) result *= base;
  return n < 0 ? 1.0 / result : result;
}

double MaxIgnoringNaN(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return a > b ? a : b;
}

double MinIgnoringNaN(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return a < b ? a : b;
}
