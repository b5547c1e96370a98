#include "design/LanguageLiteralText.h"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/fundus/VIntlMgr.h"
#include "runtime/NumberText.h"

using namespace nexa;

namespace {

UniChar gZeroDigit = u'0';
UniChar gAlternateZeroDigit = 0;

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

UniChar DateSeparator() {
  VString separator;
  VIntlMgr::GetCurrentMgr()->GetDateSeparator(separator);
  const UniChar c = separator.IsEmpty() ? u'/' : separator[0];
  return (c == u' ' || c == u'-' || c == u'.' || c == u'/') ? c : u'/';
}

}  // namespace

void SetLanguageZeroDigits(UniChar zero, UniChar alternate) {
  gZeroDigit = zero;
  gAlternateZeroDigit = alternate;
}

UniChar GetLanguageZeroDigit() { return gZeroDigit; }

UniChar GetLanguageAlternateZeroDigit() { return gAlternateZeroDigit; }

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

void FormatTimeLiteralText(sLONG seconds, VString& out) {
  const sLONG8 magnitude = seconds < 0 ? -sLONG8(seconds) : sLONG8(seconds);
  out = VString::Printf("%02lld:%02lld:%02lld", magnitude / 3600, (magnitude / 60) % 60, magnitude % 60);
  if (seconds < 0) out.Insert(VString("-"), 1);
}

void FormatRealLiteralText(double value, UniChar separator, VString& out) {
  if (std::isinf(value)) {
    out = value < 0 ? "-1e+999" : "1e+999";
    return;
  }
  RealToString(value, out, separator == u'.');
  if (std::isnan(value) || ParseRealString(out, separator) == value) return;
  // Fifteen digits were not enough.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.Clear();
  for (const char* c = buffer; c < result.ptr; ++c) out.AppendUniChar(*c == '.' ? separator : UniChar(*c));
}
