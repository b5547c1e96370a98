#include "runtime/DateRecord.h"

#include <cmath>

#include "platform/fundus/VCalendar.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::CivilFromDays;
using nexa::DaysFromCivil;

namespace {

const sLONG8 kDays1904 = DaysFromCivil(1904, 1, 1);

sLONG Key(const DateRecord& d) { return sLONG(d.year) * 10000 + sLONG(d.month) * 100 + d.day; }

bool IsLeap(sLONG y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

bool IsEmptyDate(const DateRecord& date) { return date.day == 0 && date.month == 0 && date.year == 0; }

sLONG DateToDays(const DateRecord& date) {
  // The empty date is the toolbox's zero time, 1 January of year 1.
  if (IsEmptyDate(date)) return sLONG(DaysFromCivil(1, 1, 1) - kDays1904);
  // Carry months outside 1-12 into the year, days outside the month into the next ones.
  sLONG8 months = sLONG8(date.year) * 12 + (date.month - 1);
  sLONG8 y = months >= 0 ? months / 12 : -((-months + 11) / 12);
  sLONG8 m = months - y * 12 + 1;
  return sLONG(DaysFromCivil(y, m, 1) + (date.day - 1) - kDays1904);
}

void DaysToDate(double days, DateRecord& out) {
  out = DateRecord{};
  if (!std::isfinite(days) || std::fabs(days) > 1e9) return;
  sLONG8 y, m, d;
  CivilFromDays(kDays1904 + sLONG8(std::trunc(days)), y, m, d);
  if (y < 1 || y > 32767) return;
  out.day = nexa::sWORD(d);
  out.month = nexa::sWORD(m);
  out.year = nexa::sWORD(y);
}

void AddDaysToDate(const DateRecord& date, sLONG days, DateRecord& out) {
  if (IsEmptyDate(date)) {
    out = DateRecord{};
    return;
  }
  DaysToDate(double(DateToDays(date)) + days, out);
}

bool EqualDates(const DateRecord& a, const DateRecord& b) {
  return a.day == b.day && a.month == b.month && a.year == b.year;
}
bool DateBefore(const DateRecord& a, const DateRecord& b) { return Key(a) < Key(b); }
bool DateAfter(const DateRecord& a, const DateRecord& b) { return Key(a) > Key(b); }
bool DateOnOrBefore(const DateRecord& a, const DateRecord& b) { return Key(a) <= Key(b); }
bool DateOnOrAfter(const DateRecord& a, const DateRecord& b) { return Key(a) >= Key(b); }

bool IsValidDate(const DateRecord& date) {
  if (IsEmptyDate(date)) return true;
  if (date.year < 0 || date.year > 22000 || date.month < 1 || date.month > 12 || date.day < 1) return false;
  static const int kLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int length = kLength[date.month - 1] + (date.month == 2 && IsLeap(date.year));
  return date.day <= length;
}
