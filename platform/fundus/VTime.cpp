#include "platform/fundus/VTime.h"

#include "platform/fundus/VCalendar.h"

#include <chrono>
#include <ctime>
#include <cstring>
#include <limits>
#include <string>

#include "platform/fundus/VString.h"
#include "platform/fundus/VValueText.h"

namespace nexa {

namespace {

using valuetext::AppendPadded;
using valuetext::ReadDigits;

constexpr sLONG8 kMsPerDay = 86400000;
constexpr sLONG8 kUnixEpochDays = 719162;  // 0001-01-01 to 1970-01-01
constexpr sLONG8 kMaxStamp = std::numeric_limits<sLONG8>::max();
constexpr sLONG8 kMinStamp = std::numeric_limits<sLONG8>::min();

constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

sLONG8 FloorDiv(sLONG8 a, sLONG8 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

struct Parts {
  sLONG8 year = 0;
  sLONG8 month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Days since 0001-01-01 of a proleptic Gregorian date; the month may lie outside 1..12 and the
// day outside the month.
__int128 DaysFromCivil(sLONG8 year, sLONG8 month, sLONG8 day) {
  __int128 y = __int128(year) + FloorDiv(month - 1, 12);
  sLONG8 m = month - 1 - FloorDiv(month - 1, 12) * 12 + 1;
  y -= m <= 2;
  __int128 era = (y >= 0 ? y : y - 399) / 400;
  __int128 yoe = y - era * 400;
  __int128 doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + day - 1;
  __int128 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + kUnixEpochDays;
}

sLONG8 StampFromParts(const Parts& p) {
  __int128 ms = DaysFromCivil(p.year, p.month, p.day) * kMsPerDay + __int128(p.hour) * 3600000 +
                __int128(p.minute) * 60000 + __int128(p.second) * 1000 + p.millisecond;
  if (ms > kMaxStamp) return kMaxStamp;
  if (ms < kMinStamp) return kMinStamp;
  return sLONG8(ms);
}

Parts PartsFromStamp(sLONG8 stamp) {
  Parts p;
  sLONG8 days = FloorDiv(stamp, kMsPerDay);
  // Not `stamp - days * kMsPerDay`: the product overflows in the first day of the range.
  sLONG8 ms = stamp % kMsPerDay;
  if (ms < 0) ms += kMsPerDay;
  CivilFromDays(days - kUnixEpochDays, p.year, p.month, p.day);
  p.hour = ms / 3600000;
  p.minute = ms / 60000 % 60;
  p.second = ms / 1000 % 60;
  p.millisecond = ms % 1000;
  return p;
}

bool IsLeapYear(sLONG8 y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

sLONG8 DaysInMonth(sLONG8 year, sLONG8 month) {
  static constexpr sLONG8 kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The system's offset of local time from UTC at a UTC instant.
sLONG8 LocalOffsetAt(sLONG8 utcStamp) {
  time_t t = time_t(FloorDiv(utcStamp, 1000) - kUnixEpochDays * 86400);
  struct tm tm {};
  if (!localtime_r(&t, &tm)) return 0;
  return sLONG8(tm.tm_gmtoff) * 1000;
}

// A stamp moved by a zone offset; at the ends of the range it stops there.
sLONG8 ShiftStamp(sLONG8 stamp, sLONG8 offset) {
  sLONG8 shifted = 0;
  if (__builtin_add_overflow(stamp, offset, &shifted)) return offset > 0 ? kMaxStamp : kMinStamp;
  return shifted;
}

// The UTC instant of a local wall-clock stamp; in a gap or an overlap of daylight saving time
// the offset in force just after the change is taken.
sLONG8 UTCFromLocal(sLONG8 localStamp) {
  sLONG8 offset = LocalOffsetAt(localStamp);
  sLONG8 guess = ShiftStamp(localStamp, -offset);
  sLONG8 second = LocalOffsetAt(guess);
  return second == offset ? guess : ShiftStamp(localStamp, -second);
}

bool IsZeroDate(sLONG8 year, sLONG8 month, sLONG8 day) { return year == 0 && month == 0 && day == 0; }

// --- writing ---------------------------------------------------------------------------

// "yyyy-mm-dd" or "hh:mm:ss": the first number at least `firstWidth` digits, the others two.
void AppendGroup(std::string& out, sLONG8 first, int firstWidth, char separator, sLONG8 second, sLONG8 third) {
  AppendPadded(out, first, firstWidth);
  out += separator;
  AppendPadded(out, second, 2);
  out += separator;
  AppendPadded(out, third, 2);
}

enum class Zone { kUTC, kLocalNoZone, kLocalWithOffset };
enum class Part { kDateTime, kDate, kTime };

struct IsoStyle {
  Zone zone = Zone::kUTC;
  Part part = Part::kDateTime;
  bool alwaysMilliseconds = false;
  bool zeroAsNoDate = false;  // the zero time writes zeros instead of its instant
};

std::string FormatIso(sLONG8 stamp, const IsoStyle& style) {
  Parts p;
  sLONG8 offset = 0;
  bool zero = style.zeroAsNoDate && stamp == 0;
  if (!zero) {
    if (style.zone == Zone::kLocalNoZone) offset = LocalOffsetAt(stamp);
    // Whole minutes only, so that the written time and offset read back exactly.
    if (style.zone == Zone::kLocalWithOffset) offset = LocalOffsetAt(stamp) / 60000 * 60000;
    p = PartsFromStamp(ShiftStamp(stamp, offset));
  }
  std::string out;
  if (style.part != Part::kTime) AppendGroup(out, p.year, 4, '-', p.month, p.day);
  if (style.part == Part::kDateTime) out += 'T';
  if (style.part != Part::kDate) {
    AppendGroup(out, p.hour, 2, ':', p.minute, p.second);
    if (p.millisecond || style.alwaysMilliseconds) {
      out += '.';
      AppendPadded(out, p.millisecond, 3);
    }
  }
  if (style.zone == Zone::kUTC) {
    out += 'Z';
  } else if (style.zone == Zone::kLocalWithOffset && !zero) {
    sLONG8 minutes = offset / 60000;
    out += minutes < 0 ? '-' : '+';
    if (minutes < 0) minutes = -minutes;
    AppendPadded(out, minutes / 60, 2);
    out += ':';
    AppendPadded(out, minutes % 60, 2);
  }
  return out;
}

// --- reading ISO 8601 profiles ---------------------------------------------------------

struct IsoGrammar {
  bool requireZone = false;
  bool requireDate = true;
  bool allowDateOnly = false;
  bool allowTimeOnly = false;
  bool allowLowerCaseAndSpace = false;  // 't', 'z', and a space between date and time
  bool allowLongYears = false;          // signed years of more than four digits
  bool allowLeapSecond = false;         // second 60
  bool allowHour24 = false;             // 24:00:00 as the end of the day
  bool allowZeroDate = false;           // 0000-00-00
  bool secondsOptional = false;
};

struct IsoResult {
  Parts parts;
  bool hasDate = false, hasTime = false, hasZone = false, zeroDate = false;
  sLONG8 zoneOffset = 0;  // milliseconds east of UTC
};

bool ParseIso(std::string_view s, const IsoGrammar& g, IsoResult& r) {
  size_t pos = 0;
  sLONG v = 0;
  bool timeOnly = s.size() >= 3 && s[2] == ':';
  if (!timeOnly) {
    bool negative = g.allowLongYears && pos < s.size() && s[pos] == '-';
    if (negative) ++pos;
    size_t digits = 0;
    while (pos + digits < s.size() && s[pos + digits] >= '0' && s[pos + digits] <= '9') ++digits;
    if (digits < 4 || (digits > 4 && !g.allowLongYears) || digits > 6) return false;
    if (!ReadDigits(s, pos, int(digits), v)) return false;
    r.parts.year = negative ? -v : v;
    if (pos >= s.size() || s[pos++] != '-' || !ReadDigits(s, pos, 2, v)) return false;
    r.parts.month = v;
    if (pos >= s.size() || s[pos++] != '-' || !ReadDigits(s, pos, 2, v)) return false;
    r.parts.day = v;
    r.hasDate = true;
    r.zeroDate = g.allowZeroDate && IsZeroDate(r.parts.year, r.parts.month, r.parts.day);
    if (!r.zeroDate && (r.parts.month < 1 || r.parts.month > 12 || r.parts.day < 1 ||
                        r.parts.day > DaysInMonth(r.parts.year, r.parts.month)))
      return false;
    bool separator = pos < s.size() && (s[pos] == 'T' || (g.allowLowerCaseAndSpace && (s[pos] == 't' || s[pos] == ' ')));
    if (separator) {
      ++pos;
      r.hasTime = true;
    }
  } else {
    if (!g.allowTimeOnly) return false;
    r.hasTime = true;
  }
  if (r.hasTime) {
    if (!ReadDigits(s, pos, 2, v)) return false;
    r.parts.hour = v;
    if (pos >= s.size() || s[pos++] != ':' || !ReadDigits(s, pos, 2, v)) return false;
    r.parts.minute = v;
    if (pos < s.size() && s[pos] == ':') {
      ++pos;
      if (!ReadDigits(s, pos, 2, v)) return false;
      r.parts.second = v;
      if (pos < s.size() && s[pos] == '.') {
        size_t start = ++pos;
        sLONG8 ms = 0, scale = 100;
        for (; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos, scale /= 10) ms += (s[pos] - '0') * scale;
        if (pos == start) return false;
        r.parts.millisecond = ms;
      }
    } else if (!g.secondsOptional) {
      return false;
    }
    bool endOfDay = g.allowHour24 && r.parts.hour == 24 && r.parts.minute == 0 && r.parts.second == 0 &&
                    r.parts.millisecond == 0;
    if ((r.parts.hour > 23 && !endOfDay) || r.parts.minute > 59 || r.parts.second > (g.allowLeapSecond ? 60 : 59))
      return false;
  } else if (!g.allowDateOnly) {
    return false;
  }
  if (pos < s.size()) {
    char c = s[pos];
    if (c == 'Z' || (g.allowLowerCaseAndSpace && c == 'z')) {
      ++pos;
    } else if (c == '+' || c == '-') {
      ++pos;
      sLONG hours = 0, minutes = 0;
      if (!ReadDigits(s, pos, 2, hours) || pos >= s.size() || s[pos++] != ':' || !ReadDigits(s, pos, 2, minutes))
        return false;
      if (hours > 23 || minutes > 59) return false;
      r.zoneOffset = (sLONG8(hours) * 60 + minutes) * 60000 * (c == '-' ? -1 : 1);
    } else {
      return false;
    }
    r.hasZone = true;
  }
  if (pos != s.size() || (g.requireZone && !r.hasZone)) return false;
  return true;
}

IsoGrammar XMLGrammar() {
  IsoGrammar g;
  g.allowDateOnly = g.allowTimeOnly = g.allowLongYears = g.allowHour24 = g.allowZeroDate = true;
  return g;
}

IsoGrammar Rfc3339Grammar() {
  IsoGrammar g;
  g.requireZone = g.allowLowerCaseAndSpace = g.allowLeapSecond = true;
  return g;
}

IsoGrammar JSONGrammar() {
  IsoGrammar g;
  g.allowDateOnly = g.allowLongYears = g.secondsOptional = true;
  return g;
}

// The instant a parsed text names: with a zone it is exact; without one the wall clock is local.
// A time without a date lies on the first day of the calendar.
sLONG8 StampOfIso(const IsoResult& r) {
  if (r.zeroDate) return 0;
  Parts p = r.parts;
  if (!r.hasDate) p.year = p.month = p.day = 1;
  sLONG8 wall = StampFromParts(p);
  return r.hasZone ? wall - r.zoneOffset : UTCFromLocal(wall);
}

// Reads a text by one of the grammars. `dateAloneIsUTC`: a date without time or zone is
// midnight UTC rather than local midnight.
bool ReadIso(const VString& text, const IsoGrammar& grammar, bool dateAloneIsUTC, sLONG8& outStamp) {
  IsoResult r;
  if (!ParseIso(valuetext::TrimmedUTF8(text), grammar, r)) return false;
  if (dateAloneIsUTC && !r.hasTime) r.hasZone = true;
  outStamp = StampOfIso(r);
  return true;
}

// --- RFC 822 ---------------------------------------------------------------------------

int IndexOfName(std::string_view name, const char* const* names, int count) {
  std::string lowered = valuetext::AsciiLower(name);
  for (int i = 0; i < count; ++i)
    if (lowered == valuetext::AsciiLower(names[i])) return i;
  return -1;
}

void SkipSpaces(std::string_view s, size_t& pos) {
  while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
}

std::string_view ReadWord(std::string_view s, size_t& pos) {
  size_t start = pos;
  while (pos < s.size() && ((s[pos] >= 'A' && s[pos] <= 'Z') || (s[pos] >= 'a' && s[pos] <= 'z'))) ++pos;
  return s.substr(start, pos - start);
}

// Reads 1 to `most` digits.
bool ReadNumber(std::string_view s, size_t& pos, int most, sLONG& out, int& count) {
  count = 0;
  while (pos + size_t(count) < s.size() && count < most && s[pos + size_t(count)] >= '0' && s[pos + size_t(count)] <= '9')
    ++count;
  return count > 0 && ReadDigits(s, pos, count, out);
}

bool ParseRfc822(std::string_view s, sLONG8& outStamp) {
  size_t pos = 0;
  int count = 0;
  sLONG v = 0;
  if (pos < s.size() && !(s[pos] >= '0' && s[pos] <= '9')) {
    if (IndexOfName(ReadWord(s, pos), kDayNames, 7) < 0 || pos >= s.size() || s[pos++] != ',') return false;
    SkipSpaces(s, pos);
  }
  Parts p;
  if (!ReadNumber(s, pos, 2, v, count)) return false;
  p.day = v;
  SkipSpaces(s, pos);
  int month = IndexOfName(ReadWord(s, pos), kMonthNames, 12);
  if (month < 0) return false;
  p.month = month + 1;
  SkipSpaces(s, pos);
  if (!ReadNumber(s, pos, 4, v, count) || (count != 2 && count != 4)) return false;
  p.year = count == 2 ? (v < 50 ? 2000 + v : 1900 + v) : v;
  SkipSpaces(s, pos);
  if (!ReadDigits(s, pos, 2, v)) return false;
  p.hour = v;
  if (pos >= s.size() || s[pos++] != ':' || !ReadDigits(s, pos, 2, v)) return false;
  p.minute = v;
  if (pos < s.size() && s[pos] == ':') {
    ++pos;
    if (!ReadDigits(s, pos, 2, v)) return false;
    p.second = v;
  }
  if (p.day < 1 || p.day > DaysInMonth(p.year, p.month) || p.hour > 23 || p.minute > 59 || p.second > 60)
    return false;
  SkipSpaces(s, pos);
  sLONG8 offsetMinutes = 0;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    char sign = s[pos++];
    sLONG hhmm = 0;
    if (!ReadDigits(s, pos, 4, hhmm) || hhmm % 100 > 59) return false;
    offsetMinutes = (hhmm / 100 * 60 + hhmm % 100) * (sign == '-' ? -1 : 1);
  } else {
    static constexpr const char* kZones[] = {"GMT", "UT", "UTC", "Z", "EST", "EDT", "CST", "CDT", "MST", "MDT", "PST", "PDT"};
    static constexpr sLONG8 kZoneHours[] = {0, 0, 0, 0, -5, -4, -6, -5, -7, -6, -8, -7};
    int zone = IndexOfName(ReadWord(s, pos), kZones, 12);
    if (zone < 0) return false;
    offsetMinutes = kZoneHours[zone] * 60;
  }
  SkipSpaces(s, pos);
  if (pos != s.size()) return false;
  outStamp = StampFromParts(p) - offsetMinutes * 60000;
  return true;
}

void PartsToWords(const Parts& p, sWORD& year, sWORD& month, sWORD& day, sWORD& hour, sWORD& minute,
                  sWORD& second, sWORD& millisecond) {
  year = sWORD(p.year);
  month = sWORD(p.month);
  day = sWORD(p.day);
  hour = sWORD(p.hour);
  minute = sWORD(p.minute);
  second = sWORD(p.second);
  millisecond = sWORD(p.millisecond);
}

}  // namespace

void VTime::Now(VTime& out) { out.FromSystemTime(); }

void VTime::FromSystemTime() {
  auto now = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
  FromUnixMilliseconds(now.time_since_epoch().count());
}

sLONG8 VTime::GetUnixMilliseconds() const {
  return (VDuration(fValue) - VDuration(kUnixEpochDays * kMsPerDay)).ConvertToMilliseconds();
}

void VTime::FromUnixMilliseconds(sLONG8 milliseconds) {
  FromStamp((VDuration(milliseconds) + VDuration(kUnixEpochDays * kMsPerDay)).ConvertToMilliseconds());
}

void VTime::FromUTCTime(sLONG year, sLONG month, sLONG day, sLONG hour, sLONG minute, sLONG second,
                        sLONG millisecond) {
  if (IsZeroDate(year, month, day)) return FromStamp(0);
  FromStamp(StampFromParts(Parts{year, month, day, hour, minute, second, millisecond}));
}

void VTime::GetUTCTime(sWORD& year, sWORD& month, sWORD& day, sWORD& hour, sWORD& minute, sWORD& second,
                       sWORD& millisecond) const {
  PartsToWords(fValue == 0 ? Parts{} : PartsFromStamp(fValue), year, month, day, hour, minute, second, millisecond);
}

void VTime::FromLocalTime(sLONG year, sLONG month, sLONG day, sLONG hour, sLONG minute, sLONG second,
                          sLONG millisecond) {
  if (IsZeroDate(year, month, day)) return FromStamp(0);
  FromStamp(UTCFromLocal(StampFromParts(Parts{year, month, day, hour, minute, second, millisecond})));
}

void VTime::GetLocalTime(sWORD& year, sWORD& month, sWORD& day, sWORD& hour, sWORD& minute, sWORD& second,
                         sWORD& millisecond) const {
  Parts p = fValue == 0 ? Parts{} : PartsFromStamp(ShiftStamp(fValue, LocalOffsetAt(fValue)));
  PartsToWords(p, year, month, day, hour, minute, second, millisecond);
}

sWORD VTime::GetUTCDayOfWeek() const {
  // 0001-01-01 was a Monday.
  sLONG8 days = FloorDiv(fValue, kMsPerDay);
  return sWORD((days % 7 + 7 + 1) % 7);
}

sLONG8 VTime::GetLocalOffset() const { return LocalOffsetAt(fValue); }

void VTime::AddMilliseconds(sLONG8 milliseconds) { *this += VDuration(milliseconds); }
void VTime::AddDays(sLONG8 days) {
  VDuration d;
  d.FromNbDays(days);
  *this += d;
}

VTime& VTime::operator+=(const VDuration& duration) {
  VDuration sum = VDuration(fValue) + duration;  // saturates instead of wrapping
  fValue = sum.ConvertToMilliseconds();
  return *this;
}

VTime& VTime::operator-=(const VDuration& duration) {
  fValue = (VDuration(fValue) - duration).ConvertToMilliseconds();
  return *this;
}

VTime VTime::operator+(const VDuration& duration) const { return VTime(*this) += duration; }
VTime VTime::operator-(const VDuration& duration) const { return VTime(*this) -= duration; }
VDuration VTime::operator-(const VTime& other) const { return VDuration(fValue) - VDuration(other.fValue); }

bool VTime::Accept(sLONG8 stamp) {
  FromStamp(stamp);
  return true;
}

bool VTime::Refuse() {
  fValue = 0;
  fIsNull = true;
  return false;
}

void VTime::GetXMLString(VString& out, sLONG options) const {
  IsoStyle style;
  style.zone = (options & kXMLTime_UTC) ? Zone::kUTC
               : (options & kXMLTime_LocalNoZone) ? Zone::kLocalNoZone
                                                  : Zone::kLocalWithOffset;
  style.part = (options & kXMLTime_DateOnly) ? Part::kDate : (options & kXMLTime_TimeOnly) ? Part::kTime : Part::kDateTime;
  style.zeroAsNoDate = true;
  out.FromUTF8(FormatIso(fValue, style));
}

bool VTime::FromXMLString(const VString& text) {
  sLONG8 stamp = 0;
  return ReadIso(text, XMLGrammar(), false, stamp) ? Accept(stamp) : Refuse();
}

void VTime::GetRfc822String(VString& out) const {
  Parts p = PartsFromStamp(fValue);
  std::string s = kDayNames[GetUTCDayOfWeek()];
  s += ", ";
  AppendPadded(s, p.day, 2);
  s += ' ';
  s += kMonthNames[p.month - 1];
  s += ' ';
  AppendPadded(s, p.year, 4);
  s += ' ';
  AppendPadded(s, p.hour, 2);
  s += ':';
  AppendPadded(s, p.minute, 2);
  s += ':';
  AppendPadded(s, p.second, 2);
  s += " GMT";
  out.FromUTF8(s);
}

bool VTime::FromRfc822String(const VString& text) {
  sLONG8 stamp = 0;
  return ParseRfc822(valuetext::TrimmedUTF8(text), stamp) ? Accept(stamp) : Refuse();
}

void VTime::GetRfc3339String(VString& out, bool local) const {
  out.FromUTF8(FormatIso(fValue, {local ? Zone::kLocalWithOffset : Zone::kUTC}));
}

bool VTime::FromRfc3339String(const VString& text) {
  sLONG8 stamp = 0;
  return ReadIso(text, Rfc3339Grammar(), false, stamp) ? Accept(stamp) : Refuse();
}

void VTime::GetJSONString(VString& out) const {
  out.FromUTF8(FormatIso(fValue, {Zone::kUTC, Part::kDateTime, true}));
}

bool VTime::FromJSONString(const VString& text) {
  sLONG8 stamp = 0;
  return ReadIso(text, JSONGrammar(), true, stamp) ? Accept(stamp) : Refuse();
}

void VTime::GetStringLocalTime(VString& out) const { GetXMLString(out, kXMLTime_LocalNoZone); }

void VTime::GetString(VString& out) const { GetXMLString(out, kXMLTime_UTC); }

void VTime::FromString(const VString& v) {
  if (!FromXMLString(v)) FromRfc822String(v);
}

}  // namespace nexa
