#include "legacy/compat/ResourceSwapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "legacy/compat/VSwapMgr.h"
#include "legacy/compat/VValueBagAttributes.h"
#include "platform/fundus/VValueBag.h"

using Bytes = std::vector<uint8_t>;

namespace {

uint32_t Type(const char* code) {
  return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
         uint8_t(code[3]);
}

Bytes Counting(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i + 1);
  return b;
}

}  // namespace

TEST(ResourceSwapping, TypesFollowTheirRules) {
  struct Case {
    const char* type;
    bool pseudo;
    Bytes data, expected;
    bool covered, overrun;
  } cases[] = {
      {"STR ", false, {1, 2, 3, 4}, {1, 2, 3, 4}, true, false},
      {"wlog", false, {1, 2, 3, 4, 5, 6}, {4, 3, 2, 1, 5, 6}, true, false},
      {"KEYS", false, {1, 2, 3, 4, 5}, {2, 1, 4, 3, 5}, true, false},
      {"TBar", false, {1, 2, 3, 4, 5, 6, 7, 8}, {4, 3, 2, 1, 8, 7, 6, 5}, true, false},
      {"zzzz", false, {1, 2, 3, 4}, {1, 2, 3, 4}, false, false},
      // '#GRP' of 6 bytes in a pseudo-resource: not a multiple of 4, left alone
      {"#GRP", true, Counting(6), Counting(6), false, false},
      {"#GRP", true, Counting(8), {2, 1, 4, 3, 8, 7, 6, 5}, true, false},
      {"PRQZ", false, Counting(9), Counting(9), true, false},
      // 'PIC#' whose size is not 2 + count x 34: only the count
      {"PIC#", false, {0, 1, 9, 9, 9, 9}, {1, 0, 9, 9, 9, 9}, true, false},
      // a Pascal string that runs past the end stops the walk
      {"FON#", false, {0, 2, 0, 7, 3, 'a', 'b', 'c', 0, 8}, {2, 0, 7, 0, 3, 'a', 'b', 'c', 8, 0}, true, true},
      {"l123", false, Counting(14), {2, 1, 4, 3, 6, 5, 8, 7, 10, 9, 12, 11, 14, 13}, true, false},
      {"l123", true, Counting(14), Counting(14), true, false},
      {"QZHE", true, Counting(16), {4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9, 14, 13, 16, 15}, true, false},
  };
  for (Case& c : cases) {
    const bool covered = c.pseudo ? SwapPseudoResourceByType(1, Type(c.type), nexa::sLONG(c.data.size()), c.data.data())
                                  : SwapResourceByType(1, Type(c.type), nexa::sLONG(c.data.size()), c.data.data());
    EXPECT_EQ(covered, c.covered) << c.type;
    EXPECT_EQ(c.data, c.expected) << c.type;
    EXPECT_EQ(GetSwapOverrunFlag(), c.overrun) << c.type;
  }
}

TEST(ResourceSwapping, QuickTimeRecordsHaveAnUnalignedTail) {
  Bytes data = Counting(38);
  ASSERT_TRUE(SwapResourceByType(1, Type("QTxy"), 38, data.data()));
  EXPECT_EQ(Bytes(data.begin(), data.begin() + 4), (Bytes{4, 3, 2, 1}));
  EXPECT_EQ(Bytes(data.begin() + 20, data.begin() + 22), (Bytes{22, 21}));      // the 16-bit field
  EXPECT_EQ(Bytes(data.begin() + 22, data.begin() + 26), (Bytes{26, 25, 24, 23}));  // then longs from 22
  EXPECT_EQ(Bytes(data.begin() + 34, data.end()), (Bytes{38, 37, 36, 35}));
  Bytes shorter = Counting(30);
  SwapResourceByType(1, Type("QTab"), 30, shorter.data());
  EXPECT_TRUE(GetSwapOverrunFlag());
  EXPECT_EQ(shorter, Counting(30));
}

TEST(ResourceSwapping, CountsAreTakenInTheDirectionOfTheSwap) {
  // A colour table with two entries (size 1), read from the file then written back.
  Bytes file = {0, 0, 0, 1, 0, 2, 0, 1, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8};
  Bytes data = file;
  ASSERT_TRUE(SwapResourceByType(1, Type("clut"), nexa::sLONG(data.size()), data.data()));
  EXPECT_EQ(data[6], 1);
  EXPECT_EQ(data[22], 8);
  ASSERT_TRUE(SwapResourceByType(0, Type("clut"), nexa::sLONG(data.size()), data.data()));
  EXPECT_EQ(data, file);

  Bytes bundle = {0, 3, 0, 0, 0, 1, 0, 2, 0, 3, 0, 0, 0, 4, 0, 5, 0, 6, 0, 0, 0, 7, 0, 8, 0, 9};
  Bytes copy = bundle;
  SwapBundleResource(copy.data(), nexa::sLONG(copy.size()), true);
  EXPECT_EQ(copy[0], 3);
  EXPECT_EQ(copy[2], 1);
  SwapBundleResource(copy.data(), nexa::sLONG(copy.size()), false);
  EXPECT_EQ(copy, bundle);
  // A count larger than the data: the walk stops at the end.
  Bytes truncated = {0, 9, 0, 0, 0, 1, 0, 2};
  SwapBundleResource(truncated.data(), nexa::sLONG(truncated.size()), true);
  EXPECT_EQ(truncated, (Bytes{9, 0, 0, 0, 0, 1, 0, 2}));
}

TEST(ResourceSwapping, MenuItemsFindTheirFieldsAfterThePaddedStrings) {
  // Strings of 4 and 5 characters: 6 bytes each; single bytes at 12, words at 20 and 22, the
  // count at 24, the counted words from 26.
  Bytes data = {4, 'a', 'b', 'c', 'd', 0, 5, 'v', 'w', 'x', 'y', 'z', 1, 2, 3, 4, 5, 6, 7, 8, 0, 9, 0, 10, 0, 2, 0,
                11, 0, 12};
  SwapMenuItemResource(data.data(), nexa::sLONG(data.size()), true);
  EXPECT_EQ(Bytes(data.begin() + 12, data.begin() + 20), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(Bytes(data.begin() + 20, data.end()), (Bytes{9, 0, 10, 0, 2, 0, 11, 0, 12, 0}));
}

TEST(ValueBagAttributes, DefaultsAreNotStored) {
  static const VShortAttribute kTask("source_user_task_id", -1);
  static const VLongAttribute kSize("size", 100);
  static const VStringAttribute kKind("kind", "text");
  nexa::VValueBag bag;
  EXPECT_EQ(GetShortAttributeOrDefault(kTask, &bag), -1);
  SetShortAttribute(kTask, &bag, 7);
  EXPECT_EQ(GetShortAttributeOrDefault(kTask, &bag), 7);
  SetShortAttribute(kTask, &bag, -1);
  EXPECT_FALSE(bag.AttributeExists(nexa::VString("source_user_task_id")));
  SetLongAttribute(kSize, &bag, 70000);
  EXPECT_EQ(GetLongAttributeOrDefault(kSize, &bag), 70000);
  EXPECT_EQ(GetShortAttributeOrDefault(VShortAttribute("size", 0), &bag), nexa::sWORD(70000));  // cut to 16 bits
  nexa::VString text;
  GetStringAttributeOrDefault(kKind, text, nullptr);
  EXPECT_EQ(text.ToUTF8(), "text");
  SetLongAttribute(kSize, nullptr, 5);  // nothing to write into
  EXPECT_EQ(GetLongAttributeOrDefault(kSize, nullptr), 100);
}
