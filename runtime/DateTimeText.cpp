#include "runtime/DateTimeText.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/fundus/VDuration.h"
#include "platform/fundus/VTime.h"
#include "runtime/LocalizedTexts.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;
using nexa::UniChar;
using nexa::VDuration;
using nexa::VIntlMgr;
using nexa::VString;
using nexa::VTime;

namespace {

// Program-wide, set by the default-century command of the language.
sLONG sCentury = 0;
sLONG sPivot = 30;

// Numbers read from text saturate here: far beyond any date or time part, far from overflow.
constexpr sLONG8 kNumberCeiling = 1000000000000LL;

bool IsISODigit(UniChar c) { return c >= u'0' && c <= u'9'; }

bool ReadFixedDigits(const UniChar* p, sLONG count, sLONG& out) {
  out = 0;
  for (sLONG i = 0; i < count; ++i) {
    if (!IsISODigit(p[i])) return false;
    out = out * 10 + (p[i] - u'0');
  }
  return true;
}

// Reads up to `count` runs of digits of any script, skipping what lies between them. Returns
// how many were found; `digits` (when given) receives each run's length.
sLONG ReadNumbers(const VString& text, sLONG count, sLONG8* out, sLONG* digits = nullptr) {
  const UniChar* p = text.GetCPointer();
  sLONG n = text.GetLength();
  sLONG found = 0;
  sLONG i = 0;
  while (found < count) {
    while (i < n && u_charDigitValue(p[i]) < 0) ++i;
    if (i >= n) break;
    sLONG8 value = 0;
    sLONG start = i;
    for (int32_t d; i < n && (d = u_charDigitValue(p[i])) >= 0; ++i)
      if (value < kNumberCeiling) value = value * 10 + d;
    if (digits) digits[found] = i - start;
    out[found++] = value;
  }
  return found;
}

VString ListString(sLONG index) {
  VString s;
  GetLocalizedListString(kTimeWordsList, index, s);
  return s;
}

// Where day, month and year stand (0, 1 or 2) in the system's date order.
struct DatePartPlaces {
  int day, month, year;
};

DatePartPlaces PlacesInDateOrder(nexa::EDateOrder order) {
  switch (order) {
    case nexa::DO_DAY_MONTH_YEAR:
      return {0, 1, 2};
    case nexa::DO_YEAR_MONTH_DAY:
      return {2, 1, 0};
    case nexa::DO_MONTH_YEAR_DAY:
      return {2, 0, 1};
    case nexa::DO_DAY_YEAR_MONTH:
      return {0, 2, 1};
    case nexa::DO_YEAR_DAY_MONTH:
      return {1, 2, 0};
    default:
      return {1, 0, 2};
  }
}

void JoinInDateOrder(nexa::EDateOrder order, const VString& day, const VString& month, const VString& year,
                     const VString& separator, VString& out) {
  DatePartPlaces places = PlacesInDateOrder(order);
  const VString* parts[3];
  parts[places.day] = &day;
  parts[places.month] = &month;
  parts[places.year] = &year;
  out = *parts[0];
  out += separator;
  out += *parts[1];
  out += separator;
  out += *parts[2];
}

void FormatEmptyDate(sLONG format, VString& out) {
  VIntlMgr* intl = VIntlMgr::GetCurrentMgr();
  VString separator;
  intl->GetDateSeparator(separator);
  VString zero2("00");
  if (format >= 0 && format <= 6) {
    JoinInDateOrder(intl->GetDateOrder(), zero2, zero2, zero2, separator, out);
  } else if (format == 7 || format == 15) {
    JoinInDateOrder(intl->GetDateOrder(), zero2, zero2, VString("0000"), separator, out);
  } else if (format == 8) {
    out = "0000-00-00T00:00:00";
  } else if (format == 9) {
    out = "0000-00-00T00:00:00Z";
  } else if (format == 10) {
    out = "Sun, 00 0000 00:00:00 GMT";
  }
}

void FormatNumericDate(sLONG year, sLONG month, sLONG day, sLONG format, VString& out) {
  VIntlMgr* intl = VIntlMgr::GetCurrentMgr();
  VString separator;
  intl->GetDateSeparator(separator);
  sLONG base, pivot;
  GetCenturyWindow(base, pivot);
  VString yearText;
  if ((format == 0 || format == 4) && year >= base + pivot && year <= base + pivot + 99)
    yearText = VString::Printf("%02d", year % 100);
  else  // four digits at least, so that no year outside the window is read back into it
    yearText = VString::Printf("%04d", year);
  JoinInDateOrder(intl->GetDateOrder(), VString::Printf("%02d", day), VString::Printf("%02d", month), yearText,
                  separator, out);
}

void FormatPatternDate(sLONG year, sLONG month, sLONG day, bool abbreviated, VString& out) {
  VString pattern;
  if (!GetLocalizedKeyString(VString(abbreviated ? "DateFormatAbbreviated" : "DateFormatLong"), pattern))
    pattern = abbreviated ? "MMM d,y" : "MMMM d,y";
  VString key(abbreviated ? "MonthAbbreviated" : "Month");
  key.AppendLong(month);
  VString monthName;
  bool named = GetLocalizedKeyString(key, monthName);
  VIntlMgr::GetCurrentMgr()->FormatDateTimeWithPattern(pattern, year, month, day, 0, 0, 0, out,
                                                       named ? &monthName : nullptr);
}

// The word of a count: the singular below 2.
VString TimeWord(sLONG value, sLONG singularIndex) { return ListString(value < 2 ? singularIndex : singularIndex + 3); }

}  // namespace

