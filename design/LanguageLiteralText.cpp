#include "design/LanguageLiteralText.h"

#include <unicode/uchar.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/fundus/VIntlMgr.h"

using namespace nexa;

namespace {

UniChar gZeroDigit = u'0';
UniChar gAlternateZeroDigit = 0;

// The value of a digit of any script, -1 for other characters.
int DigitValue(UniChar c) { return u_charDigitValue(c); }

// Reads the numbers of a text: runs of digits separated by anything else. A number that does
// not fit 16 bits reads as -1.
int ReadNumbers(const VString& text, sLONG8* numbers, int wanted) {
  int found = 0;
  sLONG i = 0;
  const sLONG length = text.GetLength();
  while (found < wanted) {
    while (i < length && DigitValue(text[i]) < 0) ++i;
    if (i >= length) break;
    sLONG8 value = 0;
    for (; i < length && DigitValue(text[i]) >= 0; ++i)
      if (value <= 0xFFFFFFFFLL) value = value * 10 + DigitValue(text[i]);
    numbers[found++] = value;
  }
  return found;
}

// Positions of day, month and year in the system's order.
void DateOrder(int& day, int& month, int& year) {
  switch (VIntlMgr::GetCurrentMgr()->GetDateOrder()) {
    case DO_DAY_MONTH_YEAR: day = 0, month = 1, year = 2; break;
    case DO_YEAR_MONTH_DAY: year = 0, month = 1, day = 2; break;
    case DO_MONTH_YEAR_DAY: month = 0, year = 1, day = 2; break;
    case DO_DAY_YEAR_MONTH: day = 0, year = 1, month = 2; break;
    case DO_YEAR_DAY_MONTH: year = 0, day = 1, month = 2; break;
    default: month = 0, day = 1, year = 2; break;
  }
}

// The system's date separator when the date literal reader accepts it, else '/'.
UniChar DateSeparator() {
  VString separator;
  VIntlMgr::GetCurrentMgr()->GetDateSeparator(separator);
  const UniChar c = separator.IsEmpty() ? u'/' : separator[0];
  return (c == u' ' || c == u'-' || c == u'.' || c == u'/') ? c : u'/';
}

std::string ToASCII(const VString& text, UniChar separator) {
  std::string out;
  out.reserve(size_t(text.GetLength()));
  for (sLONG i = 0; i < text.GetLength(); ++i) {
    const UniChar c = text[i];
    out.push_back(c == separator ? '.' : c < 0x80 ? char(c) : '?');
  }
  return out;
}

VString FromASCII(const std::string& text, UniChar separator) {
  VString out;
  for (char c : text) out.AppendUniChar(c == '.' ? separator : UniChar(uint8_t(c)));
  return out;
}

// 15 significant digits: "%.15g" from 1 on and below 1e-16, plain decimals in between.
std::string FifteenDigits(double value) {
  char buffer[64];
  const double magnitude = std::fabs(value);
  if (magnitude >= 1.0 || magnitude < 1e-16) {
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
  }
  const int leadingZeros = int(-std::floor(std::log10(magnitude))) - 1;
  std::snprintf(buffer, sizeof buffer, "%.*f", leadingZeros + 15, magnitude);
  std::string text = buffer;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return (value < 0 ? "-" : "") + text;
}

}  // namespace

void SetLanguageZeroDigits(UniChar zero, UniChar alternate) {
  gZeroDigit = zero;
  gAlternateZeroDigit = alternate;
}

UniChar GetLanguageZeroDigit() { return gZeroDigit; }

UniChar GetLanguageAlternateZeroDigit() { return gAlternateZeroDigit; }

UniChar GetLanguageDecimalSeparator() {
  VString separator;
  VIntlMgr::GetCurrentMgr()->GetDecimalSeparator(separator);
  return separator.IsEmpty() ? u'.' : separator[0];
}

bool ParseDateLiteralText(const VString& text, DateRecord& out) {
  out = DateRecord{0, 0, 0};
  sLONG8 numbers[3];
  if (ReadNumbers(text, numbers, 3) < 3) return false;
  int day, month, year;
  DateOrder(day, month, year);
  sLONG8 y = numbers[year];
  if (y < 100 && (numbers[day] != 0 || numbers[month] != 0 || y != 0)) y += y < 30 ? 2000 : 1900;
  if (numbers[day] < 1 || numbers[month] < 1 || y < 0) return true;
  if (numbers[day] > 32767 || numbers[month] > 32767 || y > 32767) return true;
  out = DateRecord{sWORD(numbers[day]), sWORD(numbers[month]), sWORD(y)};
  return true;
}

void FormatDateLiteralText(const DateRecord& date, VString& out) {
  int day, month, year;
  DateOrder(day, month, year);
  VString parts[3];
  if (date.day == 0 || date.month == 0) {
    parts[day] = "00";
    parts[month] = "00";
    parts[year] = "0000";
  } else {
    parts[day] = VString::Printf("%02d", int(date.day));
    parts[month] = VString::Printf("%02d", int(date.month));
    parts[year] = VString::Printf("%d", int(date.year));
  }
  const UniChar separator = DateSeparator();
  out = parts[0];
  out.AppendUniChar(separator).AppendString(parts[1]).AppendUniChar(separator).AppendString(parts[2]);
}

bool ParseTimeLiteralText(const VString& text, sLONG& outSeconds) {
  sLONG8 numbers[3] = {0, 0, 0};
  ReadNumbers(text, numbers, 3);
  const sLONG8 total = (numbers[0] * 60 + numbers[1]) * 60 + numbers[2];
  if (total > std::numeric_limits<sLONG>::max()) {
    outSeconds = 0;
    return false;
  }
  outSeconds = sLONG(total);
  return numbers[1] < 60 && numbers[2] < 60;
}

void FormatTimeLiteralText(sLONG seconds, VString& out) {
  const sLONG8 magnitude = seconds < 0 ? -sLONG8(seconds) : sLONG8(seconds);
  out = VString::Printf("%02lld:%02lld:%02lld", magnitude / 3600, (magnitude / 60) % 60, magnitude % 60);
  if (seconds < 0) out.Insert(VString("-"), 1);
}

double ParseRealLiteralText(const VString& text, UniChar separator) {
  const std::string ascii = ToASCII(text, separator);
  double value = 0;
  const char* first = ascii.data();
  if (!ascii.empty() && ascii[0] == '+') ++first;
  const auto [end, error] = std::from_chars(first, ascii.data() + ascii.size(), value);
  (void)end;
  if (error == std::errc::result_out_of_range)
    value = ascii.find("e-") != std::string::npos || ascii.find("E-") != std::string::npos
                ? 0.0
                : std::numeric_limits<double>::infinity();
  return value;
}

void FormatRealLiteralText(double value, UniChar separator, VString& out) {
  if (std::isnan(value)) {
    out.Clear();
    return;
  }
  if (std::isinf(value)) {
    // The largest exponent the reader turns back into an infinity.
    out = value < 0 ? "-1e+999" : "1e+999";
    return;
  }
  if (value == std::trunc(value) && value >= -2147483648.0 && value <= 2147483647.0) {
    out = VString::Printf("%d", int(value));
    return;
  }
  std::string text = FifteenDigits(value);
  double back = 0;
  std::from_chars(text.data(), text.data() + text.size(), back);
  if (back != value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.assign(buffer, result.ptr);
  }
  out = FromASCII(text, separator);
}
