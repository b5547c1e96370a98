#include "language/values/ArraySort.h"

#include <gtest/gtest.h>

#include "CellTestSupport.h"
#include "runtime/YieldHook.h"

using nexa::sLONG;

namespace {

MultiArraySortRequest Request(std::vector<ValueCell*> arrays, std::vector<SortKey> keys) {
  MultiArraySortRequest r;
  for (ValueCell* a : arrays) AddSortArray(&r, a);
  r.keys = std::move(keys);
  return r;
}

}  // namespace

TEST(ArraySort, OneArrayBothWays) {
  ValueCell a = NumberArray(VT_ARRAY_LONGINT, {3, 1, 2});
  ValueCell zero = LongCell(99);
  ASSERT_EQ(SetArrayElementFromCell(&a, 0, -1, &zero, 0), 0);
  SortArray(&a, true, nullptr);
  EXPECT_EQ(NumbersOf(a), (std::vector<double>{1, 2, 3}));
  SortArray(&a, false, nullptr);
  EXPECT_EQ(NumbersOf(a), (std::vector<double>{3, 2, 1}));
  EXPECT_EQ(GetLongElement(&a, 0), 99);
  ClearValueCell(&a);

  ValueCell one = NumberArray(VT_ARRAY_REAL, {5});
  SortArray(&one, true, nullptr);
  EXPECT_EQ(NumbersOf(one), (std::vector<double>{5}));
  ClearValueCell(&one);
}

TEST(ArraySort, EqualKeysKeepTheOrderOfTheirCompanions) {
  ValueCell keys = NumberArray(VT_ARRAY_LONGINT, {2, 1, 2});
  ValueCell companions = TextArray(VT_ARRAY_TEXT, {"a", "b", "c"});
  SortArrayWithCompanion(&keys, &companions, true, nullptr);
  EXPECT_EQ(NumbersOf(keys), (std::vector<double>{1, 2, 2}));
  EXPECT_EQ(TextsOf(companions), (std::vector<std::string>{"b", "a", "c"}));
  ClearValueCell(&keys);
  ClearValueCell(&companions);
}

TEST(ArraySort, KeysByKind) {
  struct Case {
    const char* name;
    ValueCell (*make)();
    bool ascending;
    std::vector<std::string> expected;  // the texts of the companion a, b, c, d after the sort
  } cases[] = {
      {"reals descending", [] { return NumberArray(VT_ARRAY_REAL, {0.5, 2.5, -1, 2.5}); }, false, {"b", "d", "a", "c"}},
      {"64-bit integers", [] { return NumberArray(VT_ARRAY_LONG8, {3e15, -4, 3e15 + 1, 0}); }, true, {"b", "d", "a", "c"}},
      {"times", [] {
         ValueCell t = UndefinedCell();
         NewTimeArrayCell(&t, 0);
         for (nexa::sLONG s : {3600, 60, 7200, 0}) AppendTimeElement(&t, s);
         return t;
       }, true, {"d", "b", "a", "c"}},
      {"booleans", [] { return NumberArray(VT_ARRAY_BOOLEAN, {1, 0, 1, 0}); }, true, {"b", "d", "a", "c"}},
      {"legacy texts, empty ones first", [] { return TextArray(VT_ARRAY_TEXT, {"pear", "", "Apple", "fig"}); }, true,
       {"b", "c", "d", "a"}},
      {"strings", [] { return TextArray(VT_ARRAY_STRING, {"pear", "", "Apple", "fig"}, 10); }, true, {"b", "c", "d", "a"}},
      {"Unicode texts", [] { return TextArray(VT_ARRAY_UNITEXT, {"\x8E" "clair", "eclat", "Zed", "abc"}); }, true,
       {"d", "a", "b", "c"}},
      {"dates", [] {
         ValueCell d = UndefinedCell();
         NewDateArrayCell(&d, 0);
         for (DateRecord r : {DateRecord{1, 2, 2000}, DateRecord{31, 12, 1999}, DateRecord{0, 0, 0}, DateRecord{2, 1, 2000}})
           AppendDateElement(&d, r);
         return d;
       }, true, {"c", "b", "d", "a"}},
  };
  for (const Case& c : cases) {
    ValueCell keys = c.make();
    ValueCell companion = TextArray(VT_ARRAY_TEXT, {"a", "b", "c", "d"});
    SortArrayWithCompanion(&keys, &companion, c.ascending, nullptr);
    EXPECT_EQ(TextsOf(companion), c.expected) << c.name;
    ClearValueCell(&keys);
    ClearValueCell(&companion);
  }
}

