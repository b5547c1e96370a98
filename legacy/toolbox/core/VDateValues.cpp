#include "legacy/toolbox/core/VDateValues.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "legacy/toolbox/core/VScalarValues.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/streams/VStream.h"
#include "legacy/toolbox/strings/VString.h"

namespace oldbox {

namespace {

sLONG8 FloorDivideDate(sLONG8 a, sLONG8 b) {
  sLONG8 q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

bool IsGregorianLeapYear(sLONG year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

sLONG DaysInMonth(sLONG month, sLONG year) {
  static const sLONG kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsGregorianLeapYear(year)) return 29;
  return kLengths[month - 1];
}

sLONG DayNumberOf(sLONG day, sLONG month, sLONG year) {
  // Days from 1 March to the first of each month.
  static const sLONG kFromMarch[12] = {306, 337, 0, 31, 61, 92, 122, 153, 184, 214, 245, 275};
  sLONG8 y = month < 3 ? year - 1 : year;
  sLONG8 t = month >= 1 && month <= 12 ? kFromMarch[month - 1] : 0;
  sLONG8 n = day + t + 365 * y + FloorDivideDate(y, 4) - FloorDivideDate(y, 100) + FloorDivideDate(y, 400) + 1721118;
  return sLONG(uLONG(uLONG8(n)));
}

const sLONG kDayNumberOfYearZero = DayNumberOf(1, 1, 0);

// A group of characters read as a number: digits accumulate, a minus before any digit makes it
// negative, anything else is skipped.
sLONG ReadDateDigitGroup(const VString& text, sLONG first, sLONG count) {
  sLONG value = 0;
  bool negative = false;
  for (sLONG i = first; i < first + count && i <= text.GetLength(); ++i) {
    UniChar unit = text.GetCharAt(i);
    if (unit == '-' && value == 0) negative = true;
    else if (unit >= '0' && unit <= '9') value = value * 10 + (unit - '0');
  }
  return negative ? -value : value;
}

bool LocalCalendarNow(std::tm* out) {
  std::time_t now = std::time(nullptr);
  return localtime_r(&now, out) != nullptr;
}

}  // namespace

// ---- dates

VDateInMem::VDateInMem(VDateRecord* address, bool clear) : fData(address) {
  if (clear) Clear();
}

VValue* VDateInMem::Clone() const { return new (std::nothrow) VDate(*fData); }

void VDateInMem::Clear() {
  *fData = VDateRecord{};
  fNull = false;
}

void VDateInMem::GetString(VString& target, const VValue* format, sLONG) const {
  target.FromDate(*fData);
  target.ApplyValueFormat(format, false);
}

void VDateInMem::FromDate(const VDateRecord& date, sLONG) {
  *fData = date;
  fNull = false;
  Normalize();
}

void VDateInMem::FromValue(const VValue& value, sLONG) {
  value.GetDate(*fData);
  fNull = value.IsNull();
  if (!fNull) Normalize();
}

void VDateInMem::FromString(const VString& text, sLONG) {
  fNull = text.IsNull();
  if (fNull) return;
  text.GetDate(*fData);
  Normalize();
}

sLONG CompareDateRecords(const VDateRecord& a, const VDateRecord& b) {
  if (a.fYear != b.fYear) return a.fYear > b.fYear ? 1 : -1;
  if (a.fMonth != b.fMonth) return a.fMonth > b.fMonth ? 1 : -1;
  if (a.fDay != b.fDay) return a.fDay > b.fDay ? 1 : -1;
  return 0;
}

sLONG VDateInMem::CompareTo(const VValue& other, bool, sLONG) const {
  VDateRecord theirs;
  other.GetDate(theirs);
  return CompareDateRecords(*fData, theirs);
}

const void* VDateInMem::ReadFromBuffer(const void* address, sLONG) {
  std::memcpy(fData, address, 6);
  fNull = false;
  return static_cast<const uBYTE*>(address) + 6;
}

void* VDateInMem::WriteToBuffer(void* address, sLONG) const {
  std::memcpy(address, fData, 6);
  return static_cast<uBYTE*>(address) + 6;
}

sLONG VDateInMem::ReadFromStream(VStream* stream, uLONG) {
  VDateRecord read;
  read.fYear = stream->GetWord();
  read.fMonth = stream->GetWord();
  read.fDay = stream->GetWord();
  if (fData && stream->GetError() == kStreamOK) *fData = read;
  return stream->GetError();
}

sLONG VDateInMem::WriteToStream(VStream* stream, uLONG tag) {
  if (tag == kTagValue) stream->PutLong(kValueDate);
  VDateRecord date = fData ? *fData : VDateRecord{};
  stream->PutWord(date.fYear);
  stream->PutWord(date.fMonth);
  stream->PutWord(date.fDay);
  return stream->GetError();
}

sLONG VDateInMem::ToDayNumber() const { return DayNumberOf(fData->fDay, fData->fMonth, fData->fYear); }

void VDateInMem::FromDayNumber(sLONG dayNumber) {
  sLONG8 j = sLONG8(dayNumber) - 1721118;
  sLONG8 x = 100 * j - 25;
  sLONG8 c = FloorDivideDate(x, 3652425);
  sLONG8 g = c - FloorDivideDate(c, 4);
  sLONG8 year = FloorDivideDate(100 * g + x, 36525);
  sLONG8 d = g + j - 365 * year - FloorDivideDate(year, 4);
  sLONG8 month = (5 * d + 456) / 153;
  sLONG8 day = d - (153 * month - 457) / 5;
  if (month > 12) {
    month -= 12;
    year += 1;
  }
  fData->fDay = sWORD(day);
  fData->fMonth = sWORD(month);
  fData->fYear = sWORD(year);
}

sLONG8 VDateInMem::ToSeconds() const {
  sLONG day = fData->fDay, month = fData->fMonth, year = fData->fYear;
  if (day == 0 && month == 0 && year == 0) return 0;
  if (day == 0) {
    // The last day of the month before.
    if (--month == 0) {
      month = 12;
      --year;
    }
    if (month >= 1 && month <= 12) day = DaysInMonth(month, year);
  }
  sLONG q = sLONG(FloorDivideDate(month - 1, 12));
  month -= 12 * q;
  year += q;
  bool mirrored = year < 0;
  if (mirrored) year = -year - 1;
  sLONG8 seconds = (sLONG8(DayNumberOf(day, month, year)) - kDayNumberOfYearZero) * 86400;
  return mirrored ? -seconds : seconds;
}

void VDateInMem::FromSeconds(sLONG8 seconds) { FromDayNumber(sLONG(seconds / 86400 + kDayNumberOfYearZero)); }

void VDateInMem::AddToDate(sLONG years, sLONG months, sLONG days) {
  fData->fYear = sWORD(fData->fYear + years);
  fData->fMonth = sWORD(fData->fMonth + months);
  fData->fDay = sWORD(fData->fDay + days);
  Normalize();
}

void VDateInMem::FromSecondsSinceYear(sLONG8 seconds, sLONG year) {
  VDate start(VDateRecord{1, 1, sWORD(year)});
  FromSeconds(start.ToSeconds() + seconds);
}

bool VDateInMem::IsValid() const {
  const VDateRecord& d = *fData;
  return d.fYear > 0 && d.fMonth >= 1 && d.fMonth <= 12 && d.fDay >= 1 && d.fDay <= DaysInMonth(d.fMonth, d.fYear);
}

sLONG VDateInMem::GetDayOfWeek() const {
  std::tm calendar{};
  calendar.tm_year = fData->fYear - 1900;
  calendar.tm_mon = fData->fMonth - 1;
  calendar.tm_mday = fData->fDay;
  calendar.tm_isdst = 0;
  std::time_t stamp = std::mktime(&calendar);
  std::tm back{};
  if (stamp == std::time_t(-1) || !localtime_r(&stamp, &back)) return 0;
  return back.tm_wday;
}

void VDateInMem::SetToday() {
  std::tm now{};
  if (LocalCalendarNow(&now)) *fData = VDateRecord{sWORD(now.tm_mday), sWORD(now.tm_mon + 1), sWORD(now.tm_year + 1900)};
  fNull = false;
}

void VDateInMem::ToISOText(VString& target) const {
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT00:00:00", fData->fYear, fData->fMonth, fData->fDay);
  target.SetCString(text, kCharSetAnsi);
}

void VDateInMem::FromISOText(const VString& source) {
  fNull = source.IsNull();
  if (fNull) return;
  fData->fYear = sWORD(ReadDateDigitGroup(source, 1, 4));
  fData->fMonth = sWORD(ReadDateDigitGroup(source, 6, 2));
  fData->fDay = sWORD(ReadDateDigitGroup(source, 9, 2));
  if (!IsValid()) *fData = VDateRecord{};
}

// ---- times of day

VValue* VHourInMem::Clone() const { return new (std::nothrow) VHour(*fData); }

void VHourInMem::GetString(VString& target, const VValue* format, sLONG) const {
  target.FromTime(*fData);
  target.ApplyValueFormat(format, false);
}

void VHourInMem::FromReal(double value, sLONG) { Store(TruncateRealToLong(value)); }

void VHourInMem::FromValue(const VValue& value, sLONG) {
  *fData = value.GetTime();
  fNull = value.IsNull();
}

void VHourInMem::FromBigLong(const VValue& value, sLONG) {
  fNull = value.IsNull();
  if (!fNull) *fData = value.GetLong();
}

void VHourInMem::FromString(const VString& text, sLONG) {
  fNull = text.IsNull();
  if (!fNull) *fData = TruncateRealToLong(text.GetReal());
}

sLONG VHourInMem::CompareTo(const VValue& other, bool, sLONG) const {
  sLONG theirs = other.GetTime();
  return *fData == theirs ? 0 : (*fData > theirs ? 1 : -1);
}

sLONG VHourInMem::ReadFromStream(VStream* stream, uLONG) {
  sLONG seconds = stream->GetLong();
  if (fData && stream->GetError() == kStreamOK) *fData = seconds;
  return stream->GetError();
}

sLONG VHourInMem::WriteToStream(VStream* stream, uLONG tag) {
  if (tag == kTagValue) stream->PutLong(kValueTime);
  stream->PutLong(fData ? *fData : 0);
  return stream->GetError();
}

void VHourInMem::FromRealRounded(double value) {
  double rounded = std::round(value);
  Store(TruncateRealToLong(rounded));
}

void VHourInMem::SetToNow() {
  std::tm now{};
  if (LocalCalendarNow(&now)) *fData = now.tm_hour * 3600 + now.tm_min * 60 + now.tm_sec;
  fNull = false;
}

void VHourInMem::ToISOText(VString& target) const {
  char text[48];
  std::snprintf(text, sizeof text, "0000-00-00T%02d:%02d:%02d", GetHours(), GetMinutes(), GetSeconds());
  target.SetCString(text, kCharSetAnsi);
}

void VHourInMem::FromISOText(const VString& source) {
  fNull = source.IsNull();
  if (fNull) return;
  *fData = ReadDateDigitGroup(source, 12, 2) * 3600 + ReadDateDigitGroup(source, 15, 2) * 60 +
           ReadDateDigitGroup(source, 18, 2);
}

void VHour::FromString(const VString& text, sLONG) { FromLong(VEngine::StringToTime(text)); }

}  // namespace oldbox
