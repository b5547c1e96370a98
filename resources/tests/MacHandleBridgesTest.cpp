#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/fundus/VMemory.h"
#include "resources/VMacHandleBridges.h"

namespace {

using namespace nexa;

TEST(MacHandleBridges, AllocatorCountsWhatItMakes) {
  VMacHandleAllocator allocator;
  void* a = allocator.AllocateWithData("abc", 3);
  void* b = allocator.Duplicate(a);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(allocator.CountLiveHandles(), 2);
  EXPECT_TRUE(allocator.Resize(b, 5));
  EXPECT_EQ(allocator.GetSize(b), 5u);
  EXPECT_FALSE(allocator.Resize(nullptr, 5));
  EXPECT_EQ(allocator.GetSize(nullptr), 0u);
  VSize size = 0;
  void* copy = allocator.CopyToPointer(a, size);
  ASSERT_EQ(size, 3u);
  EXPECT_EQ(std::memcmp(copy, "abc", 3), 0);
  VMemory::Free(copy);
  allocator.Free(a);
  allocator.Free(b);
  allocator.Free(nullptr);
  EXPECT_EQ(allocator.CountLiveHandles(), 0);
}

TEST(MacHandleBridges, BlobInAHandle) {
  VBlobWithMacHandle blob;
  EXPECT_EQ(blob.GetSize(), 0u);
  ASSERT_EQ(blob.PutData("world", 5, 3), VE_OK);  // the gap is zero
  ASSERT_EQ(blob.GetSize(), 8u);
  char out[8];
  VSize read = 0;
  ASSERT_EQ(blob.GetData(out, 8, 0, &read), VE_OK);
  EXPECT_EQ(std::string(out, 8), std::string("\0\0\0world", 8));
  EXPECT_EQ(blob.GetData(out, 4, 6, &read), VE_STREAM_EOF);  // past the end
  EXPECT_EQ(read, 2u);
  EXPECT_EQ(blob.PutData(nullptr, 4, 0), VE_INVALID_PARAMETER);
  std::unique_ptr<VValue> clone(blob.Clone());
  auto* copy = static_cast<VBlobWithMacHandle*>(clone.get());
  EXPECT_NE(copy->GetHandle(), blob.GetHandle());
  EXPECT_EQ(copy->GetSize(), 8u);
  vuzorere::Handle taken = blob.StealHandle();
  EXPECT_EQ(blob.GetSize(), 0u);
  vuzorere::DisposeHandle(taken);
}

TEST(MacHandleBridges, StringOrBytes) {
  auto value = VRefPtr<VStringOrBlob>::Adopt(new VStringOrBlob);
  EXPECT_TRUE(value->IsString());
  EXPECT_EQ(value->GetHandle(), nullptr);
  ASSERT_TRUE(value->SetBytes("xyz", 3));
  EXPECT_FALSE(value->IsString());
  EXPECT_EQ(vuzorere::GetHandleSize(value->GetHandle()), 3);
  value->SetString(VString("text"));
  EXPECT_TRUE(value->IsString());
  EXPECT_EQ(value->GetHandle(), nullptr);
}

}  // namespace
