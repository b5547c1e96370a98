#pragma once
// The language's date value: day, month and year, each 16 bits, in this order. 0/0/0 is the
// empty date.
#include "platform/fundus/Kernel.h"

struct DateRecord {
  nexa::sWORD day;
  nexa::sWORD month;
  nexa::sWORD year;
};
static_assert(sizeof(DateRecord) == 6);

bool IsEmptyDate(const DateRecord& date);

// Days from 1 January 1904 to the date, both at midnight UTC (proleptic Gregorian calendar).
// Out-of-range days and months carry over as a calendar would; the empty date counts as the
// toolbox's zero time (1 January of year 1).
nexa::sLONG DateToDays(const DateRecord& date);
// 1 January 1904 plus the days; a year below 1 gives the empty date.
void DaysToDate(double days, DateRecord& out);
// The empty date stays empty.
void AddDaysToDate(const DateRecord& date, nexa::sLONG days, DateRecord& out);

bool EqualDates(const DateRecord& a, const DateRecord& b);
// Ordered by year * 10000 + month * 100 + day.
bool DateBefore(const DateRecord& a, const DateRecord& b);
bool DateAfter(const DateRecord& a, const DateRecord& b);
bool DateOnOrBefore(const DateRecord& a, const DateRecord& b);
bool DateOnOrAfter(const DateRecord& a, const DateRecord& b);
// The empty date is valid; years 0 to 22000, real months and days.
bool IsValidDate(const DateRecord& date);
