#pragma once
// Dates and times as text: reading what users type or files hold (the system's date order, a
// two-digit year placed in the default century, ISO 8601 and RFC 3339 forms) and writing them
// with the language's numbered display formats. Separators, date order and system formats are
// those of the current international settings (VIntlMgr); words come from string list 149.
#include "platform/fundus/VString.h"
#include "runtime/DateRecord.h"

namespace nexa {
class VDuration;
class VTime;
}  // namespace nexa

// The default-century setting. A century of 0 or below means not set (base 1900, pivot 30);
// otherwise the base is century * 100 and the pivot the given year modulo 100 (0 when negative).
void SetDefaultCentury(nexa::sLONG century, nexa::sLONG pivotYear);
// The base year and the pivot: two-digit years below the pivot fall in base + 100.
void GetCenturyWindow(nexa::sLONG& base, nexa::sLONG& pivot);

// "yyyy-mm-ddThh:mm:ss" as written (no zone change), or a longer RFC 3339 text taken in local
// time. False when the text has neither form.
bool ParseDateTimeText(const nexa::VString& text, DateRecord& outDate, nexa::sLONG& outSeconds);
// The ISO form, else three numbers in the system's date order (digits of any script). The
// empty date when the text does not hold a date. True when the ISO form or three numbers were
// found.
bool ParseDateString(const nexa::VString& text, DateRecord& outDate);
// As ParseDateString, but false for three numbers that give no date (a day or month below 1 or a
// part beyond 16 bits): an entry refuses them, where the language's conversions take the empty date.
bool ParseEnteredDate(const nexa::VString& text, DateRecord& outDate);
bool ParsePStringDate(const uint8_t* pstring, DateRecord& outDate);
// The ISO form's time, else hours, minutes and seconds with the morning and afternoon markers.
// The seconds are stored in any case; valid when minutes and seconds are below 60 and the
// total fits in 32 bits (0 otherwise).
bool ParseTimeString(const nexa::VString& text, nexa::sLONG& outSeconds);
bool ParseTimePString(const uint8_t* pstring, nexa::sLONG& outSeconds);

// Date display formats: 0, 4, 7, 15 numeric; 1-3 the system's short, medium, long formats;
// 5, 6 long and abbreviated localized patterns; 8 XML local, 9 XML UTC; 10 RFC 822. 100 + n is
// n with an empty text for the empty date.
void FormatDateValue(const nexa::VTime& time, nexa::sLONG format, nexa::VString& out, bool local);
// The local date at midnight, plus the seconds when they stay within the date's month.
void FormatDate(const DateRecord& date, nexa::sLONG seconds, nexa::sLONG format, nexa::VString& out);
// Into an 81-byte length-prefixed legacy string.
void FormatDateToPString(const DateRecord& date, uint8_t* out81, nexa::sLONG format);

// Time display formats: 0, 1, 12 and above h:mm:ss; 2 h:mm; 3, 4 with words; 5 12-hour clock;
// 6, 7 minutes and seconds; 8 ISO time; 9-11 the system's formats. 100 + n is n with an empty
// text for a zero duration.
void FormatTimeValue(const nexa::VDuration& duration, nexa::sLONG format, nexa::VString& out);
void FormatTimeSeconds(nexa::sLONG seconds, nexa::sLONG format, nexa::VString& out);
void FormatTimeToPString(nexa::sLONG seconds, uint8_t* out81, nexa::sLONG format);
