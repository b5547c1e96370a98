#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/core/VMemBlock.h"

using namespace oldbox;

using VMemoryMgrTest = ToolboxTest;

TEST_F(VMemoryMgrTest, SetHandleSizeClearZeroesOnlyWhatItAdds) {
  VHandle h = Memory()->NewHandle(10, 0);
  std::memset(*h, 0x5A, 10);
  ASSERT_TRUE(Memory()->SetHandleSizeClear(h, 16));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(uint8_t((*h)[i]), 0x5A) << i;
  for (int i = 10; i < 16; ++i) EXPECT_EQ((*h)[i], 0) << i;
  ASSERT_TRUE(Memory()->SetHandleSizeClear(h, 4));
  EXPECT_EQ(Memory()->GetHandleSize(h), 4);
  EXPECT_EQ(uint8_t((*h)[3]), 0x5A);
  EXPECT_FALSE(Memory()->SetHandleSizeClear(nullptr, 4));
  Memory()->DisposeHandle(h);
}

TEST_F(VMemoryMgrTest, HandlesPointersAndTheirCopies) {
  const char text[] = "legacy";
  VHandle h = Memory()->NewHandleFromData(text, 7);
  ASSERT_TRUE(h);
  EXPECT_STREQ(*h, "legacy");
  VHandle copy = Memory()->DuplicateHandle(h);
  ASSERT_TRUE(copy && copy != h);
  EXPECT_STREQ(*copy, "legacy");
  EXPECT_EQ(Memory()->DuplicateHandle(nullptr), nullptr);  // never the handle it was given
  char* block = Memory()->NewPointerFromHandle(h);
  EXPECT_STREQ(block, "legacy");
  char* cleared = Memory()->NewClearedPointer(8);
  EXPECT_TRUE(Memory()->EqualBytes(cleared, "\0\0\0\0\0\0\0\0", 8));
  EXPECT_FALSE(Memory()->IsHandleLocked(h));
  EXPECT_EQ(Memory()->LockHandle(h), *h);
  EXPECT_TRUE(Memory()->IsHandleLocked(h));
  EXPECT_EQ(Memory()->ToNativeHandle(h, true), h);  // unlocked for the layer
  EXPECT_FALSE(Memory()->IsHandleLocked(h));
  EXPECT_EQ(Memory()->FromNativeHandle(h, false), h);
  EXPECT_EQ(Memory()->GetHandleShareCount(h), 1);
  EXPECT_EQ(Memory()->GetHandleShareCount(nullptr), 0);
  VHandle empty = Memory()->NewEmptyHandle();
  EXPECT_EQ(Memory()->GetHandleSize(empty), 0);
  EXPECT_EQ(Memory()->NewHandle(-1, 0), nullptr);
  EXPECT_NE(Memory()->GetSystemError(), 0);
  for (VHandle each : {h, copy, empty}) Memory()->DisposeHandle(each);
  Memory()->DisposePointer(block);
  Memory()->DisposePointer(cleared);
  Memory()->DisposePointer(nullptr);
}

TEST_F(VMemoryMgrTest, FillAndCompareAtAnyAlignment) {
  alignas(8) uint8_t bytes[40];
  for (int start = 0; start < 4; ++start) {
    for (int count : {0, 1, 3, 4, 5, 9, 30}) {
      std::memset(bytes, 0x11, sizeof bytes);
      Memory()->FillBytes(bytes + start, count, 0xEE);
      for (int i = 0; i < 40; ++i)
        EXPECT_EQ(bytes[i], i >= start && i < start + count ? 0xEE : 0x11) << start << " " << count << " " << i;
    }
  }
  // Unaligned starts on both sides: the words are read without aligning either.
  alignas(8) char a[16] = "xabcdefg";
  alignas(8) char b[16] = "yyabcdefh";
  EXPECT_TRUE(Memory()->EqualBytes(a, b, 0));
  EXPECT_FALSE(Memory()->EqualBytes(a + 1, b + 2, 7));
  EXPECT_TRUE(Memory()->EqualBytes(a + 1, b + 2, 6));
}

