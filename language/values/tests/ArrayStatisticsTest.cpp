#include "language/values/ArrayStatistics.h"

#include <cmath>
#include <memory>

#include "language/values/tests/CellTestSupport.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VReal.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VTime.h"

using nexa::sLONG;
using nexa::VValue;

namespace {

struct Result {
  nexa::sWORD code;
  std::unique_ptr<VValue> value;
};

Result Aggregate(const ValueCell& array, sLONG function) {
  VValue* value = reinterpret_cast<VValue*>(1);
  nexa::sWORD code = ArrayAggregate(&array, function, nullptr, &value);
  return Result{code, std::unique_ptr<VValue>(value)};
}

double RealOf(const Result& r) {
  EXPECT_NE(r.value, nullptr);
  EXPECT_EQ(r.value ? r.value->GetValueKind() : nexa::VK_EMPTY, nexa::VK_REAL);
  return r.value ? static_cast<nexa::VReal*>(r.value.get())->GetReal() : NAN;
}

}  // namespace

TEST(ArrayStatistics, NumbersGiveReals) {
  ValueCell reals = NumberArray(VT_ARRAY_REAL, {1, 2, 3, 4});
  ValueCell longs = NumberArray(VT_ARRAY_LONGINT, {1, 2, 3, 4});
  ValueCell integers = NumberArray(VT_ARRAY_INTEGER, {1, 2, 3, 4});
  struct Case {
    sLONG function;
    double value;
  } cases[] = {
      {kAggregateSum, 10},          {kAggregateAverage, 2.5},           {kAggregateMaximum, 4},
      {kAggregateMinimum, 1},       {kAggregateSumOfSquares, 30},       {kAggregateVariance, 20.0 / 12},
      {kAggregateStandardDeviation, std::sqrt(20.0 / 12)},              {kAggregateCount, 4},
  };
  for (const ValueCell* array : {&reals, &longs, &integers})
    for (const Case& c : cases) {
      Result r = Aggregate(*array, c.function);
      EXPECT_EQ(r.code, 0);
      EXPECT_DOUBLE_EQ(RealOf(r), c.value) << int(array->type) << " " << c.function;
    }
  Result none = Aggregate(reals, 9);
  EXPECT_EQ(none.code, 0);
  EXPECT_EQ(none.value, nullptr);
  for (ValueCell* a : {&reals, &longs, &integers}) ClearValueCell(a);
}

TEST(ArrayStatistics, SmallArraysDoNotDivideByZero) {
  ValueCell empty = NumberArray(VT_ARRAY_REAL, {});
  ValueCell one = NumberArray(VT_ARRAY_REAL, {-7.5});
  ValueCell equal = NumberArray(VT_ARRAY_REAL, {0.1, 0.1, 0.1});
  EXPECT_EQ(RealOf(Aggregate(empty, kAggregateSum)), 0);
  EXPECT_EQ(RealOf(Aggregate(empty, kAggregateAverage)), 0);
  EXPECT_EQ(RealOf(Aggregate(empty, kAggregateCount)), 0);
  EXPECT_EQ(RealOf(Aggregate(one, kAggregateVariance)), 0);
  EXPECT_EQ(RealOf(Aggregate(one, kAggregateStandardDeviation)), 0);
  EXPECT_EQ(RealOf(Aggregate(one, kAggregateMinimum)), -7.5);
  EXPECT_GE(RealOf(Aggregate(equal, kAggregateVariance)), 0);
  EXPECT_FALSE(std::isnan(RealOf(Aggregate(equal, kAggregateStandardDeviation))));
  for (ValueCell* a : {&empty, &one, &equal}) ClearValueCell(a);
}

