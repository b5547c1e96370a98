#pragma once
// The literal values of method text as the token printer writes them, in forms that the
// parser reads back to the same values: dates with their numbers as stored, times with the ':'
// the time literal accepts, reals with as many digits as the value needs. The readers are the
// runtime's (ParseDateString, ParseTimeString, ParseRealString).
#include "platform/fundus/VString.h"
#include "runtime/DateRecord.h"

// The language's digit ranges start at these zero digits: '0' and, by default, no alternate
// one (0). Start-up sets them from the localization settings.
void SetLanguageZeroDigits(nexa::UniChar zero, nexa::UniChar alternate);
nexa::UniChar GetLanguageZeroDigit();
nexa::UniChar GetLanguageAlternateZeroDigit();

// Day and month with two digits and the year with all its digits, in the system's order and
// with its date separator (one the date literal accepts, else '/'); the empty date with zeros.
// The numbers are written as stored, out-of-range ones included.
void FormatDateLiteralText(const DateRecord& date, nexa::VString& out);
// "hh:mm:ss", hours counting beyond a day.
void FormatTimeLiteralText(nexa::sLONG seconds, nexa::VString& out);
// The runtime's text of a real when it reads back to the same value, else the shortest text
// that does; infinities as an exponent the reader takes back to infinity.
void FormatRealLiteralText(double value, nexa::UniChar separator, nexa::VString& out);