TEST_F(VMemoryMgrTest, BlocksLockNestedAndFillOnCreation) {
  VMemBlock zeroes(16, uint8_t(0), nullptr);
  VMemBlock ones(16, uint8_t(0xFF), nullptr);
  std::vector<uint8_t> read(16);
  zeroes.ReadAt(read.data(), 16, 0);
  EXPECT_EQ(read, std::vector<uint8_t>(16, 0));
  ones.ReadAt(read.data(), 16, 0);
  EXPECT_EQ(read, std::vector<uint8_t>(16, 0xFF));

  char* first = ones.Lock();
  EXPECT_EQ(ones.Lock(), first);
  ones.Unlock();
  EXPECT_TRUE(Memory()->IsHandleLocked(ones.GetHandle()));
  EXPECT_EQ(ones.GetLockedData(), first);
  ones.Unlock();
  EXPECT_FALSE(Memory()->IsHandleLocked(ones.GetHandle()));
  EXPECT_EQ(ones.GetLockedData(), nullptr);
  ones.Unlock();
  EXPECT_EQ(ones.GetLockCount(), -1);
}

TEST_F(VMemoryMgrTest, BlocksGrowWriteReadAndMove) {
  VMemoryMgr_Mac other;
  VMemBlock block("abc", 3);
  EXPECT_TRUE(block.WriteAt("XYZW", 4, 2));
  EXPECT_EQ(block.GetSize(), 6);
  char text[7] = {};
  block.ReadAt(text, 6, 0);
  EXPECT_STREQ(text, "abXYZW");
  EXPECT_TRUE(block.SetSizeAndFill(8, '!'));
  block.ReadAt(text, 2, 6);
  EXPECT_EQ(std::string(text, 2), "!!");
  EXPECT_TRUE(block.SetSize(2));
  EXPECT_EQ(block.GetSize(), 2);
  VHandle before = block.GetHandle();
  EXPECT_TRUE(block.MoveToManager(Memory()));  // its own manager: nothing changes
  EXPECT_EQ(block.GetHandle(), before);
  EXPECT_TRUE(block.MoveToManager(&other));
  EXPECT_NE(block.GetHandle(), before);
  EXPECT_EQ(block.GetManager(), &other);
  block.MakeUnique();  // a share count of 1 never duplicates
  VHandle kept = block.GetHandle();
  block.MakeUnique();
  EXPECT_EQ(block.GetHandle(), kept);
  VMemBlock copy(block);
  EXPECT_NE(copy.GetHandle(), block.GetHandle());
  VHandle detached = block.Detach();
  EXPECT_EQ(block.GetSize(), 0);
  Memory()->DisposeHandle(detached);
  VMemBlock fromHandle(copy.GetHandle(), &other, Memory());
  EXPECT_EQ(fromHandle.GetSize(), 2);
  VHandle adopted = Memory()->NewHandle(5, 0);
  fromHandle.Adopt(adopted, nullptr);
  EXPECT_EQ(fromHandle.GetSize(), 5);
}

TEST_F(VMemoryMgrTest, AFailedResizeKeepsTheBlock) {
  VMemBlock block("abcd", 4);
  vuzorere::StZoneLimit limit(64);
  EXPECT_FALSE(block.SetSize(1 << 20));
  EXPECT_FALSE(block.WriteAt("x", 1, 1 << 20));
  EXPECT_FALSE(block.SetSizeAndFill(1 << 20, 1));
  EXPECT_EQ(block.GetSize(), 4);
}

TEST_F(VMemoryMgrTest, AHandleLockerRestoresTheStateItFound) {
  VHandle h = Memory()->NewHandle(4, 0);
  {
    StHandleLocker locker(h);
    EXPECT_TRUE(Memory()->IsHandleLocked(h));
  }
  EXPECT_FALSE(Memory()->IsHandleLocked(h));
  Memory()->LockHandle(h);
  { StHandleLocker locker(h); }
  EXPECT_TRUE(Memory()->IsHandleLocked(h));
  Memory()->DisposeHandle(h);
}

TEST_F(VMemoryMgrTest, AnAutoDisposeFreesUnlessDetached) {
  { VAutoDispose owner(Memory()->NewPointer(10)); }
  VMemoryMgr* manager = nullptr;
  VMemoryMgr_Mac other;
  VAutoDispose owner(Memory()->NewPointer(10), &other);
  void* block = owner.Detach(&manager);
  EXPECT_EQ(manager, &other);
  EXPECT_EQ(owner.Get(), nullptr);
  Memory()->DisposePointer(block);
}