TEST(ArrayStatistics, TimesGiveDurationsAndReals) {
  ValueCell times = UndefinedCell();
  NewTimeArrayCell(&times, 0);
  AppendTimeElement(&times, 30);
  AppendTimeElement(&times, 60);
  struct Case {
    sLONG function;
    nexa::ValueKind kind;
    double value;
  } cases[] = {
      {kAggregateSum, nexa::VK_DURATION, 90000},       {kAggregateAverage, nexa::VK_DURATION, 45000},
      {kAggregateMaximum, nexa::VK_DURATION, 60000},   {kAggregateMinimum, nexa::VK_DURATION, 30000},
      {kAggregateSumOfSquares, nexa::VK_REAL, 4500},   {kAggregateVariance, nexa::VK_REAL, 450},
      {kAggregateStandardDeviation, nexa::VK_DURATION, std::round(std::sqrt(450.0) * 1000)},
      {kAggregateCount, nexa::VK_REAL, 2},
  };
  for (const Case& c : cases) {
    Result r = Aggregate(times, c.function);
    ASSERT_NE(r.value, nullptr) << c.function;
    EXPECT_EQ(r.value->GetValueKind(), c.kind) << c.function;
    EXPECT_EQ(static_cast<nexa::VValueSingle*>(r.value.get())->GetReal(), c.value) << c.function;
  }
  ClearValueCell(&times);
}

TEST(ArrayStatistics, DatesBooleansTextsAndOtherKinds) {
  ValueCell dates = UndefinedCell();
  NewDateArrayCell(&dates, 0);
  for (DateRecord d : {DateRecord{3, 5, 2010}, DateRecord{31, 12, 1999}, DateRecord{1, 1, 2011}})
    AppendDateElement(&dates, d);
  Result latest = Aggregate(dates, kAggregateMaximum);
  ASSERT_NE(latest.value, nullptr);
  nexa::VString xml;
  static_cast<nexa::VTime*>(latest.value.get())->GetXMLString(xml, nexa::kXMLTime_UTC);
  EXPECT_EQ(xml.ToUTF8(), "2011-01-01T00:00:00Z");
  static_cast<nexa::VTime*>(Aggregate(dates, kAggregateMinimum).value.get())->GetXMLString(xml, nexa::kXMLTime_UTC);
  EXPECT_EQ(xml.ToUTF8(), "1999-12-31T00:00:00Z");
  EXPECT_EQ(RealOf(Aggregate(dates, kAggregateCount)), 3);
  Result sum = Aggregate(dates, kAggregateSum);
  EXPECT_EQ(sum.code, -2);
  EXPECT_EQ(sum.value, nullptr);

  ValueCell booleans = UndefinedCell();
  NewBooleanArrayCell(&booleans, 0);
  for (bool b : {true, false, true}) AppendBooleanElement(&booleans, b);
  EXPECT_EQ(RealOf(Aggregate(booleans, kAggregateSum)), 2);
  EXPECT_EQ(RealOf(Aggregate(booleans, kAggregateMaximum)), 1);
  EXPECT_EQ(RealOf(Aggregate(booleans, kAggregateMinimum)), 0);
  EXPECT_EQ(RealOf(Aggregate(booleans, kAggregateCount)), 3);
  Result average = Aggregate(booleans, kAggregateAverage);
  EXPECT_EQ(average.code, -2);
  EXPECT_EQ(RealOf(average), 0);
  ValueCell noBooleans = UndefinedCell();
  NewBooleanArrayCell(&noBooleans, 0);
  EXPECT_EQ(RealOf(Aggregate(noBooleans, kAggregateMinimum)), 0);

  ValueCell texts = TextArray(VT_ARRAY_TEXT, {"a", "b"});
  EXPECT_EQ(RealOf(Aggregate(texts, kAggregateCount)), 2);
  Result textSum = Aggregate(texts, kAggregateSum);
  EXPECT_EQ(textSum.code, 0);
  EXPECT_EQ(textSum.value, nullptr);

  ValueCell pictures = UndefinedCell();
  NewPictureArrayCell(&pictures, 4);
  Result count = Aggregate(pictures, kAggregateCount);
  ASSERT_NE(count.value, nullptr);
  EXPECT_EQ(count.value->GetValueKind(), nexa::VK_LONG);
  EXPECT_EQ(static_cast<nexa::VLong*>(count.value.get())->GetLong(), 4);
  EXPECT_EQ(Aggregate(pictures, kAggregateSum).code, -2);

  ValueCell notArray = LongCell(3);
  EXPECT_EQ(Aggregate(notArray, kAggregateCount).code, -2);
  for (ValueCell* a : {&dates, &booleans, &noBooleans, &texts, &pictures}) ClearValueCell(a);
}
