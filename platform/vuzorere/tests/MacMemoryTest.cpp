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

TEST(MacMemory, ABlockGrownStepByStepMovesRarely) {
  constexpr Size kStep = 8;
  constexpr int kSteps = 100000;
  Handle h = NewHandle(kStep);
  ASSERT_NE(h, nullptr);
  int moves = 0;
  for (int i = 1; i < kSteps; ++i) {
    Ptr before = *h;
    SetHandleSize(h, Size(i + 1) * kStep);
    ASSERT_EQ(MemError(), noErr);
    (*h)[Size(i) * kStep] = char(i);
    if (*h != before) ++moves;
  }
  // Half again the room each move: about 26 moves to reach 800,000 bytes from 16.
  EXPECT_LE(moves, 40);
  for (int i = 1; i < kSteps; ++i) ASSERT_EQ((*h)[Size(i) * kStep], char(i));
  DisposeHandle(h);

  // Where the zone has no room for half again, the block takes the size asked for.
  h = NewHandle(1000);  // room 1008
  ASSERT_NE(h, nullptr);
  FillPattern(h, 1000);
  Size used = GetZoneBytesInUse();
  {
    StZoneLimit limit(1024);
    SetHandleSize(h, 1009);
    ASSERT_EQ(MemError(), noErr);
  }
  EXPECT_EQ(GetZoneBytesInUse() - used, 1024 - 1008);
  EXPECT_TRUE(HasPattern(h, 1000));
  SetHandleSize(h, 1025);  // with room to spare it takes half again: 1536
  ASSERT_EQ(MemError(), noErr);
  EXPECT_EQ(GetZoneBytesInUse() - used, 1536 - 1008);
  EXPECT_TRUE(HasPattern(h, 1000));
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
