#include "runtime/LegacyHandles.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/VQzLegacyGlobals.h"

using vuzorere::memFullErr;
using vuzorere::StZoneLimit;

TEST(LegacyHandles, SetHandleSizeFilledFillsOnlyTheGrownPart) {
  struct Case {
    nexa::sLONG8 from, to;
    const char* expected;  // bytes after the call; the original bytes are 'a'
  } cases[] = {
      {10, 16, "aaaaaaaaaa******"},
      {16, 10, "aaaaaaaaaa"},
      {10, 10, "aaaaaaaaaa"},
  };
  for (const Case& c : cases) {
    Handle h = NewHandleFilled(c.from, 'a');
    ASSERT_NE(h, nullptr);
    SetLastMemoryError(-1);
    EXPECT_EQ(SetHandleSizeFilled(h, c.to, '*'), 0);
    EXPECT_EQ(GetLastMemoryError(), 0);
    ASSERT_EQ(GetHandleSizeOrZero(h), c.to);
    EXPECT_EQ(std::string(*h, size_t(c.to)), c.expected) << c.from << " -> " << c.to;
    DisposeHandleChecked(h);
  }
}

TEST(LegacyHandles, FailuresAreRecordedAsTheLastMemoryError) {
  StZoneLimit limit(64 * 1024);
  EXPECT_EQ(NewHandleChecked(1 << 20), nullptr);
  EXPECT_EQ(GetLastMemoryError(), memFullErr);

  Handle h = NewHandleChecked(8);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetLastMemoryError(), 0);
  std::memcpy(*h, "12345678", 8);
  EXPECT_EQ(SetHandleSizeFilled(h, 1 << 20, 0), memFullErr);
  EXPECT_EQ(GetHandleSizeOrZero(h), 8);
  EXPECT_EQ(std::string(*h, 8), "12345678");

  // A failed duplication leaves null in the variable and returns the error.
  Handle big = NewHandleChecked(40 * 1024);
  ASSERT_NE(big, nullptr);
  Handle copy = h;
  EXPECT_EQ(DuplicateHandleChecked(big, copy), memFullErr);
  EXPECT_EQ(copy, nullptr);
  EXPECT_FALSE(DuplicateHandleData(big, copy));
  EXPECT_EQ(copy, nullptr);
  DisposeHandleChecked(big);
  DisposeHandleChecked(h);
  EXPECT_EQ(GetLastMemoryError(), 0);
}

TEST(LegacyHandles, NullHandlesAndDisposalVariants) {
  SetLastMemoryError(-5);
  EXPECT_EQ(DisposeHandleChecked(nullptr), 0);
  EXPECT_EQ(GetLastMemoryError(), 0);

  Handle none = nullptr;
  SetLastMemoryError(-5);
  DisposeHandleIfAny(none);
  EXPECT_EQ(GetLastMemoryError(), -5);  // a null variable changes nothing
  EXPECT_EQ(DisposeHandleAndClear(none), 0);
  EXPECT_EQ(GetLastMemoryError(), 0);

  Handle h = NewHandleChecked(4);
  DisposeHandleAndClear(h);
  EXPECT_EQ(h, nullptr);
  h = NewHandleChecked(4);
  DisposeHandleIfAny(h);
  EXPECT_EQ(h, nullptr);

  Handle copy = reinterpret_cast<Handle>(1);
  EXPECT_EQ(DuplicateHandleChecked(nullptr, copy), 0);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(NewHandleChecked(-1), nullptr);
}

TEST(LegacyHandles, DuplicatesAreIndependentCopies) {
  Handle h = NewHandleFilled(5, 'x');
  Handle a = nullptr, b = nullptr;
  ASSERT_EQ(DuplicateHandleChecked(h, a), 0);
  ASSERT_TRUE(DuplicateHandleData(h, b));
  (*h)[0] = 'y';
  EXPECT_EQ(std::string(*a, 5), "xxxxx");
  EXPECT_EQ(std::string(*b, 5), "xxxxx");
  for (Handle x : {h, a, b}) DisposeHandleChecked(x);
}

TEST(LegacyHandles, TheLastMemoryErrorIsTheGlobalTheSchedulerCarries) {
  StZoneLimit limit(0);
  EXPECT_EQ(NewHandleChecked(64), nullptr);
  EXPECT_EQ(VQzLegacyGlobals::GetMemError(), memFullErr);
  VQzLegacyGlobals::SetMemError(0);
  EXPECT_EQ(GetLastMemoryError(), 0);
}
