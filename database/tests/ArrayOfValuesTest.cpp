// Searching the values of an array as a query's "=" would compare them.
#include <gtest/gtest.h>

#include "database/VDBQzDataSourceArray.h"

namespace {

using namespace nexa;

DBQzValue S(const char16_t* text) { return DBQzValue::String(VString(text)); }

TEST(ArrayOfValuesTest, TextFollowsTheQueryComparison) {
  VRefPtr<DBQzCollator> collator = DBQzCollator::New("", false);
  VDBQzDataSourceArray_cv array({S(u"\u00e9cole"), S(u"Zebra"), S(u"ab@"), S(u"apple")}, DB_TEXT, collator.Get());
  EXPECT_EQ(array.CountValues(), 4);
  struct Case {
    const char16_t* value;
    bool found;
  };
  for (const Case& c : {Case{u"ECOLE", true}, Case{u"ecole", true}, Case{u"zebra", true}, Case{u"abc", true},
                        Case{u"AB", true}, Case{u"xab", false}, Case{u"apples", false}, Case{u"", false}}) {
    EXPECT_EQ(array.ContainsValue(S(c.value)), c.found) << VString(c.value).ToUTF8();
  }
  EXPECT_FALSE(array.ContainsValue(DBQzValue::Integer(3)));
}

TEST(ArrayOfValuesTest, NumbersBooleansAndDates) {
  VDBQzDataSourceArray_cv reals({DBQzValue::FromReal(1.0), DBQzValue::FromReal(-2.5)}, DB_REAL, nullptr);
  EXPECT_TRUE(reals.ContainsValue(DBQzValue::FromReal(1.0005), 0.001));
  EXPECT_FALSE(reals.ContainsValue(DBQzValue::FromReal(1.0005), 0));
  EXPECT_TRUE(reals.ContainsValue(DBQzValue::Integer(1)));

  VDBQzDataSourceArray_cv booleans({DBQzValue::Boolean(false)}, DB_BOOLEAN, nullptr);
  EXPECT_FALSE(booleans.ContainsValue(DBQzValue::Boolean(true)));
  EXPECT_TRUE(booleans.ContainsValue(DBQzValue::Boolean(false)));

  DBQzDate date;
  date.day = 15;
  date.month = 3;
  date.year = 2010;
  VDBQzDataSourceArray_cv dates({DBQzValue::Date(date)}, DB_TIME, nullptr);
  EXPECT_TRUE(dates.ContainsValue(DBQzValue::Date(date)));
  date.day = 16;
  EXPECT_FALSE(dates.ContainsValue(DBQzValue::Date(date)));
}

}  // namespace
