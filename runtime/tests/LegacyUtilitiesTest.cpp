#include "runtime/LegacyUtilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

TEST(LegacyUtilities, RoundRealToLongRoundsHalfAwayFromZeroAndSaturates) {
  struct Case {
    double in;
    nexa::sLONG out;
  } cases[] = {
      {2.5, 3},   {-2.5, -3}, {2.4, 2},          {-2.6, -3},          {0.49999, 0},
      {1e12, INT32_MAX}, {-1e12, INT32_MIN}, {2147483646.6, INT32_MAX}, {std::nan(""), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundRealToLong(c.in), c.out) << c.in;
}

TEST(LegacyUtilities, CopyPStringCutsToTheCapacity) {
  const uint8_t src[] = {5, 'h', 'e', 'l', 'l', 'o'};
  uint8_t dst[8];
  std::memset(dst, '#', sizeof dst);
  CopyPString(src, dst, 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(dst), 6), std::string("\x05hello"));
  std::memset(dst, '#', sizeof dst);
  CopyPString(src, dst, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(dst), 5), std::string("\x03hel#"));
  CopyPString(src, dst, 0);  // nothing, not even the length
  EXPECT_EQ(dst[0], 3);
}

TEST(LegacyUtilities, EmptyPointerReferences) {
  EXPECT_TRUE(IsEmptyPointerReference(nullptr));
  Handle r = NewHandleFilled(42, 0);
  EXPECT_TRUE(IsEmptyPointerReference(r));  // table/field 0/0
  (*r)[0] = 1;
  EXPECT_TRUE(IsEmptyPointerReference(r));  // variable without name
  (*r)[2] = 1;
  (*r)[3] = 'v';
  EXPECT_FALSE(IsEmptyPointerReference(r));
  std::memset(*r, 0, 42);
  (*r)[4] = 3;  // table 3
  EXPECT_FALSE(IsEmptyPointerReference(r));
  DisposeHandleChecked(r);
}