// --- default century ---------------------------------------------------------------------

void SetDefaultCentury(sLONG century, sLONG pivotYear) {
  sCentury = century > 0 ? century : 0;
  sPivot = pivotYear % 100;
  if (sPivot < 0) sPivot = 0;
}

void GetCenturyWindow(sLONG& base, sLONG& pivot) {
  if (sCentury == 0) {
    base = 1900;
    pivot = 30;
  } else {
    base = sCentury * 100;
    pivot = sPivot;
  }
}

// --- reading -----------------------------------------------------------------------------

bool ParseDateTimeText(const VString& text, DateRecord& outDate, sLONG& outSeconds) {
  const UniChar* p = text.GetCPointer();
  sLONG n = text.GetLength();
  if (n < 19 || p[10] != u'T' || p[4] != u'-' || p[7] != u'-' || p[13] != u':' || p[16] != u':') return false;
  if (n == 19) {
    sLONG year, month, day, hours, minutes, seconds;
    if (!ReadFixedDigits(p, 4, year) || !ReadFixedDigits(p + 5, 2, month) || !ReadFixedDigits(p + 8, 2, day) ||
        !ReadFixedDigits(p + 11, 2, hours) || !ReadFixedDigits(p + 14, 2, minutes) ||
        !ReadFixedDigits(p + 17, 2, seconds))
      return false;
    outDate = DateRecord{sWORD(day), sWORD(month), sWORD(year)};
    outSeconds = hours * 3600 + minutes * 60 + seconds;
    return true;
  }
  VTime time;
  if (!time.FromRfc3339String(text)) return false;
  sWORD year, month, day, hours, minutes, seconds, ms;
  time.GetLocalTime(year, month, day, hours, minutes, seconds, ms);
  if (year < 0) return false;
  outDate = DateRecord{sWORD(day), sWORD(month), sWORD(year)};
  outSeconds = hours * 3600 + minutes * 60 + seconds;
  return true;
}

namespace {

enum class DateReading { kNone, kDate, kNoDate };

DateReading ReadDateString(const VString& text, DateRecord& outDate) {
  sLONG seconds;
  if (ParseDateTimeText(text, outDate, seconds)) return DateReading::kDate;
  outDate = DateRecord{};
  sLONG8 numbers[3];
  sLONG digits[3];
  if (ReadNumbers(text, 3, numbers, digits) < 3) return DateReading::kNone;
  DatePartPlaces places = PlacesInDateOrder(VIntlMgr::GetCurrentMgr()->GetDateOrder());
  sLONG8 day = numbers[places.day], month = numbers[places.month], year = numbers[places.year];
  sLONG yearDigits = digits[places.year];
  // A first part of three digits or more can only be a year: "1990-03-01" reads year first
  // whatever the system order (it would otherwise become month 1990).
  if (places.year != 0 && (numbers[0] >= 100 || digits[0] >= 3)) {
    year = numbers[0];
    yearDigits = digits[0];
    month = numbers[1];
    day = numbers[2];
  }
  if (day == 0 && month == 0 && year == 0) return DateReading::kDate;
  // Only a year of one or two digits is placed in the century window: "0050" is the year 50.
  if (year < 100 && yearDigits <= 2) {
    sLONG base, pivot;
    GetCenturyWindow(base, pivot);
    year += base + (year < pivot ? 100 : 0);
  }
  // Parts that do not fit the record's 16 bits are no date, rather than another one.
  if (day < 1 || month < 1 || day > 32767 || month > 32767 || year > 32767) return DateReading::kNoDate;
  outDate = DateRecord{sWORD(day), sWORD(month), sWORD(year)};
  return DateReading::kDate;
}

}  // namespace

