#include <gtest/gtest.h>

#include "design/DynamicReferences.h"
#include "design/specs/VTipRef.h"
#include "language/values/VDataSource_value.h"
#include "platform/fundus/VTime.h"

using namespace nexa;

namespace {

TEST(DynamicReferences, CountingAndStrippingReferences) {
  struct Case {
    const char* text;
    sLONG count;
    const char* stripped;
  } cases[] = {
      {"plain", 0, "plain"},
      {"a<x>b<y>c", 2, "abc"},
      {"<>", 1, ""},
      {"<a<b>c>", 1, "c>"},
      {"open < only", 0, "open < only"},
      {"x<y> z <", 1, "x z <"},
  };
  for (const Case& c : cases) {
    VString text(c.text);
    EXPECT_EQ(CountTextReferences(text), c.count) << c.text;
    EXPECT_EQ(HasTextReference(text), c.count > 0) << c.text;
    StripTextReferences(text);
    EXPECT_EQ(text.ToUTF8(), c.stripped) << c.text;
  }
}

TEST(DynamicReferences, TipNumbersOfZeroOrLessShareTheEmptyReference) {
  VTipRef* zero = TipRefForNumber(0);
  VTipRef* negative = TipRefForNumber(-5);
  VTipRef* shared = SharedEmptyTipRef();
  EXPECT_EQ(zero, negative);
  EXPECT_EQ(zero, shared);
  VTipRef* seven = TipRefForNumber(7);
  EXPECT_NE(seven, shared);
  EXPECT_EQ(seven->GetTipNumber(), 7);
  EXPECT_EQ(seven->GetStringListID(), 0);
  for (VTipRef* tip : {zero, negative, shared, seven}) tip->Release();
}

TEST(DynamicReferences, DefaultValuePlaceholders) {
  ValueCell date{};
  date.type = VT_DATE;
  auto* dateSource = new VDataSource_value(&date, false, 0);
  ApplyDefaultValue(VString("#D"), dateSource, nullptr, nullptr);
  VTime now;
  VTime::Now(now);
  sWORD y, m, d, h, mi, s, ms;
  now.GetLocalTime(y, m, d, h, mi, s, ms);
  EXPECT_EQ(date.u.date.year, y);
  EXPECT_EQ(date.u.date.month, m);
  EXPECT_EQ(date.u.date.day, d);
  dateSource->Release();

  ValueCell number{};
  number.type = VT_REAL;
  auto* numberSource = new VDataSource_value(&number, false, 0);
  ApplyDefaultValue(VString("#N"), numberSource, nullptr, nullptr);
  EXPECT_EQ(number.u.real, 0) << "no table context: record number 0";
  ApplyDefaultValue(VString("1#x2"), numberSource, nullptr, nullptr);
  EXPECT_EQ(number.u.real, 12) << "an unknown letter removes both characters";
  ApplyDefaultValue(VString("42"), numberSource, nullptr, nullptr);
  EXPECT_EQ(number.u.real, 42);
  numberSource->Release();
}

}  // namespace
