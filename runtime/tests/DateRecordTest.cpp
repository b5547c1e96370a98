#include "runtime/DateRecord.h"

#include <gtest/gtest.h>

TEST(DateRecord, DaysSince1904) {
  struct Case {
    DateRecord date;
    nexa::sLONG days;
  } cases[] = {
      {{1, 1, 1904}, 0},     {{2, 1, 1904}, 1},      {{1, 3, 1904}, 60},  {{31, 12, 1903}, -1},
      {{1, 1, 1970}, 24107}, {{29, 2, 2000}, 35123}, {{0, 0, 0}, -695055},      {{32, 1, 1904}, 31},
      {{1, 13, 1903}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateToDays(c.date), c.days) << c.date.day << "/" << c.date.month << "/" << c.date.year;
  }
}

TEST(DateRecord, DaysBackToDates) {
  for (nexa::sLONG days : {-100000, -1, 0, 59, 60, 35123, 1000000}) {
    DateRecord d;
    DaysToDate(days, d);
    EXPECT_EQ(DateToDays(d), days);
  }
  DateRecord d;
  DaysToDate(-800000, d);  // before year 1
  EXPECT_TRUE(IsEmptyDate(d));
  AddDaysToDate(DateRecord{28, 2, 1900}, 1, d);
  EXPECT_TRUE(EqualDates(d, DateRecord{1, 3, 1900}));
  AddDaysToDate(DateRecord{}, 5, d);
  EXPECT_TRUE(IsEmptyDate(d));
}

TEST(DateRecord, ValidityAndOrder) {
  EXPECT_FALSE(IsValidDate({29, 2, 1900}));
  EXPECT_TRUE(IsValidDate({29, 2, 2000}));
  EXPECT_FALSE(IsValidDate({1, 1, 22001}));
  EXPECT_TRUE(IsValidDate({0, 0, 0}));
  EXPECT_FALSE(IsValidDate({31, 4, 2001}));
  EXPECT_TRUE(DateBefore({31, 12, 1999}, {1, 1, 2000}));
  EXPECT_TRUE(DateAfter({2, 1, 2000}, {1, 1, 2000}));
  EXPECT_TRUE(DateOnOrBefore({1, 1, 2000}, {1, 1, 2000}));
}
