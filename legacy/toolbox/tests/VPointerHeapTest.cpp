#include "legacy/toolbox/core/VPointerHeap.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace oldbox;

TEST(VPointerHeap, OneByteTakesASixteenByteChunk) {
  VPointerHeap heap;
  void* p = heap.Allocate(1);
  ASSERT_TRUE(p);
  EXPECT_EQ(heap.GetPointerSize(p), 1);
  EXPECT_EQ(heap.GetUsedBytes(), 16);
  heap.Free(p);
}

TEST(VPointerHeap, SplittingAndMergingTheFirstBlock) {
  VPointerHeap heap;
  EXPECT_EQ(heap.GetTotalBytes(), 65535);
  EXPECT_EQ(heap.GetFreeBytes(), 65535);
  void* p = heap.Allocate(16);
  EXPECT_EQ(heap.GetUsedBytes(), 16);
  EXPECT_EQ(heap.GetFreeBytes(), 65507);
  EXPECT_EQ(heap.GetLargestFreeChunk(), 65507);
  EXPECT_EQ(heap.GetLargestUsedChunk(), 16);
  heap.Free(p);
  EXPECT_EQ(heap.GetFreeBytes(), 65535);
  EXPECT_EQ(heap.GetLargestFreeChunk(), 65535);
  EXPECT_EQ(heap.GetUsedBytes(), 0);
}

TEST(VPointerHeap, AddressesAreToldApart) {
  VPointerHeap heap;
  auto* p = static_cast<char*>(heap.Allocate(20));
  const void* found = nullptr;
  EXPECT_EQ(heap.CheckAddress(p), 105);
  EXPECT_TRUE(heap.IsHeapPointer(p));
  EXPECT_EQ(heap.CheckAddress(p + 1, &found), 107);
  EXPECT_EQ(found, p);
  EXPECT_EQ(heap.CheckAddress(p - 12), 103);
  EXPECT_EQ(heap.CheckAddress(p - 4), 104);
  EXPECT_EQ(heap.CheckAddress(p - 12 - 16), 101);
  EXPECT_EQ(heap.CheckAddress(p - 12 - 8), 102);
  char* rest = p + 20 + 12;  // the free remainder's data
  EXPECT_EQ(heap.CheckAddress(rest), 106);
  EXPECT_EQ(heap.CheckAddress(rest + 5), 108);
  int outside = 0;
  EXPECT_EQ(heap.CheckAddress(&outside), 100);
  EXPECT_FALSE(heap.IsHeapPointer(p + 1));
  heap.Free(p);
}

TEST(VPointerHeap, LargeRequestsAddABlockOfTheirSize) {
  VPointerHeap heap;
  void* big = heap.Allocate(70001);
  ASSERT_TRUE(big);
  EXPECT_EQ(heap.GetBlockCount(), 2);
  EXPECT_EQ(heap.GetTotalBytes(), 65535 + 70004);
  EXPECT_EQ(heap.GetPointerSize(big), 70001);
  heap.Free(big);
}

TEST(VPointerHeap, WithoutGrowthOrPurgeARequestFails) {
  VPointerHeap heap;
  heap.SetGrowable(false);
  EXPECT_FALSE(heap.IsGrowable());
  EXPECT_EQ(heap.Allocate(70000), nullptr);
  EXPECT_EQ(heap.GetBlockCount(), 1);
  static int calls;
  calls = 0;
  auto purge = +[](VPointerHeap* h, sLONG) {
    ++calls;
    if (calls == 2) h->SetGrowable(true);  // the owner found room elsewhere
    return true;
  };
  EXPECT_EQ(heap.SetPurgeCallback(purge), nullptr);
  void* p = heap.Allocate(70000);
  EXPECT_TRUE(p);
  EXPECT_EQ(calls, 2);
  heap.Free(p);
}

TEST(VPointerHeap, BestFitReusesTheSmallestChunkThatFits) {
  VPointerHeap heap;
  void* a = heap.Allocate(100);
  void* sep1 = heap.Allocate(16);
  void* b = heap.Allocate(40);
  void* sep2 = heap.Allocate(16);
  heap.Free(a);
  heap.Free(b);
  EXPECT_EQ(heap.Allocate(36), b);  // 40 fits better than 100 or the big rest
  EXPECT_EQ(heap.Allocate(100), a);
  for (void* p : {a, b, sep1, sep2}) heap.Free(p);
  EXPECT_EQ(heap.GetFreeBytes(), 65535);
}

TEST(VPointerHeap, RandomUseKeepsTheInvariants) {
  VPointerHeap heap;
  std::mt19937 random(7);
  std::vector<char*> live;
  for (int round = 0; round < 4000; ++round) {
    if (live.empty() || random() % 3 != 0) {
      sLONG size = sLONG(random() % 3000);
      auto* p = static_cast<char*>(heap.Allocate(size));
      ASSERT_TRUE(p);
      std::fill(p, p + size, char(round));
      live.push_back(p);
    } else {
      size_t i = random() % live.size();
      heap.Free(live[i]);
      live.erase(live.begin() + long(i));
    }
  }
  for (char* p : live) EXPECT_EQ(heap.CheckAddress(p), 105);
  for (char* p : live) heap.Free(p);
  EXPECT_EQ(heap.GetUsedBytes(), 0);
  // Every block is one free chunk again: freed neighbours always merge.
  EXPECT_EQ(heap.GetFreeBytes(), heap.GetTotalBytes());
  EXPECT_EQ(heap.GetLargestFreeChunk(), 65535);
}
