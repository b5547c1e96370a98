#include "legacy/compat/VSwapMgr.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One line: a command call 0x0102, a longint constant 0x11223344, a field reference with one
// level, and a name token "ab" that has no numbers in it. Little-endian, as written here.
std::vector<uint8_t> LittleEndianBlob() {
  std::vector<uint8_t> tokens = {
      1,    0, 0x02, 0x01,                          // command 0x0102
      2,    0, 9,    0,    0x44, 0x33, 0x22, 0x11,  // longint constant
      3,    0, 5,    0,    7,    0,    1,    0,    9, 0,  // field 5 of table 7, one level: 9
      26,   0, 2,    'a',  'b',  0,                 // local variable "ab"
  };
  std::vector<uint8_t> blob = {0x45, 0x56, 0x53, 0x52, 0x4F, 0x49, 12, 0, 0xFF, 0xFF};  // markers, 12, -1
  uint16_t size = uint16_t(tokens.size() + 18);
  blob.push_back(uint8_t(size));
  blob.push_back(uint8_t(size >> 8));
  std::vector<uint8_t> header = {0, 0, uint8_t(tokens.size()), 0, 0, 0, 0, 0, 0x45, 0x56, 0x53, 0x52, 0x4F, 0x49, 12, 0};
  blob.insert(blob.end(), header.begin(), header.end());
  blob.insert(blob.end(), tokens.begin(), tokens.end());
  blob.push_back(8);
  blob.push_back(0);
  return blob;
}

}  // namespace

TEST(VSwapMgr, TokenBlobSwapsEveryNumberAndNoText) {
  std::vector<uint8_t> blob = LittleEndianBlob();
  std::vector<uint8_t> swapped = blob;
  ASSERT_TRUE(SwapByTemplate(kSwapTemplateTokens, nexa::sLONG(swapped.size()), swapped.data()));
  const std::vector<uint8_t> expected = {
      0x56, 0x45, 0x52, 0x53, 0x49, 0x4F, 0, 12, 0xFF, 0xFF,  // marker, version, count
      0, 46,                                                  // line size 28 + 18
      0, 0, 0, 28, 0, 0, 0, 0, 0x56, 0x45, 0x52, 0x53, 0x49, 0x4F, 0, 12,
      1, 0, 0x01, 0x02,
      2, 0, 9, 0, 0x11, 0x22, 0x33, 0x44,
      3, 0, 0, 5, 0, 7, 0, 1, 0, 9,
      26, 0, 2, 'a', 'b', 0,
      8, 0,
  };
  EXPECT_EQ(swapped, expected);
  // The swapped blob's marker tells the direction: swapping again restores it.
  ASSERT_TRUE(SwapByTemplate(kSwapTemplateTokens, nexa::sLONG(swapped.size()), swapped.data()));
  EXPECT_EQ(swapped, blob);
}

TEST(VSwapMgr, TruncatedBlobsAreRefused) {
  std::vector<uint8_t> blob = LittleEndianBlob();
  nexa::sLONG end = 0;
  EXPECT_EQ(SwapLegacyStructure(kSwapTemplateTokens, blob.data(), 0, &end, nexa::sLONG(blob.size()) - 3),
            kSwapTemplateOverrun);
  blob = LittleEndianBlob();
  EXPECT_EQ(SwapLegacyStructure(kSwapTemplateTokens, blob.data(), 0, &end, nexa::sLONG(blob.size())), 0);
  EXPECT_EQ(end, nexa::sLONG(blob.size()));
  EXPECT_EQ(SwapLegacyStructure(0, blob.data(), 0, &end, 4), 0);   // no template: nothing
  EXPECT_EQ(SwapLegacyStructure(kSwapTemplateTokens, blob.data(), -1, &end, 4), 0);
}
