#include "platform/fundus/VTime.h"

#include <chrono>
#include <ctime>

#include "platform/fundus/VString.h"

namespace nexa {

namespace {

constexpr sLONG8 kMsPerDay = 86400000;

sLONG8 FloorDiv(sLONG8 a, sLONG8 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days from 1970-01-01 of a proleptic Gregorian date; the month may lie outside 1-12.
sLONG8 DaysFromCivil(sLONG8 y, sLONG8 m, sLONG8 d) {
  sLONG8 months = y * 12 + (m - 1);
  y = FloorDiv(months, 12);
  m = months - y * 12 + 1;
  y -= m <= 2;
  sLONG8 era = FloorDiv(y, 400);
  sLONG8 yoe = y - era * 400;
  sLONG8 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  sLONG8 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(sLONG8 z, sLONG& y, sLONG& m, sLONG& d) {
  z += 719468;
  sLONG8 era = FloorDiv(z, 146097);
  sLONG8 doe = z - era * 146097;
  sLONG8 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  sLONG8 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  sLONG8 mp = (5 * doy + 2) / 153;
  d = sLONG(doy - (153 * mp + 2) / 5 + 1);
  m = sLONG(mp < 10 ? mp + 3 : mp - 9);
  y = sLONG(yoe + era * 400 + (m <= 2));
}

sLONG8 FieldsToMs(sLONG year, sLONG month, sLONG day, sLONG hour, sLONG minute, sLONG second, sLONG ms) {
  return DaysFromCivil(year, month, day) * kMsPerDay + sLONG8(hour) * 3600000 + sLONG8(minute) * 60000 +
         sLONG8(second) * 1000 + ms;
}

void MsToFields(sLONG8 t, sLONG& year, sLONG& month, sLONG& day, sLONG& hour, sLONG& minute, sLONG& second,
                sLONG& ms) {
  sLONG8 days = FloorDiv(t, kMsPerDay);
  sLONG8 rest = t - days * kMsPerDay;
  CivilFromDays(days, year, month, day);
  hour = sLONG(rest / 3600000);
  minute = sLONG(rest / 60000 % 60);
  second = sLONG(rest / 1000 % 60);
  ms = sLONG(rest % 1000);
}

// Offset of local time from UTC at a UTC instant, in milliseconds.
sLONG8 LocalOffsetAt(sLONG8 utcMs) {
  time_t t = time_t(FloorDiv(utcMs, 1000));
  struct tm local;
  if (!localtime_r(&t, &local)) return 0;
  return sLONG8(local.tm_gmtoff) * 1000;
}

bool ReadDigits(const UniChar* p, sLONG count, sLONG& out) {
  out = 0;
  for (sLONG i = 0; i < count; ++i) {
    if (p[i] < u'0' || p[i] > u'9') return false;
    out = out * 10 + (p[i] - u'0');
  }
  return true;
}

const char* const kDayNames[7] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};  // 1970-01-01 was a Thursday
const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

void VTime::FromMilliseconds(sLONG8 ms) {
  fMilliseconds = ms;
  fIsNull = false;
}

void VTime::AddMilliseconds(sLONG8 ms) { FromMilliseconds(GetMilliseconds() + ms); }

void VTime::FromSystemTime() {
  using namespace std::chrono;
  FromMilliseconds(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

void VTime::FromUTCTime(sLONG year, sLONG month, sLONG day, sLONG hour, sLONG minute, sLONG second,
                        sLONG millisecond) {
  FromMilliseconds(FieldsToMs(year, month, day, hour, minute, second, millisecond));
}

void VTime::GetUTCTime(sLONG& year, sLONG& month, sLONG& day, sLONG& hour, sLONG& minute, sLONG& second,
                       sLONG& millisecond) const {
  if (fIsNull) {
    year = month = day = hour = minute = second = millisecond = 0;
    return;
  }
  MsToFields(fMilliseconds, year, month, day, hour, minute, second, millisecond);
}

void VTime::FromLocalTime(sLONG year, sLONG month, sLONG day, sLONG hour, sLONG minute, sLONG second,
                          sLONG millisecond) {
  sLONG8 asUTC = FieldsToMs(year, month, day, hour, minute, second, millisecond);
  // The offset at the guess, then at the corrected instant: right on both sides of a change
  // of offset; a local time skipped by the change lands after it.
  sLONG8 t = asUTC - LocalOffsetAt(asUTC);
  t = asUTC - LocalOffsetAt(t);
  FromMilliseconds(t);
}

void VTime::GetLocalTime(sLONG& year, sLONG& month, sLONG& day, sLONG& hour, sLONG& minute, sLONG& second,
                         sLONG& millisecond) const {
  if (fIsNull) {
    year = month = day = hour = minute = second = millisecond = 0;
    return;
  }
  MsToFields(fMilliseconds + LocalOffsetAt(fMilliseconds), year, month, day, hour, minute, second, millisecond);
}

bool VTime::FromRfc3339String(const VString& text) {
  const UniChar* p = text.GetCPointer();
  sLONG n = text.GetLength();
  if (n < 20) return false;
  sLONG year, month, day, hour, minute, second;
  if (!ReadDigits(p, 4, year) || p[4] != u'-' || !ReadDigits(p + 5, 2, month) || p[7] != u'-' ||
      !ReadDigits(p + 8, 2, day) || (p[10] != u'T' && p[10] != u't' && p[10] != u' ') ||
      !ReadDigits(p + 11, 2, hour) || p[13] != u':' || !ReadDigits(p + 14, 2, minute) || p[16] != u':' ||
      !ReadDigits(p + 17, 2, second))
    return false;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return false;
  sLONG i = 19;
  sLONG ms = 0;
  if (p[i] == u'.') {
    sLONG digits = 0;
    for (++i; i < n && p[i] >= u'0' && p[i] <= u'9'; ++i, ++digits)
      if (digits < 3) ms = ms * 10 + (p[i] - u'0');
    if (digits == 0) return false;
    for (; digits < 3; ++digits) ms *= 10;
  }
  sLONG8 offset = 0;
  if (i < n && (p[i] == u'Z' || p[i] == u'z')) {
    ++i;
  } else if (i + 6 == n && (p[i] == u'+' || p[i] == u'-') && p[i + 3] == u':') {
    sLONG oh, om;
    if (!ReadDigits(p + i + 1, 2, oh) || !ReadDigits(p + i + 4, 2, om) || oh > 23 || om > 59) return false;
    offset = (sLONG8(oh) * 60 + om) * 60000 * (p[i] == u'-' ? -1 : 1);
    i = n;
  } else {
    return false;
  }
  if (i != n) return false;
  FromMilliseconds(FieldsToMs(year, month, day, hour, minute, second, ms) - offset);
  return true;
}

void VTime::GetXMLString(VString& out, sLONG options) const {
  sLONG year, month, day, hour, minute, second, ms;
  bool utc = (options & XSO_Time_UTC) != 0;
  if (utc)
    GetUTCTime(year, month, day, hour, minute, second, ms);
  else
    GetLocalTime(year, month, day, hour, minute, second, ms);
  out = VString::Printf("%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute, second);
  if (ms) out.AppendPrintf(".%03d", ms);
  if (utc) {
    out.AppendUniChar(u'Z');
  } else if (!(options & XSO_Time_NoTimezone)) {
    sLONG8 offsetMinutes = LocalOffsetAt(GetMilliseconds()) / 60000;
    UniChar sign = offsetMinutes < 0 ? u'-' : u'+';
    if (offsetMinutes < 0) offsetMinutes = -offsetMinutes;
    out.AppendUniChar(sign);
    out.AppendPrintf("%02d:%02d", int(offsetMinutes / 60), int(offsetMinutes % 60));
  }
}

void VTime::GetRfc822String(VString& out) const {
  sLONG year, month, day, hour, minute, second, ms;
  GetUTCTime(year, month, day, hour, minute, second, ms);
  sLONG8 days = FloorDiv(GetMilliseconds(), kMsPerDay);
  sLONG weekday = sLONG(days % 7 + (days % 7 < 0 ? 7 : 0));
  out = VString::Printf("%s, %02d %s %04d %02d:%02d:%02d GMT", kDayNames[weekday], day,
                        kMonthNames[(month + 11) % 12], year, hour, minute, second);
}

void VTime::GetString(VString& out) const { GetXMLString(out, XSO_Time_UTC); }

}  // namespace nexa