bool ParseDateString(const VString& text, DateRecord& outDate) {
  return ReadDateString(text, outDate) != DateReading::kNone;
}

bool ParseEnteredDate(const VString& text, DateRecord& outDate) {
  return ReadDateString(text, outDate) == DateReading::kDate;
}

bool ParsePStringDate(const uint8_t* pstring, DateRecord& outDate) {
  VString text;
  MacStringToVString(pstring + 1, pstring[0], text);
  return ParseDateString(text, outDate);
}

bool ParseTimeString(const VString& text, sLONG& outSeconds) {
  DateRecord date;
  if (ParseDateTimeText(text, date, outSeconds)) return true;

  VString afternoonMarker = ListString(10);
  bool afternoon = !afternoonMarker.IsEmpty() && text.Find(afternoonMarker) > 0;
  if (!afternoon) afternoon = text.FindRawString(VString("p")) > 0;
  bool morning = text.FindRawString(VString("a")) > 0 || text.FindRawString(VString("A")) > 0;

  sLONG8 numbers[3] = {0, 0, 0};
  ReadNumbers(text, 3, numbers);
  sLONG8 hours = numbers[0], minutes = numbers[1], seconds = numbers[2];
  if (hours == 12 && morning) hours = 0;
  if (hours < 12 && afternoon) hours += 12;

  sLONG8 total = (hours * 60 + minutes) * 60 + seconds;
  if (total > INT32_MAX) {
    outSeconds = 0;
    return false;
  }
  outSeconds = sLONG(total);
  return minutes < 60 && seconds < 60;
}

bool ParseTimePString(const uint8_t* pstring, sLONG& outSeconds) {
  VString text;
  MacStringToVString(pstring + 1, pstring[0], text);
  return ParseTimeString(text, outSeconds);
}

// --- dates -------------------------------------------------------------------------------

void FormatDateValue(const VTime& time, sLONG format, VString& out, bool local) {
  bool emptyForEmptyDate = format >= 100;
  if (emptyForEmptyDate) format -= 100;
  out.Clear();
  sWORD year, month, day, hours, minutes, seconds, ms;
  if (local)
    time.GetLocalTime(year, month, day, hours, minutes, seconds, ms);
  else
    time.GetUTCTime(year, month, day, hours, minutes, seconds, ms);

  if (month == 0 || day == 0) {
    if (!emptyForEmptyDate) FormatEmptyDate(format, out);
    return;
  }
  switch (format) {
    case 0:
    case 4:
    case 7:
    case 15:
      FormatNumericDate(year, month, day, format, out);
      break;
    case 1:
    case 2:
    case 3:
      VIntlMgr::GetCurrentMgr()->FormatDate(year, month, day, nexa::EOSFormats(format - 1), out);
      break;
    case 5:
    case 6:
      FormatPatternDate(year, month, day, format == 6, out);
      break;
    case 8:
      time.GetXMLString(out, nexa::kXMLTime_LocalNoZone);
      break;
    case 9:
      time.GetXMLString(out, nexa::kXMLTime_UTC);
      break;
    case 10:
      time.GetRfc822String(out);
      break;
    default:
      break;
  }
}

void FormatDate(const DateRecord& date, sLONG seconds, sLONG format, VString& out) {
  VTime time;
  if (date.day != 0 && date.month != 0) {
    time.FromLocalTime(date.year, date.month, date.day);
    if (seconds != 0) {
      sWORD year, month, day, h, m, s, ms;
      time.GetLocalTime(year, month, day, h, m, s, ms);
      if (year == date.year && month == date.month) time.AddMilliseconds(sLONG8(seconds) * 1000);
    }
  }
  FormatDateValue(time, format, out, true);
}

