#pragma once
// The text forms of the language's literal values as the method parser reads them and the
// token printer writes them: dates (three numbers in the system's date order), times (hours,
// minutes and seconds) and real numbers (the system's decimal separator). The printer's forms
// read back to the same values.
#include "platform/fundus/VString.h"
#include "runtime/DateRecord.h"

// The language's digit ranges start at these zero digits: '0' and, by default, no alternate
// one (0). Start-up sets them from the localization settings.
void SetLanguageZeroDigits(nexa::UniChar zero, nexa::UniChar alternate);
nexa::UniChar GetLanguageZeroDigit();
nexa::UniChar GetLanguageAlternateZeroDigit();
// The first character of the system's decimal separator.
nexa::UniChar GetLanguageDecimalSeparator();

// Three numbers in the system's date order; a year below 100 falls in 1930 to 2029. The empty
// date when three numbers are not there, when the day or month is 0 or when a number does not
// fit 16 bits. True when three numbers were found.
bool ParseDateLiteralText(const nexa::VString& text, DateRecord& out);
// Day and month with two digits and the year with all its digits, in the system's order and
// with its date separator; the empty date with zeros.
void FormatDateLiteralText(const DateRecord& date, nexa::VString& out);

// Hours, minutes and seconds (missing ones are 0) into seconds. False when the total does not
// fit 32 bits (seconds 0), or when the minutes or seconds are 60 or more (seconds kept).
bool ParseTimeLiteralText(const nexa::VString& text, nexa::sLONG& outSeconds);
// "hh:mm:ss", hours counting beyond a day.
void FormatTimeLiteralText(nexa::sLONG seconds, nexa::VString& out);

// A number word (digits, the separator, an exponent) as a double.
double ParseRealLiteralText(const nexa::VString& text, nexa::UniChar separator);
// A whole value as its integer; otherwise 15 significant digits when they read back to the
// same value, else as many as it takes.
void FormatRealLiteralText(double value, nexa::UniChar separator, nexa::VString& out);