TEST(ArraySort, SecondKeyDecidesOnlyOnTies) {
  ValueCell first = NumberArray(VT_ARRAY_LONGINT, {2, 1, 2, 1});
  ValueCell second = NumberArray(VT_ARRAY_LONGINT, {1, 5, 0, 4});
  ValueCell names = TextArray(VT_ARRAY_STRING, {"a", "b", "c", "d"}, 5);
  MultiArraySortRequest r = Request({&first, &second, &names}, {{0, 1}, {1, 0}});
  EXPECT_EQ(SortMultipleArrays(&r), 0);
  EXPECT_EQ(TextsOf(names), (std::vector<std::string>{"b", "d", "a", "c"}));
  EXPECT_EQ(r.permutation, nullptr);
  for (ValueCell* c : {&first, &second, &names}) ClearValueCell(c);
}

TEST(ArraySort, CompanionsOfOtherLengths) {
  ValueCell keys = NumberArray(VT_ARRAY_LONGINT, {3, 2, 1});
  ValueCell shorter = NumberArray(VT_ARRAY_LONGINT, {10, 20});
  ValueCell longer = NumberArray(VT_ARRAY_LONGINT, {10, 20, 30, 40, 50});
  MultiArraySortRequest r = Request({&keys, &shorter, &longer}, {{0, 1}});
  EXPECT_EQ(SortMultipleArrays(&r), 0);
  EXPECT_EQ(NumbersOf(shorter), (std::vector<double>{10, 20}));
  EXPECT_EQ(NumbersOf(longer), (std::vector<double>{30, 20, 10, 40, 50}));
  for (ValueCell* c : {&keys, &shorter, &longer}) ClearValueCell(c);
}

namespace {

ValueCell* gShrinkMe = nullptr;
int gYields = 0;

// Another process empties the array while the sorter waits.
void EmptyTheArrayOnYield() {
  ++gYields;
  if (gShrinkMe && gShrinkMe->u.array.count > 0) DeleteArrayElements(gShrinkMe, 1, gShrinkMe->u.array.count);
}

}  // namespace

TEST(ArraySort, AnArrayChangedDuringAYieldIsNotWrittenBlindly) {
  std::vector<std::string> texts;
  for (int i = 0; i < 3000; ++i) texts.push_back(std::to_string((i * 7919) % 3000));
  ValueCell keys = TextArray(VT_ARRAY_TEXT, texts);
  gShrinkMe = &keys;
  gYields = 0;
  SetProcessYieldHook(EmptyTheArrayOnYield);
  SortArray(&keys, true, nullptr);
  SetProcessYieldHook(nullptr);
  EXPECT_GT(gYields, 0);
  EXPECT_EQ(keys.u.array.count, 0);  // nothing reordered into the emptied array
  ClearValueCell(&keys);

  // A request that cannot fetch its arrays again never yields.
  ValueCell big = NumberArray(VT_ARRAY_LONGINT, std::vector<double>(3000, 1));
  gShrinkMe = nullptr;
  gYields = 0;
  SetProcessYieldHook(EmptyTheArrayOnYield);
  MultiArraySortRequest r = Request({&big}, {{0, 1}});
  EXPECT_EQ(SortMultipleArrays(&r), 0);
  SetProcessYieldHook(nullptr);
  EXPECT_EQ(gYields, 0);
  ClearValueCell(&big);
}

TEST(ArraySort, LargeSortsStayStable) {
  std::vector<double> keys, order;
  for (int i = 0; i < 5000; ++i) {
    keys.push_back(i % 7);
    order.push_back(i);
  }
  ValueCell k = NumberArray(VT_ARRAY_LONGINT, keys);
  ValueCell o = NumberArray(VT_ARRAY_LONGINT, order);
  gYields = 0;
  gShrinkMe = nullptr;
  SetProcessYieldHook(EmptyTheArrayOnYield);
  SortArrayWithCompanion(&k, &o, true, nullptr);
  SetProcessYieldHook(nullptr);
  EXPECT_GT(gYields, 0);
  std::vector<double> sortedKeys = NumbersOf(k), sortedOrder = NumbersOf(o);
  for (size_t i = 1; i < sortedKeys.size(); ++i) {
    ASSERT_LE(sortedKeys[i - 1], sortedKeys[i]);
    if (sortedKeys[i - 1] == sortedKeys[i]) {
      ASSERT_LT(sortedOrder[i - 1], sortedOrder[i]);
    }
  }
  ClearValueCell(&k);
  ClearValueCell(&o);
}
