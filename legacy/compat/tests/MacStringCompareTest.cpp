#include "legacy/compat/MacStringCompare.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(MacStringCompare, OrderAndWildcards) {
  struct Case {
    const char* a;
    const char* b;
    bool matching;
    nexa::sLONG result;  // -1: any order but not equal
  } cases[] = {
      {"apple", "apple", false, 0},  {"Apple", "apple", false, 0}, {"apple", "banana", false, 2},
      {"pear", "apple", false, 1},   {"", "a", false, 2},          {"abc", "a@", true, 0},
      {"abc", "@c", true, 0},        {"abc", "a@d", true, -1},      {"ABC", "a@", true, 0},
      {"abc", "a@", false, -1},       {"a@", "a@", false, 0},       {"xaybz", "@a@b@", true, 0},
  };
  for (const Case& c : cases) {
    nexa::sLONG r =
        CompareMacStrings(c.a, c.b, nexa::sLONG(std::strlen(c.a)), nexa::sLONG(std::strlen(c.b)), c.matching);
    if (c.result < 0) {
      EXPECT_NE(r, 0) << c.a << " / " << c.b;
    } else {
      EXPECT_EQ(r, c.result) << c.a << " / " << c.b;
    }
  }
}

TEST(MacStringCompare, OnlyWildcardsMatchAnything) {
  EXPECT_TRUE(IsAllWildcardText("", 0));
  EXPECT_TRUE(IsAllWildcardText("@@", 2));
  EXPECT_FALSE(IsAllWildcardText("@x", 2));
  EXPECT_FALSE(IsAllWildcardText("x", 1));
}

// Values compared as "like": a text without a handle matches an all-wildcard pattern only; a
// string against a text compares their characters.
TEST(MacStringCompare, CellsCompareLikeWithTextsWithoutHandles) {
  const MacCellText empty{true, nullptr, 0};
  const MacCellText wildcards{false, "@@", 2}, x{false, "x", 1}, pattern{false, "a@", 2};
  const MacCellText abc{true, "abc", 3};
  EXPECT_EQ(CompareMacCellsLike(empty, wildcards), 0);
  EXPECT_EQ(CompareMacCellsLike(empty, x), 2);
  EXPECT_EQ(CompareMacCellsLike(empty, empty), 0);
  EXPECT_EQ(CompareMacCellsLike(x, empty), 1);
  EXPECT_EQ(CompareMacCellsLike(wildcards, empty), 0);
  EXPECT_EQ(CompareMacCellsLike(abc, pattern), 0);
  EXPECT_NE(CompareMacCellsLike(x, pattern), 0);
}
