#include "platform/vuzorere/MacMemory.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vuzorere;

namespace {

void FillPattern(Handle h, Size n) {
  for (Size i = 0; i < n; ++i) (*h)[i] = char(i * 7 + 1);
}

bool HasPattern(Handle h, Size n) {
  for (Size i = 0; i < n; ++i)
    if ((*h)[i] != char(i * 7 + 1)) return false;
  return true;
}

}  // namespace

TEST(MacMemory, GrowingAnUnlockedBlockMovesItAndKeepsItsBytes) {
  Handle h = NewHandle(100);
  ASSERT_NE(h, nullptr);
  FillPattern(h, 100);
  Ptr before = *h;
  SetHandleSize(h, 100000);
  ASSERT_EQ(MemError(), noErr);
  EXPECT_NE(*h, before);  // the block moved, the handle stayed
  EXPECT_EQ(GetHandleSize(h), 100000);
  EXPECT_TRUE(HasPattern(h, 100));
  // Shrinking far keeps the leading bytes too.
  SetHandleSize(h, 40);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_TRUE(HasPattern(h, 40));
  DisposeHandle(h);
  EXPECT_EQ(MemError(), noErr);
}

TEST(MacMemory, ALockedBlockNeverMoves) {
  Handle h = NewHandle(20);
  ASSERT_NE(h, nullptr);
  FillPattern(h, 20);
  HLock(h);
  EXPECT_EQ(HGetState(h) & kHandleLockedBit, kHandleLockedBit);
  Ptr before = *h;
  SetHandleSize(h, 24);  // fits in the block's room
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(*h, before);
  SetHandleSize(h, 5000);  // would have to move
  EXPECT_EQ(MemError(), memFullErr);
  EXPECT_EQ(*h, before);
  EXPECT_EQ(GetHandleSize(h), 24);
  SetHandleSize(h, 2);  // shrinking a locked block stays in place
  EXPECT_EQ(*h, before);
  EXPECT_TRUE(HasPattern(h, 2));
  HUnlock(h);
  SetHandleSize(h, 5000);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_TRUE(HasPattern(h, 2));
  DisposeHandle(h);
}

TEST(MacMemory, FailedAllocationsReportMemFullErr) {
  struct Case {
    Size size;
  } cases[] = {{-1}, {kMaxHandleSize + 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(NewHandle(c.size), nullptr);
    EXPECT_EQ(MemError(), memFullErr);
  }
  {
    StZoneLimit limit(1024);
    EXPECT_EQ(NewHandle(4096), nullptr);
    EXPECT_EQ(MemError(), memFullErr);
    Handle h = NewHandle(256);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(MemError(), noErr);
    SetHandleSize(h, 8192);
    EXPECT_EQ(MemError(), memFullErr);
    EXPECT_EQ(GetHandleSize(h), 256);
    DisposeHandle(h);
  }
  Handle h = NewHandle(4096);
  EXPECT_NE(h, nullptr);
  DisposeHandle(h);
}

TEST(MacMemory, DuplicationCopiesTheBlock) {
  Handle h = NewHandleClear(64);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(std::memcmp(*h, std::string(64, '\0').data(), 64), 0);
  FillPattern(h, 64);
  Handle copy = h;
  ASSERT_EQ(HandToHand(&copy), noErr);
  EXPECT_NE(copy, h);
  EXPECT_EQ(GetHandleSize(copy), 64);
  EXPECT_TRUE(HasPattern(copy, 64));
  DisposeHandle(copy);
  DisposeHandle(h);
  Handle none = nullptr;
  EXPECT_EQ(HandToHand(&none), nilHandleErr);
  DisposeHandle(nullptr);
  EXPECT_EQ(MemError(), nilHandleErr);
}