void FormatDateToPString(const DateRecord& date, uint8_t* out81, sLONG format) {
  VString text;
  FormatDate(date, 0, format, text);
  VStringToMacString(text, out81, 81);
}

// --- times -------------------------------------------------------------------------------

void FormatTimeValue(const VDuration& duration, sLONG format, VString& out) {
  out.Clear();
  sLONG8 ms = duration.ConvertToMilliseconds();
  if (format >= 100) {
    if (ms == 0) return;
    format -= 100;
  }
  if (format >= 9 && format <= 11) {
    if (ms == 0) {
      out = "00:00:00";
      return;
    }
    // Today's date plus the duration, as a local time of day.
    VTime now;
    now.FromSystemTime();
    sWORD year, month, day, hours, minutes, seconds, milli;
    now.GetLocalTime(year, month, day, hours, minutes, seconds, milli);
    VTime time;
    time.FromLocalTime(year, month, day);
    time.AddMilliseconds(ms);
    time.GetLocalTime(year, month, day, hours, minutes, seconds, milli);
    VIntlMgr::GetCurrentMgr()->FormatTime(hours, minutes, seconds, nexa::EOSFormats(format - 9), out);
    return;
  }

  bool negative = ms < 0;
  uint64_t total = (negative ? 0 - uint64_t(ms) : uint64_t(ms)) / 1000;
  sLONG8 days = sLONG8(total / 86400);
  sLONG8 hours = sLONG8(total / 3600 % 24);
  sLONG8 minutes = sLONG8(total / 60 % 60);
  sLONG8 seconds = sLONG8(total % 60);
  sLONG8 allHours = days * 24 + hours;
  sLONG8 allMinutes = allHours * 60 + minutes;
  VString separator = ListString(7);

  switch (format) {
    case 2:
      out.AppendPrintf("%02lld", allHours).AppendString(separator).AppendPrintf("%02lld", minutes);
      break;
    case 3:
      out.AppendLong8(allHours).AppendString(TimeWord(sLONG(std::min<sLONG8>(allHours, 2)), 1));
      out.AppendLong8(minutes).AppendString(TimeWord(sLONG(minutes), 2));
      out.AppendLong8(seconds).AppendString(TimeWord(sLONG(seconds), 3));
      break;
    case 4:
      out.AppendLong8(allHours).AppendString(TimeWord(sLONG(std::min<sLONG8>(allHours, 2)), 1));
      out.AppendLong8(minutes).AppendString(TimeWord(sLONG(minutes), 2));
      break;
    case 5: {
      sLONG8 shown = hours == 0 || hours == 12 ? 12 : hours % 12;
      out.AppendLong8(shown).AppendString(separator).AppendPrintf("%02lld", minutes);
      out.AppendString(ListString(hours < 12 ? 8 : 9));
      break;
    }
    case 6:
      out.AppendLong8(allMinutes).AppendString(separator).AppendPrintf("%02lld", seconds);
      break;
    case 7:
      out.AppendLong8(allMinutes).AppendString(TimeWord(sLONG(std::min<sLONG8>(allMinutes, 2)), 2));
      out.AppendLong8(seconds).AppendString(TimeWord(sLONG(seconds), 3));
      break;
    case 8:
      out = VString::Printf("0000-00-00T%02lld:%02lld:%02lld", hours, minutes, seconds);
      break;
    default:
      out.AppendPrintf("%02lld", allHours).AppendString(separator).AppendPrintf("%02lld", minutes);
      out.AppendString(separator).AppendPrintf("%02lld", seconds);
      break;
  }
  if (negative) out.Insert(VString("-"), 1);
}

void FormatTimeSeconds(sLONG seconds, sLONG format, VString& out) {
  FormatTimeValue(VDuration(sLONG8(seconds) * 1000), format, out);
}

void FormatTimeToPString(sLONG seconds, uint8_t* out81, sLONG format) {
  VString text;
  FormatTimeSeconds(seconds, format, text);
  VStringToMacString(text, out81, 81);
}
