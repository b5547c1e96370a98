#pragma once
// Numbers as text, independent of the C library's locale: decimal and hexadecimal integers,
// reals read and written with the program's own decimal separator, and the language's words
// for true and false. Length-prefixed strings are legacy (Mac) strings: a length byte, then
// the characters.
#include "platform/fundus/VString.h"

// The system's separators, fixed when the application starts (the user's international
// settings); '.' and ',' until then.
void InitSystemNumberSeparators(const nexa::VString& decimalSeparator, const nexa::VString& thousandsSeparator);
// From the user's international settings (VIntlMgr's default settings), at start-up.
void InitSystemNumberSeparatorsFromSettings();
nexa::UniChar GetSystemDecimalSeparator();
nexa::UniChar GetSystemThousandsSeparator();

// Every decimal digit accumulates and every '-' toggles the sign; other characters are ignored.
nexa::sLONG PStringToLong(const uint8_t* pstring);
void LongToPString(nexa::sLONG value, uint8_t* out);
// Upper-case digits; with `pad`, "0x" and 4 or 8 digits.
void LongToHexPString(nexa::uLONG value, uint8_t* out, bool pad);
// Hexadecimal digits of either case accumulate; other characters are ignored.
nexa::uLONG PStringHexToLong(const uint8_t* pstring);
// Two, four or eight upper-case digits and a terminating zero.
void ByteToHex(uint8_t value, char* out);
void WordToHex(nexa::uWORD value, char* out);
void LongToHex(nexa::uLONG value, char* out);

// Reads the number a text holds, skipping what is not part of it ("1 234,5" with ',' is
// 1234.5). A separator of 0 means the system's. Up to 15 significant digits and a non-negative
// power of ten are computed exactly; anything else is rounded correctly from the decimal text.
double ParseRealString(const nexa::VString& text, nexa::UniChar separator = 0);
void ParseRealPString(const uint8_t* pstring, double* out, bool usePeriod);
// 15 significant digits; plain decimals between 1e-16 and 1, "%g" forms otherwise; "INF",
// "-INF", and an empty text for NaN. A separator of 0 means the system's.
void FormatRealNumber(nexa::UniChar separator, double value, nexa::VString& out);
// A value equal to its 32-bit integer as that integer, else FormatRealNumber with '.' or the
// system's separator.
void RealToString(double value, nexa::VString& out, bool usePeriod);
void RealToPString(double value, uint8_t* out81, bool usePeriod);

// The language's words for true and false.
void BooleanToPString(bool value, uint8_t* out81);
bool IsTrueWord(const nexa::VString& text);
void ParseBooleanPString(const uint8_t* pstring, nexa::sWORD* out);

// x to the power n by repeated squaring; a negative n gives the reciprocal.
double IntegerPower(double x, nexa::sLONG n);
// A NaN operand is ignored unless both are.
double MaxIgnoringNaN(double a, double b);
double MinIgnoringNaN(double a, double b);
