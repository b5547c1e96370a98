#include "platform/fundus/VBlob.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/fundus/VMemory.h"

using nexa::CR_BIGGER;
using nexa::CR_EQUAL;
using nexa::CR_SMALLER;
using nexa::VBlobWithPtr;
using nexa::VSize;

namespace {

std::string Bytes(const VBlobWithPtr& blob) {
  return std::string(static_cast<const char*>(blob.GetDataPtr()), blob.GetSize());
}

}  // namespace

TEST(VBlobWithPtr, PutDataGrowsWithZerosAndGetDataStopsAtTheEnd) {
  VBlobWithPtr blob;
  ASSERT_EQ(blob.PutData("abc", 3, 0), nexa::VE_OK);
  ASSERT_EQ(blob.PutData("xy", 2, 5), nexa::VE_OK);
  EXPECT_EQ(Bytes(blob), std::string("abc\0\0xy", 7));
  ASSERT_EQ(blob.PutData("B", 1, 1), nexa::VE_OK);
  EXPECT_EQ(Bytes(blob), std::string("aBc\0\0xy", 7));

  char buffer[8] = {};
  VSize read = 99;
  EXPECT_EQ(blob.GetData(buffer, 4, 5, &read), nexa::VE_STREAM_EOF);
  EXPECT_EQ(read, 2u);
  EXPECT_EQ(std::string(buffer, 2), "xy");
  EXPECT_EQ(blob.GetData(buffer, 1, 100, &read), nexa::VE_STREAM_EOF);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(blob.GetData(nullptr, 1, 0), nexa::VE_INVALID_PARAMETER);
  EXPECT_EQ(blob.PutData(nullptr, 1, 0), nexa::VE_INVALID_PARAMETER);
  EXPECT_EQ(blob.PutData("x", 1, ~VSize(0)), nexa::VE_INVALID_PARAMETER);

  ASSERT_EQ(blob.SetSize(2), nexa::VE_OK);
  EXPECT_EQ(Bytes(blob), "aB");
}

TEST(VBlobWithPtr, CopiesFromItselfWhileGrowing) {
  std::string text(1000, 'q');
  VBlobWithPtr blob(text.data(), text.size());
  // The source lies in the block that growing may move.
  ASSERT_EQ(blob.PutData(blob.GetDataPtr(), blob.GetSize(), blob.GetSize()), nexa::VE_OK);
  EXPECT_EQ(Bytes(blob), text + text);
}

TEST(VBlobWithPtr, CopiesAreIndependentAndCompareByteWise) {
  VBlobWithPtr a("abc", 3);
  std::unique_ptr<nexa::VValue> clone(a.Clone());
  auto& b = static_cast<VBlobWithPtr&>(*clone);
  b.PutData("z", 1, 0);
  EXPECT_EQ(Bytes(a), "abc");
  EXPECT_EQ(a.CompareToSameKind(&b), CR_SMALLER);
  VBlobWithPtr prefix("ab", 2);
  EXPECT_EQ(prefix.CompareToSameKind(&a), CR_SMALLER);
  EXPECT_EQ(a.CompareToSameKind(&prefix), CR_BIGGER);
  VBlobWithPtr copy;
  ASSERT_TRUE(copy.FromValueSameKind(&a));
  EXPECT_EQ(copy.CompareToSameKind(&a), CR_EQUAL);

  void* block = nexa::VMemory::Malloc(2);
  std::memcpy(block, "hi", 2);
  copy.AdoptData(block, 2);
  EXPECT_EQ(copy.GetDataPtr(), block);
  EXPECT_EQ(Bytes(copy), "hi");
}

TEST(VBlobWithPtr, InMemoryFormIsACountThenTheBytes) {
  VBlobWithPtr blob("abc", 3);
  ASSERT_EQ(blob.GetSpace(), 7u);
  std::vector<unsigned char> expected = {3, 0, 0, 0, 'a', 'b', 'c'};  // native order of the count
  if constexpr (std::endian::native == std::endian::big) std::swap(expected[0], expected[3]);
  std::vector<unsigned char> written(7);
  EXPECT_EQ(blob.WriteToPtr(written.data()), written.data() + 7);
  EXPECT_EQ(written, expected);
  VBlobWithPtr back("zz", 2);
  EXPECT_EQ(back.LoadFromPtr(written.data()), written.data() + 7);
  EXPECT_EQ(Bytes(back), "abc");
  std::vector<unsigned char> empty = {0, 0, 0, 0};
  EXPECT_EQ(back.LoadFromPtr(empty.data()), empty.data() + 4);
  EXPECT_EQ(back.GetSize(), 0u);
}
